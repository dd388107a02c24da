// The site database's core schema as db/install.sql builds it: installing
// twice, the fills and purges done by the database, and the seed rows.
#include <gtest/gtest.h>

#include "testdb.h"
#include "testvalues.h"

#include <libpq-fe.h>

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// One libpq session; tests that write open a transaction that is rolled back
// when the session ends, so the shared test database keeps none of their rows.
class Session {
public:
    // libpq returns a connection object even when connecting fails, and that object must still be
    // finished. It is done here because a throwing constructor never reaches the destructor, and
    // the message is copied first because it belongs to the connection. With rollbackAtEnd false
    // no BEGIN is sent, so each statement commits on its own. With BEGIN the whole session is one
    // transaction, in which localtimestamp stands still.
    explicit Session(const std::string &conninfo, bool rollbackAtEnd = true)
        : m_conn(PQconnectdb(conninfo.c_str()))
    {
        if (PQstatus(m_conn) != CONNECTION_OK) {
            std::string msg = PQerrorMessage(m_conn);
            PQfinish(m_conn);
            throw std::runtime_error(msg);
        }
        if (rollbackAtEnd)
            run("BEGIN");
    }
    ~Session() { PQfinish(m_conn); } // an open transaction is rolled back

    // Two copies would hold the same connection and finish it twice.
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Runs a statement; throws with the server's message on failure.
    void run(const std::string &sql) { check(PQexec(m_conn, sql.c_str()), sql, true); }

    // First column of the first row; "" when there is none or it is NULL.
    std::string value(const std::string &sql)
    {
        // The result must outlive the check, because PQgetvalue returns a pointer into it. That is
        // why check() is told not to clear on success, and why the text is copied into out before
        // PQclear. A boolean column arrives as "t" or "f", which many tests compare against.
        PGresult *r = PQexec(m_conn, sql.c_str());
        check(r, sql, false);
        std::string out = PQntuples(r) > 0 && !PQgetisnull(r, 0, 0) ? PQgetvalue(r, 0, 0) : "";
        PQclear(r);
        return out;
    }

    // The first column of every row.
    std::vector<std::string> column(const std::string &sql)
    {
        // A NULL becomes "" instead of being skipped, so the vector has exactly one entry for each
        // row and keeps the order of the query.
        PGresult *r = PQexec(m_conn, sql.c_str());
        check(r, sql, false);
        std::vector<std::string> out;
        for (int i = 0; i < PQntuples(r); ++i)
            out.emplace_back(PQgetisnull(r, i, 0) ? "" : PQgetvalue(r, i, 0));
        PQclear(r);
        return out;
    }

    // The server's message when the statement fails, inside a savepoint so
    // the transaction goes on; nullopt when it succeeds.
    std::optional<std::string> failure(const std::string &sql)
    {
        // PostgreSQL refuses further statements after an error until it is rolled back, so the
        // probe gets its own savepoint. SAVEPOINT works only inside a transaction, so a session
        // made with rollbackAtEnd false can't use this method. A statement that succeeds is
        // released, not undone: its rows stay visible to the rest of the test.
        run("SAVEPOINT probe");
        PGresult *r = PQexec(m_conn, sql.c_str());
        const auto st = PQresultStatus(r);
        // The result is examined here instead of through check(), because an error is the answer
        // being asked for and must not throw. The text is copied before PQclear frees it.
        std::optional<std::string> msg;
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
            msg = PQresultErrorMessage(r);
        PQclear(r);
        run(msg ? "ROLLBACK TO SAVEPOINT probe" : "RELEASE SAVEPOINT probe");
        return msg;
    }

private:
    // Frees the result itself before throwing, whatever clear says, so a caller that passes false
    // has to free it only when this returns. Both good statuses are accepted because a plain
    // INSERT reports PGRES_COMMAND_OK, while a SELECT or an INSERT with RETURNING reports
    // PGRES_TUPLES_OK.
    void check(PGresult *r, const std::string &sql, bool clear)
    {
        const auto st = PQresultStatus(r);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
            std::string msg = PQresultErrorMessage(r);
            PQclear(r);
            throw std::runtime_error(sql + ": " + msg);
        }
        if (clear)
            PQclear(r);
    }

    PGconn *m_conn;
};

