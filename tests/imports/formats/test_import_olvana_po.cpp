/*
 * Tests the Olvana purchase order import against a real test database, for P24 records and for
 * requisition documents made of L1, L2 and L3 records. A test builds fixed-position lines, stores
 * them as a log file through logFile and has run process it. It then reads the outcome back with
 * SQL from the log tables and from the PO and intake tables. The fixture's rows use fixed ids, so
 * tests share one id range and depend on the cleanup around each test.
 */
#include <gtest/gtest.h>

#include "core/business/uCore.h"
#include "core/shell/udmMain.h"
#include "imports/engine/uImport.h"
#include "imports/formats/uImportOlvana.h"
#include "pgtest.h"
#include "testdb.h"
#include "testhelpers.h"
#include "testvalues.h"

#include <QStringList>

#include <memory>
#include <string>
#include <vector>

namespace {

// A P24 record of PO "OPO1", article OLP1 size 42, plant OLPK, quantity and grade as given.
QString P24(const QString &po, const QString &qty, const QString &grade, const QString &received = QString(),
            const QString &size = QStringLiteral("42"))
{
    // Starts are 1-based columns in ascending order. Grade has the single column 386, because the
    // next field starts at 387.
    const std::vector<std::pair<int, QString>> f = {
        {15, po}, {33, QStringLiteral("OLP1") + size}, {53, QStringLiteral("OLPK")}, {63, QStringLiteral("20250301")},
        {71, QStringLiteral("Spring")}, {121, QStringLiteral("delivery")}, {171, qty}, {183, received},
        {233, QStringLiteral("OLP1")}, {253, size}, {386, grade}, {387, QStringLiteral("R2")}};
    QString line = QStringLiteral("P24");
    // Padding and cutting to start - 1 characters makes the next text land exactly on its column:
    // "P24" grows to 14 characters before the PO goes in at 15. A text that runs into the next
    // field loses its tail, and an empty one leaves blanks. Starts out of order would cut off
    // fields already written.
    for (const auto &[start, text] : f)
        line = line.leftJustified(start - 1, u' ').left(start - 1) + text;
    return line;
}

// Client 7501 (CLIENTID_OLVANA) with customer 7501 "OLPK"; products 987501 (OLP1/42)
// and 987502 (OLP1/43); file type 9511.
class OlvanaPOTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears rows that an aborted run may have left, since the fixed ids below would otherwise
        // collide.
        TearDown();
        testdb::exec("insert into clients (clientid, clientno, clientname, clientdesc) values (7501, 'OLV', 'O', 'O');"
                     "insert into customers (customerid, clientid, customerno, customerdesc) values (7501, 7501, 'OLPK', 'K');"
                     "insert into productmaster (productid, skuno, styleno, sizecode, styledesc) values "
                     "(987501, '0000009875011', 'OLP1', '42', 'S'), (987502, '0000009875012', 'OLP1', '43', 'S');"
                     "delete from systemkeys where key_name = 'CLIENTID_OLVANA';"
                     "insert into systemkeys (key_name, key_type, key_value) values ('CLIENTID_OLVANA', 'Client', '7501');"
                     "insert into filetypeheader (filetypeid, filetypedesc, processtype, methodname) values "
                     "(9511, 'OLV PO', 'File', 'ProcessFileOlvanaPO'), (9512, 'OLV ZRQT', 'File', 'ProcessFileOlvanaZRQT')");
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        import = std::make_unique<TImport>(*gCore, dm->dbMain());
    }
    void TearDown() override
    {
        import.reset();
        // The import was built on this object's connection, so it has to be gone first.
        dm.reset();
        // Intake lines are found through their PO's client, so they must go before poheader. Log
        // files are cleared for ids 9511 to 9519 only; a test that uses another id must widen the
        // range.
        testdb::exec("delete from intakeline where poid in (select poid from poheader where clientid = 7501);"
                     "delete from poheader where clientid = 7501;"
                     "delete from items where productid in (987501, 987502);"
                     "delete from productmaster where productid in (987501, 987502);"
                     "delete from customers where customerid = 7501;"
                     "delete from clients where clientid = 7501;"
                     "delete from logdetail where logfileid between 9511 and 9519;"
                     "delete from logfiles where logfileid between 9511 and 9519;"
                     "delete from filetypeheader where filetypeid in (9511, 9512);"
                     "delete from systemkeys where key_name = 'CLIENTID_OLVANA'");
    }
    void logFile(int id, const QStringList &lines, int type = 9511)
    {
        testdb::exec("insert into logfiles (logfileid, filetypeid, filename, linecount) values (" + num(id)
                     + ", " + num(type) + ", 'po.txt', " + num(lines.size()) + ")");
        for (qsizetype i = 0; i < lines.size(); ++i)
            testdb::exec("insert into logdetail (logfileid, lineno, inputline) values (" + num(id) + ", " + num(i + 1)
                         + ", '" + lines[i].toStdString() + "')");
    }
    // A refused file also passes here: ProcessFile returns true once the file is handled, and the
    // refusal shows in file(). ASSERT_TRUE leaves just this helper, so the test itself goes on
    // after a failure.
    void run(int id) { ASSERT_TRUE(import->ProcessFile(id, true)) << import->ErrorMessage().toStdString(); }
    std::string file(int id)
    {
        // Status, error and error data in one string, with a dash for null: "1011 - -" is an
        // accepted file, 1012 a refused one.
        return testdb::scalar("select statusid || ' ' || coalesce(lasterror, '-') || ' ' || coalesce(lasterrordata, '-') "
                              "from logfiles where logfileid = " + num(id));
    }
    std::string lines()
    {
        // Without rows string_agg gives null, which becomes "none". A PO header without lines also
        // reads as "none", so tests count headers separately.
        return testdb::scalar("select coalesce(string_agg(i.itematt1 || ':' || l.orderedqty, ',' order by l.intakelineid), "
                              "'none') from intakeline l join items i on i.itemid = l.itemid join poheader h on h.poid = "
                              "l.poid where h.clientid = 7501");
    }
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TImport> import;
};

