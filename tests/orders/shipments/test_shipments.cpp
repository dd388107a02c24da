/*
 * Runs the shipment code against a PostgreSQL database: linking DUs to a shipment, completing it
 * on the client or through a polled server, deleting it, and reopening one that is stuck while
 * closing. The fixture inserts couriers, shipments, orders and DU lines with plain SQL and
 * remembers their ids, so that tear-down can remove the rows. A test sets the keys it needs, calls
 * the code and reads the tables back, while scripted messages answer and record the dialogs.
 * Links, deletes and resets need a transaction opened around them; completion is called without
 * one. The shipment status carries the flow: 1500 is open, 1525 closing and 1550 completed.
 */
#include "core/dialogs/uMessageDlg.h"
#include "orders/shipments/uShipments.h"
#include "scriptedmessages.h"
#include "stockfixture.h"
#include "testday.h"
#include "workstations.h"

#include <QDate>
#include <QTimer>

namespace {

using stockfixture::num;
using stockfixture::scalarInt;

// DUs (HU type 4) in a bin, lines of orders with couriers, and shipments; all removed afterwards.
class ShipmentsTest : public stockfixture::StockFixture
{
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        // These eight switches start at "0", so a test turns on just the rule it is about and does
        // not depend on values left in the database.
        for (const char *key : {"DUSHIP_DUCONFIRMED", "DUSHIP_SINGLEDEST", "DUSHIP_SINGLEORDER", "DUSHIP_SINGLEHUB",
                                "FULL_ORDER_SHIPMENT", "ALL_SHIPMENT_DUS_CONFIRMED", "NON_DESPATCHED_SHIPMENT",
                                "COMPLETE_SHIPMENTS_SERVER"})
            setKey(key, "0");
        // One bin and one courier serve the whole test: du() puts its HUs in this bin, and the
        // courier refusals quote the name SHCR.
        m_bin = bin(area(building()));
        m_courier = courier("SHCR");
    }

    void TearDown() override
    {
        // Rows that point at a shipment or an order go before the shipment or order itself. DU
        // headers are not deleted here, only unlinked, so that the shipments can go. Some lists
        // stay empty, such as m_orders in a test without orders, so join has to give text that is
        // still valid inside "in (...)".
        const std::string ids = stockfixture::join(m_shipments);
        testdb::exec("delete from stockadjustments where shipmentid in (" + ids + ");"
                     "delete from shipment_locations where shipmentid in (" + ids + ");"
                     "update huheader set shipmentid = null where shipmentid in (" + ids + ");"
                     "delete from huarchive where shipmentid in (" + ids + ");"
                     "delete from shipments where shipmentid in (" + ids + ");"
                     "delete from huline where huid in (" + stockfixture::join(m_hus) + ");"
                     "delete from orderline where orderid in (" + stockfixture::join(m_orders) + ");"
                     "delete from orderheader where orderid in (" + stockfixture::join(m_orders) + ");"
                     "delete from couriers where courierid in (" + stockfixture::join(m_couriers) + ");"
                     "delete from locations where locationid in (" + stockfixture::join(m_locations) + ")");
        // The base clean-up comes last, when no order line or HU line of this test is left.
        StockFixture::TearDown();
    }

    // The id is the highest one plus one, or 1 in an empty table. The name is stored exactly as
    // given, blanks included, which the link test with " SHCR " relies on.
    int courier(const std::string &name)
    {
        const int id = scalarInt("insert into couriers (courierid, couriername, courierdesc, createuid) values ((select "
                                 "coalesce(max(courierid), 0) + 1 from couriers), '" + name + "', 'Test', 0) returning courierid");
        m_couriers.push_back(id);
        return id;
    }

    // Inserts an open shipment and returns its id. The description needs that id, so it is written
    // in a second step: id 42 becomes SHIP42, the text that the split-order refusal must quote.
    // The extra text is a raw "column = value" list applied last, so it can replace the status, as
    // "statusid = 1550" does.
    int shipment(int courierId, const std::string &extra = "")
    {
        const int id = scalarInt("insert into shipments (shipmentdesc, courierid, statusid) values ('SH', " + num(courierId) + ", 1500) returning shipmentid");
        m_shipments.push_back(id);
        testdb::exec("update shipments set shipmentdesc = 'SHIP" + num(id) + "' where shipmentid = " + num(id));
        if (!extra.empty())
            testdb::exec("update shipments set " + extra + " where shipmentid = " + num(id));
        return id;
    }

    // A parent of 0 means no parent and is stored as null.
    int location(const std::string &no, int parent = 0)
    {
        const int id = scalarInt("insert into locations (locationid, locationno, parentlocationid) values ((select "
                                 "coalesce(max(locationid), 0) + 1 from locations), '" + no + "', " +
                                 (parent ? num(parent) : std::string("null")) + ") returning locationid");
        m_locations.push_back(id);
        return id;
    }

