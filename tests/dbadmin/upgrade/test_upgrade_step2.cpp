/*
 * Runs upgrade steps 1 and 2 in order and checks what step 2 changes in tables, settings, triggers
 * and procedures. A case creates db, from the plain install or as the legacy fixture, and may
 * plant rows before runSteps. That method clears the memo between the two steps, so memo checks
 * concern step 2 alone. The last three cases skip the steps and try the procedure and triggers on
 * an installed database, where they must already behave as the upgrade expects.
 */
#include <gtest/gtest.h>

#include "core/db/uSchemaProbes.h"
#include "dbadmin/upgrade/uUpgradeStep2.h"
#include "legacyfixture.h"
#include "testhelpers.h"

namespace {

// Each case makes its own database, and db stays null until it does, so makeLegacy or a direct
// assignment must come before runSteps.
class UpgradeStep2Test : public ::testing::Test
{
protected:
    void makeLegacy()
    {
        db = std::make_unique<TUpgradeDb>(TUpgradeDb::FromInstall, "step2");
        MakeLegacyDatabase(*db);
    }
    // Steps 1 and 2 in order, the memo of step 2 kept.
    void runSteps()
    {
        auto u = db->Upgrade();
        // Step 2 builds on the schema that step 1 leaves, so it is not run alone on the legacy
        // fixture.
        u->RunStep(UpgradeStepRows(1));
        db->Memo.clear();
        u->RunStep(UpgradeStepRows(2));
        // A transaction still open here would mean that the step ended without committing its last
        // work.
        EXPECT_FALSE(db->Db.InTransaction());
    }
    // The match is on a whole memo line, case included; part of a line is not found.
    bool memoHas(const QString &line) const { return db->Memo.contains(line); }

