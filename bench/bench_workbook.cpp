// The workbook writer against libxlsxwriter alone, and the grid export from the database.
//
// BM_ModelAndSavePair writes 65,534 rows x 16 columns (8 texts, 8 numbers, 4 formats, a merged
// title and a totals row) through the in-memory workbook and its .xlsx back end,
// and the same cells straight with libxlsxwriter in constant-memory mode, back to back.
// The goal is at most 1.3x. BM_ExportGridPair opens 100,000 rows x 20 columns into
// a data grid and exports it with TFlexCel::ExportGrid (fetch included), against the same
// rows written cell by cell through the writer, the two back to back in each repetition;
// the goal is the median of the per-pair ratios, at most 1.3x. Prints the ratios, both
// sides' times, the export rate and the peak memory.
//
// BM_ProductMasterExtractPair runs the product master extract over 200,000 products and
// fetches the same rows and writes them through the writer alone, back to back (the goal:
// at most 1.3x the writer alone; the rate is shown). Every goal is the median of the
// per-pair ratios of wall time.
//
// Run by scripts/bench, or by hand against a server: ZARN5_TEST_PG="host=... port=... user=..." bench_workbook
#include "benchdb.h"
#include "benchmedians.h"
#include "benchpair.h"
#include "benchqtrun.h"

#include <benchmark/benchmark.h>

#include "platform/db/pgquery.h"
#include "platform/db/dbdatasource.h"
#include "platform/grid/dbgrid.h"
#include "platform/workbook/workbook.h"
#include "platform/workbook/xlsxsave.h"
#include "reports/workbook/uFlexCel.h"
#include "reports/workbook/uFlexCelReports.h"
#include "testdb.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cstdio>
#include <malloc.h>
#include <map>
#include <sys/resource.h>

namespace {

constexpr int kRows = 65534;
constexpr int kColumns = 16;

QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// The compared sides write the same files: in memory, the virtual disk's swings (a
// run's CPU time varied by a fifth with the writes on disk) land on neither side.
QTemporaryDir &memoryScratch()
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/zarn5-bench-XXXXXX")
                                                                       : QDir::tempPath() + "/zarn5-bench-XXXXXX");
    return dir;
}

// Where the library and the writer put their scratch files from now on.
void writeScratchTo(const QTemporaryDir &dir)
{
    qputenv("TMPDIR", dir.path().toUtf8());
}

QString textOf(int row, int col)
{
    return QStringLiteral("Item %1 in column %2").arg(row).arg(col);
}

void modelAndSave(const QString &path)
{
    {
        platform::Workbook wb;
        wb.NewFile(1);
        platform::CellFormat f;
        f.fontName = "Tahoma";
        f.fontSize = 160;
        f.numberFormat = "@";
        const int text = wb.AddFormat(f);
        f.numberFormat = "#,##0";
        f.hAlign = platform::HAlignCentre;
        const int integer = wb.AddFormat(f);
        f.numberFormat = "#,##0.00";
        const int decimal = wb.AddFormat(f);
        f.numberFormat = "@";
        f.bold = true;
        f.fontSize = 320;
        f.fillPattern = platform::FillSolid;
        f.fillColour = 37;
        const int title = wb.AddFormat(f);
        wb.SetCellText(1, 1, "Benchmark title");
        wb.SetCellFormatHandle(1, 1, title);
        wb.MergeCells(1, 1, 1, kColumns);
        for (int r = 2; r <= kRows + 1; ++r) {
            for (int c = 1; c <= 8; ++c) {
                wb.SetCellText(r, c, textOf(r, c));
                wb.SetCellFormatHandle(r, c, text);
            }
            for (int c = 9; c <= kColumns; ++c) {
                wb.SetCellNumber(r, c, r * c + 0.5);
                wb.SetCellFormatHandle(r, c, c % 2 ? integer : decimal);
            }
        }
        const int totals = kRows + 2;
        for (int c = 9; c <= kColumns; ++c) {
            const QString col = platform::ColumnName(c);
            wb.SetCellFormula(totals, c, QStringLiteral("=SUBTOTAL(9,%1%2:%1%3)").arg(col).arg(2).arg(kRows + 1));
            wb.SetCellFormatHandle(totals, c, c % 2 ? integer : decimal);
        }
        wb.Save(path);
    }
}