    // An order of the item's client; extra: more "column = value" pairs.
    int order(int itemId, int courierId, int status = 1450, const std::string &extra = "")
    {
        // The client is reached through the item and its customer, so an order always fits the
        // stock put in its DU. The order number is stored with blanks around it: id 17 gives "
        // SO17 ", where currval repeats the number nextval has just taken. The default status 1450
        // passes the completion's closed-order check, while 1410 does not.
        const int id = scalarInt(
            "insert into orderheader (orderid, orderno, clientid, courierid, statusid, destno, desthub) select "
            "nextval('gen_orderid'), ' SO' || currval('gen_orderid') || ' ', c.clientid, " + num(courierId) + ", " +
            num(status) + ", 'D1', 'H1' from items i join customers c on c.customerid = i.customerid where i.itemid = " +
            num(itemId) + " returning orderid");
        m_orders.push_back(id);
        if (!extra.empty())
            testdb::exec("update orderheader set " + extra + " where orderid = " + num(id));
        return id;
    }

    // Trims the blanks that order() stores, because the messages show the number without them.
    std::string orderNo(int orderId)
    {
        return testdb::scalar("select trim(orderno) from orderheader where orderid = " + num(orderId));
    }

    // An order line holding qty in the stage column, and a DU line for it in status.
    int duLine(int duId, int orderId, int itemId, int qty, int status, const std::string &column)
    {
        // Ordered and stage quantity are equal, so the whole line sits in one stage. The caller
        // must pair the HU line's status with the matching column; the tests use 1320 with qtycn,
        // 1310 with qtydp, 1300 with qtypd and 1111 with qtypa. The line number is 1 even for a
        // second line of the same order.
        const int ol = scalarInt("insert into orderline (orderid, lineno, productid, qtyordered, " + column +
                                 ") select " + num(orderId) + ", 1, productid, " + num(qty) + ", " + num(qty) +
                                 " from items where itemid = " + num(itemId) + " returning orderlineid");
        return line(duId, itemId, qty, status, ol);
    }

    int du() { return hu(m_bin, 4); }

    // Links in a transaction of its own, the cross-dock question asked before it; the
    // refusal text, empty when linked.
    QString link(int duId, int shipmentId, bool ask = true)
    {
        // Asking before the transaction starts means no dialog is open while the link holds its
        // locks. With ask false the answers stay empty, which stands for a DU that nobody was
        // asked about.
        return stockfixture::failureOf([&] {
            const TCrossDockAnswers answers =
                ask ? TCShipments(*core, *query).AskCrossDockOfShipment({duId}, shipmentId) : TCrossDockAnswers();
            TQueryTransaction t = StartQueryTransaction(*query, false);
            try {
                TCShipments(*core, *query).AddDUToShipment(duId, shipmentId, answers);
            } catch (...) {
                // Rolling back before the rethrow leaves no transaction open on the shared query,
                // so the next call in the same test can start its own.
                t.Rollback();
                throw;
            }
            t.Commit();
        });
    }

    // The defaults allow 1200 polls of 100 ms, which is 120 seconds. The server tests pass far
    // smaller values, for example 3 polls of 5 ms, so that a silent server is given up after about
    // 15 ms.
    bool complete(int shipmentId, int polls = 1200, int interval = 100)
    {
        TCShipmentCompletion completion(*core, *query);
        completion.PollCount = polls;
        completion.PollIntervalMs = interval;
        return completion.CompleteShipment(shipmentId);
    }

    int status(int shipmentId) { return scalarInt("select statusid from shipments where shipmentid = " + num(shipmentId)); }

    // Stands in for the user: answers are queued before the call that asks, last() gives the
    // newest text, and count() shows whether a dialog came up at all.
    ScopedScriptedMessages messages;
    int m_bin = 0;
    int m_courier = 0;
    // Filled by the helpers above and emptied into the deletes of TearDown, so a row inserted
    // without a helper must be removed by the test itself. The lists of orders and HUs are
    // inherited.
    std::vector<int> m_shipments, m_couriers, m_locations;
};

