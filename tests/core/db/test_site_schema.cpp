/*
 * Installs the site database with psql and then checks its triggers, functions, keys and seed rows
 * through libpq. The install test works on a database of its own and compares fingerprints taken
 * before and after a second run. The SiteSchema tests share the ordinary test database, and each
 * works inside a transaction that TearDown rolls back. The workstation test needs committed rows
 * seen by two connections, so it cleans up by hand. Db carries the statements: rows, exec and
 * value throw on a server error, while failure returns the error text and keeps the transaction
 * usable.
 */
#include <gtest/gtest.h>

#include "testdb.h"
#include "testvalues.h"

#include <libpq-fe.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <utility>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

// The site part of the database: master-data tables, their database-side
// fills and foreign keys, seeds, the server functions and the demo site.

namespace {

std::string lower(std::string s)
{
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string readSourceFile(const QString &relative)
{
    QFile f(sourceDir() + QLatin1Char('/') + relative);
    // Throws with the path when the file cannot be opened, so a missing script is not mistaken for
    // an empty one.
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + relative.toStdString());
    return f.readAll().toStdString();
}

// One connection on which a test runs its statements.
class Db
{
public:
    explicit Db(const std::string &conninfo) : m_conn(PQconnectdb(conninfo.c_str()))
    {
        if (PQstatus(m_conn) != CONNECTION_OK)
            throw std::runtime_error(PQerrorMessage(m_conn));
        // Keeps notices, such as those of IF EXISTS, out of the test output; libpq prints them to
        // stderr by default.
        exec("SET client_min_messages = warning");
    }
    // Closing the session makes the server roll back a transaction still open, so a test that ends
    // early does not leave uncommitted rows behind.
    ~Db() { PQfinish(m_conn); }
    // Not copyable, because two objects would close the same connection.
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    // One string may hold several statements: PQexec runs them in turn, stops at the first error
    // and returns just the last result. Without an explicit BEGIN they form a single transaction.
    // NULL comes back as an empty string, so a test that must tell the two apart has to ask for IS
    // NULL in its SQL.
    std::vector<std::vector<std::string>> rows(const std::string &sql)
    {
        PGresult *r = PQexec(m_conn, sql.c_str());
        const auto st = PQresultStatus(r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
            // The text belongs to the result, so it is copied before PQclear frees it.
            std::string msg = PQresultErrorMessage(r);
            PQclear(r);
            throw std::runtime_error(sql + ": " + msg);
        }
        std::vector<std::vector<std::string>> out;
        for (int i = 0; i < PQntuples(r); ++i) {
            std::vector<std::string> row;
            for (int j = 0; j < PQnfields(r); ++j)
                row.push_back(PQgetisnull(r, i, j) ? std::string() : std::string(PQgetvalue(r, i, j)));
            out.push_back(row);
        }
        PQclear(r);
        return out;
    }

    void exec(const std::string &sql) { rows(sql); }

    // First column of the first row; "" when there is none or it is NULL.
    std::string value(const std::string &sql)
    {
        auto r = rows(sql);
        return r.empty() || r[0].empty() ? std::string() : r[0][0];
    }

    // Runs a statement that may fail, inside a savepoint; the server's error
    // text, or "" when it succeeded.
    std::string failure(const std::string &sql)
    {
        // An error aborts a PostgreSQL transaction, and later statements would be refused until a
        // rollback. Going back to the savepoint undoes just the failed statement. On success the
        // savepoint is released and the statement's effects stay. SAVEPOINT works only inside a
        // transaction block, so the caller must have sent BEGIN.
        exec("SAVEPOINT probe");
        PGresult *r = PQexec(m_conn, sql.c_str());
        const auto st = PQresultStatus(r);
        const bool ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
        std::string msg = ok ? std::string() : std::string(PQresultErrorMessage(r));
        PQclear(r);
        exec(ok ? "RELEASE SAVEPOINT probe" : "ROLLBACK TO SAVEPOINT probe");
        return msg;
    }

    // to_regclass gives NULL for an unknown name where a cast to regclass would raise an error and
    // abort the caller's transaction. It follows the search path, so a temporary table counts as
    // well.
    bool hasTable(const std::string &name) { return value("SELECT to_regclass('" + name + "') IS NOT NULL") == "t"; }

