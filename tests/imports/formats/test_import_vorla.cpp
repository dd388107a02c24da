/*
 * Feeds fixed-width Vorla files to the import and checks what they leave in the database and in
 * the log. Small builders put the records together, logFile stores them under a file type whose
 * methodname selects the processing, and run starts it; line, file, poLines and orderLines read
 * the results back. Base data and invoices are judged line by line, purchase orders and orders as
 * whole files, so a refusal there must leave earlier data unchanged. Two tests open further
 * connections to make imports collide on an order number. VorlaTest seeds and removes the rows
 * they share.
 */
#include "formatfixture.h"

#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "imports/engine/uImport.h"
#include "imports/processors/uIP_Order.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "platform/exception.h"
#include "pgtest.h"
#include "testdb.h"
#include "testhelpers.h"
#include "testvalues.h"
#include "workstations.h"

#include <QStringList>
#include <QThread>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using testvalues::Int;
using testvalues::num;
using testvalues::failureOf;

// The number before each value is the column where it starts, so the style can fill 81 to 105 and
// the SKU begins at 246. The defaults make a valid line; a test passes an empty string to blank a
// single field.
QString Base(const QString &style, const QString &sku, const QString &typeNo = QStringLiteral("VT1"),
             const QString &colourDesc = QStringLiteral("Blue"), const QString &depDesc = QStringLiteral("Vorla shoes"))
{
    return FixedRecord("", {{1, QStringLiteral("VD1")}, {11, depDesc}, {41, typeNo}, {81, style}, {106, QStringLiteral("Shoe")},
                     {166, QStringLiteral("BL")}, {176, colourDesc}, {206, QStringLiteral("42")}, {216, QStringLiteral("Size 42")},
                     {246, sku}});
}
// The date fills the eight columns 27 to 34 and is passed as text, so a test can hand over a day
// that does not exist.
QString Invoice(const QString &order, const QString &date)
{
    return FixedRecord("", {{1, order}, {14, QStringLiteral("INV1")}, {27, date}, {35, QStringLiteral("R2")}});
}
// The record letter takes column 1, so the fields begin at 2. An empty supplier yields a purchase
// order without a location.
QString PoH(const QString &po, const QString &supplier = QStringLiteral("VSUP1"))
{
    return FixedRecord("H", {{2, QStringLiteral("VOC")}, {12, QStringLiteral("VCU1")}, {22, po}, {35, QStringLiteral("N")},
                      {36, QStringLiteral("20250401")}, {44, QStringLiteral("Spring")}, {244, supplier},
                      {254, QStringLiteral("Supplier one")}});
}
// The purchase order number is repeated at column 22, where the header has it too, so the import
// can tell when a detail belongs to another order.
QString PoD(const QString &po, const QString &sku, const QString &qty)
{
    return FixedRecord("D", {{2, QStringLiteral("VOC")}, {12, QStringLiteral("VCU1")}, {22, po}, {35, QStringLiteral("1")},
                      {39, sku}, {64, qty}});
}
// Closes one order with the number of its details and the sum of their quantities: details of 10
// and 5 need a count of 2 and a total of 15. Purchase orders and orders share this record.
QString Foot(const QString &count, const QString &total)
{
    return FixedRecord("F", {{2, count}, {6, total}});
}
// The apostrophe in the shop name must not upset the import; the name ends up in destname1 as
// OBrien shop.
QString OrdH(const QString &order, const QString &dest, const QString &priority = QStringLiteral("5"))
{
    return FixedRecord("H", {{2, QStringLiteral("VOC")}, {12, QStringLiteral("VCU1")}, {22, order}, {36, priority},
                      {48, QStringLiteral("20250405")}, {56, dest}, {66, QStringLiteral("O'Brien shop")},
                      {186, QStringLiteral("1 Main")}, {391, QStringLiteral("0")}, {392, QStringLiteral("0")},
                      {393, QStringLiteral("Note")}});
}
// Each detail names its customer again. Passing VCU2 under a header for VCU1 gives the mixed order
// that the import refuses.
QString OrdD(const QString &order, const QString &lineNo, const QString &sku, const QString &qty,
             const QString &customer = QStringLiteral("VCU1"))
{
    return FixedRecord("D", {{2, QStringLiteral("VOC")}, {12, customer}, {22, order}, {35, lineNo}, {39, sku}, {64, qty}});
}