void libraryAlone(const QByteArray &path, const QByteArray &tmp)
{
    {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.tmpdir = const_cast<char *>(tmp.constData());
        lxw_workbook *book = workbook_new_opt(path.constData(), &options);
        lxw_worksheet *ws = workbook_add_worksheet(book, "Sheet1");
        lxw_format *text = workbook_add_format(book);
        format_set_font_name(text, "Tahoma");
        format_set_font_size(text, 8);
        format_set_num_format(text, "@");
        lxw_format *integer = workbook_add_format(book);
        format_set_font_name(integer, "Tahoma");
        format_set_font_size(integer, 8);
        format_set_num_format(integer, "#,##0");
        format_set_align(integer, LXW_ALIGN_CENTER);
        lxw_format *decimal = workbook_add_format(book);
        format_set_font_name(decimal, "Tahoma");
        format_set_font_size(decimal, 8);
        format_set_num_format(decimal, "#,##0.00");
        format_set_align(decimal, LXW_ALIGN_CENTER);
        lxw_format *title = workbook_add_format(book);
        format_set_font_name(title, "Tahoma");
        format_set_font_size(title, 16);
        format_set_bold(title);
        format_set_num_format(title, "@");
        format_set_pattern(title, LXW_PATTERN_SOLID);
        format_set_bg_color(title, 0x99CCFF);
        worksheet_merge_range(ws, 0, 0, 0, kColumns - 1, "", title);
        worksheet_write_string(ws, 0, 0, "Benchmark title", title);
        double sums[kColumns] = {};
        for (int r = 2; r <= kRows + 1; ++r) {
            for (int c = 1; c <= 8; ++c)
                worksheet_write_string(ws, lxw_row_t(r - 1), lxw_col_t(c - 1), textOf(r, c).toUtf8().constData(), text);
            for (int c = 9; c <= kColumns; ++c) {
                const double v = r * c + 0.5;
                sums[c - 1] += v;
                worksheet_write_number(ws, lxw_row_t(r - 1), lxw_col_t(c - 1), v, c % 2 ? integer : decimal);
            }
        }
        for (int c = 9; c <= kColumns; ++c) {
            const QString col = platform::ColumnName(c);
            const QByteArray formula = QStringLiteral("=SUBTOTAL(9,%1%2:%1%3)").arg(col).arg(2).arg(kRows + 1).toUtf8();
            worksheet_write_formula_num(ws, lxw_row_t(kRows + 1), lxw_col_t(c - 1), formula.constData(),
                                        c % 2 ? integer : decimal, sums[c - 1]);
        }
        // Compressed as the model's save compresses, so only the model's own work differs.
        platform::CloseAsSaved(book);
    }
}

void BM_ModelAndSavePair(benchmark::State &state)
{
    writeScratchTo(memoryScratch());
    const QString model = memoryScratch().filePath("model.xlsx");
    const QByteArray alone = QFile::encodeName(memoryScratch().filePath("alone.xlsx"));
    const QByteArray tmp = QFile::encodeName(QDir::tempPath());
    static int turn = 0;
    for (auto _ : state) {
        const TPairSides p = MeasurePair(turn++ % 2 == 1, [&] { modelAndSave(model); },
                                         [&] { libraryAlone(alone, tmp); });
        ReportPair(state, p, 1, 1.0, "s");
    }
}

void createRows()
{
    static bool done = false;
    if (done)
        return;
    QString columns;
    for (int i = 0; i < 5; ++i)
        columns += QStringLiteral(", 'Text %1 ' || g as t%1, g * %1 as n%1, g::bigint * 1000 + %1 as b%1, "
                                  "timestamp '2024-01-01' + g * interval '1 minute' + %1 * interval '1 hour' as d%1")
                       .arg(i);
    testdb::exec(("drop table if exists bench_export_rows; create table bench_export_rows as select g as id"
                  + columns.mid(0) + " from generate_series(1, 100000) g; analyze bench_export_rows")
                     .toStdString());
    done = true;
}

