/*
 * Checks the three HLVD imports by storing sample records as log files, running them and comparing
 * log outcomes and database rows. Base data is tab-separated, movements use commas and containers
 * use bars, each with its own builder. Base data and movements are judged line by line, while a
 * container file gets one outcome for the whole file. The second file in the movement and
 * container tests works on what the first one stored, so the runs cannot be swapped.
 */
#include "formatfixture.h"

namespace {

using testvalues::Int;

// Builds 17 tab-separated fields. The constants HVD, HVT and 12 come back as department, product
// type and lot quantity; an empty lot means the product gets no lot dimension.
QString HBase(const QString &style, const QString &sku, const QString &grade, const QString &lot = QString())
{
    return QStringList{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("HVD"), QStringLiteral("HVT"), style,
                       QStringLiteral("Desc"), QStringLiteral("M"), sku, grade, {}, {}, {}, {}, {}, QStringLiteral("12"),
                       lot, QStringLiteral("9.5")}
        .join(u'\t');
}
// The placeholders follow the record layout, not the parameter order: the storage location comes
// first, then type and quantity. The part is sent as HVAB-1 but matches the stored SKU HVAB1, so
// the dash is dropped.
QString HMove(const QString &type, const QString &qty, const QString &sloc = QStringLiteral("0098"))
{
    return QStringLiteral("20250301,1200,HVAB-1,HVK,%1,%2,DOC1,HVPO1,%3").arg(sloc, type, qty);
}
// Builds 13 fields separated by bars. The series comes last and decides whether a record is used,
// so the default is one that the import accepts.
QString HAsn(const QString &container, const QString &caseNo, const QString &part, const QString &qty,
             const QString &series = QStringLiteral("TR P/U Series (Q350)"))
{
    return QStringList{QStringLiteral("B1"), QStringLiteral("M1"), caseNo, {}, container, part, {}, qty,
                       QStringLiteral("Desc"), QStringLiteral("R3"), QStringLiteral("RC1"), {}, series}
        .join(u'|');
}

// Client 7661 with customers HVK and 0003; products HVAB1 and 976612345; file types 9661
// (base data), 9662 (movements), 9663 (containers).
class HLVDTest : public FormatFileTest
{
protected:
    void SetUp() override
    {
        // Clears leftovers of an interrupted run, which would otherwise clash with the fixed ids.
        TearDown();
        testdb::exec(
            "insert into clients (clientid, clientno, clientname, clientdesc) values (7661, 'HVC', 'H', 'H');"
            "insert into customers (customerid, clientid, customerno, customerdesc) values (7661, 7661, 'HVK', 'K'), "
            "(7662, 7661, '0003', 'K');"
            "insert into productmaster (productid, skuno, styleno) values (987661, 'HVAB1', 'HV'), (987662, '976612345', "
            "'HV'), (987663, '976612346', 'HV');"
            "insert into filetypeheader (filetypeid, filetypedesc, processtype, methodname) values "
            "(9661, 'HV BASE', 'Line', 'ProcessLineHLVDBaseData'), (9662, 'HV PO', 'Line', 'ProcessLineHLVD_PO'), "
            "(9663, 'HV ASN', 'File', 'ProcessFileHLVD_ASN')");
        openImport();
    }
    void TearDown() override
    {
        closeImport();
        // Intake lines go first because they refer to both the purchase order and the handling
        // unit (asnhuid). Styles starting with HVS, the HVLOT-1 dimension, the type and the
        // department are created by the import, so they are matched by their text. Log ids must
        // stay within 9661 to 9689 to be removed.
        testdb::exec(
            "delete from intakeline where poid in (select poid from poheader where clientid = 7661);"
            "delete from asnhuheader where asnid in (select asnid from asnheader where clientid = 7661);"
            "delete from asnheader where clientid = 7661;"
            "delete from poheader where clientid = 7661;"
            "delete from items where customerid in (7661, 7662);"
            "delete from productmaster where productid between 987661 and 987663 or styleno like 'HVS%';"
            "delete from dimensions where dimensioncode = 'HVLOT-1';"
            "delete from producttypes where typeno = 'HVT';"
            "delete from departments where departmentno = 'HVD';"
            "delete from customers where customerid in (7661, 7662);"
            "delete from clients where clientid = 7661;"
            "delete from logdetail where logfileid between 9661 and 9689;"
            "delete from logfiles where logfileid between 9661 and 9689;"
            "delete from filetypeheader where filetypeid between 9661 and 9663");
    }
};

TEST_F(HLVDTest, BaseDataLines)
{
    // Three records give two products. 000123 and 123 are the same SKU once leading zeros are
    // dropped, so the second record updates the first, and its empty grade replaces A. The
    // 20-character style is cut to 15, HVS-ABCDEFGHIJK. The third record names a lot, for which a
    // dimension is created.
    logFile(9661, {HBase(QStringLiteral("HVS-ABCDEFGHIJKLMNOP"), QStringLiteral("000123"), QStringLiteral("A")),
                   HBase(QStringLiteral("HVS-ABCDEFGHIJKLMNOP"), QStringLiteral("123"), QString()),
                   HBase(QStringLiteral("HVS-2"), QStringLiteral("0124"), QStringLiteral("B"), QStringLiteral("HVLOT-1"))},
            9661);
    run(9661);
    EXPECT_EQ(line(9661, 1), "1011 - -");
    EXPECT_EQ(line(9661, 2), "1011 - -");
    EXPECT_EQ(line(9661, 3), "1011 - -");
    // The <null> marker tells a grade stored as null from one stored as an empty string.
    EXPECT_EQ(testdb::scalar("select string_agg(p.skuno || ':' || p.styleno || ':' || coalesce(p.grade, '<null>') || ':' || "
                             "p.lotqty || ':' || coalesce(d.dimensioncode, '-'), ',' order by p.skuno) from productmaster "
                             "p left join dimensions d on d.dimensionid = p.lotdimensionid where p.styleno like 'HVS%'"),
              "123:HVS-ABCDEFGHIJK:<null>:12:-,124:HVS-2:B:12:HVLOT-1");
    // Three records name the department, but it must be created once.
    EXPECT_EQ(Int("select count(*) from departments where departmentno = 'HVD'"), 1);
}

TEST_F(HLVDTest, MovementsAddToAndTakeFromIntakeLines)
{
    // Two 101 movements of 5 add up on one intake line. The other two records, with a wrong
    // storage location and an unknown type, each fail alone.
    logFile(9665, {HMove(QStringLiteral("101"), QStringLiteral("5")), HMove(QStringLiteral("101"), QStringLiteral("5")),
                   HMove(QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("0097")),
                   HMove(QStringLiteral("103"), QStringLiteral("1"))},
            9662);
    run(9665);
    EXPECT_EQ(line(9665, 3), "1012 Invalid SLOC. SLOC must be either 0098 or 0099 PARTNO=HVAB-1");
    EXPECT_EQ(line(9665, 4), "1012 Unknown movement type TYPE=103");
    // The total is 10, so neither of the failed records added its quantity of 1.
    EXPECT_EQ(testdb::scalar("select h.posource || '/' || h.ref1 || '/' || h.ref2 || '/' || l.orderedqty from poheader h "
                             "join intakeline l on l.poid = h.poid where h.pono = 'HVPO1' and h.clientid = 7661"),
              "SAP/DOC1/0098/10");
    // A 102 movement takes stock back. The first uses up the 10 received above, which leaves
    // nothing for the second to take from.
    logFile(9666, {HMove(QStringLiteral("102"), QStringLiteral("10")), HMove(QStringLiteral("102"), QStringLiteral("1"))},
            9662);
    run(9666);
    EXPECT_EQ(line(9666, 1), "1011 - -");
    EXPECT_EQ(line(9666, 2), "1012 No parent transaction for 102 movement found PONO=HVPO1 SKU=HVAB1");
    // A line that reaches zero is deleted, not kept with quantity 0; that is why the second 102
    // found no parent.
    EXPECT_EQ(Int("select count(*) from intakeline where poid in (select poid from poheader where clientid = 7661)"), 0);
}

TEST_F(HLVDTest, ContainerFilesBecomePurchaseOrdersWithASNs)
{
    // The suffixes -01 and -02 are dropped, so records one and three mean the same product. Their
    // quantities 4 and 6 are not added: the line ends at 6, not 10. The fourth record has another
    // series and is passed over.
    logFile(9670, {HAsn(QStringLiteral("CON1"), QStringLiteral("K1"), QStringLiteral("976612345-01"), QStringLiteral("4")),
                   HAsn(QStringLiteral("CON1"), QStringLiteral("K1"), QStringLiteral("976612346"), QStringLiteral("2")),
                   HAsn(QStringLiteral("CON1"), QStringLiteral("K1"), QStringLiteral("976612345-02"), QStringLiteral("6")),
                   HAsn(QStringLiteral("CON1"), QStringLiteral("K2"), QStringLiteral("976612345"), QStringLiteral("1"),
                        QStringLiteral("OTHER"))},
            9663);
    run(9670);
    EXPECT_EQ(file(9670), "1011 - -");
    // The record that was passed over is still marked 1010, like a processed one, and does not
    // fail the file.
    EXPECT_EQ(line(9670, 4), "1010 - -");
    EXPECT_EQ(testdb::scalar("select string_agg(p.skuno || ':' || l.orderedqty || ':' || u.caseno || ':' || i.itematt1 || "
                             "':' || l.statusid, ',' order by p.skuno) from intakeline l join items i on i.itemid = "
                             "l.itemid join productmaster p on p.productid = i.productid join asnhuheader u on u.asnhuid "
                             "= l.asnhuid join poheader h on h.poid = l.poid where h.clientid = 7661"),
              "976612345:6:K1:OnHold:1020,976612346:2:K1:OnHold:1020");
    // Three records share case K1 and give one handling unit; K2 appears only on the skipped
    // record and gets none.
    EXPECT_EQ(Int("select count(*) from asnhuheader where asnid in (select asnid from asnheader where clientid = 7661)"), 1);
    // The order number is P plus the poid padded to seven digits. Order and ASN are matched
    // through ref1, which holds the container.
    EXPECT_EQ(testdb::scalar("select (h.pono = 'P' || lpad(h.poid::text, 7, '0')) || '/' || h.posource || '/' || a.asnsource "
                             "|| '/' || a.statusid from poheader h join asnheader a on a.ref1 = h.ref1 where h.clientid = "
                             "7661"),
              "true/KESO/KESO/1022");

    // A new case number does not make this a new delivery: the order is recognised by container
    // CON1 and reference RC1, both stored by the first file.
    logFile(9671, {HAsn(QStringLiteral("CON1"), QStringLiteral("K3"), QStringLiteral("976612345"), QStringLiteral("1"))},
            9663);
    run(9671);
    EXPECT_EQ(file(9671), "1012 PO already exists REF1=CON1 REF2=RC1 @1");
}

} // namespace