// Client 7581 "VOC" with customers VCU1 and VCU2; products VS1, VS2, VS3; a default
// despatch template; destination VDST1 (VAS 1, sub-pack 1, "Gift") with it; file types
// 9581 (base data), 9582 (invoices), 9583 (purchase orders), 9584 (orders).
class VorlaTest : public FormatFileTest
{
protected:
    void SetUp() override
    {
        // The keys have to be saved before TearDown is called, because it ends with restoreKeys.
        // Cleaning up first also removes rows left by an interrupted run, whose fixed ids would
        // collide with the inserts below.
        saveKeys({"CHECKMETHODID", "DEFAULT_SERVICELEVEL", "VORLA_CLIENTIDS"});
        TearDown();
        // VORLA_CLIENTIDS is deleted but not inserted again, so a test starts without that
        // restriction. The locations VSUP1 and VDST2 are not seeded, since the imports have to
        // create them. Client 7582 is there to own an order with the same number as one of client
        // 7581.
        testdb::exec(
            "insert into clients (clientid, clientno, clientname, clientdesc) values (7581, 'VOC', 'V', 'V'), (7582, 'VOD', "
            "'V', 'V');"
            "insert into customers (customerid, clientid, customerno, customerdesc) values (7581, 7581, 'VCU1', 'K'), "
            "(7582, 7581, 'VCU2', 'K');"
            "insert into productmaster (productid, skuno, styleno, sizecode) values (987581, 'VS1', 'VA', '1'), "
            "(987582, 'VS2', 'VA', '2'), (987583, 'VS3', 'VA', '3');"
            "insert into servicelevels (servicelevelid, servicelevelcode, serviceleveldesc) values (97581, 'VSL', 'V');"
            "insert into labeltemplates (templateid, templatedesc, templatetype, isdefault) values (97581, 'V despatch', "
            "'DESPATCH', 1);"
            "insert into locations (locationid, locationtypeid, locationno, locationname1, vas, vastext, subpack) values "
            "(97581, 2, 'VDST1', 'D1', 1, 'Gift', 1);"
            "insert into locationtemplates (locationid, templateid) values (97581, 97581);"
            "delete from systemkeys where key_name in ('CHECKMETHODID', 'DEFAULT_SERVICELEVEL', 'VORLA_CLIENTIDS');"
            "insert into systemkeys (key_name, key_type, key_value) values ('CHECKMETHODID', 'General', '0'), "
            "('DEFAULT_SERVICELEVEL', 'General', '97581');"
            "insert into filetypeheader (filetypeid, filetypedesc, processtype, methodname) values "
            "(9581, 'V BASE', 'Line', 'ProcessLineVorlaBaseData'), (9582, 'V INV', 'Line', 'ProcessLineVorlaInvoice'), "
            "(9583, 'V PO', 'File', 'ProcessFileVorlaPO'), (9584, 'V ORD', 'File', 'ProcessFileVorlaOrder')");
        openImport();
    }
    void TearDown() override
    {
        closeImport();
        // Children go before their parents: the subqueries find lines, details and templates
        // through orderheader, so deleting the headers first would leave nothing to find them by.
        // Rows that an import creates have no id known here and are matched by number instead, as
        // VS10 is by 'VS%'.
        testdb::exec(
            "delete from orderlinedetail where orderlineid in (select orderlineid from orderline where orderid in (select "
            "orderid from orderheader where clientid in (7581, 7582)));"
            "delete from orderline where orderid in (select orderid from orderheader where clientid in (7581, 7582));"
            "delete from ordertemplates where orderid in (select orderid from orderheader where clientid in (7581, 7582));"
            "delete from orderheader where clientid in (7581, 7582);"
            "delete from intakeline where poid in (select poid from poheader where clientid = 7581);"
            "delete from poheader where clientid = 7581;"
            "delete from items where productid in (select productid from productmaster where skuno like 'VS%');"
            "delete from productmaster where skuno like 'VS%';"
            "delete from producttypes where typeno like 'VT%';"
            "delete from departments where departmentno like 'VD%';"
            "delete from locationtemplates where locationid in (select locationid from locations where locationno in ('VSUP1', 'VDST2'));"
            "delete from locationtemplates where templateid = 97581;"
            "delete from locations where locationid = 97581 or locationno in ('VSUP1', 'VDST2');"
            "delete from labeltemplates where templateid = 97581;"
            "delete from servicelevels where servicelevelid = 97581;"
            "delete from customers where customerid in (7581, 7582);"
            "delete from clients where clientid in (7581, 7582);"
            "delete from logdetail where logfileid between 9581 and 9619;"
            "delete from logfiles where logfileid between 9581 and 9619;"
            "delete from filetypeheader where filetypeid between 9581 and 9584");
        restoreKeys();
    }
    // Gives the lines as SKU and quantity sorted by SKU, such as VS1:10,VS2:5. string_agg over no
    // rows is null, so an order that is absent or has no lines reads as none.
    std::string poLines(const std::string &po)
    {
        return testdb::scalar("select coalesce(string_agg(p.skuno || ':' || l.orderedqty, ',' order by p.skuno), 'none') "
                              "from intakeline l join items i on i.itemid = l.itemid join productmaster p on p.productid "
                              "= i.productid join poheader h on h.poid = l.poid where h.clientid = 7581 and h.pono = '"
                              + po + "'");
    }
    std::string orderLines(const std::string &order)
    {
        return testdb::scalar("select coalesce(string_agg(l.lineno || ':' || p.skuno || ':' || l.qtyordered || ':' || "
                              "l.customerid, ',' order by l.lineno), 'none') from orderline l join productmaster p on "
                              "p.productid = l.productid join orderheader h on h.orderid = l.orderid where h.clientid = "
                              "7581 and h.orderno = '" + order + "'");
    }
};

