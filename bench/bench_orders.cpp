// The client unit path of the allocation run on 10,000 order lines (2,500 orders of
// four lines) over 50,000 HU lines of 500 products, half of the stock in the target
// area and half in a source area (taken stock there is routed): order lines allocated
// per second and server round trips per allocated line, without and with the rollback
// of short orders, and the server routine on the same rules; the client unit path and
// the server routine once more through a relay of the benchmark's own that holds every
// chunk 1 ms each way (a workstation 2 ms a round trip from its site's server). Then the
// scaled share-out of 20,000 units over 2,000 lines, shown (the tests hold it equal to
// its literal rule, which takes minutes at this size).
//
// Run by hand against a server: ZARN5_TEST_PG="host=... port=... user=..." bench_orders
#include "benchdb.h"
#include "benchmedians.h"
#include "benchrelay.h"
#include "benchreplay.h"

#include <benchmark/benchmark.h>

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "orders/allocation/uAllocateType.h"
#include "orders/allocation/uAllocationRun.h"
#include "orders/allocation/uScaleShare.h"
#include "orders/records/uOrderStock.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QString>

#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kOrders = 2500;
constexpr int kLinesPerOrder = 4;

void createSite()
{
    static bool done = false;
    if (done)
        return;
    testdb::exec(
        "insert into clients (clientid, clientno, clientname, clientdesc) values (97001, 'BOC', 'Bench', 'Bench');"
        "insert into customers (customerid, clientid, customerno, customerdesc) values (97001, 97001, 'BOK', 'Bench');"
        "insert into buildings (buildingid, buildingno) values (97001, 'BOB');"
        "insert into areas (areaid, areano, buildingid) values (97001, 'BOSRC', 97001), (97002, 'BOTGT', 97001);"
        "insert into bins (binid, binno, areaid) select 970000 + g, 'BOBIN' || g, case when g <= 100 then 97001 "
        "else 97002 end from generate_series(1, 200) g;"
        "insert into productmaster (productid, skuno, styleno) select 970000 + g, 'BOSKU' || g, 'BOS' from "
        "generate_series(1, 500) g;"
        "insert into items (itemid, productid, customerid) select 970000 + g, 970000 + g, 97001 from "
        "generate_series(1, 500) g;"
        "insert into huheader (huid, huno, hutypeid, binid, statusid) select 9700000 + g, 'BOHU' || g, 1, "
        "970001 + g % 200, 1053 from generate_series(1, 50000) g;"
        "insert into huline (hulineid, huid, itemid, unitqty, statusid) select 9700000 + g, 9700000 + g, "
        "970001 + g % 500, 10, 1070 from generate_series(1, 50000) g;"
        "insert into orderheader (orderid, orderno, statusid) select 970000 + g, 'BOO' || g, 1400 from "
        "generate_series(1, 2500) g;"
        "insert into orderline (orderlineid, orderid, customerid, productid, qtyordered, qtynw) select 9700000 + g, "
        "970001 + (g - 1) / 4, 97001, 970001 + g % 500, 5, 5 from generate_series(1, 10000) g;"
        "insert into systemkeys (key_name, key_type, key_value) values ('PREVENT_ALLOC_MODE', 'General', '1480') "
        "on conflict do nothing;"
        // The same rules as a stored type, for the server routine.
        "insert into allocatetypes (allocatetypeid, allocatetypedesc, sourceareaidlist, sourcehutypeidlist, "
        "targetareaidlist, targetareaonly) values (97001, 'Bench', '97001,97002', '1', '97002', 1);"
        "insert into allocatetypes_invorder (allocatetypeid, parametername, parametervalue, sortindex, activeind) "
        "values (97001, 'Partial HU', 'Enabled', 1, 1), (97001, 'Bin number', 'Sorted ascending', 2, 1);"
        "analyze");
    done = true;
}


TAllocateType BenchType(bool rollbackShort)
{
    TAllocateType t;
    t.AllocateTypeDesc = QStringLiteral("Bench");
    t.SourceAreaIDList = QStringLiteral("97001,97002");
    t.SourceHUTypeIDList = QStringLiteral("1");
    t.TargetAreaIDList = {QStringLiteral("97002")};
    t.TargetAreaOnly = true;
    t.PartialHUFirst = true;
    t.StockOrderBy = QStringLiteral("hl.TaskID NULLS last, bn.BinNo");
    t.RollbackShortOrders = rollbackShort;
    t.RollbackThreshold = 100;
    return t;
}

