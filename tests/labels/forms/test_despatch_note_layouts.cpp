/*
 * Prints seeded orders through the despatch note form in the default and client layouts, then
 * checks page counts, texts, totals and positions in the rendered report. The suite seeds its rows
 * once, and each test opens its own data module. A case writes a layout name to the client row and
 * runs the form; the preview handler copies the result into a member that the lookup helpers read.
 * Lookups therefore need a successful preview first, and the pointers they return last only until
 * the next one. Real print runs go to numbered PDF files in a temporary folder instead.
 */
#include <gtest/gtest.h>

#include "core/shell/udmMain.h"
#include "labels/forms/ufrmRepDespatchNote.h"
#include "pgtest.h"
#include "platform/report/reportoutput.h"
#include "platform/report/reportpreview.h"
#include "scriptedmessages.h"
#include "testdb.h"
#include "testday.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <string>

namespace {

using testdb::exec;

// One client whose layout each case sets, and its orders; every key starts "DNL".
//   DNL-3DU   three DUs (the highest HUID holds 1 piece), cost 1234.5, NOTE1 "A;B"
//   DNL-2     two DUs, serial numbers, NOTE1 without ";"
//   DNL-LONG  60 DUs of a product each
//   DNL-W     the demo's order: boxes of 7, 7.5 (two lines) and 7.5 kg of one size, NOTE1
//             "Deliver at the back entrance"
class DespatchNoteLayoutsTest : public ::testing::Test
{
protected:
    // Runs once before the first test, so the cases share these rows and change only the client's
    // layout name. The statements build on each other: customers select from clients, items join
    // products to the customer, and stock lines look up orders, items and the dimension. A select
    // that finds nothing inserts nothing and raises no error, so keep the order.
    static void SetUpTestSuite()
    {
        // DNL-P01 is the only product with a price. DNL-3DU holds 6 + 3 + 1 = 10 pieces of it,
        // which gives 10 x 123.45 = 1234.50; its 2 pieces of DNL-P02 add to the quantity but not
        // to the value. The dimension's cube is 0.4 x 0.3 x 0.2 = 0.024, the unit behind the
        // volume checks.
        exec(R"SQL(
insert into clients (clientid, clientno, clientname, clientdesc, address1, despatchnote_componentname) values
  (nextval('gen_clientid'), 'DNL1', 'Layouts', 'Layout client', '1 Client Street', 'frxDespatchNote');
insert into customers (customerid, clientid, customerno, customerdesc)
  select nextval('gen_customerid'), clientid, 'DNL1C', clientdesc from clients where clientno = 'DNL1';
insert into productmaster (productid, styleno, styledesc, sizecode, sizedesc, sizesort, skuno, costprice)
  select nextval('gen_productid'), 'DNLS' || (g % 3), 'Style ' || g, 'M', 'Medium', 1, 'DNL-P' || lpad(g::text, 2, '0'), 0
    from generate_series(1, 60) g;
update productmaster set costprice = 123.45 where skuno = 'DNL-P01';
insert into items (itemid, productid, customerid)
  select nextval('gen_itemid'), p.productid, c.customerid from productmaster p, customers c
   where p.skuno like 'DNL-P%' and c.customerno = 'DNL1C';
insert into dimensions (dimensionid, dimensioncode, dimlength, dimwidth, dimheight, dimcube) values
  (nextval('gen_dimensionid'), 'DNLB', 400, 300, 200, 0.024);
)SQL");
        // The orders differ only in number and NOTE1. The ";" in DNL-3DU's note gives the Hexil
        // layout two halves to print, and the notes without one cover the case where both stay
        // empty.
        for (const char *o : {"DNL-3DU", "DNL-2", "DNL-LONG", "DNL-W"})
            exec("insert into orderheader (orderid, clientid, orderno, statusid, servicelevelid, destno, destname1, "
                 "destaddress1, destcity, destpostalcode, destcountrycode, destref, destref2, note1, note2, "
                 "despatchdate) select nextval('gen_orderid'), clientid, '" +
                 std::string(o) + "', 1450, 1, 'ST7', 'Shop seven', '7 Long Street', 'Southgate', '2002', 'ZA', " +
                 "'REF77', 'BK-9', " +
                 (std::string(o) == "DNL-3DU" ? "'INT-5;2026-03-01'"
                                              : std::string(o) == "DNL-W" ? "'Deliver at the back entrance'"
                                                                          : "'Leave at gate'") +
                 ", 'other', timestamp '2026-03-06 09:00' from clients where clientno = 'DNL1'");
        // order, DU, HUID, product, quantity
        du("DNL-3DU", "DNL-DU1", 7210001, "DNL-P01", 6);
        // A second product in the same DU, so DNL-DU1 adds up to 6 + 2 = 8 pieces over two lines.
        du("DNL-3DU", "DNL-DU1", 7210001, "DNL-P02", 2);
        du("DNL-3DU", "DNL-DU2", 7210002, "DNL-P01", 3);
        du("DNL-3DU", "DNL-DU3", 7210003, "DNL-P01", 1);
        du("DNL-2", "DNL-DU21", 7210021, "DNL-P03", 4);
        du("DNL-2", "DNL-DU22", 7210022, "DNL-P04", 5);
        du("DNL-W", "DNL-W1", 7210031, "DNL-P01", 20, 7);
        du("DNL-W", "DNL-W2", 7210032, "DNL-P01", 10, 7.5);
        // The second line of DNL-W2 repeats the DU's weight of 7.5. Summing the lines would give 7
        // + 7.5 + 7.5 + 7.5 = 29.5, and summing distinct weights 14.5; only counting each DU once
        // gives 22.
        du("DNL-W", "DNL-W2", 7210032, "DNL-P02", 12, 7.5);
        du("DNL-W", "DNL-W3", 7210033, "DNL-P04", 6, 7.5);
        // DNL-LONG gets HUIDs 7210101 to 7210160, inside the range that the teardown clears. The
        // serial number hangs on DNL-2's order line for DNL-P03 and on HUID 7210021, the DU packed
        // with that product, so DNL-2 is the one order here with serials.
        exec(R"SQL(
insert into stockdespatched (orderid, huno, huid, itemid, unitqty, weight, dimensionid, tranuid)
  select o.orderid, 'DNL-L' || lpad(g::text, 2, '0'), 7210100 + g, i.itemid, g, 2, d.dimensionid, 0
    from generate_series(1, 60) g
    join orderheader o on o.orderno = 'DNL-LONG'
    join productmaster p on p.skuno = 'DNL-P' || lpad(g::text, 2, '0')
    join items i on i.productid = p.productid
    join dimensions d on d.dimensioncode = 'DNLB';
insert into orderline (orderid, lineno, productid)
  select orderid, 1, (select productid from productmaster where skuno = 'DNL-P03') from orderheader where orderno = 'DNL-2';
insert into itemserials (huid, itemid, orderlineid, serialnumber, recorduid)
  select 7210021, i.itemid, ol.orderlineid, 'DNL-SN1', 0
    from orderline ol join orderheader o on o.orderid = ol.orderid and o.orderno = 'DNL-2'
    join items i on i.productid = ol.productid;
)SQL");
    }