TEST_F(VorlaTest, BaseDataAndInvoiceLines)
{
    // VD9 already has the description that the lines send with number VD1. The import then adds no
    // department VD1, although the product keeps VD1 as its departmentno.
    testdb::exec("insert into departments (departmentno, departmentdesc) values ('VD9', 'Vorla shoes')");
    logFile(9581, {Base(QStringLiteral("VSTYLE-ABCDEFGHIJKLM"), QStringLiteral("VS10")),
                   Base(QStringLiteral("VSTYLE-ABCDEFGHXYZ"), QStringLiteral("VS10"), QStringLiteral("VT1"), QString()),
                   Base(QStringLiteral("VOTHER"), QStringLiteral("VS10")),
                   Base(QStringLiteral("VSTYLE-X"), QStringLiteral("VS11"), QString()),
                   FixedRecord("", {{1, QStringLiteral("VD1")}, {11, QStringLiteral("D")}, {41, QStringLiteral("VT2")},
                             {81, QStringLiteral("VS")}, {106, QStringLiteral("S")}})},
            9581);
    run(9581);
    EXPECT_EQ(line(9581, 1), "1011 - -");
    // The style is cut to 15 before it is compared: the second line updates the product.
    EXPECT_EQ(line(9581, 2), "1011 - -");
    EXPECT_EQ(line(9581, 3), "1012 SKU exists with different item number SKU=VS10 EXISTING=VSTYLE-ABCDEFGH NEW=VOTHER");
    EXPECT_EQ(line(9581, 4), "1012 Type code cannot be blank DEPNO=VD1");
    EXPECT_EQ(line(9581, 5), "1012 SKU cannot be blank STYLENO=VS STYLEDESC=S");
    EXPECT_EQ(testdb::scalar("select styleno || '/' || departmentno || '/' || typeno || '/' || coalesce(colourdesc, "
                             "'<null>') || '/' || sizedesc || '/' || createuid from productmaster where skuno = 'VS10'"),
              "VSTYLE-ABCDEFGH/VD1/VT1/<null>/Size 42/0");
    EXPECT_EQ(Int("select count(*) from departments where departmentno = 'VD1'"), 0);
    // The lines carry no description for the type, so its number serves as one.
    EXPECT_EQ(testdb::scalar("select typedesc from producttypes where typeno = 'VT1'"), "VT1");

    // VINV1 is to be refused for its status 1400. VINV2 exists for both clients, so the number
    // alone does not lead to one order.
    testdb::exec("insert into orderheader (orderid, clientid, orderno, statusid) values (nextval('gen_orderid'), 7581, "
                 "'VINV1', 1400), (nextval('gen_orderid'), 7581, 'VINV2', 1410), (nextval('gen_orderid'), 7582, 'VINV2', "
                 "1410)");
    logFile(9582, {Invoice(QStringLiteral("VINV1"), QStringLiteral("20250101")),
                   Invoice(QStringLiteral("VINV2"), QStringLiteral("20251301")),
                   Invoice(QStringLiteral("VINV2"), QStringLiteral("20250101"))},
            9582);
    run(9582);
    EXPECT_EQ(line(9582, 1), "1012 Order is still in open status ORDER=VINV1");
    // There is no month 13. The date is judged before the order number, since this line would fail
    // as not unique as well.
    EXPECT_EQ(line(9582, 2), "1012 Invalid invoice date ORDER=VINV2 INVOICEDATE=20251301");
    EXPECT_EQ(line(9582, 3), "1012 Order number is not unique ORDER=VINV2");
    // With the key naming client 7581, VINV2 leads to one order. The third line now succeeds, and
    // the order of client 7582 must stay without references.
    testdb::exec("insert into systemkeys (key_name, key_type, key_value) values ('VORLA_CLIENTIDS', 'General', '7581')");
    run(9582);
    EXPECT_EQ(line(9582, 3), "1011 - -");
    EXPECT_EQ(testdb::scalar("select string_agg(clientid || ':' || coalesce(destref, '-') || ':' || coalesce(destref2, "
                             "'-'), ',' order by clientid) from orderheader where orderno = 'VINV2'"),
              "7581:INV1:R2,7582:-:-");
}