std::string upper(std::string s)
{
    // The lambda takes an unsigned char because toupper is undefined for negative values, which a
    // plain char can hold for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

// Runs psql on the installer as an administrator would; returns its error output.
struct PsqlRun {
    // The exit code of psql, or -1 when the process crashed and has no code of its own.
    int exitCode;
    QString errors;
};

PsqlRun runInstaller(const std::string &dbname, const QString &workDir, const QString &file)
{
    // The working directory is set on the child process only, so file is resolved against workDir
    // while the test program stays in its own folder.
    QProcess psql;
    psql.setWorkingDirectory(workDir);
    // Without ON_ERROR_STOP psql would carry on after a failed statement and still exit with 0,
    // which would hide a broken installer. The -X switch keeps a personal psqlrc from changing the
    // run, and -q drops the chatter, leaving errors and server notices on the error stream.
    psql.start(QStringLiteral("psql"),
               {QString::fromStdString(testdb::conninfoFor(dbname)), QStringLiteral("-v"),
                QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-q"), QStringLiteral("-X"),
                QStringLiteral("-f"), file});
    // -1 means no time limit; the default of 30 seconds could cut off a slow install and leave no
    // valid exit code to read.
    psql.waitForFinished(-1);
    return {psql.exitStatus() == QProcess::NormalExit ? psql.exitCode() : -1,
            QString::fromUtf8(psql.readAllStandardError())};
}

// Everything an installer run could change: the schema's objects with their
// definitions, every sequence position, and the rows of the core tables.
const char *const kFingerprint = R"SQL(
select md5(string_agg(x, E'\n' order by x)) from (
  select 'col ' || table_name || '.' || column_name || ' ' || data_type || ' '
         || coalesce(character_maximum_length::text, '') || ' ' || is_nullable || ' '
         || coalesce(column_default, '') as x
    from information_schema.columns where table_schema = current_schema()
  union all
  select 'con ' || conrelid::regclass || '.' || conname || ' ' || pg_get_constraintdef(oid)
    from pg_constraint where connamespace = current_schema()::regnamespace
  union all
  select 'idx ' || indexdef from pg_indexes where schemaname = current_schema()
  union all
  select 'trg ' || pg_get_triggerdef(oid) from pg_trigger where not tgisinternal
  union all
  select 'fn ' || oid::regprocedure || ' ' || md5(prosrc)
    from pg_proc where pronamespace = current_schema()::regnamespace
  union all
  select 'seq ' || sequencename || ' ' || coalesce(last_value::text, 'unused')
    from pg_sequences where schemaname = current_schema()
  union all select 'row sysusers ' || t::text from sysusers t
  union all select 'row accesslevels ' || t::text from accesslevels t
  union all select 'row accesslevels_actions ' || t::text from accesslevels_actions t
  union all select 'row actions ' || t::text from actions t
  union all select 'row systemkeys ' || t::text from systemkeys t
  union all select 'row status ' || t::text from status t
  union all select 'row serverstatus ' || t::text from serverstatus t
) s
)SQL";

} // namespace

TEST(SchemaInstall, RunsTwiceFromEitherFolderAndChangesNothingTheSecondTime)
{
    const std::string db = testdb::createEmptyDatabase("install");
    // This session must not open a transaction. Inside one, localtimestamp would stay at its first
    // value, before and after would be equal, and the check on LASTCHECK below could not hold.
    Session session(testdb::conninfoFor(db), false);
    const std::string before = session.value("select localtimestamp::text");

    // The two runs differ in working folder and in the path given: first install.sql from inside
    // db, then db/install.sql from the folder above. An installer that relied on the current
    // folder would fail one of them.
    const PsqlRun first = runInstaller(db, sourceDir() + "/db", QStringLiteral("install.sql"));
    ASSERT_EQ(first.exitCode, 0) << first.errors.toStdString();
    EXPECT_TRUE(first.errors.isEmpty()) << first.errors.toStdString();
    const std::string after = session.value("select localtimestamp::text");
    // The fingerprint is an md5 over one line for each object, sequence and row, sorted so that
    // the order of the catalogues doesn't matter. Nullable parts go through coalesce, because
    // joining a NULL makes the whole line NULL and string_agg would silently drop it. Sequence
    // positions count too: a second run that drew a number without adding a row would move a line
    // from, say, 5 to 6 and change the hash.
    const std::string installed = session.value(kFingerprint);

    const PsqlRun second = runInstaller(db, sourceDir(), QStringLiteral("db/install.sql"));
    ASSERT_EQ(second.exitCode, 0) << second.errors.toStdString();
    // psql writes server notices to the error stream as well, so even a harmless "already exists,
    // skipping" from the second run fails this.
    EXPECT_TRUE(second.errors.isEmpty()) << second.errors.toStdString();
    EXPECT_EQ(session.value(kFingerprint), installed);

    // Every seeded row once, whichever run put it there.
    EXPECT_EQ(session.value("select count(*) from STATUS"), "74");
    EXPECT_EQ(session.value("select count(*) from ACTIONS"), "324");
    EXPECT_EQ(session.value("select count(*) from SYSUSERS"), "1");
    EXPECT_EQ(session.value("select count(*) from ACCESSLEVELS"), "1");
    // One level times 324 rights: the seeded level is granted each row of ACTIONS exactly once. A
    // right added to the seed changes this number and the ACTIONS count together, as well as the
    // totals in the catalogue test below.
    EXPECT_EQ(session.value("select count(*) from ACCESSLEVELS_ACTIONS"), "324");
    EXPECT_EQ(session.value("select count(*) from SERVERSTATUS"), "1");
    // The status row was stamped by the install itself.
    EXPECT_EQ(session.value("select count(*) from SERVERSTATUS where LASTCHECK between '" + before
                            + "' and '" + after + "'"),
              "1");
}

