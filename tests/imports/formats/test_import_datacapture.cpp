/*
 * Runs data capture files for purchase and sales orders and two stock-on-hand formats through
 * ProcessFile and checks the rows they create. Helpers build the tagged records, logFile and run
 * from the base class process them, and the checks fold several columns into one text. SetUp saves
 * the system keys, clears old rows and then plants master data and settings; TearDown removes the
 * rows again and puts the keys back. Several tests log the same or nearly the same content under a
 * new file id, since what a repeat does is part of what they check.
 */
#include "formatfixture.h"

#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "imports/engine/uImport.h"
#include "pgtest.h"
#include "testdb.h"
#include "testhelpers.h"
#include "testvalues.h"

#include <QStringList>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using testvalues::Int;
using testvalues::num;

// The defaults make a header that is accepted. The choices in the file are not the stored values:
// with mixed at 2 allowmixeditempallet becomes 1, and with 1 it becomes 0, as the tests below
// show.
QString DcHeader(const QString &po, const QString &version = QStringLiteral("2.0.1"),
                 const QString &mixed = QStringLiteral("2"))
{
    return QStringLiteral("H|[fileversion]=%1|[pono]=%2|[podesc]=Spring|[suppliercode]=DCSUP|[suppliername]=Supplier|"
                          "[address1]=1 Road|[clientcode]=DCC|[customercode]=DCK|[mixeditempallet]=%3|[combinepallet]=1")
        .arg(version, po, mixed);
}
QString DcDetail(const QString &sku, const QString &qty, const QString &att1 = QString(),
                 const QString &type = QString())
{
    return QStringLiteral("D|[depno]=DC1|[styleno]=DCS|[styledesc]=New desc|[sku]=%1|[qty]=%2|[itematt1]=%3|[type]=%4")
        .arg(sku, qty, att1, type);
}
QString SoHeader(const QString &order, const QString &shipTo)
{
    return QStringLiteral("H|[fileversion]=2.0.1|[orderno]=%1|[priority]=3|[ordertype]=DCT|[vastext]=Wrap it|[custno]=%2|"
                          "[custname]=Shop|[address1]=2 Road|[clientcode]=DCC|[customercode]=DCK|[towncode]=ZZ")
        .arg(order, shipTo);
}