    // Deletes dependent rows before the rows they are found through: stock and order lines are
    // selected by way of orderheader, and items by way of customers, so removing those parents
    // earlier would leave the children unmatched. Serials go by HUID range, so a new DU needs a
    // HUID from 7210000 to 7210199.
    static void TearDownTestSuite()
    {
        exec(R"SQL(
delete from itemserials where huid between 7210000 and 7210199;
delete from stockdespatched where orderid in (select orderid from orderheader where orderno like 'DNL-%');
delete from orderline where orderid in (select orderid from orderheader where orderno like 'DNL-%');
delete from orderheader where orderno like 'DNL-%';
delete from items where customerid in (select customerid from customers where customerno = 'DNL1C');
delete from productmaster where skuno like 'DNL-P%';
delete from dimensions where dimensioncode = 'DNLB';
delete from customers where customerno = 'DNL1C';
delete from clients where clientno = 'DNL1';
)SQL");
    }

    // Adds one stock line by looking up the order, product and dimension by their codes. A
    // mistyped order number or SKU matches no row and so adds no line, without an error. The
    // weight is that of the whole DU, so pass the same value for each line of one HUID.
    static void du(const char *orderNo, const char *huNo, int huId, const char *sku, int qty, double weight = 3)
    {
        exec("insert into stockdespatched (orderid, huno, huid, itemid, unitqty, weight, dimensionid, tranuid) "
             "select o.orderid, '" +
             std::string(huNo) + "', " + std::to_string(huId) + ", i.itemid, " + std::to_string(qty) + ", " +
             std::to_string(weight) +
             ", d.dimensionid, 0 from orderheader o, items i join productmaster p on p.productid = i.productid, "
             "dimensions d where o.orderno = '" +
             orderNo + "' and p.skuno = '" + sku + "' and d.dimensioncode = 'DNLB'");
    }