// The shipment remembers the client of its DUs in tmpclientid. It holds that client while all
// linked DUs belong to it and turns to -1 once a DU of another client joins; the mix itself is
// allowed.
TEST_F(ShipmentsTest, LinkingKeepsTheClientRuleAndTheLinkColumns)
{
    const int itemA = item(), itemB = item();
    const int s = shipment(m_courier);
    const int du1 = du(), du2 = du(), du3 = du();
    duLine(du1, order(itemA, m_courier), itemA, 2, 1320, "qtycn");
    duLine(du2, order(itemA, m_courier), itemA, 2, 1320, "qtycn");
    duLine(du3, order(itemB, m_courier), itemB, 2, 1320, "qtycn");
    const int clientA = scalarInt("select c.clientid from items i join customers c using (customerid) where itemid = " +
                                  num(itemA));
    EXPECT_EQ(link(du1, s), QString());
    EXPECT_EQ(link(du2, s), QString());
    EXPECT_EQ(scalarInt("select tmpclientid from shipments where shipmentid = " + num(s)), clientA);
    // Each link also stamps the user and the time on the DU header, so both DUs linked so far must
    // carry them.
    EXPECT_EQ(scalarInt("select count(*) from huheader where shipmentid = " + num(s) + " and shipmentlinkuid = " +
                        num(kUser) + " and shipmentlinkdate is not null"),
              2);
    EXPECT_EQ(link(du3, s), QString());
    EXPECT_EQ(scalarInt("select tmpclientid from shipments where shipmentid = " + num(s)), -1);
    // A second link is refused even when it names the shipment the DU is already on.
    EXPECT_EQ(link(du3, s), QString::fromStdString("DU " + huNo(du3) + " is already linked to a shipment"));
}

// One shipment is used for nearly all refusals. That works only because a refused link leaves
// nothing behind, which the count near the end confirms.
TEST_F(ShipmentsTest, LinkRefusals)
{
    const int it = item();
    const int s = shipment(m_courier);
    // Ship-from tomorrow.
    const TTestDay day;
    const int later = du();
    duLine(later, order(it, m_courier, 1450, "shipfromdate = now() + interval '1 day'"), it, 1, 1320, "qtycn");
    // The expected text is a date format: the parts in single quotes are literal words, and the
    // last argument is the day offset, 1 for tomorrow.
    EXPECT_TRUE(day.IsText(link(later, s), QStringLiteral("'This order can only be shipped from 'dd/MM/yyyy'.'"), 1));
    // Two orders of one courier in one DU.
    const int mixed = du();
    duLine(mixed, order(it, m_courier), it, 1, 1320, "qtycn");
    duLine(mixed, order(it, m_courier), it, 1, 1320, "qtycn");
    EXPECT_EQ(link(mixed, s), QStringLiteral("Multiple couriers found in the orders linked to this DU"));
    // Another courier; then the same name with blanks around it.
    const int other = du();
    duLine(other, order(it, courier("SHOT")), it, 1, 1320, "qtycn");
    EXPECT_EQ(link(other, s), QStringLiteral("This shipment can only take DU(s) with courier SHCR, not SHOT."));
    const int blanks = du();
    // This is a second courier row with an id of its own, so its acceptance shows that couriers
    // are compared by trimmed name and not by id.
    duLine(blanks, order(it, courier(" SHCR ")), it, 1, 1320, "qtycn");
    EXPECT_EQ(link(blanks, s), QString());
    // Units not confirmed.
    setKey("DUSHIP_DUCONFIRMED", "True");
    const int packed = du();
    // 1234 units are used so that the message has to show the thousands separator, and stage 1310
    // is one short of the confirmed 1320 that the key demands.
    duLine(packed, order(it, m_courier), it, 1234, 1310, "qtydp");
    EXPECT_EQ(link(packed, s),
              QString::fromStdString("DU " + huNo(packed) + " contains 1,234 unit(s) that is not in CONFIRMED status"));
    // Five DUs have been tried on this shipment and only the one with the blank-padded courier was
    // linked.
    EXPECT_EQ(scalarInt("select count(*) from huheader where shipmentid = " + num(s)), 1);
    // A closed shipment.
    const int closed = shipment(m_courier, "statusid = 1550");
    // This DU is already linked elsewhere, yet the refusal speaks of the shipment, so the
    // shipment's status is checked before the DU's own link.
    EXPECT_EQ(link(blanks, closed), QStringLiteral("Shipment not open. Cannot add."));
}

// Two limits on what a shipment takes: one order per shipment when the key is on, and only
// assigned destinations when shipbydest is set on the shipment.
TEST_F(ShipmentsTest, SingleOrderAndShipByDestination)
{
    setKey("DUSHIP_SINGLEORDER", "1");
    const int it = item();
    const int s = shipment(m_courier);
    const int du1 = du(), du2 = du();
    duLine(du1, order(it, m_courier), it, 1, 1320, "qtycn");
    duLine(du2, order(it, m_courier), it, 1, 1320, "qtycn");
    EXPECT_EQ(link(du1, s), QString());
    EXPECT_EQ(link(du2, s), QStringLiteral("Shipment already contains a different order. Only one order per shipment allowed."));

    // The key goes off again so that only the destination rule can refuse du2. The earlier refusal
    // left du2 unlinked, so it can be used here once more.
    setKey("DUSHIP_SINGLEORDER", "0");
    const int byDest = shipment(m_courier, "shipbydest = 1");
    // The assigned location is SHDEST, while order() gives every order the destination D1, so the
    // first attempt cannot match.
    testdb::exec("insert into shipment_locations (shipmentid, locationid) values (" + num(byDest) + ", " +
                 num(location("SHDEST")) + ")");
    EXPECT_EQ(link(du2, byDest), QStringLiteral("Shipment does not have the destination \"D1\" assigned to it. Please "
                                                "add the destination or choose another DU to ship."));
    // Finds the order through the DU's line and gives it the assigned location's number. The
    // destination is matched as text against that number, so the same DU is now accepted.
    testdb::exec("update orderheader set destno = 'SHDEST' where orderid in (select ol.orderid from huline l join "
                 "orderline ol using (orderlineid) where l.huid = " + num(du2) + ")");
    EXPECT_EQ(link(du2, byDest), QString());
}