TEST(SchemaInstall, SessionRowsGetDatesAndAnActivityTextThatFits)
{
    struct Case {
        const char *what;
        std::optional<std::string> activity; // SQL literal; nullopt leaves the column out
        std::string stored;
    };
    // Ten characters more than the column holds, for the refusal at the end of the test.
    const std::string sixty(60, 'x');
    // Leaving the column out and writing NULL are separate cases because a column default covers
    // only the first; an explicit NULL or a blank text has to be replaced by a trigger. The last
    // case sits exactly on the limit, 50 characters in and the same 50 out, so a cut that is one
    // too short would show.
    const std::vector<Case> cases = {
        {"left out", std::nullopt, "Login"},
        {"NULL", "NULL", "Login"},
        {"blank", "'   '", "Login"},
        {"given", "'Order enquiry'", "Order enquiry"},
        {"as wide as the column", "'" + std::string(50, 'x') + "'", std::string(50, 'x')},
    };
    Session s(testdb::conninfo());
    // Declared as wide as the triggers cut it, so the column probes see its width.
    EXPECT_EQ(s.value("select character_maximum_length from information_schema.columns "
                      "where table_name = 'connections' and column_name = 'activitydesc'"),
              "50");
    // The address used for each row is 6 groups of 5 characters plus 15 for the dotted part, 45 in
    // all. A narrower CLIENTIP column would make the insert throw.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The key is drawn first, in a statement of its own, so that the checks below can find
        // exactly this row.
        const std::string id = s.value("select nextval('GEN_CONNECTIONID')");
        // An IPv6 address in its longest written form.
        s.run("INSERT INTO CONNECTIONS (CONNECTIONID, CLIENTGUID, CLIENTIP, APPVERSION, UID, PID"
              + std::string(c.activity ? ", ACTIVITYDESC" : "") + ") VALUES (" + id
              + ", '{6F9619FF-8B86-D011-B42D-00C04FC964FF}', "
                "'ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255', '5.0.1.2', 0, 4711"
              + (c.activity ? ", " + *c.activity : std::string()) + ")");
        EXPECT_EQ(s.value("select ACTIVITYDESC from CONNECTIONS where CONNECTIONID = " + id), c.stored);
        // Exact equality works because localtimestamp is the start time of the transaction, the
        // same for the insert and for this query. A trigger that read the running clock would give
        // a slightly later time and fail.
        EXPECT_EQ(s.value("select CONNECTDATE = localtimestamp and ACTIVITYDATE = localtimestamp"
                          " from CONNECTIONS where CONNECTIONID = " + id),
                  "t");
    }

    // A text wider than the column is refused (the client cuts what it writes).
    const std::string id = s.value("select max(CONNECTIONID) from CONNECTIONS");
    // The row must exist, since an UPDATE that matches nothing succeeds and would look like an
    // accepted text. PostgreSQL raises an error for 60 characters in a column of 50, and failure()
    // restores the transaction for the insert that follows.
    EXPECT_NE(s.failure("UPDATE CONNECTIONS SET ACTIVITYDESC = '" + sixty + "' where CONNECTIONID = " + id),
              std::nullopt);
    // A workstation whose address could not be looked up can still log in.
    EXPECT_EQ(s.failure("INSERT INTO CONNECTIONS (CONNECTIONID, CLIENTGUID, APPVERSION, UID)"
                        " VALUES (nextval('GEN_CONNECTIONID'), '{G}', '5.0.1.2', 0)"),
              std::nullopt);
}

TEST(SchemaInstall, TimingLogKeepsThirtyDaysAfterEachInsert)
{
    struct Age {
        const char *interval;
        bool kept;
    };
    // The ages lie close to both sides of the limit: 30 days and 1 minute must go, 29 days and 23
    // hours must stay. The interval text serves both for the date arithmetic and as FUNCTIONDESC,
    // by which each row is found again.
    const std::vector<Age> ages = {
        {"31 days", false}, {"30 days 1 minute", false}, {"29 days 23 hours", true}, {"1 day", true}};

    // In the replica role ordinary triggers don't fire, so the old rows keep the LOGTIME they are
    // given and no purge runs between them. LOGID is given too, because the trigger that could
    // fill it is off as well.
    Session s(testdb::conninfo());
    // Old rows put in with triggers off, as if written on earlier days.
    s.run("SET LOCAL session_replication_role = replica");
    for (const Age &a : ages)
        s.run(std::string("INSERT INTO FUNCTION_DURATIONS (LOGID, LOGTIME, FUNCTIONDESC, TICKS, UID)"
                          " VALUES (nextval('GEN_FUNCTION_DURATIONS_ID'), localtimestamp - interval '")
              + a.interval + "', '" + a.interval + "', 1, 0)");
    // This must come before the next insert, or neither the fill nor the purge would run. SET
    // LOCAL ends with the transaction, so the role never leaks out of this test.
    s.run("SET LOCAL session_replication_role = origin");

    // The data module's own statement.
    s.run("INSERT INTO FUNCTION_DURATIONS (FUNCTIONDESC, SQLSTMT, TICKS, UID)"
          " VALUES ('ShowNewOrders', NULL, 120, 0)");

    for (const Age &a : ages) {
        SCOPED_TRACE(a.interval);
        EXPECT_EQ(s.value(std::string("select count(*) from FUNCTION_DURATIONS where FUNCTIONDESC = '")
                          + a.interval + "'"),
                  a.kept ? "1" : "0");
    }
    // The row that sets off the purge must survive it, with the key and the time that its insert
    // left out.
    EXPECT_EQ(s.value("select count(*) from FUNCTION_DURATIONS where FUNCTIONDESC = 'ShowNewOrders'"
                      " and LOGID is not null and LOGTIME = localtimestamp"),
              "1");
    // Looks at the whole table, not just at the four rows above, so old rows under other
    // descriptions must be gone as well.
    EXPECT_EQ(s.value("select count(*) from FUNCTION_DURATIONS"
                      " where LOGTIME < localtimestamp - interval '30 days'"),
              "0");
}