    // The layout belongs to the client, not to the order, so it applies to all the DNL orders and
    // stays set across tests until the next call. Set it before printing; a case can't count on
    // what an earlier one left.
    static void use(const QString &layout)
    {
        exec("update clients set despatchnote_componentname = '" + layout.toStdString() + "' where clientno = 'DNL1'");
    }

    // The connection must be configured before it is opened. Print jobs are numbered from a count
    // shared beyond this fixture, so it is reset here for the PDF test, which expects its first
    // file to be job1.pdf.
    void SetUp() override
    {
        dm = std::make_unique<TdmMain>();
        ConfigureTestConnection(dm->dbMain());
        dm->dbMain().Open();
        SendReportJobsToPdfFolder(dir.path());
        ResetReportPrintJobCount();
        // Copies the report, because the form that rendered it is gone by the time a test looks at
        // it. The lambda holds this fixture's address, so TearDown has to remove it.
        SetReportPreviewHandler([this](const TRenderedReport &r, const TReportPreviewOptions &) { shown = r; });
    }
    // Clears the preview handler first, as it points into this fixture and would otherwise outlive
    // it, and empties the printer resolver so that no later test inherits it. The data module goes
    // last.
    void TearDown() override
    {
        SetReportPreviewHandler({});
        SetReportPrinterResolver({});
        dm.reset();
    }

    // Previews an order in a layout; fails the test on an error.
    ::testing::AssertionResult preview(const char *layout, const char *orderNo)
    {
        use(QLatin1String(layout));
        // Without this, a run that reports success but shows nothing would pass on the report of
        // the preview before it.
        shown.reset();
        TfrmRepDespatchNote form(nullptr, &dm->dbMain());
        if (!form.PrintDespatchNote(QLatin1String(orderNo), true, QStringLiteral("Default")))
            return ::testing::AssertionFailure() << layout << ": " << form.ErrorText().toStdString();
        if (!shown)
            return ::testing::AssertionFailure() << layout << ": nothing shown";
        return ::testing::AssertionSuccess();
    }

    // Collects the texts of all items with this name, ignoring case, in page and item order; page
    // -1 means all pages. An absent element gives an empty list, which is why callers use value(0)
    // or compare whole lists: the latter also proves how often the element was printed.
    QStringList texts(const char *element, int page = -1) const
    {
        QStringList t;
        for (int p = 0; p < shown->PageCount(); ++p)
            if (page < 0 || p == page)
                for (const TRenderedItem &i : shown->pages[p].items)
                    if (i.name.compare(QLatin1String(element), Qt::CaseInsensitive) == 0)
                        t << i.text;
        return t;
    }
    // The page must exist in the shown report. The result points into that report, so don't keep
    // it across another preview; callers check it for null where the element may be absent.
    const TRenderedItem *find(int page, const char *element) const
    {
        return shown->pages[page].Find(QLatin1String(element));
    }
    // Whether a page has a text item reading exactly this.
    bool hasText(int page, const char *text) const { return shown->pages[page].Texts().contains(QLatin1String(text)); }