// The grid export (fetch included, its file on disk as a user's would be) against its
// floor, the same rows fetched and written cell by cell, typed, straight through the
// writer, saved to the same place: back to back in each repetition.
void exportGrid(benchmark::State &state, TPgConnection &db)
{
    TPgQuery q(&db, nullptr);
    TDataSource ds;
    ds.SetDataSet(&q);
    TDBGrid grid;
    grid.SetDataSource(&ds);
    for (int i = 0; i < 5; ++i)
        for (const char *kind : {"t", "n", "b", "d"})
            grid.AddColumn(QStringLiteral("%1%2").arg(QLatin1String(kind)).arg(i));
    q.SetSQL("select * from bench_export_rows order by id");
    q.Open();
    TFlexCel writer;
    if (!writer.ExportGrid(grid, "Bench"))
        state.SkipWithError(writer.LastError.toStdString().c_str());
}

void gridRowsThroughWriter(TPgConnection &db)
{
    TPgQuery q(&db, nullptr);
    q.SetSQL("select * from bench_export_rows order by id");
    q.Open();
    TFlexCel w;
    w.ColumnCount = 20;
    w.PageSetup("Bench", 1);
    for (int c = 1; c <= 20; ++c)
        w.WriteText(1, c, QStringLiteral("Heading %1").arg(c));
    int row = 2;
    for (; !q.Eof(); q.Next(), ++row)
        for (int i = 0; i < 5; ++i) {
            const int f = 1 + i * 4;
            w.WriteText(row, f, q.Fields(f).AsString());
            w.WriteInteger(row, f + 1, q.Fields(f + 1).AsLargeInt());
            w.WriteInteger(row, f + 2, q.Fields(f + 2).AsLargeInt());
            w.WriteDate(row, f + 3, q.Fields(f + 3).AsDateTime());
        }
    w.FinishWorkbook();
}

void BM_ExportGridPair(benchmark::State &state)
{
    createRows();
    TPgConnection db;
    ConfigureBenchConnection(db);
    db.Open();
    writeScratchTo(scratch());
    SetWorkbookOpener([](const QString &) {});
    static int turn = 0;
    for (auto _ : state) {
        const TPairSides p = MeasurePair(turn++ % 2 == 1, [&] { exportGrid(state, db); },
                                         [&] { gridRowsThroughWriter(db); });
        ReportPair(state, p, 1, 1.0, "s");
    }
}

void createProducts()
{
    static bool done = false;
    if (done)
        return;
    testdb::exec("delete from productbarcodes where productid > 9000000; delete from productmaster where productid > 9000000;"
                 "insert into producttypes (typeno, typedesc) values ('BT1', 'Bench type') on conflict do nothing;"
                 "insert into productmaster (productid, departmentno, typeno, styleno, styledesc, skuno) "
                 "select 9000000 + g, 'D' || (g % 40), case when g % 3 = 0 then 'BT1' else 'NONE' end, 'ST' || (g / 5), "
                 "'Style number ' || (g / 5), 'SKU' || g from generate_series(1, 200000) g;"
                 "analyze productmaster");
    done = true;
}

void connectBench(TPgConnection &db)
{
    const auto &p = testdb::params();
    db.SetServer(QString::fromStdString(p.at("host")));
    db.SetPort(std::stoi(p.at("port")));
    db.SetUsername(QString::fromStdString(p.at("user")));
    db.SetDatabase(QString::fromStdString(p.at("dbname")));
    if (p.count("password"))
        db.SetPassword(QString::fromStdString(p.at("password")));
    db.Open();
    writeScratchTo(memoryScratch());
    SetWorkbookOpener([](const QString &) {});
}

