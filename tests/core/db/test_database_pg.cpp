/*
 * Runs the query helpers of uDatabasePG against a live PostgreSQL server, from transactions and
 * bound values to built conditions, refreshes and statements run in a thread. The fixture opens a
 * connection, rebuilds its tables and sequence, and redirects the error dialog into a list before
 * a test body starts. The work goes through a query on that connection, while results are read
 * back through testdb in another session, which sees a row only after the commit. That split is
 * how the transaction tests tell written rows from committed ones.
 */
#include <gtest/gtest.h>

#include "core/db/uDatabasePG.h"
#include "pgtest.h"
#include "testdb.h"

#include <QEventLoop>
#include <QStringList>
#include <QTimer>

#include <optional>

namespace {

class DatabasePGTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The connection has to be configured before Open, which uses those settings.
        ConfigureTestConnection(db);
        db.Open();
        // Dropping before creating makes a test independent of what an earlier or broken-off run
        // left. Each test starts with an empty dbt_vals, ten rows numbered 1 to 10 in dbt_rows,
        // and a sequence whose first value is 100.
        testdb::exec(
            "drop table if exists dbt_vals; "
            "create table dbt_vals (id serial primary key, s text, i int, f float8, d timestamp, b smallint); "
            "drop table if exists dbt_rows; create table dbt_rows (n int, name text); "
            "insert into dbt_rows select g, 'row ' || g from generate_series(1, 10) g; "
            "drop sequence if exists gen_huid; create sequence gen_huid start 100");
        // The lambda captures this fixture, so the earlier handler is kept and put back in
        // TearDown; otherwise a later error would call into a destroyed object.
        previousDialog = SetDatabaseErrorDialog([this](const QString &text) { shown << text; });
    }

    void TearDown() override { SetDatabaseErrorDialog(previousDialog); }

    // Reads in testdb's own session, so uncommitted work of db does not show. The result is text,
    // which is why counts are compared with strings such as "0".
    std::string committed(const char *sql) { return testdb::scalar(sql); }

    TPgConnection db;
    // Declared after db because members are destroyed in reverse order: the query must go before
    // the connection it points to.
    TPgQuery q{&db, nullptr};
    QStringList shown;
    TDatabaseErrorDialog previousDialog;
};

// With joining switched off, a second start is an error and not a nested transaction. The refusal
// must cost the first transaction nothing: it is still open afterwards and its row can be
// committed.
TEST_F(DatabasePGTest, SecondStartWithoutJoiningRaisesAndLeavesTheTransactionAlone)
{
    // The result is dropped here, yet the transaction stays open until EndQueryTransaction. Only a
    // result kept in a TQueryTransaction rolls back at the end of its scope.
    StartQueryTransaction(q, false);
    RunSQL(q, QStringLiteral("insert into dbt_vals (s) values ('outer')"));
    try {
        StartQueryTransaction(q, false);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("SYSERR146: Transaction already started"));
    }
    EXPECT_TRUE(db.InTransaction());
    EndQueryTransaction(q, true);
    EXPECT_EQ(committed("select s from dbt_vals"), "outer");
}

// EndQueryTransaction does not know who started the transaction. A joiner that calls it with true
// commits the outer work as well, so the visible count goes from 0 straight to 2. A joined guard
// behaves differently, as AJoinedGuardLeavesTheTransactionToItsOwner shows.
TEST_F(DatabasePGTest, AJoiningCallersCommitCommitsTheOuterTransaction)
{
    StartQueryTransaction(q, false);
    RunSQL(q, QStringLiteral("insert into dbt_vals (s) values ('outer')"));
    TPgQuery inner(&db, nullptr);
    StartQueryTransaction(inner, true);
    RunSQL(inner, QStringLiteral("insert into dbt_vals (s) values ('inner')"));
    // Both rows are inserted by now, but they belong to one open transaction, so the other session
    // still counts none.
    EXPECT_EQ(committed("select count(*) from dbt_vals"), "0");
    EndQueryTransaction(inner, true);
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(committed("select count(*) from dbt_vals"), "2");
}

