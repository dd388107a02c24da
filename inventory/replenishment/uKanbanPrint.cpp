/*
 * Turns the cards of one print id into a pick list on paper or on screen. PrintKanbanReport asks
 * the card class for the report data, PrepareKanbanReport picks a layout by its component name,
 * fills a data set with a row per card and renders it, and the result goes to the preview or the
 * printer. Layouts and data meet by text alone: a bracketed name in a layout has to match a data
 * set column or a variable set before rendering. Renaming one side therefore still compiles but
 * breaks the link.
 */
#include "inventory/replenishment/uKanbanPrint.h"

#include "platform/exception.h"
#include "platform/report/reportdataset.h"
#include "platform/report/reportengine.h"
#include "platform/report/reportlayout.h"
#include "platform/report/reportoutput.h"
#include "platform/report/reportpreview.h"

#include <QDateTime>

namespace {

// Both layouts bind their row band to this name and PrepareKanbanReport gives it to the data set,
// so the two sides have to keep sharing it.
const QString KpDataSet = QStringLiteral("frxUserDataSet");

// The sign-off boxes under a pick list.
void KpSignOff(TBandBuilder band, double top)
{
    const char *const captions[] = {"Signature", "Name", "Date"};
    // A step of 64 with boxes 60 wide puts them at 0, 64 and 128 with gaps of 4. The last one ends
    // at 188, which still fits the 190 that an upright A4 page has between margins of 10.
    for (int i = 0; i < 3; ++i) {
        band.Box(i * 64, top, 60, 12).Get();
        band.Text(i * 64 + 1, top + 1, 58, 4, QLatin1String(captions[i])).Font(8);
    }
}

} // namespace

void BuildKanbanCardsLandscape(TReportLayout &layout)
{
    layout.SetName(QStringLiteral("frxKanbanCardsLandscape"));
    // A sideways A4 page is 297 wide, so margins of 10 leave 277 to share out. The columns below
    // use it up exactly: the last starts at 255 and is 22 wide.
    auto page = AddA4Page(layout, true).Margins(10, 10, 10, 10);
    auto header = page.PageHeader(30).Name(QStringLiteral("PageHeader1"));
    header.Text(0, 0, 120, 9, QStringLiteral("KANBAN PICK LIST")).Name(QStringLiteral("mmTitle")).Font(18, true);
    header.Text(0, 10, 160, 6, QStringLiteral("[Customer]")).Name(QStringLiteral("mmCustomer")).Font(11, true);
    header.Text(0, 16, 30, 6, QStringLiteral("Source Area:")).Font(11, true);
    header.Text(30, 16, 130, 6, QStringLiteral("[SourceArea]")).Name(QStringLiteral("mmSourceArea")).Font(11);
    header.Text(197, 0, 80, 5, QStringLiteral("Printed [DATE] [TIME]")).Name(QStringLiteral("mmPrinted")).Font(9).Right();
    header.Text(197, 5, 80, 5, QStringLiteral("Print ID [PrintID]")).Name(QStringLiteral("mmPrintID")).Font(11, true).Right();
    struct TColumn
    {
        double left, width;
        const char *title, *field;
    };
    // Each left is the previous left plus its width, for example 30 + 45 = 75, so widening one
    // column means moving those after it. A null field marks a column that has no data behind it.
    const TColumn columns[] = {{0, 30, " Bin", "BinNo"},          {30, 45, " SKU", "SKUNo"},
                               {75, 20, "Picked", nullptr},       {95, 15, "Qty", "Qty"},
                               {110, 80, " Supply Bins", "SupplyBins"}, {190, 25, " Code", "CardCode"},
                               {215, 40, " Route", "Reference"},  {255, 22, " Line", "LineSideCode"}};
    // The headings start at 24 and are 6 high, which ends them at the header band's height of 30,
    // directly above the first row.
    for (const TColumn &c : columns)
        header.Text(c.left, 24, c.width, 6, QLatin1String(c.title)).Font(9, true).Frame();
    auto rows = page.MasterData(KpDataSet, 8);
    rows.Band().Name(QStringLiteral("MasterData1")).KeepTogether();
    // A field such as Qty becomes the text "[Qty]" in an object named "mmQty". The column without
    // a field prints an empty framed cell to be filled in by hand; its name is fixed, so a second
    // such column would repeat it.
    for (const TColumn &c : columns)
        rows.Band()
            .Text(c.left, 0, c.width, 8, c.field ? QStringLiteral("[%1]").arg(QLatin1String(c.field)) : QString())
            .Name(c.field ? QStringLiteral("mm") + QLatin1String(c.field) : QStringLiteral("mmPicked"))
            .Font(10)
            .Frame();
    // Being in the page footer, the sign-off boxes repeat on each page. They take the top 12 of
    // the band's 20, and the page number sits below them at 14.
    auto footer = page.PageFooter(20).Name(QStringLiteral("PageFooter1"));
    KpSignOff(footer, 0);
    footer.Text(197, 14, 80, 5, QStringLiteral("Page [PAGE#] of [TOTALPAGES#]")).Name(QStringLiteral("mmPage")).Font(8).Right();
}