// The order's destination D1 exists as a location under SHXPARENT, while the shipment's cross-dock
// location is 0. The two differ, so the user is asked, and the answer decides between a refusal
// and a link.
TEST_F(ShipmentsTest, CrossDockQuestion)
{
    const int it = item();
    const int parent = location("SHXPARENT");
    location("D1", parent);
    const int s = shipment(m_courier, "isxdock = 1, xdocklocationid = 0");
    const int d = du();
    duLine(d, order(it, m_courier), it, 1, 1320, "qtycn");
    messages->answer(mrNo);
    EXPECT_EQ(link(d, s), QStringLiteral("Shipment is for a different cross dock location vs. the order's location."));
    EXPECT_TRUE(messages->last().contains(QStringLiteral("Would you like to add this DU anyway?")));
    // The question is not asked under the link's lock: a DU it was not asked of (the
    // shipment became a cross-dock one since) is refused as changed.
    const int before = messages->count();
    EXPECT_EQ(link(d, s, false), QStringLiteral("DU ") + QString::fromStdString(huNo(d))
                                     + QStringLiteral(" has changed since the last time you refreshed your screen.  "
                                                      "Please update your screen before you continue"));
    // An unchanged count proves that the refusal came without a dialog, and so without anyone
    // being waited for inside the transaction.
    EXPECT_EQ(messages->count(), before);
    messages->answer(mrYes);
    // The No and the unasked attempt both left the DU unlinked, so a Yes can still link the same
    // one.
    EXPECT_EQ(link(d, s), QString());
}

// A completion that is refused must hand the shipment back as open, with its stock untouched, so
// that the user can correct the cause and try again.
TEST_F(ShipmentsTest, RefusedCompletionsReopenTheShipment)
{
    const int empty = shipment(m_courier);
    EXPECT_FALSE(complete(empty));
    EXPECT_EQ(messages->last(), QStringLiteral("CompleteShipment: Shipment is empty"));
    // The shipping user must be empty as well as the status open, otherwise the shipment would
    // look as if somebody had shipped it.
    EXPECT_EQ(scalarInt("select count(*) from shipments where shipmentid = " + num(empty) +
                        " and statusid = 1500 and shippeduid is null"),
              1);

    const int it = item();
    const int packing = shipment(m_courier);
    const int d = du();
    duLine(d, order(it, m_courier), it, 3, 1111, "qtypa");
    // Linked by SQL and not through link(), so the completion's own stock check is what meets the
    // unsuitable stage 1111.
    testdb::exec("update huheader set shipmentid = " + num(packing) + " where huid = " + num(d));
    EXPECT_FALSE(complete(packing));
    EXPECT_EQ(messages->last(), QStringLiteral("CompleteShipment: Stock must be in PACKED, CHECKED, DESPATCHED, SEALED "
                                               "or CONFIRMED status."));
    EXPECT_EQ(status(packing), 1500);
    // The DU line is still there, so the refusal left the stock unbooked.
    EXPECT_EQ(scalarInt("select count(*) from huline where huid = " + num(d)), 1);

    const int open = shipment(m_courier);
    const int d2 = du();
    // Status 1410 is an order that is not closed yet. Its stock is confirmed, so the order's
    // status is the only thing left to refuse.
    const int o = order(it, m_courier, 1410);
    duLine(d2, o, it, 3, 1320, "qtycn");
    testdb::exec("update huheader set shipmentid = " + num(open) + " where huid = " + num(d2));
    EXPECT_FALSE(complete(open));
    EXPECT_EQ(messages->last(), QString::fromStdString("CompleteShipment: Order " + orderNo(o) +
                                                       " has not yet been closed.  Please close (despatch) this order "
                                                       "first."));
    // With this key an order that is still open no longer blocks the completion. The same shipment
    // goes through on the second try, which also shows that the refusal left it usable.
    setKey("NON_DESPATCHED_SHIPMENT", "1");
    EXPECT_TRUE(complete(open)) << messages->last().toStdString();
    EXPECT_EQ(status(open), 1550);
}