// 0 and 1: the client unit path; 2: the server routine; 3: the enhanced path.
void UsePath(TPgQuery &q, int path)
{
    RunSQL(q, QStringLiteral("delete from systemkeys where key_name in ('USE_SERVER_ALLOCATION', 'ALLOC_USE_ENHANCED')"));
    RunSQL(q, QStringLiteral("insert into systemkeys (key_name, key_type, key_value) values "
                             "('USE_SERVER_ALLOCATION', 'General', :S), ('ALLOC_USE_ENHANCED', 'General', :E)"),
           {{QStringLiteral("S"), path == 2 ? QStringLiteral("1") : QStringLiteral("0")},
            {QStringLiteral("E"), path == 3 ? QStringLiteral("1") : QStringLiteral("0")}});
}

// A workstation's session on the bench site, near (loopback) or far (the 2 ms relay).
struct TStation
{
    TPgConnection db;
    TCore core{&db};
    TPgQuery q{&db, nullptr};
    explicit TStation(bool far)
    {
        ConfigureBenchConnection(db);
        if (far) {
            db.SetServer(QStringLiteral("127.0.0.1"));
            db.SetPort(Relay().Port());
        }
        db.Open();
        core.User().FUID = 7;
    }
};

struct TRunFigures
{
    double Seconds = 0;
    double Lines = 0;
    double Trips = 0;
};

const char *const kVacuum = "vacuum huline, huheader, huroute, orderline, orderheader, tasks_summary, tasks_summaryline";

QList<int> BenchOrders()
{
    QList<int> orders;
    for (int i = 1; i <= kOrders; ++i)
        orders << 970000 + i;
    return orders;
}

// The tables as a run of the task on the path finds them: its orders reserved, the
// path's keys, the task.
void PrepareTask(TStation &s, int path, int task)
{
    TCOrderStock(s.core, s.q).ReserveOrderLines(task, BenchOrders());
    UsePath(s.q, path);
    RunSQL(s.q, QStringLiteral("insert into tasks (taskid, tasktypeid, allocatetypeid, createuid) values "
                               "(:T, 1, 97001, 7) on conflict do nothing"),
           {{QStringLiteral("T"), task}});
}

// The orders free again, the tables as they were before the task.
void ReleaseTask(TStation &s, int task)
{
    RunSQL(s.q, QStringLiteral("update ORDERLINE set TASKID = null, ALLOCTIMEOUT = null where TASKID = %1").arg(task));
    testdb::exec(kVacuum);
}

// The run before on a path, for a floor that goes first: its task and its statements.
struct TEarlierRun
{
    int Task = 0;
    TRecording Recording;
};

// One allocation of every bench order on the path (see UsePath), rolled back, the tables
// left as they were. With a clock, the run's statements are sent again bare from the same
// tables: after it, or with floorFirst before it the earlier run's (the same work), so
// that which side of a pair goes first can alternate. earlier keeps this run for the next.
TRunFigures AllocateOnce(TStation &s, int path, bool far, TReplayClock *clock = nullptr,
                         TEarlierRun *earlier = nullptr, bool floorFirst = false)
{
    const int port = far ? Relay().Port() : 0;
    if (clock && floorFirst) {
        // The tables as the earlier run's replay found them after that run's rollback.
        PrepareTask(s, path, earlier->Task);
        RollbackQuietly(s.q);
        testdb::exec(kVacuum);
        clock->Replay(earlier->Recording, port);
        testdb::exec(kVacuum);
        ReleaseTask(s, earlier->Task);
    }
    const TAllocateType type = BenchType(path == 1);
    const int task = TCOrderStock(s.core, s.q).NewTaskID();
    PrepareTask(s, path, task);
    TCAllocationRun run(s.core, s.q, type, task);
    run.StartupRefusal();
    const qint64 before = s.db.RoundTrips();
    TRecording recording;
    s.db.RecordStatements(&recording);
    // The clock's server-time reset and read sit outside the run's own time.
    if (clock)
        clock->Start();
    const auto started = std::chrono::steady_clock::now();
    run.ReadOrders();
    run.Run();
    const auto stopped = std::chrono::steady_clock::now();
    if (clock)
        clock->Stop();
    TRunFigures f;
    f.Seconds = std::chrono::duration<double>(stopped - started).count();
    s.db.RecordStatements(nullptr);
    f.Trips = double(s.db.RoundTrips() - before);
    f.Lines = SelectInt(s.q, QStringLiteral("select count(*) from ORDERLINE where TASKID = %1 and "
                                            "coalesce(TASKQTYAL, 0) + coalesce(TASKQTYPR, 0) > 0")
                                 .arg(task));
    RollbackQuietly(s.q);
    // Every run (and replay) starts from the same tables: the rolled-back run's dead rows
    // would otherwise pile up in the stock's indexes, and autovacuum would clear them in
    // the middle of whichever came next.
    testdb::exec(kVacuum);
    if (clock && !floorFirst) {
        // The same statements again from the same tables, with no client work between them.
        clock->Replay(recording, port);
        testdb::exec(kVacuum);
    }
    ReleaseTask(s, task);
    if (earlier) {
        earlier->Task = task;
        earlier->Recording = std::move(recording);
    }
    return f;
}