// Despite its name this layout is registered below and is used when a report asks for
// "frxKanbanCards_notused". It is upright, has its title once at the start and its sign-off once
// after the last row, and shows neither customer nor source area.
void BuildKanbanCardsNotUsed(TReportLayout &layout)
{
    layout.SetName(QStringLiteral("frxKanbanCards_notused"));
    auto page = AddA4Page(layout).Margins(10, 10, 10, 10);
    auto title = page.ReportTitle(20).Name(QStringLiteral("ReportTitle1"));
    title.Text(0, 0, 120, 9, QStringLiteral("KANBAN PICK LIST")).Name(QStringLiteral("mmTitle")).Font(18, true);
    title.Text(110, 0, 80, 5, QStringLiteral("Printed [DATE] [TIME]")).Name(QStringLiteral("mmPrinted")).Font(9).Right();
    title.Text(110, 5, 80, 5, QStringLiteral("Print ID [PrintID]")).Name(QStringLiteral("mmPrintID")).Font(11, true).Right();
    struct TColumn
    {
        double left, width;
        const char *title, *field;
    };
    // These columns also adjoin, and end at 175 + 15 = 190, the full width between the margins.
    const TColumn columns[] = {{0, 14, "CID", "CardID"},          {14, 22, "Bin", "BinNo"},
                               {36, 30, "SKU", "SKUNo"},          {66, 14, "Picked", nullptr},
                               {80, 12, "Qty", "Qty"},            {92, 40, "Supply Bins", "SupplyBins"},
                               {132, 43, "Description", "StyleDesc"}, {175, 15, "Code", "CardCode"}};
    auto heads = page.ColumnHeader(6).Name(QStringLiteral("ColumnHeader1"));
    for (const TColumn &c : columns)
        heads.Text(c.left, 0, c.width, 6, QLatin1String(c.title)).Font(9, true).Frame();
    auto rows = page.MasterData(KpDataSet, 6);
    rows.Band().Name(QStringLiteral("MasterData1"));
    for (const TColumn &c : columns)
        rows.Band()
            .Text(c.left, 0, c.width, 6, c.field ? QStringLiteral("[%1]").arg(QLatin1String(c.field)) : QString())
            .Name(c.field ? QStringLiteral("mm") + QLatin1String(c.field) : QStringLiteral("mmPicked"))
            .Font(9)
            .Frame();
    KpSignOff(page.ReportSummary(16).Name(QStringLiteral("ReportSummary1")), 2);
    page.PageFooter(6)
        .Name(QStringLiteral("PageFooter1"))
        .Text(110, 0, 80, 5, QStringLiteral("Page [PAGE#] of [TOTALPAGES#]"))
        .Name(QStringLiteral("mmPage"))
        .Font(8)
        .Right();
}

const TReportLayoutRegistry &KanbanLayouts()
{
    // Built on the first call and shared from then on. The names registered here are the ones a
    // report's ComponentName is looked up by.
    static const TReportLayoutRegistry layouts = [] {
        TReportLayoutRegistry r;
        r.Register(QStringLiteral("frxKanbanCardsLandscape"), &BuildKanbanCardsLandscape);
        r.Register(QStringLiteral("frxKanbanCards_notused"), &BuildKanbanCardsNotUsed);
        return r;
    }();
    return layouts;
}

TRenderedReport PrepareKanbanReport(const TKanbanReport &report)
{
    const std::unique_ptr<TReportLayout> layout = KanbanLayouts().Create(report.ComponentName);
    if (!layout)
        throw Exception(QStringLiteral("SYSERR483: Component ") + report.ComponentName + QStringLiteral(" not found."));
    TReportDataSet cards(KpDataSet);
    std::vector<QVariantList> rows;
    // Values are matched to the column names below by position: the sixth value, e.Qty, belongs to
    // the sixth name, "Qty". Add, drop or move a column in both lists together.
    for (const TKanbanEntry &e : report.Entries)
        rows.push_back({e.CardID, e.ProcessID, e.BinNo, e.StyleDesc, e.SKUNo, e.Qty, e.RPLSourceAreaNoList, e.SupplyBins,
                        e.CardCode, e.LineSideCode, e.Reference});
    cards.Fill({QStringLiteral("CardID"), QStringLiteral("ProcessID"), QStringLiteral("BinNo"), QStringLiteral("StyleDesc"),
                QStringLiteral("SKUNo"), QStringLiteral("Qty"), QStringLiteral("RPLSourceAreaNoList"),
                QStringLiteral("SupplyBins"), QStringLiteral("CardCode"), QStringLiteral("LineSideCode"),
                QStringLiteral("Reference")},
               rows);
    TReportEngine engine(*layout);
    // The engine is given a pointer to the data set, so cards has to stay alive until Prepare has
    // returned.
    engine.AddDataSet(&cards);
    engine.SetVariable(QStringLiteral("PrintID"), QString::number(report.PrintID));
    engine.SetVariable(QStringLiteral("PrintDate"), QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    // The heading's customer and source area come from the first card alone. Area number "A1" with
    // description "Racks" reads "A1 - Racks"; with no cards an empty entry stands in, leaving just
    // the dash.
    const TKanbanEntry first = report.Entries.empty() ? TKanbanEntry{} : report.Entries.front();
    engine.SetVariable(QStringLiteral("Customer"), first.Customer);
    engine.SetVariable(QStringLiteral("SourceArea"), first.AreaNo + QStringLiteral(" - ") + first.AreaDesc);
    return engine.Prepare();
}

void PrintKanbanReport(TCKanbanCards &cards, int printID, bool preview, QWidget *parent)
{
    const TKanbanReport report = cards.Report(printID);
    // Report signals a print id without cards by a PrintID of 0, so this test comes before any
    // layout is looked up.
    if (report.PrintID == 0)
        return;
    const TRenderedReport rendered = PrepareKanbanReport(report);
    const QString name = QStringLiteral("Kanban pick list ") + QString::number(printID);
    if (preview) {
        TReportPreviewOptions options;
        options.caption = name;
        ShowReportPreview(rendered, options, parent);
    } else {
        PrintReport(rendered, QStringLiteral("Default"), name);
    }
}
