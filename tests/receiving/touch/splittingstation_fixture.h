#pragma once
// A splitting station on a layout of its own: one building with the station's area and bin
// and a second area with a bin, an item of a client of its own, orders and tasks made per
// test. Shared by the service and the screen tests of the station.
#include "receiving/touch/uSplittingStation.h"
#include "stockfixture.h"

#include <string>
#include <vector>

namespace splitstationtest {

using stockfixture::scalarInt;
using testvalues::num;

class SplittingStationFixture : public stockfixture::StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        buildingId = building();
        stationArea = area(buildingId);
        stationBin = bin(stationArea);
        otherArea = area(buildingId);
        otherBin = bin(otherArea);
        itemA = item("SPLSTY");
    }

    void TearDown() override
    {
        if (!m_tasks.empty())
            testdb::exec("delete from tasks where taskid in (" + stockfixture::join(m_tasks) + ")");
        StockFixture::TearDown();
    }

    TSplitStationLocation station() const { return {buildingId, stationArea, stationBin}; }

    std::string skuOf(int itemId)
    {
        return testdb::scalar("select p.skuno from items i join productmaster p on p.productid = i.productid"
                              " where i.itemid = " +
                              num(itemId));
    }

    // A further item of the same product and customer, told apart by its attribute.
    int sameSKUItem(int itemId, const std::string &att1)
    {
        const int id = scalarInt("insert into items (itemid, productid, customerid, itematt1) select "
                                 "nextval('gen_itemid'), productid, customerid, '" +
                                 att1 + "' from items where itemid = " + num(itemId) + " returning itemid");
        m_items.push_back(id);
        return id;
    }

    void serialControlled(int itemId)
    {
        testdb::exec("update productmaster set serialcontrolled = 1 where productid = "
                     "(select productid from items where itemid = " +
                     num(itemId) + ")");
    }

    // An order with the number of lines asked; gives the order and fills the lines.
    int order(std::vector<int> &lines, int count = 1)
    {
        const int id = scalarInt("insert into orderheader (orderid, orderno) values (nextval('gen_orderid'), "
                                 "'SPO' || currval('gen_orderid')) returning orderid");
        m_orders.push_back(id);
        lines.clear();
        for (int i = 1; i <= count; ++i)
            lines.push_back(scalarInt("insert into orderline (orderlineid, orderid, lineno, qtyal, qtypr) values "
                                      "(nextval('gen_orderlineid'), " +
                                      num(id) + ", " + num(i) + ", 0, 0) returning orderlineid"));
        return id;
    }

    int task(const std::string &targetAreaList, int expediteAreaId = 0)
    {
        const int id = scalarInt("insert into tasks (taskid, allocatetypeid, targetareaidlist, expediteareaid) values "
                                 "(nextval('gen_taskid'), 1, '" +
                                 targetAreaList + "', " + (expediteAreaId ? num(expediteAreaId) : std::string("null")) +
                                 ") returning taskid");
        m_tasks.push_back(id);
        return id;
    }

    // A line allocated or pick ready for the order line under the task.
    int taskLine(int huId, int itemId, int qty, int statusId, int orderLineId, int taskId)
    {
        const int id = line(huId, itemId, qty, statusId, orderLineId);
        testdb::exec("update huline set taskid = " + num(taskId) + " where hulineid = " + num(id));
        return id;
    }

    // A storage HU with a number of its own in the bin, of the delivery and with notes.
    int storageHU(int binId, int deliveryId = 0, const std::string &notes = "")
    {
        const int id = hu(HUSpec{binId, 1, 0, {}, std::nullopt, deliveryId});
        if (!notes.empty())
            testdb::exec("update huheader set note1 = '" + notes + "1', note2 = '" + notes + "2', note3 = '" + notes +
                         "3' where huid = " + num(id));
        return id;
    }

    // A number no HU has yet.
    std::string freshHUNo() { return "SPLD" + num(scalarInt("select nextval('gen_huid')")); }

    int huIdOf(const std::string &huNo)
    {
        const int id = scalarInt("select coalesce(max(huid), 0) from huheader where huno = '" + huNo + "'");
        if (id > 0)
            track(id);
        return id;
    }

    int qtyOf(int huLineId)
    {
        return scalarInt("select coalesce(sum(unitqty), -1) from huline where hulineid = " + num(huLineId));
    }

    int buildingId = 0, stationArea = 0, stationBin = 0, otherArea = 0, otherBin = 0, itemA = 0;
    std::vector<int> m_tasks;
};

} // namespace splitstationtest