    // A statement sent without waiting for it; finish() waits and throws on its error.
    void send(const std::string &sql)
    {
        // Success here means that the statement was handed over. Errors from running it come out
        // in finish(), which must be called before this connection is used again.
        if (!PQsendQuery(m_conn, sql.c_str()))
            throw std::runtime_error(PQerrorMessage(m_conn));
    }
    void finish()
    {
        std::string msg;
        // libpq wants results read until it returns null before it accepts another command. An
        // error is therefore remembered and thrown only after the loop, which leaves the
        // connection usable.
        while (PGresult *r = PQgetResult(m_conn)) {
            if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
                msg = PQresultErrorMessage(r);
            PQclear(r);
        }
        if (!msg.empty())
            throw std::runtime_error(msg);
    }
    // The server process number, by which another connection can find this session in
    // pg_stat_activity.
    int pid() const { return PQbackendPID(m_conn); }

private:
    PGconn *m_conn;
};

// psql on a database of the test server, from the db folder of the sources.
void runPsql(const std::string &dbname, const QString &file, const QStringList &extra = {})
{
    QProcess p;
    // Script names are given relative to the db folder, for example site/sequences.sql.
    p.setWorkingDirectory(sourceDir() + QStringLiteral("/db"));
    // -X ignores a personal psqlrc that could change behaviour. Without ON_ERROR_STOP psql would
    // carry on after a failed statement and still exit with 0, so the exit code check below would
    // prove nothing.
    QStringList args{QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1")};
    // The extra arguments stand before the main file, and psql runs several -f files in the order
    // given, in one session. A helper script passed as extra is therefore loaded first.
    args << extra << QStringLiteral("-d") << QString::fromStdString(testdb::conninfoFor(dbname)) << QStringLiteral("-f") << file;
    p.start(QStringLiteral("psql"), args);
    // A failed ASSERT returns from this function but not from the test that called it, which is
    // why callers look at HasFatalFailure afterwards.
    ASSERT_TRUE(p.waitForStarted()) << "psql could not be started";
    // The limit is in milliseconds: 300000 is five minutes for one script.
    ASSERT_TRUE(p.waitForFinished(300000)) << "psql did not finish";
    ASSERT_EQ(p.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// Everything an install can change: columns, constraints, indexes, triggers,
// functions, sequences and the contents of every table.
std::set<std::string> schemaFingerprint(Db &db)
{
    // Turns each fact into a line of text with a prefix for its kind. Function bodies and table
    // contents are reduced to md5 sums. query_to_xml lets this single statement run a query for
    // each table name found in the catalogue. Rows are sorted by their text before hashing, so a
    // different physical order is no change. Sequences include last_value, so a second install
    // that draws a key shows up even if it stores no row.
    const auto r = db.rows(R"SQL(
        SELECT 'col ' || table_name || '.' || column_name || ' ' || data_type || ' '
               || coalesce(character_maximum_length::text, '') || ' ' || is_nullable || ' ' || coalesce(column_default, '')
          FROM information_schema.columns WHERE table_schema = current_schema()
        UNION ALL
        SELECT 'con ' || conrelid::regclass || ' ' || conname || ' ' || pg_get_constraintdef(oid)
          FROM pg_constraint WHERE connamespace = current_schema()::regnamespace
        UNION ALL
        SELECT 'idx ' || indexdef FROM pg_indexes WHERE schemaname = current_schema()
        UNION ALL
        SELECT 'trg ' || pg_get_triggerdef(oid) FROM pg_trigger WHERE NOT tgisinternal
        UNION ALL
        SELECT 'fn ' || p.oid::regprocedure || ' ' || md5(p.prosrc)
          FROM pg_proc p WHERE p.pronamespace = current_schema()::regnamespace
        UNION ALL
        SELECT 'seq ' || sequencename || ' ' || coalesce(last_value::text, '')
          FROM pg_sequences WHERE schemaname = current_schema()
        UNION ALL
        SELECT 'rows ' || table_name || ' ' || (xpath('/row/c/text()', query_to_xml(format(
                   'SELECT md5(coalesce(string_agg(t::text, ''|'' ORDER BY t::text), '''')) AS c FROM %I t', table_name),
                   false, true, '')))[1]::text
          FROM information_schema.tables WHERE table_schema = current_schema() AND table_type = 'BASE TABLE'
    )SQL");
    std::set<std::string> out;
    for (const auto &row : r)
        out.insert(row[0]);
    return out;
}

// Lists lines found only in a with a minus and those only in b with a plus. A column whose default
// changed appears twice, once with each sign, and an empty result means the two sets are equal.
std::string difference(const std::set<std::string> &a, const std::set<std::string> &b)
{
    std::string out;
    for (const auto &s : a)
        if (!b.count(s))
            out += "- " + s + "\n";
    for (const auto &s : b)
        if (!a.count(s))
            out += "+ " + s + "\n";
    return out;
}

// "table.column sequence max > value" of every key that stands below its table's highest
// key: those a row trigger draws and those the scripts move by name (the next insert
// without a key would fail).
std::vector<std::string> sequencesBehind(Db &db)
{
    // Each entry is table, key column, sequence. PostgreSQL stores trigger arguments as bytes
    // ended by a zero byte, which encode in escape format writes as \000, so splitting there
    // yields the arguments: the first is the key column, the second the sequence. The ILIKE filter
    // skips triggers whose second argument is not a gen_ name.
    std::vector<std::vector<std::string>> keys =
        db.rows("SELECT c.relname, a[1], a[2] FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid "
                "JOIN pg_namespace n ON n.oid = c.relnamespace "
                "CROSS JOIN LATERAL string_to_array(encode(t.tgargs, 'escape'), '\\000') a "
                "WHERE n.nspname = current_schema() AND t.tgfoid = 'fill_row_defaults'::regproc "
                "AND t.tgnargs >= 2 AND a[2] ILIKE 'gen\\_%'");
    // Finds calls written with three plain quoted words, in the order sequence, table, column. A
    // call laid out differently, for instance without the blank after a comma, would not match and
    // its key would go unchecked.
    const QRegularExpression named(QStringLiteral("sync_sequence\\('(\\w+)', '(\\w+)', '(\\w+)'\\)"));
    QStringList scripts{QStringLiteral("db/site/sequences.sql")};
    for (const QString &file : QDir(sourceDir() + QStringLiteral("/db/demo")).entryList({QStringLiteral("*.sql")}))
        scripts << QStringLiteral("db/demo/") + file;
    for (const QString &script : scripts) {
        const QString text = QString::fromStdString(readSourceFile(script));
        for (auto it = named.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            // Captures are reordered from sequence, table, column to the table, column, sequence
            // order the trigger query delivers.
            keys.push_back({m.captured(2).toStdString(), m.captured(3).toStdString(), m.captured(1).toStdString()});
        }
    }
    // An archive keeps the key of each row it takes over, so the live table's counter must
    // pass the archive's keys too: the twin is the archive whose one-column primary key is
    // named as the live table's.
    const auto primaryKeys = db.rows(
        "SELECT c.relname, lower(a.attname) FROM pg_index i JOIN pg_class c ON c.oid = i.indrelid "
        "JOIN pg_namespace n ON n.oid = c.relnamespace "
        "JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = i.indkey[0] "
        "WHERE n.nspname = current_schema() AND i.indisprimary AND i.indnkeyatts = 1");
    std::map<std::string, std::string> keyOf;
    std::vector<std::pair<std::string, std::string>> archives;
    for (const auto &pk : primaryKeys) {
        keyOf[pk[0]] = pk[1];
        // Seven is the length of the word archive: huarchive ends in it and has a prefix, while a
        // table called just archive would not count.
        if (pk[0].size() > 7 && pk[0].compare(pk[0].size() - 7, 7, "archive") == 0)
            archives.emplace_back(pk[0], pk[1]);
    }
    // Catalogue names of unquoted tables are lower case, while trigger arguments and scripts may
    // write them in capitals, so both sides are folded before comparing.
    const auto lower = [](std::string v) {
        for (auto &ch : v)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return v;
    };
    // The count is fixed before the loop because the body appends to keys, and appended archive
    // entries must not be expanded again. The entry is copied, not referenced, since push_back may
    // move the vector's storage.
    for (std::size_t i = 0, n = keys.size(); i < n; ++i) {
        const auto k = keys[i];
        const auto live = keyOf.find(lower(k[0]));
        // Passes over keys that are not the table's one-column primary key; an archive is matched
        // by the primary key name alone.
        if (live == keyOf.end() || live->second != lower(k[1]))
            continue;
        for (const auto &[archive, column] : archives)
            if (archive != lower(k[0]) && column == live->second)
                keys.push_back({archive, k[1], k[2]});
    }
    std::vector<std::string> behind;
    for (const auto &k : keys) {
        const std::string top = db.value("SELECT coalesce(max(" + k[1] + "), 0) FROM " + k[0]);
        // A sequence not yet used hands out last_value itself next, so the highest number taken is
        // one less. For a new sequence starting at 1 this gives 0, which an empty table's maximum
        // of 0 does not exceed. After a first nextval it gives 1.
        const std::string at =
            db.value("SELECT CASE WHEN is_called THEN last_value ELSE last_value - 1 END FROM " + k[2]);
        // Converted to numbers first, because as text 9 would rank above 10.
        if (std::stoll(top) > std::stoll(at))
            behind.push_back(k[0] + "." + k[1] + " " + k[2] + " " + top + " > " + at);
    }
    return behind;
}

} // namespace

TEST(SiteInstall, BuildsFromEmptyRunsAgainWithoutChangeAndTakesTheDemo)
{
    // Gets a database of its own, since the scripts commit their work and the test has to start
    // from nothing.
    const std::string name = testdb::createEmptyDatabase("site_install");
    runPsql(name, QStringLiteral("install.sql"));
    if (HasFatalFailure())
        return;
    Db db(testdb::conninfoFor(name));
    const auto first = schemaFingerprint(db);
    EXPECT_TRUE(db.hasTable("productbarcodes"));

    // The second run goes over the finished database. Rows inserted twice, a recreated constraint
    // with another definition or a sequence moved on would each appear in the difference.
    runPsql(name, QStringLiteral("install.sql"));
    if (HasFatalFailure())
        return;
    EXPECT_EQ(difference(first, schemaFingerprint(db)), "");

    runPsql(name, QStringLiteral("demo/demo.sql"));
    // The demo also runs twice, and the counts that follow hold only if the second run adds no
    // duplicates.
    runPsql(name, QStringLiteral("demo/demo.sql"));
    if (HasFatalFailure())
        return;
    EXPECT_EQ(db.value("SELECT count(*) FROM BUILDINGS"), "2");
    EXPECT_EQ(db.value("SELECT count(*) FROM CLIENTS"), "3");
    EXPECT_EQ(db.value("SELECT count(DISTINCT c.CLIENTID) FROM CUSTOMERS c"), "3");
    EXPECT_EQ(db.value("SELECT count(*) FROM COURIERS WHERE BINID IS NOT NULL"), "2");
    EXPECT_EQ(db.value("SELECT count(*) FROM ITEMS i JOIN ITEMDIMRATIO r ON r.ITEMID = i.ITEMID"), "7");
    // A key drawn after the demo continues above its rows.
    EXPECT_EQ(db.value("SELECT nextval('gen_binid') > max(BINID) FROM BINS"), "t");
    EXPECT_EQ(sequencesBehind(db), std::vector<std::string>{});
    // A unit and a route archived under keys above every live one: the key sync moves their
    // counters past them, so a new unit or route never takes an archived key.
    db.exec("INSERT INTO HUARCHIVE (HUID, HUNO, HUTYPEID) SELECT greatest((SELECT last_value FROM gen_huid), "
            "(SELECT max(HUID) FROM HUARCHIVE)) + 1000, 'SYNCARCH01', 1");
    // greatest ignores NULL, so an empty archive still gives last_value + 1000. The gap puts the
    // archived key well clear of the counter, which then has to jump to pass the check below.
    db.exec("INSERT INTO HUROUTEARCHIVE (ROUTEID, ROUTETYPEID, HUID, BUILDINGID, CREATEDATE, CREATEUID) "
            "SELECT greatest((SELECT last_value FROM gen_routeid), (SELECT max(ROUTEID) FROM HUROUTEARCHIVE)) + 1000, "
            "(SELECT min(ROUTETYPEID) FROM ROUTETYPES), 1, (SELECT min(BUILDINGID) FROM BUILDINGS), now(), 0");
    // helpers.sql goes in through the extra arguments so that it runs before sequences.sql in the
    // same psql session.
    runPsql(name, QStringLiteral("site/sequences.sql"), {QStringLiteral("-f"), QStringLiteral("site/helpers.sql")});
    if (HasFatalFailure())
        return;
    EXPECT_EQ(db.value("SELECT nextval('gen_huid') > max(HUID) FROM HUARCHIVE"), "t");
    EXPECT_EQ(db.value("SELECT nextval('gen_routeid') > max(ROUTEID) FROM HUROUTEARCHIVE"), "t");
    EXPECT_EQ(sequencesBehind(db), std::vector<std::string>{});
    // Checked only where the table exists, so the test also runs on an install without the user
    // tables.
    if (db.hasTable("sysusers")) {
        EXPECT_EQ(db.value("SELECT count(*) FROM SYSUSERS WHERE EMAIL LIKE '%@northgate.example'"), "3");
    }
    // An order day runs with the demo's own settings: a DU of an open order is confirmed with
    // the scale's weight and then shipped.
    for (const auto &[key, value] :
         {std::pair{"CONFIRM_ALLOWOPENORDERS", "True"}, {"USE_WEIGHT_SERVER", "True"}, {"DUSHIP_DUCONFIRMED", "False"}})
        EXPECT_EQ(db.value("SELECT KEY_VALUE FROM SYSTEMKEYS WHERE KEY_NAME = '" + std::string(key) + "'"), value) << key;
    EXPECT_EQ(db.value("SELECT REQUIREWEIGHTANDDIMS FROM ORDERHEADER WHERE ORDERNO = 'SO20401'"), "1");
    // Every order of a courier that needs a hub has one, and its DUs can be weighed.
    EXPECT_EQ(db.value("SELECT DESTHUB FROM ORDERHEADER WHERE ORDERNO = 'SO20401'"), "NGTHUB");
    // Counts the offenders and expects none: a courier with REQUIREDHUB 1 and an order lacking the
    // hub or the postal code. trim with nullif makes a postal code of blanks count as missing.
    EXPECT_EQ(db.value("SELECT count(*) FROM ORDERHEADER o JOIN COURIERS c ON c.COURIERID = o.COURIERID "
                       "WHERE c.REQUIREDHUB = 1 AND (o.DESTHUB IS NULL OR nullif(trim(o.DESTPOSTALCODE), '') IS NULL)"),
              "0");
    if (db.hasTable("systemkeys")) {
        EXPECT_EQ(db.value("SELECT KEY_VALUE FROM SYSTEMKEYS WHERE KEY_NAME = 'SUN_PREFIX'"), "SUN");
    }
    if (db.hasTable("accesslevels_actions")) {
        // The operator's weight is read from the scale, never typed.
        EXPECT_EQ(db.value("SELECT string_agg(l.ACCESSLEVELNAME, ',' ORDER BY l.ACCESSLEVELNAME) FROM ACCESSLEVELS l "
                           "JOIN ACCESSLEVELS_ACTIONS aa ON aa.ACCESSLEVELID = l.ACCESSLEVELID "
                           "JOIN ACTIONS x ON x.ACTID = aa.ACTID WHERE x.ACTNAME = 'ManualOverrideWeight' "
                           "AND l.ACCESSLEVELNAME IN ('Supervisor', 'Operator')"),
                  "Supervisor");
    }
    // Every allocation type has the parameters a type made in the editor has, so an upgrade
    // adds none; the stock order of the demo's types stays what it was.
    EXPECT_EQ(db.value("SELECT count(DISTINCT t.ALLOCATETYPEID) FROM ALLOCATETYPES_INVORDER t WHERE NOT EXISTS (SELECT "
                       "1 FROM ALLOCATETYPES_INVORDER i WHERE i.ALLOCATETYPEID = t.ALLOCATETYPEID AND "
                       "upper(i.PARAMETERNAME) = 'HU EXPIRY')"),
              "0");
    EXPECT_EQ(db.value("SELECT string_agg(PARAMETERNAME, ',' ORDER BY SORTINDEX) FROM ALLOCATETYPES_INVORDER "
                       "WHERE ALLOCATETYPEID = 1 AND ACTIVEIND = 1"),
              "Partial HU,HU types,Bin number,Stock age");
    // Counts inactive parameters too: the four active ones listed above are part of these 15.
    EXPECT_EQ(db.value("SELECT count(*) FROM ALLOCATETYPES_INVORDER WHERE ALLOCATETYPEID = 1"), "15");
    // The item values have the site's words, so no screen shows the field names.
    EXPECT_EQ(db.value("SELECT count(*) FROM SYSTEMKEYS WHERE KEY_TYPE = 'Dictionary' AND KEY_NAME IN "
                       "('ITEMATTVALUE1', 'ITEMATTVALUE2', 'ITEMATTVALUE3') AND KEY_VALUE NOT LIKE 'ItemAtt%'"),
              "3");
}

namespace {

// Each test works inside one transaction that is rolled back at its end, on
// a few rows of its own.
class SiteSchema : public ::testing::Test
{
protected:
    // Opened anew for each test, because GoogleTest creates the fixture afresh.
    Db db{testdb::conninfo()};

    void SetUp() override
    {
        // Everything from here on belongs to one transaction, including tables or functions a test
        // creates. TearDown's rollback depends on no test sending COMMIT.
        db.exec("BEGIN");
        // Settings live in a core table; a stand-in keeps these tests
        // running on a database built without the core part.
        if (!db.hasTable("systemkeys"))
            db.exec("CREATE TEMP TABLE SYSTEMKEYS (KEY_NAME varchar(50) PRIMARY KEY, KEY_TYPE varchar(20), "
                    "KEY_VALUE varchar(150), KEY_DESC varchar(255))");
        // Parents come before children, as the foreign keys demand. Items 90001 and 900012 are
        // chosen for the stock print test: with quantities 23 and 3 they both read 9000123 when
        // written without a separator. DIMCUBE agrees with the sides taken in millimetres: 0.4 x
        // 0.3 x 0.2 = 0.024 cubic metres.
        db.exec(R"SQL(
            INSERT INTO BUILDINGS (BUILDINGID, BUILDINGNO) VALUES (900001, 'TB1');
            INSERT INTO AREAS (AREAID, AREANO, BUILDINGID) VALUES (900001, 'TA1', 900001), (900002, 'TA2', 900001);
            INSERT INTO BINS (BINID, BINNO, AREAID) VALUES (900001, 'TBIN1', 900001), (900002, 'TBIN2', 900001);
            INSERT INTO CLIENTS (CLIENTID, CLIENTNO, CLIENTNAME, CLIENTDESC) VALUES (900001, 'TC1', 'Test', 'Test client');
            INSERT INTO CUSTOMERS (CUSTOMERID, CLIENTID, CUSTOMERNO, CUSTOMERDESC) VALUES (900001, 900001, 'TCU1', 'Test customer');
            INSERT INTO PRODUCTMASTER (PRODUCTID, SKUNO, STYLENO, STYLEDESC) VALUES
                (900001, 'TSKU1', 'S1', 'Style 1'), (900002, 'TSKU2', 'S2', 'Style 2'), (900003, 'TSKU3', 'S3', 'Style 3'),
                (900004, 'TSKU4', 'S4', 'Style 4');
            INSERT INTO ITEMS (ITEMID, PRODUCTID, CUSTOMERID, ITEMATT1) VALUES
                (900001, 900001, 900001, NULL), (900002, 900002, 900001, NULL), (900003, 900003, 900001, NULL),
                (90001, 900001, 900001, 'X'), (900012, 900002, 900001, 'X');
            INSERT INTO DIMENSIONS (DIMENSIONID, DIMENSIONCODE, DIMLENGTH, DIMWIDTH, DIMHEIGHT, DIMCUBE) VALUES
                (900001, 'TD1', 400, 300, 200, 0.024), (900002, 'TD2', 1000, 1000, 1000, 1.0);
            INSERT INTO LOCATIONS (LOCATIONID, LOCATIONTYPEID, LOCATIONNO, LOCATIONNAME1) VALUES (900001, 1, 'TLOC1', 'Test store');
            INSERT INTO COURIERS (COURIERID, COURIERNAME, COURIERDESC, BINID, CREATEUID) VALUES (900001, 'TCR', 'Test Couriers', 900002, 0);
            INSERT INTO COURIERREGIONS (COURIERREGIONID, COURIERID, REGIONNAME) VALUES
                (900001, 900001, 'TFROM'), (900002, 900001, 'TDEST'), (900003, 900001, 'TBARE');
        )SQL");
    }

    // ROLLBACK is accepted even when a failed statement has aborted the transaction. Sequences are
    // the exception to the clean-up: numbers drawn by nextval are not given back, so tests should
    // not expect exact generated keys.
    void TearDown() override { db.exec("ROLLBACK"); }

    void setKey(const std::string &name, const std::string &value)
    {
        // Deleting first makes this work whether or not the setting is already there. The value is
        // pasted into the SQL text, so it must not contain a quote.
        db.exec("DELETE FROM SYSTEMKEYS WHERE KEY_NAME = '" + name + "'");
        db.exec("INSERT INTO SYSTEMKEYS (KEY_NAME, KEY_TYPE, KEY_VALUE) VALUES ('" + name + "', 'General', '" + value + "')");
    }

    // A despatch unit of an order of the test courier to a postal code.
    void makeOrderUnit(int id, const std::string &postalCode, double weight, int dimensionId)
    {
        // One number serves as the key of the order, its line, the unit and the unit's line, so a
        // test can find all four from the id it passed. The order starts with service level 0 and
        // the unit with none given, which lets tests tell an untouched row from a calculated one.
        // Unit type 4 is DU in the seeds.
        const std::string n = std::to_string(id);
        db.exec("INSERT INTO ORDERHEADER (ORDERID, ORDERNO, COURIERID, DESTPOSTALCODE, SERVICELEVELID, PRIORITY) VALUES ("
                + n + ", 'TO" + n + "', 900001, '" + postalCode + "', 0, 1);"
                "INSERT INTO ORDERLINE (ORDERLINEID, ORDERID) VALUES (" + n + ", " + n + ");"
                "INSERT INTO HUHEADER (HUID, HUNO, HUTYPEID, HUWEIGHT, DIMENSIONID) VALUES ("
                + n + ", 'TDU" + n + "', 4, " + std::to_string(weight) + ", " + std::to_string(dimensionId) + ");"
                "INSERT INTO HULINE (HULINEID, HUID, ITEMID, UNITQTY, ORDERLINEID) VALUES (" + n + ", " + n + ", 900001, 1, " + n + ");");
    }

    // Bands from TFROM to TDEST: level 1 up to 10 kg in 0.05 m3, level 4 from
    // 10 to 20 kg in 2 m3, and the open-ended level 5. TBARE has no band.
    void makeBands()
    {
        // Postal code T9001 leads to TDEST and T9002 to TBARE. The fourth band names no service
        // level; units that fit neither weight range still expect 5, so this row must not win over
        // the open-ended one.
        db.exec(R"SQL(
            INSERT INTO COURIERLOCATIONS (COURIERID, COURIERREGIONID, LOCATIONNAME, POSTALCODE) VALUES
                (900001, 900002, 'Dest town', 'T9001'), (900001, 900003, 'Bare town', 'T9002');
            INSERT INTO COURIER_REGION_SERVICELEVELS (REGIONID, TOREGIONID, SERVICELEVELID, MINWEIGHT, MAXWEIGHT, CUBE, CREATEUID) VALUES
                (900001, 900002, 1, 0, 10, 0.05, 0),
                (900001, 900002, 4, 10, 20, 2, 0),
                (900001, 900002, 5, NULL, NULL, NULL, 0),
                (900001, 900002, NULL, NULL, NULL, NULL, 0);
        )SQL");
        setKey("CALCULATE_DU_SERVICELEVEL", "True");
        // Written in small letters while the region is stored as TFROM, so the lookup has to
        // ignore case.
        setKey("SERVICELEVEL_FROM_REGION", "tfrom");
        setKey("DEFAULT_SERVICELEVEL", "6");
    }
};

} // namespace

TEST_F(SiteSchema, KeysAndDatesLeftOutAreFilledByTheDatabase)
{
    struct Case {
        const char *table;
        const char *insert;
        const char *check;
    };
    // Some rows leave a column out and others pass NULL outright. A column default covers the
    // first but not the second, because an explicit NULL overrides it; there the value must come
    // from a trigger. The limits above 11 and 3 check that new keys start beyond the seeded rows.
    const Case cases[] = {
        {"LOCATIONCLIENTS", "(LOCATIONID, CLIENTID, UNPACKBINID, SHIPMENTBINID) VALUES (900001, 900001, 900001, 900002)",
         "LOCATIONCLIENTID IS NOT NULL"},
        {"COURIER_REGION_SERVICELEVELS", "(REGIONID, TOREGIONID, CREATEUID) VALUES (900001, 900003, 0)",
         "COURIERREGIONSLID IS NOT NULL AND CREATEDATE IS NOT NULL"},
        {"PRODUCTBARCODES", "(PRODUCTID, BARCODEVALUE, CREATEUID) VALUES (900001, 'TBC1', 0)",
         "PRODUCTBARCODEID IS NOT NULL AND CREATEDATE IS NOT NULL"},
        {"PRODUCTBARCODES", "(PRODUCTBARCODEID, PRODUCTID, BARCODEVALUE, CREATEUID, CREATEDATE) VALUES (NULL, 900001, 'TBC2', 0, NULL)",
         "PRODUCTBARCODEID IS NOT NULL AND CREATEDATE IS NOT NULL"},
        {"COURIERLOCATIONS", "(COURIERID, COURIERREGIONID, LOCATIONNAME, POSTALCODE) VALUES (900001, 900002, 'Town', 'T1')",
         "COURIERLOCATIONID IS NOT NULL"},
        {"COURIERREGIONS", "(COURIERID, REGIONNAME) VALUES (900001, 'TNEW')", "COURIERREGIONID IS NOT NULL"},
        {"ZONES", "(ZONEID, ZONENAME) VALUES (NULL, 'TZONE')", "ZONEID IS NOT NULL AND CREATEDATE IS NOT NULL"},
        {"BINS", "(BINNO, AREAID) VALUES ('TBIN9', 900001)",
         "BINID IS NOT NULL AND STATUSID = 1700 AND STKCOUNT = 0 AND CREATEDATE IS NOT NULL"},
        {"PRODUCTBOMS", "(PARENTPID, CHILDPID, UNITQTY) VALUES (900001, 900002, 2)",
         "PRODUCTBOMID IS NOT NULL AND UPLOADDATE IS NOT NULL"},
        {"PRODUCTAREAS", "(PRODUCTID, AREAID) VALUES (900001, 900001)", "CREATEDATE IS NOT NULL AND SORTINDEX = 0"},
        {"ITEMDIMRATIO", "(ITEMID, DIMID, DIMQTY, CREATEUID, MODIFIEDUID) VALUES (900001, 900001, 6, 0, 0)",
         "CREATEDATE IS NOT NULL AND MODIFIEDDATE IS NOT NULL"},
        {"RATIOS", "(RATIONAME, CREATEUID) VALUES ('TPACK', 0)", "RATIOID IS NOT NULL AND CREATEDATE IS NOT NULL"},
        {"CUSTOMER_REFERENCES", "(CUSTOMERID, REFERENCE, CREATEUID) VALUES (900001, 'TREF1', 0)",
         "CUSTOMERREFID IS NOT NULL AND CREATEDATE = current_date"},
        {"SHIPMENTHUBS", "(HUBCODE) VALUES ('THUB')", "SHIPMENTHUBID IS NOT NULL AND CREATEDATE IS NOT NULL"},
        {"REASONCATEGORIES", "(CATEGORYDESC) VALUES ('TCAT')", "CATEGORYID IS NOT NULL"},
        {"SCANSETUP", "(ENTITYDESC, ENTITYORDER) VALUES ('TENTITY', 1)", "ENTITYID > 11"},
        {"WORKSTATION_SETUP", "(PCNAME) VALUES ('TPC')", "ID IS NOT NULL AND POLLINGTIMER = 0"},
        {"LOCATIONTYPES", "(LOCATIONTYPEDESC) VALUES ('TTYPE')", "LOCATIONTYPEID > 3"},
        {"MOVEMENTS", "(TRANTYPEID, TRANQTY) VALUES (113, 1)", "TRANID IS NOT NULL AND TRANDATE IS NOT NULL"},
    };
    // RETURNING sees the row as stored, after the BEFORE triggers, so one statement both inserts
    // and checks. A check that yields NULL arrives as an empty string and fails as well.
    for (const auto &c : cases)
        EXPECT_EQ(db.value(std::string("INSERT INTO ") + c.table + " " + c.insert + " RETURNING " + c.check), "t")
            << c.table << " " << c.insert;
}

// A new site's rows get what an upgraded site's get for the columns the upgrade adds:
// an order made without its flags printed no despatch note on one and did on the other.
TEST_F(SiteSchema, ColumnsTheUpgradeAddsTakeItsDefaultsOnANewSite)
{
    const std::pair<const char *, const char *> cases[] = {
        {"ORDERHEADER (ORDERID, ORDERNO) VALUES (900901, 'TDEF1')",
         "REQUIREWEIGHTANDDIMS = 1 AND PRINTDESPATCHNOTE = 1 AND PRINTCONSIGNMENTNOTE = 0 AND SEQUENCENO = 0 "
         "AND DESPNOTEPRNSTATUS = 0 AND EXPORTID_PP = 0 AND EXPORTID_AMT = 0"},
        {"HUHEADER (HUID, HUNO, HUTYPEID) VALUES (900901, 'TDEFHU1', 1)", "CHECKRETRYCOUNT = 0 AND UNPACK = 0"},
        {"SHIPMENTS (SHIPMENTID) VALUES (900901)", "EXPORTID_AMT = 0 AND EXPORTID_ORD = 0 AND EXPORTID_PP = 0"},
    };
    for (const auto &[insert, check] : cases)
        EXPECT_EQ(db.value(std::string("INSERT INTO ") + insert + " RETURNING " + check), "t") << insert;
    // Uses the order inserted above to show that these columns also refuse a later NULL. The
    // search text comes from the server's message, so it needs a server that reports in English.
    for (const char *column : {"REQUIREWEIGHTANDDIMS", "PRINTDESPATCHNOTE", "PRINTCONSIGNMENTNOTE", "SEQUENCENO"})
        EXPECT_NE(db.failure(std::string("UPDATE ORDERHEADER SET ") + column + " = NULL WHERE ORDERID = 900901")
                      .find("null value"),
                  std::string::npos)
            << column;
}

TEST_F(SiteSchema, BinHistoryRecordsTheBinAsItIsAfterTheChange)
{
    db.exec("UPDATE BINS SET BINDESC = 'Moved shelf', BINPRIORITY = 7, AUTOCONSUMEENABLED = 1, ICARTTAGID = 'TAG1' WHERE BINID = 900001");
    // The function gets only the bin, the user and the kind of change, and reads the rest from
    // BINS. Callers must therefore update the bin first and write its history afterwards.
    db.exec("SELECT SP_INSERTBINSHISTORY003(900001, 0, 'EDIT')");
    const auto r = db.rows("SELECT BINNO, BINDESC, BINPRIORITY, AUTOCONSUMEENABLED, ICARTTAGID, TRANUID, TRANTYPE, "
                           "TRANID IS NOT NULL AND TRANDATE IS NOT NULL FROM BINS_HISTORY WHERE BINID = 900001");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], (std::vector<std::string>{"TBIN1", "Moved shelf", "7", "1", "TAG1", "0", "EDIT", "t"}));

    // No bin has this id: the call raises no error and writes no history row.
    db.exec("SELECT SP_INSERTBINSHISTORY003(-1, 0, 'EDIT')");
    EXPECT_EQ(db.value("SELECT count(*) FROM BINS_HISTORY WHERE BINID = -1"), "0");
}

TEST_F(SiteSchema, ItemRatioHistoryIsWrittenOnlyForAnExistingRatio)
{
    db.exec("INSERT INTO ITEMDIMRATIO (ITEMID, DIMID, DIMQTY, CREATEUID, MODIFIEDUID, MODIFIEDDATE) "
            "VALUES (900001, 900001, 12, 0, 0, '2024-03-01 10:00')");
    db.exec("SELECT SP_INSERTITEMDIMRATIOHISTORY(900001, 900001, 12, 'Insert')");
    // Dimension 900002 has no ratio for this item, so of the two calls only the first may leave a
    // row.
    db.exec("SELECT SP_INSERTITEMDIMRATIOHISTORY(900001, 900002, 5, 'Insert')");
    const auto r = db.rows("SELECT DIMID, DIMQTY, TRANTYPE, TRANUID, TRANDATE FROM ITEMDIMRATIO_HISTORY WHERE ITEMID = 900001");
    ASSERT_EQ(r.size(), 1u);
    // The history date is the ratio's MODIFIEDDATE and not the time of the call, which is why the
    // ratio was stored with a fixed date in the past.
    EXPECT_EQ(r[0], (std::vector<std::string>{"900001", "12", "Insert", "0", "2024-03-01 10:00:00"}));
}

TEST_F(SiteSchema, ServiceLevelComesFromTheBandThatFitsTheUnit)
{
    makeBands();
    struct Case {
        const char *what;
        const char *postalCode;
        double weight;
        int dimension;
        const char *expected;
    };
    // Weight and volume must both fit. With 5 kg, the box of 0.024 m3 stays within 0.05 and gets
    // level 1, while the box of 1 m3 is too large for it and too light for the range from 10 to 20
    // kg, so level 5 is left. At 15 kg the large box fits within 2 m3 and gets level 4. Level 6 is
    // the DEFAULT_SERVICELEVEL that makeBands sets.
    const Case cases[] = {
        {"light small box: first band", "T9001", 5, 900001, "1"},
        {"heavier, larger box: second band", "T9001", 15, 900002, "4"},
        {"light but too large for the first band: open-ended band", "T9001", 5, 900002, "5"},
        {"too heavy for every range: open-ended band", "T9001", 50, 900001, "5"},
        {"region without bands: default level", "T9002", 5, 900001, "6"},
        {"postal code the courier does not serve: default level", "T0000", 5, 900001, "6"},
    };
    int id = 910000;
    for (const auto &c : cases) {
        // A new id for each case gives it its own order and unit, so a level written by the
        // previous case cannot be read by mistake.
        ++id;
        makeOrderUnit(id, c.postalCode, c.weight, c.dimension);
        db.exec("SELECT SP_SETDUSERVICELEVEL_002(" + std::to_string(id) + ")");
        const std::string n = std::to_string(id);
        EXPECT_EQ(db.value("SELECT SERVICELEVELID FROM HUHEADER WHERE HUID = " + n), c.expected) << c.what;
        EXPECT_EQ(db.value("SELECT SERVICELEVELID FROM ORDERHEADER WHERE ORDERID = " + n), c.expected) << c.what;
    }
}

TEST_F(SiteSchema, ServiceLevelRefusesAUnitForTwoPostalCodes)
{
    makeBands();
    makeOrderUnit(910001, "T9001", 5, 900001);
    makeOrderUnit(910002, "T9002", 5, 900001);
    // Moves the second order's line into the first unit, which then holds goods for both T9001 and
    // T9002.
    db.exec("UPDATE HULINE SET HUID = 910001 WHERE HULINEID = 910002");
    EXPECT_NE(db.failure("SELECT SP_SETDUSERVICELEVEL_002(910001)").find("Multiple postal codes found in courier locations for DU."),
              std::string::npos);
    // The unit still has no level: the refusal must not leave a half-made result.
    EXPECT_EQ(db.value("SELECT SERVICELEVELID FROM HUHEADER WHERE HUID = 910001"), "");
}

TEST_F(SiteSchema, UnitConfirmedWithoutAWeightOverNoneKeepsItsServiceLevelUncalculated)
{
    makeBands();
    // Names the procedure that is run when a unit's weight changes, so plain updates of HUWEIGHT
    // are enough to exercise it here.
    setKey("SERVICELEVEL_PROCEDURE", "SP_SETDUSERVICELEVEL_002");
    // An order without a postal code: the calculation, once run, refuses it.
    makeOrderUnit(910001, "", 0, 900001);
    // makeOrderUnit stores a weight of 0, so it is cleared to get the state of a unit never
    // weighed.
    db.exec("UPDATE HUHEADER SET HUWEIGHT = NULL WHERE HUID = 910001");
    // The calculation would fail for this order, so the absence of an error proves that it was not
    // run. This covers the step from NULL to 0, and the repeat below the step from 0 to 0.
    EXPECT_EQ(db.failure("UPDATE HUHEADER SET HUWEIGHT = 0 WHERE HUID = 910001"), "");
    EXPECT_EQ(db.value("SELECT HUWEIGHT FROM HUHEADER WHERE HUID = 910001"), "0");
    EXPECT_EQ(db.failure("UPDATE HUHEADER SET HUWEIGHT = 0 WHERE HUID = 910001"), "");
    // A weight that was captured runs it.
    EXPECT_NE(db.failure("UPDATE HUHEADER SET HUWEIGHT = 12.5 WHERE HUID = 910001")
                  .find("No postal codes found in courier locations for DU."),
              std::string::npos);
}

TEST_F(SiteSchema, ServiceLevelChangesNothingWhenTheSettingsSwitchItOff)
{
    struct Case {
        const char *key;
        const char *value;
    };
    const Case cases[] = {
        {"CALCULATE_DU_SERVICELEVEL", "FALSE"},
        {"CALCULATE_DU_SERVICELEVEL", "false"},
        {"SERVICELEVEL_FROM_REGION", "0"},
        {"SERVICELEVEL_FROM_REGION", ""},
    };
    int id = 910000;
    for (const auto &c : cases) {
        // Restores the three working settings on each turn before setKey spoils one of them, so a
        // case tests a single setting.
        makeBands();
        setKey(c.key, c.value);
        makeOrderUnit(++id, "T9001", 5, 900001);
        db.exec("SELECT SP_SETDUSERVICELEVEL_002(" + std::to_string(id) + ")");
        EXPECT_EQ(db.value("SELECT SERVICELEVELID FROM HUHEADER WHERE HUID = " + std::to_string(id)), "") << c.key << "=" << c.value;
        // Still the 0 that makeOrderUnit stored, so the order was left alone as well as the unit.
        EXPECT_EQ(db.value("SELECT SERVICELEVELID FROM ORDERHEADER WHERE ORDERID = " + std::to_string(id)), "0") << c.key;
        // makeBands replaces its settings but simply inserts its bands and locations again, so
        // they are removed here to keep the next turn from having them twice.
        db.exec("DELETE FROM COURIER_REGION_SERVICELEVELS WHERE REGIONID = 900001;"
                "DELETE FROM COURIERLOCATIONS WHERE COURIERID = 900001");
    }
}

TEST_F(SiteSchema, ClientTaggedServiceLevelFollowsTheOrderForOtherCouriers)
{
    // The function is created inside the test's transaction, so the rollback removes it again or
    // restores the one it replaced.
    db.exec(readSourceFile(QStringLiteral("db/functions/SP_SETDUSERVICELEVEL_QDM_003.sql")));
    makeBands();
    makeOrderUnit(910001, "T9001", 5, 900001);
    // The comparison is done by the server because value() returns the same text for NULL and for
    // an empty string; t rules out NULL.
    EXPECT_EQ(db.value("SELECT SP_SETDUSERVICELEVEL_QDM_003(910001) = ''"), "t");
    // 0 is the order's own level. The bands would have given 1 for this light, small unit.
    EXPECT_EQ(db.value("SELECT SERVICELEVELID FROM HUHEADER WHERE HUID = 910001"), "0");
}

TEST_F(SiteSchema, PackSlipIsNotLinkedToAStorageUnit)
{
    makeOrderUnit(910001, "T9001", 5, 900001);
    makeOrderUnit(910002, "T9001", 5, 900001);
    // Turns the first unit into a storage unit, type 1, and gives each order one pack slip. The
    // two units then differ in type alone, so the type decides which link is refused.
    db.exec(R"SQL(
        UPDATE HUHEADER SET HUTYPEID = 1, TRACKINGNO = NULL WHERE HUID = 910001;
        INSERT INTO ORDERPACKSLIP (PACKSLIPID, ORDERID, PACKSLIPNO, CARTONQTY) VALUES (910001, 910001, 'PS-1', 1), (910002, 910002, 'PS-2', 1);
        INSERT INTO ORDERPACKSLIPLINE (PACKSLIPID, PRODUCTID, UNITQTY, CUSTOMERID, ORDERLINEID) VALUES
            (910001, 900001, 1, 900001, 910001), (910002, 900001, 1, 900001, 910002);
    )SQL");
    const auto r = db.rows("SELECT PACKSLIPNO, ERRORMESSAGE FROM SP_LINKPACKSLIPTODU001(910001)");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], (std::vector<std::string>{"", "Unable to link an storage unit to a pack slip. Please try with a distribution unit type."}));
    // Looks at both pack slips, so a refused link must not have touched the other order's slip
    // either.
    EXPECT_EQ(db.value("SELECT count(*) FROM ORDERPACKSLIP WHERE HUID IS NOT NULL OR LINKDATE IS NOT NULL OR DUNO IS NOT NULL"), "0");
    EXPECT_EQ(db.value("SELECT TRACKINGNO FROM HUHEADER WHERE HUID = 910001"), "");

    // A despatch unit takes its order line's free pack slip, and keeps it.
    EXPECT_EQ(db.value("SELECT PACKSLIPNO || '/' || coalesce(ERRORMESSAGE, '') FROM SP_LINKPACKSLIPTODU001(910002)"), "PS-2/");
    // A boolean joined to text becomes true, whereas a boolean column returned on its own arrives
    // as t; hence the different spellings in these tests.
    EXPECT_EQ(db.value("SELECT HUID || ' ' || DUNO || ' ' || (LINKDATE IS NOT NULL) FROM ORDERPACKSLIP WHERE PACKSLIPID = 910002"),
              "910002 TDU910002 true");
    EXPECT_EQ(db.value("SELECT TRACKINGNO FROM HUHEADER WHERE HUID = 910002"), "PS-2");
    // A repeated call returns the slip already linked to the unit and does not look for another
    // free one.
    EXPECT_EQ(db.value("SELECT PACKSLIPNO FROM SP_LINKPACKSLIPTODU001(910002)"), "PS-2");
}

TEST_F(SiteSchema, StockPrintDependsOnlyOnTheItemQuantityPairs)
{
    // Units 1 and 2 hold the same pairs with the lines in opposite order. Units 3 and 4 are the
    // two pairs that look alike when run together. Unit 5 differs from unit 1 by a single piece,
    // and unit 6 has no lines.
    db.exec(R"SQL(
        INSERT INTO HUHEADER (HUID, HUNO, HUTYPEID) VALUES
            (910001, 'TH1', 1), (910002, 'TH2', 1), (910003, 'TH3', 1), (910004, 'TH4', 1), (910005, 'TH5', 1), (910006, 'TH6', 1);
        INSERT INTO HULINE (HULINEID, HUID, ITEMID, UNITQTY) VALUES
            (910001, 910001, 900001, 23), (910002, 910001, 900002, 5),
            (910003, 910002, 900002, 5), (910004, 910002, 900001, 23),
            (910005, 910003, 90001, 23),
            (910006, 910004, 900012, 3),
            (910007, 910005, 900001, 24), (910008, 910005, 900002, 5);
    )SQL");
    auto print = [&](int huid) { return db.value("SELECT SP_CALCULATEHUSTOCKPRINT001(" + std::to_string(huid) + ")"); };
    EXPECT_EQ(print(910001), print(910002));
    EXPECT_NE(print(910003), print(910004)) << "(90001, 23) and (900012, 3) read alike without a separator";
    EXPECT_NE(print(910001), print(910005));
    // A unit without lines has print 0, the value that the next test expects again once a unit has
    // been emptied.
    EXPECT_EQ(print(910006), "0");
    EXPECT_EQ(db.value("SELECT data_type FROM information_schema.columns WHERE table_name = 'huheader' AND column_name = 'stockprint'"),
              "bigint");
}

// The unit's print follows its lines, and is written only when it changes: the count is
// of the unit's rows written in this transaction.
TEST_F(SiteSchema, StockPrintFollowsTheLinesAndIsWrittenOnlyWhenItChanges)
{
    // The two units start with NULL and with 0. Inserting the line must give the first one its
    // print, while the second has no lines and already holds the right value.
    db.exec("INSERT INTO HUHEADER (HUID, HUNO, HUTYPEID, STOCKPRINT) VALUES (910001, 'TH1', 1, NULL), (910002, 'TH2', 1, 0);"
            "INSERT INTO HULINE (HULINEID, HUID, ITEMID, UNITQTY) VALUES (910001, 910001, 900001, 10)");
    auto writes = [&] {
        // This view counts updates made by the current transaction, before it commits, which is
        // where the fixture keeps its work.
        return std::stoll(db.value("SELECT n_tup_upd FROM pg_stat_xact_user_tables WHERE relname = 'huheader'"));
    };
    auto current = [&] {
        // Compares the stored print with a fresh calculation for both units, so 2 means that
        // neither is stale. IS NOT DISTINCT FROM gives a definite answer even when one side is
        // NULL.
        return db.value("SELECT count(*) FROM HUHEADER WHERE HUID IN (910001, 910002) "
                        "AND STOCKPRINT IS NOT DISTINCT FROM SP_CALCULATEHUSTOCKPRINT001(HUID)");
    };
    const std::string whole = db.value("SELECT STOCKPRINT FROM HUHEADER WHERE HUID = 910001");
    const struct {
        const char *what;
        const char *sql;
        long long writes;
    } steps[] = {
        {"a line split in one statement",
         "WITH r AS (UPDATE HULINE SET UNITQTY = 7 WHERE HULINEID = 910001 RETURNING HUID) "
         "INSERT INTO HULINE (HULINEID, HUID, ITEMID, UNITQTY) SELECT 910002, HUID, 900001, 3 FROM r", 1},
        {"the quantities swapped", "UPDATE HULINE SET UNITQTY = 10 - UNITQTY WHERE HULINEID IN (910001, 910002)", 0},
        {"a line moved to the other unit", "UPDATE HULINE SET HUID = 910002 WHERE HULINEID = 910002", 2},
        {"a line of another item", "UPDATE HULINE SET ITEMID = 900002 WHERE HULINEID = 910002", 1},
        {"the moved line deleted", "DELETE FROM HULINE WHERE HULINEID = 910002", 1},
        {"the first line back to its whole", "UPDATE HULINE SET UNITQTY = 10 WHERE HULINEID = 910001", 1},
    };
    for (const auto &step : steps) {
        const long long before = writes();
        db.exec(step.sql);
        // Discards statistics figures already read in this transaction, so the next count is not
        // an old one.
        db.value("SELECT pg_stat_clear_snapshot()");
        EXPECT_EQ(writes() - before, step.writes) << step.what;
        EXPECT_EQ(current(), "2") << step.what;
    }
    // The same contents must give the same print again, whatever happened in between; the emptied
    // second unit is back at 0.
    EXPECT_EQ(db.value("SELECT STOCKPRINT FROM HUHEADER WHERE HUID = 910001"), whole);
    EXPECT_EQ(db.value("SELECT STOCKPRINT FROM HUHEADER WHERE HUID = 910002"), "0");
}

// Two workstations change lines of one unit at once: the second waits for the first's
// write of the print and then counts the first's line as committed, not as it read it.
TEST(SiteSchemaWorkstations, ThePrintOfAUnitChangedByTwoAtOnceCountsBothChanges)
{
    // Two sessions cannot see each other's uncommitted rows, so this test commits its data and
    // stays outside the SiteSchema fixture.
    Db a{testdb::conninfo()};
    Db b{testdb::conninfo()};
    // Deletes children before parents, as the foreign keys require.
    const std::string cleanUp = "DELETE FROM HULINE WHERE HUID = 910091; DELETE FROM HUHEADER WHERE HUID = 910091; "
                                "DELETE FROM ITEMS WHERE ITEMID IN (910091, 910092); "
                                "DELETE FROM PRODUCTMASTER WHERE PRODUCTID IN (910091, 910092); "
                                "DELETE FROM CUSTOMERS WHERE CUSTOMERID = 910091; DELETE FROM CLIENTS WHERE CLIENTID = 910091";
    // Run once at the start as well, in case an earlier run was stopped before it could clean up.
    a.exec(cleanUp);
    // Cleans up on any way out of the test, including an exception. It is declared after the
    // connection and the text it refers to, so both still exist when its destructor runs.
    struct End
    {
        Db &db;
        const std::string &sql;
        ~End()
        {
            // The rollback comes first because the connection may be inside an open or aborted
            // transaction. Errors are swallowed, since an exception leaving a destructor would end
            // the program.
            try {
                db.exec("ROLLBACK");
                db.exec(sql);
            } catch (...) {
            }
        }
    } end{a, cleanUp};
    a.exec(R"SQL(
        INSERT INTO CLIENTS (CLIENTID, CLIENTNO, CLIENTNAME, CLIENTDESC) VALUES (910091, 'TWC1', 'Test', 'Test client');
        INSERT INTO CUSTOMERS (CUSTOMERID, CLIENTID, CUSTOMERNO, CUSTOMERDESC) VALUES (910091, 910091, 'TWCU1', 'Test');
        INSERT INTO PRODUCTMASTER (PRODUCTID, SKUNO, STYLENO, STYLEDESC) VALUES
            (910091, 'TWSKU1', 'S1', 'Style 1'), (910092, 'TWSKU2', 'S2', 'Style 2');
        INSERT INTO ITEMS (ITEMID, PRODUCTID, CUSTOMERID) VALUES (910091, 910091, 910091), (910092, 910092, 910091);
        INSERT INTO HUHEADER (HUID, HUNO, HUTYPEID) VALUES (910091, 'TWH1', 1);
        INSERT INTO HULINE (HULINEID, HUID, ITEMID, UNITQTY) VALUES (910091, 910091, 910091, 5), (910092, 910091, 910092, 5);
    )SQL");
    // The first session changes its line and keeps the transaction open, so it still holds the
    // lock on the unit's row that writing the print took.
    a.exec("BEGIN");
    a.exec("UPDATE HULINE SET UNITQTY = 6 WHERE HULINEID = 910091");
    b.exec("BEGIN");
    // Sent without waiting, because an ordinary exec would block here and the COMMIT that releases
    // it could never be reached. The two sessions change different lines, so it is the shared unit
    // that makes this one wait.
    b.send("UPDATE HULINE SET UNITQTY = 7 WHERE HULINEID = 910092");
    const std::string waiting = "SELECT count(*) FROM pg_stat_activity WHERE pid = " + std::to_string(b.pid())
                                + " AND wait_event_type = 'Lock'";
    // Polls up to 500 times with a pause of 10 ms, about five seconds, and stops as soon as the
    // server reports the wait. Committing earlier could let the updates run one after the other
    // and miss the case being tested.
    for (int i = 0; i < 500 && a.value(waiting) != "1"; ++i)
        usleep(10000);
    EXPECT_EQ(a.value(waiting), "1") << "the second workstation did not wait for the unit";
    a.exec("COMMIT");
    // Waits for the blocked update, which goes on once the commit has released the lock, and
    // throws if it failed.
    b.finish();
    b.exec("COMMIT");
    EXPECT_EQ(a.value("SELECT string_agg(UNITQTY::text, ',' ORDER BY HULINEID) FROM HULINE WHERE HUID = 910091"), "6,7");
    // Recalculates from the committed lines, 6 and 7. A print made from the second session's
    // earlier view would have counted 5 for the first line and would differ.
    EXPECT_EQ(a.value("SELECT (STOCKPRINT = SP_CALCULATEHUSTOCKPRINT001(HUID))::text FROM HUHEADER WHERE HUID = 910091"),
              "true");
}

TEST_F(SiteSchema, RefusedDeleteNamesTheForeignKey)
{
    struct Case {
        const char *setup;
        const char *remove;
        const char *constraint;
    };
    // The rows to delete are picked so that the wanted key is the one in the way: product 900004
    // has no item and area 900002 no bin in the fixture. The courier case needs no setup, as the
    // fixture already gives that courier its regions.
    const Case cases[] = {
        {"INSERT INTO PRODUCTBARCODES (PRODUCTID, BARCODEVALUE, CREATEUID) VALUES (900004, 'TBC9', 0)",
         "DELETE FROM PRODUCTMASTER WHERE PRODUCTID = 900004", "FK_PRODUCTBARCODES_1"},
        {"INSERT INTO ZONES (ZONEID, ZONENAME) VALUES (910001, 'TZ'); INSERT INTO ZONE_AREAS VALUES (910001, 900002)",
         "DELETE FROM AREAS WHERE AREAID = 900002", "FK_ZONE_AREAS_2"},
        {"INSERT INTO ITEMDIMRATIO (ITEMID, DIMID, DIMQTY, CREATEUID, MODIFIEDUID) VALUES (900001, 900002, 4, 0, 0)",
         "DELETE FROM DIMENSIONS WHERE DIMENSIONID = 900002", "FK_ITEMDIMRATIO_2"},
        {"INSERT INTO LOCATIONCLIENTS (LOCATIONID, CLIENTID, UNPACKBINID, SHIPMENTBINID) VALUES (900001, 900001, 900001, 900001)",
         "DELETE FROM LOCATIONS WHERE LOCATIONID = 900001", "FK_LOCATIONCLIENTS_1"},
        {"SELECT 1", "DELETE FROM COURIERS WHERE COURIERID = 900001", "FK_COURIERREGIONS_1"},
        {"INSERT INTO RATIOS (RATIOID, RATIONAME, CREATEUID) VALUES (910001, 'TP', 0); "
         "INSERT INTO RATIOS_ITEMS (RATIOID, ITEMID, QTY) VALUES (910001, 900003, 2)",
         "DELETE FROM ITEMS WHERE ITEMID = 900003", "FK_RATIOS_ITEMS_2"},
        {"INSERT INTO PRODUCTAREAS (PRODUCTID, AREAID) VALUES (900001, 900002)",
         "DELETE FROM AREAS WHERE AREAID = 900002", "FK_PRODUCTAREAS_2"},
    };
    for (const auto &c : cases) {
        // Undoes the setup rows after each case, so they cannot block a later delete under another
        // key's name. The savepoint that failure() makes lies inside this one.
        db.exec("SAVEPOINT fkcase");
        db.exec(c.setup);
        // Unquoted constraint names are stored in lower case, so message and expected name are
        // both folded before the search.
        const std::string error = lower(db.failure(c.remove));
        EXPECT_NE(error.find("foreign key constraint"), std::string::npos) << c.remove << ": " << error;
        EXPECT_NE(error.find(lower(c.constraint)), std::string::npos) << c.remove << ": " << error;
        db.exec("ROLLBACK TO SAVEPOINT fkcase");
    }
}

TEST_F(SiteSchema, ReferenceTablesCarryTheirSeeds)
{
    EXPECT_EQ(db.value("SELECT string_agg(SERVICELEVELCODE, ',' ORDER BY SERVICELEVELID) FROM SERVICELEVELS WHERE SERVICELEVELID <= 6"),
              "ONX,SUN,SAT,ECO,A,B,SDY");
    // Sequence values survive a rollback, so this exact figure holds only as long as no test draws
    // a service level key in the shared database.
    EXPECT_EQ(db.value("SELECT last_value FROM gen_servicelevelid"), "7");
    EXPECT_EQ(db.value("SELECT count(*) FROM SCANSETUP WHERE ENTITYID <= 11"), "11");
    EXPECT_EQ(db.value("SELECT VALIDATIONMASK FROM SCANSETUP WHERE ENTITYID = 4"), "^\\d{4}$");
    // The four flags are joined with ||, where a single NULL would make the whole text NULL, so
    // 1111 also proves that none is missing.
    EXPECT_EQ(db.value("SELECT COURIERNAME || ' ' || COURIERDESC || ' ' || REQUIREDWEIGHT || REQUIREDDIM || REQUIREDHUB || CREATETRACKINGNO "
                       "FROM COURIERS WHERE COURIERID = 1"),
              "SUN Sun Couriers 1111");
    // coalesce returns its first value that is not NULL, so -1 appears only when all four flags of
    // this courier are NULL.
    EXPECT_EQ(db.value("SELECT COURIERNAME || ' ' || COURIERDESC || ' ' || coalesce(REQUIREDWEIGHT, REQUIREDDIM, REQUIREDHUB, CREATETRACKINGNO, -1) "
                       "FROM COURIERS WHERE COURIERID = 2"),
              "OTHER Other Courier -1");
    EXPECT_EQ(db.value("SELECT string_agg(CHECKMETHODDESC, ',' ORDER BY CHECKMETHODID) FROM CHECKINGMETHODS"), "None,Qty,Detail");
    EXPECT_EQ(db.value("SELECT count(*) FROM REASONS WHERE REASONID IN (100, 130) AND VISIBLE = 0"), "2");
    EXPECT_EQ(db.value("SELECT string_agg(HUTYPEID || ':' || HUTYPENO, ',' ORDER BY HUTYPEID) FROM HUTYPES"), "1:HU,2:PU,4:DU");
    EXPECT_EQ(db.value("SELECT ROUTETYPEDESC FROM ROUTETYPES WHERE ROUTETYPEID = 215"), "Ad-Hoc");
    EXPECT_EQ(db.value("SELECT count(*) FROM ROUTETYPES WHERE ROUTETYPEID IN (200, 202, 210)"), "3");
    EXPECT_EQ(db.value("SELECT count(*) FROM TRANSACTIONTYPES WHERE TRANSACTIONTYPEID IN (104, 113, 191)"), "3");
    EXPECT_EQ(db.value("SELECT string_agg(LOCATIONTYPEDESC, ',' ORDER BY LOCATIONTYPEID) FROM LOCATIONTYPES "
                       "WHERE LOCATIONTYPEID <= 3"),
              "ORDERDEST,SUPPLIER,STORE");
    EXPECT_EQ(db.value("SELECT allowed FROM sp_canadditemtohu002(900001, 900001) AS t (allowed, message)"), "1");
}

TEST_F(SiteSchema, SettingsAndDictionaryStartWithTheirStandardRows)
{
    if (db.value("SELECT count(*) FROM SYSTEMKEYS") == "0")
        GTEST_SKIP() << "the settings table comes with the core schema, which this database lacks";
    EXPECT_EQ(db.value("SELECT KEY_TYPE || ' ' || KEY_VALUE FROM SYSTEMKEYS WHERE KEY_NAME = 'ALLOCATE_SANITY'"), "General TRUE");
    EXPECT_EQ(db.value("SELECT KEY_VALUE FROM SYSTEMKEYS WHERE KEY_NAME = 'SHIPMENTNOTE_COPIES'"), "1");
    EXPECT_EQ(db.value("SELECT KEY_TYPE || ' ' || KEY_VALUE || ' ' || KEY_DESC FROM SYSTEMKEYS WHERE KEY_NAME = 'EXTERNAL_INTFILES_BLOB_STORAGE'"),
              "Client False Store IntFile Data externally");
    // Counted with IS NULL because value() could not tell a setting without a value from one that
    // does not exist.
    EXPECT_EQ(db.value("SELECT count(*) FROM SYSTEMKEYS WHERE KEY_NAME = 'PREVENT_ALLOC_MODE' AND KEY_VALUE IS NULL"), "1");
    EXPECT_EQ(db.value("SELECT count(*) FROM SYSTEMKEYS WHERE KEY_TYPE = 'Dictionary'"), "15");
    EXPECT_EQ(db.value("SELECT KEY_VALUE || ' ' || KEY_DESC FROM SYSTEMKEYS WHERE KEY_NAME = 'GROUPNO'"), "Group Product group");
    EXPECT_EQ(db.value("SELECT KEY_VALUE || coalesce(KEY_DESC, '') FROM SYSTEMKEYS WHERE KEY_NAME = 'ITEMATT5'"), "[none]");
}

TEST_F(SiteSchema, ArchiveHasEveryColumnOfTheHandlingUnit)
{
    // Counts unit columns without a partner of the same name and data type in the archive. A
    // column added to HUHEADER alone, or given a different type there, makes this 1.
    EXPECT_EQ(db.value(R"SQL(
        SELECT count(*) FROM information_schema.columns h
         WHERE h.table_schema = current_schema() AND h.table_name = 'huheader'
           AND NOT EXISTS (SELECT 1 FROM information_schema.columns a
                            WHERE a.table_schema = h.table_schema AND a.table_name = 'huarchive'
                              AND a.column_name = h.column_name AND a.data_type = h.data_type)
    )SQL"),
              "0");
    EXPECT_EQ(db.value("SELECT count(*) FROM information_schema.columns WHERE table_name = 'huarchive' "
                       "AND column_name IN ('archivedate', 'archivereasonid')"),
              "2");
}

TEST_F(SiteSchema, EveryFunctionFileCreatesItsFunction)
{
    const QStringList files = QDir(sourceDir() + QStringLiteral("/db/functions")).entryList({QStringLiteral("*.sql")}, QDir::Files);
    // Has to be raised or lowered whenever a function file is added or removed. It also guards the
    // loop, which would pass without testing anything if the folder were not found.
    ASSERT_EQ(files.size(), 19);
    for (const QString &f : files) {
        // The files run on a database that may already hold these functions, so each must be able
        // to replace an existing one.
        EXPECT_EQ(db.failure(readSourceFile(QStringLiteral("db/functions/") + f)), "") << f.toStdString();
        // File and function must share their name apart from case. Expecting exactly 1 also fails
        // when a file changes its argument list, because the old overload would then remain beside
        // the new one.
        const std::string name = lower(QFileInfo(f).completeBaseName().toStdString());
        EXPECT_EQ(db.value("SELECT count(*) FROM pg_proc WHERE proname = '" + name + "'"), "1") << name;
    }
}

TEST_F(SiteSchema, ScannedCartonTakesTheTemporaryNumberOfAnAnnouncedUnit)
{
    db.exec(R"SQL(
        INSERT INTO ASNHEADER (ASNID, ASNNO, DELIVERYID) VALUES (910001, 'TASN1', 910001);
        INSERT INTO ASNHUHEADER (ASNHUID, ASNHUNO, ASNID, HUWEIGHT, DIMENSIONID, ISTEMPNO) VALUES (910001, 'TEMP-1', 910001, 12, 900001, 1);
        INSERT INTO INTAKELINE (INTAKELINEID, POID, ASNID, ASNHUID, DELIVERYID, ITEMID, ORDEREDQTY, RECEIVEDQTY, STACKEDQTY, STAGEDQTY, STATUSID)
            VALUES (910001, 910001, 910001, 910001, 910001, 900001, 10, 0, 0, 0, 1030);
    )SQL");
    // Flattens the result into one text of unit id, weight and message, with a dash for a missing
    // id or weight. The add argument is the over-receive option, and the cast is there because a
    // plain number literal is an integer and would not match a smallint parameter.
    auto assign = [&](const std::string &huno, int add) {
        return db.value("SELECT coalesce(oasnhuid::text, '-') || ' ' || coalesce(ohuweight::text, '-') || ' ' || coalesce(oerrormessage, '') "
                        "FROM SP_ASNTEMPHUASSIGN_002('" + huno + "', 910001, -1, " + std::to_string(add) + "::smallint, 0)");
    };
    EXPECT_EQ(assign("CARTON1", 0), "910001 12 ");
    // The announced unit is renamed in place and loses its temporary mark, so it cannot be given
    // to a second carton.
    EXPECT_EQ(db.value("SELECT ASNHUNO || ' ' || ISTEMPNO FROM ASNHUHEADER WHERE ASNHUID = 910001"), "CARTON1 0");
    EXPECT_EQ(assign("CARTON2", 0), "- - No more temp HUs to assign and over-receive option was not specified.");

    // The id of the new unit comes from the database, so only the text after it is compared. Its
    // weight of 12 equals that of the announced unit.
    const std::string added = assign("CARTON2", 1);
    EXPECT_EQ(added.substr(added.find(' ')), " 12 ");
    // The added unit gets an intake line of its own for the same item and ordered quantity, with
    // nothing received yet and marked as over-receive.
    EXPECT_EQ(db.value("SELECT i.ITEMID || ' ' || i.ORDEREDQTY || ' ' || i.RECEIVEDQTY || ' ' || i.INPUTLINE FROM INTAKELINE i "
                       "JOIN ASNHUHEADER a ON a.ASNHUID = i.ASNHUID WHERE a.ASNHUNO = 'CARTON2'"),
              "900001 10 0 over-receive");

    // Marks the line as fully received, 10 of 10. Scanning the carton again then returns its id
    // and weight together with a message, so callers must look at the message even when an id
    // comes back.
    db.exec("UPDATE INTAKELINE SET RECEIVEDQTY = 10 WHERE INTAKELINEID = 910001");
    EXPECT_EQ(assign("CARTON1", 0), "910001 12 Already received this ASN HU");
}
