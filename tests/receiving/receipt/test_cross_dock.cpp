/*
 * Runs TCCrossDock on a delivery whose received units were announced for particular orders, and
 * checks what it books, says and undoes. A test creates orders with order() and orderLine(), puts
 * matching stock on the delivery with unit(), and calls run(), which connects the progress and
 * target callbacks and allocates. The results are then read back as short "status/line" texts.
 * Stock is tied to an order by the order number on the announced unit and the line number on its
 * intake line, so both have to agree with the order for an allocation to succeed.
 */
#include "stockfixture.h"

#include "scriptedmessages.h"
#include "testhelpers.h"

#include "receiving/receipt/uCrossDock.h"

namespace cross_dock_test {

using stockfixture::join;
using stockfixture::scalarInt;

// Holds one cross dock notice with one delivery, which the units of a test share. A test that runs
// the allocation several times must therefore take the earlier units out of the delivery itself.
class CrossDock : public stockfixture::StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        setKey("DELACCEPT_XDOCKASKROUTE", std::nullopt);
        setKey("DELACCEPT_XDOCKAREATYPE", std::nullopt);
        // The allocation finds this type by its description XDOCK. The fixed id lets order() refer
        // to it without a lookup.
        testdb::exec("insert into ordertypes (ordertypeid, ordertypeno, ordertypedesc) values (9581, 'XDK', 'XDOCK')");
        b = building();
        recvArea = area(b);
        recvBin = bin(recvArea);
        itemA = item("XDA");
        itemB = item("XDB");
        // One client owns both items, the notice and the orders.
        client = scalarInt("select c.clientid from customers c join items i on i.customerid = c.customerid "
                           "where i.itemid = " + num(itemA));
        testdb::exec("update items set customerid = (select customerid from items where itemid = " + num(itemA)
                     + ") where itemid = " + num(itemB));
        poId = scalarInt("insert into poheader (poid, pono, clientid, statusid) values (nextval('gen_poid'), "
                         "'XDPO' || currval('gen_poid'), " + num(client) + ", 1020) returning poid");
        m_pos.push_back(poId);
        // The isxdock value of 1 opens the way to the allocation; with 0 the run ends without a
        // message.
        asnId = scalarInt("insert into asnheader (asnid, asnno, clientid, isxdock, statusid) values "
                          "(nextval('gen_asnid'), 'XDASN' || currval('gen_asnid'), " + num(client)
                          + ", 1, 1023) returning asnid");
        m_asns.push_back(asnId);
        deliveryId = scalarInt("insert into deliveryheader (deliveryid, poid, asnid, statusid) values "
                               "(nextval('gen_deliveryid'), " + num(poId) + ", " + num(asnId)
                               + ", 1042) returning deliveryid");
        m_deliveries.push_back(deliveryId);