TEST_F(VorlaTest, PurchaseOrderFilesConvergeOnTheLastFile)
{
    // The first footer agrees with its order: 2 details, 10 + 5 = 15. VPO2 has no supplier, and
    // the empty line at the end must not be taken for a record.
    logFile(9590, {PoH(QStringLiteral("VPO1")), PoD(QStringLiteral("VPO1"), QStringLiteral("VS1"), QStringLiteral("10")),
                   PoD(QStringLiteral("VPO1"), QStringLiteral("VS2"), QStringLiteral("5")), Foot(QStringLiteral("2"),
                   QStringLiteral("15")), PoH(QStringLiteral("VPO2"), QString()),
                   PoD(QStringLiteral("VPO2"), QStringLiteral("VS1"), QStringLiteral("1")), Foot(QStringLiteral("1"),
                   QStringLiteral("1")), QString()},
            9583);
    run(9590);
    EXPECT_EQ(file(9590), "1011 - -");
    EXPECT_EQ(poLines("VPO1"), "VS1:10,VS2:5");
    // VSUP1 was made by the import from the supplier number and name in the header of VPO1.
    EXPECT_EQ(testdb::scalar("select h.posource || '/' || h.statusid || '/' || l.locationno || '/' || l.locationname1 || "
                             "'/' || (select coalesce(locationid::text, '<null>') from poheader where pono = 'VPO2' and "
                             "clientid = 7581) from poheader h join locations l on l.locationid = h.locationid where "
                             "h.pono = 'VPO1' and h.clientid = 7581"),
              "Vorla GP/1020/VSUP1/Supplier one/<null>");

    // Lower, omit, then refusals.
    testdb::exec("update intakeline set receivedqty = 3 where itemid in (select itemid from items where productid = "
                 "987581)");
    // By now 3 pieces of VS1 count as received. Lowering the order from 10 to 4 stays above that,
    // and VS2, of which nothing was received, is dropped because the file no longer names it.
    logFile(9591, {PoH(QStringLiteral("VPO1")), PoD(QStringLiteral("VPO1"), QStringLiteral("VS1"), QStringLiteral("4")),
                   Foot(QStringLiteral("1"), QStringLiteral("4"))},
            9583);
    run(9591);
    EXPECT_EQ(file(9591), "1011 - -");
    EXPECT_EQ(poLines("VPO1"), "VS1:4");
    struct Case
    {
        QStringList file;
        std::string outcome;
    };
    const std::vector<Case> cases = {
        {{PoH(QStringLiteral("VPO1")), PoD(QStringLiteral("VPO1"), QStringLiteral("VS1"), QStringLiteral("2")),
          Foot(QStringLiteral("1"), QStringLiteral("2"))},
         "1012 Can not decrease ordered qty, already received more PO=VPO1 SKU=VS1 EXISTREC=3 NEWORD=2 @2"},
        {{PoH(QStringLiteral("VPO1")), PoD(QStringLiteral("VPO1"), QStringLiteral("VS2"), QStringLiteral("2")),
          Foot(QStringLiteral("1"), QStringLiteral("2"))},
         "1012 Cannot remove PO item, received qty > 0 PO=VPO1 RECEIVEDQTY=3 @3"},
        {{PoH(QStringLiteral("VPO3")), Foot(QStringLiteral("0"), QStringLiteral("0"))},
         "1012 PO does not contain any detail PO=VPO3 @2"},
        {{PoH(QStringLiteral("VPO3")), PoD(QStringLiteral("VPO3"), QStringLiteral("VS1"), QStringLiteral("2")),
          Foot(QStringLiteral("1"), QStringLiteral("2")), PoH(QStringLiteral("VPO4")),
          PoD(QStringLiteral("VPO4"), QStringLiteral("VS1"), QStringLiteral("2"))},
         "1012 Footer record not found - @5"},
        {{PoH(QStringLiteral("VPO3")), PoD(QStringLiteral("VPO3"), QStringLiteral("VS1"), QStringLiteral("2")),
          PoH(QStringLiteral("VPO4")), PoD(QStringLiteral("VPO4"), QStringLiteral("VS1"), QStringLiteral("2")),
          Foot(QStringLiteral("1"), QStringLiteral("2"))},
         "1012 Footer record not found - @3"},
        {{PoH(QStringLiteral("VPO3")), PoD(QStringLiteral("VPO9"), QStringLiteral("VS1"), QStringLiteral("2"))},
         "1012 Invalid purchase order number in detail PONO=VPO9 @2"},
    };
    // The six cases use ids 9592 to 9597, inside the range that TearDown clears.
    int id = 9592;
    for (const Case &c : cases) {
        logFile(id, c.file, 9583);
        run(id);
        EXPECT_EQ(file(id), c.outcome) << c.outcome;
        EXPECT_EQ(poLines("VPO1"), "VS1:4") << c.outcome;
        // Neither the order with the fault nor a complete one before it may remain, since the file
        // is booked whole or not at all.
        EXPECT_EQ(Int("select count(*) from poheader where clientid = 7581 and pono in ('VPO3', 'VPO4')"), 0) << c.outcome;
        ++id;
    }
}