TEST_F(DatabasePGTest, TheStartedTransactionsGuardRollsBackUnlessCommitted)
{
    // Left by an exception, and left without a commit.
    for (const bool raise : {true, false}) {
        try {
            // The guard lives inside the try block, so its destructor has run by the time
            // InTransaction is checked, either while the exception unwinds or at the closing
            // brace.
            TQueryTransaction transaction = StartQueryTransaction(q, false);
            EXPECT_TRUE(transaction.Owns());
            RunSQL(q, QStringLiteral("insert into dbt_vals (s) values ('dropped')"));
            if (raise)
                throw Exception(QStringLiteral("the work failed"));
        } catch (const Exception &) {
        }
        EXPECT_FALSE(db.InTransaction()) << raise;
    }
    {
        TQueryTransaction transaction = StartQueryTransaction(q, false);
        RunSQL(q, QStringLiteral("insert into dbt_vals (s) values ('kept')"));
        transaction.Commit();
    }
    // The two rounds above each inserted 'dropped'. Had one of them been committed, the list would
    // hold it beside 'kept'.
    EXPECT_EQ(committed("select string_agg(s, ',') from dbt_vals"), "kept");
}

// Ownership decides what a guard may do. A guard that joined neither commits on Commit nor rolls
// back when destroyed, so a routine can be called alone or inside a larger transaction without
// ending its caller's work.
TEST_F(DatabasePGTest, AJoinedGuardLeavesTheTransactionToItsOwner)
{
    TQueryTransaction outer = StartQueryTransaction(q, false);
    RunSQL(q, QStringLiteral("insert into dbt_vals (s) values ('outer')"));
    {
        TPgQuery inner(&db, nullptr);
        TQueryTransaction joined = StartQueryTransaction(inner, true);
        EXPECT_FALSE(joined.Owns());
        RunSQL(inner, QStringLiteral("insert into dbt_vals (s) values ('inner')"));
        // For a joined guard this sends no commit: the transaction is still open on the next line
        // and after the scope ends.
        joined.Commit();
        EXPECT_TRUE(db.InTransaction());
    }
    EXPECT_TRUE(db.InTransaction());
    EXPECT_EQ(committed("select count(*) from dbt_vals"), "0");
    outer.Commit();
    EXPECT_EQ(committed("select count(*) from dbt_vals"), "2");
}

TEST_F(DatabasePGTest, AGuardNeverEndsALaterTransaction)
{
    // The optional lets the test destroy this guard at a chosen moment, while the second
    // transaction is open.
    std::optional<TQueryTransaction> first;
    first.emplace(StartQueryTransaction(q, false));
    RunSQL(q, QStringLiteral("insert into dbt_vals (s) values ('first')"));
    EndQueryTransaction(q, true); // ended the older way
    TQueryTransaction second = StartQueryTransaction(q, false);
    RunSQL(q, QStringLiteral("insert into dbt_vals (s) values ('second')"));
    // The first guard was never told that its transaction ended. It must notice that the open
    // transaction is not its own; if it rolled back here, 'second' would be lost and the count
    // would be 1.
    first.reset();
    EXPECT_TRUE(db.InTransaction());
    second.Commit();
    EXPECT_EQ(committed("select count(*) from dbt_vals"), "2");
}