// Client 7621 "DCC" with customer "DCK"; department DC1; product DCSKU1 (stored style
// "OLD"); order type "DCT"; ship-to DCSHIP1 with its own service text; bins DB1 and DB2;
// file types 9621 to 9624.
class DataCaptureTest : public FormatFileTest
{
protected:
    void SetUp() override
    {
        saveKeys({"CHECKMETHODID", "DEFAULT_SERVICELEVEL", "DEFAULT_LOCATIONTYPEID", "ALLOWMULTI_ITEMS_PER_SKU",
                                "SOH_CUSTOMERID", "SOH_DRUVO_CUSTOMERID", "ALLOW_ADDITIONAL_ITEMS"});
        TearDown();
        // The saved keys are back after TearDown, so they are deleted once more before the test's
        // values go in. SKUs 0000000000123 and 1234567 are there for the two stock formats.
        testdb::exec(
            "insert into clients (clientid, clientno, clientname, clientdesc) values (7621, 'DCC', 'D', 'D');"
            "insert into customers (customerid, clientid, customerno, customerdesc) values (7621, 7621, 'DCK', 'K');"
            "insert into departments (departmentno, departmentdesc) values ('DC1', 'Capture');"
            "insert into productmaster (productid, skuno, styleno, styledesc, departmentno) values (987621, 'DCSKU1', "
            "'OLD', 'Old desc', 'DC1'), (987622, '0000000000123', 'SOH', 'S', 'DC1'), (987623, '1234567', 'SOH', 'S', "
            "'DC1');"
            "insert into ordertypes (ordertypeid, ordertypeno, ordertypedesc) values (97621, 'DCT', 'Capture');"
            "insert into servicelevels (servicelevelid, servicelevelcode, serviceleveldesc) values (97621, 'DCSL', 'D');"
            "insert into labeltemplates (templateid, templatedesc, templatetype, isdefault) values (97621, 'DC despatch', "
            "'DESPATCH', 1);"
            "insert into locations (locationid, locationtypeid, locationno, locationname1, vas, vastext) values (97621, "
            "1, 'DCSHIP1', 'Ship', 1, 'Own text');"
            "insert into buildings (buildingid, buildingno) values (97621, 'DB');"
            "insert into areas (areaid, areano, buildingid) values (97621, 'DA', 97621), (97622, 'DA2', 97621);"
            "insert into bins (binid, binno, areaid, statusid) values (97621, 'DB1', 97621, 1700), (97622, 'DB2', 97622, "
            "1700);"
            "delete from systemkeys where key_name in ('CHECKMETHODID', 'DEFAULT_SERVICELEVEL', 'DEFAULT_LOCATIONTYPEID', "
            "'ALLOWMULTI_ITEMS_PER_SKU', 'SOH_CUSTOMERID', 'SOH_DRUVO_CUSTOMERID', 'ALLOW_ADDITIONAL_ITEMS');"
            "insert into systemkeys (key_name, key_type, key_value) values ('CHECKMETHODID', 'General', '0'), "
            "('DEFAULT_SERVICELEVEL', 'General', '97621'), ('DEFAULT_LOCATIONTYPEID', 'General', '2'), "
            "('ALLOWMULTI_ITEMS_PER_SKU', 'General', 'False'), ('SOH_CUSTOMERID', 'General', '7621'), "
            "('SOH_DRUVO_CUSTOMERID', 'General', '7621'), ('ALLOW_ADDITIONAL_ITEMS', 'General', '0');"
            "insert into filetypeheader (filetypeid, filetypedesc, processtype, methodname) values "
            "(9621, 'DC PO', 'File', 'ProcessFileDataCapturePO'), (9622, 'DC SO', 'File', 'ProcessFileDataCaptureSO'), "
            "(9623, 'SOH', 'Line', 'ProcessLineSOH'), (9624, 'SOH D', 'Line', 'ProcessLineSOHDruvo')");
        openImport();
    }
    void TearDown() override
    {
        closeImport();
        // Works from the detail rows up, since the subselects find lines through the order headers
        // and those must still exist. Rows the imports create have ids unknown here and are found
        // by client, department, bin or location number.
        testdb::exec(
            "delete from orderlinedetail where orderlineid in (select orderlineid from orderline where orderid in (select "
            "orderid from orderheader where clientid = 7621));"
            "delete from orderline where orderid in (select orderid from orderheader where clientid = 7621);"
            "delete from orderheader where clientid = 7621;"
            "delete from salesorders where clientid = 7621;"
            "delete from intakeline where poid in (select poid from poheader where clientid = 7621);"
            "delete from poheader where clientid = 7621;"
            "delete from stockadjustments where binid in (97621, 97622);"
            "delete from huline where huid in (select huid from huheader where binid in (97621, 97622));"
            "delete from huheader where binid in (97621, 97622);"
            "delete from bins where binid in (97621, 97622);"
            "delete from areas where areaid in (97621, 97622);"
            "delete from buildings where buildingid = 97621;"
            "delete from items where customerid = 7621;"
            "delete from productmaster where departmentno = 'DC1';"
            "delete from producttypes where typeno = 'DCTY';"
            "delete from departments where departmentno = 'DC1';"
            "delete from locationtemplates where locationid in (select locationid from locations where locationno in "
            "('DCSUP', 'DCSHIP1', 'DCSHIP2'));"
            "delete from locationtemplates where templateid = 97621;"
            "delete from locations where locationno in ('DCSUP', 'DCSHIP1', 'DCSHIP2');"
            "delete from labeltemplates where templateid = 97621;"
            "delete from servicelevels where servicelevelid = 97621;"
            "delete from ordertypes where ordertypeid = 97621;"
            "delete from customers where customerid = 7621;"
            "delete from clients where clientid = 7621;"
            "delete from logdetail where logfileid between 9621 and 9659;"
            "delete from logfiles where logfileid between 9621 and 9659;"
            "delete from filetypeheader where filetypeid between 9621 and 9624");
        restoreKeys();
    }
    // One entry per intake line as sku:attribute:quantity:line number, in the order of the line
    // ids, or 'none' without a line.
    std::string intake()
    {
        return testdb::scalar("select coalesce(string_agg(p.skuno || ':' || coalesce(i.itematt1, '-') || ':' || "
                              "l.orderedqty || ':' || l.intakelineno, ',' order by l.intakelineid), 'none') from intakeline "
                              "l join items i on i.itemid = l.itemid join productmaster p on p.productid = i.productid "
                              "join poheader h on h.poid = l.poid where h.clientid = 7621");
    }
};

