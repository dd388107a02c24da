/*
 * Builds small layouts and datasets in code, runs the report engine over them and checks the pages
 * by their texts, positions and bars. A layout describes pages, bands and elements; an engine
 * takes the layout and pointers to datasets, and Prepare() gives the rendered pages. Positions are
 * in millimetres from the page's edge in the result, but from the band's or the margin's edge in
 * the layout. The expected numbers follow from band heights, margins and row counts, so a change
 * to one of these moves the page breaks too.
 */
#include <gtest/gtest.h>

#include "platform/report/reportdataset.h"
#include "platform/report/reportengine.h"
#include "platform/report/reportlayout.h"
#include "platform/exception.h"

#include <algorithm>

namespace {

// An A4 portrait page, 10 mm margins: 277 mm from the top margin to the bottom one.
TPageBuilder page(TReportLayout &layout) { return AddA4Page(layout).Margins(10, 10, 10, 10); }

// Makes rows with ID 1, 2, 3 and so on and NAME "Row 1" onwards. Without a group name the GRP
// column holds invalid values.
TReportDataSet numbered(const QString &name, int rows, const QString &group = QString())
{
    TReportDataSet ds(name);
    std::vector<QVariantList> values;
    for (int i = 1; i <= rows; ++i)
        values.push_back({i, QStringLiteral("Row %1").arg(i), group.isEmpty() ? QVariant() : QVariant(group)});
    ds.Fill({QStringLiteral("ID"), QStringLiteral("NAME"), QStringLiteral("GRP")}, values);
    return ds;
}

// Compares whole texts, so "25" is not found inside a longer one.
bool pageHas(const TRenderedPage &p, const QString &text) { return p.Texts().contains(text); }

// Gives the first text item that matches exactly and its page, counted from 1. The pointer leads
// into the report, which must outlive it. When nothing is found pageNo is left alone, so callers
// start it at 0.
const TRenderedItem *findText(const TRenderedReport &r, const QString &text, int *pageNo = nullptr)
{
    for (size_t p = 0; p < r.pages.size(); ++p)
        for (const auto &i : r.pages[p].items)
            if (i.kind == TRenderedKind::Text && i.text == text) {
                if (pageNo)
                    *pageNo = int(p) + 1;
                return &i;
            }
    return nullptr;
}

} // namespace

TEST(ReportEngine, PagesAreCountedFirstAndPageFootersCanSkipPageOne)
{
    TReportLayout layout(QStringLiteral("frxTest"));
    auto p = page(layout);
    auto ph = p.PageHeader(20);
    ph.Text(0, 0, 100, 5, QStringLiteral("Page [PAGE#] of [TOTALPAGES#]")).Name(QStringLiteral("mmPage"));
    // The number after the colon is the least count of digits, filled up with zeros: page 2 of 3
    // prints "02/003".
    ph.Text(0, 10, 100, 5, QStringLiteral("[PAGE#:2]/[TOTALPAGES#:3]"));
    p.PageFooter(10).PrintOnFirstPage(false).Text(0, 0, 100, 5, QStringLiteral("Footer [PAGE#]"));
    p.MasterData(QStringLiteral("Rows"), 10).Band().Text(0, 0, 50, 5, QStringLiteral("[ID]"));
    // Rows start at 30 mm: 25 fit above the bottom margin (287 mm) on page 1, which has
    // no footer, 24 above the footer (277 mm) on later pages; 60 rows take three pages.
    TReportDataSet rows = numbered(QStringLiteral("Rows"), 60);
    TReportEngine engine(layout);
    engine.AddDataSet(&rows);
    const TRenderedReport r = engine.Prepare();

    ASSERT_EQ(r.PageCount(), 3);
    EXPECT_TRUE(pageHas(r.pages[0], QStringLiteral("Page 1 of 3")));
    EXPECT_TRUE(pageHas(r.pages[1], QStringLiteral("Page 2 of 3")));
    EXPECT_TRUE(pageHas(r.pages[2], QStringLiteral("Page 3 of 3")));
    EXPECT_TRUE(pageHas(r.pages[1], QStringLiteral("02/003")));
    EXPECT_FALSE(pageHas(r.pages[0], QStringLiteral("Footer 1")));
    EXPECT_TRUE(pageHas(r.pages[1], QStringLiteral("Footer 2")));
    EXPECT_TRUE(pageHas(r.pages[2], QStringLiteral("Footer 3")));
    // 25 rows on page 1 and 24 on page 2 make 49, which leaves 11 for page 3. The pairs of checks
    // pin each break to the exact row.
    EXPECT_TRUE(pageHas(r.pages[0], QStringLiteral("25")));
    EXPECT_FALSE(pageHas(r.pages[0], QStringLiteral("26")));
    EXPECT_TRUE(pageHas(r.pages[1], QStringLiteral("49")));
    EXPECT_FALSE(pageHas(r.pages[1], QStringLiteral("50")));
    const TRenderedItem *footer = findText(r, QStringLiteral("Footer 2"));
    ASSERT_NE(footer, nullptr);
    // The page is 297 mm high; less the margin of 10 and the footer's 10 the footer starts at 277.
    EXPECT_DOUBLE_EQ(footer->rect.top(), 277);
}

