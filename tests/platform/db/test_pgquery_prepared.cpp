/*
 * Checks when a query that asks for server preparation gets a plan, by counting round trips and
 * prepared statements. The tests run one text through plusOne on one shared connection, so the
 * run's number decides what is expected. Plans belong to the session: they survive a rollback and
 * go when the session is lost.
 */
#include <gtest/gtest.h>

#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "pgtest.h"
#include "testdb.h"

namespace {

class PreparedQuery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ConfigureTestConnection(db);
        db.Open();
        q.SetServerPrepared(true);
    }

    // The value of :N + 1 from q, and the round trips it took.
    std::pair<int, qint64> plusOne(int n)
    {
        // Read before the run and again after Close, so the difference also holds whatever trips
        // closing costs.
        const qint64 before = db.RoundTrips();
        q.SetSQL(QStringLiteral("select :N::int + 1"));
        q.ParamByName("N").SetAsInteger(n);
        q.Execute();
        const int v = q.Fields(0).AsInteger();
        q.Close();
        return {v, db.RoundTrips() - before};
    }

    // Asks the server itself; the view lists the current session's statements, so the count must
    // run on db.
    int serverStatements()
    {
        TPgQuery count(&db, nullptr);
        count.SetSQL(QStringLiteral("select count(*) from pg_prepared_statements"));
        count.Execute();
        return count.Fields(0).AsInteger();
    }

    TPgConnection db;
    TPgQuery q{&db, nullptr};
};

TEST_F(PreparedQuery, ATextIsPreparedOnItsSecondRunAndRunsFromItsPlanAfter)
{
    // Run, value, round trips: the first run is plain, the second prepares.
    const struct {
        int n;
        qint64 trips;
        int statements;
    } runs[] = {{1, 1, 0}, {2, 2, 1}, {3, 1, 1}, {40, 1, 1}};
    for (const auto &r : runs) {
        const auto [value, trips] = plusOne(r.n);
        EXPECT_EQ(value, r.n + 1) << r.n;
        EXPECT_EQ(trips, r.trips) << r.n;
        EXPECT_EQ(db.PreparedStatements(), r.statements) << r.n;
    }
    EXPECT_EQ(serverStatements(), 1);

    // Another query on the connection shares the plan; one that is not asked to, does not.
    TPgQuery other(&db, nullptr);
    other.SetSQL(QStringLiteral("select 'x'::text"));
    for (int i = 0; i < 3; ++i) {
        other.Execute();
        other.Close();
    }
    EXPECT_EQ(db.PreparedStatements(), 1);
}

TEST_F(PreparedQuery, APlanOutlivesTheRollbackOfTheTransactionThatMadeIt)
{
    db.StartTransaction();
    plusOne(1);
    plusOne(2);
    db.Rollback();
    // One trip shows the third run still uses the plan: PostgreSQL does not undo a prepare on
    // rollback.
    EXPECT_EQ(plusOne(7), std::make_pair(8, qint64(1)));
}

TEST_F(PreparedQuery, AFailingTextRaisesAsEverAndIsNotKept)
{
    // Three runs, because preparing would start at the second; none of the failures may leave a
    // statement counted.
    for (int i = 0; i < 3; ++i) {
        q.SetSQL(QStringLiteral("select * from no_such_table_here where id = :ID"));
        q.ParamByName("ID").SetAsInteger(i);
        EXPECT_THROW(q.Execute(), EPgError);
    }
    EXPECT_EQ(db.PreparedStatements(), 0);
    EXPECT_EQ(plusOne(1).first, 2);
}

TEST_F(PreparedQuery, AReconnectedSessionPreparesAfresh)
{
    plusOne(1);
    plusOne(2);
    ASSERT_EQ(db.PreparedStatements(), 1);
    db.OnConnectionLost = [](TRetryMode &mode) { mode = rmReconnect; };
    TPgQuery pid(&db, nullptr);
    pid.SetSQL(QStringLiteral("select pg_backend_pid()"));
    pid.Execute();
    const std::string backend = pid.Fields(0).AsString().toStdString();
    pid.Close();
    testdb::scalar("select pg_terminate_backend(" + backend + ", 10000)");
    // The run that meets the dead session still raises despite rmReconnect. After it, runs 4 and 5
    // count as first and second again, so 6 takes one trip.
    EXPECT_THROW(plusOne(3), EPgError);
    EXPECT_EQ(db.PreparedStatements(), 0);
    EXPECT_EQ(plusOne(4).first, 5);
    EXPECT_EQ(plusOne(5).first, 6);
    EXPECT_EQ(plusOne(6), std::make_pair(7, qint64(1)));
}

} // namespace