        // Movement rows carry this user as tranuid, which the tests compare with.
        core->User().FUID = kUser;
        // The texts go into one list, with markers for start and close, so a test can check their
        // order in a single comparison. Announced and taken steps are kept apart in steps_ and
        // stepped.
        progress.Start = [this](const QString &caption, int steps) {
            steps_ = steps;
            shown.append(QStringLiteral("start:") + caption);
        };
        progress.Message = [this](const QString &text) { shown.append(text); };
        progress.Step = [this] { ++stepped; };
        progress.Close = [this] { shown.append(QStringLiteral("close")); };
    }

    // Goes from the rows that refer to others down to the headers: movements and order lines
    // before orders, journal and intake lines before the delivery, the delivery before its order
    // and notice.
    void TearDown() override
    {
        testdb::exec("delete from asnhuheader where asnid = " + num(asnId));
        // The orders hold the client the base removes.
        testdb::exec("delete from movements where orderid in (" + join(m_orders) + ")");
        testdb::exec("delete from orderline where orderid in (" + join(m_orders) + ")");
        testdb::exec("delete from orderheader where orderid in (" + join(m_orders) + ")");
        // These orders are gone by now, so the base teardown gets an empty list.
        m_orders.clear();
        testdb::exec("delete from deliveryline where deliveryid = " + num(deliveryId));
        testdb::exec("delete from intakeline where poid = " + num(poId));
        testdb::exec("delete from deliveryheader where deliveryid = " + num(deliveryId));
        testdb::exec("delete from poheader where poid = " + num(poId));
        testdb::exec("delete from asnheader where asnid = " + num(asnId));
        StockFixture::TearDown();
        // Orders refer to the type, so it can go once they have been deleted.
        testdb::exec("delete from ordertypes where ordertypeid = 9581");
    }

    // The number is stored as given, not made unique, because the allocation looks orders up by
    // it. A test that uses a number again has to rename the earlier order.
    int order(const std::string &orderNo, int statusId = 1410)
    {
        const int id = scalarInt("insert into orderheader (orderid, orderno, clientid, ordertypeid, statusid) values "
                                 "(nextval('gen_orderid'), '" + orderNo + "', " + num(client) + ", 9581, "
                                 + num(statusId) + ") returning orderid");
        m_orders.push_back(id);
        return id;
    }

    // Order lines hold a product, not an item, so the product is looked up from the item. The
    // quantity becomes both ordered and qtynw: a line for 5 starts as "5/0" in orderLineRow().
    int orderLine(int orderId, int lineNo, int itemId, int qtyNW)
    {
        return scalarInt("insert into orderline (orderlineid, orderid, lineno, productid, qtyordered, qtynw) values "
                         "(nextval('gen_orderlineid'), " + num(orderId) + ", " + num(lineNo)
                         + ", (select productid from items where itemid = " + num(itemId) + "), " + num(qtyNW) + ", "
                         + num(qtyNW) + ") returning orderlineid");
    }

    // A received unit of an announced unit for the order, with one line per item (its
    // intake line numbered as given) and the journal rows that booked them.
    struct Unit
    {
        int huId = 0;
        // The same number as the received unit, since unit() announces it under the number hu()
        // gave it.
        std::string asnHUNo;
        // Ids of the unit's stock lines, in the order of the contents passed to unit().
        std::vector<int> lines;
    };
    // Each content is an item, an order line number as text, and a quantity. {{itemA, "1", 4},
    // {itemB, "2", 1}} gives one unit with two intake lines, two journal rows and two stock lines
    // of 4 and 1.
    Unit unit(const std::string &orderNo, const std::vector<std::tuple<int, std::string, int>> &contents)
    {
        Unit u;
        u.huId = hu(HUSpec{recvBin, 1, 0, "XDP1", std::nullopt, deliveryId, 1053});
        u.asnHUNo = huNo(u.huId);
        // The announced unit carries the order number, and the intake lines below reach it through
        // asnhuid.
        const int asnHU = scalarInt("insert into asnhuheader (asnhuid, asnhuno, asnid, xdock_orderno) values "
                                    "(nextval('gen_asnhuid'), '" + u.asnHUNo + "', " + num(asnId) + ", '" + orderNo
                                    + "') returning asnhuid");
        for (const auto &[itemId, lineNo, qty] : contents) {
            const int intake = scalarInt("insert into intakeline (intakelineid, poid, asnid, asnhuid, deliveryid, itemid, "
                                         "intakelineno, orderedqty, receivedqty, stackedqty, stagedqty, statusid) values "
                                         "(nextval('gen_intakelineid'), " + num(poId) + ", " + num(asnId) + ", "
                                         + num(asnHU) + ", " + num(deliveryId) + ", " + num(itemId) + ", '" + lineNo
                                         + "', " + num(qty) + ", " + num(qty) + ", " + num(qty) + ", " + num(qty)
                                         + ", 1030) returning intakelineid");
            // The journal row connects the delivery with the unit. Deleting it takes the unit out
            // of later runs, which the tests with several rounds rely on.
            testdb::exec("insert into deliveryline (deliveryid, intakelineid, trantypeid, huid, huno, itemid, "
                         "receivedqty, stackedqty, stagedqty) values (" + num(deliveryId) + ", " + num(intake)
                         + ", 104, " + num(u.huId) + ", '" + u.asnHUNo + "', " + num(itemId) + ", " + num(qty) + ", "
                         + num(qty) + ", " + num(qty) + ")");
            // Status 1070 is the available stock that the allocation accepts; a line in 1063 is
            // refused.
            u.lines.push_back(line(u.huId, itemId, qty, 1070));
        }
        return u;
    }

    // Builds a fresh TCCrossDock for each call, so what carries over between two runs is the
    // database and the recording members. The outcome is judged by messages and rows.
    void run()
    {
        TCCrossDock crossDock(*core, *query);
        crossDock.Progress = progress;
        crossDock.OnSelectTarget = [this](int areaTypeId, TCrossDockTarget &target) {
            // Noted before the answer is given, so a declined question leaves a trace too. The
            // value 0 means that no target was asked for.
            askedAreaType = areaTypeId;
            if (!chosen)
                return false;
            target = *chosen;
            return true;
        };
        crossDock.CrossDockAllocate(asnId, deliveryId);
    }

    // The dash stands for a missing order line. Without coalesce the null would turn the whole
    // text into null.
    std::string lineRow(int lineId)
    {
        return testdb::scalar("select statusid || '/' || coalesce(orderlineid::text, '-') from huline where hulineid = "
                              + num(lineId));
    }
    std::string orderLineRow(int orderLineId)
    {
        return testdb::scalar("select qtynw || '/' || qtypd from orderline where orderlineid = " + num(orderLineId));
    }
    int huType(int huId) { return scalarInt("select hutypeid from huheader where huid = " + num(huId)); }
    // Counts over the units of the whole test, not just those of the latest run.
    int movements() { return scalarInt("select count(*) from movements where fromhuid in (" + join(m_hus) + ")"); }

    int b = 0, recvArea = 0, recvBin = 0, itemA = 0, itemB = 0, client = 0, poId = 0, asnId = 0, deliveryId = 0;
    TCrossDockProgress progress;
    QStringList shown;
    int steps_ = 0;
    int stepped = 0;
    int askedAreaType = 0;
    // The answer to the target question; while it is empty, run() declines.
    std::optional<TCrossDockTarget> chosen;
};