// A reconnect brings back a working session but not the open transaction, so 'outer' is gone. If
// the joining routine then started a transaction of its own, it would commit 'joined' without the
// caller's row and leave half of the work stored.
TEST_F(DatabasePGTest, AJoiningRoutineRaisesWhenTheCallersTransactionWasLost)
{
    // A service that joins its caller's transaction, as the stock operations do.
    const auto joiningWrite = [&](TPgQuery &query) {
        TQueryTransaction transaction = StartQueryTransaction(query, true);
        RunSQL(query, QStringLiteral("insert into dbt_vals (s) values ('joined')"));
        transaction.Commit();
    };
    // Answers a lost connection with a reconnect, so the failures below come from the lost
    // transaction and not from a dead connection.
    db.OnConnectionLost = [](TRetryMode &mode) { mode = rmReconnect; };
    StartQueryTransaction(q, false);
    RunSQL(q, QStringLiteral("insert into dbt_vals (s) values ('outer')"));
    RunSQL(q, QStringLiteral("select pg_backend_pid()"));
    // The process number must be read through q first, as it names db's own server process. The
    // second argument is a timeout in milliseconds: the call waits up to ten seconds for the
    // process to end, so the next statement meets a closed connection.
    testdb::scalar("select pg_terminate_backend(" + q.Fields(0).AsString().toStdString() + ", 10000)");
    // The statement raises and is not quietly repeated on the new connection, where it would run
    // outside the caller's transaction.
    EXPECT_THROW(RunSQL(q, QStringLiteral("select 1")), EPgError);
    TPgQuery service(&db, nullptr);
    try {
        joiningWrite(service);
        FAIL() << "the joining routine ran on its own";
    } catch (const EPgError &e) {
        EXPECT_EQ(e.message(), TPgConnection::TransactionLostMessage());
    }
    // A commit must fail because the work it would confirm no longer exists. The rollback after it
    // is accepted, since its outcome is already true.
    EXPECT_THROW(EndQueryTransaction(q, true), EPgError);
    EndQueryTransaction(q, false);
    EXPECT_EQ(committed("select count(*) from dbt_vals"), "0");
}

TEST_F(DatabasePGTest, RunSQLBindsNamedValuesAndSelectIntReadsThem)
{
    // The text holds a quote and a second statement. As a bound value it is stored character for
    // character, and dbt_rows survives for the selects below.
    RunSQL(q, QStringLiteral("insert into dbt_vals (s, i) values (:S, :I)"),
           {{QStringLiteral("S"), QStringLiteral("x'); drop table dbt_rows; --")}, {QStringLiteral("I"), 7}});
    EXPECT_EQ(committed("select s || '/' || i from dbt_vals"), "x'); drop table dbt_rows; --/7");
    // A value bound earlier under the same name never travels along unasked.
    RunSQL(q, QStringLiteral("insert into dbt_vals (s, i) values ('second', :I)"), TSqlParams{});
    EXPECT_EQ(committed("select coalesce(i::text, 'NULL') from dbt_vals where s = 'second'"), "NULL");

    EXPECT_EQ(SelectInt(q, QStringLiteral("select n from dbt_rows where n = :N"), {{QStringLiteral("N"), 4}}), 4);
    // Without a row the given default comes back, here -1. A row whose value is NULL gives 0 in
    // the next call, which passes no default.
    EXPECT_EQ(SelectInt(q, QStringLiteral("select n from dbt_rows where n > :N"), {{QStringLiteral("N"), 99}}, -1),
              -1);
    EXPECT_EQ(SelectInt(q, QStringLiteral("select null::int")), 0);
    // The union adds a NULL to 1, 2 and 3, and the list leaves it out instead of turning it into
    // 0.
    EXPECT_EQ(SelectIntList(q, QStringLiteral("select n from dbt_rows where n <= :N union all select null "
                                              "order by 1"),
                            {{QStringLiteral("N"), 3}}),
              QList<int>({1, 2, 3}));
    // The value is for B, while the statement has only :A. The double colon is a cast and not the
    // start of another parameter.
    EXPECT_THROW(RunSQL(q, QStringLiteral("select :A::int"), {{QStringLiteral("B"), 1}}), Exception);
}

TEST_F(DatabasePGTest, EndingWithoutATransactionDoesNothing)
{
    // With nothing open, both ways of ending are harmless, so a cleanup path may call this without
    // asking first. A transaction lost with its connection is another matter: there the commit
    // raises.
    for (bool commit : {true, false}) {
        EXPECT_NO_THROW(EndQueryTransaction(q, commit));
        EXPECT_FALSE(db.InTransaction());
    }
}

