/*
 * Runs upgrade steps 1 to 3 and checks what step 3 converts, then tries its triggers on an
 * installed database. The conversion cases go through runSteps, which clears the memo just before
 * step 3 so that only its lines are compared. The trigger cases do not run the steps: they plant
 * linked rows, change one and read the effect from the other tables. Rows are planted before the
 * steps where keys or types are retrofitted, since an empty table would not show whether values
 * survive.
 */
#include <gtest/gtest.h>

#include "core/db/uSchemaProbes.h"
#include "legacyfixture.h"
#include "testhelpers.h"

namespace {

// Holds one database per case. The case has to create it, through makeLegacy or directly, before
// runSteps uses it.
class UpgradeStep3Test : public ::testing::Test
{
protected:
    void makeLegacy()
    {
        db = std::make_unique<TUpgradeDb>(TUpgradeDb::FromInstall, "step3");
        MakeLegacyDatabase(*db);
    }
    // Steps 1 to 3 in order, the memo of step 3 kept.
    void runSteps()
    {
        // One upgrade object carries the three steps, in order, because step 3 expects the schema
        // the first two leave.
        auto u = db->Upgrade();
        u->RunStep(UpgradeStepRows(1));
        u->RunStep(UpgradeStepRows(2));
        db->Memo.clear();
        u->RunStep(UpgradeStepRows(3));
        // Checks that step 3 has closed its transaction, so the queries that follow read committed
        // data.
        EXPECT_FALSE(db->Db.InTransaction());
    }
    bool memoHas(const QString &line) const { return db->Memo.contains(line); }

