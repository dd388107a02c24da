// The despatched order export end to end against the workbook library alone.
//
// A loopback fixture of 100,000 despatch rows (10,000 orders of ten product variants each,
// one day) feeds BM_DespatchedOrderExport: TFlexCelReports::ReportDespatchedOrderExport
// with its query, fetch, the writer's workbook and the save. BM_ExportRowsLibraryAlone runs
// the same statement over the same rows and writes them straight with libxlsxwriter in
// constant-memory mode. The goal: at most 1.3x the library alone (the rate is shown).
//
// Run by scripts/bench, or by hand against a server: ZARN5_TEST_PG="host=... port=... user=..." bench_report_rows
#include "benchdb.h"
#include "benchmedians.h"
#include "benchqtrun.h"

#include <benchmark/benchmark.h>

#include "core/db/uDatabasePG.h"
#include "platform/db/pgquery.h"
#include "reports/workbook/uFlexCel.h"
#include "reports/workbook/uFlexCelReports.h"
#include "testdb.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <chrono>
#include <sys/resource.h>

namespace {

// Loads a despatch fixture once, then times the export class and a hand-written libxlsxwriter loop
// over the same statement. Each benchmark calls createRows() and connectBench() before its loop,
// so neither the loading nor the connecting is timed. Both compare their row count with this
// constant, so a short result is reported as an error instead of passing for a fast one. main()
// turns the medians into rates and the ratio that is the goal. The value has to match the
// fixture's 10,000 orders times ten variants.
constexpr int kRows = 100000;
// Must be the day of the fixture's trandate values; on another day neither side would find the
// despatch rows.
const QDate kDay(2026, 3, 2);

QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// Both benchmarks call this in every repetition, but only the first call in the process loads the
// rows.
void createRows()
{
    static bool done = false;
    if (done)
        return;
    // Ids above 9,000,000 belong to the fixture, so rows left by an earlier run are deleted first,
    // dependent tables before the ones they refer to, and the inserts go the other way round.
    // Order o and variant p give the line id 9000000 + (o - 1) * 10 + p: 9000001 for the first and
    // 9100000 for the last. Despatch times run from 08:01 to 08:10 on the one day. The closing
    // ANALYZE gives the planner statistics for the new rows.
    testdb::exec(
        "delete from stockdespatched where tranid > 9000000; delete from orderline where orderid > 9000000;"
        "delete from orderheader where orderid > 9000000; delete from items where itemid > 9000000;"
        "delete from productmaster where productid > 9000000; delete from customers where customerid > 9000000;"
        "delete from clients where clientid > 9000000; delete from locations where locationid > 9000000;"
        "insert into clients (clientid, clientno, clientname, clientdesc) values (9000001, 'BRC', 'Bench', 'Bench');"
        "insert into customers (customerid, clientid, customerno, customerdesc) values (9000001, 9000001, 'BRCU', 'B');"
        "insert into locations (locationid, locationno, locationname1) values "
        "(9000001, 'BRL1', 'Bench store one'), (9000002, 'BRL2', 'Bench store two');"
        "insert into productmaster (productid, styleno, typeno, colourcode, colourdesc, sizecode, techindex, grade, "
        "productlength, styledesc, skuno) select 9000000 + g, 'BST' || g, 'BT', 'C' || g, 'Colour ' || g, 'S' || g, "
        "case when g % 2 = 0 then 'TI' end, case when g % 3 = 0 then 'G' end, g * 10, 'Bench style ' || g, "
        "'BSKU' || g from generate_series(1, 10) g;"
        "insert into items (itemid, productid, customerid) select 9000000 + g, 9000000 + g, 9000001 "
        "from generate_series(1, 10) g;"
        "insert into orderheader (orderid, orderno, clientid, statusid, destno, destname2, destref, note1, note2, "
        "duedate) select 9000000 + g, 'BRO' || lpad(g::text, 6, '0'), 9000001, 1450, 'BRL' || (1 + g % 2), "
        "'Ship to ' || g, 'ZREP;x', 'DLV' || g || ';', 'PO' || g || ';y', timestamp '2026-03-04' "
        "from generate_series(1, 10000) g;"
        "insert into orderline (orderlineid, orderid, lineno, productid, qtyordered) "
        "select 9000000 + (o - 1) * 10 + p, 9000000 + o, p, 9000000 + p, 5 "
        "from generate_series(1, 10000) o, generate_series(1, 10) p;"
        "insert into stockdespatched (tranid, trandate, orderid, orderlineid, itemid, huno, unitqty) "
        "select 9000000 + (o - 1) * 10 + p, timestamp '2026-03-02 08:00' + p * interval '1 minute', 9000000 + o, "
        "9000000 + (o - 1) * 10 + p, 9000000 + p, 'BRDU' || o, p "
        "from generate_series(1, 10000) o, generate_series(1, 10) p;"
        "analyze stockdespatched; analyze orderline; analyze orderheader");
    // Set last, so that a load left by an exception is tried again by the next call.
    done = true;
}

void connectBench(TPgConnection &db)
{
    ConfigureBenchConnection(db);
    db.Open();
    // QDir::tempPath() follows TMPDIR on Unix, so this has to run before the library benchmark
    // reads that path for its own temporary files.
    qputenv("TMPDIR", scratch().path().toUtf8());
    // An empty opener, so that no other program is started for a finished workbook while the
    // benchmark runs.
    SetWorkbookOpener([](const QString &) {});
}

void BM_DespatchedOrderExport(benchmark::State &state)
{
    createRows();
    TPgConnection db;
    connectBench(db);
    // The report object and its query are made inside the loop, so their setup is part of the
    // end-to-end time.
    for (auto _ : state) {
        TFlexCelReports r(db);
        auto q = r.SetupQuery();
        // The empty list is the destination filter, and the same day is passed as start and end.
        // The other benchmark binds matching values by hand; keep the two in step.
        if (!r.ReportDespatchedOrderExport(*q, {}, kDay, kDay))
            state.SkipWithError(r.LastError.toStdString().c_str());
        else if (r.TotalRows != kRows)
            state.SkipWithError("the export did not write every row");
    }
}

void BM_ExportRowsLibraryAlone(benchmark::State &state)
{
    createRows();
    TPgConnection db;
    connectBench(db);
    // Both byte arrays stay outside the loop because libxlsxwriter is handed pointers into them,
    // which must remain valid until the workbook is closed.
    const QByteArray path = QFile::encodeName(scratch().filePath("alone.xlsx"));
    const QByteArray tmp = QFile::encodeName(QDir::tempPath());
    // Thirteen headings in the order of the statement's columns; the loops below count to 13, and
    // columns 1 and 9 are the two numeric ones.
    static const char *const names[] = {"packinglist",   "number_of_packages",    "order_type",  "reference_document",
                                        "sold_to_party", "name_of_sold_to_party", "shipto_name", "material_number",
                                        "grid_value",    "delivery_quantity",     "deliv_date",  "description",
                                        "po_number"};
    for (auto _ : state) {
        TPgQuery q(&db, nullptr);
        // The statement is taken from the export class itself, so a change to it reaches both
        // sides.
        q.SetSQL(TFlexCelReports::DespatchedOrderExportSQL());
        q.ParamByName("PSTART").SetAsDateTime(QDateTime(kDay, QTime(0, 0)));
        // Midnight of the following day, so the bounds run from 2 March 00:00 to 3 March 00:00 and
        // enclose the whole of kDay.
        q.ParamByName("PEND").SetAsDateTime(QDateTime(kDay.addDays(1), QTime(0, 0)));
        q.ParamByName("DESTS").SetAsString(TextArrayText({}));
        q.Open();
        lxw_workbook_options options{};
        // In this mode the library holds only the current row and flushes it once a later one is
        // begun, so cells must be written row by row from the top: the headings first, then the
        // data.
        options.constant_memory = LXW_TRUE;
        options.tmpdir = const_cast<char *>(tmp.constData());
        lxw_workbook *book = workbook_new_opt(path.constData(), &options);
        lxw_worksheet *ws = workbook_add_worksheet(book, "Despatched Order Export-A");
        lxw_format *text = workbook_add_format(book);
        format_set_font_name(text, "Tahoma");
        format_set_font_size(text, 8);
        format_set_num_format(text, "@");
        // The two figures as numbers, as the export writes them.
        lxw_format *number = workbook_add_format(book);
        format_set_font_name(number, "Tahoma");
        format_set_font_size(number, 8);
        format_set_num_format(number, "#,##0");
        format_set_align(number, LXW_ALIGN_CENTER);
        lxw_format *heading = workbook_add_format(book);
        format_set_font_name(heading, "Tahoma");
        format_set_font_size(heading, 8);
        format_set_bold(heading);
        format_set_align(heading, LXW_ALIGN_CENTER);
        format_set_pattern(heading, LXW_PATTERN_SOLID);
        format_set_bg_color(heading, 0xFFFF99);
        for (int c = 0; c < 13; ++c)
            worksheet_write_string(ws, 0, lxw_col_t(c), names[c], heading);
        // Row 0 holds the headings. After the loop row is one past the last data row, so row - 1
        // is the number written: 100,001 - 1 for the full fixture.
        lxw_row_t row = 1;
        for (; !q.Eof(); q.Next(), ++row)
            for (int c = 0; c < 13; ++c)
                if (c == 1 || c == 9)
                    worksheet_write_number(ws, row, lxw_col_t(c), double(q.Fields(c).AsLargeInt()), number);
                else
                    worksheet_write_string(ws, row, lxw_col_t(c), q.Fields(c).AsString().toUtf8().constData(), text);
        // Saves the file and frees the workbook with its sheet and formats, so none of those
        // pointers may be used afterwards. Inside the loop, the save is timed as it is for the
        // export.
        workbook_close(book);
        if (int(row) - 1 != kRows)
            state.SkipWithError("the library alone did not write every row");
    }
}

BENCHMARK(BM_DespatchedOrderExport)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ExportRowsLibraryAlone)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    TQtBenchRun run(argc, argv);
    TMedianReporter &reporter = run.Reporter;
    // With a benchmark filter that leaves the export out there is no time to divide by, so the two
    // rates are skipped.
    if (reporter.Has("BM_DespatchedOrderExport/")) {
        reporter.Figure("despatched order export, rows per second", kRows / reporter["BM_DespatchedOrderExport/"].Seconds);
        // What the machine's load takes away: the same run by the client's CPU time.
        reporter.Figure("despatched order export, rows per CPU second",
                        kRows / reporter["BM_DespatchedOrderExport/"].CPUSeconds);
    }
    // Export time over library time: 1.3 means the export takes 30 % longer than the plain loop.
    reporter.Figure("export end to end / library alone",
                    MedianRatio(reporter, "BM_DespatchedOrderExport/", "BM_ExportRowsLibraryAlone/"));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB, hence the division. It is the high-water mark of the whole
    // process, so it covers both benchmarks and not the export alone.
    reporter.Figure("peak memory, MiB", usage.ru_maxrss / 1024.0);
    const int status =
        reporter.Finish("bench_report_rows", {{"export end to end / library alone", TGoalCompare::AtMost, 1.3}});
    benchmark::Shutdown();
    return status;
}