// Each case writes one value through :V into the column of its type and reads it back as text.
// Strings are trimmed, and blank text or a zero number becomes NULL, so these setters cannot store
// a real 0. False is the exception: it is stored as 0 unless the extra argument asks for NULL.
TEST_F(DatabasePGTest, ParameterSettersWriteBlankAndZeroAsNull)
{
    const QDateTime when(QDate(2024, 5, 6), QTime(7, 8, 9));
    const struct {
        const char *label;
        std::function<void(TPgQuery &)> set;
        const char *column;
        const char *stored; // "NULL" for a NULL
    } cases[] = {
        {"string trimmed", [](TPgQuery &t) { SetParamString(t, "V", QStringLiteral("  abc ")); }, "s", "abc"},
        {"string blank", [](TPgQuery &t) { SetParamString(t, "V", QStringLiteral("   ")); }, "s", "NULL"},
        {"int", [](TPgQuery &t) { SetParamInt(t, "V", 12); }, "i", "12"},
        {"int zero", [](TPgQuery &t) { SetParamInt(t, "V", 0); }, "i", "NULL"},
        {"int text", [](TPgQuery &t) { SetParamIntText(t, "V", QStringLiteral("-7")); }, "i", "-7"},
        {"int text blank", [](TPgQuery &t) { SetParamIntText(t, "V", QStringLiteral(" ")); }, "i", "NULL"},
        {"float", [](TPgQuery &t) { SetParamFloat(t, "V", 1.25); }, "f", "1.25"},
        {"float zero", [](TPgQuery &t) { SetParamFloat(t, "V", 0); }, "f", "NULL"},
        {"float text", [](TPgQuery &t) { SetParamFloatText(t, "V", QStringLiteral("2.5")); }, "f", "2.5"},
        {"float text blank", [](TPgQuery &t) { SetParamFloatText(t, "V", {}); }, "f", "NULL"},
        {"bool set", [](TPgQuery &t) { SetParamBool(t, "V", true); }, "b", "1"},
        {"bool set, null when false", [](TPgQuery &t) { SetParamBool(t, "V", true, true); }, "b", "1"},
        {"bool clear", [](TPgQuery &t) { SetParamBool(t, "V", false); }, "b", "0"},
        {"bool clear, null when false", [](TPgQuery &t) { SetParamBool(t, "V", false, true); }, "b", "NULL"},
        {"date", [when](TPgQuery &t) { SetParamDate(t, "V", when); }, "d", "2024-05-06 07:08:09"},
        {"date zero", [](TPgQuery &t) { SetParamDate(t, "V", QDateTime()); }, "d", "NULL"},
    };
    for (const auto &c : cases) {
        // Leaves exactly one row for the select at the end of the round, which has no where
        // clause.
        RunSQL(q, QStringLiteral("delete from dbt_vals"));
        // The SQL must be set before the setter runs, because the setter looks for V among the
        // parameters of the current statement and raises if it is not there.
        q.SetSQL(QStringLiteral("insert into dbt_vals (%1) values (:V)").arg(QLatin1String(c.column)));
        c.set(q);
        q.Execute();
        // The word NULL stands for a null column. The temporary string lives until the whole call
        // is done, so the pointer from c_str stays valid for it.
        const std::string stored = committed(
            (std::string("select coalesce(") + c.column + "::text, 'NULL') from dbt_vals").c_str());
        EXPECT_EQ(stored, c.stored) << c.label;
    }
}

