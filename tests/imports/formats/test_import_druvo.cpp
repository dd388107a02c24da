/*
 * Feeds sample Druvo files to the import, then checks the status in the log and the rows left in
 * the database. Builders make comma-separated records; a test stores them with logFile under a log
 * id and file type, calls run on that id, and reads the outcome through line, file or SQL. The
 * methodname stored with the file type selects the routine: Line types judge records one by one,
 * File types give one outcome for the whole file. Later steps in a test rely on rows stored by
 * earlier ones, so their order matters.
 */
#include "formatfixture.h"

#include "imports/formats/uImportDruvo.h"

namespace {

using testvalues::Int;

// Builds a pick header of 30 comma-separated fields; positions not set here stay empty. The import
// combines the date in f[8] with the time in f[9] and reads the day first, so 05/03/24 and 14:30
// become a due date of 2024-03-05 14:30. An empty time therefore makes the due date invalid.
QString DPick(const QString &order, const QString &courier, const QString &time = QStringLiteral("14:30"))
{
    QStringList f(30);
    f[0] = QStringLiteral("H");
    f[2] = QStringLiteral("3");
    f[5] = order;
    f[6] = QStringLiteral("DRT");
    f[8] = QStringLiteral("05/03/24");
    f[9] = time;
    f[11] = QStringLiteral("DRC1");
    f[14] = QStringLiteral("Shop");
    f[15] = QStringLiteral("1 Road");
    f[22] = courier;
    return f.join(u',');
}
// Builds a detail record that carries no order number, so it belongs to the header before it in
// the file. The quantity is passed as text so that a test can send something that is not a number.
QString DLine(const QString &lineNo, const QString &sku, const QString &qty)
{
    QStringList f(12);
    f[0] = QStringLiteral("D");
    f[1] = lineNo;
    f[2] = sku;
    f[6] = QStringLiteral("EA");
    f[7] = qty;
    f[11] = QStringLiteral("06/03/24");
    return f.join(u',');
}

// Client 7681 with customer 7681 (the lowest keys when no other test's are there); order type "DRT"; product 97681.01 (size EA); ship-to DRC1 with a template; courier
// "drabc"; file types 9681 (base data), 9682 (customers), 9683 (pick).
class DruvoTest : public FormatFileTest
{
protected:
    // Keys are saved before the call to TearDown because TearDown ends with restoreKeys, which
    // needs the saved values.
    void SetUp() override
    {
        saveKeys({"CHECKMETHODID", "DEFAULT_SERVICELEVEL", "DEFAULT_LOCATIONTYPEID", "ALLOW_ADDITIONAL_ITEMS"});
        // Removes rows that an interrupted run may have left behind; without this the fixed ids
        // below would collide with them.
        TearDown();
        // Parents go in before the rows that refer to them, such as clients before customers and
        // locations before locationtemplates. The four system keys are deleted first so that the
        // inserted values are the ones in force. Types 9686 to 9688 are the shipment, collection
        // note and stock transfer files used by the purchase order test.
        testdb::exec(
            "insert into clients (clientid, clientno, clientname, clientdesc) values (7681, 'DRC', 'D', 'D');"
            "insert into customers (customerid, clientid, customerno, customerdesc) values (7681, 7681, 'DRK', 'K');"
            "insert into ordertypes (ordertypeid, ordertypeno, ordertypedesc) values (97681, 'DRT', 'Druvo');"
            "insert into servicelevels (servicelevelid, servicelevelcode, serviceleveldesc) values (97681, 'DRSL', 'D');"
            "insert into productmaster (productid, skuno, styleno, sizecode) values (987681, '9768101', 'DR', 'EA');"
            "insert into labeltemplates (templateid, templatedesc, templatetype, isdefault) values (97681, 'DR despatch', "
            "'DESPATCH', 1);"
            "insert into locations (locationid, locationtypeid, locationno, locationname1) values (97681, 2, 'DRC1', 'C');"
            "insert into locationtemplates (locationid, templateid) values (97681, 97681);"
            "insert into couriers (courierid, couriername, courierdesc, createuid) values (97681, 'drabc', 'Stored', 0);"
            "delete from systemkeys where key_name in ('CHECKMETHODID', 'DEFAULT_SERVICELEVEL', 'DEFAULT_LOCATIONTYPEID', "
            "'ALLOW_ADDITIONAL_ITEMS');"
            "insert into systemkeys (key_name, key_type, key_value) values ('CHECKMETHODID', 'General', '0'), "
            "('DEFAULT_SERVICELEVEL', 'General', '97681'), ('DEFAULT_LOCATIONTYPEID', 'General', '2'), "
            "('ALLOW_ADDITIONAL_ITEMS', 'General', '0');"
            "insert into filetypeheader (filetypeid, filetypedesc, processtype, methodname) values "
            "(9681, 'DR BASE', 'Line', 'ProcessLineDruvoBaseData'), (9682, 'DR CUST', 'Line', 'ProcessLineDruvoCustomers'), "
            "(9683, 'DR PICK', 'File', 'ProcessFileDruvoPick'), (9686, 'DR SHIP', 'File', 'ProcessFileDruvoPOShipment'), "
            "(9687, 'DR CN', 'File', 'ProcessFileDruvoPOCollectionNote'), (9688, 'DR ST', 'File', "
            "'ProcessFileDruvoPOStockTransfer')");
        // Opened last, when the keys, file types and master data are already in place.
        openImport();
    }
    void TearDown() override
    {
        closeImport();
        // Deletes children before parents, since the subqueries find order and intake lines
        // through headers that must still exist. Rows the import creates get ids unknown here, so
        // they are matched by prefix: DRO for orders, DRS for purchase order references, DRC for
        // locations, 9768 for styles. New test data must keep to these prefixes, and log ids must
        // stay within 9681 to 9699, or it will survive the test.
        testdb::exec(
            "delete from orderlinedetail where orderlineid in (select orderlineid from orderline where orderid in (select "
            "orderid from orderheader where orderno like 'DRO%' and ordersource = 'TOLVEN'));"
            "delete from orderline where orderid in (select orderid from orderheader where orderno like 'DRO%' and "
            "ordersource = 'TOLVEN');"
            "delete from ordertemplates where orderid in (select orderid from orderheader where orderno like 'DRO%' and "
            "ordersource = 'TOLVEN');"
            "delete from orderheader where orderno like 'DRO%' and ordersource = 'TOLVEN';"
            "delete from intakelinedetail where intakelineid in (select intakelineid from intakeline where poid in (select "
            "poid from poheader where posource = 'TOLVEN' and ref1 like 'DRS%'));"
            "delete from intakeline where poid in (select poid from poheader where posource = 'TOLVEN' and ref1 like "
            "'DRS%');"
            "delete from poheader where posource = 'TOLVEN' and ref1 like 'DRS%';"
            "delete from items where productid = 987681;"
            "delete from couriers where courierid = 97681 or couriername in ('DRF1', 'DROADFREIG');"
            "delete from productmaster where productid = 987681 or styleno like '9768%';"
            "delete from producttypes where typeno = 'DRTY';"
            "delete from departments where departmentno = 'DRCAT';"
            "delete from locationtemplates where locationid in (select locationid from locations where locationno like "
            "'DRC%');"
            "delete from locations where locationno like 'DRC%';"
            "delete from labeltemplates where templateid = 97681;"
            "delete from servicelevels where servicelevelid = 97681;"
            "delete from ordertypes where ordertypeid = 97681;"
            "delete from customers where customerid = 7681;"
            "delete from clients where clientid = 7681;"
            "delete from logdetail where logfileid between 9681 and 9699;"
            "delete from logfiles where logfileid between 9681 and 9699;"
            "delete from filetypeheader where filetypeid between 9681 and 9688");
        // The deletes above do not touch systemkeys, so this call is what undoes the values set by
        // SetUp.
        restoreKeys();
    }
};

TEST_F(DruvoTest, BaseDataAndCustomers)
{
    // The raw values show the clean-up of each field: style 0009768 loses its leading zeros and
    // becomes 9768, and 9.768.56 loses its dots to become SKU 976856 while the dotted form is kept
    // as suppliername. The bar in the colour text stands for an inch mark, so it is stored as 15"
    // BLUE.
    QStringList f(18);
    f[0] = QStringLiteral("0009768");
    f[1] = QStringLiteral("9.768.56");
    f[2] = QStringLiteral("Wine");
    f[3] = QStringLiteral("15| BLUE");
    f[6] = QStringLiteral("EA");
    f[10] = QStringLiteral("DRTY");
    f[16] = QStringLiteral("DRCAT");
    // The second record has an empty first field, so it has no style number. It must fail without
    // spoiling the first.
    logFile(9681, {f.join(u','), QStringLiteral(",x")}, 9681);
    run(9681);
    EXPECT_EQ(line(9681, 1), "1011 - -");
    EXPECT_EQ(line(9681, 2), "1012 Style number (product key) cannot be blank -");
    // Joining with || gives null as soon as one column is null, so this single comparison also
    // proves that all seven columns were filled.
    EXPECT_EQ(testdb::scalar("select styleno || '/' || skuno || '/' || suppliername || '/' || colourdesc || '/' || "
                             "sizedesc || '/' || typeno || '/' || departmentno from productmaster where skuno = '976856'"),
              "9768/976856/9.768.56/15\" BLUE/EA/DRTY/DRCAT");

    // The first DRC2 record has two address blocks, and the stored location shows that the second
    // one (b1 to b3) wins over a1 to a3. The repeated DRC2 record is accepted but changes nothing:
    // the postal code stays 8001, not 9999. DRC3 has a postal code but no address text, which is
    // not enough.
    logFile(9682, {QStringLiteral("DRC2,Two,a1,a2,a3,8001,b1,b2,b3,021,022"), QStringLiteral("DRC2,Two,new,,,9999,,,,,"),
                   QStringLiteral("DRC3,Three,,,,8001,,,,,")},
            9682);
    run(9682);
    EXPECT_EQ(line(9682, 2), "1011 - -");
    EXPECT_EQ(line(9682, 3), "1012 At least one address must be supplied CUSTOMERNO=DRC3");
    EXPECT_EQ(testdb::scalar("select address1 || '/' || address3 || '/' || postalcode || '/' || telephone from locations "
                             "where locationno = 'DRC2'"),
              "b1/b3/8001/021");
}

TEST_F(DruvoTest, PickFilesBecomeOrdersAndMarkNoLine)
{
    // DRO1 names the same product twice, once with dots and once without, so quantities 2 and 3
    // must merge into one order line of 5. The three headers try the courier rules: text split at
    // the dash, a long name without a dash, and a name that differs from a stored courier only in
    // case.
    logFile(9685, {DPick(QStringLiteral("DRO1"), QStringLiteral("DRF1 - Road Freight")),
                   DLine(QStringLiteral("1"), QStringLiteral("97.681.01"), QStringLiteral("2")),
                   DLine(QStringLiteral("2"), QStringLiteral("9768101"), QStringLiteral("3")),
                   DPick(QStringLiteral("DRO2"), QStringLiteral("DROADFREIGHTSOUTH")),
                   DPick(QStringLiteral("DRO3"), QStringLiteral("DRABC"))},
            9683);
    run(9685);
    EXPECT_EQ(file(9685), "1011 - -");
    // The file as a whole ends at 1011 while its five records, headers and details alike, are
    // marked 1010.
    EXPECT_EQ(Int("select count(*) from logdetail where logfileid = 9685 and statusid = 1010"), 5);
    // Shows quantity and line count per order as 5/1; an order without lines has a null sum, which
    // coalesce turns into a dash. DROADFREIGHTSOUTH is cut to a ten-character code, DROADFREIG,
    // with the full text as description. DRABC finds the stored drabc and leaves its description
    // alone.
    EXPECT_EQ(testdb::scalar("select string_agg(h.orderno || ':' || c.couriername || ':' || c.courierdesc || ':' || "
                             "to_char(h.duedate, 'YYYY-MM-DD HH24:MI') || ':' || coalesce((select sum(l.qtyordered) || '/' "
                             "|| count(*) from orderline l where l.orderid = h.orderid)::text, '-'), ',' order by h.orderno) "
                             "from orderheader h join couriers c on c.courierid = h.courierid where h.orderno like 'DRO%' "
                             "and h.ordersource = 'TOLVEN'"),
              "DRO1:DRF1:Road Freight:2024-03-05 14:30:5/1,DRO2:DROADFREIG:DROADFREIGHTSOUTH:2024-03-05 14:30:-,"
              "DRO3:drabc:Stored:2024-03-05 14:30:-");

    struct Case
    {
        QStringList file;
        std::string outcome;
    };
    // These files run after the one above, because the last case needs DRO1 to exist already. The
    // quantity 12abc must be refused outright and not read as 12. A detail with no header before
    // it reports an empty order number.
    const std::vector<Case> cases = {
        {{DPick(QStringLiteral("DRO4"), QStringLiteral("DRF1"), QString())}, "1012 Due (print) is not a valid date ORDER=DRO4"},
        {{DPick(QStringLiteral("DRO4"), QStringLiteral("DRF1")),
          DLine(QStringLiteral("1"), QStringLiteral("9768101"), QStringLiteral("12abc"))},
         "1012 Invalid quantity ORDER=DRO4 SKU=9768101 QTY=12abc"},
        {{DLine(QStringLiteral("1"), QStringLiteral("9768101"), QStringLiteral("1"))}, "1012 Detail record before header ORDER="},
        {{DPick(QStringLiteral("DRO1"), QStringLiteral("DRF1"))}, "1012 Order already exists ORDER=DRO1"},
    };
    // The four cases use log ids 9690 to 9693, inside the range that TearDown clears.
    int id = 9690;
    for (const Case &c : cases) {
        logFile(id, c.file, 9683);
        run(id);
        EXPECT_EQ(file(id), c.outcome) << c.outcome;
        // Matters most for the second case: its DRO4 header is valid, but the bad detail after it
        // must leave no order behind.
        EXPECT_EQ(Int("select count(*) from orderheader where orderno = 'DRO4' and ordersource = 'TOLVEN'"), 0) << c.outcome;
        ++id;
    }
    QString code, description;
    // Calls the splitter directly, without a file; the code and description come back through the
    // last two arguments.
    DruvoCourier(QStringLiteral("RF1 - Road Freight"), code, description);
    EXPECT_EQ(code + u'|' + description, QStringLiteral("RF1|Road Freight"));
}

// Builds a 31-field record from pairs of field number and text. Numbers count from 1 and the type
// takes field 1, so {2, no} fills f[1]. A number must lie between 1 and 31, as the index is not
// checked here. Fields not listed stay empty.
QString DRec(const QString &type, const std::vector<std::pair<int, QString>> &fields)
{
    QStringList f(31);
    f[0] = type;
    for (const auto &[n, text] : fields)
        f[n - 1] = text;
    return f.join(u',');
}

TEST_F(DruvoTest, PurchaseOrderFilesAreReceivedBlind)
{
    const QString sku = QStringLiteral("97.681.01"), unit = QStringLiteral("EA");
    // Field 2 is the shipment number, which ends up in ref1 of the purchase order.
    const auto ship = [&](const QString &no) {
        return DRec(QStringLiteral("H"), {{2, no}, {3, QStringLiteral("DRCSUP")}, {4, QStringLiteral("Sup")},
                                          {21, QStringLiteral("05/03/24")}});
    };
    // A BO record has its quantity in field 17, where a D record has it in field 12. It names no
    // shipment and so goes with the latest header.
    const auto bo = [&](const QString &qty) {
        return DRec(QStringLiteral("BO"), {{2, QStringLiteral("9")}, {3, sku}, {7, unit}, {17, qty}, {18, QStringLiteral("x")},
                                           {19, QStringLiteral("y")}});
    };
    // DRS1 has D quantities 4, 6 and 0 for one product, giving a single line of 10; the zero is
    // accepted and adds nothing. Its BO record becomes a separate purchase order. DRS2 has a BO
    // record only, and the closing T record creates no order.
    logFile(9695, {ship(QStringLiteral("DRS1")), DRec(QStringLiteral("D"), {{2, QStringLiteral("1")}, {3, sku}, {7, unit}, {12, QStringLiteral("4")}}),
                   DRec(QStringLiteral("D"), {{2, QStringLiteral("2")}, {3, sku}, {7, unit}, {12, QStringLiteral("6")}}),
                   DRec(QStringLiteral("D"), {{2, QStringLiteral("3")}, {3, sku}, {7, unit}, {12, QStringLiteral("0")}}),
                   bo(QStringLiteral("2")), ship(QStringLiteral("DRS2")), bo(QStringLiteral("1")), QStringLiteral("T,end")},
            9686);
    run(9695);
    EXPECT_EQ(file(9695), "1011 - -");
    // The inner join lists only headers that have an intake line. BO orders differ from the plain
    // one in ref3 and in having blindreceive 0. The generated number is GEN plus the poid padded
    // to six digits, so poid 42 would give GEN000042.
    EXPECT_EQ(testdb::scalar("select string_agg(h.ref1 || ':' || coalesce(h.ref3, '-') || ':' || h.blindreceive || ':' || "
                             "h.podesc || ':' || (h.pono = 'GEN' || lpad(h.poid::text, 6, '0')) || ':' || l.orderedqty, ',' "
                             "order by h.poid) from poheader h join intakeline l on l.poid = h.poid where h.posource = "
                             "'TOLVEN' and h.ref1 like 'DRS%'"),
              "DRS1:-:1:45:true:10,DRS1:BO:0:45:true:2,DRS2:BO:0:45:true:1");
    // Eight is the full record count of the file, with the zero quantity and the T record
    // included.
    EXPECT_EQ(Int("select count(*) from logdetail where logfileid = 9695 and statusid = 1010"), 8);

    struct Case
    {
        int type;
        QStringList file;
        std::string outcome;
    };
    // A collection note keeps its document number in field 6, and this too becomes ref1.
    const QString note = DRec(QStringLiteral("H"), {{6, QStringLiteral("DRS5")}, {15, QStringLiteral("05/03/24")},
                                                    {16, QStringLiteral("DRCSUP")}});
    // The invoice number sits on the detail lines but is stored on the header, so the lines of one
    // note must agree on it.
    const auto noteLine = [&](const QString &invoice) {
        return DRec(QStringLiteral("D"), {{2, QStringLiteral("1")}, {3, sku}, {5, unit}, {6, QStringLiteral("3")}, {11, invoice}});
    };
    // A transfer has its number in field 7; fields 17 and 18 are joined with a space into ref3,
    // giving DRCSUP Depot.
    const QString transfer = DRec(QStringLiteral("H"), {{7, QStringLiteral("DRS7")}, {13, QStringLiteral("05/03/24")},
                                                        {17, QStringLiteral("DRCSUP")}, {18, QStringLiteral("Depot")}});
    const QString transferLine = DRec(QStringLiteral("D"), {{2, QStringLiteral("1")}, {3, sku}, {5, unit}, {6, QStringLiteral("2")}});
    logFile(9696, {note, noteLine(QStringLiteral("INV1")), noteLine(QStringLiteral("INV1"))}, 9687);
    run(9696);
    EXPECT_EQ(file(9696), "1011 - -");
    logFile(9697, {transfer, transferLine}, 9688);
    run(9697);
    EXPECT_EQ(file(9697), "1011 - -");
    EXPECT_EQ(testdb::scalar("select string_agg(ref1 || ':' || coalesce(invoiceno, '-') || ':' || coalesce(ref3, '-'), ',' "
                             "order by poid) from poheader where posource = 'TOLVEN' and ref1 in ('DRS5', 'DRS7')"),
              "DRS5:INV1:-,DRS7:-:DRCSUP Depot");
    // The numbers are generated, so they are read back here to build the expected messages for the
    // repeated files below.
    const std::string notePO = testdb::scalar("select pono from poheader where ref1 = 'DRS5'");
    const std::string transferPO = testdb::scalar("select pono from poheader where ref1 = 'DRS7'");
    // The two "already exists" cases resend documents stored above. DRS6 carries INV1 and INV2 and
    // is refused, whereas DRS5 repeated INV1 and passed. In the quantity message the SKU appears
    // without its dots, so it was cleaned before the quantity was checked.
    const std::vector<Case> cases = {
        {9686, {ship(QStringLiteral("DRS3")), DRec(QStringLiteral("D"), {{2, QStringLiteral("1")}, {3, sku}, {7, unit}, {12, QStringLiteral("12abc")}})},
         "1012 Invalid quantity SHIPMENT=DRS3 SKU=9768101 QTY=12abc"},
        {9687, {DRec(QStringLiteral("H"), {{6, QStringLiteral("DRS6")}, {15, QStringLiteral("05/03/24")}}),
                noteLine(QStringLiteral("INV1")), noteLine(QStringLiteral("INV2"))},
         "1012 Multiple Invoice Numbers found for PO DOCUMENT=DRS6"},
        {9687, {note, noteLine(QStringLiteral("INV1"))}, "1012 PO already exists PO=" + notePO},
        {9688, {transfer, transferLine}, "1012 PO already exists PO=" + transferPO},
        {9688, {transferLine}, "1012 Detail record before header DELIVERY="},
    };
    int id = 9698;
    for (const Case &c : cases) {
        // The log ids are reused by later cases, so the previous records are removed first,
        // details before their file.
        testdb::exec("delete from logdetail where logfileid = " + testvalues::num(id) + "; delete from logfiles where "
                     "logfileid = " + testvalues::num(id));
        logFile(id, c.file, c.type);
        run(id);
        EXPECT_EQ(file(id), c.outcome) << c.outcome;
        // This count includes headers without intake lines, which the earlier inner join leaves
        // out. It must stay at 6 after each case, which shows that a refused file adds no header,
        // even when its own header record was valid.
        EXPECT_EQ(Int("select count(*) from poheader where posource = 'TOLVEN' and ref1 like 'DRS%'"), 6) << c.outcome;
        // Alternates between two ids because 9699 is the last one TearDown clears: 9698, 9699,
        // 9698, 9699, 9698 for the five cases.
        id = id == 9698 ? 9699 : 9698;
    }
}

} // namespace