// First argument 0: the client unit path; 1: the same with short orders rolled back; 2:
// the server routine on the client's rules (stored as type 97001); 3: the enhanced path.
// Second argument 1: through the 2 ms relay. Each repetition is a pair: the run and its
// own statements sent again with nothing of the client between them (the floor of its
// overhead), back to back, whichever goes first alternating over the repetitions.
void BM_UnitPath(benchmark::State &state)
{
    createSite();
    const bool far = state.range(1) == 1;
    const std::pair<int, int> key{int(state.range(0)), int(state.range(1))};
    static std::map<std::pair<int, int>, TEarlierRun> earlier;
    static std::map<std::pair<int, int>, int> turns;
    TStation station(far);
    double lines = 0, trips = 0;
    TReplayClock clock;
    clock.MeasureServerTime();
    // The manual time is the run's own, without the reservation, replay and clean-up.
    for (auto _ : state) {
        const bool floorFirst = earlier.count(key) > 0 && ++turns[key] % 2 == 1;
        const TRunFigures f = AllocateOnce(station, key.first, far, &clock, &earlier[key], floorFirst);
        lines += f.Lines;
        trips += f.Trips;
        state.SetIterationTime(f.Seconds);
    }
    state.counters["lines_per_s"] = benchmark::Counter(lines, benchmark::Counter::kIsRate);
    state.counters["trips_per_line"] = lines > 0 ? trips / lines : 0;
    clock.Report(state);
}

// The server routine near and far in turn, back to back in each repetition (which goes
// first alternates), so a busy phase of the machine hits both: its time over the 2 ms
// relay against its time over loopback, the median over the repetitions. The link's
// round trips are what the far run adds.
void BM_ServerLink(benchmark::State &state)
{
    createSite();
    static int turn = 0;
    TStation near(false), far(true);
    double ratio = 0;
    for (auto _ : state) {
        const bool farFirst = turn++ % 2 == 1;
        const double first = AllocateOnce(farFirst ? far : near, 2, farFirst).Seconds;
        const double second = AllocateOnce(farFirst ? near : far, 2, !farFirst).Seconds;
        ratio = farFirst ? first / second : second / first;
    }
    state.counters["far_over_near"] = ratio;
}

QList<TShareLine> ShareLines(QList<int> &available)
{
    std::mt19937 random(2000);
    QList<TShareLine> lines;
    for (int i = 0; i < 2000; ++i)
        lines.append({int(random() % 20), 5 + int(random() % 20)});
    available.clear();
    for (int g = 0; g < 20; ++g)
        available.append(1000);
    return lines;
}

void BM_ShareOut(benchmark::State &state)
{
    QList<int> available;
    const QList<TShareLine> lines = ShareLines(available);
    for (auto _ : state)
        benchmark::DoNotOptimize(ShareOut(lines, available));
}