    ScopedScriptedMessages messages;
    std::unique_ptr<TdmMain> dm;
    QTemporaryDir dir;
    // Empty until the preview handler runs; the lookups above dereference it unchecked, so call
    // them only after preview() has succeeded.
    std::optional<TRenderedReport> shown;
};

// The client layouts and their orientation.
const struct {
// The name as the client row holds it. Spelling matters beyond case: the Skeln names with and
// without the trailing underscores are two layouts with different sign-off blocks.
const char *name;
bool landscape;
} kClientLayouts[] = {
    {"frxDNDorvex", true},
    {"frxDespatchNoteOlvana", true},
    {"frxDNQ7R", true},
    {"frxDNQ7RTalmi", true},
    {"frxDNQ7RBlenmar", true},
    {"frxDespatchNoteSkeln__", true},
    {"frxDespatchNoteSkeln", true},
    {"frxDNCastivonDespatchNote", true},
    {"frxDespatchNoteVorla", true},
    {"frxDespatchNoteDruvo", true},
    {"frxDespatchNoteMiravel", true},
    {"frxDespatchNoteTrevask", true},
    {"frxDespatchNoteKPLW", false},
    {"frxDespatchNoteYSEN", false},
    {"frxDespatchNoteBRANTIK", false},
    {"frxDespatchNoteDRAV", false},
    {"frxDespatchNoteKRYL", false},
    {"VOQDespatchNotePortrait", false},
    {"SkelnDespatchNotePortrait", false},
    {"frxDespatchNote2Skeln", true},
    {"frxDespatchNotePRX", false},
    {"frxDespatchNoteRVN", false},
    {"frxDespatchNoteHexil", true},
    {"frxDespatchNoteWUL", false},
    {"frxDNFyrsten", false},
    {"frxFyrstenJVQ", false},
};

} // namespace

// Runs each layout twice, as a preview to read the page orientation and as a print to get a file.
// The case of the name alternates, starting with lower, and the print reuses the spelling that the
// preview stored.
TEST_F(DespatchNoteLayoutsTest, EveryClientLayoutPrintsAPdfInItsOrientation)
{
    const auto &layouts = kClientLayouts;
    // Guards the table against a dropped entry; adding a layout means raising this number too.
    EXPECT_EQ(std::size(layouts), 26u);
    int job = 0;
    for (const auto &l : layouts) {
        // The client column may spell the name in any case.
        const QString name = QLatin1String(l.name);
        const QString other = job % 2 ? name.toUpper() : name.toLower();
        ASSERT_TRUE(preview(other.toLatin1().constData(), "DNL-2"));
        for (const TRenderedPage &p : shown->pages)
            EXPECT_EQ(p.landscape, l.landscape) << l.name;

        TfrmRepDespatchNote form(nullptr, &dm->dbMain());
        ASSERT_TRUE(form.PrintDespatchNote(QStringLiteral("DNL-2"), false, QStringLiteral("Default")))
            << l.name << ": " << form.ErrorText().toStdString();
        // Counts prints only, since previews produce no job file. The first layout is therefore
        // read from job1.pdf and the last from job26.pdf.
        ++job;
        QFile pdf(QDir(dir.path()).filePath(QStringLiteral("job%1.pdf").arg(job)));
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << l.name << " " << pdf.fileName().toStdString();
        EXPECT_TRUE(pdf.read(5) == "%PDF-") << l.name;
    }
}

// DNL-3DU has one DU for each page, with totals 6 + 2 = 8, 3 and 1. Comparing whole lists shows
// that each page prints its total exactly once, even where the DU has two lines.
TEST_F(DespatchNoteLayoutsTest, CastivonPrintsEachDUOnItsOwnPageWithItsTotal)
{
    ASSERT_TRUE(preview("frxDNCastivonDespatchNote", "DNL-3DU"));
    ASSERT_EQ(shown->PageCount(), 3);
    const char *const totals[] = {"8", "3", "1"};
    for (int p = 0; p < 3; ++p) {
        for (const char *h : {"Ctn", "DU number", "Part Number", " Part Description", "Qty", "Total:"})
            EXPECT_TRUE(hasText(p, h)) << p << " " << h;
        EXPECT_EQ(texts("mmTotal", p), QStringList{QLatin1String(totals[p])}) << p;
        EXPECT_EQ(texts("mmHUNo", p).value(0), QStringLiteral("DNL-DU%1").arg(p + 1));
        EXPECT_FALSE(hasText(p, " Size / Qty"));
        // The total closes the page's list.
        EXPECT_GT(find(p, "mmTotal")->rect.top(), find(p, "mmHUNo")->rect.top());
    }
}

