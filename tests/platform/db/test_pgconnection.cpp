/*
 * Exercises the connection class against a live PostgreSQL server: session settings, error codes,
 * transactions, savepoints and what happens when the link drops. The fixture opens `db` and
 * rebuilds its tables for each test, and `q` runs statements over that same connection. The testdb
 * helpers work over a session of their own, so they can seed data, end the server process behind
 * `db`, and count only rows that were really committed. Several tests swap in the error and
 * connection-lost hooks to steer how a failure surfaces.
 */
#include <gtest/gtest.h>

#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/db/pgtransaction.h"
#include "pgtest.h"
#include "testdb.h"

#include <QStringList>

#include <optional>

namespace {

void configureConnectionTest(TPgConnection &c)
{
    ConfigureTestConnection(c);
}

// Returns the first column of the first row as text, over the connection that `q` belongs to.
// Errors from Execute pass straight through, which the EXPECT_THROW callers below rely on.
QString scalar(TPgQuery &q, const QString &sql)
{
    q.SetSQL(sql);
    q.Execute();
    return q.Fields(0).AsString();
}

class PgConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        configureConnectionTest(db);
        db.Open();
        // conn_bins has to be dropped before conn_areas, because its foreign key would make the
        // server refuse to drop the table it refers to.
        testdb::exec(
            "drop table if exists conn_t; create table conn_t (id int primary key, v text); "
            "drop table if exists conn_bins; drop table if exists conn_areas; "
            "create table conn_areas (areaid int primary key); "
            "create table conn_bins (binno text, areaid int, constraint UNIQ_CONN_BINS_1 unique (binno), "
            "constraint FK_CONN_BINS_AREAS foreign key (areaid) references conn_areas (areaid))");
    }

    // Counts over the testdb session, so rows that `db` has inserted but not yet committed are not
    // included.
    int rowsInTable() { return std::stoi(testdb::scalar("select count(*) from conn_t")); }

    // `db` is declared before `q` because `q` takes its address. Members are destroyed in reverse
    // order, so the query goes first.
    TPgConnection db;
    TPgQuery q{&db, nullptr};
};