TEST(SchemaInstall, DatabaseFillsKeysAndDatesThatAnInsertLeavesOut)
{
    // Each insert names only what its writer gives; RETURNING sees the stored row.
    // Dates must be the inserting transaction's own time, never a fixed default.
    struct Case {
        // Used only to label a failure; the statement carries the table name itself.
        const char *table;
        std::string insert;
    };
    // Each RETURNING clause folds its checks into one boolean, so a row passes only with "t". A
    // missing date makes the comparison NULL, which value() returns as "", and a fixed default
    // gives "f". Fixed keys such as status 9001 and user 1 can be used because the rollback
    // removes them; the extra SERVERSTATUS row must vanish too, since another test expects exactly
    // one.
    const std::vector<Case> cases = {
        {"DATAHISTORY",
         "INSERT INTO DATAHISTORY (TABLENAME, FIELDNAME, PRIMARYKEYFIELD, PRIMARYKEYVALUE, OLDVALUE,"
         " NEWVALUE, TRANUID) VALUES ('ORDERHEADER', 'COURIERREF', 'ORDERID', 7, NULL, 'S7', 0)"
         " RETURNING HISTORYID is not null and TRANDATE = localtimestamp"},
        {"ITEMRULES",
         "INSERT INTO ITEMRULES (TARGETTYPE, TARGETID, RULEFORMULA) VALUES (3, 12, 'pr.skuno is not null')"
         " RETURNING RULEID is not null and RULEENABLED = 1 and CREATEDATE = localtimestamp"},
        {"FILTERS",
         "INSERT INTO FILTERS (FILTERID, FILTERNAME, FILTERSTRING, FILTERTYPE, CREATEUID)"
         " VALUES (nextval('GEN_FILTERS_ID'), 'Open', '([STATUSID] = 1400)', 0, 0)"
         " RETURNING CREATEDATE = localtimestamp"},
        {"FUNCTION_DURATIONS",
         "INSERT INTO FUNCTION_DURATIONS (FUNCTIONDESC, TICKS, UID) VALUES ('ProcessMovements', 5, 0)"
         " RETURNING LOGID is not null and LOGTIME = localtimestamp"},
        {"SERVERSTATUS",
         "INSERT INTO SERVERSTATUS (ALLOWNEWCONNECTIONS, LASTCHECK, MINVERSION)"
         " VALUES (1, localtimestamp, '5.0.0.0') RETURNING ID is not null"},
        {"STATUS",
         "INSERT INTO STATUS (STATUSID, STATUSDESC, SORTINDEX, STATUSGROUP, STATUSSUBGROUP)"
         " VALUES (9001, 'Damaged', 10, 'Inventory', 'CUSTOM')"
         " RETURNING ISVISIBLE = 1 and CREATEDATE = localtimestamp and MODIFYDATE = localtimestamp"},
        {"ACTIONS",
         "INSERT INTO ACTIONS (ACTNAME, ACTDESC, ACTMODULE, SORTINDEX) VALUES ('mnuTest', 'Test', '12 Test', 1)"
         " RETURNING ACTID is not null"},
        {"SYSUSERS",
         "INSERT INTO SYSUSERS (UID, USERNO, USERNAME, USERSURNAME, STATUSID, CREATEUID)"
         " VALUES (1, '0001', 'Ann', 'Smith', 1001, 0) RETURNING CREATEDATE = localtimestamp"},
    };
    Session s(testdb::conninfo());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(s.value(c.insert), "t");
    }
}

TEST(SchemaInstall, RightsCatalogueHoldsTheFixedListOnce)
{
    Session s(testdb::conninfo());
    EXPECT_EQ(s.value("select count(*) from ACTIONS"), "324");
    // Names are compared in upper case because that is how the session holds them after login; two
    // names differing only by case would become one right. count(distinct) skips NULLs, so
    // reaching 324 also shows that no name is missing.
    EXPECT_EQ(s.value("select count(distinct upper(ACTNAME)) from ACTIONS"), "324");
    EXPECT_EQ(s.value("select count(distinct ACTDESC) from ACTIONS"), "324");
    // The doubled quote is SQL's escape, so the pattern is a set of the single and the double
    // quote. The three columns are joined before the match, so one test covers them all.
    EXPECT_EQ(s.value("select count(*) from ACTIONS where ACTNAME || ACTDESC || ACTMODULE ~ '[''\"]'"),
              "0");

    // group, name, description, sort index
    const std::vector<std::vector<std::string>> rows = {
        {"1 File", "mnuImportServer", "View import files", "0"},
        {"2 Process", "RemoveRoutes", "-Remove routes", "42"},
        {"2 Process", "Re-openPO", "-Re-open a closed PO", "12"},
        {"2 Process", "Re-openASN", "-Re-open a closed ASN", "13"},
        {"2 Process, Deliveries", "autoroute_customer_select", "Change the Default Auto-Route for a Customer", "26"},
        {"2 Process, Orders", "AddDUToShipment", "Add a DU to a shipment", "60"},
        {"3 Enquiries", "mnuOrderAllocationHistory", "View Order Assignment History", "74"},
        {"4 Orders", "SUPERVISOR_OVERRIDE", "-Override RPL limit", "10"},
        {"4 Orders", "mnuSplitOrders", "Split Orders", "4"},
        {"5 Base data", "Customers_Edit_SLOC", "-Add, edit, delete customer SLOCs", "112"},
        {"6 Reports", "mnuRepHUsNotProcessed", "HUs not processed", "76"},
        {"6 Reports", "mnuDUCountErrorReport", "Report on DUCount Operations that have failed", "115"},
        {"7 Setup", "mnuDatabaseMaintenance", "-Database maintenance", "101"},
        {"8 Web reports", "rep_InventoryEnquiries.asp", "Inventory Enquires", "1"},
        {"9 Scanner", "Sup_Serials", "Supervisor - Skip S/N Capture", "94"},
        {"10 Touch", "TouchScreen_DUCount", "Perform a DUCount on the Touch Screen", "114"},
        {"11 Serialization", "Serials_Remove", "Remove SNs from the Database", "118"},
    };
    // The columns are joined into one text, for example "4 Orders|mnuSplitOrders|Split Orders|4".
    // A wrong group, description or sort index therefore shows in a single comparison, and a
    // missing row or a NULL part gives "" and fails. The leading "-" belongs to the description.
    for (const auto &r : rows) {
        SCOPED_TRACE(r[1]);
        EXPECT_EQ(s.value("select ACTMODULE || '|' || ACTNAME || '|' || ACTDESC || '|' || SORTINDEX"
                          " from ACTIONS where ACTNAME = '" + r[1] + "'"),
                  r[0] + "|" + r[1] + "|" + r[2] + "|" + r[3]);
    }

    // The groups sort as text, not as numbers, so "10 Touch" and "11 Serialization" come before "2
    // Process". The thirteen counts add up to 324; moving a right to another group changes two
    // entries, adding one changes an entry and the totals.
    const std::vector<std::string> modules = {
        "1 File|4",      "10 Touch|8",       "11 Serialization|3", "2 Process|30", "2 Process, Deliveries|17",
        "2 Process, Orders|25", "3 Enquiries|44", "4 Orders|15",   "5 Base data|43", "6 Reports|44",
        "7 Setup|33",    "8 Web reports|6",  "9 Scanner|52"};
    EXPECT_EQ(s.column("select ACTMODULE || '|' || count(*) from ACTIONS group by ACTMODULE order by ACTMODULE"),
              modules);
}