// Another workstation's import is writing the same new order: this one waits for it and
// then restates that order, instead of inserting it a second time.
TEST_F(VorlaTest, TheSameNewOrderFromTwoWorkstationsAtOnceIsInsertedOnce)
{
    logFile(9599, {OrdH(QStringLiteral("VOW1"), QStringLiteral("VDST1")),
                   OrdD(QStringLiteral("VOW1"), QStringLiteral("1"), QStringLiteral("VS1"), QStringLiteral("3")),
                   Foot(QStringLiteral("1"), QStringLiteral("3"))},
            9584);
    // This connection plays the other workstation. It takes the lock on the order number and
    // inserts the header without committing, so the import cannot see the row yet and has to wait.
    TPgConnection first;
    ConfigureTestConnection(first);
    first.Open();
    TPgQuery firstQuery(&first, nullptr);
    first.StartTransaction();
    LockOrderNumber(firstQuery, QStringLiteral("VOW1"));
    RunSQL(firstQuery, QStringLiteral("insert into orderheader (orderid, clientid, orderno, statusid) values "
                                      "(nextval('gen_orderid'), 7581, 'VOW1', 1400)"));
    bool waited = false;
    const QString outcome = workstations::RunBehind(
        first, 0,
        [](TCore &core, TPgConnection &connection) {
            // ProcessFile tells of a failure by returning false; the exception carries its message
            // out, and the outcome is expected to be empty.
            TImport second(core, connection);
            if (!second.ProcessFile(9599, true))
                throw Exception(second.ErrorMessage());
        },
        &waited);
    EXPECT_EQ(outcome, QString());
    // Without this check the test would also pass if the import had merely run after the other
    // transaction, with nothing to wait for.
    EXPECT_TRUE(waited);
    EXPECT_EQ(file(9599), "1011 - -");
    EXPECT_EQ(Int("select count(*) from orderheader where clientid = 7581 and orderno = 'VOW1'"), 1);
    // The first workstation wrote a header and no lines, so this line shows that the import filled
    // the existing order instead of skipping it.
    EXPECT_EQ(orderLines("VOW1"), "1:VS1:3:7581");
}