TEST(ReportEngine, SumsCountsAndGroupsFollowTheirScope)
{
    TReportDataSet masters(QStringLiteral("Orders"));
    // The quantities come as text, whole number and fraction on purpose, and SUM must add them
    // alike: 1.5 + 2 is 3.5, and with 3.25 it is 6.75.
    masters.Fill({QStringLiteral("ORDERID"), QStringLiteral("QTY"), QStringLiteral("AREA")},
                 {{1, QStringLiteral("1.5"), QStringLiteral("North")},
                  {2, 2, QStringLiteral("North")},
                  {3, 3.25, QStringLiteral("South")}});
    TReportDataSet lines(QStringLiteral("Lines"));
    // Order 2 has no lines, so it prints without details and adds nothing to the line counts. The
    // link below names the column in another letter case.
    lines.Fill({QStringLiteral("orderid"), QStringLiteral("SKU")},
               {{1, QStringLiteral("A")}, {1, QStringLiteral("B")}, {3, QStringLiteral("C")}, {3, QStringLiteral("D")}, {3, QStringLiteral("E")}});
    lines.SetMaster(QStringLiteral("Orders"), QStringLiteral("ORDERID"), QStringLiteral("ORDERID"));

    TReportLayout layout;
    auto p = page(layout);
    auto master = p.MasterData(QStringLiteral("Orders"), 6);
    master.Band().Name(QStringLiteral("MasterData1")).Text(0, 0, 40, 5, QStringLiteral("Order [Orders.ORDERID]"));
    master.GroupHeader(QStringLiteral("AREA"), 6, true).Text(0, 0, 40, 5, QStringLiteral("Area [AREA]"));
    // COUNT takes the name of a band and counts how often it printed within this group. The number
    // format applies to both results, so the two lines of North print as "2.00".
    master.GroupFooter(6).Text(0, 0, 80, 5, QStringLiteral("[AREA] qty [SUM(QTY)] lines [COUNT(DetailData1)]")).Format(QStringLiteral("#,##0.00"));
    master.Detail(QStringLiteral("Lines"), 5).Band().Name(QStringLiteral("DetailData1")).Text(10, 0, 40, 5, QStringLiteral("SKU [SKU]"));
    // The same functions in the master's footer cover the groups together, and without a format
    // they print "6.75" and "3".
    master.Footer(6).Text(0, 0, 80, 5, QStringLiteral("Total [SUM(Orders.QTY, MasterData1)] in [COUNT(MasterData1)] orders, [COUNT(DetailData1)] lines"));
    // After the data has run, a plain field reads the first row again, here order 1.
    p.ReportSummary(6).Text(0, 0, 80, 5, QStringLiteral("All lines [COUNT(DetailData1)] first order [Orders.ORDERID]"));

    TReportEngine engine(layout);
    engine.AddDataSet(&masters);
    engine.AddDataSet(&lines);
    const TRenderedReport r = engine.Prepare();

    // The group on AREA starts South on a new page.
    ASSERT_EQ(r.PageCount(), 2);
    EXPECT_EQ(r.pages[0].Texts(), (QStringList{"Area North", "Order 1", "SKU A", "SKU B", "Order 2", "North qty 3.50 lines 2.00"}));
    EXPECT_EQ(r.pages[1].Texts(),
              (QStringList{"Area South", "Order 3", "SKU C", "SKU D", "SKU E", "South qty 3.25 lines 3.00",
                           "Total 6.75 in 3 orders, 5 lines", "All lines 5 first order 1"}));
}