// Order, line and stock would all match, so the flag on the notice is what stops the run. The
// empty list of texts shows that it ends before the progress display opens.
TEST_F(CrossDock, NoticeThatIsNoCrossDockIsLeftAlone)
{
    testdb::exec("update asnheader set isxdock = 0 where asnid = " + num(asnId));
    const int o = order("XD-ORD1");
    const int ol = orderLine(o, 1, itemA, 5);
    const Unit u = unit("XD-ORD1", {{itemA, "1", 5}});
    ScopedScriptedMessages messages;
    messages->setStrict(true);
    run();
    EXPECT_EQ(messages->count(), 0);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(lineRow(u.lines[0]), "1070/-");
    EXPECT_EQ(orderLineRow(ol), "5/0");
}

// Two units with three stock lines go to two order lines. Counts by unit (message, steps, unit
// types) and counts by stock line (movements, texts) therefore differ, and both are checked.
TEST_F(CrossDock, UnitsAreTiedToTheirOrderLinesAsPackedDespatchUnits)
{
    const int o = order("XD-ORD1");
    const int ol1 = orderLine(o, 1, itemA, 10);
    const int ol2 = orderLine(o, 2, itemB, 3);
    // The first unit carries two lines for two order lines; the second one more quantity
    // than line 2 still needs.
    const Unit first = unit("XD-ORD1", {{itemA, "1", 4}, {itemB, "2", 1}});
    const Unit second = unit("XD-ORD1", {{itemB, "2", 5}});
    // The second unit's item B line is its own order line's product as well.
    ScopedScriptedMessages messages;
    messages->setStrict(true);
    run();
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), "Successfully allocated 2 cross dock HU's to order(s).");
    EXPECT_EQ(lineRow(first.lines[0]), "1300/" + num(ol1));
    EXPECT_EQ(lineRow(first.lines[1]), "1300/" + num(ol2));
    EXPECT_EQ(lineRow(second.lines[0]), "1300/" + num(ol2));
    EXPECT_EQ(orderLineRow(ol1), "6/4");
    // The first unit takes 1 of 3, leaving 2. The second brings 5, so 2 - 5 stops at 0 while the
    // packed quantity becomes 1 + 5 = 6.
    EXPECT_EQ(orderLineRow(ol2), "0/6") << "QTYNW floors at 0, QTYPD takes the whole quantity";
    EXPECT_EQ(huType(first.huId), 4);
    EXPECT_EQ(huType(second.huId), 4);
    // One movement per stock line: two from the first unit and one from the second.
    EXPECT_EQ(scalarInt("select count(*) from movements where trantypeid = 121 and orderid = " + num(o)), 3);
    // Both sides of the movement name the same building, area, bin, pallet and unit, because the
    // stock stays where it is and just gains an order line.
    EXPECT_EQ(testdb::scalar("select tranuid || '/' || tranqty || '/' || itemid || '/' || frombuildingid || '/' || "
                             "fromareaid || '/' || frombinid || '/' || frompalletno || '/' || fromhuid || '/' || fromhuno "
                             "|| '|' || tobuildingid || '/' || toareaid || '/' || tobinid || '/' || topalletno || '/' || "
                             "tohuid || '/' || tohuno || '/' || orderlineid from movements where hulineid = "
                             + num(first.lines[0])),
              num(kUser) + "/4/" + num(itemA) + "/" + num(b) + "/" + num(recvArea) + "/" + num(recvBin) + "/XDP1/"
                  + num(first.huId) + "/" + first.asnHUNo + "|" + num(b) + "/" + num(recvArea) + "/" + num(recvBin)
                  + "/XDP1/" + num(first.huId) + "/" + first.asnHUNo + "/" + num(ol1));
    EXPECT_EQ(steps_, 2);
    EXPECT_EQ(stepped, 2);
    // The text about the order appears three times, once per stock line, although the two units
    // make two steps.
    EXPECT_EQ(shown, QStringList({QStringLiteral("start:Processing..."),
                                  QStringLiteral("Getting all stock linked to this delivery..."),
                                  QStringLiteral("Allocating stock to order 'XD-ORD1'..."),
                                  QStringLiteral("Allocating stock to order 'XD-ORD1'..."),
                                  QStringLiteral("Allocating stock to order 'XD-ORD1'..."),
                                  QStringLiteral("Saving changes..."), QStringLiteral("close")}));
    EXPECT_EQ(askedAreaType, 0) << "no routing offered without the settings";
    EXPECT_FALSE(dm->dbMain().InTransaction());
}

