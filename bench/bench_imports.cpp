// The standard import formats end to end through the dispatcher, against a server.
//
// BM_OrderFile/N logs a standard order file of N lines (a header record every 50 lines,
// detail records over 1,000 products) and runs it through TImport::ProcessFile, as the
// import log screen does; each run is a new file of new orders. BM_ProductLines/N does the
// same with a product-master file of N lines, each line its own transaction as line methods
// are. Both report lines a second and round trips a line.
//
// BM_DataCapturePO/N logs a capture-form purchase-order file of one header and N - 1
// details of distinct products and runs it the same way.
//
// Each run's statements are recorded and sent again bare on the same tables, and the rows
// it wrote are copied into them with COPY; run and floors are a pair, back to back, the
// order alternating. The goals: each file against its replay and against that COPY (the
// median of the per-pair ratios), and the order file's rate falling by less than 1.5x per
// tenfold size (1,000 -> 10,000 -> 100,000). The rates and both sides' seconds are shown
// beside them.
//
// Run by hand against a server: ZARN5_TEST_PG="host=... port=... user=..." bench_imports
#include "benchdb.h"
#include "benchmedians.h"
#include "benchreplay.h"

#include <benchmark/benchmark.h>

#include "core/business/uCore.h"
#include "imports/engine/uImport.h"
#include "platform/db/pgconnection.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QString>

#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr int kOrderType = 96951;
constexpr int kProductType = 96952;
constexpr int kCapturePOType = 96953;

void createSite()
{
    static bool done = false;
    if (done)
        return;
    testdb::exec(
        "insert into clients (clientid, clientno, clientname, clientdesc) values (96950, 'BIC', 'Bench', 'Bench');"
        "insert into customers (customerid, clientid, customerno, customerdesc) values (96950, 96950, 'BIK', 'Bench');"
        "insert into ordertypes (ordertypeid, ordertypeno, ordertypedesc) values (96950, 'BIT', 'Bench');"
        "insert into productmaster (productid, skuno, styleno) select 9695000 + g, 'BISKU' || g, 'BIS' "
        "from generate_series(1, 1000) g;"
        "insert into systemkeys (key_name, key_type, key_value) values ('DEFAULT_SERVICELEVEL', 'General', '3'), "
        "('CHECKMETHODID', 'General', '0');"
        "insert into filetypeheader (filetypeid, filetypedesc, processtype, methodname) values "
        "(96951, 'Bench orders', 'File', 'ProcessFileSTD_Order'), "
        "(96952, 'Bench products', 'Line', 'ProcessLineSTD_BaseData');"
        // A site's earlier orders: the server plans its look-ups for tables of that size.
        "insert into clients (clientid, clientno, clientname, clientdesc) values (96949, 'BIH', 'History', 'History');"
        "insert into orderheader (orderid, clientid, orderno, statusid) select 96900000 + g, 96949, 'BH' || g, 1450 "
        "from generate_series(1, 20000) g;"
        "insert into orderline (orderlineid, orderid, lineno, productid, customerid, qtyordered, createdate) "
        "select 96900000 + g, 96900000 + (g - 1) / 10 + 1, g, 9695000 + g % 1000 + 1, 96950, 1, now() "
        "from generate_series(1, 200000) g;"
        // The capture form's purchase orders: a supplier, a department and 100,000 products.
        "insert into departments (departmentno, departmentdesc) values ('BIDEP', 'Bench');"
        "insert into locations (locationid, locationtypeid, locationno, locationname1) values (96950, 1, 'BISUP', 'S');"
        "insert into productmaster (productid, skuno, styleno, departmentno) select 9800000 + g, 'BIDC' || g, 'BIS', "
        "'BIDEP' from generate_series(1, 100000) g;"
        "insert into systemkeys (key_name, key_type, key_value) select k, 'General', v from (values "
        "('DEFAULT_LOCATIONTYPEID', '1'), ('ALLOW_ADDITIONAL_ITEMS', '0')) as s (k, v) where not exists (select 1 from "
        "systemkeys where key_name = s.k);"
        "insert into filetypeheader (filetypeid, filetypedesc, processtype, methodname) values "
        "(96953, 'Bench capture POs', 'File', 'ProcessFileDataCapturePO');"
        "analyze");
    done = true;
}


int gRun = 0;

