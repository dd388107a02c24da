// A 200-page document (and a last page with the total) of the despatch-note kind (header texts and a barcode, 40 detail
// lines a page, a total, a page footer), once prepared by the report layer and written
// to PDF, and once painted directly with QPainter on QPdfWriter with the same texts,
// fonts and bars, the two back to back in each repetition. The goal is the median of the
// per-pair ratios, at most 1.5; both sides' times are printed.
//
// Run by scripts/bench, or by hand: bench_report
#include "benchmedians.h"
#include "benchpair.h"
#include "benchqtrun.h"

#include <benchmark/benchmark.h>

#include "platform/report/barcode.h"
#include "platform/report/reportengine.h"
#include "platform/report/reportoutput.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <map>

namespace {

// Times one despatch-note PDF made in two ways from the same 8,000 rows. lines() builds the rows
// once and both sides read them: viaLayer() puts them in data sets, lays them out and prepares the
// report, while direct() paints each text and bar at fixed positions. The two must stay alike in
// texts, fonts and millimetres, or the ratio compares different work. BM_ReportPair runs them as a
// pair and main() reads the resulting counters by name. These two constants set the row count and
// the expected pages, 200 x 40 rows plus one page for the total.
constexpr int kPages = 200;
constexpr int kLinesPerPage = 40;
constexpr double kLine = 3.6;

struct Line
{
    int ctn;
    QString huNo, styleNo, styleDesc;
    int qty;
};

// The rows are built on the first call and kept for the process, so later repetitions reuse the
// same vector and pay nothing for it.
const std::vector<Line> &lines()
{
    static const std::vector<Line> l = [] {
        std::vector<Line> v;
        // Ten rows share a carton: i = 0 to 9 give carton 1 and DU100000, i = 7999 gives carton
        // 800 and DU100799. Quantities cycle through 1 to 7, so the total is 1,142 full cycles of
        // 28 plus 1 + 2 + 3 + 4 + 5 + 6, which is 31,997.
        for (int i = 0; i < kPages * kLinesPerPage; ++i)
            v.push_back({i / 10 + 1, QStringLiteral("DU%1").arg(100000 + i / 10), QStringLiteral("ST%1").arg(5000 + i % 97),
                         QStringLiteral("Style description number %1 of the range").arg(i % 311), i % 7 + 1});
        return v;
    }();
    return l;
}

TReportFont font(double pt, bool bold = false)
{
    TReportFont f;
    f.pointSize = pt;
    f.bold = bold;
    return f;
}

// A4 landscape, 10 mm margins: 190 mm; header 36, column header 6, footer 8 leave 140
// mm, 40 lines of 3.5 mm; the total goes to a page of its own.
void buildLayout(TReportLayout &layout)
{
    // A landscape A4 page is 297 mm wide, so 277 mm remain between the margins. The right-hand
    // items end exactly there: 180 + 97, 250 + 27 and 200 + 77.
    auto p = AddA4Page(layout, true).Margins(10, 10, 10, 10);
    auto h = p.PageHeader(36);
    h.Text(0, 0, 120, 10, QStringLiteral("DESPATCH NOTE")).Font(18, true);
    h.Text(0, 12, 120, 6, QStringLiteral("Delivery Note # [frxOrderHeader.ORDERNO]")).Font(11, true).Fill(Qt::lightGray);
    // Day before month: 6 May 2024 has to come out as 06/05/2024, the text direct() paints as a
    // constant.
    h.Text(0, 19, 120, 5, QStringLiteral("Despatch date [frxOrderHeader.DESPATCHDATE]")).Format(QStringLiteral("dd/mm/yyyy"));
    h.Text(0, 25, 120, 5, QStringLiteral("Customer Ref: [frxOrderHeader.DESTREF]"));
    h.Text(180, 0, 97, 5, QStringLiteral("Page [PAGE#] of [TOTALPAGES#]")).Right();
    h.Barcode(180, 8, 97, 14, TBarcodeType::Code128A, QStringLiteral("[frxOrderHeader.ORDERNO]"));
    auto c = p.ColumnHeader(6);
    const char *const titles[] = {"Ctn", "DU number", " Style Number", " Style Description", "Qty"};
    const double xs[] = {0, 20, 60, 100, 250};
    const double ws[] = {18, 38, 38, 145, 27};
    for (int i = 0; i < 5; ++i)
        c.Text(xs[i], 0, ws[i], 5, QString::fromLatin1(titles[i])).Bold();
    // The name ties the band to the detail data set filled in viaLayer(); a change to one needs
    // the same change to the other.
    auto m = p.MasterData(QStringLiteral("frxStockDespatched"), 3.5);
    const char *const fields[] = {"[HUCOUNT]", "[HUNO]", "[STYLENO]", "[STYLEDESC]", "[LINEQTY]"};
    for (int i = 0; i < 5; ++i)
        m.Band().Text(xs[i], 0, ws[i], 3.5, QString::fromLatin1(fields[i])).Font(8);
    // Forty rows of 3.5 mm use up the 140 mm of page 200, so this 6 mm band moves to page 201.
    m.Footer(6).Text(200, 0, 77, 5, QStringLiteral("Total: [SUM(LINEQTY)]")).Bold().Right();
    p.PageFooter(8).Text(0, 0, 200, 5, QStringLiteral("[frxOrderHeader.NOTE1]"));
}

// Filling the data sets and building the layout count towards the layer's time, as does writing
// the PDF.
void viaLayer(const QString &path)
{
    TReportDataSet header(QStringLiteral("frxOrderHeader"));
    header.Fill({QStringLiteral("ORDERNO"), QStringLiteral("DESPATCHDATE"), QStringLiteral("DESTREF"), QStringLiteral("NOTE1")},
                {{QStringLiteral("SO123456"), QDate(2024, 5, 6), QStringLiteral("REF-77"), QStringLiteral("Deliver to the back door")}});
    TReportDataSet detail(QStringLiteral("frxStockDespatched"));
    std::vector<QVariantList> rows;
    rows.reserve(lines().size());
    // The values follow the order of the field names passed to Fill() below; swapping two here
    // would put them under the wrong names.
    for (const Line &l : lines())
        rows.push_back({l.ctn, l.huNo, l.styleNo, l.styleDesc, l.qty});
    detail.Fill({QStringLiteral("HUCOUNT"), QStringLiteral("HUNO"), QStringLiteral("STYLENO"), QStringLiteral("STYLEDESC"), QStringLiteral("LINEQTY")}, rows);
    TReportLayout layout;
    buildLayout(layout);
    TReportEngine engine(layout);
    // The engine gets the data sets by address, so they are declared before it and outlive it.
    engine.AddDataSet(&header);
    engine.AddDataSet(&detail);
    const TRenderedReport r = engine.Prepare();
    // A different page count is only printed: the PDF is still written and the timing still
    // counts, so watch stderr after a layout change.
    if (r.PageCount() != kPages + 1)
        std::fprintf(stderr, "unexpected page count %d\n", r.PageCount());
    WritePdf(r, path, {QStringLiteral("Despatch Note"), QStringLiteral("Zarn5"), QStringLiteral("Zarn5 Despatch Note"), QStringLiteral("Zarnex")});
}

// Takes millimetres from the page corner and multiplies them by k, the device units per
// millimetre. The font is set on each call, so callers can mix fonts without restoring one.
void text(QPainter &p, const TReportFont &f, double k, double x, double y, double w, double h, const QString &s,
          int flags = Qt::AlignLeft | Qt::AlignTop)
{
    p.setFont(ReportQFont(f));
    p.drawText(QRectF(x * k, y * k, w * k, h * k), flags | Qt::TextWordWrap, s);
}

void direct(const QString &path)
{
    QPdfWriter w(path);
    w.setResolution(int(kReportDpi));
    // With no page margins the painter's origin is the corner of the paper, and L and T below
    // stand in for the layout's 10 mm.
    w.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF()));
    // Declared after the writer, so it is destroyed first and ends the painting while the writer
    // still exists.
    QPainter p(&w);
    const double k = kReportDpi / 25.4;
    // Encoded once before the page loop, since the order number is the same on each page.
    const TBarcodeModules bars = EncodeCode128A(QStringLiteral("SO123456"));
    const double xs[] = {0, 20, 60, 100, 250};
    const double ws[] = {18, 38, 38, 145, 27};
    const char *const titles[] = {"Ctn", "DU number", " Style Number", " Style Description", "Qty"};
    size_t li = 0;
    int total = 0;
    for (int page = 1; page <= kPages + 1; ++page) {
        // The painter starts on a first page of its own; a call for page 1 would leave a blank
        // sheet in front.
        if (page > 1)
            w.newPage();
        const double L = 10, T = 10;
        text(p, font(18, true), k, L, T, 120, 10, QStringLiteral("DESPATCH NOTE"));
        p.fillRect(QRectF(L * k, (T + 12) * k, 120 * k, 6 * k), Qt::lightGray);
        text(p, font(11, true), k, L, T + 12, 120, 6, QStringLiteral("Delivery Note # SO123456"));
        text(p, font(10), k, L, T + 19, 120, 5, QStringLiteral("Despatch date 06/05/2024"));
        text(p, font(10), k, L, T + 25, 120, 5, QStringLiteral("Customer Ref: REF-77"));
        text(p, font(10), k, L + 180, T, 97, 5, QStringLiteral("Page %1 of %2").arg(page).arg(kPages + 1), Qt::AlignRight | Qt::AlignTop);
        const double module = 97.0 / bars.TotalModules();
        double x = L + 180;
        // Widths alternate between bar and space, beginning with a bar. For widths 2, 1, 1 the
        // loop fills modules 0 to 2, skips one and fills 3 to 4; x moves on for spaces too.
        for (size_t i = 0; i < bars.widths.size(); ++i) {
            if (i % 2 == 0)
                p.fillRect(QRectF(x * k, (T + 8) * k, bars.widths[i] * module * k, 14 * k), Qt::black);
            x += bars.widths[i] * module;
        }
        for (int i = 0; i < 5; ++i)
            text(p, font(10, true), k, L + xs[i], T + 36, ws[i], 5, QString::fromLatin1(titles[i]));
        // Rows start at 10 + 36 + 6 = 52 mm, and 40 of them end at 192 mm, where the page footer
        // begins.
        double y = T + 42;
        // li carries on from page to page. On page 201 it is already 8,000, so no row is painted
        // and y stays at 52 mm for the total.
        for (int n = 0; n < kLinesPerPage && li < lines().size(); ++n, ++li) {
            const Line &l = lines()[li];
            const QString vals[] = {QString::number(l.ctn), l.huNo, l.styleNo, l.styleDesc, QString::number(l.qty)};
            for (int i = 0; i < 5; ++i)
                text(p, font(8), k, L + xs[i], y, ws[i], 3.5, vals[i]);
            total += l.qty;
            y += 3.5;
        }
        if (page == kPages + 1)
            text(p, font(10, true), k, L + 200, y, 77, 5, QStringLiteral("Total: %1").arg(total), Qt::AlignRight | Qt::AlignTop);
        text(p, font(10), k, L, 210 - 10 - 8, 200, 5, QStringLiteral("Deliver to the back door"));
    }
}

