// Creating picking for all 1,000 orders of 5 pick-ready lines each (one idle HU per order,
// five products of cube 0.01, DU boxes of 0.05 and 0.2), and before and after it for the
// first 100: the validation and the cartonisation of every order, rolled back after each
// run. The labels are left out: they need a printer route of the workstation.
// Confirming the DUs of all 1,000 closed orders (2 DUs of one line each) into one bin,
// each DU in its own transaction, rolled back, 200 at a time; beside each part the first
// 100 orders' DUs are confirmed again, the run at 100 orders.
// Each run's statements are recorded and sent again bare after it (the DU confirmation's
// a part at a time, each part's after it): the floor of the client's own overhead. Goals:
// the run against its replay, the server round trips per order and per DU counted by the
// connection, and the cost of an order at 1,000 orders within 1.25 times its cost at 100.
// The rates are shown beside them.
//
// Run by hand against a server: ZARN5_TEST_PG="host=... port=... user=..." bench_despatch
#include "benchdb.h"
#include "benchmedians.h"
#include "benchpair.h"
#include "benchreplay.h"
#include "benchstation.h"

#include <benchmark/benchmark.h>

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "despatch/despatching/uDUConfirm.h"
#include "despatch/picking/uCreatePicking.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kOrders = 1000;
constexpr int kDUsPerOrder = 2;


std::vector<int> makeOrders()
{
    testdb::exec(R"SQL(
DO $$
DECLARE
  b int; a int; cl int; cu int; firstProduct int; it int; o int; h int; ol int; binIds int[];
BEGIN
  SET LOCAL client_min_messages = warning;
  b := nextval('gen_buildingid'); INSERT INTO buildings (buildingid, buildingno) VALUES (b, 'BENCHCP' || b);
  a := nextval('gen_areaid'); INSERT INTO areas (areaid, areano, buildingid) VALUES (a, 'BENCHCP' || a, b);
  FOR g IN 1..5 LOOP
    binIds := binIds || nextval('gen_binid')::int;
    INSERT INTO bins (binid, binno, areaid, binpriority) VALUES (binIds[g], 'BCP' || binIds[g], a, g);
  END LOOP;
  cl := nextval('gen_clientid'); INSERT INTO clients (clientid, clientno, clientname, clientdesc) VALUES (cl, 'BCP' || cl, 'B', 'B');
  cu := nextval('gen_customerid'); INSERT INTO customers (customerid, clientid, customerno, customerdesc) VALUES (cu, cl, 'BK', 'B');
  FOR g IN 0..4 LOOP
    INSERT INTO productmaster (productid, skuno, styleno, productcube) VALUES (nextval('gen_productid'), 'BCPSKU' || g, 'B', 0.01);
    INSERT INTO items (itemid, productid, customerid) VALUES (nextval('gen_itemid'), currval('gen_productid'), cu);
    IF g = 0 THEN firstProduct := currval('gen_productid'); it := currval('gen_itemid'); END IF;
  END LOOP;
  INSERT INTO dimensions (dimensionid, dimensioncode, dimlength, dimwidth, dimheight, dimcube, dimtypedu, activeind)
    VALUES (nextval('gen_dimensionid'), 'BCPS', 1, 1, 1, 0.05, 1, 1), (nextval('gen_dimensionid'), 'BCPL', 1, 1, 1, 0.2, 1, 1);
  FOR n IN 1..)SQL" + std::to_string(kOrders) + R"SQL( LOOP
    o := nextval('gen_orderid'); INSERT INTO orderheader (orderid, orderno, statusid) VALUES (o, 'BENCHCP' || o, 1410);
    h := nextval('gen_huid'); INSERT INTO huheader (huid, huno, hutypeid, binid, statusid) VALUES (h, 'BCPH' || h, 1, binIds[1 + n % 5], 1053);
    FOR g IN 0..4 LOOP
      ol := nextval('gen_orderlineid');
      INSERT INTO orderline (orderlineid, orderid, productid, qtyordered, qtypr) VALUES (ol, o, firstProduct + g, 3, 3);
      INSERT INTO huline (hulineid, huid, itemid, unitqty, statusid, orderlineid) VALUES (nextval('gen_hulineid'), h, it + g, 3, 1105, ol);
    END LOOP;
  END LOOP;
END $$;
ANALYZE;
)SQL");
    std::vector<int> ids;
    const std::string list = testdb::scalar("select string_agg(orderid::text, ',' order by orderid) from orderheader "
                                            "where orderno like 'BENCHCP%'");
    for (const QString &id : QString::fromStdString(list).split(u',', Qt::SkipEmptyParts))
        ids.push_back(id.toInt());
    return ids;
}

