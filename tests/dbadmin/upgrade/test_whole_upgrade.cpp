/*
 * Runs the whole schema upgrade on installed, empty, legacy and altered databases and compares
 * each outcome with a fresh install. The fixture takes the target snapshots once per suite from
 * the shared installed database; a test that changes schema or rows makes a database under its own
 * tag. The usual path is to prepare by plain SQL, run the upgrade, compare the snapshot, then run
 * again and expect the closing lines alone. The tests on explicit keys and container milestones
 * run no upgrade: they exercise the triggers that the install template brings.
 */
#include "wholeupgrade.h"

namespace {

using namespace wholeupgrade;

TEST_F(WholeUpgradeTest, AFreshInstallWritesOnlyTheClosingLinesAndStaysAsItIs)
{
    // run() clears the memo first and cuts the duration off the last message, so the list can be
    // compared exactly; a step that logged a change would lengthen it.
    EXPECT_EQ(run(*installed), (QStringList{WholeRule, "Completed in", WholeRule}));
    // The snapshot was taken before this run and includes sequence values, so a sequence moved by
    // the run would show up too.
    expectTarget(*installed);
}

TEST_F(WholeUpgradeTest, AnEmptyDatabaseBecomesTheInstalledOne)
{
    TUpgradeDb db(TUpgradeDb::Empty, "wholee");
    // Called directly instead of through run(), so that the exception's text is caught and the
    // memo and the query's current SQL can be printed with it.
    const QString failure = ExceptionMessage([&] { db.Upgrade()->Run(); });
    ASSERT_EQ(failure, "") << db.Memo.join('\n').toStdString() << "\n" << db.Query->SQL().toStdString();
    expectTarget(db);
    EXPECT_EQ(run(db), (QStringList{WholeRule, "Completed in", WholeRule}));
    expectTarget(db);
    EXPECT_EQ(SequencesBehind(db), QStringList{});
    // Has to come last: it adds rows and draws keys, after which a comparison that includes
    // sequence values would no longer match.
    ExpectSeededTablesTakeNewRows(db);
}

TEST_F(WholeUpgradeTest, AFreshInstallLeavesNoSequenceBehindItsKeys)
{
    // A sequence that was never called counts as last_value - 1, so an empty table (0) with a
    // sequence waiting at 1 compares 0 > 0 and is not reported.
    EXPECT_EQ(SequencesBehind(*installed), QStringList{});
}

TEST_F(WholeUpgradeTest, TheOldestLegacyDatabaseBecomesTheInstalledOneKeepingItsRows)
{
    TUpgradeDb db(TUpgradeDb::FromInstall, "wholel");
    MakeLegacyDatabase(db);
    // Sample rows in the shapes the conversions meet.
    db.Exec("insert into CLIENTS (CLIENTID, CLIENTNO, CLIENTNAME, CLIENTDESC) values (1, 'C1', 'One', 'x') "
            "on conflict do nothing;"
            "insert into ORDERHEADER (ORDERID, ORDERNO, CLIENTID, COURIERNAME, VAS) values (1, 'O1', 1, 'SUN', 'VAS');"
            "insert into POHEADER (POID, PONO, CLIENTID, REF3) values (1, 'P1', 1, 17);"
            "insert into FUNCTION_DURATIONS (FUNCTIONDESC, TICKS, UID) values ('a', 1, 0), ('b', 2, 0);"
            "insert into TRANSFERHEADER (TRANSFERID, INSTRUCTIONNO, TRANSFERTYPE, STATUSID, EXPORTID) "
            "values (1, 'T1', 'X', 1901, 7);"
            "insert into HUARCHIVE (HUID, HUNO, HUTYPEID) values (900001, 'AH900001', 1)");
    const QStringList memo = run(db);
    // A run with nothing to convert logs three lines, so more than 20 shows that conversions
    // really ran.
    EXPECT_GT(memo.size(), 20);
    // The rows inserted above have keys of their own, so sequence values are left out of the
    // comparison and each sequence is checked against its table's highest key instead.
    expectTarget(db, true);
    EXPECT_EQ(db.Scalar("select COURIERID from ORDERHEADER where ORDERID = 1"), "1");
    EXPECT_EQ(db.Scalar("select VAS from ORDERHEADER where ORDERID = 1"), "1");
    EXPECT_EQ(db.Scalar("select REF3 from POHEADER where POID = 1"), "17");
    // Both rows went in without a LOGID. Nulls would count as 0 and a shared value as 1, so 2
    // means that each row has its own key.
    EXPECT_EQ(db.Scalar("select count(distinct LOGID) from FUNCTION_DURATIONS"), "2");
    EXPECT_EQ(db.Scalar("select EXPORTID from TRANSFERHEADER where TRANSFERID = 1"), "7");
    // An archived unit keeps its key from the units made after the upgrade.
    EXPECT_EQ(db.Scalar("select nextval('gen_huid') > 900001"), "True");
    EXPECT_EQ(run(db), (QStringList{WholeRule, "Completed in", WholeRule}));
    expectTarget(db, true);
    ExpectSeededTablesTakeNewRows(db);
}

TEST_F(WholeUpgradeTest, ExplicitKeysMoveTheirSequencesByTheirRule)
{
    TUpgradeDb db(TUpgradeDb::FromInstall, "wholek");
    db.Exec("insert into SYSUSERS (UID, USERNO, USERNAME, USERSURNAME, STATUSID, CREATEUID) values (0, 'SYS', 'System', "
            "'User', 1002, 0) on conflict do nothing;"
            "insert into CLIENTS (CLIENTID, CLIENTNO, CLIENTNAME, CLIENTDESC) values (1, 'C1', 'One', 'x') on conflict do nothing;"
            "insert into ORDERHEADER (ORDERID, ORDERNO, CLIENTID) values (1, 'O1', 1)");
    // Rule A: the key given is kept and the sequence passes it without drawing.
    db.Exec("select setval('gen_containers_id', 10)");
    db.Exec("insert into CONTAINERS (CONTAINERID, CONTAINERNO, CREATEUID, MODIFYUID) values (500, 'K500', 0, 0)");
    db.Exec("insert into CONTAINERS (CONTAINERNO, CREATEUID, MODIFYUID) values ('K501', 0, 0)");
    // The sequence stood at 10. The second row can get 501 only if the first insert kept 500 and
    // moved the sequence exactly to it.
    EXPECT_EQ(db.Scalar("select string_agg(CONTAINERID::text, ',' order by CONTAINERID) from CONTAINERS"), "500,501");
    // Rule B: one value is drawn, and the sequence moves on to the key when below it.
    db.Exec("select setval('gen_orderpackslip_id', 10)");
    db.Exec("insert into ORDERPACKSLIP (PACKSLIPID, ORDERID, PACKSLIPNO, CARTONQTY) values (500, 1, 'S500', 1)");
    // The draw gives 11, which is below the key 500, so the sequence is moved up to 500.
    EXPECT_EQ(db.Scalar("select last_value from gen_orderpackslip_id"), "500");
    db.Exec("select setval('gen_orderpackslip_id', 600)");
    db.Exec("insert into ORDERPACKSLIP (PACKSLIPID, ORDERID, PACKSLIPNO, CARTONQTY) values (501, 1, 'S501', 1)");
    // From 600 the draw gives 601, already above the key 501, so it stays there; 601 instead of
    // 600 is the trace of the draw.
    EXPECT_EQ(db.Scalar("select last_value from gen_orderpackslip_id"), "601");
}

TEST_F(WholeUpgradeTest, AContainerIsMarkedForExportWhenItReachesAMilestone)
{
    TUpgradeDb db(TUpgradeDb::FromInstall, "wholec");
    db.Exec("insert into CONTAINERS (CONTAINERID, CONTAINERNO, CREATEUID, MODIFYUID) values (1, 'K1', 0, 0)");
    // Changing a column that is no milestone must leave EXPORTID at 0; only then does the -1 after
    // ATDOORDATE mean anything.
    db.Exec("update CONTAINERS set COMMENT = 'late' where CONTAINERID = 1");
    EXPECT_EQ(db.Scalar("select EXPORTID from CONTAINERS where CONTAINERID = 1"), "0");
    db.Exec("update CONTAINERS set ATDOORDATE = now() where CONTAINERID = 1");
    EXPECT_EQ(db.Scalar("select EXPORTID from CONTAINERS where CONTAINERID = 1"), "-1");
}

TEST_F(WholeUpgradeTest, TheOlderStockPrintTriggerGivesWayAndBothUnitsOfAMovedLineAreRecomputed)
{
    TUpgradeDb db(TUpgradeDb::FromInstall, "wholep");
    // Replaces the installed trigger with one of the older name that calls a differently named
    // function. Returning null is harmless, as PostgreSQL ignores the result of an AFTER row
    // trigger.
    db.Exec("drop trigger HULINE_AIUD_01 on HULINE; drop function FUNC_HULINE_AIUD_01();"
            "create function ZZ_OLD_PRINT() returns trigger language plpgsql as $$ begin return null; end $$;"
            "create trigger HULINE_AIUD after insert on HULINE for each row execute function ZZ_OLD_PRINT()");
    run(db);
    EXPECT_FALSE(TriggerExists(*db.Query, "HULINE_AIUD"));
    EXPECT_TRUE(TriggerExists(*db.Query, "HULINE_AIUD_01"));
    EXPECT_TRUE(ProcedureExists(*db.Query, "SP_CALCULATEHUSTOCKPRINT001"));
    EXPECT_TRUE(db.Memo.contains("HULINE.HULINE_AIUD trigger dropped"));
    // PostgreSQL refuses to drop a function that a trigger still uses, so this works only once the
    // old trigger is gone.
    db.Exec("drop function ZZ_OLD_PRINT()");

    db.Exec("insert into CLIENTS (CLIENTID, CLIENTNO, CLIENTNAME, CLIENTDESC) values (1, 'C1', 'One', 'x') on conflict do nothing;"
            "insert into CUSTOMERS (CUSTOMERID, CLIENTID, CUSTOMERNO, CUSTOMERDESC) values (1, 1, 'C1', 'x');"
            "insert into PRODUCTMASTER (PRODUCTID, SKUNO, STYLENO) values (1, 'S1', 'S');"
            "insert into ITEMS (ITEMID, PRODUCTID, CUSTOMERID) values (1, 1, 1);"
            "insert into HUHEADER (HUID, HUNO, HUTYPEID) values (1, 'H1', 1), (2, 'H2', 1);"
            "insert into HULINE (HULINEID, HUID, ITEMID, UNITQTY) values (1, 1, 1, 5), (2, 1, 1, 6)");
    const QString both = db.Scalar("select STOCKPRINT from HUHEADER where HUID = 1");
    db.Exec("update HULINE set HUID = 2 where HULINEID = 2");
    EXPECT_EQ(db.Scalar("select STOCKPRINT from HUHEADER where HUID = 1"), db.Scalar("select SP_CALCULATEHUSTOCKPRINT001(1)"));
    EXPECT_EQ(db.Scalar("select STOCKPRINT from HUHEADER where HUID = 2"), db.Scalar("select SP_CALCULATEHUSTOCKPRINT001(2)"));
    // The comparisons with the function would also pass if it returned a constant; these two
    // checks make sure that the values really depend on the lines.
    EXPECT_NE(db.Scalar("select STOCKPRINT from HUHEADER where HUID = 1"), both);
    EXPECT_NE(db.Scalar("select STOCKPRINT from HUHEADER where HUID = 2"), "0");
}

} // namespace