// The file of the run as the interface-file service logs one: n lines made by the
// statement's line expression (g is the line number, run the run's number).
void logFileAs(int id, int run, int fileType, int n, const std::string &lineExpression)
{
    const std::string r = std::to_string(run);
    // The lines' ids are the file's own, not the generator's: a run's statements name its
    // lines by id, and its replay must update the same lines, not none.
    const std::string lineIds = std::to_string(500000000 + (id - 96950000) * 200000);
    testdb::exec("insert into logfiles (logfileid, filetypeid, filename, linecount) values (" + std::to_string(id) + ", "
                 + std::to_string(fileType) + ", 'bench" + r + ".csv', " + std::to_string(n) + ");"
                 "insert into logdetail (logdetailid, logfileid, lineno, inputline) select " + lineIds + " + g, "
                 + std::to_string(id) + ", g, "
                 + lineExpression + " from generate_series(1, " + std::to_string(n) + ") g, (select " + r
                 + " as run) r;"
                 "analyze logdetail");
}

// Every row a bench file can write, parents first.
const std::vector<TWrittenTable> kWritten{
    {"productmaster", "skuno like 'BIPM%'"},
    {"items", "customerid = 96950"},
    {"orderheader", "clientid = 96950"},
    {"orderline", "orderid in (select orderid from orderheader where clientid = 96950)"},
    {"orderlinedetail", "orderlineid in (select l.orderlineid from orderline l join orderheader h on h.orderid = "
                        "l.orderid where h.clientid = 96950)"},
    {"poheader", "clientid = 96950"},
    {"intakeline", "poid in (select poid from poheader where clientid = 96950)"}};

void clearRuns()
{
    // Each run starts on tables without the dead rows of the one before, their statistics
    // as the site's: a table that held bench rows is vacuumed and analysed, the others
    // (nothing of theirs changed) only vacuumed.
    std::set<std::string> held;
    const auto clear = [&](const std::string &table, const std::string &where) {
        if (testdb::scalar("with d as (delete from " + table + " where " + where + " returning 1) select count(*) from d")
            != "0")
            held.insert(table);
    };
    for (auto t = kWritten.rbegin(); t != kWritten.rend(); ++t)
        clear(t->Table, t->Where);
    clear("logdetail", "logfileid > 96950000 and logfileid < 97000000");
    clear("logfiles", "logfileid > 96950000 and logfileid < 97000000");
    for (const char *table : {"orderheader", "orderline", "orderlinedetail", "logdetail", "intakeline", "items",
                              "poheader", "productmaster"})
        testdb::exec(std::string(held.count(table) ? "vacuum analyze " : "vacuum ") + table);
}

// What a run left for the floors: its file, its statements and the rows it wrote.
struct TRunTrace
{
    int Id = 0, Run = 0;
    TRecording Recording;
    std::vector<std::pair<std::string, std::string>> Written;
};

// The floors of one run on the same tables: its recorded statements sent again bare, and
// the rows it wrote copied into them. Returns the seconds of each and counts refusals.
std::pair<double, double> floorsOf(const TRunTrace &trace, int fileType, int n, const std::string &lineExpression,
                                   int &replayErrors)
{
    clearRuns();
    logFileAs(trace.Id, trace.Run, fileType, n, lineExpression);
    double replaySeconds = 0;
    {
        TReplay replay(trace.Recording);
        replaySeconds = replay.Seconds();
        replayErrors += replay.Errors();
    }
    clearRuns();
    PGconn *c = ReplayConnection();
    const double copySeconds = CopyInSeconds(c, trace.Written);
    PQfinish(c);
    // The copied rows go with the next clearing (each run starts with one).
    return {replaySeconds, copySeconds};
}

// Every pair of a benchmark ("BM_OrderFile/100000"), in the order they ran.
struct TPair
{
    double Run = 0, Replay = 0, Copy = 0;
    bool FloorsFirst = false;
};
std::map<std::string, std::vector<TPair>> gPairs;