// Each case pairs a correct unit with one that breaks a single rule. The correct one must end as
// it began, because the allocation is booked for the whole delivery or not at all.
TEST_F(CrossDock, OneMismatchUndoesEveryAllocation)
{
    struct
    {
        const char *name;
        std::function<void(int order)> breakIt;
        // Builds the expected message from the number of the failing unit, which is known only
        // after the unit exists.
        std::function<std::string(const std::string &huNo)> text;
    } cases[] = {
        {"different product",
         [&](int o) { testdb::exec("update orderline set productid = (select productid from items where itemid = "
                                   + num(itemA) + ") where lineno = 2 and orderid = " + num(o)); },
         [](const std::string &h) { return "Products do not match! HU '" + h + "'; Order 'XD-ORD1'; Line '2'"; }},
        {"missing line",
         [&](int o) { testdb::exec("update orderline set lineno = 9 where lineno = 2 and orderid = " + num(o)); },
         [](const std::string &) { return std::string("Unable to find referenced lines in the destination order. Line no: '2'"); }},
        {"closed order",
         [&](int o) { testdb::exec("update orderheader set statusid = 1450 where orderid = " + num(o)); },
         [](const std::string &) { return std::string("Order is closed, cannot add to this order. Order 'XD-ORD1'"); }},
        {"stock not available",
         [&](int) { testdb::exec("update huline set statusid = 1063 where itemid = " + num(itemB)
                                 + " and huid in (" + join(m_hus) + ")"); },
         [](const std::string &h) { return "Stock is not in Available status. HU '" + h + "'"; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int o = order("XD-ORD1");
        const int ol1 = orderLine(o, 1, itemA, 10);
        orderLine(o, 2, itemB, 10);
        const Unit good = unit("XD-ORD1", {{itemA, "1", 4}});
        const Unit bad = unit("XD-ORD1", {{itemB, "2", 2}});
        // Comes after the units are made, as the last case changes a stock line that must already
        // be there.
        c.breakIt(o);
        ScopedScriptedMessages messages;
        messages->setStrict(true);
        run();
        ASSERT_EQ(messages->count(), 1);
        EXPECT_EQ(str(messages->last()), c.text(bad.asnHUNo));
        EXPECT_EQ(messages->shown().back().type, TMsgDlgType::mtError);
        // The correct unit is still available, without an order line, and its order line still
        // wants all 10.
        EXPECT_EQ(lineRow(good.lines[0]), "1070/-");
        EXPECT_EQ(orderLineRow(ol1), "10/0");
        EXPECT_EQ(huType(good.huId), 1);
        EXPECT_EQ(movements(), 0);
        // The progress display is closed on the failing path as well.
        EXPECT_EQ(shown.back(), "close");
        EXPECT_FALSE(dm->dbMain().InTransaction());
        // Next case: a fresh delivery of its own.
        testdb::exec("delete from deliveryline where deliveryid = " + num(deliveryId));
        // The next case creates another XD-ORD1, so this one gives up the number. Adding its id
        // keeps the retired numbers distinct.
        testdb::exec("update orderheader set orderno = 'XD-DONE' || orderid where orderid = " + num(o));
        shown.clear();
    }
}

// The unit names an order that was never created, then the order type is taken away too. Since the
// first fault remains, the second run shows that the type is checked before the orders.
TEST_F(CrossDock, MissingOrderTypeOrOrderIsReported)
{
    const Unit u = unit("XD-NONE", {{itemA, "1", 1}});
    ScopedScriptedMessages messages;
    run();
    EXPECT_EQ(messages->last(), "No order found for number 'XD-NONE'");
    EXPECT_EQ(lineRow(u.lines[0]), "1070/-");

    // A longer description is enough to hide the type, as the lookup wants XDOCK itself.
    testdb::exec("update ordertypes set ordertypedesc = 'XDOCK-OLD' where ordertypeid = 9581");
    messages->clear();
    shown.clear();
    run();
    ASSERT_EQ(messages->count(), 1);
    EXPECT_EQ(messages->last(), "No order type of 'XDOCK' has been setup.\r\nCannot perform Cross Dock allocation.");
    EXPECT_TRUE(shown.isEmpty());
}

// Routing needs two settings: the switch and an area type. The first round has only the switch;
// the later ones have both and choose a bin or a whole area.
TEST_F(CrossDock, AllocatedUnitsAreRoutedToTheChosenBinOrArea)
{
    const int outArea = area(b);
    const int outBin = bin(outArea);
    testdb::exec("update areas set areatypeid = 31 where areaid = " + num(outArea));
    setKey("DELACCEPT_XDOCKASKROUTE", "1");

    // Routing is not offered while the area type is empty.
    {
        const int o = order("XD-R0");
        orderLine(o, 1, itemA, 5);
        const Unit u = unit("XD-R0", {{itemA, "1", 2}});
        ScopedScriptedMessages messages;
        // A target is ready, so the missing area type alone explains why nothing is asked or
        // routed.
        chosen = TCrossDockTarget{outArea, outBin};
        run();
        EXPECT_EQ(askedAreaType, 0);
        EXPECT_EQ(routeCount(u.huId), 0);
        // Takes the allocated unit out of the delivery, so that the next run finds just its own.
        testdb::exec("delete from deliveryline where deliveryid = " + num(deliveryId));
    }

    setKey("DELACCEPT_XDOCKAREATYPE", "31");
    // A bin id of 0 selects the area as a whole, which the route stores as a null bin.
    struct
    {
        const char *name;
        TCrossDockTarget target;
    } cases[] = {{"bin", {outArea, outBin}}, {"area", {outArea, 0}}};
    int round = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Gives XD-R1 and XD-R2, so unlike in the mismatch test no order has to be renamed between
        // rounds.
        const std::string orderNo = "XD-R" + num(++round);
        const int o = order(orderNo);
        orderLine(o, 1, itemA, 5);
        const Unit u = unit(orderNo, {{itemA, "1", 2}});
        chosen = c.target;
        askedAreaType = 0;
        shown.clear();
        ScopedScriptedMessages messages;
        run();
        EXPECT_EQ(askedAreaType, 31);
        EXPECT_EQ(messages->last(), "Successfully allocated 1 cross dock HU's to order(s).");
        // One unit makes three steps here, while two units made two without routing, so routing
        // adds steps of its own.
        EXPECT_EQ(steps_, 3);
        EXPECT_TRUE(shown.contains(QStringLiteral("Assigning routes to all new DU's...")));
        // Reads bin, area and route type through the unit's routeid. The bin round gives the bin's
        // id in front, the area round a dash.
        EXPECT_EQ(testdb::scalar("select coalesce(r.binid::text, '-') || '/' || r.areaid || '/' || "
                                 "r.routetypeid from huroute r join huheader h on h.routeid = r.routeid where h.huid = "
                                 + num(u.huId)),
                  (c.target.BinID ? num(outBin) : std::string("-")) + "/" + num(outArea) + "/210");
        testdb::exec("delete from deliveryline where deliveryid = " + num(deliveryId));
    }
}

} // namespace cross_dock_test