    std::unique_ptr<TUpgradeDb> db;
};

TEST_F(UpgradeStep2Test, OnAFreshDatabaseTheStepWritesNothing)
{
    db = std::make_unique<TUpgradeDb>(TUpgradeDb::FromInstall, "step2f");
    runSteps();
    EXPECT_TRUE(db->Memo.isEmpty()) << db->Memo.join('\n').toStdString();
}

TEST_F(UpgradeStep2Test, TheLegacyFixtureIsConvertedAndASecondRunWritesNothing)
{
    makeLegacy();
    // The rows cover one conversion each: a numeric REF3, three client names for the layout rule,
    // and a setting stored as a word. The setting is deleted first so that the key exists once,
    // with a known value.
    db->Exec("insert into POHEADER (POID, PONO, REF3) values (1, 'PO1', 17);"
             "insert into CLIENTS (CLIENTID, CLIENTNO, CLIENTNAME, CLIENTDESC) values (51, 'C51', 'Olvana', 'x'), "
             "(52, 'C52', 'HLVD', 'x'), (53, 'C53', 'Other', 'x');"
             "delete from SYSTEMKEYS where KEY_NAME = 'ALLOW_ADDITIONAL_ITEMS';"
             "insert into SYSTEMKEYS (KEY_NAME, KEY_TYPE, KEY_VALUE) values ('ALLOW_ADDITIONAL_ITEMS', 'General', 'False')");
    runSteps();
    const QString memo = db->Memo.join('\n');
    // The notification trigger comes with the table and goes again.
    const qsizetype created = db->Memo.indexOf("LABELSPOOL.LABELSPOOL_AI trigger created");
    // A missing line gives -1, so the two checks below prove both that the lines exist and that
    // the creation came first.
    const qsizetype dropped = db->Memo.indexOf("LABELSPOOL.LABELSPOOL_AI trigger dropped");
    EXPECT_GE(created, 0) << memo.toStdString();
    EXPECT_GT(dropped, created) << memo.toStdString();
    // In pg_trigger the bit 4 of tgtype marks an insert trigger, so the query counts the table's
    // own triggers that do not fire on insert. Internal triggers, which serve constraints, are
    // left out.
    EXPECT_EQ(db->Scalar("select count(*) from pg_trigger where tgrelid = 'labelspool'::regclass and not tgisinternal "
                         "and (tgtype & 4) = 0"),
              "0");
    EXPECT_FALSE(ProcedureExists(*db->Query, "LABELSPOOL_NOTIFY"));
    // The older once-off replenishment shape.
    for (const char *column : {"SOURCEAREAIDLIST", "SOURCEDIMID", "SOURCEQTY"})
        EXPECT_FALSE(ColumnExists(*db->Query, "ONCEOFFRPL", column)) << column;
    EXPECT_TRUE(ColumnExists(*db->Query, "ONCEOFFRPL", "PROCESSRESULT"));
    // Numbers become text, keeping their values.
    EXPECT_EQ(GetColumnType(*db->Query, "POHEADER", "REF3"), "varchar");
    EXPECT_EQ(db->Scalar("select REF3 from POHEADER where POID = 1"), "17");
    EXPECT_EQ(GetColumnType(*db->Query, "INTAKELINE", "INTAKELINENO"), "varchar");
    EXPECT_EQ(GetColumnLength(*db->Query, "INTAKELINE", "INTAKELINENO"), 255);
    // The helper column used during the type change must not remain in the table.
    EXPECT_FALSE(ColumnExists(*db->Query, "POHEADER", "REF3_TMP"));
    EXPECT_TRUE(memoHas("POHEADER.REF3 field type changed to string"));
    // The setting's word becomes its digit.
    EXPECT_TRUE(memoHas("System key ALLOW_ADDITIONAL_ITEMS = FALSE defaulted to 0.")) << memo.toStdString();
    EXPECT_EQ(db->Scalar("select KEY_VALUE from SYSTEMKEYS where KEY_NAME = 'ALLOW_ADDITIONAL_ITEMS'"), "0");
    // Layout names: the named client gets its own, the others the default.
    EXPECT_EQ(db->Scalar("select string_agg(CLIENTNAME || '=' || DESPATCHNOTE_COMPONENTNAME, ',' order by CLIENTID) "
                         "from CLIENTS where CLIENTID > 50"),
              "Olvana=frxDespatchNoteOlvana,HLVD=frxDespatchNote,Other=frxDespatchNote");
    // Client 52 takes the default despatch note above but has a stock transfer layout of its own,
    // so the two layout names follow separate rules.
    EXPECT_EQ(db->Scalar("select STOCKTRANSFERS_COMPONENTNAME from CLIENTS where CLIENTID = 52"), "frxStockTransfers_HL");
    // Kept as the Part says: every existing purchase order receives blind.
    EXPECT_EQ(db->Scalar("select BLINDRECEIVE from POHEADER where POID = 1"), "1");
    // The order-line quantities take their defaults; the seeds and the Store type are there.
    EXPECT_TRUE(ColumnIsNotNull(*db->Query, "ORDERLINE", "QTYPR"));
    // The catalog keeps unquoted names in lower case, so orderline and qtypr must be written that
    // way here to match.
    EXPECT_EQ(db->Scalar("select column_default from information_schema.columns where table_name = 'orderline' and "
                         "column_name = 'qtypr'"),
              "0");
    EXPECT_EQ(db->Scalar("select string_agg(LOCATIONTYPEID || ' ' || LOCATIONTYPEDESC, ',') from LOCATIONTYPES "
                         "where upper(LOCATIONTYPEDESC) = 'STORE'"),
              "3 STORE");
    EXPECT_EQ(db->Scalar("select count(*) from STATUS where STATUSID in (1057, 1064)"), "2");
    EXPECT_TRUE(ProcedureExists(*db->Query, "SP_CREATEWAVEORDER"));
    EXPECT_TRUE(TableExists(*db->Query, "DUCONFIRM"));
    EXPECT_TRUE(TableExists(*db->Query, "HULINE_SS"));

    // Step 1 runs again as well, but its lines are cleared, so the empty memo speaks for step 2.
    runSteps();
    EXPECT_TRUE(db->Memo.isEmpty()) << db->Memo.join('\n').toStdString();
}

TEST_F(UpgradeStep2Test, AnEmptyPickedReadyQuantityNoLongerEndsTheRun)
{
    makeLegacy();
    // PostgreSQL refuses NOT NULL on a column that still holds a NULL. The step therefore has to
    // write 0 into this row before it sets the constraint.
    db->Exec("insert into ORDERHEADER (ORDERID, ORDERNO) values (1, 'O1');"
             "insert into ORDERLINE (ORDERLINEID, ORDERID, QTYPR) values (1, 1, NULL)");
    runSteps();
    EXPECT_TRUE(memoHas("ORDERLINE.QTYPR not null set"));
    EXPECT_EQ(db->Scalar("select QTYPR from ORDERLINE where ORDERLINEID = 1"), "0");
}

TEST_F(UpgradeStep2Test, TheWaveOrderTakesTheTaskLinesOfItsOrders)
{
    db = std::make_unique<TUpgradeDb>(TUpgradeDb::FromInstall, "wave");
    // Orders 11 and 12 share task 900 and destination D1, while order 13 has task 901 and must
    // stay out. The lines go in out of sequence, so a copy in insert order would give quantities
    // 5, 7, 3.
    db->Exec("insert into CLIENTS (CLIENTID, CLIENTNO, CLIENTNAME, CLIENTDESC) values (1, 'C1', 'One', 'x') "
             "on conflict do nothing;"
             "insert into ORDERTYPES (ORDERTYPEID, ORDERTYPENO, ORDERTYPEDESC) values (77, 'WAV', 'Wave') "
             "on conflict do nothing;"
             "insert into ORDERHEADER (ORDERID, CLIENTID, ORDERNO, DESTNO) values (11, 1, 'A', 'D1'), (12, 1, 'B', 'D1'),"
             " (13, 1, 'C', 'D9');"
             "insert into ORDERLINE (ORDERLINEID, ORDERID, LINENO, PRODUCTID, QTYORDERED, TASKID) values "
             "(101, 11, 1, NULL, 5, 900), (103, 12, 1, NULL, 7, 900), (102, 11, 2, NULL, 3, 900), (104, 13, 1, NULL, 9, 901)");
    // Called as a row source, as the order-processing screen does.
    db->Exec("select * from SP_CREATEWAVEORDER(900)");
    const QString id = db->Scalar("select ORDERID from ORDERHEADER where ORDERNO like 'W%'");
    // The id is pasted into the queries below, so an empty one would make them invalid SQL; the
    // case stops here instead.
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(db->Scalar("select ORDERNO || '|' || STATUSID || '|' || DESTNO || '|' || ORDERSOURCE from ORDERHEADER "
                         "where ORDERID = " + id),
              "W" + id + "|1400|D1|Internal");
    EXPECT_EQ(db->Scalar("select string_agg(LINENO || ':' || QTYORDERED || '/' || QTYNW || '/' || STATUSID, ',' order by "
                         "LINENO) from ORDERLINE where ORDERID = " + id),
              "1:5/5/1400,2:3/3/1400,3:7/7/1400");
    // Each source order points to the wave order it went into; order 13 keeps NULL, shown as a
    // dash.
    EXPECT_EQ(db->Scalar("select string_agg(ORDERID || '=' || coalesce(LASTWAVEORDERID::text, '-'), ',' order by "
                         "ORDERID) from ORDERHEADER where ORDERID in (11, 12, 13)"),
              "11=" + id + ",12=" + id + ",13=-");
}

TEST_F(UpgradeStep2Test, ACountedBinGetsItsStocktakeSession)
{
    db = std::make_unique<TUpgradeDb>(TUpgradeDb::FromInstall, "stkid");
    db->Exec("insert into BUILDINGS (BUILDINGID, BUILDINGNO) values (1, 'B1');"
             "insert into AREAS (AREAID, AREANO, BUILDINGID) values (1, 'A1', 1);"
             "insert into BINS (BINID, BINNO, AREAID, STATUSID) values (1, 'X1', 1, 1700), (2, 'X2', 1, 1700)");
    // Both bins start at 1700 and differ only in the new status, so the STKID of bin 1 comes from
    // the change to 1710 and not from any update of the status.
    db->Exec("update BINS set STATUSID = 1710 where BINID = 1; update BINS set STATUSID = 1720 where BINID = 2");
    EXPECT_FALSE(db->Scalar("select STKID from BINS where BINID = 1").isEmpty());
    EXPECT_TRUE(db->Scalar("select STKID from BINS where BINID = 2").isEmpty());
}

TEST_F(UpgradeStep2Test, ARouteUpdateKeepsItsArchiveTwinCurrent)
{
    db = std::make_unique<TUpgradeDb>(TUpgradeDb::FromInstall, "route");
    db->Exec("insert into BUILDINGS (BUILDINGID, BUILDINGNO) values (1, 'B1');"
             "insert into HUHEADER (HUID, HUNO, HUTYPEID) values (8, 'H8', 1);"
             "insert into HUROUTE (ROUTEID, ROUTENO, ROUTETYPEID, HUID, BUILDINGID, CREATEUID, JOBUID) "
             "values (5, 1, 100, 8, 1, 0, 3)");
    // The case never inserts an archive row itself. The insert of the route has already made one,
    // and this update must carry both changed fields over to it.
    db->Exec("update HUROUTE set JOBUID = 4, JOBPRIORITY = 2 where ROUTEID = 5");
    EXPECT_EQ(db->Scalar("select JOBUID || '|' || JOBPRIORITY from HUROUTEARCHIVE where ROUTEID = 5"), "4|2");
}

} // namespace
