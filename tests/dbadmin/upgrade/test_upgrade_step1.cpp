/*
 * Runs step 1 of the database upgrade and checks the schema, the converted data and the memo lines
 * it leaves behind. The cases on old data call makeLegacy, plant or remove rows with db->Exec,
 * call runStep and read the result back with Scalar and the schema probes. The rows have to be in
 * place before runStep, because the conversions work on what they find. The memo holds the lines
 * of the latest runStep alone, so a second run can be compared with an exact list.
 */
#include <gtest/gtest.h>

#include "core/db/uSchemaProbes.h"
#include "legacyfixture.h"
#include "testhelpers.h"

namespace {

TEST_F(UpgradeStep1Test, OnAFreshDatabaseTheStepChangesNothing)
{
    db = std::make_unique<TUpgradeDb>(TUpgradeDb::FromInstall, "step1f");
    runStep();
    EXPECT_TRUE(db->Memo.isEmpty()) << db->Memo.join('\n').toStdString();
    EXPECT_EQ(db->Steps, QStringList{"Validating database structure..."}) << db->Steps.join('|').toStdString();

    // And so does the whole run with the target pass.
    db->Memo.clear();
    db->Upgrade()->Run();
    // The run time differs from run to run, so WithoutDuration takes it out before the exact
    // comparison. Only the closing banner may remain, which means no step reported a change.
    EXPECT_EQ(WithoutDuration(db->Memo), (QStringList{QString(24, '='), "Completed in", QString(24, '=')}));
}

TEST_F(UpgradeStep1Test, CourierNamesBecomeIdsAndAnUnknownNameKeepsItsColumn)
{
    makeLegacy();
    // One order has a known name, one an unknown name and one none, while the shipments have a
    // known name and an empty one. Only the unknown name holds a column back: SHIPMENTS still
    // loses its COURIERNAME although shipment 2 matches no courier.
    db->Exec("insert into ORDERHEADER (ORDERID, ORDERNO, COURIERNAME) values (1, 'O1', 'SUN'), (2, 'O2', 'NOSUCH'), "
             "(3, 'O3', NULL);"
             "insert into SHIPMENTS (SHIPMENTID, COURIERNAME) values (1, 'OTHER'), (2, '')");
    runStep();
    EXPECT_TRUE(memoHas("COURIERS table created"));
    EXPECT_TRUE(memoHas("SHIPMENTS table updated with FK CourierID"));
    EXPECT_TRUE(memoHas("COURIERS entity completed"));
    EXPECT_TRUE(memoHas("ORDERHEADER.COURIERNAME kept: no courier named NOSUCH"));
    EXPECT_FALSE(memoHas("ORDERHEADER table updated with FK CourierID"));
    EXPECT_EQ(db->Scalar("select string_agg(COURIERNAME || '=' || COURIERID, ',' order by COURIERID) from COURIERS"),
              "SUN=1,OTHER=2");
    EXPECT_EQ(db->Scalar("select string_agg(coalesce(COURIERID::text, '-'), ',' order by ORDERID) from ORDERHEADER"), "1,-,-");
    EXPECT_EQ(db->Scalar("select string_agg(coalesce(COURIERID::text, '-'), ',' order by SHIPMENTID) from SHIPMENTS"), "2,-");
    EXPECT_TRUE(ColumnExists(*db->Query, "ORDERHEADER", "COURIERNAME"));
    EXPECT_FALSE(ColumnExists(*db->Query, "SHIPMENTS", "COURIERNAME"));
    EXPECT_TRUE(ConstraintExists(*db->Query, "FK_ORDERHEADER_4"));
    EXPECT_TRUE(ConstraintExists(*db->Query, "FK_SHIPMENTS_4"));

    // Named again, the order is converted on the next run and the name goes.
    db->Exec("update ORDERHEADER set COURIERNAME = 'OTHER' where ORDERID = 2");
    runStep();
    // Comparing the whole memo also proves that the courier table and the shipments are not
    // converted a second time.
    EXPECT_EQ(db->Memo, QStringList{"ORDERHEADER table updated with FK CourierID"});
    EXPECT_EQ(db->Scalar("select COURIERID from ORDERHEADER where ORDERID = 2"), "2");
    EXPECT_FALSE(ColumnExists(*db->Query, "ORDERHEADER", "COURIERNAME"));
}

TEST_F(UpgradeStep1Test, NoCouriersAreSeededWithoutTheirBins)
{
    makeLegacy();
    // OTHER is seeded only when this bin exists, so removing the bin leaves SUN as the single
    // courier.
    db->Exec("delete from BINS where BINID = 17624");
    runStep();
    EXPECT_EQ(db->Scalar("select string_agg(COURIERNAME, ',') from COURIERS"), "SUN");
}

TEST_F(UpgradeStep1Test, MovementsTakeTheOrderOfTheirLine)
{
    makeLegacy();
    db->Exec("insert into ORDERHEADER (ORDERID, ORDERNO) values (7, 'O7');"
             "insert into ORDERLINE (ORDERLINEID, ORDERID) values (70, 7);"
             "insert into MOVEMENTS (TRANID, TRANDATE, ORDERLINEID) values (1, now(), 70), (2, now(), 0), "
             "(3, now(), 999), (4, now(), NULL)");
    runStep();
    EXPECT_EQ(db->Scalar("select string_agg(TRANID || ':' || coalesce(ORDERID::text, '-') || ':' || "
                         "coalesce(ORDERLINEID::text, '-'), ',' order by TRANID) from MOVEMENTS"),
              "1:7:70,2:-:-,3:-:999,4:-:-");
    const int from = int(db->Memo.indexOf("Updating movement records..."));
    ASSERT_GE(from, 0);
    EXPECT_EQ(db->Memo.mid(from, 3),
              (QStringList{"Updating movement records...", "Could not update tranid 3", "Updated 3 movement records"}));
}

TEST_F(UpgradeStep1Test, WithoutTheSunPrefixNothingIsNumberedAndSeedRowsKeepTheirTexts)
{
    makeLegacy();
    db->Exec("insert into ORDERHEADER (ORDERID, ORDERNO, STATUSID) values (9, 'O9', 1450);"
             "insert into HUHEADER (HUID, HUNO, HUTYPEID, TRACKINGID) values (1, 'HU1', 1, 5);"
             "insert into HUARCHIVE (HUID, HUNO, HUTYPEID, TRACKINGID) values (2, 'HU2', 1, 6);"
             "update STATUS set STATUSDESC = 'Site text ' || STATUSID where STATUSID in (1063, 1105, 1307, 1308, 1700, 1071)");
    // Proves that the six status rows exist before the step, otherwise the same count afterwards
    // would say nothing about kept texts.
    ASSERT_EQ(db->Scalar("select count(*) from STATUS where STATUSDESC like 'Site text %'"), "6");
    runStep();
    EXPECT_TRUE(ColumnExists(*db->Query, "ORDERHEADER", "COURIERREF"));
    EXPECT_TRUE(ColumnExists(*db->Query, "HUHEADER", "TRACKINGNO"));
    EXPECT_FALSE(ColumnExists(*db->Query, "HUARCHIVE", "TRACKINGNO"));
    EXPECT_EQ(db->Scalar("select count(*) from ORDERHEADER where COURIERREF is not null"), "0");
    EXPECT_FALSE(memoHas("ORDERHEADER.COURIERREF historic data updated"));
    EXPECT_FALSE(memoHas("HUHEADER.TRACKINGNO historic data updated"));
    // The starting line is written even without a prefix; only the closing "historic data updated"
    // line depends on numbers being given.
    EXPECT_TRUE(memoHas("HUHEADER.TRACKINGNO updating historic data with TrackingNo. This may take some time..."));
    EXPECT_EQ(db->Scalar("select count(*) from STATUS where STATUSDESC like 'Site text %'"), "6");
}

} // namespace