TEST_F(DataCaptureTest, PurchaseOrderFileAddsUpItsDetailsAndIsBookedOnce)
{
    const QStringList lines = {DcHeader(QStringLiteral("DPO1")), DcDetail(QStringLiteral("DCSKU1"), QStringLiteral("3")),
                               DcDetail(QStringLiteral("DCNEW"), QStringLiteral("2"), QStringLiteral("A"),
                                        QStringLiteral("DCTY")),
                               DcDetail(QStringLiteral("DCSKU1"), QStringLiteral("4")), QStringLiteral("X|note")};
    logFile(9621, lines, 9621, "capture.txt");
    run(9621);
    EXPECT_EQ(file(9621), "1011 - -");
    // The two details of DCSKU1 become one intake line of 3 + 4 = 7. Its line number is 3, that of
    // its last detail counted after the header, while DCNEW has 2.
    EXPECT_EQ(intake(), "DCSKU1:-:7:3,DCNEW:A:2:2");
    // The two digits are separate columns joined: mixeditempallet=2 gives 1 and combinepallet=1
    // gives 0. Location DCSUP is not planted by SetUp, so the import made it from the supplier
    // code; its type is 1 although DEFAULT_LOCATIONTYPEID is 2.
    EXPECT_EQ(testdb::scalar("select h.posource || '/' || h.allowmixeditempallet || h.combinepallet || '/' || h.statusid || "
                             "'/' || l.locationno || '/' || l.locationtypeid from poheader h join locations l on "
                             "l.locationid = h.locationid where h.clientid = 7621"),
              "DATA CAPTURE/10/1020/DCSUP/1");
    // A stored product stays as it is; a new one takes the file's values and the type.
    EXPECT_EQ(testdb::scalar("select string_agg(skuno || ':' || styleno || ':' || styledesc || ':' || coalesce(typeno, '-'), "
                             "',' order by skuno) from productmaster where skuno in ('DCSKU1', 'DCNEW')"),
              "DCNEW:DCS:New desc:DCTY,DCSKU1:OLD:Old desc:-");

    // The same file logged again under its name adds nothing.
    logFile(9622, lines, 9621, "capture.txt");
    run(9622);
    EXPECT_EQ(file(9622), "1011 - -");
    EXPECT_EQ(intake(), "DCSKU1:-:7:3,DCNEW:A:2:2");
    // A repeated detail ends as correct, not as failed, and its data names the file and line that
    // booked it first. The header gets no such note.
    EXPECT_EQ(line(9622, 2), "1011 Already imported LOGFILEID=9621 LINENO=2");
    EXPECT_EQ(line(9622, 4), "1011 Already imported LOGFILEID=9621 LINENO=4");
    EXPECT_EQ(line(9622, 1), "1011 - -");
    // The name does not matter: the same content under another name is the same order.
    logFile(9623, lines, 9621, "other.txt");
    run(9623);
    EXPECT_EQ(intake(), "DCSKU1:-:7:3,DCNEW:A:2:2");
    EXPECT_EQ(line(9623, 4), "1011 Already imported LOGFILEID=9621 LINENO=4");
    // A rerun of the file that booked them books nothing again, and its lines stay the booking.
    run(9621);
    EXPECT_EQ(intake(), "DCSKU1:-:7:3,DCNEW:A:2:2");
    EXPECT_EQ(line(9621, 2), "1011 - -");

    // Another purchase order under the same name, with the same details at the same places:
    // every detail is booked.
    QStringList other = lines;
    other[0] = DcHeader(QStringLiteral("DPO2"));
    logFile(9624, other, 9621, "capture.txt");
    run(9624);
    EXPECT_EQ(file(9624), "1011 - -");
    EXPECT_EQ(line(9624, 2), "1011 - -");
    EXPECT_EQ(testdb::scalar("select sum(l.orderedqty) from intakeline l join poheader h on h.poid = l.poid where "
                             "h.pono = 'DPO2'"),
              "9");
    // One line more than the first file: not the same file, and its details add.
    QStringList longer = lines;
    longer << DcDetail(QStringLiteral("DCNEW"), QStringLiteral("1"), QStringLiteral("A"));
    logFile(9625, longer, 9621, "capture.txt");
    run(9625);
    // The longer file books all its details onto DPO1 again: DCSKU1 7 + 7 = 14, DCNEW 2 + 2 + 1 =
    // 5 with line number 4 from the added detail. The last two entries belong to DPO2 and are
    // unchanged.
    EXPECT_EQ(intake(), "DCSKU1:-:14:3,DCNEW:A:5:4,DCSKU1:-:7:3,DCNEW:A:2:2");
}