// Two files name the same new orders in opposite order and meet in the middle: each holds
// an order the other waits for. The server ends one; that file is rolled back whole and says
// what happened and what to do, and run again it books its orders once.
TEST_F(VorlaTest, TwoFilesOfTheSameOrdersInOppositeOrderEndOneWithItsRerun)
{
    const auto orderOf = [](const QString &no) {
        return QStringList{OrdH(no, QStringLiteral("VDST1")), OrdD(no, QStringLiteral("1"), QStringLiteral("VS1"),
                                                                   QStringLiteral("2")),
                           Foot(QStringLiteral("1"), QStringLiteral("2"))};
    };
    const QString a = QStringLiteral("VDL1"), middle = QStringLiteral("VDL2"), b = QStringLiteral("VDL3");
    // Once VDL2 is released, say 9610 gets it: it then wants VDL3, which 9611 has written, while
    // 9611 still waits for VDL2. Neither can go on, and PostgreSQL resolves such a deadlock by
    // aborting one of the transactions.
    logFile(9610, orderOf(a) + orderOf(middle) + orderOf(b), 9584);
    logFile(9611, orderOf(b) + orderOf(middle) + orderOf(a), 9584);
    // The middle order is held until both files have written their first order and wait for it.
    TPgConnection gate;
    ConfigureTestConnection(gate);
    gate.Open();
    TPgQuery gateQuery(&gate, nullptr);
    gate.StartTransaction();
    LockOrderNumber(gateQuery, middle);
    // The test thread polls pid and done while the worker sets them, so both are atomic. The
    // failure text is a plain string and may be read only after the join.
    struct Station
    {
        std::atomic<int> pid{0};
        std::atomic<bool> done{false};
        QString failure;
        std::thread thread;
    } stations[2];
    const int files[2] = {9610, 9611};
    // Polls until the server names a process that blocks this station; pg_blocking_pids returns an
    // empty array for one that is not waiting. A pid of 0 means the worker has not reported its
    // backend yet. Testing done ends the loop when an import finishes or fails without waiting,
    // which would otherwise keep the test here forever.
    const auto waitsOrEnded = [](Station &s) {
        while (!s.done) {
            const int p = s.pid;
            if (p > 0 && Int("select cardinality(pg_blocking_pids(" + num(p) + "))") > 0)
                return;
            QThread::yieldCurrentThread();
        }
    };
    for (int i = 0; i < 2; ++i) {
        Station &s = stations[i];
        // The file number is copied into the lambda because i changes while the thread runs. The
        // station is captured by reference, which holds because the threads are joined before the
        // array goes out of scope.
        s.thread = std::thread([&s, file = files[i]] {
            TPgConnection connection;
            ConfigureTestConnection(connection);
            // An exception that escapes a thread function terminates the whole program, so it is
            // caught here and kept as text.
            s.failure = failureOf([&] {
                connection.Open();
                TCore core(&connection);
                TPgQuery q(&connection, nullptr);
                // The pid must come from the connection that does the import, for it is this
                // backend that will be seen waiting.
                RunSQL(q, QStringLiteral("select pg_backend_pid()"));
                const int pid = q.Fields(0).AsInteger();
                q.Close();
                s.pid = pid;
                TImport import(core, connection);
                if (!import.ProcessFile(file, true))
                    throw Exception(import.ErrorMessage());
            });
            s.done = true;
        });
        // The next file starts only when this one waits, so both have written their first order
        // before the gate opens.
        waitsOrEnded(s);
    }
    // The gate has written nothing; its commit only releases VDL2.
    gate.Commit();
    for (Station &s : stations)
        s.thread.join();
    // Both calls count as successful even though one file was turned down. The lost collision
    // shows in the status and lasterror of that file, not in the result of ProcessFile.
    EXPECT_EQ(stations[0].failure + stations[1].failure, QString());
    // Which of the two the server ends is not fixed, so the loser is read from the log: rfind at
    // position 0 tests whether the text begins with 1012.
    const bool firstLost = file(9610).rfind("1012", 0) == 0;
    const int loser = firstLost ? 9610 : 9611, winner = firstLost ? 9611 : 9610;
    EXPECT_EQ(file(winner), "1011 - -");
    EXPECT_EQ(testdb::scalar("select statusid || ' ' || lasterror from logfiles where logfileid = " + num(loser)),
              "1012 Nothing of the file was imported: it met another import of the same orders; rerun the file.");
    // A line left at 1011 would claim an order that the rollback has taken away.
    EXPECT_EQ(Int("select count(*) from logdetail where statusid = 1011 and logfileid = " + num(loser)), 0);
    EXPECT_EQ(Int("select count(*) from orderheader where clientid = 7581 and orderno in ('VDL1', 'VDL2', 'VDL3')"), 3);
    // The winner's orders exist by now, so the rerun restates them and the count stays at 3.
    run(loser);
    EXPECT_EQ(file(loser), "1011 - -");
    EXPECT_EQ(Int("select count(*) from orderheader where clientid = 7581 and orderno in ('VDL1', 'VDL2', 'VDL3')"), 3);
    EXPECT_EQ(orderLines("VDL2"), "1:VS1:2:7581");
}