// Each repetition is a pair: the file run, and its floors (its statements replayed, its
// rows copied in). The two sides of a pair run back to back and which goes first
// alternates (a floor that goes first replays the run of the repetition before, the same
// work on the same tables), so a busy phase of the machine hits both sides of a pair; the
// ratios are per pair, their median over the repetitions is what is held.
void runFiles(benchmark::State &state, const std::string &bench, int fileType, const std::string &lineExpression)
{
    createSite();
    TPgConnection db;
    ConfigureBenchConnection(db);
    db.Open();
    TCore core(&db);
    TImport import(core, db);
    const int n = int(state.range(0));
    static std::map<std::pair<int, int>, TRunTrace> before;
    static std::map<std::pair<int, int>, int> turns;
    const std::pair<int, int> key{fileType, n};
    qint64 trips = 0;
    int replayErrors = 0;
    double runSeconds = 0, replaySeconds = 0, copySeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool floorsFirst = before.count(key) > 0 && ++turns[key] % 2 == 1;
        if (floorsFirst)
            std::tie(replaySeconds, copySeconds) = floorsOf(before[key], fileType, n, lineExpression, replayErrors);
        clearRuns();
        TRunTrace trace;
        trace.Run = ++gRun;
        trace.Id = 96950000 + trace.Run;
        logFileAs(trace.Id, trace.Run, fileType, n, lineExpression);
        const qint64 tripsBefore = db.RoundTrips();
        db.RecordStatements(&trace.Recording);
        const auto started = std::chrono::steady_clock::now();
        state.ResumeTiming();
        if (!import.ProcessFile(trace.Id, false))
            throw std::runtime_error(import.ErrorMessage().toStdString());
        state.PauseTiming();
        runSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        db.RecordStatements(nullptr);
        trips += db.RoundTrips() - tripsBefore;
        const std::string id = std::to_string(trace.Id);
        const std::string status = testdb::scalar("select statusid from logfiles where logfileid = " + id);
        if (status != "1011")
            throw std::runtime_error("the bench file ended " + status + ": "
                                     + testdb::scalar("select lasterror from logfiles where logfileid = " + id));
        PGconn *c = ReplayConnection();
        for (const TWrittenTable &t : kWritten)
            trace.Written.push_back({t.Table, CopyOut(c, t)});
        PQfinish(c);
        if (!floorsFirst)
            std::tie(replaySeconds, copySeconds) = floorsOf(trace, fileType, n, lineExpression, replayErrors);
        before[key] = std::move(trace);
        gPairs[bench + "/" + std::to_string(n)].push_back({runSeconds, replaySeconds, copySeconds, floorsFirst});
        state.ResumeTiming();
    }
    clearRuns();
    state.counters["lines/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["trips/line"] = double(trips) / double(state.iterations() * n);
    state.counters["run_s"] = runSeconds;
    state.counters["replay_s"] = replaySeconds;
    state.counters["copy_s"] = copySeconds;
    state.counters["run_over_replay"] = replaySeconds > 0 ? runSeconds / replaySeconds : 0;
    state.counters["run_over_copy"] = copySeconds > 0 ? runSeconds / copySeconds : 0;
    state.counters["replay_errors"] = replayErrors;
}

void BM_OrderFile(benchmark::State &state)
{
    runFiles(state, "BM_OrderFile", kOrderType,
             "case when g % 50 = 1 then 'H,BIC,BIK,BO' || r.run || '-' || (g / 50) || ',5,01/03/2024,BIT,,,,,,,,,,,"
             "DEST,Bench destination,,,,,,,,,,,,,,,,,,,BENCH' "
             "else 'D,BISKU' || ((g * 7919) % 1000 + 1) || ',' || (g % 9 + 1) end");
}

void BM_ProductLines(benchmark::State &state)
{
    runFiles(state, "BM_ProductLines", kProductType,
             "'GRP,BIDEP,Bench,BIT,Bench type,BIPS' || (g % 100) || ',Bench style,RED,Red,M,Medium,2,BIPM' || g "
             "|| ',1,12.50,25.00,0.2,0.001,,,ZA,,W24,,,,,,,,N'");
}

// One header, then details of distinct products: each detail makes an item and an intake line.
void BM_DataCapturePO(benchmark::State &state)
{
    runFiles(state, "BM_DataCapturePO", kCapturePOType,
             "case when g = 1 then 'H|[fileversion]=2.0.1|[pono]=BPO' || r.run || '|[suppliercode]=BISUP|"
             "[suppliername]=S|[address1]=A|[clientcode]=BIC|[customercode]=BIK' "
             "else 'D|[depno]=BIDEP|[styleno]=BIS|[styledesc]=Bench|[sku]=BIDC' || (g - 1) || '|[qty]=' || (g % 9 + 1) "
             "end");
}