TEST_F(DataCaptureTest, RefusedPurchaseOrderFilesLeaveNothing)
{
    struct Case
    {
        QStringList file;
        std::string outcome;
    };
    const std::vector<Case> cases = {
        {{DcHeader(QString(), QString())},
         "1012 File version is incorrect. Please make sure you have the latest capture form (2.0.1). FILEVERSION= @1"},
        {{DcHeader(QStringLiteral("DPO2")), DcHeader(QStringLiteral("DPO2"))},
         "1012 Multiple header lines in file. PO=DPO2 @2"},
        {{DcHeader(QStringLiteral("DPO2")), DcDetail(QStringLiteral("DCSKU1"), QStringLiteral("0"))},
         "1012 Invalid ordered quantity. PO=DPO2 SKU=DCSKU1 QTY=0 @2"},
        {{DcDetail(QStringLiteral("DCSKU1"), QStringLiteral("1")), DcHeader(QStringLiteral("DPO2"))},
         "1012 Detail record before header PO= @1"},
        {{DcHeader(QStringLiteral("DPO2")), DcDetail(QStringLiteral("DCSKU1"), QStringLiteral("1")),
          DcDetail(QStringLiteral("DCSKU1"), QStringLiteral("1"), QStringLiteral("B"))},
         "1012 Multiple items with the same SKU number not allowed on a single PO. PO=DPO2 SKU=DCSKU1 @3"},
        {{DcHeader(QStringLiteral("DPO2")), DcDetail(QStringLiteral("DCSKU1"), QStringLiteral("1")),
          DcDetail(QStringLiteral("DCSKU1"), QStringLiteral("x"))},
         "1012 Invalid ordered quantity. PO=DPO2 SKU=DCSKU1 QTY=x @3"},
    };
    int id = 9630;
    for (const Case &c : cases) {
        logFile(id, c.file, 9621);
        run(id);
        EXPECT_EQ(file(id), c.outcome) << c.outcome;
        EXPECT_EQ(Int("select count(*) from poheader where clientid = 7621"), 0) << c.outcome;
        ++id;
    }
    logFile(9639, {DcHeader(QStringLiteral("DPO3"), QStringLiteral("2.0.1"), QStringLiteral("1")),
                   DcDetail(QStringLiteral("DCSKU1"), QStringLiteral("1"))},
            9621);
    run(9639);
    EXPECT_EQ(testdb::scalar("select allowmixeditempallet from poheader where clientid = 7621"), "0");
}