TEST_F(VorlaTest, OrderFilesRestateTheirOrders)
{
    // VOR1 goes to the seeded VDST1, VOR2 to VDST2, which does not exist yet.
    logFile(9600, {OrdH(QStringLiteral("VOR1"), QStringLiteral("VDST1")),
                   OrdD(QStringLiteral("VOR1"), QStringLiteral("1"), QStringLiteral("VS1"), QStringLiteral("3")),
                   OrdD(QStringLiteral("VOR1"), QStringLiteral("2"), QStringLiteral("VS2"), QStringLiteral("4")),
                   Foot(QStringLiteral("2"), QStringLiteral("7")), OrdH(QStringLiteral("VOR2"), QStringLiteral("VDST2")),
                   OrdD(QStringLiteral("VOR2"), QStringLiteral("1"), QStringLiteral("VS1"), QStringLiteral("1")),
                   Foot(QStringLiteral("1"), QStringLiteral("1"))},
            9584);
    run(9600);
    EXPECT_EQ(file(9600), "1011 - -");
    // VOR1 takes its vas, subpack and Gift from the destination, while the newly created VDST2
    // gives VOR2 zeros and no text. Both orders carry template 97581: VDST1 has it assigned, and
    // for VDST2 it is the default that applies.
    EXPECT_EQ(testdb::scalar("select string_agg(orderno || ':' || vas || ':' || subpack || ':' || coalesce(vastext, '-') "
                             "|| ':' || destname1 || ':' || ordersource || ':' || priority || ':' || (select count(*) from "
                             "ordertemplates t where t.orderid = h.orderid and t.templateid = 97581), ',' order by orderno) from orderheader h "
                             "where clientid = 7581"),
              "VOR1:1:1:Gift:OBrien shop:Vorla GP:5:1,VOR2:0:0:-:OBrien shop:Vorla GP:5:1");
    EXPECT_EQ(Int("select count(*) from locations where locationno = 'VDST2' and locationtypeid = 1"), 1);
    EXPECT_EQ(orderLines("VOR1"), "1:VS1:3:7581,2:VS2:4:7581");

    // Line 2 goes to another product (untouched line replaced), line 1 is left out, priority stays.
    const std::string omitted = testdb::scalar("select orderlineid from orderline where productid = 987581 and orderid in "
                                               "(select orderid from orderheader where orderno = 'VOR1')");
    testdb::exec("insert into orderlinedetail (orderlineid, lineno, qtyordered) values (" + omitted + ", 1, 3)");
    logFile(9601, {OrdH(QStringLiteral("VOR1"), QStringLiteral("VDST1"), QStringLiteral("9")),
                   OrdD(QStringLiteral("VOR1"), QStringLiteral("2"), QStringLiteral("VS3"), QStringLiteral("6")),
                   Foot(QStringLiteral("1"), QStringLiteral("6"))},
            9584);
    run(9601);
    EXPECT_EQ(file(9601), "1011 - -");
    EXPECT_EQ(orderLines("VOR1"), "2:VS3:6:7581");
    EXPECT_EQ(Int("select count(*) from orderlinedetail where orderlineid = " + omitted), 0);
    // The header of the second file asks for 9, but a restated order keeps the 5 it was first
    // imported with.
    EXPECT_EQ(testdb::scalar("select priority from orderheader where orderno = 'VOR1' and clientid = 7581"), "5");

    testdb::exec("update orderline set qtynw = 0, qtyal = 6 where productid = 987583");
    struct Case
    {
        QStringList file;
        std::string outcome;
    };
    const std::vector<Case> cases = {
        {{OrdH(QStringLiteral("VOR1"), QStringLiteral("VDST1")),
          OrdD(QStringLiteral("VOR1"), QStringLiteral("2"), QStringLiteral("VS1"), QStringLiteral("6")),
          Foot(QStringLiteral("1"), QStringLiteral("6"))},
         "1012 Cannot update order line - not in NEW status ORDER=VOR1 LINE=2 @2"},
        {{OrdH(QStringLiteral("VOR2"), QStringLiteral("VDST2")),
          OrdD(QStringLiteral("VOR2"), QStringLiteral("2"), QStringLiteral("VS2"), QStringLiteral("1"),
               QStringLiteral("VCU2")),
          Foot(QStringLiteral("1"), QStringLiteral("1"))},
         "1012 Multiple customers found for order ORDER=VOR2 CUSTOMERNO=VCU2 @2"},
        {{OrdD(QStringLiteral("VOR2"), QStringLiteral("1"), QStringLiteral("VS1"), QStringLiteral("1"))},
         "1012 Detail record before header ORDER= @1"},
        {{OrdH(QStringLiteral("VOR2"), QStringLiteral("VDST2"), QString())},
         "1012 Priority is not a valid integer ORDER=VOR2 @1"},
        {{OrdH(QStringLiteral("VOR2"), QStringLiteral("VDST2")),
          OrdD(QStringLiteral("VOR2"), QStringLiteral("1"), QStringLiteral("VS1"), QStringLiteral("0"))},
         "1012 Ordered quantity cannot be zero (or less) ORDER=VOR2 QTY=0 @2"},
    };
    int id = 9602;
    // Both orders are compared after each case, so a file applied only in part would show up as a
    // changed line.
    for (const Case &c : cases) {
        logFile(id, c.file, 9584);
        run(id);
        EXPECT_EQ(file(id), c.outcome) << c.outcome;
        EXPECT_EQ(orderLines("VOR1"), "2:VS3:6:7581") << c.outcome;
        EXPECT_EQ(orderLines("VOR2"), "1:VS1:1:7581") << c.outcome;
        ++id;
    }
}

} // namespace
