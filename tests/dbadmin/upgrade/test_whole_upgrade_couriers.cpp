/*
 * Upgrades a legacy database that lacks the courier bins and checks that a single run both creates
 * the couriers and turns the courier names of orders and shipments into keys. A second run must
 * then find nothing left to do.
 */
#include "wholeupgrade.h"

namespace {

using namespace wholeupgrade;

// Empty on purpose: it gives the test a suite name of its own while the snapshots and helpers are
// inherited.
class WholeUpgradeCouriersTest : public WholeUpgradeTest
{
};

// The couriers of a site without the bins the step's seeds name come with the seed rows;
// the same run converts the orders' and shipments' courier names to them.
TEST_F(WholeUpgradeCouriersTest, OneRunOnALegacySiteWithoutTheCourierBinsConvertsEveryCourier)
{
    TUpgradeDb db(TUpgradeDb::FromInstall, "wholeb");
    MakeLegacyDatabase(db, false);
    db.Exec("insert into CLIENTS (CLIENTID, CLIENTNO, CLIENTNAME, CLIENTDESC) values (1, 'C1', 'One', 'x') "
            "on conflict do nothing;"
            "insert into ORDERHEADER (ORDERID, ORDERNO, CLIENTID, COURIERNAME) values (1, 'O1', 1, 'SUN'), "
            "(2, 'O2', 1, 'OTHER');"
            "insert into SHIPMENTS (SHIPMENTID, COURIERNAME) values (1, 'OTHER')");
    const QString failure = ExceptionMessage([&] { db.Upgrade()->Run(); });
    ASSERT_EQ(failure, "") << db.Memo.join('\n').toStdString();
    EXPECT_EQ(db.Scalar("select string_agg(COURIERID::text, ',' order by ORDERID) from ORDERHEADER"), "1,2");
    EXPECT_EQ(db.Scalar("select COURIERID from SHIPMENTS where SHIPMENTID = 1"), "2");
    EXPECT_FALSE(ColumnExists(*db.Query, "ORDERHEADER", "COURIERNAME"));
    EXPECT_FALSE(ColumnExists(*db.Query, "SHIPMENTS", "COURIERNAME"));
    // A null BINID prints as "-", so "SUN-,OTHER-" means two couriers, in key order, both without
    // a bin.
    EXPECT_EQ(
        db.Scalar("select string_agg(COURIERNAME || coalesce(BINID::text, '-'), ',' order by COURIERID) from COURIERS"),
        "SUN-,OTHER-");
    // Exactly one: the type must be neither missing nor added twice.
    EXPECT_EQ(db.Scalar("select count(*) from LOCATIONTYPES where upper(LOCATIONTYPEDESC) = 'STORE'"), "1");
    expectTarget(db, true);
    EXPECT_EQ(run(db), (QStringList{WholeRule, "Completed in", WholeRule}));
}

} // namespace