// With the server key off, the completion does the work itself. It moves the quantities to qtysd,
// books one adjustment for each HU line, moves the DUs to the archive and marks the orders and the
// shipment.
TEST_F(ShipmentsTest, ClientCompletionBooksArchivesAndMarks)
{
    const int it = item();
    const int s = shipment(m_courier);
    const int d1 = du(), d2 = du();
    // The two orders differ in exportid: one has none set, the other already carries 5. Completion
    // gives the first -1 and must leave the second as it is.
    const int fresh = order(it, m_courier);
    const int exported = order(it, m_courier, 1450, "exportid = 5");
    // The three lines cover confirmed, packed and despatched stock, so each of these stage columns
    // has to be emptied into qtysd. Two of the lines share a DU, which tells bookings per line
    // from bookings per DU.
    const int l1 = duLine(d1, fresh, it, 4, 1320, "qtycn");
    const int l2 = duLine(d1, fresh, it, 2, 1300, "qtypd");
    const int l3 = duLine(d2, exported, it, 3, 1310, "qtydp");
    // The note is a single blank on purpose: the adjustments must store it as null.
    testdb::exec("update huheader set shipmentid = " + num(s) + ", note1 = ' ' where huid in (" + num(d1) + "," +
                 num(d2) + ")");
    EXPECT_TRUE(complete(s)) << messages->last().toStdString();
    EXPECT_EQ(scalarInt("select count(*) from orderline where orderid = " + num(fresh) +
                        " and qtysd = qtyordered and qtycn = 0 and qtypd = 0"),
              2);
    EXPECT_EQ(scalarInt("select count(*) from orderline where orderid = " + num(exported) + " and qtysd = 3 and qtydp = 0"),
              1);
    EXPECT_EQ(scalarInt("select count(*) from stockadjustments where shipmentid = " + num(s) +
                        " and reasonid = 300 and tranuid = " + num(kUser) + " and note1 is null and binid = " +
                        num(m_bin) + " and hulineid in (" + num(l1) + "," + num(l2) + "," + num(l3) + ")"),
              3);
    // Shipping takes stock away, so the amounts are negative: -4, -2 and -3 make -9.
    EXPECT_EQ(scalarInt("select sum(unitqty) from stockadjustments where shipmentid = " + num(s)), -9);
    EXPECT_EQ(scalarInt("select count(*) from huline where huid in (" + num(d1) + "," + num(d2) + ")"), 0);
    EXPECT_EQ(scalarInt("select count(*) from huheader where huid in (" + num(d1) + "," + num(d2) + ")"), 0);
    EXPECT_EQ(scalarInt("select count(*) from huarchive where archivereasonid = 300 and huid in (" + num(d1) + "," +
                        num(d2) + ")"),
              2);
    EXPECT_EQ(scalarInt("select exportid from orderheader where orderid = " + num(fresh)), -1);
    EXPECT_EQ(scalarInt("select exportid from orderheader where orderid = " + num(exported)), 5);
    // Joins four columns into one text to compare them at once. A null in any of the first three
    // would make the whole text null, so the comparison also proves that they are filled.
    EXPECT_EQ(QString::fromStdString(testdb::scalar("select statusid || ' ' || shippeduid || ' ' || completemachinename "
                                                    "|| ' ' || (shippeddate is not null) from shipments where shipmentid = " +
                                                    num(s))),
              QStringLiteral("1550 ") + QString::number(kUser) + QLatin1Char(' ') + TCore::GetLocalComputerName() +
                  QStringLiteral(" true"));
}