std::vector<int> gOrders;
std::vector<QString> gDUs;
int gTargetBin = 0;

void makeDUs()
{
    testdb::exec(R"SQL(
DO $$
DECLARE
  b int; a int; tb int; cl int; cu int; pr int; it int; o int; h int; ol int;
BEGIN
  SET LOCAL client_min_messages = warning;
  b := nextval('gen_buildingid'); INSERT INTO buildings (buildingid, buildingno) VALUES (b, 'BENCHDC' || b);
  a := nextval('gen_areaid'); INSERT INTO areas (areaid, areano, buildingid, confirmarea) VALUES (a, 'BENCHDC' || a, b, 1);
  tb := nextval('gen_binid'); INSERT INTO bins (binid, binno, areaid) VALUES (tb, 'BDCT' || tb, a);
  cl := nextval('gen_clientid'); INSERT INTO clients (clientid, clientno, clientname, clientdesc) VALUES (cl, 'BDC' || cl, 'B', 'B');
  cu := nextval('gen_customerid'); INSERT INTO customers (customerid, clientid, customerno, customerdesc) VALUES (cu, cl, 'BK', 'B');
  pr := nextval('gen_productid'); INSERT INTO productmaster (productid, skuno, styleno) VALUES (pr, 'BDCSKU', 'B');
  it := nextval('gen_itemid'); INSERT INTO items (itemid, productid, customerid) VALUES (it, pr, cu);
  FOR n IN 1..)SQL" + std::to_string(kOrders) + R"SQL( LOOP
    o := nextval('gen_orderid');
    INSERT INTO orderheader (orderid, orderno, statusid, courierid, servicelevelid, destno) VALUES (o, 'BENCHDC' || o, 1450, 2, 1, 'D');
    ol := nextval('gen_orderlineid');
    INSERT INTO orderline (orderlineid, orderid, productid, qtyordered, qtypd) VALUES (ol, o, pr, 4, 4);
    FOR d IN 1..)SQL" + std::to_string(kDUsPerOrder) + R"SQL( LOOP
      h := nextval('gen_huid');
      INSERT INTO huheader (huid, huno, hutypeid, binid, statusid) VALUES (h, 'BDC' || h, 4, tb, 1053);
      INSERT INTO huline (hulineid, huid, itemid, unitqty, statusid, orderlineid) VALUES (nextval('gen_hulineid'), h, it, 2, 1300, ol);
    END LOOP;
  END LOOP;
END $$;
ANALYZE;
)SQL");
    gTargetBin = std::stoi(testdb::scalar("select max(binid) from bins where binno like 'BDCT%'"));
    // Order by order: the first n orders' DUs lead the list.
    const std::string list = testdb::scalar("select string_agg(huno, ',' order by huid) from huheader where huno like 'BDC%'");
    for (const QString &no : QString::fromStdString(list).split(u',', Qt::SkipEmptyParts))
        gDUs.push_back(no);
}

// The DUs of all orders, replayed 200 at a time; the first 100 orders' DUs (the run at
// 100 orders) confirmed again beside each part.
constexpr size_t kDUsPerPart = 200;
constexpr int kSmallOrders = 100;