TEST(SchemaInstall, EveryRightTheMainWindowTestsIsInTheCatalogue)
{
    // Menu items enabled by the right of their own name.
    const std::vector<std::string> rights = {
        "mnuAccessLevels", "mnuAllocationTypes", "mnuArchiveData", "mnuAutoRoute", "mnuBinMaintenance",
        "mnuChangePassword", "mnuClients", "mnuConnectionSettings", "mnuContainerLog", "mnuCouriers",
        "mnuCreateASN", "mnuCreateAllocatedOrders", "mnuCreateOrders", "mnuCreateReplenishment",
        "mnuCustomStatuses", "mnuCustomerReferences", "mnuCustomers", "mnuDUCountErrorReport",
        "mnuDashboards", "mnuDatabaseMaintenance", "mnuDatabaseQueries", "mnuDatabaseSizeAnalysis",
        "mnuDeliveries", "mnuDepartments", "mnuDespatchedOrderExport", "mnuDespatchedStock",
        "mnuDimensions", "mnuEditOrder", "mnuEditOrders", "mnuEditPO", "mnuEditProductWeightDimension",
        "mnuExportedFiles", "mnuHUEnquiries", "mnuImportServer", "mnuIntake", "mnuIntegration",
        "mnuInventoryEnquiries", "mnuItemRatios", "mnuItemSerials", "mnuItems", "mnuLabelPrinters",
        "mnuLabelTemplates", "mnuLayout", "mnuLocations", "mnuMaintenance", "mnuManualAllocateOrder",
        "mnuMovements", "mnuOrderAllocationHistory", "mnuOrderAssignment", "mnuOrderTypes", "mnuOrders",
        "mnuPOEnquiries", "mnuPUMaintenance", "mnuProcessIntakeTouch", "mnuProcessKanban", "mnuProcessKitOrders",
        "mnuProcessMovements", "mnuProcessOrders", "mnuProcessStockTransferInstructions",
        "mnuProductDimensions", "mnuProductMaster", "mnuProductTypes", "mnuRatioPacks", "mnuReasons",
        "mnuRepBinAge", "mnuRepBinStatus", "mnuRepConsignmentNote", "mnuRepDUConfirmNote",
        "mnuRepDailyOrderPerformance", "mnuRepDailyThroughput", "mnuRepDeliveryBatchGRN",
        "mnuRepDeliveryContainerReceipt", "mnuRepDeliveryOffloads", "mnuRepDespatchNote",
        "mnuRepHUsNotProcessed", "mnuRepInventoryRecon", "mnuRepMovePerformance", "mnuRepOrderConfirmation",
        "mnuRepOrderShipmentNote", "mnuRepOrderTrace", "mnuRepOrderVAS", "mnuRepPackAccuracy",
        "mnuRepRebateRegister", "mnuRepReceiving", "mnuRepShipmentNote", "mnuRepShipments", "mnuRepStockAge",
        "mnuRepStockTakeHistory", "mnuRepStockTransfers", "mnuRepStocktakeActivity",
        "mnuRepStocktakeComparison", "mnuRepUserPerformance", "mnuReplication", "mnuReportPrinters",
        "mnuSalesOrders", "mnuScannerSetup", "mnuServiceLevels", "mnuShipmentHUBs", "mnuShipments",
        "mnuSplitOrders", "mnuSplittingStation", "mnuStockAdjustments", "mnuStockTransfer", "mnuStockTransferInstructions",
        "mnuStocktake", "mnuSubstitutions", "mnuSystemSettings", "mnuTimingReport",
        "mnuTouchScreenSettings", "mnuTripEnquiries", "mnuWorkstationSettings", "mnuZones"};
    Session s(testdb::conninfo());
    std::vector<std::string> names = s.column("select ACTNAME from ACTIONS");
    // Sorted again here because binary_search needs the byte order that std::string compares by,
    // and the database's collation may differ. By bytes "mnuDUCountErrorReport" comes before
    // "mnuDashboards", which a collation that ignores case would turn round. The rights list
    // itself may be in any order.
    std::sort(names.begin(), names.end());
    for (const std::string &r : rights)
        EXPECT_TRUE(std::binary_search(names.begin(), names.end(), r)) << r;
}