TEST(ReportEngine, StretchedTextGrowsItsBandAndKeepTogetherMovesTheBandWhole)
{
    const QString longText = QStringLiteral("A description long enough to take several lines in a narrow column of the note");
    TReportDataSet rows(QStringLiteral("Rows"));
    rows.Fill({QStringLiteral("ID"), QStringLiteral("DESCR")}, {{1, longText}, {2, QStringLiteral("short")}});
    TReportLayout layout;
    auto master = page(layout).MasterData(QStringLiteral("Rows"), 5);
    // The band and the text are both told to stretch: the text grows with its lines, and the band
    // grows with the text.
    master.Band().Stretch().Text(0, 0, 20, 5, QStringLiteral("[DESCR]")).Stretch().Name(QStringLiteral("mmDescr"));
    TReportEngine engine(layout);
    engine.AddDataSet(&rows);
    TRenderedReport r = engine.Prepare();
    const TRenderedItem *first = findText(r, longText);
    const TRenderedItem *second = findText(r, QStringLiteral("short"));
    ASSERT_TRUE(first && second);
    EXPECT_GT(first->rect.height(), 10);
    // The next row begins right where the grown one ends, and has its designed height of 5 again,
    // so growth does not carry over.
    EXPECT_DOUBLE_EQ(second->rect.top(), first->rect.bottom());
    EXPECT_DOUBLE_EQ(second->rect.height(), 5);

    // A master with five 10 mm detail lines, after 22 rows of 11 mm, finds 35 mm left.
    auto run = [](bool keep) {
        TReportDataSet filler = numbered(QStringLiteral("Filler"), 22);
        TReportDataSet master(QStringLiteral("M"));
        master.Fill({QStringLiteral("ID")}, {{7}});
        TReportDataSet detail = numbered(QStringLiteral("D"), 5);
        TReportLayout layout;
        auto p = page(layout);
        p.MasterData(QStringLiteral("Filler"), 11).Band().Text(0, 0, 10, 5, QStringLiteral("[NAME]"));
        auto m = p.MasterData(QStringLiteral("M"), 10);
        m.Band().KeepTogether(keep).Text(0, 0, 30, 5, QStringLiteral("Master [M.ID]"));
        m.Detail(QStringLiteral("D"), 10).Band().Text(0, 0, 30, 5, QStringLiteral("Detail [D.ID]"));
        TReportEngine engine(layout);
        for (auto *ds : {&filler, &master, &detail})
            engine.AddDataSet(ds);
        TRenderedReport r = engine.Prepare();
        // The 0 stays if a text is not found, and the pair then matches neither expected result.
        int masterPage = 0, lastDetailPage = 0;
        findText(r, QStringLiteral("Master 7"), &masterPage);
        findText(r, QStringLiteral("Detail 5"), &lastDetailPage);
        return std::pair{masterPage, lastDetailPage};
    };
    EXPECT_EQ(run(false), std::pair(1, 2));
    EXPECT_EQ(run(true), std::pair(2, 2));
}