void BM_ConfirmDUs(benchmark::State &state)
{
    TBenchStation station;
    TPgConnection &db = station.db;
    TCore &core = station.core;
    TPgQuery &query = station.query;
    const size_t dus = std::min(gDUs.size(), size_t(state.range(0)) * kDUsPerOrder);
    const size_t smallDUs = std::min(dus, size_t(kSmallOrders) * kDUsPerOrder);
    qint64 trips = 0;
    TReplayClock clock;
    double smallSeconds = 0;
    int smallRuns = 0;
    bool failed = false;
    auto confirm = [&](size_t first, size_t last) {
        for (size_t i = first; i < last && !failed; ++i) {
            db.StartTransaction();
            TCDUConfirm work(core, query);
            if (!work.ConfirmDUUnit(gDUs[i], 0, 1.0, gTargetBin, 0, false)) {
                state.SkipWithError(work.LastError.toStdString().c_str());
                failed = true;
            }
            db.Rollback();
        }
    };
    // The run at 100 orders, timed on its own (outside the benchmark's time).
    auto smallRun = [&] {
        state.PauseTiming();
        smallSeconds += WallSeconds([&] { confirm(0, smallDUs); });
        ++smallRuns;
        state.ResumeTiming();
    };
    for (auto _ : state) {
        // Each DU is its own transaction, rolled back, so the run can be replayed a part at a
        // time and the run at 100 orders can sit beside each part: a busy phase of the machine
        // falls on both sides of each ratio, not on a whole run of one side.
        size_t part = 0;
        for (size_t first = 0; first < dus && !failed; first += kDUsPerPart, ++part) {
            const size_t last = std::min(dus, first + kDUsPerPart);
            if (part % 2 == 1)
                smallRun();
            const qint64 before = db.RoundTrips();
            TRecording recording;
            db.RecordStatements(&recording);
            clock.Start();
            confirm(first, last);
            clock.Stop();
            db.RecordStatements(nullptr);
            trips += db.RoundTrips() - before;
            state.PauseTiming();
            clock.Replay(recording);
            state.ResumeTiming();
            if (part % 2 == 0)
                smallRun();
        }
    }
    if (failed)
        return;
    state.SetItemsProcessed(state.iterations() * qint64(dus));
    state.counters["trips_per_du"] = double(trips) / double(state.iterations() * qint64(dus));
    clock.Report(state);
    // Both sides of the cost per order: the run's, and the run at 100 orders' beside it.
    const double smallMean = smallSeconds / smallRuns;
    const double runPerIteration = clock.RunSeconds() / double(state.iterations());
    state.counters["small_s"] = smallMean;
    state.counters["cost_ratio"] = (runPerIteration / (double(dus) / kDUsPerOrder)) /
                                   (smallMean / (double(smallDUs) / kDUsPerOrder));
}

BENCHMARK(BM_ConfirmDUs)->Arg(kOrders)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)
    ->UseRealTime()->ReportAggregatesOnly(true);

// The first state.range(0) orders in one transaction; beside it, before and after, the
// first 100 orders in one transaction of their own (the run at 100 orders, timed on its
// own and outside the benchmark's time), so a busy phase falls on both sides of the cost
// per order.
void BM_CreatePicking(benchmark::State &state)
{
    TBenchStation station;
    TPgConnection &db = station.db;
    TCore &core = station.core;
    TPgQuery &query = station.query;
    const size_t orders = std::min(gOrders.size(), size_t(state.range(0)));
    const size_t smallOrders = std::min(orders, size_t(kSmallOrders));
    qint64 trips = 0;
    TReplayClock clock;
    double smallSeconds = 0;
    int smallRuns = 0;
    // The round trips of the orders' work, the transaction's own left out.
    auto pick = [&](size_t count) {
        db.StartTransaction();
        const qint64 before = db.RoundTrips();
        TCCreatePicking work(core, query);
        for (size_t i = 0; i < count; ++i) {
            work.Validate(gOrders[i]);
            work.CreatePickingForOrder(gOrders[i]);
        }
        const qint64 made = db.RoundTrips() - before;
        db.Rollback();
        return made;
    };
    auto smallRun = [&] {
        state.PauseTiming();
        smallSeconds += WallSeconds([&] { pick(smallOrders); });
        ++smallRuns;
        state.ResumeTiming();
    };
    for (auto _ : state) {
        smallRun();
        TRecording recording;
        db.RecordStatements(&recording);
        clock.Start();
        trips += pick(orders);
        clock.Stop();
        db.RecordStatements(nullptr);
        state.PauseTiming();
        clock.Replay(recording);
        state.ResumeTiming();
        smallRun();
    }
    state.SetItemsProcessed(state.iterations() * qint64(orders));
    state.counters["trips_per_order"] = double(trips) / double(state.iterations() * qint64(orders));
    clock.Report(state);
    const double smallMean = smallSeconds / smallRuns;
    state.counters["small_s"] = smallMean;
    state.counters["cost_ratio"] = (clock.RunSeconds() / double(state.iterations()) / double(orders)) /
                                   (smallMean / double(smallOrders));
}

