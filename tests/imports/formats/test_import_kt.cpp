/*
 * Runs the KT imports against the test database and checks both the logged outcome and the rows
 * they book. A test stores its records with logFile under a log file id and a file type, whose
 * methodname picks the import, and run then processes them. Outcomes read as status, message and
 * data: 1011 for accepted, 1012 for refused, with "@n" for the failing line of a file method. The
 * tests share the fixed ids that SetUp seeds and TearDown removes, so they cannot run side by side
 * on one database.
 */
#include "formatfixture.h"

#include "imports/formats/uImportKT.h"

namespace {

using testvalues::Int;

// Client 7641 with customer 7641 as the KT keys; order types REQ, SHIP and SCRAP; a stored
// product KTX9 with colour and size; file types 9641 (intake), 9642 (request), 9643
// (shipping instructions).
class KTTest : public FormatFileTest
{
protected:
    void SetUp() override
    {
        // Comes before TearDown because TearDown ends in restoreKeys, which needs the saved keys.
        // TearDown then clears what a broken-off run may have left, so that the fixed ids below
        // can be inserted.
        saveKeys({"KT_PO", "KT_CLIENTID", "KT_CUSTOMERID", "CHECKMETHODID", "DEFAULT_SERVICELEVEL"});
        TearDown();
        // An order type is added just where its number is missing, so an existing REQ keeps its
        // own id and survives TearDown, which deletes by id. KT_PO is deleted and not set again:
        // the intake test needs it absent for its first run.
        testdb::exec(
            "insert into clients (clientid, clientno, clientname, clientdesc) values (7641, 'KTC', 'K', 'K');"
            "insert into customers (customerid, clientid, customerno, customerdesc) values (7641, 7641, 'KTK', 'K');"
            "insert into ordertypes (ordertypeid, ordertypeno, ordertypedesc) select 97640 + n, t, t from (values (1, "
            "'REQ'), (2, 'SHIP'), (3, 'SCRAP')) as v (n, t) where not exists (select 1 from ordertypes o where "
            "upper(o.ordertypeno) = v.t);"
            "insert into servicelevels (servicelevelid, servicelevelcode, serviceleveldesc) values (97641, 'KTSL', 'K');"
            "insert into productmaster (productid, skuno, styleno, colourcode, sizecode) values (987641, 'KTX9', 'OLD', "
            "'RED', 'M');"
            "delete from systemkeys where key_name in ('KT_PO', 'KT_CLIENTID', 'KT_CUSTOMERID', 'CHECKMETHODID', "
            "'DEFAULT_SERVICELEVEL');"
            "insert into systemkeys (key_name, key_type, key_value) values ('KT_CLIENTID', 'General', '7641'), "
            "('KT_CUSTOMERID', 'General', '7641'), ('CHECKMETHODID', 'General', '0'), ('DEFAULT_SERVICELEVEL', "
            "'General', '97641');"
            "insert into filetypeheader (filetypeid, filetypedesc, processtype, methodname) values "
            "(9641, 'KT LDL', 'Line', 'ProcessLineKTIntake_LDL'), (9642, 'KT REQ', 'File', 'ProcessFileKTOrder_REQ'), "
            "(9643, 'KT SHIP', 'File', 'ProcessFileKT_SHIP')");
        openImport();
    }
    void TearDown() override
    {
        closeImport();
        // Lines go before their headers because they are found through them: once the orders of
        // client 7641 are gone, their order lines can no longer be selected. AB123 and KTP1 are
        // not seeded but created by the imports. A new test has to take its log file ids from 9641
        // to 9669 to be cleaned up here.
        testdb::exec(
            "delete from orderline where orderid in (select orderid from orderheader where clientid = 7641);"
            "delete from orderheader where clientid = 7641;"
            "delete from intakeline where poid in (select poid from poheader where clientid = 7641);"
            "delete from poheader where clientid = 7641;"
            "delete from items where customerid = 7641;"
            "delete from productmaster where productid = 987641 or skuno in ('AB123', 'KTP1');"
            "delete from ordertypes where ordertypeid between 97641 and 97643;"
            "delete from servicelevels where servicelevelid = 97641;"
            "delete from customers where customerid = 7641;"
            "delete from clients where clientid = 7641;"
            "delete from logdetail where logfileid between 9641 and 9669;"
            "delete from logfiles where logfileid between 9641 and 9669;"
            "delete from filetypeheader where filetypeid between 9641 and 9643");
        restoreKeys();
    }
    // Gives the lines as claim:quantity:inputline sorted by claim, with "-" for a null inputline,
    // or "none" if the purchase order has no lines or does not exist.
    std::string poLines(const std::string &poNo)
    {
        return testdb::scalar("select coalesce(string_agg(i.itematt1 || ':' || l.orderedqty || ':' || coalesce(l.inputline, "
                              "'-'), ',' order by i.itematt1), 'none') from intakeline l join items i on i.itemid = "
                              "l.itemid join poheader h on h.poid = l.poid where h.clientid = 7641 and h.pono = '" + poNo
                              + "'");
    }
};

TEST_F(KTTest, IntakeLinesGoOnTheStandingPurchaseOrder)
{
    // KT_PO is still missing here, so even a sound record is refused. The key added next takes
    // effect in the following run without reopening the import.
    logFile(9641, {QStringLiteral("OK1,CL1,,AB 12 3,5")}, 9641);
    run(9641);
    EXPECT_EQ(line(9641, 1), "1012 KT custom PO number is not set up -");
    testdb::exec("insert into systemkeys (key_name, key_type, key_value) values ('KT_PO', 'General', 'KTPO1')");
    logFile(9642, {QStringLiteral("OK1,CL1,,AB 12 3,5"), QStringLiteral("OK1,CL1,,AB 12 3,5"),
                   QStringLiteral("OK1,CL1,,AB 12 3,6"), QStringLiteral("OK2,CL2,,AB 12 3,1"),
                   QStringLiteral("OK3,CL3,,KTX9,2"), QStringLiteral("OK4,CL4,,KTX9,x")},
            9641);
    run(9642);
    EXPECT_EQ(line(9642, 1), "1011 - -");
    EXPECT_EQ(line(9642, 2), "1011 - -");
    EXPECT_EQ(line(9642, 3), "1012 Quantities cannot differ for an existing intake line -");
    EXPECT_EQ(line(9642, 6), "1012 Invalid quantity QTY=x");
    EXPECT_EQ(poLines("KTPO1"), "CL1:5:OK1,CL2:1:OK2,CL3:2:OK3");
    // The SKU is the part number without its blanks, while the style keeps them: "AB 12 3" gives
    // AB123. The stored KTX9 has its style OLD replaced but keeps RED and M.
    EXPECT_EQ(testdb::scalar("select string_agg(skuno || ':' || styleno || ':' || departmentno || ':' || coalesce(colourcode, "
                             "'-') || ':' || coalesce(sizecode, '-'), ',' order by skuno) from productmaster where skuno in "
                             "('AB123', 'KTX9')"),
              "AB123:AB 12 3:40::,KTX9:KTX9:40:RED:M");
    EXPECT_EQ(testdb::scalar("select posource || '/' || statusid || '/' || returnflag from poheader where pono = 'KTPO1'"),
              "QUIR2/1020/0");
}

TEST_F(KTTest, RequestFilesMakeOneOrder)
{
    // The two C1 records share claim and part, so they become one order line of 2 + 3 = 5. That
    // line carries number 3, the position of the last record added to it, not 1.
    logFile(9645, {QStringLiteral("C1,KTP1,2"), QStringLiteral("C2,KTP1,1"), QStringLiteral("C1,KTP1,3")}, 9642);
    run(9645);
    EXPECT_EQ(file(9645), "1011 - -");
    EXPECT_EQ(testdb::scalar("select string_agg(l.itemattn, ',') from (select l.lineno || ':' || l.itematt1 || ':' || "
                             "l.qtyordered || ':' || l.qtynw as itemattn from orderline l join orderheader h on h.orderid = "
                             "l.orderid where h.clientid = 7641 order by l.itematt1) l"),
              "3:C1:5:5,2:C2:1:1");
    // The order number is REQ and the order id padded to ten digits, so id 123 would give
    // REQ0000000123. The id comes from the database, hence the comparison inside the query.
    EXPECT_EQ(testdb::scalar("select (orderno = 'REQ' || lpad(orderid::text, 10, '0')) || '/' || destno || '/' || "
                             "ordersource || '/' || logfileid || '/' || priority from orderheader where clientid = 7641"),
              "true/KT/QUIR2/9645/1");
    // With no record read there is no line to blame, so the outcome has no "@n". The count of 1 is
    // the order of the first file.
    logFile(9646, {}, 9642);
    run(9646);
    EXPECT_EQ(file(9646), "1012 File contains no lines. -");
    EXPECT_EQ(Int("select count(*) from orderheader where clientid = 7641"), 1);
}

// A claim's part listed again adds to its line: a sum beyond the column is refused on the
// line that reaches it, in the format's words, and the file leaves no order (it used to
// wrap to a negative quantity and book the file).
TEST_F(KTTest, ASumBeyondTheColumnIsRefused)
{
    struct Case
    {
        QStringList lines;
        std::string outcome;
    } cases[] = {
        {{QStringLiteral("C1,KTP1,2000000000"), QStringLiteral("C1,KTP1,2000000000")},
         "1012 Quantity is too large CLAIMKEY=C1 PARTNO=KTP1 QTY=4000000000 @2"},
        {{QStringLiteral("C1,KTP1,2147483647"), QStringLiteral("C2,KTP1,5"), QStringLiteral("C1,KTP1,1")},
         "1012 Quantity is too large CLAIMKEY=C1 PARTNO=KTP1 QTY=2147483648 @3"},
    };
    int id = 9660;
    for (const Case &c : cases) {
        logFile(id, c.lines, 9642);
        run(id);
        EXPECT_EQ(file(id), c.outcome);
        EXPECT_EQ(Int("select count(*) from orderheader where clientid = 7641"), 0) << c.outcome;
        ++id;
    }
}

TEST_F(KTTest, ShippingInstructionsMakeAReturnOrderAndOrdersPerReceiver)
{
    // The instruction is matched without regard to case, so C1 and C2 share the order for receiver
    // R1. SCRAP needs no receiver, and HOLD puts its part on the purchase order but on no order.
    const QStringList lines = {QStringLiteral("C1,KTP1,1,20240102,SEND TO SUPPLIER/DEALER,R1,1 Road"),
                               QStringLiteral("C2,KTP1,2,20240102,send to supplier/dealer,R1,1 Road"),
                               QStringLiteral("C3,KTP1,3,20240102,SCRAP,,"), QStringLiteral("C4,KTP1,4,20240102,HOLD,,")};
    // The file name matters here: its last part, 4711, becomes the number of the return purchase
    // order.
    logFile(9650, lines, 9643, "SHIP_20240102_4711.csv");
    run(9650);
    EXPECT_EQ(file(9650), "1011 - -");
    EXPECT_EQ(poLines("4711"), "C1:1:-,C2:2:-,C3:3:-,C4:4:-");
    EXPECT_EQ(testdb::scalar("select returnflag || '/' || logfileid from poheader where pono = '4711'"), "1/9650");
    const std::string orders = "select string_agg(t.ordertypeno || ':' || coalesce(h.destname1, '-') || ':' || h.note1 || "
                               "':' || (select string_agg(l.lineno || '=' || l.itematt1, ' ' order by l.lineno) from "
                               "orderline l where l.orderid = h.orderid), ',' order by t.ordertypeno) from orderheader h "
                               "join ordertypes t on t.ordertypeid = h.ordertypeid where h.clientid = 7641";
    EXPECT_EQ(testdb::scalar(orders), "SCRAP::4711:1=C3,SHIP:R1:4711:1=C1 2=C2");

    // Run again: the receivers' orders hold the parts already.
    run(9650);
    EXPECT_EQ(file(9650), "1012 Duplicate item on order - @4");
    EXPECT_EQ(testdb::scalar(orders), "SCRAP::4711:1=C3,SHIP:R1:4711:1=C1 2=C2");

    // A name without the number part is refused at the first line, since no purchase order can be
    // chosen for the parts.
    logFile(9651, lines, 9643, "SHIP.csv");
    run(9651);
    EXPECT_EQ(file(9651), "1012 Cannot derive the return PO number from the file name FILENAME=SHIP.csv @1");
    EXPECT_EQ(KTReturnPONo(QStringLiteral("SHIP_20240102_4711.csv")), QStringLiteral("4711"));
}

} // namespace