TEST_F(PgConnectionTest, SessionIsSetUpForTheClient)
{
    // The last case is the practical effect of the third: with standard_conforming_strings on, the
    // backslash in 'a\b' is an ordinary character. With it off, the server would read \b as a
    // backspace.
    const struct {
        const char *sql;
        const char *expected;
    } cases[] = {
        {"select current_setting('application_name')", "Zarn5 Client"},
        {"select current_setting('client_encoding')", "UTF8"},
        {"select current_setting('standard_conforming_strings')", "on"},
        {"select 'a\\b'", "a\\b"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(scalar(q, QString::fromUtf8(c.sql)), QString::fromUtf8(c.expected)) << c.sql;
}

TEST_F(PgConnectionTest, SchemaBecomesTheSearchPathAsAQuotedName)
{
    // The space and the capitals make this schema reachable only as a quoted name. The table
    // outlives the test, so another run adds a further row, but each inserted row holds 5 and the
    // first one read will do.
    testdb::exec("create schema if not exists \"Site A\"; "
                              "create table if not exists \"Site A\".sitetable (x int); "
                              "insert into \"Site A\".sitetable values (5)");
    TPgConnection site;
    configureConnectionTest(site);
    site.SetSchema(QStringLiteral("Site A"));
    site.Open();
    TPgQuery sq(&site, nullptr);
    EXPECT_EQ(scalar(sq, QStringLiteral("select current_schema()")), QStringLiteral("Site A"));
    // The table is named without its schema here, so it is found through the search path.
    EXPECT_EQ(scalar(sq, QStringLiteral("select x from sitetable")), QStringLiteral("5"));
}

TEST_F(PgConnectionTest, FailedConnectsCarryTheirCodes)
{
    // Both failures share SQLSTATE 08001 and differ only in the numeric code. An unresolvable host
    // gives the Winsock code 11001, while a refused port gives 8001, the SQLSTATE digits without
    // the leading zero. The .invalid domain is reserved and never resolves.
    const struct {
        const char *server;
        int port;
        int code;
    } cases[] = {
        {"nohost.invalid", 5432, 11001},
        {"127.0.0.1", 1, 8001},
    };
    for (const auto &c : cases) {
        TPgConnection bad;
        configureConnectionTest(bad);
        bad.SetServer(QString::fromUtf8(c.server));
        bad.SetPort(c.port);
        try {
            bad.Open();
            FAIL() << c.server;
        } catch (const EPgError &e) {
            EXPECT_EQ(e.errorCode(), c.code) << c.server << ": " << e.what();
            EXPECT_EQ(e.sqlState(), QStringLiteral("08001"));
        }
        EXPECT_FALSE(bad.Connected());
    }
}

TEST_F(PgConnectionTest, ServerFunctionErrorReachesTheCallerWithItsText)
{
    testdb::exec("create or replace function conn_short() returns int language plpgsql as "
                              "$$ begin raise exception 'Stock is short'; end $$");
    try {
        scalar(q, QStringLiteral("select conn_short()"));
        FAIL();
    } catch (const EPgError &e) {
        // The message must be the bare text of the raise, without a severity prefix or context
        // lines, so that it can be shown as it is.
        EXPECT_EQ(e.message(), QStringLiteral("Stock is short"));
        EXPECT_EQ(e.sqlState(), QStringLiteral("P0001"));
        // P0001, the default state of a plpgsql raise, contains a letter and has no numeric form,
        // so the code is 0. Compare 23505 for a unique violation below.
        EXPECT_EQ(e.errorCode(), 0);
    }
    EXPECT_FALSE(q.Active());
}

TEST_F(PgConnectionTest, ViolationsAreRecognisedByConstraintNameInAnyCase)
{
    testdb::exec("insert into conn_areas values (1); insert into conn_bins values ('A1', 1)");
    // Each statement breaks exactly one constraint: 'A1' is already there but area 1 exists, and
    // 'A2' is new but area 9 does not exist.
    const struct {
        const char *sql;
        bool unique;
        bool foreign;
        int code;
    } cases[] = {
        {"insert into conn_bins values ('A1', 1)", true, false, 23505},
        {"insert into conn_bins values ('A2', 9)", false, true, 23503},
    };
    for (const auto &c : cases) {
        try {
            db.ExecSQL(QString::fromUtf8(c.sql));
            FAIL() << c.sql;
        } catch (const EPgError &e) {
            EXPECT_EQ(e.errorCode(), c.code);
            // The server folded the unquoted constraint names to lower case when the tables were
            // created. The upper-case name here and the lower-case one on the next check must both
            // match.
            EXPECT_EQ(IsUniqueViolation(e, QStringLiteral("UNIQ_CONN_BINS_1")), c.unique) << c.sql;
            EXPECT_EQ(IsForeignKeyViolation(e, QStringLiteral("fk_conn_bins_areas")), c.foreign) << c.sql;
            // A name differing only in its last digit must not match, even when the error is a
            // unique violation. The name decides, not the code alone.
            EXPECT_FALSE(IsUniqueViolation(e, QStringLiteral("UNIQ_CONN_BINS_2")));
            EXPECT_FALSE(e.detail().isEmpty());
        }
    }
}

TEST_F(PgConnectionTest, FailureUnderASavepointLeavesTheTransactionUsable)
{
    TPgTransaction tx(db);
    db.ExecSQL(QStringLiteral("insert into conn_t values (1, 'kept')"));
    {
        TPgSavepoint sp(db);
        // PostgreSQL refuses further statements in a transaction after an error until it is rolled
        // back, wholly or to a savepoint. The insert of row 2 therefore succeeds only because the
        // guard's destructor has rolled back to `sp`.
        EXPECT_THROW(db.ExecSQL(QStringLiteral("insert into conn_t values (1, 'twice')")), EPgError);
    } // rolled back to the savepoint by the guard
    db.ExecSQL(QStringLiteral("insert into conn_t values (2, 'after')"));
    {
        TPgSavepoint sp(db);
        db.ExecSQL(QStringLiteral("insert into conn_t values (3, 'released')"));
        // Without the release, the guard would roll row 3 back at the end of the block.
        sp.Release();
    }
    tx.Commit();
    EXPECT_EQ(testdb::scalar("select string_agg(v, ',' order by id) from conn_t"), "kept,after,released");
}

// The server answers a COMMIT of a failed transaction with a rollback and no error. Commit has to
// turn that into an exception, or the caller would believe the rows were stored.
TEST_F(PgConnectionTest, CommitAfterAnUnguardedFailureRaises)
{
    db.StartTransaction();
    db.ExecSQL(QStringLiteral("insert into conn_t values (1, 'x')"));
    EXPECT_THROW(db.ExecSQL(QStringLiteral("insert into conn_t values (1, 'x')")), EPgError);
    // The failed insert does not end the transaction on the client side; that is left to the
    // caller.
    EXPECT_TRUE(db.InTransaction());
    try {
        db.Commit();
        FAIL();
    } catch (const EPgError &e) {
        EXPECT_EQ(e.sqlState(), QStringLiteral("40000"));
    }
    // Although Commit raised, the transaction is over and needs no Rollback. A transaction lost
    // with its link behaves differently, as later tests show.
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(rowsInTable(), 0);
}

TEST_F(PgConnectionTest, TransactionGuardRollsBackUnlessCommitted)
{
    {
        TPgTransaction tx(db);
        db.ExecSQL(QStringLiteral("insert into conn_t values (1, 'gone')"));
    }
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(rowsInTable(), 0);
    {
        TPgTransaction tx(db);
        try {
            // The constructor throws, so no destructor runs for `second` and the outer transaction
            // is untouched. The insert and commit that follow confirm it.
            TPgTransaction second(db);
            FAIL();
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("SYSERR146: Transaction already started"));
        }
        db.ExecSQL(QStringLiteral("insert into conn_t values (1, 'stays')"));
        tx.Commit();
    }
    EXPECT_EQ(rowsInTable(), 1);
}

TEST_F(PgConnectionTest, ErrorHookDecidesBetweenTheErrorAndTheSilentAbort)
{
    QStringList seen;
    // The hook sees the error first and decides through `raise`: true lets the EPgError out, false
    // replaces it with EAbort. Here a missing table (42P01) is silenced and a division by zero
    // (22012) is not.
    db.OnError = [&](const EPgError &e, bool &raise) {
        seen << e.sqlState();
        raise = e.sqlState() != QStringLiteral("42P01");
    };
    EXPECT_THROW(db.ExecSQL(QStringLiteral("select * from conn_missing")), EAbort);
    EXPECT_THROW(db.ExecSQL(QStringLiteral("select 1/0")), EPgError);
    db.OnError = nullptr;
    // With the hook removed, the same missing table raises the plain error again, and `seen` gains
    // no third entry.
    EXPECT_THROW(db.ExecSQL(QStringLiteral("select * from conn_missing")), EPgError);
    EXPECT_EQ(seen, QStringList({QStringLiteral("42P01"), QStringLiteral("22012")}));
}

// Ends this connection's server process from a second connection.
void killBackend(TPgQuery &q)
{
    // The process id is asked for through `q` itself, so it is the process serving the connection
    // under test.
    const std::string pid = scalar(q, QStringLiteral("select pg_backend_pid()")).toStdString();
    // The second argument makes the server wait up to 10000 ms for the process to end, so the next
    // statement on `db` meets a dead link rather than racing with the shutdown.
    testdb::scalar("select pg_terminate_backend(" + pid + ", 10000)");
}

TEST_F(PgConnectionTest, LostConnectionIsReconnectedAndTheInterruptedCallRaises)
{
    QStringList calls;
    db.OnConnectionLost = [&](TRetryMode &mode) {
        calls << QStringLiteral("lost");
        // The mode arrives as rmRaise, so a hook that leaves it alone gets no reconnect.
        EXPECT_EQ(mode, rmRaise);
        mode = rmReconnect;
    };
    db.OnError = [&](const EPgError &e, bool &) { calls << (e.connectionLost() ? "error lost" : "error"); };
    const QString before = scalar(q, QStringLiteral("select pg_backend_pid()"));
    db.StartTransaction();
    killBackend(q);
    try {
        scalar(q, QStringLiteral("select 1"));
        FAIL();
    } catch (const EPgError &e) {
        EXPECT_TRUE(e.connectionLost());
    }
    // The connection-lost hook runs before the error hook, and each runs once. Even a successful
    // reconnect does not hide the error, since the interrupted statement's work is gone.
    EXPECT_EQ(calls, QStringList({QStringLiteral("lost"), QStringLiteral("error lost")}));
    EXPECT_TRUE(db.Connected());
    // The transaction went with the link, and the caller has yet to end it.
    EXPECT_TRUE(db.TransactionLost());
    EXPECT_TRUE(db.InTransaction());
    // Nothing is left to undo on the server, but this call acknowledges the loss and clears the
    // transaction state.
    db.Rollback();
    EXPECT_FALSE(db.InTransaction());
    // A different process id proves that this is a new session. The setting checked next shows
    // that it was configured like the first.
    EXPECT_NE(scalar(q, QStringLiteral("select pg_backend_pid()")), before);
    EXPECT_EQ(scalar(q, QStringLiteral("select current_setting('standard_conforming_strings')")),
              QStringLiteral("on"));
}

TEST_F(PgConnectionTest, LostConnectionWithoutReconnectLeavesItClosed)
{
    killBackend(q);
    EXPECT_THROW(scalar(q, QStringLiteral("select 1")), EPgError);
    EXPECT_FALSE(db.Connected());
    try {
        scalar(q, QStringLiteral("select 1"));
        FAIL();
    } catch (const EPgError &e) {
        // Once closed, the connection refuses statements with 08003 and does not reopen by itself;
        // an explicit Open is needed.
        EXPECT_EQ(e.sqlState(), QStringLiteral("08003"));
    }
    db.Open();
    EXPECT_EQ(scalar(q, QStringLiteral("select 1")), QStringLiteral("1"));
}

// Write A, the link drops, B fails, C is tried, commit: nothing of it may be stored,
// whether the link comes back at once, only later (the server restarting), or the
// transaction is a guard's.
TEST_F(PgConnectionTest, AfterTheLinkDropsInsideATransactionNoWriteRunsAloneAndTheCommitRaises)
{
    const QString lost = TPgConnection::TransactionLostMessage();
    const struct {
        const char *name;
        bool reconnect;
        bool guard;
    } cases[] = {{"reconnected", true, false}, {"left closed", false, false}, {"guard", true, true}};
    for (const auto &c : cases) {
        testdb::exec("delete from conn_t");
        if (!db.Connected())
            db.Open();
        db.OnConnectionLost = [&](TRetryMode &mode) { mode = c.reconnect ? rmReconnect : rmRaise; };
        {
            // The optional lets one block serve both styles. When it holds a guard, leaving the
            // block destroys it, which takes the place of the explicit Rollback.
            std::optional<TPgTransaction> guard;
            if (c.guard)
                guard.emplace(db);
            else
                db.StartTransaction();
            db.ExecSQL(QStringLiteral("insert into conn_t values (1, 'A')"));
            killBackend(q);
            try {
                db.ExecSQL(QStringLiteral("insert into conn_t values (2, 'B')"));
                // ADD_FAILURE lets the remaining steps and cases run, where FAIL would leave the
                // test at once.
                ADD_FAILURE() << c.name << ": B must fail";
            } catch (const EPgError &e) {
                EXPECT_TRUE(e.connectionLost()) << c.name;
                EXPECT_EQ(e.message(), lost) << c.name;
            }
            EXPECT_EQ(db.Connected(), c.reconnect) << c.name;
            if (!c.reconnect)
                db.Open(); // the supervision brought it back meanwhile
            // The link is up again, so C would succeed on the new session and be stored without A
            // and B. Both statements must be refused, reads included, with connectionLost() false
            // because only the transaction is gone.
            for (const char *sql : {"insert into conn_t values (3, 'C')", "select 1"}) {
                try {
                    db.ExecSQL(QString::fromUtf8(sql));
                    ADD_FAILURE() << c.name << ": " << sql << " must fail";
                } catch (const EPgError &e) {
                    EXPECT_EQ(e.message(), lost) << c.name;
                    EXPECT_FALSE(e.connectionLost()) << c.name;
                }
            }
            EXPECT_THROW(db.StartTransaction(), EPgError);
            try {
                if (c.guard)
                    guard->Commit();
                else
                    db.Commit();
                ADD_FAILURE() << c.name << ": the commit must fail";
            } catch (const EPgError &e) {
                EXPECT_EQ(e.message(), lost) << c.name;
            }
            // A failed commit does not clear the lost state. Only a rollback does, by the caller
            // or by the guard's destructor.
            EXPECT_TRUE(db.TransactionLost()) << c.name;
            if (!c.guard)
                db.Rollback();
        }
        EXPECT_FALSE(db.TransactionLost()) << c.name;
        EXPECT_FALSE(db.InTransaction()) << c.name;
        EXPECT_EQ(rowsInTable(), 0) << c.name;
        db.ExecSQL(QStringLiteral("insert into conn_t values (4, 'D')"));
        EXPECT_EQ(rowsInTable(), 1) << c.name;
    }
}

TEST_F(PgConnectionTest, ALinkLostOutsideATransactionLeavesNothingToEnd)
{
    db.OnConnectionLost = [](TRetryMode &mode) { mode = rmReconnect; };
    killBackend(q);
    EXPECT_THROW(db.ExecSQL(QStringLiteral("insert into conn_t values (1, 'x')")), EPgError);
    EXPECT_FALSE(db.TransactionLost());
    // The same key is accepted and one row is counted, so the interrupted insert was neither
    // stored nor repeated after the reconnect.
    db.ExecSQL(QStringLiteral("insert into conn_t values (1, 'x')"));
    EXPECT_EQ(rowsInTable(), 1);
}

TEST_F(PgConnectionTest, AStatementTextCarriesOneStatementOnly)
{
    // Whatever a caller pastes, a second statement behind the first never runs.
    for (const char *sql : {"insert into conn_t values (1, 'a'); insert into conn_t values (2, 'b')",
                            "select 1; delete from conn_t"}) {
        EXPECT_THROW(db.ExecSQL(QString::fromUtf8(sql)), EPgError) << sql;
        EXPECT_THROW(scalar(q, QString::fromUtf8(sql)), EPgError) << sql;
    }
    // No row at all means that the first statement of the pair did not take effect either.
    EXPECT_EQ(rowsInTable(), 0);
    q.SetSQL(QStringLiteral("select 1; select 2"));
    q.ExecuteInBackground();
    // The background path has the same restriction, but its error surfaces only when the result is
    // waited for.
    EXPECT_THROW(q.WaitForExecution(), EPgError);
}

TEST_F(PgConnectionTest, ANulCharacterIsRefusedByName)
{
    // A QString can carry a NUL in its middle, while text handed over as a C string would end
    // there and lose "after" without notice.
    const QString withNul = QStringLiteral("before") + QChar(u'\0') + QStringLiteral("after");
    q.SetSQL(QStringLiteral("insert into conn_t values (1, :V)"));
    q.ParamByName("V").SetAsString(withNul);
    try {
        q.Execute();
        FAIL() << "a value with a NUL was sent";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("The value of parameter 'V' contains a NUL character, which the "
                                              "database cannot store."));
    }
    EXPECT_THROW(TPgConnection::QuoteLiteral(withNul), Exception);
    EXPECT_THROW(db.ExecSQL(QStringLiteral("select 'x") + QChar(u'\0') + QStringLiteral("'")), Exception);
    EXPECT_EQ(rowsInTable(), 0);
    // The connection is as good as before.
    q.ParamByName("V").SetAsString(QStringLiteral("plain"));
    q.Execute();
    EXPECT_EQ(rowsInTable(), 1);
}

TEST(PgQuoting, LiteralsAndNamesDoubleTheirQuotes)
{
    // Only the quote is doubled. The backslash stays single, which is right because sessions run
    // with standard_conforming_strings on.
    EXPECT_EQ(TPgConnection::QuoteLiteral(QStringLiteral("O'Brien\\")), QStringLiteral("'O''Brien\\'"));
    EXPECT_EQ(TPgConnection::QuoteIdentifier(QStringLiteral("My \"Site\"")),
              QStringLiteral("\"My \"\"Site\"\"\""));
}

} // namespace