    std::unique_ptr<TUpgradeDb> db;
};

TEST_F(UpgradeStep3Test, OnAFreshDatabaseTheStepWritesNothing)
{
    db = std::make_unique<TUpgradeDb>(TUpgradeDb::FromInstall, "step3f");
    runSteps();
    EXPECT_TRUE(db->Memo.isEmpty()) << db->Memo.join('\n').toStdString();
}

TEST_F(UpgradeStep3Test, TheLegacyFixtureIsConvertedAndASecondRunWritesNothing)
{
    makeLegacy();
    // The export marks 7 and -1 show that a negative value also survives the type change. The
    // three duration rows and two workstations have no key yet, so the step must number existing
    // rows.
    db->Exec("insert into TRANSFERHEADER (TRANSFERID, INSTRUCTIONNO, TRANSFERTYPE, STATUSID, EXPORTID) "
             "values (1, 'T1', 'X', 1901, 7), (2, 'T2', 'X', 1901, -1);"
             "insert into FUNCTION_DURATIONS (FUNCTIONDESC, TICKS, UID) values ('a', 1, 0), ('b', 2, 0), ('c', 3, 0);"
             "insert into WORKSTATION_SETUP (PCNAME) values ('PC1'), ('PC2')");
    runSteps();
    const QString memo = db->Memo.join('\n');
    // The unit rule moves on twice in one run.
    const QStringList chain = {"HUHEADER.HUHEADER_BU0 trigger dropped", "Trigger HUHEADER.HUHEADER_BU1 created",
                               "HUHEADER.HUHEADER_BU1 trigger dropped", "HUHEADER.HUHEADER_BU2 trigger created"};
    // Starting at -1 makes a missing line fail as well: indexOf then returns -1, which is not
    // greater. Each line found raises the bar for the next, so the four must appear in this order
    // and not merely exist.
    qsizetype at = -1;
    for (const QString &line : chain) {
        const qsizetype next = db->Memo.indexOf(line);
        EXPECT_GT(next, at) << line.toStdString() << "\n" << memo.toStdString();
        at = next;
    }
    // Both earlier forms must be gone, or the table would apply an old unit rule beside the
    // current one.
    EXPECT_FALSE(TriggerExists(*db->Query, "HUHEADER_BU0"));
    EXPECT_FALSE(TriggerExists(*db->Query, "HUHEADER_BU1"));
    EXPECT_TRUE(TriggerExists(*db->Query, "HUHEADER_BU"));
    // Zones count per unit and users.
    EXPECT_TRUE(memoHas("Field ZONES.PROCESSTIME renamed to PROCESSTIMEPERHU"));
    EXPECT_TRUE(ColumnExists(*db->Query, "ZONES", "USERCOUNT"));
    // The export mark becomes an integer with every value kept.
    EXPECT_EQ(GetColumnType(*db->Query, "TRANSFERHEADER", "EXPORTID"), "int4");
    EXPECT_EQ(db->Scalar("select string_agg(EXPORTID::text, ',' order by TRANSFERID) from TRANSFERHEADER"), "7,-1");
    // Notes of another length become 100; one of 100 is left alone.
    EXPECT_EQ(GetColumnLength(*db->Query, "HUHEADER", "NOTE2"), 100);
    EXPECT_EQ(GetColumnLength(*db->Query, "STOCKADJUSTMENTS", "NOTE3"), 100);
    EXPECT_TRUE(memoHas("HUHEADER.NOTE2 field resized"));
    // This note already has length 100, so a resize line for it would mean the step alters columns
    // without need.
    EXPECT_FALSE(memoHas("HUHEADER.NOTE1 field resized"));
    // Key retrofits: every row its own key, a new row the next one.
    EXPECT_EQ(db->Scalar("select count(distinct LOGID) from FUNCTION_DURATIONS"), "3");
    EXPECT_TRUE(ColumnIsNotNull(*db->Query, "FUNCTION_DURATIONS", "LOGID"));
    EXPECT_TRUE(ConstraintExists(*db->Query, "PK_FUNCTION_DURATIONS"));
    // The highest key is read before the insert. The new row must get top + 1, which shows that
    // numbering continues after the keys given to old rows; a restart at 1 would collide with
    // them.
    const int top = db->Scalar("select max(ID) from WORKSTATION_SETUP").toInt();
    db->Exec("insert into WORKSTATION_SETUP (PCNAME) values ('PC3')");
    EXPECT_EQ(db->Scalar("select ID from WORKSTATION_SETUP where PCNAME = 'PC3'").toInt(), top + 1);
    EXPECT_EQ(db->Scalar("select count(distinct ID) from WORKSTATION_SETUP"), "3");
    EXPECT_TRUE(ConstraintExists(*db->Query, "PK_SERVERSTATUS"));
    EXPECT_TRUE(memoHas("WORKSTATION_SETUP.ID set as the primary key")) << memo.toStdString();
    // The bin lists are wider and bin history is still written.
    EXPECT_EQ(GetColumnLength(*db->Query, "BINS", "RPLSOURCEAREANOLIST"), 500);
    EXPECT_TRUE(memoHas("BINS_HISTORY.RPLSOURCEAREAIDLIST field resized to 500"));
    // The history table takes copies of the bin lists, so it has to be as wide as BINS or a long
    // list could not be stored. One call must add exactly one row.
    const QString before = db->Scalar("select count(*) from BINS_HISTORY");
    db->Exec("select SP_INSERTBINSHISTORY003(17623, 0, 'Edit')");
    EXPECT_EQ(db->Scalar("select count(*) from BINS_HISTORY").toInt(), before.toInt() + 1);
    EXPECT_TRUE(TableExists(*db->Query, "DUCOUNTERRORDATALINE"));
    EXPECT_TRUE(TableExists(*db->Query, "FAULTCODES"));

    runSteps();
    EXPECT_TRUE(db->Memo.isEmpty()) << db->Memo.join('\n').toStdString();
}

TEST_F(UpgradeStep3Test, TheStepsTriggersGuardTheirRows)
{
    db = std::make_unique<TUpgradeDb>(TUpgradeDb::FromInstall, "step3t");
    // Shipment 1 has an adjustment with reason 300 and shipment 2 has none, so the two deletes
    // show both sides of the guard.
    db->Exec("insert into BUILDINGS (BUILDINGID, BUILDINGNO) values (1, 'B1');"
             "insert into AREAS (AREAID, AREANO, BUILDINGID) values (1, 'A1', 1);"
             "insert into BINS (BINID, BINNO, AREAID) values (1, 'X1', 1);"
             "insert into SHIPMENTS (SHIPMENTID) values (1), (2);"
             "insert into STOCKADJUSTMENTS (TRANID, TRANDATE, SHIPMENTID, REASONID) values (1, now(), 1, 300)");
    // A shipment with a shipment adjustment stays.
    EXPECT_EQ(ExceptionMessage([&] { db->Exec("delete from SHIPMENTS where SHIPMENTID = 1"); }),
              "Cannot delete shipment - adjustment transactions found.");
    db->Exec("delete from SHIPMENTS where SHIPMENTID = 2");
    // A closed purchase order updated again keeps its close date and export mark.
    db->Exec("insert into CLIENTS (CLIENTID, CLIENTNO, CLIENTNAME, CLIENTDESC) values (1, 'C1', 'One', 'x') on conflict do nothing;"
             "insert into POHEADER (POID, PONO, CLIENTID, STATUSID) values (1, 'P1', 1, 1020)");
    // Moving from 1020 to 1021 closes the order: the trigger sets CLOSEDATE and puts -1 in
    // EXPORTID.
    db->Exec("update POHEADER set STATUSID = 1021 where POID = 1");
    const QString closed = db->Scalar("select CLOSEDATE::text || '|' || EXPORTID from POHEADER where POID = 1");
    EXPECT_TRUE(closed.endsWith("|-1")) << closed.toStdString();
    // EXPORTID goes to 0 while the status stays 1021. The next update touches only REF2, so the
    // trigger must see that the order was closed before and leave both fields alone. Otherwise the
    // mark would return to -1 and the date would move.
    db->Exec("update POHEADER set EXPORTID = 0, REF1 = 'x' where POID = 1");
    db->Exec("update POHEADER set REF2 = 'y' where POID = 1");
    // section takes the part before the first bar, the original close date, and joins it to the
    // new mark 0.
    EXPECT_EQ(db->Scalar("select CLOSEDATE::text || '|' || EXPORTID from POHEADER where POID = 1"),
              closed.section('|', 0, 0) + "|0");
}

TEST_F(UpgradeStep3Test, ALineJobChangeIsKeptOnlyForOrderLines)
{
    db = std::make_unique<TUpgradeDb>(TUpgradeDb::FromInstall, "step3j");
    db->Exec("insert into CLIENTS (CLIENTID, CLIENTNO, CLIENTNAME, CLIENTDESC) values (1, 'C1', 'One', 'x') on conflict do nothing;"
             "insert into ORDERHEADER (ORDERID, ORDERNO, CLIENTID) values (1, 'O1', 1);"
             "insert into CUSTOMERS (CUSTOMERID, CLIENTID, CUSTOMERNO, CUSTOMERDESC) values (1, 1, 'C1', 'x');"
             "insert into PRODUCTMASTER (PRODUCTID, SKUNO, STYLENO) values (1, 'S1', 'S');"
             "insert into ITEMS (ITEMID, PRODUCTID, CUSTOMERID) values (1, 1, 1);"
             "insert into ORDERLINE (ORDERLINEID, ORDERID) values (1, 1);"
             "insert into HUHEADER (HUID, HUNO, HUTYPEID) values (1, 'H1', 1);"
             "insert into HULINE (HULINEID, HUID, ITEMID, UNITQTY, ORDERLINEID) values (1, 1, 1, 1, 1), (2, 1, 1, 1, NULL)");
    db->Exec("update HULINE set JOBUID = 0 where HULINEID in (1, 2)");
    // Both lines were updated, but history has one row. Its ORDERID is not in HULINE's planted
    // data; it is reached through the order line, giving 1:1.
    EXPECT_EQ(db->Scalar("select string_agg(HULINEID || ':' || ORDERID, ',') from HULINEJOBHISTORY"), "1:1");
}

TEST_F(UpgradeStep3Test, AWeightChangeCallsOnlyAServiceLevelFunctionOfTheFamily)
{
    db = std::make_unique<TUpgradeDb>(TUpgradeDb::FromInstall, "step3s");
    // The first function logs the unit id and the second logs it negated, so a call to the wrong
    // one would show as -1. Unit 1 has type 4 and unit 2 has type 1; only type 4 may lead to a
    // call.
    db->Exec("create table ZZ_CALLS (HUID integer);"
             "create function SP_SETDUSERVICELEVEL_ZZTEST(ihuid integer) returns void language sql as "
             "$$ insert into ZZ_CALLS values (ihuid) $$;"
             "create function ZZ_OTHER(ihuid integer) returns void language sql as $$ insert into ZZ_CALLS values (-ihuid) $$;"
             "insert into HUHEADER (HUID, HUNO, HUTYPEID) values (1, 'D1', 4), (2, 'S2', 1);"
             "delete from SYSTEMKEYS where KEY_NAME = 'SERVICELEVEL_PROCEDURE'");
    // Each row gives the setting, the unit to update and the ids expected in ZZ_CALLS afterwards,
    // with an empty text for no call. The row holding a second statement must match no function;
    // if it were executed, ZZ_CALLS would be gone and the check would fail.
    const struct {
        const char *setting;
        int huid;
        const char *calls;
    } cases[] = {
        {"SP_SETDUSERVICELEVEL_ZZTEST", 2, ""},  // not a despatch unit
        {"", 1, ""},                             // empty setting
        {"ZZ_OTHER", 1, ""},                     // outside the family
        {"SP_SETDUSERVICELEVEL_ZZTEST; drop table ZZ_CALLS", 1, ""},
        {"sp_setduservicelevel_zztest", 1, "1"}, // as the server keeps unquoted names
    };
    int weight = 1;
    for (const auto &c : cases) {
        // Clears the log and the setting, so that no case sees a call or a key from the one
        // before.
        db->Exec("delete from ZZ_CALLS; delete from SYSTEMKEYS where KEY_NAME = 'SERVICELEVEL_PROCEDURE'");
        // The setting goes in as a parameter, so its text, semicolon included, is stored
        // unchanged.
        RunSQL(*db->Read, "insert into SYSTEMKEYS (KEY_NAME, KEY_TYPE, KEY_VALUE) values ('SERVICELEVEL_PROCEDURE', "
                          "'General', :V)", {{"V", QString::fromLatin1(c.setting)}});
        db->Read->Close();
        // The weight is raised before use, giving 2 to 6 over the five cases, so each update is a
        // real change of weight.
        db->Exec(QStringLiteral("update HUHEADER set HUWEIGHT = %1 where HUID = %2").arg(++weight).arg(c.huid));
        // string_agg gives NULL when there are no rows, and coalesce turns that into the empty
        // text the cases expect.
        EXPECT_EQ(db->Scalar("select coalesce(string_agg(HUID::text, ','), '') from ZZ_CALLS"), c.calls) << c.setting;
    }
}

} // namespace