// A purchase order or an order with a header and no detail is a file of nothing: it ends
// as an empty file does, and nothing of it is written.
TEST_F(DataCaptureTest, AHeaderWithoutDetailIsAnEmptyFile)
{
    struct Case
    {
        const char *name;
        QStringList file;
        int fileType;
    };
    // DCSHIP2 and DCSUP are not planted by SetUp, so a location of that name could come only from
    // these files.
    const std::vector<Case> cases = {
        {"purchase order", {DcHeader(QStringLiteral("DPO5"))}, 9621},
        {"sales order", {SoHeader(QStringLiteral("DSO5"), QStringLiteral("DCSHIP2"))}, 9622},
        {"sales order and a record of another type",
         {SoHeader(QStringLiteral("DSO6"), QStringLiteral("DCSHIP2")), QStringLiteral("X|[note]=none")}, 9622},
    };
    int id = 9650;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        logFile(id, c.file, c.fileType);
        run(id);
        // No ' @' follows, so no line is at 1012; the next check shows that none is at 1011
        // either. The error belongs to the file as a whole.
        EXPECT_EQ(file(id), "1012 The file is empty. -");
        EXPECT_EQ(Int("select count(*) from logdetail where statusid = 1011 and logfileid = " + num(id)), 0);
        EXPECT_EQ(Int("select count(*) from poheader where clientid = 7621"), 0);
        EXPECT_EQ(Int("select count(*) from orderheader where clientid = 7621"), 0);
        EXPECT_EQ(Int("select count(*) from salesorders where clientid = 7621"), 0);
        EXPECT_EQ(Int("select count(*) from locations where locationno in ('DCSUP', 'DCSHIP2')"), 0);
        ++id;
    }
}

TEST_F(DataCaptureTest, SalesOrderFileMakesOneNewOrder)
{
    // A sales order numbered DSO1 exists already without an order header, so the import must
    // attach to it instead of adding a second.
    testdb::exec("insert into salesorders (salesorderid, salesorderno, clientid, statusid, createuid) values "
                 "(nextval('gen_salesorderid'), 'DSO1', 7621, 1460, 0)");
    const QString detail = QStringLiteral("D|[depno]=DC1|[styleno]=DCS|[styledesc]=D|[sku]=DCSKU1|[qty]=2");
    logFile(9640, {SoHeader(QStringLiteral("DSO1"), QStringLiteral("DCSHIP1")), detail, detail}, 9622);
    run(9640);
    EXPECT_EQ(file(9640), "1011 - -");
    // DCSHIP1 has its own text, so "Own text" wins over the file's "Wrap it". The 'true' says the
    // order hangs on the stored sales order, and the final 1 that no other was created.
    EXPECT_EQ(testdb::scalar("select h.vas || '/' || h.vastext || '/' || h.ordersource || '/' || h.priority || '/' || "
                             "(h.salesorderid = s.salesorderid) || '/' || (select count(*) from salesorders where clientid = "
                             "7621) from orderheader h join salesorders s on s.salesorderno = 'DSO1' where h.clientid = "
                             "7621"),
              "1/Own text/DATA CAPTURE/3/true/1");
    // The two equal details of 2 make one order line of 4; two lines would read "2,2".
    EXPECT_EQ(testdb::scalar("select string_agg(qtyordered::text, ',') from orderline where orderid in (select orderid from "
                             "orderheader where clientid = 7621)"),
              "4");

    logFile(9641, {SoHeader(QStringLiteral("DSO1"), QStringLiteral("DCSHIP2")), detail}, 9622);
    run(9641);
    // Refused at the header because DSO1 now has an order. The new ship-to DCSHIP2 must not
    // remain, and the first order stays the only one.
    EXPECT_EQ(file(9641), "1012 Order already exists ORDER=DSO1 @1");
    EXPECT_EQ(Int("select count(*) from locations where locationno = 'DCSHIP2'"), 0);
    EXPECT_EQ(Int("select count(*) from orderheader where clientid = 7621"), 1);

    // A new ship-to takes the file's text.
    logFile(9642, {SoHeader(QStringLiteral("DSO2"), QStringLiteral("DCSHIP2")), detail}, 9622);
    run(9642);
    EXPECT_EQ(file(9642), "1011 - -");
    EXPECT_EQ(testdb::scalar("select vas || '/' || vastext from orderheader where orderno = 'DSO2' and clientid = 7621"),
              "1/Wrap it");
}