// One order is split over two DUs, 5 units on this shipment and 2 on another. The test first walks
// through both forms of the split refusal, then checks the rule about unconfirmed stock.
TEST_F(ShipmentsTest, FullOrderAndConfirmedChecks)
{
    setKey("FULL_ORDER_SHIPMENT", "1");
    const int it = item();
    const int s = shipment(m_courier), other = shipment(m_courier);
    const int o = order(it, m_courier);
    const int d1 = du(), d2 = du();
    duLine(d1, o, it, 5, 1320, "qtycn");
    duLine(d2, o, it, 2, 1320, "qtycn");
    testdb::exec("update huheader set shipmentid = " + num(s) + " where huid = " + num(d1));
    testdb::exec("update huheader set shipmentid = " + num(other) + " where huid = " + num(d2));
    EXPECT_FALSE(complete(s));
    EXPECT_EQ(messages->last(), QString::fromStdString("CompleteShipment: Order " + orderNo(o) + " contains 2 unit(s) in "
                                                       "shipment SHIP" + num(other) +
                                                       ".  Orders cannot be split over multiple shipments"));
    // With the second DU on no shipment at all, the same 2 units are reported without a shipment
    // name.
    testdb::exec("update huheader set shipmentid = null where huid = " + num(d2));
    EXPECT_FALSE(complete(s));
    EXPECT_TRUE(messages->last().endsWith(QStringLiteral("contains 2 unit(s) that is not in a shipment yet.  Orders "
                                                         "cannot be split over multiple shipments")));

    // The split rule has to go off first, because the second DU is still unlinked and that refusal
    // would hide the one tested next.
    setKey("FULL_ORDER_SHIPMENT", "0");
    setKey("ALL_SHIPMENT_DUS_CONFIRMED", "1");
    // The order has two lines and each gets 1 despatched unit, which makes the 2 units in the
    // message. The ordered quantity rises by the same 1, so the stages still add up to it.
    testdb::exec("update orderline set qtydp = 1, qtyordered = qtyordered + 1 where orderid = " + num(o));
    EXPECT_FALSE(complete(s));
    EXPECT_EQ(messages->last(), QString::fromStdString("CompleteShipment: Order " + orderNo(o) + " is not completed yet.  "
                                                       "There are still 2 unit(s) in DESPATCHED status.  Please process, "
                                                       "cancel or complete these lines first."));
    EXPECT_EQ(status(s), 1500);
}

// Timers play the server by changing the shipment's row while the completion waits. They fire only
// if the waiting keeps the Qt event loop running, so a completion that blocked the thread would
// never see the change and would run into its timeout.
TEST_F(ShipmentsTest, ServerCompletionIsPolledWithoutBlocking)
{
    setKey("COMPLETE_SHIPMENTS_SERVER", "1");
    const int s = shipment(m_courier);
    auto serverSets = [&](const std::string &set) {
        // The text and the id are captured by value because the timer fires after this helper has
        // returned.
        QTimer::singleShot(30, [set, s] { testdb::exec("update shipments set " + set + " where shipmentid = " + num(s)); });
    };
    // Going back to 1500 with an error text is how the server refuses. The change comes after 30
    // ms, while 200 polls of 5 ms allow about a second.
    serverSets("statusid = 1500, lasterror = 'Stock is missing'");
    EXPECT_FALSE(complete(s, 200, 5));
    EXPECT_EQ(messages->last(), QStringLiteral("CompleteShipment: Stock is missing"));

    // Only the status is set here. The error text of the first round must not make this second
    // completion fail.
    serverSets("statusid = 1550");
    EXPECT_TRUE(complete(s, 200, 5));
    EXPECT_EQ(status(s), 1550);

    const int silent = shipment(m_courier);
    // Nobody answers within the 3 polls, so the completion gives up and has to put the shipment
    // back to open itself.
    EXPECT_FALSE(complete(silent, 3, 5));
    EXPECT_TRUE(messages->last().startsWith(QStringLiteral("CompleteShipment: Server did not respond in a timely fashion.")));
    EXPECT_EQ(status(silent), 1500);
    // A shipment the server has moved on from is not reset.
    QTimer::singleShot(0, [silent] { testdb::exec("update shipments set statusid = 1540 where shipmentid = " + num(silent)); });
    // The timer runs at the first turn of the event loop, when the completion is already waiting.
    // The call still fails for lack of an answer, but the new status 1540 must survive, so the
    // reset may touch only a shipment that is still closing.
    EXPECT_FALSE(complete(silent, 3, 5));
    EXPECT_EQ(status(silent), 1540);
}

// A delete must look at the shipment as it is now, not as the user's list showed it. First the
// status has to be open, then no DU may be linked.
TEST_F(ShipmentsTest, ADeleteFromAStaleListLeavesAShipmentThatIsNoLongerOpen)
{
    // Completed meanwhile: its DUs are archived, so it holds none.
    for (const char *state : {"1525", "1550"}) {
        const int s = shipment(m_courier, std::string("statusid = ") + state);
        const QString refused = stockfixture::failureOf([&] {
            TQueryTransaction t = StartQueryTransaction(*query, false);
            TCShipments(*core, *query).DeleteShipment(s);
            t.Commit();
        });
        EXPECT_EQ(refused, QStringLiteral("Shipment not open. Cannot delete.")) << state;
        // The row must still exist with the status it had, so the refused delete changed nothing.
        EXPECT_EQ(status(s), std::stoi(state));
    }
    const int open = shipment(m_courier);
    const int it = item();
    const int linked = du();
    duLine(linked, order(it, m_courier), it, 1, 1320, "qtycn");
    ASSERT_EQ(link(linked, open), QString());
    const QString notEmpty = stockfixture::failureOf([&] {
        TQueryTransaction t = StartQueryTransaction(*query, false);
        TCShipments(*core, *query).DeleteShipment(open);
        t.Commit();
    });
    EXPECT_EQ(notEmpty, QStringLiteral("The shipment is not empty. Please remove the DU's from this shipment first"));
    // Unlinking by SQL changes nothing but the emptiness, so the delete that now succeeds shows
    // that the DU was the only obstacle.
    testdb::exec("update huheader set shipmentid = null where huid = " + num(linked));
    EXPECT_EQ(stockfixture::failureOf([&] {
                  TQueryTransaction t = StartQueryTransaction(*query, false);
                  TCShipments(*core, *query).DeleteShipment(open);
                  t.Commit();
              }),
              QString());
    EXPECT_EQ(scalarInt("select count(*) from shipments where shipmentid = " + num(open)), 0);
}