TEST_F(DatabasePGTest, ParameterSettersRaiseForUnknownNamesAndBadNumbers)
{
    q.SetSQL(QStringLiteral("insert into dbt_vals (i) values (:V)"));
    try {
        // The statement has only :V. A mistyped name is reported at once and does not leave the
        // column silently NULL.
        SetParamInt(q, "HUID", 1);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Parameter 'HUID' not found"));
    }
    // Text with a numeric start is refused as a whole: "12a" must not be stored as 12.
    EXPECT_THROW(SetParamIntText(q, "V", QStringLiteral("12a")), EConvertError);
    EXPECT_THROW(SetParamFloatText(q, "V", QStringLiteral("x")), EConvertError);
}

// Blank input differs by builder: LikeOrEqualsCondition returns no condition at all,
// EqualsOrIsNull asks for null, and QuotedOrNull gives the word null. QuotedOrNull also keeps
// outer spaces, where the others trim. A quote inside a value is doubled, so O'B* becomes like
// 'O''B%'.
TEST_F(DatabasePGTest, ConditionBuildersQuoteValuesAsLiterals)
{
    const struct {
        QString result;
        const char *expected;
    } cases[] = {
        {LikeOrEqualsCondition(QStringLiteral("AB*C")), "like 'AB%C'"},
        {LikeOrEqualsCondition(QStringLiteral("AB%")), "like 'AB%'"},
        {LikeOrEqualsCondition(QStringLiteral(" ABC ")), "= 'ABC'"},
        {LikeOrEqualsCondition(QStringLiteral("O'B*")), "like 'O''B%'"},
        {LikeOrEqualsCondition(QStringLiteral("   ")), ""},
        {ValueCondition(QStringLiteral(" O'B "), ftString), "= 'O''B'"},
        {ValueCondition(QStringLiteral("2024-01-02"), ftDateTime), "= '2024-01-02'"},
        {ValueCondition(QStringLiteral(" 12 "), ftInteger), "= 12"},
        {ValueCondition(QStringLiteral("-1.5e3"), ftFloat), "= -1.5e3"},
        {ValueCondition(QStringLiteral(""), ftInteger), "is null"},
        {EqualsOrIsNull(QStringLiteral(" x'y ")), "= 'x''y'"},
        {EqualsOrIsNull(QStringLiteral(" ")), "is null"},
        {QuotedOrNull(QStringLiteral(" it's ")), "' it''s '"},
        {QuotedOrNull(QStringLiteral("  ")), "null"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.result, QString::fromUtf8(c.expected));

    // A whole number beyond 64 bits is no number either: it would be searched rounded.
    for (const char *bad : {"abc", "1; drop table dbt_vals", "12 34", "1e", ".", "99999999999999999999999",
                            "-99999999999999999999999"}) {
        // Numbers go into the SQL without quotes, so text that is not a complete number has to
        // raise for both kinds. Otherwise "1; drop table dbt_vals" would become part of the
        // statement.
        for (TFieldType kind : {ftInteger, ftFloat}) {
            try {
                ValueCondition(QString::fromUtf8(bad), kind);
                FAIL() << bad;
            } catch (const EConvertError &e) {
                EXPECT_EQ(e.message(), QStringLiteral("'%1' is not a valid number").arg(QString::fromUtf8(bad)));
            }
        }
    }

    // Outer spaces are allowed, and the range goes beyond 32 bits, as -9000000000 shows. Empty
    // text and fractions do not count as integers.
    const struct {
        const char *text;
        bool integer;
    } numbers[] = {{" 42 ", true}, {"-9000000000", true}, {"1.5", false}, {"", false}, {"x1", false}};
    for (const auto &n : numbers)
        EXPECT_EQ(IsIntegerValue(QString::fromUtf8(n.text)), n.integer) << n.text;
}

TEST_F(DatabasePGTest, BuiltConditionsRunAgainstTheServer)
{
    RunSQL(q, QStringLiteral("insert into dbt_rows values (11, 'O''Brien')"));
    // The condition becomes like 'O''B%'. The other names start with "row", so only record 11 can
    // match.
    RunSQL(q, QStringLiteral("select n from dbt_rows where name ") + LikeOrEqualsCondition(QStringLiteral("O'B*")));
    EXPECT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.Fields(0).AsInteger(), 11);
}

