/*
 * Tests two Olvana imports, the shipping notice that links purchase order lines to cartons and the
 * transfer that books units as already received, against the test database. Small builders
 * assemble the records field by field, logFile stores them under file type 9521 or 9522, and run
 * processes them. The tests then compare the logged outcome with the rows left behind. Accepted
 * files are checked for exact splits, sizes and statuses, refused ones for leaving no trace of the
 * records read before the failing one. SetUp's purchase order 0001234567 is the starting stock
 * that the expected quantities are worked out from.
 */
#include "formatfixture.h"

#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "imports/engine/uImport.h"
#include "pgtest.h"
#include "platform/db/pgquery.h"
#include "testdb.h"
#include "testhelpers.h"
#include "testvalues.h"

#include <QStringList>

#include <memory>
#include <string>
#include <vector>

namespace {

using testvalues::Int;
using testvalues::num;

// A field's place in the list is its place in the record, so the builders below keep empty entries
// for fields they do not fill: dropping one would shift the rest.
QString Rec(const QStringList &fields)
{
    return fields.join(u'^');
}
// The document number decides whether a known ASN may be continued. A second notice with the
// default 1001 carries on, while a different number for a stored ASN is refused.
QString Hdr(const QString &asn, const QString &doc = QStringLiteral("1001"))
{
    return Rec({QStringLiteral("HDR"), doc, asn});
}
// The number sits in the fifth field and may come without leading zeros: the import pads it to ten
// digits, so "1234567" finds 0001234567 and "77" finds 0000000077.
QString Ppl(const QString &po)
{
    return Rec({QStringLiteral("PPL"), {}, {}, {}, po});
}
// The article in the fourth field applies to the details that follow, whose SKU must belong to it.
QString Itm(const QString &article)
{
    return Rec({QStringLiteral("ITM"), {}, {}, article, {}, {}, {}, QStringLiteral("X"), QStringLiteral("1")});
}
// The weight is fixed at 2.5 and the measures fill fields seven to nine. They are stored times
// ten, 12.3 as 123, and a width of 0 leaves the carton without a dimension type.
QString Ctn(const QString &carton, const QString &l, const QString &w, const QString &h)
{
    return Rec({QStringLiteral("CTN"), {}, carton, {}, QStringLiteral("2.5"), {}, l, w, h});
}
// Quantity is the fourth field and SKU the tenth: Dtl("5", "S1") gives DTL^^^5^^^^^^S1.
QString Dtl(const QString &qty, const QString &sku)
{
    return Rec({QStringLiteral("DTL"), {}, {}, qty, {}, {}, {}, {}, {}, sku});
}

// Client 7521 (CLIENTID_OLVANA) with customers 7521 "OAK1" and 7522 "OAK2"; products
// 987521 (S1, OA1/42), 987522 (S2, OA1/43), 987523 (S3, OB2/42); PO 0001234567 with
// S1 x 5 and S2 x 10 for customer 7521; file types 9521 (notice) and 9522 (transfer).
class OlvanaASNTest : public FormatFileTest
{
protected:
    void SetUp() override
    {
        // Clears leftovers of a broken-off run first, as the fixed ids below would otherwise
        // collide.
        TearDown();
        testdb::exec(
            "insert into clients (clientid, clientno, clientname, clientdesc) values (7521, 'OAS', 'O', 'O');"
            "insert into customers (customerid, clientid, customerno, customerdesc) values (7521, 7521, 'OAK1', 'K'), "
            "(7522, 7521, 'OAK2', 'K');"
            "insert into productmaster (productid, skuno, styleno, sizecode, styledesc) values (987521, 'S1', 'OA1', '42', "
            "'S'), (987522, 'S2', 'OA1', '43', 'S'), (987523, 'S3', 'OB2', '42', 'S');"
            "delete from systemkeys where key_name in ('CLIENTID_OLVANA', 'DIMENSION_TOLERANCE');"
            "insert into systemkeys (key_name, key_type, key_value) values ('CLIENTID_OLVANA', 'Client', '7521'), "
            "('DIMENSION_TOLERANCE', 'General', '1');"
            "insert into filetypeheader (filetypeid, filetypedesc, processtype, methodname) values "
            "(9521, 'OLV ASN', 'File', 'ProcessFileOlvanaASN'), (9522, 'OLV XFER', 'File', 'ProcessFileOlvanaXFER');"
            "insert into buildings (buildingid, buildingno) values (97521, 'OB');"
            "insert into areas (areaid, areano, buildingid) values (97521, 'OA', 97521);"
            "insert into bins (binid, binno, areaid) values (97521, 'OXDEL', 97521), (97522, 'OXHU', 97521);"
            "insert into systemkeys (key_name, key_type, key_value) values ('OLVANA_XFER_CLIENTID', 'General', '7521'), "
            "('OLVANA_XFER_DELIVERY_BINID', 'General', '97521'), ('OLVANA_XFER_HU_BINID', 'General', '97522')");
        openImport();
        // The header has to exist before the poLine calls: poLine inserts by selecting from
        // poheader, so without a matching header it would add no line and raise no error.
        testdb::exec("insert into poheader (poid, clientid, pono, statusid) values (nextval('gen_poid'), 7521, "
                     "'0001234567', 1020)");
        // S1 goes in before S2, and poLines reports by line id, so the expected strings start with
        // S1.
        poLine("0001234567", 987521, 7521, 5);
        poLine("0001234567", 987522, 7521, 10);
    }
    void TearDown() override
    {
        closeImport();
        // Rows found through a parent go first: delivery lines through deliveries, deliveries and
        // intake lines through the purchase orders of client 7521, cartons through their ASN.
        // Client 7523 and its customer come from the refusal test alone. The dimension lengths and
        // widths cover both carton sizes the notice test sends, so a type made from either is
        // removed. Log file ids must lie between 9521 and 9549 to be cleaned up.
        testdb::exec(
            "delete from deliveryline where deliveryid in (select deliveryid from deliveryheader where poid in (select "
            "poid from poheader where clientid = 7521));"
            "delete from huline where huid in (select huid from huheader where binid = 97522);"
            "delete from huheader where binid = 97522;"
            "delete from intakeline where poid in (select poid from poheader where clientid = 7521);"
            "delete from deliveryheader where poid in (select poid from poheader where clientid = 7521);"
            "delete from asnhuheader where asnid in (select asnid from asnheader where clientid = 7521);"
            "delete from asnheader where clientid = 7521;"
            "delete from poheader where clientid in (7521, 7523);"
            "delete from items where productid in (987521, 987522, 987523);"
            "delete from productmaster where productid in (987521, 987522, 987523);"
            "delete from customers where customerid in (7521, 7522, 7523);"
            "delete from clients where clientid in (7521, 7523);"
            "delete from dimensions where dimlength in (123, 123.5) and dimwidth in (456, 457);"
            "delete from bins where binid in (97521, 97522);"
            "delete from areas where areaid = 97521;"
            "delete from buildings where buildingid = 97521;"
            "delete from logdetail where logfileid between 9521 and 9549;"
            "delete from logfiles where logfileid between 9521 and 9549;"
            "delete from filetypeheader where filetypeid in (9521, 9522);"
            "delete from systemkeys where key_name in ('CLIENTID_OLVANA', 'DIMENSION_TOLERANCE', 'OLVANA_XFER_CLIENTID', "
            "'OLVANA_XFER_DELIVERY_BINID', 'OLVANA_XFER_HU_BINID')");
    }
    // An open PO line of the item A/X1 of the product for the customer.
    void poLine(const std::string &po, int productID, int customerID, int qty)
    {
        TPgQuery q(&dm->dbMain(), nullptr);
        // Asks the application's own lookup for the item, which creates it if needed, instead of
        // inserting a row by hand.
        const int item = gCore->FindOrCreateItem(q, productID, customerID, QStringLiteral("A"), QStringLiteral("X1"), {},
                                                 {}, {}, {}, {}, {});
        // The line starts with nothing received, stacked or staged, in status 1030. The expected
        // strings use that status to tell a line kept whole from one split off, which gets 1020.
        testdb::exec("insert into intakeline (poid, itemid, orderedqty, receivedqty, stackedqty, stagedqty, createuid, "
                     "statusid, inputline) select poid, " + num(item) + ", " + num(qty) + ", 0, 0, 0, 0, 1030, 'IN' from "
                     "poheader where pono = '" + po + "' and clientid = 7521");
    }
    // Status, message and data of the file and the number of its failing line.
    // The PO's lines as SKU:ordered:carton:status, in line order.
    std::string poLines(const std::string &po = "0001234567")
    {
        // The left join keeps lines that have no carton yet and shows them with "-". Lines split
        // off by an import get later ids and so follow the original ones.
        return testdb::scalar("select string_agg(p.skuno || ':' || l.orderedqty || ':' || coalesce(u.asnhuno, '-') || ':' "
                              "|| l.statusid, ',' order by l.intakelineid) from intakeline l join items i on i.itemid = "
                              "l.itemid join productmaster p on p.productid = i.productid join poheader h on h.poid = "
                              "l.poid left join asnhuheader u on u.asnhuid = l.asnhuid where h.pono = '" + po + "'");
    }
};

TEST_F(OlvanaASNTest, NoticeLinksAndSplitsPOLinesIntoCartons)
{
    // S1 is ordered 5 and shipped 5, so its line is linked whole to OACT1. S2 is ordered 10: 4 go
    // to OACT2 and 1 to OACT3 as new lines, leaving 10 - 4 - 1 = 5 on the unlinked original. The
    // detail with quantity 0 is accepted and adds no line.
    logFile(9521, {Hdr(QStringLiteral("OASN1")), Ppl(QStringLiteral("1234567")), Itm(QStringLiteral("OA1")),
                   Rec({QStringLiteral("CON"), QStringLiteral("CONT1")}),
                   Ctn(QStringLiteral("OACT1"), QStringLiteral("12.3"), QStringLiteral("45.6"), QStringLiteral("78.9")),
                   Dtl(QStringLiteral("5"), QStringLiteral("S1")),
                   Ctn(QStringLiteral("OACT2"), QStringLiteral("12.3"), QStringLiteral("45.6"), QStringLiteral("78.9")),
                   Dtl(QStringLiteral("4"), QStringLiteral("S2")), Dtl(QStringLiteral("0"), QStringLiteral("S2")),
                   Ctn(QStringLiteral("OACT3"), QStringLiteral("12.3"), QStringLiteral("0"), QStringLiteral("78.9")),
                   Dtl(QStringLiteral("1"), QStringLiteral("S2"))}, 9521);
    run(9521);
    EXPECT_EQ(file(9521), "1011 - -");
    EXPECT_EQ(poLines(), "S1:5:OACT1:1030,S2:5:-:1030,S2:4:OACT2:1020,S2:1:OACT3:1020");
    EXPECT_EQ(testdb::scalar("select asnsource || '/' || documentid || '/' || statusid || '/' || createuid from asnheader "
                             "where clientid = 7521"),
              "Olvana ASN/1001/1022/0");
    // OACT1 and OACT2 have the same measures and share one dimension type, whose code is generated
    // and therefore looked up. The single CON record holds for the three cartons after it.
    EXPECT_EQ(testdb::scalar("select string_agg(u.asnhuno || ':' || coalesce(d.dimensioncode, '-') || ':' || u.containerno "
                             "|| ':' || u.huweight, ',' order by u.asnhuno) from asnhuheader u left join dimensions d on "
                             "d.dimensionid = u.dimensionid where u.asnid in (select asnid from asnheader where clientid = "
                             "7521)"),
              "OACT1:" + testdb::scalar("select dimensioncode from dimensions where dimlength = 123 and dimwidth = 456")
                  + ":CONT1:2.5,OACT2:"
                  + testdb::scalar("select dimensioncode from dimensions where dimlength = 123 and dimwidth = 456")
                  + ":CONT1:2.5,OACT3:-:CONT1:2.5");
    // One type serves both cartons. Its cube is the product of the stored measures divided by a
    // thousand million: 123 x 456 x 789 = 44253432 gives 0.044253. The code is "C" and the id
    // padded to three digits, so id 7 would be C007.
    EXPECT_EQ(testdb::scalar("select count(*) || '/' || min(dimheight) || '/' || round(min(dimcube)::numeric, 6) || '/' || "
                             "min(dimtypehu) || min(dimtypeduconfirm) || '/' || (min(dimensioncode) = 'C' || "
                             "lpad(min(dimensionid)::text, 3, '0')) from dimensions where dimlength = 123 and dimwidth = "
                             "456"),
              "1/789/0.044253/10/true");

    // A near size reuses the type within the tolerance; the notice carries on on its ASN.
    logFile(9522, {Hdr(QStringLiteral("OASN1")), Ppl(QStringLiteral("1234567")), Itm(QStringLiteral("OA1")),
                   Ctn(QStringLiteral("OACT4"), QStringLiteral("12.35"), QStringLiteral("45.7"), QStringLiteral("78.9")),
                   Dtl(QStringLiteral("5"), QStringLiteral("S2"))}, 9521);
    run(9522);
    EXPECT_EQ(file(9522), "1011 - -");
    EXPECT_EQ(Int("select count(*) from asnheader where clientid = 7521"), 1);
    // Counts both the old and the new measures, so a second type made from 123.5 x 457 would show
    // up as 2.
    EXPECT_EQ(Int("select count(*) from dimensions where dimlength in (123, 123.5) and dimwidth in (456, 457)"), 1);
    // The open S2 line is taken whole: it gains OACT4 and keeps status 1030, and no further line
    // is split off.
    EXPECT_EQ(poLines(), "S1:5:OACT1:1030,S2:5:OACT4:1030,S2:4:OACT2:1020,S2:1:OACT3:1020");
}

TEST_F(OlvanaASNTest, RefusedNoticesLeaveNothing)
{
    // Each row sets up one refusal. PO 0000000077 gets items of two customers, 0000000088 belongs
    // to another client and so does not exist for 7521, OASN9 was made from document 5, and carton
    // OACTX already hangs on OASN9.
    testdb::exec("insert into poheader (poid, clientid, pono, statusid) values (nextval('gen_poid'), 7521, '0000000077', "
                 "1020);"
                 "insert into clients (clientid, clientno, clientname, clientdesc) values (7523, 'OAX', 'O', 'O');"
                 "insert into customers (customerid, clientid, customerno, customerdesc) values (7523, 7523, 'OAK3', 'K');"
                 "insert into poheader (poid, clientid, pono, statusid) values (nextval('gen_poid'), 7523, '0000000088', "
                 "1020);"
                 "insert into asnheader (asnid, clientid, asnno, documentid, statusid) values (nextval('gen_asnid'), 7521, "
                 "'OASN9', '5', 1022);"
                 "insert into asnhuheader (asnhuid, asnhuno, asnid) select nextval('gen_asnhuid'), 'OACTX', asnid from "
                 "asnheader where asnno = 'OASN9'");
    poLine("0000000077", 987521, 7521, 1);
    poLine("0000000077", 987522, 7522, 1);
    // The id comes from a sequence and appears in one expected message, so it has to be read
    // before the cases are built.
    const std::string otherASN = testdb::scalar("select asnid from asnheader where asnno = 'OASN9'");
    const std::string before = poLines();
    const QStringList head = {Hdr(QStringLiteral("OASN2")), Ppl(QStringLiteral("1234567")), Itm(QStringLiteral("OA1")),
                              Ctn(QStringLiteral("OACT1"), QStringLiteral("12.3"), QStringLiteral("45.6"),
                                  QStringLiteral("78.9"))};
    struct Case
    {
        // SQL run before the case. Its effect stays for the cases after it, so their order
        // matters: one sets receivedqty to 1 and the next sets it back to 0.
        std::string prep;
        QStringList file;
        std::string outcome;
    };
    const std::vector<Case> cases = {
        {"", {Hdr(QStringLiteral("OASN2")), Ppl(QStringLiteral("77"))},
         "1012 PO contains items for more than one customer PO=0000000077 @2"},
        {"", {Hdr(QStringLiteral("OASN2")), Ppl(QStringLiteral("88"))}, "1012 PO does not exist PO=0000000088 @2"},
        {"", head + QStringList{Dtl(QStringLiteral("9"), QStringLiteral("S1"))},
         "1012 Item quantity on PO is not sufficient for the ASN ASN=OASN2 PO=0001234567 POQTY=5 ASNQTY=9 @5"},
        {"update intakeline set receivedqty = 1 where poid in (select poid from poheader where pono = '0001234567')",
         head + QStringList{Dtl(QStringLiteral("2"), QStringLiteral("S1"))},
         "1012 This item has already been received against - cannot convert to ASN ASN=OASN2 PO=0001234567 SKU=S1 @5"},
        {"update intakeline set receivedqty = 0 where poid in (select poid from poheader where pono = '0001234567')",
         head.mid(0, 3) + QStringList{Ctn(QStringLiteral("OACTX"), QStringLiteral("1"), QStringLiteral("1"),
                                                       QStringLiteral("0")),
                                                   Dtl(QStringLiteral("2"), QStringLiteral("S1"))},
         "1012 ASN HU already exists, but is linked to another asn HU=OACTX EXISTASNID=" + otherASN + " @5"},
        {"", head + QStringList{Dtl(QStringLiteral("2"), QStringLiteral("S3"))},
         "1012 SKU exists, but against a different article ASN=OASN2 PO=0001234567 SKU=S3 EXISTART=OB2 NEWART=OA1 @5"},
        {"", {Hdr(QStringLiteral("OASN9"), QStringLiteral("6"))},
         "1012 ASN already exists (created from another file), cannot update ASN=OASN9 @1"},
        {"", head + QStringList{Dtl(QStringLiteral("2"), QStringLiteral("S1")), QStringLiteral("XYZ^1")},
         "1012 Invalid record type RECORDTYPE=XYZ @6"},
    };
    // The eight cases take log files 9530 to 9537, clear of the transfer tests, which start at
    // 9540, and within the range TearDown deletes.
    int id = 9530;
    for (const Case &c : cases) {
        if (!c.prep.empty())
            testdb::exec(c.prep);
        logFile(id, c.file, 9521);
        run(id);
        EXPECT_EQ(file(id), c.outcome) << c.outcome;
        // OASN2 is the notice number of the cases that could have made a new ASN, so one left by
        // an earlier case would show here too.
        EXPECT_EQ(Int("select count(*) from asnheader where asnno = 'OASN2'"), 0) << c.outcome;
        EXPECT_EQ(Int("select count(*) from dimensions where dimlength = 123 and dimwidth = 456"), 0) << c.outcome;
        ++id;
    }
    // Compared once after the loop: a split or carton link left by one of the refused files would
    // change the string.
    EXPECT_EQ(poLines(), before);
}

// Nine comma-separated fields with customer OAK1, weight 3.5 and article OA1 fixed. The transfer
// number is filled with zeros on the right to ten digits, so 12345 becomes 1234500000, unlike the
// notice's purchase order number, which is padded on the left.
QString Xfer(const QString &hu, const QString &size, const QString &category, const QString &sku, const QString &qty,
             const QString &transfer = QStringLiteral("12345"))
{
    return QStringList{QStringLiteral("OAK1"), transfer, hu, QStringLiteral("3.5"), QStringLiteral("OA1"), size, category,
                       sku, qty}
        .join(u',');
}

TEST_F(OlvanaASNTest, TransferBooksReceivedStagedUnits)
{
    // Two sizes share OXHU1 and a third record opens OXHU2. The category decides the item's first
    // attribute: "0" gives A and "11111" gives B, so S1 is booked as two different items.
    const QStringList lines = {Xfer(QStringLiteral("OXHU1"), QStringLiteral("42"), QStringLiteral("0"), QStringLiteral("S1"),
                                    QStringLiteral("4")),
                               Xfer(QStringLiteral("OXHU1"), QStringLiteral("43"), QStringLiteral("0"), QStringLiteral("S2"),
                                    QStringLiteral("6")),
                               Xfer(QStringLiteral("OXHU2"), QStringLiteral("42"), QStringLiteral("11111"),
                                    QStringLiteral("S1"), QStringLiteral("1"))};
    logFile(9540, lines, 9522);
    run(9540);
    EXPECT_EQ(file(9540), "1011 - -");
    // The transfer number names the purchase order, its description and the ASN alike, and the ASN
    // points to the same delivery as the order. That delivery lies in the bin of
    // OLVANA_XFER_DELIVERY_BINID, the handling units in the other one.
    EXPECT_EQ(testdb::scalar("select h.posource || '/' || h.podesc || '/' || h.statusid || '/' || d.statusid || '/' || "
                             "d.binid || '/' || a.asnno || '/' || (a.deliveryid = d.deliveryid) from poheader h join "
                             "deliveryheader d on d.deliveryid = h.deliveryid join asnheader a on a.clientid = 7521 where "
                             "h.pono = '1234500000'"),
              "Zarn5/1234500000/1020/1041/97521/1234500000/true");
    EXPECT_EQ(Int("select count(*) from asnhuheader where asnhuno in ('OXHU1', 'OXHU2')"), 2);
    EXPECT_EQ(testdb::scalar("select string_agg(h.huno || ':' || i.itematt1 || ':' || l.unitqty || ':' || l.statusid, ',' "
                             "order by l.hulineid) from huline l join huheader h on h.huid = l.huid join items i on "
                             "i.itemid = l.itemid where h.binid = 97522"),
              "OXHU1:A:4:1062,OXHU1:A:6:1062,OXHU2:B:1:1062");
    // Ordered, received, stacked and staged are equal on each line: the units count as fully
    // handled as soon as the file is booked, with no later receiving step.
    EXPECT_EQ(testdb::scalar("select string_agg(orderedqty || '=' || receivedqty || '=' || stackedqty || '=' || stagedqty, "
                             "',' order by intakelineid) from intakeline where poid in (select poid from poheader where "
                             "pono = '1234500000')"),
              "4=4=4=4,6=6=6=6,1=1=1=1");
    // Each record leaves two delivery lines, one of type 102 with the received quantity and one of
    // type 104 with the staged quantity. Two records in OXHU1 therefore give four lines.
    EXPECT_EQ(testdb::scalar("select string_agg(trantypeid || ':' || receivedqty || ':' || stagedqty || ':' || binno, ',' "
                             "order by deliverylineid) from deliveryline where huno = 'OXHU1'"),
              "102:4:0:02AA001A,104:0:4:02AA001A,102:6:0:02AA001A,104:0:6:02AA001A");
    // The stack dates of the two units are exactly one second apart, OXHU1 first, so sorting by
    // date keeps the order of the file.
    EXPECT_EQ(testdb::scalar("select extract(epoch from max(stackdate) - min(stackdate)) || '/' || ((select stackdate from "
                             "huheader where huno = 'OXHU1') < (select stackdate from huheader where huno = 'OXHU2')) from "
                             "huheader where binid = 97522"),
              "1.000000/true");

    // The same file again stops at its first line and adds nothing.
    logFile(9541, lines, 9522);
    run(9541);
    EXPECT_EQ(file(9541), "1012 Item already exists in this ASNHU STYLE=OA1 SIZE=42 @1");
    // Three records gave three unit lines and 3 x 2 = 6 delivery lines. The same counts after the
    // second run show that nothing was booked twice.
    EXPECT_EQ(Int("select count(*) from huline where huid in (select huid from huheader where binid = 97522)"), 3);
    EXPECT_EQ(Int("select count(*) from deliveryline where huno in ('OXHU1', 'OXHU2')"), 6);
}

TEST_F(OlvanaASNTest, RefusedTransfersLeaveNothing)
{
    // Transfer number 77777 is padded to this order number. The order is found but has no
    // delivery, which the second case needs.
    testdb::exec("insert into poheader (poid, clientid, pono, statusid) values (nextval('gen_poid'), 7521, '7777700000', "
                 "1020)");
    struct Case
    {
        QStringList file;
        std::string outcome;
    };
    const std::vector<Case> cases = {
        {{Xfer(QStringLiteral("OXHU5"), QStringLiteral("42"), QStringLiteral("11111"), QStringLiteral("S1"),
               QStringLiteral("1"), QStringLiteral("55555")),
          Xfer(QStringLiteral("OXHU5"), QStringLiteral("42"), QStringLiteral("22222"), QStringLiteral("S1"),
               QStringLiteral("1"), QStringLiteral("55555"))},
         "1012 Multiple items with same SKU not allowed in the same ASNHU ASN=5555500000 ASNHU=OXHU5 @2"},
        {{Xfer(QStringLiteral("OXHU6"), QStringLiteral("42"), QStringLiteral("0"), QStringLiteral("S1"), QStringLiteral("1"),
               QStringLiteral("77777"))},
         "1012 PO exists without a delivery PO=7777700000 @1"},
        {{Xfer(QStringLiteral("OXHU6"), QStringLiteral("42"), QStringLiteral("0"), QStringLiteral("S2"), QStringLiteral("1"),
               QStringLiteral("55555"))},
         "1012 Style/Size exists, but with a different SKU number STYLE=OA1 SIZE=42 EXISTSKU=S1 NEWSKU=S2 @1"},
    };
    int id = 9542;
    for (const Case &c : cases) {
        logFile(id, c.file, 9522);
        run(id);
        EXPECT_EQ(file(id), c.outcome) << c.outcome;
        // Looks for 5555500000 alone, because 7777700000 was inserted by the test itself and is
        // meant to stay.
        EXPECT_EQ(Int("select count(*) from poheader where clientid = 7521 and pono = '5555500000'"), 0) << c.outcome;
        // No unit of an earlier test can be counted here, since TearDown empties this bin before
        // each test, so a unit found would come from a refused file.
        EXPECT_EQ(Int("select count(*) from huheader where binid = 97522"), 0) << c.outcome;
        EXPECT_EQ(Int("select count(*) from asnhuheader where asnhuno like 'OXHU%'"), 0) << c.outcome;
        ++id;
    }
}

} // namespace