// A link and a delete of the same shipment start together, and exactly one may commit. If the link
// wins, the delete finds a DU; if the delete wins, the link finds no shipment. Which one wins
// depends on timing, so ten rounds are run, each with a new shipment and DU.
TEST_F(ShipmentsTest, TwoWorkstationsLinkingToAndDeletingOneShipmentOneWins)
{
    const int it = item();
    for (int round = 0; round < 10; ++round) {
        const int s = shipment(m_courier);
        const int d = du();
        duLine(d, order(it, m_courier), it, 1, 1320, "qtycn");
        TPgQuery gate(query->Connection(), nullptr);
        const std::vector<QString> outcomes =
            workstations::RunAtOnce(gate, 2, kUser, [&](int station, TCore &c, TPgQuery &q) {
                if (station == 0)
                    TCShipments(c, q).AddDUToShipment(d, s);
                else
                    TCShipments(c, q).DeleteShipment(s);
            });
        EXPECT_EQ(workstations::Commits(outcomes), 1)
            << round << " " << outcomes[0].toStdString() << " / " << outcomes[1].toStdString();
        // Never a DU on a shipment that is gone.
        EXPECT_EQ(scalarInt("select count(*) from huheader h where h.huid = " + num(d) + " and h.shipmentid is not null "
                            "and not exists (select 1 from shipments x where x.shipmentid = h.shipmentid)"),
                  0)
            << round;
        // Frees the DU in the rounds that the link has won.
        testdb::exec("update huheader set shipmentid = null where huid = " + num(d));
    }
}

// This connection plays a first workstation that has claimed the shipment but not committed yet.
// The second must wait for the row, and then refuse because the shipment is no longer open.
TEST_F(ShipmentsTest, TwoWorkstationsCompletingOneShipmentOnlyOneProceeds)
{
    setKey("NON_DESPATCHED_SHIPMENT", "1");
    const int s = shipment(m_courier);
    TQueryTransaction mine = StartQueryTransaction(*query, false);
    // The condition on 1500 makes the update a claim: it changes one row only if the shipment was
    // still open, which the row count confirms.
    RunSQL(*query, QStringLiteral("update shipments set statusid = 1525 where shipmentid = :ID and statusid = 1500"),
           {{QStringLiteral("ID"), s}});
    ASSERT_EQ(query->RowsAffected(), 1);
    // Starts as true, so a false at the end can only come from the second workstation's call.
    bool otherCompleted = true;
    const auto outcome = runOnSecondWorkstation(
        [&](TCore &other, TPgQuery &q) { otherCompleted = TCShipmentCompletion(other, q).CompleteShipment(s); },
        [&] { mine.Commit(); });
    EXPECT_TRUE(outcome.waited);
    EXPECT_EQ(outcome.failure, QString());
    EXPECT_FALSE(otherCompleted);
    // The loser must not reopen the shipment as it does after other refusals, since the closing
    // belongs to the first workstation.
    EXPECT_EQ(status(s), 1525);
    EXPECT_TRUE(messages->last().startsWith(QStringLiteral("CompleteShipment: Shipment is not open")));
}

} // namespace