TEST_F(OlvanaPOTest, LinesOfOneItemAddUpAndTheFileAgainRebuildsThem)
{
    // Size 42 comes to 5 + 3 = 8 and size 43 stays a line of its own with 2. The closing P99
    // record does not fail the file.
    logFile(9511, {P24("OPO1", "5", "A"), P24("OPO1", "3", "A"), P24("OPO1", "2", "A", {}, "43"), "P99"});
    run(9511);
    EXPECT_EQ(file(9511), "1011 - -");
    EXPECT_EQ(lines(), "A:8,A:2");
    EXPECT_EQ(testdb::scalar("select posource || '/' || podesc || '/' || ref2 || '/' || statusid || '/' || "
                             "deliverydate::date from poheader where clientid = 7501"),
              "Olvana SAP/Spring delivery/R2/1020/2025-03-01");
    const std::string poID = testdb::scalar("select poid from poheader where clientid = 7501");
    // Sending the PO again must give 8 and 2, not 16 and 4, under the same poid.
    logFile(9512, {P24("OPO1", "5", "A"), P24("OPO1", "3", "A"), P24("OPO1", "2", "A", {}, "43")});
    run(9512);
    EXPECT_EQ(lines(), "A:8,A:2");
    EXPECT_EQ(testdb::scalar("select poid from poheader where clientid = 7501"), poID);

    // Once the PO is in a delivery the file is refused, and the old quantities stay although the
    // file carries just 5.
    testdb::exec("update poheader set deliveryid = 77 where clientid = 7501");
    logFile(9513, {P24("OPO1", "5", "A")});
    run(9513);
    EXPECT_EQ(file(9513), "1012 PO exists, but is currently in a delivery. Complete or cancel the delivery first "
                          "PO=OPO1 DELIVERY=77");
    EXPECT_EQ(lines(), "A:8,A:2");
}

TEST_F(OlvanaPOTest, RefusalsLeaveNothing)
{
    struct Case
    {
        QStringList file;
        std::string outcome;
    };
    // The last case is no refusal: a zero quantity is accepted but creates neither header nor
    // lines. The cases can share OPO2 because none of them leaves a PO behind.
    const std::vector<Case> cases = {
        {{P24("OPO2", "5", "A", "1")},
         "1012 Received quantity greater than zero is not allowed PO=OPO2 ARTICLE=OLP1 SIZE=42 RECQTY=1"},
        {{P24("OPO2", "5", "A"), P24("OPO2", "4", "B")},
         "1012 Multiple items with the same SKU number not allowed on a single PO PO=OPO2 ARTICLE=OLP1 SKU="},
        {{P24("OPO2", "5", "D")}, "1012 Invalid grade PO=OPO2 ARTICLE=OLP1 SIZE=42 GRADE=D"},
        {{QStringLiteral("P25")}, "1012 Invalid record type. -"},
        {{P24("OPO2", "0", "A")}, "1011 - -"},
    };
    int id = 9514;
    for (const Case &c : cases) {
        logFile(id, c.file);
        run(id);
        EXPECT_EQ(file(id), c.outcome) << c.outcome;
        EXPECT_EQ(lines(), "none") << c.outcome;
        EXPECT_EQ(Int("select count(*) from poheader where clientid = 7501"), 0) << c.outcome;
        ++id;
    }
}