TEST(SchemaInstall, StatusCatalogueHoldsTheSeededRowsAndTheIdsInUse)
{
    // id, description, group, sub-group, symbolic name
    const std::vector<std::vector<std::string>> seeded = {
        {"1014", "Queued", "Log files", "", "ST_LOGFILES_QUEUED"},
        {"1015", "Awaiting confirmation", "Log files", "", "ST_LOGFILES_WAITCONFIRM"},
        {"1057", "IN QC", "Inventory", "REC", "ST_HU_INQC"},
        {"1058", "Stocktake Counted", "HU header", "", "ST_HU_STOCKTCOUNTED"},
        {"1059", "Stocktake Ignored", "HU header", "", "ST_HU_STOCKTIGNORED"},
        {"1063", "On Hold", "Inventory", "REC", "ST_INV_ONHOLD"},
        {"1064", "QC Checked", "Inventory", "REC", "ST_INV_QCED"},
        {"1071", "In Stocktake", "Inventory", "AVAIL", "ST_INV_INSTOCKT"},
        {"1072", "Decanting", "Inventory", "AVAIL", "ST_INV_DECANTING"},
        {"1073", "Stocktake Counted", "Inventory", "WIP", "ST_INV_STOCKTCOUNTED"},
        {"1074", "Stocktake Ignored", "Inventory", "WIP", "ST_INV_STOCKTIGNORED"},
        {"1105", "Pick Ready", "Inventory", "WIP", "ST_INV_PICKREADY"},
        {"1112", "Under Investigation", "Inventory", "WIP", "ST_INV_INVESTIGATION"},
        {"1307", "Consolidating", "Inventory", "WIP", "ST_INV_CONSOLIDATING"},
        {"1308", "Consolidated", "Inventory", "WIP", "ST_INV_CONSOLIDATED"},
        {"1460", "Open", "Sales Orders", "", "ST_SO_OPEN"},
        {"1470", "Closed", "Sales Orders", "", "ST_SO_CLOSED"},
        {"1480", "Blocked", "Orders", "", "ST_OM_BLOCKED"},
        {"1490", "Unblocked", "Orders", "", "ST_OM_UNBLOCKED"},
        {"1525", "Closing", "Shipments", "", "ST_SHIP_CLOSING"},
        {"1700", "Active", "Bin", "", "ST_BIN_ACTIVE"},
        {"1710", "Stock take", "Bin", "", "ST_BIN_INSTK"},
        {"1720", "Inactive", "Bin", "", "ST_BIN_INACTIVE"},
        {"1810", "WIP", "Bin Snapshots", "", "ST_BIN_SS_WIP"},
        {"1820", "Complete", "Bin Snapshots", "", "ST_BIN_SS_COMPLETE"},
        {"1901", "New", "Transfers", "", "ST_XFR_NEW"},
        {"1902", "WIP", "Transfers", "", "ST_XFR_WIP"},
        {"1903", "Complete", "Transfers", "", "ST_XFR_COMPLETE"},
        {"1904", "Open", "Transfer Lines", "", "ST_XFRLINES_OPEN"},
        {"1905", "Closed", "Transfer Lines", "", "ST_XFRLINES_CLOSED"},
        {"2100", "Flow Through Pack/Unpack", "HU header", "", "ST_DUHU_FLOWTHROUGH"},
    };
    Session s(testdb::conninfo());
    // concat_ws skips NULLs together with their separator, so the sub-group is wrapped in coalesce
    // to keep its place. Row 1014 reads "Queued|Log files||ST_LOGFILES_QUEUED|1014|1". The id
    // appears as the expected sort index too: each of these statuses sorts by its own number.
    for (const auto &r : seeded) {
        SCOPED_TRACE(r[0]);
        EXPECT_EQ(s.value("select concat_ws('|', STATUSDESC, STATUSGROUP, coalesce(STATUSSUBGROUP, ''),"
                          " STATUSVAR, SORTINDEX, ISVISIBLE) from STATUS where STATUSID = " + r[0]),
                  r[1] + "|" + r[2] + "|" + r[3] + "|" + r[4] + "|" + r[0] + "|1");
    }

    // These ids are checked only for a non-empty description, their sort index and visibility, not
    // for exact wording. With the 31 rows above they make 71 of the 74 seeded statuses; the other
    // three are covered only by the total count in the install test.
    const std::vector<int> inUse = {1001, 1002, 1003, 1004, 1010, 1011, 1012, 1013, 1020, 1021, 1022,
                                    1023, 1030, 1040, 1041, 1042, 1053, 1054, 1055, 1056, 1060, 1061,
                                    1062, 1070, 1100, 1110, 1111, 1300, 1305, 1310, 1315, 1320, 1400,
                                    1410, 1420, 1450, 1500, 1550, 8025, 8030};
    for (int id : inUse)
        EXPECT_EQ(s.value("select count(*) from STATUS where STATUSID = " + std::to_string(id)
                          + " and STATUSDESC <> '' and SORTINDEX = STATUSID and ISVISIBLE = 1"),
                  "1")
            << id;

    // Rows that other screens and reports find by group and description.
    EXPECT_EQ(s.value("select string_agg(STATUSID::text, ',') from STATUS"
                      " where STATUSGROUP = 'Inventory' and STATUSDESC = 'Confirmed'"),
              "1320");
    // string_agg shows both kinds of failure: a second match would give a list such as
    // "1550,1551", and no match gives NULL, which is read as "".
    EXPECT_EQ(s.value("select string_agg(STATUSID::text, ',') from STATUS"
                      " where STATUSGROUP = 'Shipments' and STATUSDESC = 'Closed'"),
              "1550");
    EXPECT_EQ(s.value("select string_agg(STATUSID::text, ',') from STATUS"
                      " where upper(STATUSGROUP) = 'ORDERS' and upper(STATUSDESC) = 'CLOSED'"),
              "1450");
    // Stock and handling-unit statuses are offered in their groups' lists.
    EXPECT_EQ(s.value("select count(*) from STATUS where STATUSID in (1060, 1061, 1062, 1070, 1100, 1110,"
                      " 1111, 1300, 1305, 1310, 1315, 1320) and STATUSGROUP = 'Inventory'"),
              "12");
    // The expected number is the length of the id list, so one status missing or moved to another
    // group lowers it.
    EXPECT_EQ(s.value("select count(*) from STATUS where STATUSID in (1053, 1054, 1055, 1056)"
                      " and STATUSGROUP = 'HU header'"),
              "4");
    // BETWEEN includes both ends, so neither 1600 nor 1663 may be seeded either.
    EXPECT_EQ(s.value("select count(*) from STATUS where STATUSID between 1600 and 1663"), "0");
}