TEST_F(DespatchNoteLayoutsTest, PRXSignOffBlockEndsAtTheFootOfTheLastPage)
{
    const TTestDay day;
    for (const char *order : {"DNL-2", "DNL-LONG"}) {
        ASSERT_TRUE(preview("frxDespatchNotePRX", order));
        const int last = shown->PageCount() - 1;
        // The long order has to run past one page, or it would only repeat the single-page case.
        if (std::string(order) == "DNL-LONG") {
            EXPECT_GT(last, 0);
        }
        for (const char *e : {"mmName", "mmSignature", "mmSignDate", "mmStamp"})
            EXPECT_EQ(texts(e).size(), 1) << order << " " << e;
        const TRenderedItem *name = find(last, "mmName");
        const TRenderedItem *stamp = find(last, "mmStamp");
        // Serves as the gauge for the footer: the check below takes the footer to start 4 mm above
        // this item and allows 1.5 mm either way.
        const TRenderedItem *footer = find(last, "mmSystem");
        ASSERT_TRUE(name && stamp && footer) << order;
        EXPECT_EQ(name->text, "Name:");
        EXPECT_EQ(stamp->text, "Company Stamp:");
        // The summary (30 mm, the stamp box its last 8) ends where the page footer starts.
        EXPECT_NEAR(stamp->rect.top() + 8, footer->rect.top() - 4, 1.5) << order;
        EXPECT_TRUE(day.IsText(find(last, "mmPrintDate")->text, QStringLiteral("dd/MM/yyyy")));
    }
}

// The bars end in page and page count, two digits each and padded with zeros: page 2 of 3 gives 02
// and 03 after the order's reference REF77 and a fixed 0007.
TEST_F(DespatchNoteLayoutsTest, RVNBarcodeCarriesThePageOfTotalAndTheItemCount)
{
    ASSERT_TRUE(preview("frxDespatchNoteRVN", "DNL-LONG"));
    ASSERT_EQ(shown->PageCount(), 3);
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(find(p, "bcPage")->text,
                  QStringLiteral("*REF770007%1%2*").arg(p + 1, 2, 10, QChar(u'0')).arg(3, 2, 10, QChar(u'0')));
    EXPECT_EQ(find(1, "bcPage")->text, "*REF7700070203*");
    EXPECT_EQ(find(1, "bcPage")->kind, TRenderedKind::Bars);
    // Each page footer counts the lines of its page; together all 60.
    int items = 0;
    // A text that is not a number counts as 0 here, so a garbled footer pulls the sum below 60.
    for (const QString &t : texts("mmTotalItems"))
        items += t.toInt();
    EXPECT_EQ(items, 60);
    EXPECT_EQ(texts("mmLineNo").size(), 60);
    EXPECT_EQ(texts("mmLineNo").last(), "60");
}