// The server reads the array texts back as the values they were made from.
TEST_F(DatabasePGTest, ArrayTextsBindAsOneParameter)
{
    // " 7" is trimmed to 7, while "x" and the empty entry are left out, so five texts give three
    // numbers.
    EXPECT_EQ(IdArrayText(QStringList{"3", " 7", "x", "", "12"}), "{3,7,12}");
    // Each list travels as one text that the server casts to an array. The comma in "a,b" must not
    // split that entry, or the second name would be b; the quote and the backslash in the next one
    // must be escaped to come back unchanged.
    RunSQL(q, QStringLiteral("select array_length(:IDS::int[], 1), (:IDS::int[])[2], (:NAMES::varchar[])[2]"),
           {{QStringLiteral("IDS"), IdArrayText(QList<int>{4, 9})},
            {QStringLiteral("NAMES"), TextArrayText({"a,b", "O\"Brien\\x"})}});
    EXPECT_EQ(q.Fields(0).AsInteger(), 2);
    EXPECT_EQ(q.Fields(1).AsInteger(), 9);
    EXPECT_EQ(q.Fields(2).AsString(), "O\"Brien\\x");
}

TEST_F(DatabasePGTest, SequencesAreNamedInLowerCase)
{
    EXPECT_EQ(GetNextSequenceValue(q, QStringLiteral("GEN_HUID")), 100);
    EXPECT_EQ(q.SQL(), QStringLiteral("SELECT nextval('gen_huid') "));
    EXPECT_EQ(GetNextSequenceValue(q, QStringLiteral("GEN_HUID")), 101);
    EXPECT_EQ(GetSequenceLastValue(q, QStringLiteral("Gen_HUID")), 101);
    // The call returns the last value, 101, and does not use one up. Only the next value shows the
    // new step: 101 + 10 = 111.
    EXPECT_EQ(SetSequenceIncrement(q, QStringLiteral("GEN_HUID"), 10), 101);
    EXPECT_EQ(GetNextSequenceValue(q, QStringLiteral("gen_huid")), 111);
}

TEST_F(DatabasePGTest, RunSQLOpensOnRowsAndClosesOnCommands)
{
    RunSQL(q, QStringLiteral("select n from dbt_rows order by n"));
    EXPECT_TRUE(q.Active());
    // Record numbers start at 1, and opening places the query on its first row.
    EXPECT_EQ(q.RecNo(), 1);
    RunSQL(q, QStringLiteral("update dbt_rows set name = 'x' where n <= 4"));
    // A command yields no rows, so the query ends up closed, but the number of rows it changed can
    // still be read.
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(q.RowsAffected(), 4);
    EXPECT_THROW(RunSQL(q, QStringLiteral("select nope from dbt_rows")), EPgError);
    EXPECT_FALSE(q.Active());
}

// The statement gets a transaction of its own. A server error is not raised to the caller: it goes
// to the dialog, the work is rolled back and the result is false.
TEST_F(DatabasePGTest, RunSQLInTransactionCommitsOrShowsTheErrorAndRollsBack)
{
    EXPECT_TRUE(RunSQLInTransaction(q, QStringLiteral("insert into dbt_vals (s) values ('one')")));
    EXPECT_FALSE(db.InTransaction());
    // Copies the existing row with its id, which breaks the primary key.
    EXPECT_FALSE(RunSQLInTransaction(q, QStringLiteral("insert into dbt_vals (id, s) select id, s from dbt_vals")));
    EXPECT_FALSE(db.InTransaction());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("duplicate key value"))) << shown[0].toStdString();
    EXPECT_EQ(committed("select count(*) from dbt_vals"), "1");

    StartQueryTransaction(q, false);
    // Inside an open transaction it raises instead of joining, because its own commit or rollback
    // would end the caller's work. The caller's transaction stays open.
    EXPECT_THROW(RunSQLInTransaction(q, QStringLiteral("select 1")), Exception);
    EXPECT_TRUE(db.InTransaction());
    EndQueryTransaction(q, false);
}