BENCHMARK(BM_CreatePicking)->Arg(kOrders)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)
    ->UseRealTime()->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    InitializeInterleaved(argc, argv);
    gOrders = makeOrders();
    makeDUs();
    TMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string large = "/" + std::to_string(kOrders);
    const std::string picking1000 = "picking 1,000 orders, orders per second";
    const std::string confirm1000 = "DU confirm 1,000 orders, DUs per second";
    const std::string pickingFlat = "picking, cost per order at 1,000 / at 100 orders";
    const std::string confirmFlat = "DU confirm, cost per order at 1,000 / at 100 orders";
    const std::string pickingFloor = "picking 1,000 orders, run / its statements replayed";
    const std::string confirmFloor = "DU confirm 1,000 orders, run / its statements replayed";
    const std::string pickingTrips = "picking, round trips per order";
    const std::string confirmTrips = "DU confirm, round trips per DU";
    // Rates are shown; the goals are the client's time against its own statements sent
    // bare, the round trips, and the cost per order staying flat.
    const std::vector<TBenchGoal> goals{{pickingFloor, TGoalCompare::AtMost, 1.25},
                                        {confirmFloor, TGoalCompare::AtMost, 1.25},
                                        {pickingTrips, TGoalCompare::AtMost, 10},
                                        {confirmTrips, TGoalCompare::AtMost, 20},
                                        {pickingFlat, TGoalCompare::AtMost, 1.25},
                                        {confirmFlat, TGoalCompare::AtMost, 1.25}};
    for (const auto &[key, figure] : {std::pair<std::string, std::string>{"BM_CreatePicking" + large, pickingFloor},
                                      std::pair<std::string, std::string>{"BM_ConfirmDUs" + large, confirmFloor}})
        if (reporter.Has(key) && reporter[key].Counters.count("run_over_replay")) {
            const auto &c = reporter[key].Counters;
            reporter.Figure(figure, c.at("run_over_replay"));
            // Both sides of the ratio.
            const std::string what = figure.substr(0, figure.find(", run /"));
            reporter.Figure(what + ", run, s", c.at("run_s"));
            reporter.Figure(what + ", its statements replayed, s", c.at("replay_s"));
        }
    const double largeOrders = double(std::min(gOrders.size(), size_t(kOrders)));
    if (reporter.Has("BM_CreatePicking" + large)) {
        const TBenchMedian &m = reporter["BM_CreatePicking" + large];
        reporter.Figure(picking1000, largeOrders / m.Seconds);
        const auto trips = m.Counters.find("trips_per_order");
        reporter.Figure(pickingTrips, trips == m.Counters.end() ? 0.0 : trips->second);
        const auto &c = m.Counters;
        if (c.count("small_s") && c.at("small_s") > 0) {
            reporter.Figure("picking 100 orders, orders per second", double(kSmallOrders) / c.at("small_s"));
            reporter.Figure(pickingFlat, c.at("cost_ratio"));
        }
    }
    const double largeDUs = double(std::min(gDUs.size(), size_t(kOrders) * kDUsPerOrder));
    if (reporter.Has("BM_ConfirmDUs" + large)) {
        const TBenchMedian &m = reporter["BM_ConfirmDUs" + large];
        reporter.Figure(confirm1000, largeDUs / m.Seconds);
        const auto trips = m.Counters.find("trips_per_du");
        reporter.Figure(confirmTrips, trips == m.Counters.end() ? 0.0 : trips->second);
        const auto &c = m.Counters;
        if (c.count("small_s") && c.at("small_s") > 0) {
            reporter.Figure("DU confirm 100 orders, DUs per second", double(kSmallOrders) * kDUsPerOrder / c.at("small_s"));
            reporter.Figure(confirmFlat, c.at("cost_ratio"));
        }
    }
    const int status = reporter.Finish("bench_despatch", goals);
    benchmark::Shutdown();
    return status;
}