TEST_F(DataCaptureTest, StockOnHandIsLoadedOnce)
{
    // DHU2 stands in DB2 (bin 97622), while the file's second line names DB1. It has no stock
    // lines yet.
    testdb::exec("insert into huheader (huid, huno, hutypeid, binid, statusid) values (nextval('gen_huid'), 'DHU2', 1, "
                 "97622, 1053)");
    const QStringList lines = {QStringLiteral("DA,DB1,DHU1,123,5"), QStringLiteral("DA,DB1,\"DHU2\",123,7"),
                               QStringLiteral("DA,DB1,DHU3,124,1"), QStringLiteral("DA,DB1,DHU3,123,0"),
                               QStringLiteral("DA,DB1,DHU3,123,-5")};
    logFile(9645, lines, 9623);
    run(9645);
    EXPECT_EQ(line(9645, 1), "1011 - -");
    EXPECT_EQ(line(9645, 2), "1011 - -");
    EXPECT_EQ(line(9645, 3), "1012 SKU does not exist SKU=0000000000124");
    EXPECT_EQ(line(9645, 4), "1012 Invalid quantity QTY=0");
    EXPECT_EQ(line(9645, 5), "1012 Invalid quantity QTY=-5");
    // One entry per HU line and adjustment. The inner joins make a line without an adjustment
    // vanish and a line with two appear twice, so the text also proves that one adjustment was
    // written per line.
    const std::string stock = "select string_agg(h.huno || ':' || h.binid || ':' || coalesce(h.dimensionid, 0) || ':' || "
                              "l.unitqty || ':' || l.statusid || ':' || a.binid || ':' || a.areaid || ':' || a.reasonid, "
                              "',' order by h.huno) from huheader h join huline l on l.huid = h.huid join "
                              "stockadjustments a on a.hulineid = l.hulineid where h.binid in (97621, 97622)";
    // DHU1 is new and lands in DB1 with dimension 8143. DHU2 keeps its bin 97622 against the
    // file's DB1, and its missing dimension reads 0; the adjustment follows the bin where it
    // stands, with that bin's area.
    EXPECT_EQ(testdb::scalar(stock), "DHU1:97621:8143:5:1070:97621:97621:100,DHU2:97622:0:7:1070:97622:97622:100");
    // Only the two good lines, under a new file id. Both end at 1011, yet the stock text is the
    // same as before, so neither quantity is booked twice.
    logFile(9646, lines.mid(0, 2), 9623);
    run(9646);
    EXPECT_EQ(Int("select count(*) from logdetail where logfileid = 9646 and statusid = 1011"), 2);
    EXPECT_EQ(testdb::scalar(stock), "DHU1:97621:8143:5:1070:97621:97621:100,DHU2:97622:0:7:1070:97622:97622:100");

    logFile(9647, {QStringLiteral("H7,DB1,12.345.67,A1,20251231,3"), QStringLiteral("H8,DB1,12.345.67,A1,20251231,3"),
                   QStringLiteral("H7,DB2,12.345.67,,20251301,3")},
            9624);
    run(9647);
    EXPECT_EQ(line(9647, 1), "1011 - -");
    EXPECT_EQ(line(9647, 2), "1012 HU already exist with different Tolven bin BINNO=DB1");
    EXPECT_EQ(line(9647, 3), "1012 Invalid expiry date BINNO=DB2");
    // The HU is found by number DB1, the file's second field; the first went to note1, and the
    // expiry date is stored as the second attribute in its written form.
    EXPECT_EQ(testdb::scalar("select h.note1 || '/' || i.itematt1 || '/' || i.itematt2 || '/' || l.unitqty from huheader h "
                             "join huline l on l.huid = h.huid join items i on i.itemid = l.itemid where h.huno = 'DB1'"),
              "H7/A1/20251231/3");
}

} // namespace
