/*
 * Tests a whole run of the schema upgrade with small made-up steps in place of the real ones. A
 * step is a list of rows; a row may have a test that tells whether it is needed, and changes that
 * carry a memo line. The tests read the outcome from the memo, the progress texts and the server,
 * and check that no transaction is left open. They cover repeated runs, failure halfway, missing
 * rights, the column order check, commit points and the format of the duration.
 */
#include <gtest/gtest.h>

#include "core/db/uSchemaProbes.h"
#include "platform/exception.h"
#include "testhelpers.h"
#include "upgradedb.h"

#include <QRegularExpression>

#include <unistd.h>

namespace {

using Kind = TSchemaObjectKind;

const QString Rule(24, QLatin1Char('='));

// A toy step: rows of every shape over objects install.sql made, and one on a table that
// is not there.
TUpgradeStep ToyStep()
{
    TUpgradeStep s;
    s.Rows << CreateTableRow("HUHEADER", "HUHEADER table created")
           << AddColumnRow("HUHEADER", "NOTE1", "varchar(100)", "HUHEADER.NOTE1 field added")
           << CreateObjectRow(Kind::Index, "IX_HUHEADER_1", "HUHEADER", "HUHEADER.IX_HUHEADER_1 index created")
           << CreateObjectRow(Kind::Trigger, "HUROUTE_BI", "HUROUTE", "HUROUTE_BI trigger created")
           << AddColumnRow("ZT_NOT_THERE", "X", "integer", "ZT_NOT_THERE.X field added")
           // The schema files do not make it (yet): the row waits.
           << CreateTableRow("ZT_NOT_IN_FILES", "ZT_NOT_IN_FILES table created");
    return s;
}

// Each test gets a freshly installed database, since many of them drop or create tables.
class SchemaUpgradeTest : public ::testing::Test
{
protected:
    void SetUp() override { db = std::make_unique<TUpgradeDb>(TUpgradeDb::FromInstall, "upg"); }
    void TearDown() override { db.reset(); }

    std::unique_ptr<TCSchemaUpgrade> toyRun(TUpgradeStep step)
    {
        auto u = db->Upgrade();
        // The step is captured by value because the function is called after toyRun has returned.
        // Steps other than 1 come back empty, which keeps the real upgrade rows out of the run.
        u->StepRows = [step](int n) { return n == 1 ? step : TUpgradeStep(); };
        return u;
    }