// Two lines of one item whose sum leaves the column's range: refused in the format's
// words on the line that reaches it, nothing written (the server's sum used to overflow).
TEST_F(OlvanaPOTest, ASumBeyondTheColumnIsRefused)
{
    logFile(9514, {P24("OPO3", "2000000000", "A"), P24("OPO3", "2000000000", "A")});
    run(9514);
    EXPECT_EQ(file(9514), "1012 Ordered quantity is too large PO=OPO3 ARTICLE=OLP1 SIZE=42 QTY=4000000000");
    // The first line keeps status 1010; just the line whose addition breaks the limit is marked.
    EXPECT_EQ(testdb::scalar("select string_agg(lineno || ':' || statusid, ',' order by lineno) from logdetail where "
                             "logfileid = 9514 and statusid <> 1010"),
              "2:1012");
    EXPECT_EQ(lines(), "none");
    // The smallest overflow: 2147483647 still fits, and one more gives the 2147483648 named in the
    // error.
    logFile(9515, {P24("OPO3", "2147483647", "A"), P24("OPO3", "1", "A")});
    run(9515);
    EXPECT_EQ(file(9515), "1012 Ordered quantity is too large PO=OPO3 ARTICLE=OLP1 SIZE=42 QTY=2147483648");
    EXPECT_EQ(Int("select count(*) from poheader where clientid = 7501"), 0);
}

QString Tag(const char *tag, const std::vector<std::pair<int, QString>> &fields)
{
    QString line = QLatin1String(tag);
    // Same column rule as in P24: starts must ascend, and a text is cut where the next field
    // begins.
    for (const auto &[start, text] : fields)
        line = line.leftJustified(start - 1, u' ').left(start - 1) + text;
    return line;
}

QString L1(const QString &po) { return Tag("L1", {{14, po}, {24, QStringLiteral("R1")}}); }
QString L2(const QString &no, const QString &customer = QStringLiteral("OLPK"))
{
    // The number has columns 3 to 8, which "000010" fills exactly.
    return Tag("L2", {{3, no}, {9, QStringLiteral("OLP1")}, {27, customer}});
}
QString L3(const QString &no, const QString &size, const QString &qty, const QString &category)
{
    return Tag("L3", {{3, no}, {9, size}, {17, qty}, {34, category}});
}

TEST_F(OlvanaPOTest, RequisitionDocumentsReplaceTheirPO)
{
    // Size 42 appears twice, 4 + 2 = 6, with another size in between, so adding up cannot rely on
    // neighbouring lines. Both categories give grade A.
    const QStringList doc = {L1(QStringLiteral("ZPO1")), L2(QStringLiteral("000010")),
                             L3(QStringLiteral("000010"), QStringLiteral("42"), QStringLiteral("4"), QStringLiteral("A58000007")),
                             L3(QStringLiteral("000010"), QStringLiteral("43"), QStringLiteral("3"), QStringLiteral("A58000001")),
                             L3(QStringLiteral("000010"), QStringLiteral("42"), QStringLiteral("2"), QStringLiteral("A58000007"))};
    logFile(9515, doc, 9512);
    run(9515);
    EXPECT_EQ(file(9515), "1011 - -");
    EXPECT_EQ(lines(), "A:6,A:3");
    // Both sizes belong to one L2 article line and so share one intakelineno.
    EXPECT_EQ(Int("select count(distinct intakelineno) from intakeline l join poheader h on h.poid = l.poid where "
                  "h.clientid = 7501"), 1);
    EXPECT_EQ(testdb::scalar("select potype || '/' || ref1 from poheader where clientid = 7501"), "ZRQT/R1");
    const std::string first = testdb::scalar("select poid from poheader where clientid = 7501");
    // Unlike a P24 file, a repeated requisition replaces the header too: still one PO, but with a
    // new poid.
    logFile(9516, doc, 9512);
    run(9516);
    EXPECT_EQ(Int("select count(*) from poheader where clientid = 7501"), 1);
    EXPECT_NE(testdb::scalar("select poid from poheader where clientid = 7501"), first);
    EXPECT_EQ(Int("select count(*) from logdetail where logfileid = 9516 and statusid = 1011"), 5);

    EXPECT_EQ(OlvanaStockGrade(QStringLiteral("B58000001")), QStringLiteral("B"));
    // A category that matches no known grade falls back to DEFECTIVE.
    EXPECT_EQ(OlvanaStockGrade(QStringLiteral("X1")), QStringLiteral("DEFECTIVE"));

    struct Case
    {
        QStringList doc;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{L1(QStringLiteral("ZPO2")), L2(QStringLiteral("000010"), QStringLiteral("NOPE"))}, "Invalid customer CUSTOMERNO=NOPE"},
        {{L1(QStringLiteral("ZPO2")), L2(QStringLiteral("000010"))}, "Article line without size lines PO=ZPO2 ARTICLE=OLP1"},
        {{L2(QStringLiteral("000010")),
          L3(QStringLiteral("000010"), QStringLiteral("42"), QStringLiteral("1"), QStringLiteral("A58000007"))},
         "PO header (L1) not found -"},
    };
    int id = 9517;
    for (const Case &c : cases) {
        logFile(id, c.doc, 9512);
        run(id);
        // The error is read from the document's first line, even where a later record caused it,
        // as with customer NOPE on the L2. Ids run from 9517 to 9519, the end of the range
        // TearDown clears.
        EXPECT_EQ(testdb::scalar("select resultmessage || ' ' || coalesce(resultdata, '-') from logdetail where "
                                 "logfileid = " + num(id) + " and lineno = 1"), c.error)
            << c.error;
        ++id;
    }
}

} // namespace