// The two layouts place the same block differently. With the underscores it sits in the page
// footer from page two on, so the one-page DNL-2 prints none; without them it appears once, on the
// last page below the total, however long the order is.
TEST_F(DespatchNoteLayoutsTest, SkelnSignOffInThePageFooterFromPageTwoOrOnceInTheSummary)
{
    ASSERT_TRUE(preview("frxDespatchNoteSkeln__", "DNL-2"));
    EXPECT_EQ(shown->PageCount(), 1);
    EXPECT_TRUE(texts("mmAuthorisedBy").isEmpty());
    EXPECT_TRUE(texts("mmDeclaration").isEmpty());

    ASSERT_TRUE(preview("frxDespatchNoteSkeln__", "DNL-LONG"));
    const int pages = shown->PageCount();
    ASSERT_GT(pages, 1);
    EXPECT_TRUE(texts("mmAuthorisedBy", 0).isEmpty());
    for (int p = 1; p < pages; ++p) {
        EXPECT_EQ(texts("mmAuthorisedBy", p), QStringList{"Authorised By: (Print Name)"}) << p;
        EXPECT_EQ(texts("mmNoQueries", p), QStringList{"NO QUERIES WILL BE ACCEPTED AFTER THE 48 HOUR PERIOD"});
        EXPECT_TRUE(texts("mmDeclaration", p).value(0).startsWith(QLatin1String("I, the undersigned confirm")));
    }

    for (const char *order : {"DNL-2", "DNL-LONG"}) {
        ASSERT_TRUE(preview("frxDespatchNoteSkeln", order));
        EXPECT_EQ(texts("mmAuthorisedBy").size(), 1) << order;
        const int last = shown->PageCount() - 1;
        ASSERT_TRUE(find(last, "mmAuthorisedBy")) << order;
        EXPECT_GT(find(last, "mmAuthorisedBy")->rect.top(), find(last, "mmTotal")->rect.top());
        EXPECT_EQ(texts("mmNote1"), QStringList{"Leave at gate"});
    }
}

TEST_F(DespatchNoteLayoutsTest, FyrstenCartonsAndValueAndHexilOrderHalves)
{
    ASSERT_TRUE(preview("frxDNFyrsten", "DNL-3DU"));
    // The two lists run in parallel, one entry for each printed line, so an index in one finds its
    // partner in the other. If no line had rank 1, indexOf would give -1 and value() an empty
    // text, which fails the check. DNL-DU3 has the highest HUID and the fewest pieces.
    const QStringList du = texts("mmHUNo"), rank = texts("mmRank");
    ASSERT_EQ(du.size(), rank.size());
    EXPECT_EQ(du.value(rank.indexOf(QStringLiteral("1"))), "DNL-DU3");
    EXPECT_EQ(texts("mmTotalValue").value(0), "1234.50");
    EXPECT_EQ(texts("mmTotalQty").value(0), "12");

    ASSERT_TRUE(preview("frxDespatchNoteHexil", "DNL-3DU"));
    EXPECT_EQ(texts("mmInternalOrderNo").value(0), "INT-5");
    EXPECT_EQ(texts("mmOrderDate").value(0), "2026-03-01");
    EXPECT_EQ(texts("mmTotalCartons").value(0), "3");
    ASSERT_TRUE(preview("frxDespatchNoteHexil", "DNL-2"));
    // The fallback text tells an element that printed empty from one that is missing: only the
    // first gives "".
    EXPECT_EQ(texts("mmInternalOrderNo").value(0, "<none>"), "");
    EXPECT_EQ(texts("mmOrderDate").value(0, "<none>"), "");
    EXPECT_EQ(texts("mmPage").value(0), "Page 1 of 1");
}

// DNL-2 has one serial number and gets a second page, which counts in "2 of 2"; DNL-3DU has none
// and stays at one page.
TEST_F(DespatchNoteLayoutsTest, PortraitLayoutsPrintTheSerialsPageOnlyWithSerials)
{
    for (const char *layout : {"VOQDespatchNotePortrait", "SkelnDespatchNotePortrait"}) {
        ASSERT_TRUE(preview(layout, "DNL-2"));
        ASSERT_EQ(shown->PageCount(), 2) << layout;
        EXPECT_EQ(texts("mmSerial"), QStringList{"DNL-SN1"}) << layout;
        EXPECT_TRUE(hasText(1, "ITEMS WITH SERIAL NUMBERS"));
        EXPECT_EQ(texts("mmSerialsPage", 1), QStringList{"2 of 2"});
        EXPECT_TRUE(texts("mmDeclaration", 0).value(0).startsWith(QLatin1String("I, the undersigned")));
        EXPECT_EQ(texts("mmNoQueries").size(), std::string(layout) == "SkelnDespatchNotePortrait" ? 1 : 0);

        ASSERT_TRUE(preview(layout, "DNL-3DU"));
        EXPECT_EQ(shown->PageCount(), 1) << layout;
        EXPECT_TRUE(texts("mmSerial").isEmpty());
    }
}