// The sequence check needs is_called as well as last_value. With a seeded key of 1 and last_value
// 1, the next draw is 2 only if is_called is true; otherwise the sequence would hand out 1 again
// and the first new level would hit a duplicate key.
TEST(SchemaInstall, SeedsTheSystemUserTheAdministratorAndTheServerStatus)
{
    // count of a column counts only its non-NULL values, so "1|1002|0|0|0|0" reads as one row in
    // status 1002 with no AUTHUID, PIN, password or access level. The server status check uses the
    // same trick to show that LASTCHECK and ID are filled.
    Session s(testdb::conninfo());
    // The system row exists once and can never log in anywhere.
    EXPECT_EQ(s.value("select concat_ws('|', count(*), min(STATUSID), count(AUTHUID), count(USERPIN),"
                      " count(USERPASSWORD), count(ACCESSLEVELID)) from SYSUSERS where UID = 0"),
              "1|1002|0|0|0|0");

    // One level of rank 0 holds every right of the catalogue.
    EXPECT_EQ(s.value("select count(*) from ACCESSLEVELS where ACCESSLEVELRANK = 0"), "1");
    // Counts the rights that no level of rank 0 has been granted. Unlike comparing totals, this
    // also catches a grant list of the right length that points to the wrong rights.
    EXPECT_EQ(s.value("select count(*) from ACTIONS a where not exists (select 1 from ACCESSLEVELS_ACTIONS g"
                      " join ACCESSLEVELS l on l.ACCESSLEVELID = g.ACCESSLEVELID"
                      " where l.ACCESSLEVELRANK = 0 and g.ACTID = a.ACTID)"),
              "0");
    // Its rights load at login as they are upper-cased into the session.
    EXPECT_EQ(s.value("select count(*) from ACCESSLEVELS_ACTIONS g left join ACTIONS a on a.ACTID = g.ACTID"
                      " join ACCESSLEVELS l on l.ACCESSLEVELID = g.ACCESSLEVELID"
                      " where l.ACCESSLEVELRANK = 0 and upper(a.ACTNAME) = 'MNULAYOUT'"),
              "1");
    // A new level's key, drawn from the sequence, comes after the seeded one.
    EXPECT_EQ(s.value("select is_called and last_value >= (select max(ACCESSLEVELID) from ACCESSLEVELS)"
                      " from GEN_ACCESSLEVELID"),
              "t");

    // The login reads the first server status row: new sites refuse logins.
    EXPECT_EQ(s.value("select concat_ws('|', count(*), min(ALLOWNEWCONNECTIONS), min(CONNECTIONDENIEDMESSAGE),"
                      " min(MINVERSION), count(LASTCHECK), count(ID)) from SERVERSTATUS"),
              "1|0|Server Offline.  Never started up|4.0.104.0|1|1");
}

TEST(SchemaInstall, PasswordsAreHashedAndCheckedByTheServer)
{
    Session s(testdb::conninfo());
    s.run("INSERT INTO SYSUSERS (UID, USERNO, USERNAME, USERSURNAME, STATUSID, CREATEUID)"
          " VALUES (1, '0001', 'Ann', 'Smith', 1001, 0)");
    // gen_salt makes a new random salt on every call, so the stored text differs from run to run
    // and can't be compared with a fixed value. Both functions come from pgcrypto, so the
    // statement also fails if that extension is not available in the database.
    s.run("UPDATE SYSUSERS SET USERPASSWORD = crypt('Secret1!', gen_salt('md5')) WHERE USERNO = '0001'");
    EXPECT_NE(s.value("select USERPASSWORD from SYSUSERS where UID = 1"), "Secret1!");
    // The stored hash contains its own method and salt. Passing it as the second argument makes
    // crypt repeat the same calculation, so the right password gives back the identical text.
    EXPECT_EQ(s.value("select crypt('Secret1!', USERPASSWORD) = USERPASSWORD from SYSUSERS where UID = 1"), "t");
    // Differs only in the case of the first letter, which shows that passwords are case-sensitive.
    EXPECT_EQ(s.value("select crypt('secret1!', USERPASSWORD) = USERPASSWORD from SYSUSERS where UID = 1"), "f");
}