// The goals are held at 100,000 lines: six pairs there (a side takes seconds, and a busy
// phase of the machine can slow one side of a pair), three at the smaller sizes.
BENCHMARK(BM_OrderFile)
    ->Arg(1000)->Arg(10000)
    ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime()->ReportAggregatesOnly(true);
BENCHMARK(BM_OrderFile)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(6)->UseRealTime()->ReportAggregatesOnly(true);
BENCHMARK(BM_DataCapturePO)
    ->Arg(1000)->Arg(10000)
    ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime()->ReportAggregatesOnly(true);
BENCHMARK(BM_DataCapturePO)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(6)->UseRealTime()->ReportAggregatesOnly(true);
BENCHMARK(BM_ProductLines)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime()->ReportAggregatesOnly(true);

double rate(const TMedianReporter &reporter, const std::string &key)
{
    return reporter.Has(key) ? reporter[key].Counters.at("lines/s") : 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    InitializeInterleaved(argc, argv);
    TMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double r1 = rate(reporter, "BM_OrderFile/1000");
    const double r2 = rate(reporter, "BM_OrderFile/10000");
    const double r3 = rate(reporter, "BM_OrderFile/100000");
    // A rate that fell short of the smaller file's by a factor is a cost per line that grows.
    if (r1 > 0 && r2 > 0 && r3 > 0) {
        reporter.Figure("order file rate, 1,000 / 10,000 lines", r1 / r2);
        reporter.Figure("order file rate, 10,000 / 100,000 lines", r2 / r3);
    }
    const struct
    {
        const char *bench, *label;
    } files[] = {{"BM_OrderFile", "order file"}, {"BM_DataCapturePO", "capture PO file"},
                 {"BM_ProductLines", "product file"}};
    for (const auto &file : files)
        for (const char *n : {"1000", "10000", "100000"}) {
            const std::string key = std::string(file.bench) + "/" + n;
            if (!reporter.Has(key))
                continue;
            const std::string at = std::string(" at ")
                                   + (std::string(n) == "1000" ? "1,000" : std::string(n) == "10000" ? "10,000" : "100,000");
            const auto &c = reporter[key].Counters;
            reporter.Figure(std::string(file.label) + " lines per second" + at, c.at("lines/s"));
            reporter.Figure(std::string(file.label) + " round trips per line" + at, c.at("trips/line"));
            reporter.Figure(std::string(file.label) + ", run / its statements replayed" + at, c.at("run_over_replay"));
            reporter.Figure(std::string(file.label) + ", run / COPY of its rows" + at, c.at("run_over_copy"));
            // Both sides of the ratios: the medians of each over the pairs.
            reporter.Figure(std::string(file.label) + ", run, s" + at, c.at("run_s"));
            reporter.Figure(std::string(file.label) + ", its statements replayed, s" + at, c.at("replay_s"));
            reporter.Figure(std::string(file.label) + ", COPY of its rows, s" + at, c.at("copy_s"));
        }
    // Every pair as it ran, so a ratio's spread can be read off the log.
    for (const auto &[bench, pairs] : gPairs) {
        std::printf("%s pairs (run / replay / COPY, s):", bench.c_str());
        for (const TPair &p : pairs)
            std::printf("  %s%.3f / %.3f / %.3f", p.FloorsFirst ? "floors first " : "", p.Run, p.Replay, p.Copy);
        std::printf("\n");
    }
    const int status = reporter.Finish(
        "bench_imports", {{"order file rate, 1,000 / 10,000 lines", TGoalCompare::AtMost, 1.5},
                          {"order file rate, 10,000 / 100,000 lines", TGoalCompare::AtMost, 1.5},
                          {"order file, run / its statements replayed at 100,000", TGoalCompare::AtMost, 1.5},
                          {"capture PO file, run / its statements replayed at 100,000", TGoalCompare::AtMost, 1.5},
                          {"product file, run / its statements replayed at 1,000", TGoalCompare::AtMost, 1.5},
                          // Against COPY both files are held to 2.5: on a quiet run COPY wrote
                          // about 60,000 lines a second, so 2.5 asks 24,000 or more, above the
                          // 20,000 a second these files were once held to.
                          {"order file, run / COPY of its rows at 100,000", TGoalCompare::AtMost, 2.5},
                          {"capture PO file, run / COPY of its rows at 100,000", TGoalCompare::AtMost, 2.5}});
    benchmark::Shutdown();
    return status;
}