// Only what stands below a grown text may move, but a label has to follow the value beside it. The
// label "Ref" shows this: the label above it does not have to grow, only the note to the right
// does.
TEST(ReportEngine, WhatStandsBelowAGrownTextMovesDownAndALabelStaysWithItsValue)
{
    // Two label/value lines on the right, a block on the left, a line under all of them.
    const QString longText = QStringLiteral("Deliver at the back entrance of the shopping centre");
    TReportDataSet head(QStringLiteral("H"));
    head.Fill({QStringLiteral("NOTE"), QStringLiteral("REF")}, {{longText, QStringLiteral("R7")}});
    TReportLayout layout;
    auto p = page(layout);
    auto h = p.PageHeader(20).Stretch();
    // Not stretched, so it ends at 15 mm, and the text at 16 mm below it has no reason to move.
    h.Text(0, 0, 40, 15, QStringLiteral("Left block")).Name(QStringLiteral("mmLeft"));
    h.Text(100, 0, 20, 5, QStringLiteral("Delivery")).Name(QStringLiteral("lblNote")).Stretch();
    h.Text(120, 0, 30, 5, QStringLiteral("[H.NOTE]")).Name(QStringLiteral("mmNote")).Stretch();
    h.Text(100, 6, 20, 5, QStringLiteral("Ref")).Name(QStringLiteral("lblRef")).Stretch();
    h.Text(120, 6, 30, 5, QStringLiteral("[H.REF]")).Name(QStringLiteral("mmRef")).Stretch();
    h.Text(0, 16, 40, 4, QStringLiteral("Under the block")).Name(QStringLiteral("mmUnder"));
    p.ColumnHeader(5).Text(0, 0, 40, 5, QStringLiteral("Column")).Name(QStringLiteral("mmColumn"));
    TReportEngine engine(layout);
    engine.AddDataSet(&head);
    const TRenderedReport report = engine.Prepare();
    const TRenderedPage &out = report.pages.at(0);
    const TRenderedItem *note = out.Find(QStringLiteral("mmNote"));
    ASSERT_TRUE(note);
    // The designed height is 5, so the rest is growth, and it is what the lower line must move by.
    const double grown = note->rect.height() - 5;
    ASSERT_GT(grown, 5); // several lines
    EXPECT_GE(note->rect.height(), ReportTextHeight(note->font, longText, 30, true));
    // The next value and its label move down by the growth, together.
    EXPECT_NEAR(out.Find(QStringLiteral("mmRef"))->rect.top(), 10 + 6 + grown, 1e-6);
    EXPECT_NEAR(out.Find(QStringLiteral("lblRef"))->rect.top(), 10 + 6 + grown, 1e-6);
    // Beside it, and under what did not grow: nothing moves.
    EXPECT_NEAR(out.Find(QStringLiteral("mmLeft"))->rect.top(), 10, 1e-6);
    EXPECT_NEAR(out.Find(QStringLiteral("mmUnder"))->rect.top(), 10 + 16, 1e-6);
    // The band grows to hold what moved, so the next band starts below it.
    EXPECT_GE(out.Find(QStringLiteral("mmColumn"))->rect.top(), out.Find(QStringLiteral("mmRef"))->rect.bottom() - 1e-6);
}

TEST(ReportEngine, AlignToBottomSummaryEndsAtTheFootOfTheLastPage)
{
    TReportLayout layout;
    auto p = page(layout);
    p.MasterData(QStringLiteral("Rows"), 10).Band().Text(0, 0, 10, 5, QStringLiteral("[ID]"));
    p.ReportSummary(15).AlignToBottom().Text(0, 0, 50, 15, QStringLiteral("Signature of recipient"));
    p.PageFooter(10).Text(0, 0, 50, 5, QStringLiteral("[PAGE#]"));
    // Above the footer there are 267 mm. Three rows leave plenty of room for the summary of 15 mm;
    // 26 rows leave 7, so it has to move to a new page and still end at its foot.
    for (int n : {3, 26}) {
        TReportDataSet rows = numbered(QStringLiteral("Rows"), n);
        TReportEngine engine(layout);
        engine.AddDataSet(&rows);
        const TRenderedReport r = engine.Prepare();
        int pageNo = 0;
        const TRenderedItem *s = findText(r, QStringLiteral("Signature of recipient"), &pageNo);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(pageNo, r.PageCount());
        // The page height less the bottom margin and the footer gives 277 in both cases.
        EXPECT_DOUBLE_EQ(s->rect.bottom(), 297 - 10 - 10) << n;
    }
}