namespace {

// Tests how a shipment left in 1525, for example by a completion that broke off, is put back to
// open. It builds on the rows and clean-up of the fixture above.
class StuckShipmentTest : public ShipmentsTest
{
protected:
    // A shipment closing since secondsAgo.
    int closing(int secondsAgo)
    {
        // The age goes into shippeddate, because while a shipment is closing that column holds the
        // moment the closing began.
        return shipment(m_courier, "statusid = 1525, shippeduid = 3, shippeddate = now() - make_interval(secs => " +
                                       num(secondsAgo) + ")");
    }
    std::string state(int s)
    {
        // Gives status and user as one text, such as "1525|3". A missing user is shown as "-",
        // since joining a null would make the whole text null.
        return testdb::scalar("select statusid || '|' || coalesce(shippeduid::text, '-') from shipments where "
                              "shipmentid = " + num(s));
    }
    bool reset(TCore &c, TPgQuery &q, int s)
    {
        // The commit also runs when nothing was reset and false comes back. Without the needed
        // right Reset throws, and the commit is not reached.
        TQueryTransaction t = StartQueryTransaction(q, false);
        const bool done = TCStuckShipment(c, q).Reset(s);
        t.Commit();
        return done;
    }
};

TEST_F(StuckShipmentTest, OnlyAShipmentClosingLongerThanTheWaitGoesBackToOpen)
{
    // Resetting needs the same right as completing, so the user gets it here and loses it for the
    // last check.
    core->User().FActions = QStringList{QStringLiteral("COMPLETESHIPMENT")};
    // 121 seconds is one more than the 120 seconds that complete() waits by default, while 30 is
    // well inside them.
    const int stuck = closing(121), recent = closing(30);
    // Much older than the stuck one but completed, so age alone must not count as stuck.
    const int shipped = shipment(m_courier, "statusid = 1550, shippeduid = 3, shippeddate = now() - interval '1 day'");
    TCStuckShipment check(*core, *query);
    EXPECT_TRUE(check.IsStuck(stuck));
    EXPECT_FALSE(check.IsStuck(recent));
    EXPECT_FALSE(check.IsStuck(shipped));
    EXPECT_TRUE(reset(*core, *query, stuck));
    EXPECT_EQ(state(stuck), "1500|-");
    // Called without regard to IsStuck, so Reset has to make the same check itself and answer
    // false.
    EXPECT_FALSE(reset(*core, *query, recent));
    EXPECT_FALSE(reset(*core, *query, shipped));
    EXPECT_EQ(state(recent), "1525|3");
    EXPECT_EQ(state(shipped), "1550|3");
    // Without the right nothing is reset.
    const int other = closing(500);
    core->User().FActions.clear();
    // 500 seconds would be old enough, so the missing right is the only reason to stop. It shows
    // as an error, not as a quiet false.
    EXPECT_FALSE(failureOf([&] { reset(*core, *query, other); }).isEmpty());
    EXPECT_EQ(state(other), "1525|3");
}

// A completion may be slow without being dead. The reset must wait for the row it holds and judge
// the status only after that, or it would reopen a shipment that has just been shipped.
TEST_F(StuckShipmentTest, AResetWaitsForACompletionInHandAndThenLeavesItAlone)
{
    const int s = closing(300);
    // The completion in hand holds the shipment, as its work transaction does.
    TQueryTransaction mine = StartQueryTransaction(*query, false);
    RunSQL(*query, QStringLiteral("select 1 from shipments where shipmentid = :ID for update"), {{QStringLiteral("ID"), s}});
    // Closing ends the select so that the query can be used again. The row stays locked, because
    // PostgreSQL keeps such a lock until the transaction ends.
    query->Close();
    bool resetDone = true;
    const auto outcome = runOnSecondWorkstation(
        [&](TCore &other, TPgQuery &q) {
            // The second workstation has a core of its own, so it needs the right as well; without
            // it the reset would fail before it had to wait.
            other.User().FActions = QStringList{QStringLiteral("COMPLETESHIPMENT")};
            resetDone = reset(other, q, s);
        },
        [&] {
            // Finishes the completion while the reset is waiting. The commit then frees the row,
            // and the reset finds 1550 in place of the 1525 it came for.
            RunSQL(*query, QStringLiteral("update shipments set statusid = 1550 where shipmentid = :ID"),
                   {{QStringLiteral("ID"), s}});
            mine.Commit();
        });
    EXPECT_TRUE(outcome.waited);
    EXPECT_EQ(outcome.failure, QString());
    EXPECT_FALSE(resetDone);
    EXPECT_EQ(state(s), "1550|3");
}

// The stuck check measures from shippeddate, so a completion has to write it when the closing
// begins and clear it when the shipment is reopened.
TEST_F(StuckShipmentTest, ACompletionMarksWhenItsClosingBegan)
{
    // With the server key on and no server answering, the shipment stays in 1525 during the polls,
    // which gives the timer a moment to look at it.
    setKey("COMPLETE_SHIPMENTS_SERVER", "1");
    const int s = shipment(m_courier);
    QTimer::singleShot(0, [s] {
        EXPECT_EQ(testdb::scalar("select statusid || '|' || (shippeddate > now() - interval '1 minute') from shipments "
                                 "where shipmentid = " + num(s)),
                  "1525|true");
    });
    TCShipmentCompletion completion(*core, *query);
    completion.PollCount = 3;
    completion.PollIntervalMs = 5;
    EXPECT_FALSE(completion.CompleteShipment(s));
    // After the timeout the date is gone along with the status, so no old start time is left on
    // the reopened shipment.
    EXPECT_EQ(testdb::scalar("select statusid || '|' || coalesce(shippeddate::text, '-') from shipments where "
                             "shipmentid = " + num(s)),
              "1500|-");
}

} // namespace