// Both PDFs go here and are overwritten by each repetition; the directory is removed when the
// process exits.
QTemporaryDir &dir()
{
    static QTemporaryDir d;
    return d;
}

// The report through the layer and painted directly, back to back in each repetition.
void BM_ReportPair(benchmark::State &state)
{
    // Static because each repetition calls this function anew with a single iteration: a plain
    // local would be 0 each time, and the flag passed to MeasurePair() would never alternate.
    static int turn = 0;
    for (auto _ : state) {
        const TPairSides p = MeasurePair(
            turn++ % 2 == 1, [] { viaLayer(dir().filePath(QStringLiteral("layer.pdf"))); },
            [] { direct(dir().filePath(QStringLiteral("direct.pdf"))); });
        ReportPair(state, p, 1, 1e3, "ms");
    }
}

BENCHMARK(BM_ReportPair)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(11)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    TQtBenchRun run(argc, argv);
    TMedianReporter &reporter = run.Reporter;
    const std::string key = "BM_ReportPair/";
    reporter.Figure("report layer / direct painting", reporter.Counter(key, "real_ratio"));
    reporter.Figure("report layer, ms", reporter.Counter(key, "layer_real_ms"));
    reporter.Figure("direct painting, ms", reporter.Counter(key, "bare_real_ms"));
    const int status = reporter.Finish("bench_report", {{"report layer / direct painting", TGoalCompare::AtMost, 1.5}});
    // The timed PDFs vanish with the temporary directory, so both are made again in the working
    // directory. This comes after Finish(), outside the measured figures.
    if (qEnvironmentVariableIsSet("ZARN5_BENCH_KEEP")) {
        viaLayer(QStringLiteral("bench_report_layer.pdf"));
        direct(QStringLiteral("bench_report_direct.pdf"));
    }
    benchmark::Shutdown();
    return status;
}