    std::unique_ptr<TUpgradeDb> db;
};

TEST_F(SchemaUpgradeTest, AToyStepOnAFreshDatabaseChangesNothingAndWritesOnlyTheClosingLines)
{
    auto u = toyRun(ToyStep());
    u->Run();
    EXPECT_EQ(WithoutDuration(db->Memo), (QStringList{Rule, "Completed in", Rule}));
    // Minutes, seconds and milliseconds: a run under an hour shows no hours.
    EXPECT_TRUE(QRegularExpression("^Completed in \\d\\d:\\d\\d\\.\\d\\d\\d$").match(db->Memo[1]).hasMatch());
    // One text for each of the six rows of ToyStep, including the two whose table is missing.
    EXPECT_EQ(db->Steps.count("Validating database structure..."), 6);
    // The run ends by clearing the progress text.
    EXPECT_EQ(db->Steps.last(), QString());
    EXPECT_FALSE(db->Db.InTransaction());
}

TEST_F(SchemaUpgradeTest, AFailureKeepsWhatWasCommittedShowsTheServerTextAndASecondRunCarriesOn)
{
    bool fail = true;
    TUpgradeStep s;
    TUpgradeRow first;
    first.Needed = [](TCSchemaUpgrade &u) { return !TableExists(u.Query(), "ZT_TOY_A"); };
    first.Changes << SqlChange("create table ZT_TOY_A (ID integer)", "ZT_TOY_A table created");
    TUpgradeRow second;
    second.Needed = [](TCSchemaUpgrade &u) { return !TableExists(u.Query(), "ZT_TOY_B"); };
    // Creating and filling ZT_TOY_B must stand or fall together. The false leaves the first change
    // uncommitted, so the division by zero in the second undoes the table as well. Were it
    // committed alone, Needed would be false on the next run and the filling would be skipped.
    second.Changes << SqlChange("create table ZT_TOY_B (ID integer)", QString(), false)
                   << CodeChange([&fail](TCSchemaUpgrade &u) { RunSQL(u.Query(), fail ? "select 1 / 0" : "select 1"); },
                                 "ZT_TOY_B filled");
    s.Rows << first << second;

    auto u = toyRun(s);
    EXPECT_EQ(ExceptionMessage([&] { u->Run(); }).contains("division by zero"), true);
    EXPECT_EQ(db->Memo, QStringList{"ZT_TOY_A table created"});
    EXPECT_FALSE(db->Db.InTransaction());
    // One of the two tables remains: ZT_TOY_A was committed before the failure, ZT_TOY_B was
    // rolled back.
    EXPECT_EQ(db->Scalar("select count(*) from information_schema.tables where table_name in ('zt_toy_a', 'zt_toy_b')"), "1");

    // The row holds fail by reference, so the same upgrade object now succeeds. It skips the first
    // row, whose table exists, and does the second from its beginning.
    fail = false;
    db->Memo.clear();
    u->Run();
    EXPECT_EQ(WithoutDuration(db->Memo), (QStringList{"ZT_TOY_B filled", Rule, "Completed in", Rule}));
    db->Memo.clear();
    u->Run();
    EXPECT_EQ(WithoutDuration(db->Memo), (QStringList{Rule, "Completed in", Rule}));
}

TEST_F(SchemaUpgradeTest, ARowNamingAnObjectTakesItsTextFromTheSchemaFiles)
{
    db->Exec("drop table ZONE_AREAS cascade");
    TUpgradeStep s;
    s.Rows << CreateTableRow("ZONE_AREAS", "ZONE_AREAS table created");
    auto u = toyRun(s);
    // The target pass would also put the missing table back, and the test could not tell whether
    // the row had done it.
    u->RunTarget = false;
    u->Run();
    EXPECT_EQ(WithoutDuration(db->Memo), (QStringList{"ZONE_AREAS table created", Rule, "Completed in", Rule}));
    EXPECT_TRUE(ColumnExists(*db->Query, "ZONE_AREAS", "AREAID"));
}

TEST_F(SchemaUpgradeTest, ARoleThatMayNotChangeTheSchemaIsRefusedBeforeAnyChange)
{
    // Roles belong to the whole server, not to one database, so the process id keeps test runs
    // side by side from clashing.
    const QString role = QStringLiteral("zt_upg_reader_%1").arg(getpid());
    db->Exec("create role " + role + " nologin; grant usage on schema public to " + role + ";"
             "grant select on all tables in schema public to " + role);
    // The second round adds the right to create tables, which is still not enough: altering a
    // table in PostgreSQL takes ownership of it.
    for (const bool mayCreate : {false, true}) {
        SCOPED_TRACE(mayCreate);
        if (mayCreate)
            db->Exec("grant create on schema public to " + role); // still owns none of the tables
        TUpgradeStep s;
        s.Rows << TUpgradeRow{{}, {}, {SqlChange("create table ZT_TOY_R (ID integer)", "ZT_TOY_R table created")}};
        auto u = toyRun(s);
        db->Exec("set role " + role);
        const QString message = ExceptionMessage([&] { u->Run(); });
        // ExceptionMessage hands back the text instead of letting the exception out, so this line
        // is reached and the checks below run with the original rights.
        db->Exec("reset role");
        EXPECT_TRUE(message.contains("may not change the structure of this database")) << message.toStdString();
        EXPECT_TRUE(message.contains(role));
        EXPECT_TRUE(db->Memo.isEmpty());
        EXPECT_FALSE(TableExists(*db->Query, "ZT_TOY_R"));
    }
    // PostgreSQL does not drop a role that still holds privileges, so these are revoked first.
    db->Exec("revoke all on schema public from " + role + "; revoke all on all tables in schema public from " + role +
             "; drop role " + role);
}

TEST_F(SchemaUpgradeTest, TheColumnOrderCheckMovesNothingAndMindsNoMissingTable)
{
    // Gives one string of table.column followed by its position, so a column that moves changes
    // the text.
    const QString positions = "select string_agg(table_name || '.' || column_name || ordinal_position, ',' order by "
                              "table_name, ordinal_position) from information_schema.columns where table_schema = "
                              "current_schema() and table_name in ('huheader', 'huarchive', 'orderheader', 'orderline', "
                              "'movements', 'logfiles', 'logdetail', 'tasks', 'shipments', 'connections', 'bins')";
    db->Exec("drop table TASKS cascade");
    // Read after TASKS is dropped, so that both readings leave it out.
    const QString before = db->Scalar(positions);
    auto u = db->Upgrade();
    u->ValidateFieldOrder();
    EXPECT_TRUE(db->Memo.isEmpty()) << db->Memo.join('\n').toStdString();
    EXPECT_EQ(db->Scalar(positions), before);
    EXPECT_FALSE(db->Db.InTransaction());
    // One list for each of the eleven tables named in the query above.
    EXPECT_EQ(FieldOrderLists().size(), 11);
    EXPECT_EQ(FieldOrderLists()[1].second.size(), 40);
}

TEST_F(SchemaUpgradeTest, AnOpenTransactionAtTheColumnOrderCheckEndsTheRun)
{
    auto u = toyRun({});
    // The hook stands in for the stored procedure update and leaves a transaction open. The column
    // order check that follows starts its own, which raises the error; the run must then skip its
    // closing lines and still end the transaction.
    u->UpdateStoredProcedures = [](TCSchemaUpgrade &up) { up.Query().Connection()->StartTransaction(); };
    EXPECT_EQ(ExceptionMessage([&] { u->Run(); }), "SYSERR146: Transaction already started");
    EXPECT_FALSE(db->Memo.join('\n').contains("Completed in"));
    EXPECT_FALSE(db->Db.InTransaction());
}

TEST_F(SchemaUpgradeTest, CommitPointsCommitAndRestartOnlyWhenAsked)
{
    auto u = db->Upgrade();
    // With no transaction open, false has nothing to commit and must not start one.
    u->CommitAndRestart(false);
    EXPECT_FALSE(db->Db.InTransaction());
    u->CommitAndRestart(true);
    EXPECT_TRUE(db->Db.InTransaction());
    db->Exec("create table ZT_TOY_C (ID integer)");
    u->CommitAndRestart(false);
    EXPECT_FALSE(db->Db.InTransaction());
    EXPECT_TRUE(TableExists(*db->Query, "ZT_TOY_C"));
}

TEST(SchemaUpgradeDuration, HoursShowFromTheFirstHourOn)
{
    // The cases sit on both sides of the hour: 3'599'999 ms is the last value without hours.
    // 3'903'250 is 3'600'000 + 5 * 60'000 + 3'250, hence 01:05:03.250. Hours are not turned into
    // days, so 26 hours stay 26.
    const struct {
        qint64 ms;
        const char *text;
    } cases[] = {
        {0, "00:00.000"},
        {61'250, "01:01.250"},
        {3'599'999, "59:59.999"},
        {3'600'000, "01:00:00.000"},
        {3'903'250, "01:05:03.250"},
        {26 * 3'600'000LL + 1, "26:00:00.001"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TCSchemaUpgrade::FormatRunDuration(c.ms), QString::fromLatin1(c.text)) << c.ms;
}

} // namespace
