/*
 * Tests the import processors for orders, sales orders and purchase orders. An order's header is
 * written first, because its lines take the OrderID that the write leaves in the processor. The
 * integer passed to a write method is a mode that decides what happens when the row already
 * exists: refuse it, take its id, update it or change its quantity. Most tests share the fixture's
 * query, while the test with two workstations opens connections of its own and so has to remove
 * its rows itself.
 */
#include "importfixture.h"

#include "imports/processors/uIP_Order.h"
#include "imports/uIP_PO.h"
#include "testhelpers.h"
#include "workstations.h"

#include "core/business/uCore.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "testdb.h"

#include <QScopeGuard>

namespace {

// Clients 7301 'OA' and 7302 'OB', customer 7301, products 7301 and 7302.
class IPOrderTest : public ImportProcessorTest
{
protected:
    void SetUp() override
    {
        ImportProcessorTest::SetUp();
        sql(QStringLiteral(
            "insert into CLIENTS (CLIENTID, CLIENTNO, CLIENTNAME, CLIENTDESC) values (7301, 'OA', 'A', 'A'), "
            "(7302, 'OB', 'B', 'B');"
            "insert into CUSTOMERS (CUSTOMERID, CLIENTID, CUSTOMERNO, CUSTOMERDESC) values (7301, 7301, 'OK', 'K');"
            "insert into PRODUCTMASTER (PRODUCTID, SKUNO, STYLENO) values (7301, 'OSKU1', 'S'), (7302, 'OSKU2', 'S')"));
        // SetDefaults needs a numeric service level and reports an error without one. The two
        // values differ, so they can be told apart in the stored header: checking method 1,
        // service level 3.
        setKey(QStringLiteral("DEFAULT_SERVICELEVEL"), QStringLiteral("3"));
        setKey(QStringLiteral("CHECKMETHODID"), QStringLiteral("1"));
    }
    // A header of client 7301 as the caller fills it.
    void fillHeader(TIP_Order &p, const QString &orderNo, int clientID = 7301)
    {
        // The order matters: the record is emptied, then given its defaults, then the caller's
        // values. Emptying it after SetDefaults would lose the defaults, and an id left from an
        // earlier write must not carry over to the next order.
        TCOrder &o = p.Order();
        o = {};
        p.SetDefaults();
        o.OrderID = 0;
        o.ClientID = clientID;
        o.OrderNo = orderNo;
        o.Priority = 1;
        o.DueDate = QDateTime(QDate(2024, 3, 1), QTime(10, 30));
        o.OrderSource = QStringLiteral("TEST");
        o.DestNo = QStringLiteral("D1");
    }
    // Evaluates an SQL expression for the order's lines and joins the results by line id.
    // string_agg leaves out nulls, so a column that may be null needs a coalesce in the
    // expression, or its line would vanish from the result.
    QString line(int orderID, const QString &columns)
    {
        return text(QStringLiteral("select string_agg((%1)::text, ',' order by ORDERLINEID) from ORDERLINE where ORDERID = %2")
                        .arg(columns)
                        .arg(orderID));
    }
    // Writes one line to the order now in the processor and returns the error message, empty on
    // success. The record is rebuilt on each call, so nothing carries over from the line before,
    // not even its id.
    QString writeLine(TIP_Order &p, int mode, int productID, int quantity, const QString &input,
                      const QString &att1 = QString())
    {
        TCOrderLine &l = p.OrderLine();
        l = {};
        l.OrderID = p.Order().OrderID;
        // Goes up with refused lines too, so the number tells which call a stored input came from.
        l.LineNo = ++lineNo;
        l.CustomerID = 7301;
        l.ProductID = productID;
        l.Quantity = quantity;
        l.InputLine = input;
        l.ItemAtt1 = att1;
        // The attribute is switched on only when a value is given.
        l.ItemAtt1Enabled = att1.isEmpty() ? 0 : 1;
        return failure([&] { p.WriteOrderLine(mode); });
    }
    // GoogleTest makes a new fixture object for each test, so the numbering starts again at 1.
    int lineNo = 0;
};

// An order is identified by client and number together: 'O1' may exist once for client 7301 and
// once for 7302. Modes 0, 1 and 2 then show the answers to an existing order: refuse, take its id,
// update.
TEST_F(IPOrderTest, HeadersByClientAndNumber)
{
    TIP_Order p(*gCore, *query);
    fillHeader(p, QStringLiteral("O1"));
    p.WriteOrderHeader(0);
    const int first = p.Order().OrderID;
    fillHeader(p, QStringLiteral("O1"), 7302);
    p.WriteOrderHeader(0);
    EXPECT_NE(p.Order().OrderID, first);
    EXPECT_EQ(number(QStringLiteral("select count(*) from ORDERHEADER where ORDERNO = 'O1'")), 2);
    // The 1 and the 3 are the checking method and service level that SetDefaults took from the
    // settings in SetUp.
    EXPECT_EQ(text(QStringLiteral("select EXPORTTRIGGER || '/' || STATUSID || '/' || SUBPACK || '/' || CHECKMETHODID "
                                  "|| '/' || SERVICELEVELID || '/' || CREATEUID from ORDERHEADER where ORDERID = %1")
                       .arg(first)),
              QStringLiteral("DESPATCH/1400/0/1/3/0"));

    fillHeader(p, QStringLiteral("O1"));
    EXPECT_EQ(failure([&] { p.WriteOrderHeader(0); }), QStringLiteral("Order already exists|ORDER=O1"));
    // The same record that mode 0 has just refused is accepted in mode 1, which hands back the id
    // of the stored order.
    p.WriteOrderHeader(1);
    EXPECT_EQ(p.Order().OrderID, first);

    // An update writes what differs, dates as their day; an equal header sends no update.
    fillHeader(p, QStringLiteral("O1"));
    p.Order().DestPostalCode = QStringLiteral("8000");
    // The 8:00 is dropped and midnight is stored. DUEDATE keeps its 10:30 from the insert: the day
    // is the same, so the update does not touch it.
    p.Order().ShipFromDate = QDateTime(QDate(2024, 2, 20), QTime(8, 0));
    p.WriteOrderHeader(2);
    EXPECT_EQ(text(QStringLiteral("select DESTPOSTALCODE || ' ' || SHIPFROMDATE || ' ' || DUEDATE from ORDERHEADER "
                                  "where ORDERID = %1")
                       .arg(first)),
              QStringLiteral("8000 2024-02-20 00:00:00 2024-03-01 10:30:00"));
    fillHeader(p, QStringLiteral("O1"));
    // The values stored by the last update are given again, so that no column differs. The ship
    // date is now midnight, as it was stored.
    p.Order().DestPostalCode = QStringLiteral("8000");
    p.Order().ShipFromDate = QDateTime(QDate(2024, 2, 20), QTime(0, 0));
    const qint64 before = roundTrips();
    p.WriteOrderHeader(2);
    EXPECT_EQ(roundTrips() - before, 3) << "the number's lock, the match and the stored row, no update";

    // The order was created with status 1400. Once it has another one, here 1410, even a header
    // without changes is refused.
    sql(QStringLiteral("update ORDERHEADER set STATUSID = 1410 where ORDERID = %1").arg(first));
    EXPECT_EQ(failure([&] { p.WriteOrderHeader(2); }), QStringLiteral("Cannot update, Order is not OPEN|ORDER=O1"));
}

// In mode 3 a line for the same product adds to the stored line as long as its whole quantity is
// still in QTYNW. The inputs that were added together stay readable as rows of ORDERLINEDETAIL.
TEST_F(IPOrderTest, LinesAddWhileUntouchedAndKeepTheirInputs)
{
    TIP_Order p(*gCore, *query);
    fillHeader(p, QStringLiteral("O2"));
    p.WriteOrderHeader(2);
    const int order = p.Order().OrderID;
    EXPECT_EQ(writeLine(p, 3, 7301, 5, QStringLiteral("in1")), QString());
    const int lineID = p.OrderLine().OrderLineID;
    EXPECT_EQ(writeLine(p, 3, 7301, 2, QStringLiteral("in2")), QString());
    EXPECT_EQ(p.OrderLine().OrderLineID, lineID);
    // 5 and 2 add up to 7 in both quantities. The line itself no longer carries an input text,
    // since it now stands for two of them.
    EXPECT_EQ(line(order, QStringLiteral("QTYORDERED || '/' || QTYNW || '/' || coalesce(INPUTLINE, '<null>')")),
              QStringLiteral("7/7/<null>"));
    // One entry per input, as text, quantity and line number, with the largest quantity first.
    const QString details = QStringLiteral("select string_agg(INPUTLINE || ':' || QTYORDERED || ':' || LINENO, ',' order "
                                           "by QTYORDERED desc, INPUTLINE) from ORDERLINEDETAIL where ORDERLINEID = %1")
                                .arg(lineID);
    EXPECT_EQ(text(details), QStringLiteral("in1:5:1,in2:2:2"));
    EXPECT_EQ(writeLine(p, 3, 7301, 1, QStringLiteral("in3")), QString());
    EXPECT_EQ(text(details), QStringLiteral("in1:5:1,in2:2:2,in3:1:3"));
    EXPECT_EQ(line(order, QStringLiteral("QTYORDERED")), QStringLiteral("8"));

    // A sum beyond the column is refused, not wrapped round to a negative quantity.
    EXPECT_EQ(writeLine(p, 3, 7301, 2147483640, QStringLiteral("big")),
              QStringLiteral("Ordered quantity is too large|ORDER=O2 LINE=1 QTY=2147483648"));
    EXPECT_EQ(line(order, QStringLiteral("QTYORDERED")), QStringLiteral("8"));
    EXPECT_EQ(writeLine(p, 0, 7301, 1, QStringLiteral("x")), QStringLiteral("Order line already exists|ORDER=O2"));
    // Once part of it has moved on, the line takes no more.
    sql(QStringLiteral("update ORDERLINE set QTYNW = 6, QTYAL = 2 where ORDERLINEID = %1").arg(lineID));
    // QTYNW is 6 of the 8 ordered, so the line counts as started. The refusal must change neither
    // the quantities nor the three detail rows.
    EXPECT_EQ(writeLine(p, 3, 7301, 4, QStringLiteral("in4")),
              QStringLiteral("Cannot update order line - not in NEW status|ORDER=O2 LINE=1"));
    EXPECT_EQ(line(order, QStringLiteral("QTYORDERED || '/' || QTYNW")), QStringLiteral("8/6"));
    EXPECT_EQ(number(QStringLiteral("select count(*) from ORDERLINEDETAIL where ORDERLINEID = %1").arg(lineID)), 3);

    // Item attributes tell lines apart; an empty one matches only a line without one.
    EXPECT_EQ(writeLine(p, 3, 7302, 1, QStringLiteral("a"), QStringLiteral("A")), QString());
    // Same product as the line before, but attribute 'B' instead of 'A', so it becomes a line of
    // its own. So does the next one, without an attribute; the last, with 'A' again, brings the
    // first to 1 + 2 = 3.
    EXPECT_EQ(writeLine(p, 3, 7302, 1, QStringLiteral("b"), QStringLiteral("B")), QString());
    EXPECT_EQ(writeLine(p, 3, 7302, 1, QStringLiteral("c")), QString());
    EXPECT_EQ(writeLine(p, 3, 7302, 2, QStringLiteral("d"), QStringLiteral("A")), QString());
    // The dash marks a line without an attribute and is not a minus sign: '-8' is the line of
    // product 7301 with quantity 8, '-1' the new line without an attribute.
    EXPECT_EQ(line(order, QStringLiteral("coalesce(ITEMATT1, '-') || QTYORDERED")) ,
              QStringLiteral("-8,A3,B1,-1"));
}

// In contrast to mode 3, UpdateOrderLine replaces the quantity: 5 becomes 9, not 14. QTYNW moves
// along with it, and the line number goes from 1 to 4.
TEST_F(IPOrderTest, UpdateOrderLineSetsQuantityAndNumber)
{
    TIP_Order p(*gCore, *query);
    fillHeader(p, QStringLiteral("O3"));
    p.WriteOrderHeader(2);
    writeLine(p, 3, 7301, 5, QStringLiteral("in1"));
    // Still the record of the line just written, so the update applies to that line.
    TCOrderLine &l = p.OrderLine();
    l.NewQuantity = 9;
    l.NewLineNo = 4;
    p.UpdateOrderLine();
    EXPECT_EQ(line(p.Order().OrderID, QStringLiteral("QTYORDERED || '/' || QTYNW || '/' || LINENO")),
              QStringLiteral("9/9/4"));
}

TEST_F(IPOrderTest, CouriersAndDefaults)
{
    sql(QStringLiteral("insert into COURIERS (COURIERID, COURIERNAME, COURIERDESC, CREATEUID, CREATEDATE) values "
                       "(7301, 'ZipCo', 'Zip', 0, now())"));
    TIP_Order p(*gCore, *query);
    // FindOrCreateCourier ignores case, so 'ZIPCO' finds 'ZipCo' and no second courier is made.
    // GetCourierID wants the exact spelling and refuses the same name.
    EXPECT_EQ(p.FindOrCreateCourier(QStringLiteral("ZIPCO"), QStringLiteral("x"), 0), 7301);
    EXPECT_EQ(failure([&] { p.GetCourierID(QStringLiteral("ZIPCO")); }), QStringLiteral("Courier not found|COURIER=ZIPCO"));
    EXPECT_EQ(p.GetCourierID(QStringLiteral("ZipCo")), 7301);
    // An empty name creates nothing and gives -1, whereas GetCourierID answers an empty name with
    // the default courier, the one with the lowest id.
    EXPECT_EQ(p.FindOrCreateCourier(QString(), QStringLiteral("x"), 0), -1);
    const int lowest = number(QStringLiteral("select min(COURIERID) from COURIERS"));
    EXPECT_EQ(p.GetCourierID(QString()), lowest);
    const int made = p.FindOrCreateCourier(QStringLiteral("NEWCO"), QStringLiteral("New Co"), 0);
    EXPECT_EQ(text(QStringLiteral("select COURIERNAME || '/' || COURIERDESC || '/' || CREATEUID from COURIERS where "
                                  "COURIERID = %1")
                       .arg(made)),
              QStringLiteral("NEWCO/New Co/0"));
    // Without couriers there is no lowest id to fall back on, and the default lookup reports that
    // as an error.
    sql(QStringLiteral("delete from COURIERS"));
    EXPECT_EQ(failure([&] { p.GetDefaultCourierID(); }), QStringLiteral("No default courier found."));

    setKey(QStringLiteral("DEFAULT_SERVICELEVEL"), QString());
    EXPECT_EQ(failure([&] { p.SetDefaults(); }), QStringLiteral("System Key 'DEFAULT_SERVICELEVEL' is empty."));
}

// Unlike an order number, a sales order number belongs to one client: a second client that uses it
// is refused and gets no row of its own.
TEST_F(IPOrderTest, SalesOrdersAreNotSharedBetweenClients)
{
    TIP_SalesOrder p(*gCore, *query);
    TCSalesOrder &s = p.SalesOrder();
    s.SalesOrderNo = QStringLiteral("SO7301");
    s.ClientID = 7301;
    s.DestNo = QStringLiteral("D");
    // A name of blanks is stored as null.
    s.DestName1 = QStringLiteral("  ");
    p.WriteSalesOrder();
    const int id = s.SalesOrderID;
    EXPECT_EQ(text(QStringLiteral("select STATUSID || '/' || CLIENTID || '/' || coalesce(DESTNAME1, '<null>') from "
                                  "SALESORDERS where SALESORDERID = %1")
                       .arg(id)),
              QStringLiteral("1460/7301/<null>"));
    // Without an id, the write has to find the stored sales order by its number and put the id
    // back into the record.
    s.SalesOrderID = 0;
    s.DestName1 = QStringLiteral("changed");
    p.WriteSalesOrder();
    EXPECT_EQ(s.SalesOrderID, id);
    s.ClientID = 7302;
    EXPECT_EQ(failure([&] { p.WriteSalesOrder(); }), QStringLiteral("Sales order exists for another client|SO=SO7301"));
    EXPECT_EQ(number(QStringLiteral("select count(*) from SALESORDERS where SALESORDERNO = 'SO7301'")), 1);
}

// Of two workstations importing one new sales order, and one new PO, the second waits for
// the first and takes what it wrote, instead of failing on the duplicate number.
TEST_F(IPOrderTest, TheSameNewSalesOrderOrPOFromTwoWorkstationsAtOnceIsWrittenOnce)
{
    // Written through testdb and not through the fixture's query, because both connections below
    // must see the client, and PostgreSQL hides uncommitted rows from other connections.
    testdb::exec("insert into clients (clientid, clientno, clientname, clientdesc) values (7399, 'OW', 'W', 'W')");
    // Removes the rows that outlive the test's connections, also when the test leaves early. It is
    // declared before the connection and therefore runs after that one is destroyed, so the open
    // transaction no longer stands in the way. The client goes last, as the other rows refer to
    // it.
    const auto cleanUp = qScopeGuard([] {
        testdb::exec("delete from salesorders where clientid = 7399; delete from poheader where clientid = 7399; "
                     "delete from clients where clientid = 7399");
    });
    TPgConnection first;
    ConfigureTestConnection(first);
    first.Open();
    TPgQuery firstQuery(&first, nullptr);
    // This transaction is left open on purpose: both numbers are written but not yet committed
    // when the second workstation asks for them.
    first.StartTransaction();
    TIP_SalesOrder sales(*gCore, firstQuery);
    sales.SalesOrder().SalesOrderNo = QStringLiteral("SO7399");
    sales.SalesOrder().ClientID = 7399;
    sales.WriteSalesOrder();
    TIP_PO po(*gCore, firstQuery);
    po.POHeader().ClientID = 7399;
    po.POHeader().PONo = QStringLiteral("PW7399");
    po.WritePOHeader(1);
    // Filled inside the lambda, for comparison with the first workstation's ids once it has
    // finished.
    int salesOrderID = 0, poID = 0;
    bool waited = false;
    const QString outcome = workstations::RunBehind(
        first, 0,
        [&](TCore &core, TPgConnection &connection) {
            TPgQuery q(&connection, nullptr);
            // The second workstation writes in the same order as the first, sales order and then
            // PO, so the two do not wait for each other crosswise.
            connection.StartTransaction();
            TIP_SalesOrder second(core, q);
            second.SalesOrder().SalesOrderNo = QStringLiteral("SO7399");
            second.SalesOrder().ClientID = 7399;
            second.WriteSalesOrder();
            salesOrderID = second.SalesOrder().SalesOrderID;
            TIP_PO secondPO(core, q);
            secondPO.POHeader().ClientID = 7399;
            secondPO.POHeader().PONo = QStringLiteral("PW7399");
            // Mode 1 takes over an existing PO; mode 0 would refuse it.
            secondPO.WritePOHeader(1);
            poID = secondPO.POHeader().POID;
            connection.Commit();
        },
        &waited);
    EXPECT_EQ(outcome, QString());
    // Without this check, equal ids could also come from two imports that merely ran one after the
    // other.
    EXPECT_TRUE(waited);
    EXPECT_EQ(salesOrderID, sales.SalesOrder().SalesOrderID);
    EXPECT_EQ(poID, po.POHeader().POID);
    EXPECT_EQ(testdb::scalar("select count(*) from salesorders where salesorderno = 'SO7399'"), "1");
    EXPECT_EQ(testdb::scalar("select count(*) from poheader where clientid = 7399"), "1");
}

// PO 'P1' of client 7301 (open, updatable) and 'P2' of both clients.
class IPPOHeaderTest : public IPOrderTest
{
protected:
    // 'P2' is stored once for each client, so the number alone does not identify it. Status 1020
    // is the one the processor accepts as open.
    void SetUp() override
    {
        IPOrderTest::SetUp();
        sql(QStringLiteral("insert into POHEADER (POID, CLIENTID, PONO, STATUSID, ALLOWPOUPDATE, REF1) values "
                           "(7301, 7301, 'P1', 1020, 1, 'r1'), (7302, 7301, 'P2', 1020, 1, null), "
                           "(7303, 7302, 'P2', 1020, 1, null)"));
    }
    // Resets the header, id included, so that the PO has to be looked up by client and number.
    void fill(TIP_PO &p, const QString &poNo)
    {
        TCPOHeader &h = p.POHeader();
        h = {};
        h.ClientID = 7301;
        h.PONo = poNo;
        h.AllowPOUpdate = 1;
    }
};

// Moves PO 7301 through the states that forbid an update and checks the reason given for each,
// then inserts a new PO and matches one by conditions.
TEST_F(IPPOHeaderTest, HeaderWritesAndRefusals)
{
    TIP_PO p(*gCore, *query);
    fill(p, QStringLiteral("P1"));
    EXPECT_EQ(failure([&] { p.WritePOHeader(0); }), QStringLiteral("PO already exists|PO=P1"));
    p.POHeader().Ref1 = QStringLiteral("r2");
    p.WritePOHeader(2);
    EXPECT_EQ(p.POHeader().POID, 7301);
    EXPECT_EQ(text(QStringLiteral("select REF1 from POHEADER where POID = 7301")), QStringLiteral("r2"));

    sql(QStringLiteral("update POHEADER set ALLOWPOUPDATE = 0 where POID = 7301"));
    EXPECT_EQ(failure([&] { p.WritePOHeader(2); }),
              QStringLiteral("PO exists, but can not be updated via this interface|PO=P1"));
    // ALLOWPOUPDATE is still 0 from the step before, yet the status is what gets reported, so the
    // status is checked ahead of that flag.
    sql(QStringLiteral("update POHEADER set STATUSID = 1021 where POID = 7301"));
    EXPECT_EQ(failure([&] { p.WritePOHeader(2); }),
              QStringLiteral("PO exists, but is not in an OPEN status|PO=P1 STATUSID= 1021"));
    // The status is open again and the PO is now in delivery 55. Mode 3 names the delivery as the
    // reason, although the flag still forbids updates.
    sql(QStringLiteral("update POHEADER set STATUSID = 1020, DELIVERYID = 55 where POID = 7301"));
    EXPECT_EQ(failure([&] { p.WritePOHeader(3); }),
              QStringLiteral("PO exists, but is currently in a delivery. Complete or cancel the delivery first|PO=P1 "
                             "DELIVERY=55"));

    fill(p, QStringLiteral("PNEW"));
    p.POHeader().PODesc = QStringLiteral("  ");
    // No 'PNEW' is stored, so mode 2 inserts it, as open and with the blank description as null.
    p.WritePOHeader(2);
    EXPECT_GT(p.POHeader().POID, 0);
    EXPECT_EQ(text(QStringLiteral("select STATUSID || '/' || CREATEUID || '/' || coalesce(PODESC, '<null>') from "
                                  "POHEADER where PONO = 'PNEW'")),
              QStringLiteral("1020/0/<null>"));

    // Conditions name header columns only, and are bound.
    fill(p, QStringLiteral("ignored"));
    // The conditions take the place of client and number: PO 'P1' is found through the 'r2'
    // written above, although the record says 'ignored'.
    p.WritePOHeaderWhere(1, {{QStringLiteral("REF1"), QStringLiteral("r2")}, {QStringLiteral("CLIENTID"), 7301}});
    EXPECT_EQ(p.POHeader().POID, 7301);
    EXPECT_EQ(failure([&] { p.WritePOHeaderWhere(1, {{QStringLiteral("1=1 or PONO"), QStringLiteral("x")}}); }),
              QStringLiteral("Invalid match column|COLUMN=1=1 or PONO"));
}

TEST_F(IPPOHeaderTest, LoadPOTakesTheClientsOrderOrAUniqueNumber)
{
    TIP_PO p(*gCore, *query);
    // The header has no client yet, so 'P2' matches the POs of both clients, and LoadPO refuses to
    // pick one.
    EXPECT_EQ(failure([&] { p.LoadPO(QStringLiteral("P2")); }), QStringLiteral("PO number is not unique|PO=P2"));
    p.POHeader().ClientID = 7302;
    p.LoadPO(QStringLiteral("P2"));
    EXPECT_EQ(p.POHeader().POID, 7303);
    // Clears the client, so 'P1' is searched by number alone. That is enough here, since one PO
    // has that number.
    p.POHeader() = {};
    p.LoadPO(QStringLiteral("P1"));
    EXPECT_EQ(p.POHeader().POID, 7301);
    EXPECT_EQ(p.POHeader().Ref1, QStringLiteral("r1"));
    EXPECT_EQ(p.POHeader().StatusID, 1020);
    EXPECT_EQ(failure([&] { p.LoadPO(QStringLiteral("P9")); }), QStringLiteral("PO does not exist|PO=P9"));
}

TEST_F(IPPOHeaderTest, OrderedQuantityNeverBelowReceived)
{
    // The line has 5 ordered and 2 received, so the ordered quantity may not fall below 2.
    sql(QStringLiteral("insert into ITEMS (ITEMID, PRODUCTID, CUSTOMERID) values (7301, 7301, 7301);"
                       "insert into INTAKELINE (INTAKELINEID, POID, ITEMID, ORDEREDQTY, RECEIVEDQTY, STATUSID) values "
                       "(7301, 7301, 7301, 5, 2, 1030)"));
    TIP_PO p(*gCore, *query);
    TCIntakeLine &l = p.IntakeLine();
    l.POID = 7301;
    l.ItemID = 7301;
    l.Quantity = 8;
    // Mode 4 takes the quantity off the ordered one: 5 - 8 = -3, which is below the 2 received.
    // The message shows that result as NEWORD, and the stored 5 stays.
    EXPECT_EQ(failure([&] { p.WriteIntakeLine(4, false, false); }),
              QStringLiteral("Cannot decrease ordered qty, already received more|POID=7301 NEWORD=-3"));
    EXPECT_EQ(number(QStringLiteral("select ORDEREDQTY from INTAKELINE where INTAKELINEID = 7301")), 5);
}

} // namespace