namespace {

// What of a prepared report a reader would miss: a text cut off by its box (a line that
// does not fit its height, a word wider than its width), an item past the printable area,
// two texts printed over each other. One line per finding; empty when there is none.
QStringList Unreadable(const TRenderedReport &report)
{
    // Millimetres, like the item rectangles. The slack absorbs rounding, so an item may pass a
    // limit by up to 0.3 before it is reported.
    const double margin = 10, slack = 0.3;
    QStringList found;
    for (int p = 0; p < report.PageCount(); ++p) {
        const TRenderedPage &page = report.pages[p];
        const QRectF printable(margin, margin, page.widthMm - 2 * margin, page.heightMm - 2 * margin);
        std::vector<const TRenderedItem *> texts;
        for (const TRenderedItem &i : page.items) {
            const QString where = QStringLiteral("page %1 %2 \"%3\"").arg(p + 1).arg(i.name, i.text);
            if (!printable.adjusted(-slack, -slack, slack, slack).contains(i.rect))
                found << where + QStringLiteral(" lies outside the printable area");
            // Boxes, bars and blank texts are held to the printable area only; they have no words
            // to cut off and may lie under or over other items.
            if (i.kind != TRenderedKind::Text || i.text.trimmed().isEmpty())
                continue;
            texts.push_back(&i);
            if (ReportTextHeight(i.font, i.text, i.rect.width(), i.wordWrap) > i.rect.height() + slack)
                found << where + QStringLiteral(" is cut off at the foot");
            // Measures word by word, because a wrapped text can break between words but not inside
            // one that is wider than its box.
            for (const QString &word : i.text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                if (ReportTextWidth(i.font, word) > i.rect.width() + slack)
                    found << where + QStringLiteral(" is cut off at the side");
        }
        for (size_t a = 0; a < texts.size(); ++a)
            for (size_t b = a + 1; b < texts.size(); ++b) {
                // Compares the boxes of the texts, each pair once. Both sides of the shared area
                // must exceed the slack, so neighbours that merely touch along an edge are not
                // reported.
                const QRectF both = texts[a]->rect.intersected(texts[b]->rect);
                if (both.width() > slack && both.height() > slack)
                    found << QStringLiteral("page %1 \"%2\" and \"%3\" overlap")
                                 .arg(p + 1)
                                 .arg(texts[a]->text, texts[b]->text);
            }
    }
    return found;
}

} // namespace

TEST_F(DespatchNoteLayoutsTest, EveryLayoutPrintsItsTextsWholeAndWithinThePage)
{
    // The default layout is not in the client table, so it is added here. DNL-W brings the longer
    // note and a DU with two lines, DNL-2 the serials page.
    std::vector<const char *> names{"frxDespatchNote"};
    for (const auto &l : kClientLayouts)
        names.push_back(l.name);
    for (const char *name : names)
        for (const char *order : {"DNL-W", "DNL-2"}) {
            ASSERT_TRUE(preview(name, order));
            EXPECT_EQ(Unreadable(*shown).join(u'\n'), QString()) << name << " " << order;
        }

    // The RVN reference box shows the whole delivery note and its labels beside their values.
    ASSERT_TRUE(preview("frxDespatchNoteRVN", "DNL-W"));
    EXPECT_EQ(texts("mmDeliveryNote"), QStringList{"Deliver at the back entrance"});
    ASSERT_TRUE(hasText(0, "Customer Order No"));
    const TRenderedItem *value = find(0, "mmCustomerOrderNo");
    for (const TRenderedItem &i : shown->pages[0].items)
        if (i.text == QLatin1String("Customer Order No")) {
            // Checks the label's box and then its measured text, since a text can run on past the
            // right edge of its own box.
            EXPECT_LE(i.rect.right(), value->rect.left() + 0.01);
            EXPECT_LE(i.rect.left() + ReportTextWidth(i.font, i.text), value->rect.left());
        }
}

TEST_F(DespatchNoteLayoutsTest, TheSignOffRowLiesWithinThePageAndEachLabelBeforeItsBox)
{
    for (const char *name : {"frxDespatchNoteKPLW", "frxDespatchNoteYSEN", "frxDespatchNoteBRANTIK",
                             "frxDespatchNoteDRAV", "frxDespatchNoteKRYL", "VOQDespatchNotePortrait",
                             "SkelnDespatchNotePortrait", "frxDespatchNote2Skeln", "frxDespatchNoteSkeln"}) {
        ASSERT_TRUE(preview(name, "DNL-W"));
        const TRenderedPage &page = shown->pages[0];
        // Right edge of the box before, in millimetres; it starts at 0 so that the first label
        // passes.
        double right = 0;
        for (const char *label : {"mmAuthorisedBy", "mmSignature", "mmSignDate", "mmSignTime"}) {
            const TRenderedItem *l = page.Find(QLatin1String(label));
            ASSERT_TRUE(l) << name << " " << label;
            // The label's box is the first box after it on its line.
            const TRenderedItem *box = nullptr;
            // Looks for the leftmost box with the same top as the label that starts at or after
            // the label's right edge. Positions are compared within 0.01 mm because they are
            // floating-point values.
            for (const TRenderedItem &i : page.items)
                if (i.kind == TRenderedKind::Box && std::abs(i.rect.top() - l->rect.top()) < 0.01 &&
                    i.rect.left() >= l->rect.right() - 0.01 && (!box || i.rect.left() < box->rect.left()))
                    box = &i;
            ASSERT_TRUE(box) << name << " " << label;
            EXPECT_LE(l->rect.left() + ReportTextWidth(l->font, l->text), box->rect.left()) << name << " " << label;
            EXPECT_GE(box->rect.width(), 10) << name << " " << label;
            EXPECT_LE(box->rect.right(), page.widthMm - 10 + 0.01) << name << " " << label;
            // Each pair starts past the one before it on its line, or on a line of its own.
            if (std::abs(l->rect.top() - page.Find(QStringLiteral("mmAuthorisedBy"))->rect.top()) < 0.01) {
                EXPECT_GE(l->rect.left(), right) << name << " " << label;
            }
            right = box->rect.right();
        }
    }
}

TEST_F(DespatchNoteLayoutsTest, WeightAndCubeTotalsCountEachDUOnce)
{
    // 7 + 7.5 + 7.5 kg, though two boxes weigh the same and one has two lines.
    for (const char *name : {"frxDespatchNoteKPLW", "frxDespatchNoteYSEN", "frxDespatchNoteBRANTIK",
                             "frxDespatchNoteDRAV", "frxDespatchNoteKRYL", "VOQDespatchNotePortrait",
                             "SkelnDespatchNotePortrait"}) {
        ASSERT_TRUE(preview(name, "DNL-W"));
        EXPECT_EQ(texts("mmWeight"), QStringList{"22"}) << name;
    }
    // Uses a form of its own instead of preview(), whose form is destroyed on return, because the
    // cube is read from the form's data set. Adding up the four lines would give 0.096, and
    // counting the box size once 0.024.
    TfrmRepDespatchNote form(nullptr, &dm->dbMain());
    use(QStringLiteral("frxDespatchNoteKPLW"));
    ASSERT_TRUE(form.PrintDespatchNote(QStringLiteral("DNL-W"), true, QStringLiteral("Default")));
    // Three boxes of one size: three cubes.
    EXPECT_DOUBLE_EQ(form.frxStockDespatched().Value(0, QStringLiteral("DIMCUBE")).toDouble(), 0.072);

    // These layouts print the DU's weight on each line, so the column adds up to 29.5 while the
    // total must still say 22.
    for (const char *name : {"frxDNFyrsten", "frxFyrstenJVQ"}) {
        ASSERT_TRUE(preview(name, "DNL-W"));
        EXPECT_EQ(texts("mmTotalMass"), QStringList{"22"}) << name;
        EXPECT_EQ(texts("mmTotalVolume"), QStringList{"0.072"}) << name;
        EXPECT_EQ(texts("mmMass"), (QStringList{"7.5", "7.5", "7.5", "7"})) << name; // each line its DU's
    }
}
