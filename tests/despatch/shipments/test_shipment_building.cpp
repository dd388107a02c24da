/*
 * Tests taking DUs off a shipment, and what becomes of the shipment when its last DU goes. A test
 * makes its shipments with Shipment() and its DUs with DU(), calls TCShipmentBuilding or
 * TCShipments on them, and then reads huheader and shipments straight from the database. The
 * shipment ids gather in m_shipments, from which TearDown knows what to delete. The second test
 * runs a removal and a link at the same moment on two stations and checks that no DU is left
 * pointing at a deleted shipment.
 */
#include <gtest/gtest.h>

#include "despatch/shipments/uShipmentBuilding.h"
#include "orders/shipments/uShipments.h"
#include "stockfixture.h"
#include "workstations.h"

namespace {

using namespace stockfixture;

// DUs (HU type 4) with a line each, on shipments made per test; all removed afterwards.
class ShipmentBuilding : public StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        for (const char *key : {"DUSHIP_DUCONFIRMED", "DUSHIP_SINGLEDEST", "DUSHIP_SINGLEORDER", "DUSHIP_SINGLEHUB",
                                "CREATE_EMPTY_SHIPMENTS"})
            setKey(key, "0");
        testdb::exec("insert into couriers (courierid, couriername, courierdesc, createuid) values "
                     "(97187, 'SB one', 'SB one', 0) on conflict do nothing");
        m_bin = bin(area(building()));
        m_item = item();
    }

    void TearDown() override
    {
        // The DUs must be unlinked before their shipments are deleted, and the orders must let go
        // of the courier before the courier itself is deleted after the base class has cleaned up.
        const std::string ids = join(m_shipments);
        testdb::exec("update huheader set shipmentid = null where shipmentid in (" + ids + ");"
                     "delete from shipment_locations where shipmentid in (" + ids + ");"
                     "delete from shipments where shipmentid in (" + ids + ");"
                     "update orderheader set courierid = null where courierid = 97187");
        StockFixture::TearDown();
        testdb::exec("delete from couriers where courierid = 97187");
    }

    // The default, 1500, is the status in which a DU may still be taken off; the id is kept for
    // TearDown.
    int Shipment(int status = 1500)
    {
        const int id = scalarInt("insert into shipments (shipmentdesc, courierid, statusid) values ('SB', 97187, " +
                                 num(status) + ") returning shipmentid");
        m_shipments.push_back(id);
        return id;
    }

    // A DU on the shipment (0: on none) with one confirmed unit of an order of the courier.
    int DU(int shipment = 0)
    {
        // The order gets the same courier as the shipments, 97187, so DU and shipment match on it.
        const int ol = orderLine();
        testdb::exec("update orderheader set courierid = 97187 where orderid = (select orderid from orderline where"
                     " orderlineid = " + num(ol) + ")");
        const int du = hu(m_bin, 4);
        line(du, m_item, 1, 1320, ol);
        if (shipment)
            testdb::exec("update huheader set shipmentid = " + num(shipment) + " where huid = " + num(du));
        return du;
    }

    // 0 stands for no shipment, as it does in the argument of DU().
    int ShipmentOf(int du) { return scalarInt("select coalesce(shipmentid, 0) from huheader where huid = " + num(du)); }
    bool Exists(int shipment)
    {
        return scalarInt("select count(*) from shipments where shipmentid = " + num(shipment)) == 1;
    }

    int m_bin = 0, m_item = 0;
    std::vector<int> m_shipments;
};

// A DU leaves only a shipment still open; the emptied shipment goes with its last DU.
TEST_F(ShipmentBuilding, ADUIsTakenOffOnlyAnOpenShipment)
{
    // Refusal is both the expected text and the switch for the other checks: when it is empty the
    // DU must be off and the shipment gone, otherwise both must stand as they were.
    const struct {
        int Status;
        const char *Refusal;
    } cases[] = {{1500, ""}, {1525, "Shipment not open. Cannot remove."}, {1550, "Shipment not open. Cannot remove."}};
    for (const auto &c : cases) {
        const int s = Shipment(c.Status);
        const int du = DU(s);
        const QString refusal = failureOf([&] {
            // When RemoveDU fails, control leaves the lambda before Commit, so nothing of the
            // attempt is kept.
            TQueryTransaction t = StartQueryTransaction(*query, false);
            TCShipmentBuilding(*core, *query).RemoveDU(du, s);
            t.Commit();
        });
        EXPECT_EQ(refusal, QString::fromLatin1(c.Refusal)) << c.Status;
        EXPECT_EQ(ShipmentOf(du), *c.Refusal ? s : 0) << c.Status;
        EXPECT_EQ(Exists(s), *c.Refusal != 0) << c.Status;
    }
}

// One station takes the last DU off while another links a DU to the same shipment: the
// shipment is deleted only when it is really left empty, never under a new DU.
TEST_F(ShipmentBuilding, TwoWorkstationsEmptyingAndFillingOneShipmentLeaveNoDUOnAShipmentThatIsGone)
{
    // Which station gets in first is a matter of timing, so the race is run ten times, on a new
    // shipment and new DUs.
    for (int round = 0; round < 10; ++round) {
        const int s = Shipment();
        const int last = DU(s);
        const int next = DU();
        TPgQuery gate(query->Connection(), nullptr);
        const std::vector<QString> outcomes =
            workstations::RunAtOnce(gate, 2, kUser, [&](int station, TCore &c, TPgQuery &q) {
                if (station == 0)
                    TCShipments(c, q).AddDUToShipment(next, s);
                else
                    TCShipmentBuilding(c, q).RemoveDU(last, s);
            });
        EXPECT_GE(workstations::Commits(outcomes), 1)
            << round << " " << outcomes[0].toStdString() << " / " << outcomes[1].toStdString();
        // The removal must succeed in either order; just the link may fail, when the shipment went
        // first.
        EXPECT_EQ(ShipmentOf(last), 0) << round;
        // Counts the new DU if its shipment id has no shipment behind it. A DU left without a
        // shipment, or linked to one that exists, gives 0.
        EXPECT_EQ(scalarInt("select count(*) from huheader h where h.huid = " + num(next) + " and h.shipmentid is not null"
                            " and not exists (select 1 from shipments x where x.shipmentid = h.shipmentid)"),
                  0)
            << round;
        testdb::exec("update huheader set shipmentid = null where huid = " + num(next));
    }
}

} // namespace