// The runs a goal is held on five times: on a busy machine three pairs left one slow pair
// deciding the median; the runs that are only shown (their spread is a few per cent) once.
BENCHMARK(BM_UnitPath)->Args({0, 0})->Args({2, 0})->Args({3, 0})->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(5)->UseManualTime()->ReportAggregatesOnly(true);
BENCHMARK(BM_UnitPath)->Args({1, 0})->Args({0, 1})->Args({2, 1})->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(1)->UseManualTime();
BENCHMARK(BM_ServerLink)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ShareOut)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    InitializeInterleaved(argc, argv);
    TMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::vector<TBenchGoal> goals;
    const struct
    {
        const char *key, *label;
    } runs[] = {{"0/0", "unit path"},
                {"1/0", "unit path, short orders rolled back"},
                {"2/0", "server path"},
                {"3/0", "enhanced path"},
                {"0/1", "unit path over the 2 ms link"},
                {"2/1", "server path over the 2 ms link"}};
    // Goals the machine's speed cannot move: the client's time against the same
    // statements sent bare, round trips, and the link's cost to the server path against
    // its own time over loopback. Rates are shown beside them.
    goals.push_back({"unit path, run / its statements replayed", TGoalCompare::AtMost, 1.25});
    goals.push_back({"enhanced path, run / its statements replayed", TGoalCompare::AtMost, 1.25});
    goals.push_back({"server path, run / its statements replayed", TGoalCompare::AtMost, 1.25});
    goals.push_back({"unit path, round trips per allocated line", TGoalCompare::AtMost, 1.2});
    goals.push_back({"server path, round trips per allocated line", TGoalCompare::AtMost, 0.01});
    goals.push_back({"server path over the 2 ms link / over loopback, time", TGoalCompare::AtMost, 1.1});
    auto counter = [&](const std::string &key, const std::string &name) -> double {
        const std::string bench = "BM_UnitPath/" + key;
        if (!reporter.Has(bench) || !reporter[bench].Counters.count(name))
            return NAN;
        return reporter[bench].Counters.at(name);
    };
    for (const auto &run : runs) {
        for (const auto &[name, figure] :
             {std::pair<std::string, std::string>{"lines_per_s", "order lines per second"},
              std::pair<std::string, std::string>{"trips_per_line", "round trips per allocated line"},
              std::pair<std::string, std::string>{"run_over_replay", "run / its statements replayed"},
              std::pair<std::string, std::string>{"run_s", "run, s"},
              std::pair<std::string, std::string>{"replay_s", "its statements replayed, s"}}) {
            const double v = counter(run.key, name);
            if (std::isfinite(v))
                reporter.Figure(std::string(run.label) + ", " + figure, v);
        }
    }
    // The other floor of the held paths, shown: the statements' own time in the server
    // (pg_stat_statements, reset before each side), where the server tracks it.
    for (const auto &run : runs) {
        if (std::string(run.key) != "0/0" && std::string(run.key) != "2/0" && std::string(run.key) != "3/0")
            continue;
        for (const auto &[name, figure] :
             {std::pair<std::string, std::string>{"server_s", "run's statements' server time, s"},
              std::pair<std::string, std::string>{"replay_server_s", "replay's statements' server time, s"},
              std::pair<std::string, std::string>{"run_over_server", "run / its statements' server time"}}) {
            const double v = counter(run.key, name);
            if (std::isfinite(v))
                reporter.Figure(std::string(run.label) + ", " + figure, v);
        }
    }
    for (const auto &[link, label] : {std::pair<std::string, std::string>{"0", "loopback"},
                                      std::pair<std::string, std::string>{"1", "the 2 ms link"}}) {
        const double client = counter("0/" + link, "lines_per_s"), server = counter("2/" + link, "lines_per_s");
        if (client > 0 && server > 0)
            reporter.Figure("server path / unit path over " + label, server / client);
    }
    if (reporter.Has("BM_ServerLink/") && reporter["BM_ServerLink/"].Counters.count("far_over_near"))
        reporter.Figure("server path over the 2 ms link / over loopback, time",
                        reporter["BM_ServerLink/"].Counters.at("far_over_near"));
    if (reporter.Has("BM_ShareOut/"))
        reporter.Figure("share-out of 20,000 units over 2,000 lines, ms", reporter["BM_ShareOut/"].Seconds * 1000);
    const int status = reporter.Finish("bench_orders", goals);
    benchmark::Shutdown();
    return status;
}