TEST(SchemaInstall, RefusalsNameTheConstraintsTheScreensLookFor)
{
    // The server reports names in lower case; screens compare without case.
    struct Case {
        const char *what;
        std::string statement;
        std::string constraint;
    };
    Session s(testdb::conninfo());
    // The order matters: the user refers to the level and the session refers to the user, which is
    // what makes the deletes below fail. currval gives the key that nextval drew just before in
    // this same session.
    s.run("INSERT INTO ACCESSLEVELS (ACCESSLEVELID, ACCESSLEVELNAME, ACCESSLEVELRANK)"
          " VALUES (nextval('GEN_ACCESSLEVELID'), 'Operator', 50)");
    s.run("INSERT INTO SYSUSERS (UID, USERNO, USERNAME, USERSURNAME, ACCESSLEVELID, STATUSID)"
          " VALUES (1, '0001', 'Ann', 'Smith', currval('GEN_ACCESSLEVELID'), 1001)");
    s.run("INSERT INTO CONNECTIONS (CONNECTIONID, CLIENTGUID, CLIENTIP, APPVERSION, UID)"
          " VALUES (nextval('GEN_CONNECTIONID'), '{G}', '10.0.0.1', '5.0.1.2', 1)");
    // The constraint is searched for as part of the upper-cased message, so a lower-case
    // fk_sysusers2 matches FK_SYSUSERS2. The bare "FK_" accepts any foreign key with that prefix
    // as the reason. The last case puts both equal settings into one statement, so it needs no row
    // prepared beforehand.
    const std::vector<Case> cases = {
        {"second user with the same number",
         "INSERT INTO SYSUSERS (UID, USERNO, USERNAME, USERSURNAME, STATUSID) VALUES (2, '0001', 'Bo', 'Li', 1001)",
         "SYSUSERS_INDEX1"},
        {"deleting a level that a user has",
         "DELETE FROM ACCESSLEVELS WHERE ACCESSLEVELNAME = 'Operator'", "FK_SYSUSERS2"},
        {"deleting a user with a session", "DELETE FROM SYSUSERS WHERE UID = 1", "FK_"},
        {"a second setting of the same name",
         "INSERT INTO SYSTEMKEYS (KEY_NAME, KEY_TYPE) VALUES ('A', 'General'), ('A', 'General')",
         "IX_SYSTEMKEYS_1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each refusal is rolled back to its savepoint, so the level, user and session set up
        // above are still there for the next case.
        const auto msg = s.failure(c.statement);
        // Must be an ASSERT: reading an empty optional in the next line would be undefined, so the
        // test stops here if the statement was accepted.
        ASSERT_TRUE(msg.has_value());
        EXPECT_NE(upper(*msg).find(c.constraint), std::string::npos) << *msg;
    }
    // Setting names differ by case as they are compared exactly.
    EXPECT_EQ(s.failure("INSERT INTO SYSTEMKEYS (KEY_NAME, KEY_TYPE) VALUES ('Customer', 'Dictionary'),"
                        " ('CUSTOMER', 'Dictionary')"),
              std::nullopt);
}

TEST(SchemaInstall, ObjectsCarryTheNamesTheSchemaUpgradeProbesFor)
{
    // kind, name: what the upgrade asks for before it would create it.
    const std::vector<std::pair<std::string, std::string>> objects = {
        {"sequence", "gen_accesslevelid"}, {"sequence", "gen_connectionid"},
        {"sequence", "gen_function_durations_id"}, {"sequence", "gen_historyid"},
        {"sequence", "gen_ruleid"}, {"sequence", "gen_filters_id"}, {"sequence", "gen_serverstatus_id"},
        {"constraint", "pk_connections"}, {"constraint", "fk_connections_1"},
        {"constraint", "pk_filters"}, {"constraint", "pk_itemrules"}, {"constraint", "pk_datahistory"},
        {"constraint", "pk_function_durations"}, {"constraint", "pk_serverstatus"},
        {"constraint", "fk_status_1"}, {"constraint", "fk_status_2"}, {"constraint", "fk_sysusers2"},
        {"index", "sysusers_index1"}, {"index", "ix_connections_1"}, {"index", "ix_connections_2"},
        {"index", "ix_function_durations_1"}, {"index", "ix_itemrules_1"}, {"index", "ix_systemkeys_1"},
        {"trigger", "connections_bi"}, {"trigger", "filters_bi"}, {"trigger", "itemrules_bi"},
        {"trigger", "datahistory_bi"}, {"trigger", "function_durations_bi"},
        {"trigger", "function_durations_ai0"}, {"trigger", "serverstatus_bi"},
        {"function", "func_function_durations_bi"}, {"function", "func_serverstatus_bi"},
    };
    Session s(testdb::conninfo());
    for (const auto &[kind, name] : objects) {
        // Each query is left open inside the quote around the name; the name and the closing quote
        // are added after the branches. Names are in lower case because PostgreSQL folds unquoted
        // names that way and the catalogues compare exactly. Excluding internal triggers leaves
        // out those the server makes for foreign keys. A kind that matches no branch is looked up
        // as a function.
        std::string sql;
        if (kind == "sequence")
            sql = "select count(*) from pg_sequences where schemaname = current_schema() and sequencename = '";
        else if (kind == "constraint")
            sql = "select count(*) from pg_constraint where connamespace = current_schema()::regnamespace"
                  " and conname = '";
        else if (kind == "index")
            sql = "select count(*) from pg_indexes where schemaname = current_schema() and indexname = '";
        else if (kind == "trigger")
            sql = "select count(*) from pg_trigger where not tgisinternal and tgname = '";
        else
            sql = "select count(*) from pg_proc where pronamespace = current_schema()::regnamespace"
                  " and proname = '";
        // Exactly one, not at least one: constraint and trigger names need to be unique only
        // within a table, and functions can be overloaded, so a second object of the same name
        // would also fail here.
        EXPECT_EQ(s.value(sql + name + "'"), "1") << kind << " " << name;
    }
}