// Brackets are evaluated once, in the layout's own text. What comes out of a field is not searched
// for brackets or markup again, so a note that reads "[PAGE#]" prints just so.
TEST(ReportEngine, DataPrintsAsItIsAndNeverAsATemplate)
{
    TReportDataSet header(QStringLiteral("frxOrderHeader"));
    header.Fill({QStringLiteral("ORDERNO"), QStringLiteral("NOTE1")},
                {{QStringLiteral("SO1"), QStringLiteral("[PAGE#]")}, {QStringLiteral("SO2"), QStringLiteral("<b>x</b>")}});
    TReportLayout layout;
    auto p = page(layout);
    // The page header lies outside the data band and reads the first row, which is why it shows
    // SO1.
    p.PageHeader(10).Text(0, 0, 60, 5, QStringLiteral("First: [frxOrderHeader.ORDERNO] [frxOrderHeader.NOTE1]"));
    p.MasterData(QStringLiteral("frxOrderHeader"), 6).Band().Text(0, 0, 60, 5, QStringLiteral("[ORDERNO]: [NOTE1]"));
    p.Elements().Text(100, 0, 60, 5, QString()).Name(QStringLiteral("mmFixed"));
    // A text set through SetText counts as data too and prints with its brackets.
    layout.SetText(QStringLiteral("mmFixed"), QStringLiteral("[TOTALPAGES#] <i>"));
    TReportEngine engine(layout);
    engine.AddDataSet(&header);
    engine.SetVariable(QStringLiteral("Code"), QStringLiteral("[DATE]"));
    const QString dump = engine.Prepare().Dump();
    EXPECT_TRUE(dump.contains(QStringLiteral("\"First: SO1 [PAGE#]\""))) << dump.toStdString();
    EXPECT_TRUE(dump.contains(QStringLiteral("\"SO1: [PAGE#]\"")));
    EXPECT_TRUE(dump.contains(QStringLiteral("\"SO2: <b>x</b>\"")));
    EXPECT_TRUE(dump.contains(QStringLiteral("\"[TOTALPAGES#] <i>\"")));
}