// The extract against the same rows fetched and written through the writer alone.
void extractRowsThroughWriter(TPgConnection &db)
{
    TPgQuery q(&db, nullptr);
    q.SetSQL("select P.DEPARTMENTNO, T.TYPENO, T.TYPEDESC, P.STYLENO, P.STYLEDESC, P.SKUNO, B.BARCODEVALUE "
             "from PRODUCTMASTER P left join PRODUCTTYPES T on T.TYPENO = P.TYPENO "
             "left join PRODUCTBARCODES B on B.PRODUCTID = P.PRODUCTID order by P.PRODUCTID, B.PRODUCTBARCODEID");
    q.Open();
    TFlexCel w;
    w.ColumnCount = 7;
    w.PageSetup("PM", 1);
    for (int c = 1; c <= 7; ++c)
        w.WriteText(1, c, QStringLiteral("Heading %1").arg(c));
    int row = 2;
    for (; !q.Eof(); q.Next(), ++row)
        for (int c = 0; c < 7; ++c)
            w.WriteText(row, c + 1, q.Fields(c).AsString());
    w.AutoFitColumns(7, false);
    w.FinishWorkbook();
}

void BM_ProductMasterExtractPair(benchmark::State &state)
{
    createProducts();
    TPgConnection db;
    connectBench(db);
    static int turn = 0;
    for (auto _ : state) {
        const TPairSides p = MeasurePair(
            turn++ % 2 == 1,
            [&] {
                TPgQuery q(&db, nullptr);
                TFlexCelReports r(db);
                if (!r.ReportProductMasterExtract(q))
                    state.SkipWithError(r.LastError.toStdString().c_str());
            },
            [&] { extractRowsThroughWriter(db); });
        ReportPair(state, p, 1, 1.0, "s");
    }
}

BENCHMARK(BM_ModelAndSavePair)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(BM_ExportGridPair)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_ProductMasterExtractPair)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    // Each run builds and frees a few hundred MiB: kept with the process, as a long-running
    // client keeps it, no run pays the page faults of a heap the previous one handed back.
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    TQtBenchRun run(argc, argv);
    TMedianReporter &reporter = run.Reporter;
    // A pair's median ratio and both sides' seconds; NaN (never holds) when it did not run.
    auto pair = [&](const std::string &bench, const std::string &figure, const std::string &layer,
                    const std::string &bare) {
        reporter.Figure(figure, reporter.Counter(bench, "real_ratio"));
        reporter.Figure(figure + ", CPU", reporter.Counter(bench, "cpu_ratio"));
        reporter.Figure(layer + ", s", reporter.Counter(bench, "layer_real_s"));
        reporter.Figure(bare + ", s", reporter.Counter(bench, "bare_real_s"));
    };
    pair("BM_ModelAndSavePair/", "model and back end / library alone", "model and back end", "library alone");
    reporter.Figure("grid export, rows per second", 100000 / reporter.Counter("BM_ExportGridPair/", "layer_real_s"));
    // What the machine's load takes away: the same run by the client's CPU time.
    reporter.Figure("grid export, rows per CPU second", 100000 / reporter.Counter("BM_ExportGridPair/", "layer_cpu_s"));
    pair("BM_ExportGridPair/", "grid export / writer alone", "grid export", "grid rows through the writer alone");
    reporter.Figure("product master extract, rows per second",
                    200000 / reporter.Counter("BM_ProductMasterExtractPair/", "layer_real_s"));
    pair("BM_ProductMasterExtractPair/", "product master extract / writer alone", "product master extract",
         "extract rows through the writer alone");
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    reporter.Figure("peak memory, MiB", usage.ru_maxrss / 1024.0);
    const int status = reporter.Finish("bench_workbook", {{"model and back end / library alone", TGoalCompare::AtMost, 1.3},
                                                          {"grid export / writer alone", TGoalCompare::AtMost, 1.3},
                                                          {"product master extract / writer alone", TGoalCompare::AtMost, 1.3}});
    benchmark::Shutdown();
    return status;
}