TEST_F(DatabasePGTest, CountQueryRowsCountsTheWholeQuery)
{
    // FROM also occurs here in a literal, in a subquery and in upper case inside the where clause,
    // and the text ends with a semicolon and a space. Cutting the SQL at the first FROM would
    // therefore count the wrong thing.
    const QString sql = QStringLiteral(
        "select r.n, 'from here' as t, (select count(*) from dbt_rows x where x.n < r.n) as before "
        "from dbt_rows r where r.name <> 'no FROM' and r.n > :LOW order by r.n desc; ");
    q.SetSQL(sql);
    // The count uses the value bound to q. With LOW = 3, rows 4 to 10 remain, which makes 7.
    SetParamInt(q, "LOW", 3);
    EXPECT_EQ(CountQueryRows(q, sql), 7);
}

// A refresh with a slot saves the position, reopens the query with its handlers detached and moves
// back to the record. The handlers then see one opening and at most one scroll, not one for each
// step on the way.
TEST_F(DatabasePGTest, RefreshQueryKeepsTheRecordAndFiresTheHandlersOnce)
{
    int opened = 0;
    int scrolled = 0;
    q.AfterOpen = [&](TPgQuery &) { ++opened; };
    q.AfterScroll = [&](TPgQuery &) { ++scrolled; };
    RunSQL(q, QStringLiteral("select n from dbt_rows order by n"));
    // From record 1, six steps lead to record 7, the position the cases below try to keep.
    q.MoveBy(6);
    ASSERT_EQ(q.RecNo(), 7);

    const struct {
        const char *sql;
        int recNo;
        bool eof;
        int scrolls;
    } cases[] = {
        {"select n from dbt_rows order by n", 7, false, 1},
        {"select n from dbt_rows where n <= 5 order by n", 5, true, 0},
    };
    for (const auto &c : cases) {
        // The second round starts on record 1 of the reopened query and has to walk to 7 again; in
        // the first round the loop does nothing.
        while (q.RecNo() < 7 && !q.Eof())
            q.Next();
        // Walking and reopening fired the handlers too, so the counters are cleared just before
        // the call that is measured.
        opened = scrolled = 0;
        // With only five rows left, record 7 cannot be reached: the query stops on record 5 at its
        // end, and no scroll is reported.
        RefreshQuery(q, QString::fromUtf8(c.sql), 2);
        EXPECT_EQ(q.RecNo(), c.recNo) << c.sql;
        EXPECT_EQ(q.Eof(), c.eof) << c.sql;
        EXPECT_EQ(opened, 1) << c.sql;
        EXPECT_EQ(scrolled, c.scrolls) << c.sql;
        EXPECT_TRUE(q.AfterOpen && q.AfterScroll);
        RunSQL(q, QStringLiteral("select n from dbt_rows order by n"));
    }

    // Without a slot the handlers stay attached and fire as the query opens.
    opened = scrolled = 0;
    RefreshQuery(q, QStringLiteral("select n from dbt_rows order by n"), 0);
    EXPECT_EQ(q.RecNo(), 1);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(scrolled, 1);

    // A failing refresh still gives the handlers back.
    EXPECT_THROW(RefreshQuery(q, QStringLiteral("select nope"), 1), EPgError);
    EXPECT_TRUE(q.AfterOpen && q.AfterScroll);
}