TEST(ReportEngine, VariablesTheValueHandlerAndUnknownNames)
{
    TReportLayout layout;
    // The sizes are given for an upright page and the last argument turns it, so the width becomes
    // 148 and the height 105.
    auto p = AddPage(layout, 105, 148, true).Margins(0, 0, 0, 0); // 148 x 105 as it lies
    // The right edge lies at 44 + 97 = 141. With right alignment the automatic width must move the
    // left edge only.
    p.Elements().Text(44, 64, 97, 16, QStringLiteral("R [Value]")).Name(QStringLiteral("mmValue")).Right().AutoWidth();
    p.Elements().Text(44, 79, 97, 9, QStringLiteral("[Code]")).Name(QStringLiteral("mmCode"));
    TReportEngine engine(layout);
    QString code = QStringLiteral("V-1");
    // The handler returns false for a name it does not know, which leaves the engine to look
    // elsewhere: "Value" is then found among the variables. It captures the code by reference, so
    // a later change is seen.
    engine.OnGetValue = [&](const QString &name, QVariant &v) {
        if (name.compare(QLatin1String("code"), Qt::CaseInsensitive) != 0)
            return false;
        v = code;
        return true;
    };
    // Stored as VALUE but used as [Value], so variable names are matched without regard to case.
    engine.SetVariable(QStringLiteral("VALUE"), QStringLiteral("150"));
    TRenderedReport r = engine.Prepare();
    ASSERT_EQ(r.PageCount(), 1);
    EXPECT_DOUBLE_EQ(r.pages[0].widthMm, 148);
    EXPECT_DOUBLE_EQ(r.pages[0].heightMm, 105);
    const TRenderedItem *value = r.pages[0].Find(QStringLiteral("mmValue"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->text, "R 150");
    EXPECT_DOUBLE_EQ(value->rect.right(), 141); // the width follows the text, the right edge stays
    EXPECT_LT(value->rect.width(), 97);
    code = QStringLiteral("V-2");
    // A second Prepare() on the same engine asks the handler again and does not keep the first
    // answer.
    EXPECT_EQ(engine.Prepare().pages[0].Find(QStringLiteral("mmCode"))->text, "V-2");

    // A name with a dot is looked up as dataset and field, so the second text fails on the
    // dataset, and the first on the name as a whole.
    struct Case
    {
        const char *text;
        const char *message;
    } cases[] = {
        {"[Nothing]", "The report has no field or variable named Nothing"},
        {"[Missing.FIELD]", "Report dataset Missing not found"},
    };
    for (const auto &c : cases) {
        TReportLayout bad;
        AddA4Page(bad).Elements().Text(0, 0, 10, 5, QString::fromUtf8(c.text));
        try {
            // The layout accepts the text as it is; the unknown name is reported only when the
            // report is prepared.
            TReportEngine(bad).Prepare();
            ADD_FAILURE() << c.text;
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
}

TEST(ReportEngine, BarcodesFollowTheirTextPerPageAndRefuseForeignCharacters)
{
    TReportLayout layout;
    auto p = page(layout);
    p.PageHeader(20).Barcode(0, 0, 60, 15, TBarcodeType::Code128A, QStringLiteral("P[PAGE#]")).Name(QStringLiteral("bcPage"));
    // Below the header there are 257 mm, room for five rows of 50, so the sixth goes to page 2 and
    // the barcode is printed twice with different texts.
    p.MasterData(QStringLiteral("Rows"), 50).Band().Text(0, 0, 10, 5, QStringLiteral("[ID]"));
    TReportDataSet rows = numbered(QStringLiteral("Rows"), 6);
    TReportEngine engine(layout);
    engine.AddDataSet(&rows);
    const TRenderedReport r = engine.Prepare();
    ASSERT_EQ(r.PageCount(), 2);
    const TRenderedItem *b1 = r.pages[0].Find(QStringLiteral("bcPage"));
    const TRenderedItem *b2 = r.pages[1].Find(QStringLiteral("bcPage"));
    ASSERT_TRUE(b1 && b2);
    EXPECT_EQ(b1->text, "P1");
    EXPECT_EQ(b2->text, "P2");
    // Reduces a barcode to the widths of its bars, so two codes can be compared wherever they
    // stand. Different texts must give different bars and not only a different caption.
    auto widths = [](const TRenderedItem &i) {
        std::vector<double> w;
        for (const QRectF &b : i.bars)
            w.push_back(b.width());
        return w;
    };
    EXPECT_NE(widths(*b1), widths(*b2));
    // The bars fill the element's width.
    EXPECT_NEAR(b1->bars.back().right(), b1->rect.right(), 1e-9);

    TReportDataSet bad(QStringLiteral("Rows"));
    // Code 39 has capital letters but no small ones, so "so1" cannot be encoded and must raise an
    // error instead of printing something else.
    bad.Fill({QStringLiteral("ID")}, {{QStringLiteral("so1")}});
    TReportLayout l2;
    page(l2).MasterData(QStringLiteral("Rows"), 10).Band().Barcode(0, 0, 40, 10, TBarcodeType::Code39, QStringLiteral("[ID]"));
    TReportEngine e2(l2);
    e2.AddDataSet(&bad);
    EXPECT_THROW(e2.Prepare(), Exception);
}

TEST(ReportDataSet, FillsWithFiltersCalculatedColumnsAndMasterLinks)
{
    TReportDataSet ds(QStringLiteral("Lines"));
    // Worked out for each row as quantity times price: 3, 0 and 2 for the full rows. The last row
    // has only an order number, so its missing values count as 0.
    ds.AddCalculatedColumn(QStringLiteral("TOTAL"), [](const TReportRow &r) { return r.AsFloat(QStringLiteral("qty")) * r.AsFloat(QStringLiteral("Price")); });
    // The filter uses the calculated column, so that column has to be ready before a row is
    // judged. Totals of 0 are dropped, which leaves two of the four rows.
    ds.SetFilter([](const TReportRow &r) { return r.AsFloat(QStringLiteral("TOTAL")) > 0; });
    ds.Fill({QStringLiteral("ORDERID"), QStringLiteral("QTY"), QStringLiteral("PRICE")},
            {{1, 2, 1.5}, {1, 0, 9.0}, {2, 4, 0.5}, {2}});
    ASSERT_EQ(ds.RowCount(), 2);
    EXPECT_EQ(ds.Columns(), (QStringList{"ORDERID", "QTY", "PRICE", "TOTAL"}));
    EXPECT_DOUBLE_EQ(ds.Value(0, QStringLiteral("total")).toDouble(), 3.0);
    EXPECT_DOUBLE_EQ(ds.Value(1, QStringLiteral("Total")).toDouble(), 2.0);
    // An unknown column gives an invalid value here and no exception.
    EXPECT_FALSE(ds.Value(0, QStringLiteral("NOPE")).isValid());

    TReportDataSet orders(QStringLiteral("Orders"));
    // The orders are out of sequence, so a match by position would fail. Order 2 finds row 1,
    // order 1 finds row 0, and order 3 has none. The numbers count the rows left after the filter.
    orders.Fill({QStringLiteral("ID")}, {{2}, {1}, {3}});
    ds.SetMaster(QStringLiteral("Orders"), QStringLiteral("ID"), QStringLiteral("ORDERID"));
    EXPECT_EQ(ds.RowsFor(&orders, 0), (std::vector<int>{1}));
    EXPECT_EQ(ds.RowsFor(&orders, 1), (std::vector<int>{0}));
    EXPECT_TRUE(ds.RowsFor(&orders, 2).empty());
    // The semicolon separates two master fields, but only one detail field stands against them, so
    // the link is refused.
    EXPECT_THROW(ds.SetMaster(QStringLiteral("Orders"), QStringLiteral("ID;X"), QStringLiteral("ORDERID")), Exception);
}

TEST(ReportLayoutRegistry, FindsLayoutsWithoutCase)
{
    TReportLayoutRegistry reg;
    // The function is given an empty layout to fill; the second argument of AddA4Page makes the
    // page landscape, as checked below.
    reg.Register(QStringLiteral("frxDespatchNote"), [](TReportLayout &l) { AddA4Page(l, true); });
    ASSERT_TRUE(reg.Contains(QStringLiteral("FRXDESPATCHNOTE")));
    auto l = reg.Create(QStringLiteral("frxdespatchnote"));
    ASSERT_TRUE(l);
    // The layout bears the name as it was registered, not as it was asked for.
    EXPECT_EQ(l->Name(), "frxDespatchNote");
    EXPECT_TRUE(l->pages.front()->landscape);
    // An unknown name gives a null pointer and no exception, so callers have to check it.
    EXPECT_EQ(reg.Create(QStringLiteral("frxFoo")), nullptr);
    EXPECT_EQ(reg.RegisteredName(QStringLiteral("FRXdespatchNOTE")), "frxDespatchNote");
}

TEST(ReportEngine, HiddenPagesBandsAndElementsPrintNothing)
{
    TReportLayout layout;
    auto first = page(layout);
    first.PageHeader(10).Name(QStringLiteral("PageHeader1")).Text(0, 0, 50, 5, QStringLiteral("Header"));
    auto m = first.MasterData(QStringLiteral("Rows"), 6);
    m.Band().Text(0, 0, 50, 5, QStringLiteral("Row [ID]"));
    m.Band().Text(60, 0, 50, 5, QStringLiteral("Note")).Name(QStringLiteral("mmNote"));
    // This page has no data band and prints once by itself.
    page(layout).Name(QStringLiteral("SerialsPage")).Elements().Text(0, 0, 50, 5, QStringLiteral("Serials"));
    TReportDataSet rows = numbered(QStringLiteral("Rows"), 2);

    // Builds a new engine on each call, so it shows the layout as it is at that moment. Each page
    // becomes one string with its texts joined by commas.
    auto texts = [&] {
        TReportEngine engine(layout);
        engine.AddDataSet(&rows);
        QStringList all;
        for (const auto &p : engine.Prepare().pages)
            all << p.Texts().join(u',');
        return all;
    };
    EXPECT_EQ(texts(), (QStringList{"Header,Row 1,Note,Row 2,Note", "Serials"}));
    // Page and element names are found without regard to case. A hidden page leaves no blank page
    // behind, so the second result has one entry instead of two.
    layout.Page(QStringLiteral("serialspage")).visible = false;
    layout.SetVisible(QStringLiteral("MMNOTE"), false);
    layout.Band(QStringLiteral("PageHeader1")).visible = false;
    EXPECT_EQ(texts(), (QStringList{"Row 1,Row 2"}));
    // A wrong name throws, so a misspelt element cannot go unnoticed when code tries to change it.
    EXPECT_THROW(layout.Element(QStringLiteral("mmNothing")), Exception);
}