// Slots are shared by the queries that use them, not kept per query, so what one query saves
// another restores. Without a saved position of at least 2, the reopened query stays on its first
// record.
TEST_F(DatabasePGTest, PositionsBelowTwoAreNotRestored)
{
    TPgQuery grid(&db, nullptr);
    RunSQL(grid, QStringLiteral("select n from dbt_rows order by n"));
    grid.MoveBy(4);
    SaveRecordPosition(grid, 1);
    TPgQuery closed(&db, nullptr);
    SaveRecordPosition(closed, 1); // overwrites the 5 with no position
    RunSQL(grid, QStringLiteral("select n from dbt_rows order by n"));
    RestoreRecordPosition(grid, 1);
    EXPECT_EQ(grid.RecNo(), 1);

    RunSQL(q, QStringLiteral("select n from dbt_rows where false"));
    // An empty result has no record to keep, so slot 3 holds no usable position from here on.
    SaveRecordPosition(q, 3);
    grid.MoveBy(4);
    SaveRecordPosition(grid, 7); // not a slot: stores nothing
    RunSQL(grid, QStringLiteral("select n from dbt_rows order by n"));
    RestoreRecordPosition(grid, 7); // reads slot 3
    EXPECT_EQ(grid.RecNo(), 1);

    grid.MoveBy(3);
    // Three steps from record 1 give position 4, now kept in slot 3. Restoring with 9 also reads
    // slot 3 and moves there with a single scroll event.
    SaveRecordPosition(grid, 3);
    RunSQL(grid, QStringLiteral("select n from dbt_rows order by n"));
    int scrolled = 0;
    grid.AfterScroll = [&](TPgQuery &) { ++scrolled; };
    RestoreRecordPosition(grid, 9);
    EXPECT_EQ(grid.RecNo(), 4);
    EXPECT_EQ(scrolled, 1);
}

// Counting walks the rows with AfterScroll detached, then returns to the record it started from,
// here 3, and attaches the handler again. A window that reacts to scrolling notices nothing.
TEST_F(DatabasePGTest, CountRecordsWalksQuietlyAndReturns)
{
    RunSQL(q, QStringLiteral("select n from dbt_rows order by n"));
    q.MoveBy(2);
    int scrolled = 0;
    q.AfterScroll = [&](TPgQuery &) { ++scrolled; };
    EXPECT_EQ(CountRecords(q), 10);
    EXPECT_EQ(q.RecNo(), 3);
    EXPECT_EQ(scrolled, 0);
    EXPECT_TRUE(q.AfterScroll);
}

TEST_F(DatabasePGTest, CloneQueryHasTheSameOwnerAndConnection)
{
    // Declared before source, so source is destroyed first and leaves its parent. The clone is on
    // the heap and is deleted by owner, its parent.
    QObject owner;
    TPgQuery source(&db, &owner);
    TPgQuery *clone = CloneQuery(source);
    EXPECT_EQ(clone->parent(), &owner);
    EXPECT_EQ(clone->Connection(), &db);
    EXPECT_TRUE(clone->SQL().isEmpty());
}

// With true the call returns when the statement is done, so the rows can be read at once and
// errors raise in the caller. With false the caller goes on, and an error arrives later through
// the error dialog.
TEST_F(DatabasePGTest, RunSQLInThreadWaitsOrReportsLater)
{
    RunSQLInThread(q, QStringLiteral("select count(*) from dbt_rows"), true);
    EXPECT_TRUE(q.Active());
    EXPECT_EQ(q.Fields(0).AsInteger(), 10);
    EXPECT_THROW(RunSQLInThread(q, QStringLiteral("select nope from dbt_rows"), true), EPgError);

    QEventLoop loop;
    // Also quits the loop, which ends the wait below. It captures the local loop, so it must not
    // outlive this test; TearDown puts back the handler saved in SetUp.
    SetDatabaseErrorDialog([&](const QString &text) {
        shown << text;
        loop.quit();
    });
    RunSQLInThread(q, QStringLiteral("select nope from dbt_rows"), false);
    // The report is delivered by the event loop, so nothing can be shown before exec runs.
    EXPECT_TRUE(shown.isEmpty());
    QTimer::singleShot(30000, &loop, &QEventLoop::quit); // only if the report never comes
    loop.exec();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("nope")));
}

} // namespace
