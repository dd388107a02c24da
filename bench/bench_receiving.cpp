// Auto-routing one delivery of 100 and of 1,000 HUs in a warehouse of 2,000 bulk bins
// per delivery: half of the HUs of 20 items with a pick unit (PICKING resolves), half of
// 20 items without one (PICKING fails, BULK takes an empty putaway bin). Each run is
// rolled back; each repetition routes 100, 1,000 and 100 HUs again. Prints HUs per
// second, the server round trips per HU counted by the connection, and the cost per HU at
// 1,000 against 100 (the median of the repetitions' ratios).
//
// Run by scripts/bench, or by hand against a server: ZARN5_TEST_PG="host=... port=... user=..." bench_receiving
#include "benchdb.h"
#include "benchmedians.h"
#include "benchpair.h"
#include "benchstation.h"

#include <benchmark/benchmark.h>

#include "core/business/uCore.h"
#include "core/db/uDatabasePG.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "receiving/routing/uAutoRoute.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <map>
#include <string>
#include <utility>

namespace {


// The delivery of n HUs with its layout and routing type; returns its id.
int makeDelivery(int n)
{
    const std::string ref = "BENCHAR" + std::to_string(n);
    const std::string found = testdb::scalar("select deliveryid from deliveryheader where ref1 = '" + ref + "'");
    if (!found.empty())
        return std::stoi(found);
    testdb::exec(R"SQL(
DO $$
DECLARE
  n int := )SQL" + std::to_string(n) + R"SQL(;
  b int; pa int; ba int; dock int; cl int; cu int; pr int; pb int; firstItem int; it int;
  t int; r int; po int; d int; h int;
BEGIN
  SET LOCAL client_min_messages = warning;
  UPDATE systemkeys SET key_value = '0' WHERE key_name = 'SLOTTING_ENABLED';
  b := nextval('gen_buildingid'); INSERT INTO buildings (buildingid, buildingno) VALUES (b, 'BENCH' || b);
  pa := nextval('gen_areaid'); INSERT INTO areas (areaid, areano, buildingid) VALUES (pa, 'BENCHP' || pa, b);
  ba := nextval('gen_areaid');
  INSERT INTO areas (areaid, areano, buildingid, putawayarea) VALUES (ba, 'BENCHU' || ba, b, 1);
  dock := nextval('gen_binid'); INSERT INTO bins (binid, binno, areaid, binpriority) VALUES (dock, 'BD' || dock, pa, 1);
  pb := nextval('gen_binid'); INSERT INTO bins (binid, binno, areaid, binpriority) VALUES (pb, 'BP' || pb, pa, 2);
  INSERT INTO bins (binid, binno, areaid, binpriority)
    SELECT nextval('gen_binid'), 'BB' || ba || '-' || g, ba, g FROM generate_series(1, 2000) g;
  cl := nextval('gen_clientid'); INSERT INTO clients (clientid, clientno, clientname, clientdesc) VALUES (cl, 'BC' || cl, 'B', 'B');
  cu := nextval('gen_customerid'); INSERT INTO customers (customerid, clientid, customerno, customerdesc) VALUES (cu, cl, 'BK', 'B');
  -- Items 0..19 have a pick unit each, 20..39 none.
  FOR g IN 0..39 LOOP
    pr := nextval('gen_productid'); INSERT INTO productmaster (productid, skuno, styleno) VALUES (pr, 'BSKU' || pr, 'B');
    it := nextval('gen_itemid'); INSERT INTO items (itemid, productid, customerid) VALUES (it, pr, cu);
    IF g = 0 THEN firstItem := it; END IF;
    IF g < 20 THEN
      pb := nextval('gen_binid'); INSERT INTO bins (binid, binno, areaid, binpriority) VALUES (pb, 'BP' || pb, pa, 2 + g);
      INSERT INTO huheader (huid, huno, hutypeid, binid, itemid, maxqty, statusid)
        VALUES (nextval('gen_huid'), 'BPU' || currval('gen_huid'), 2, pb, it, 100000000, 1053);
    END IF;
  END LOOP;
  t := nextval('gen_autorouteid');
  INSERT INTO autoroute (autorouteid, autorouteno, description, createuid) VALUES (t, 'BENCH' || t, 'Bench', 0);
  r := nextval('gen_ruleid');
  INSERT INTO autoroute_rules (ruleid, autorouteid, priority, enabled, ruletypeid, failactionid, logfailure,
    failresultfield, succeedactionid, logsucceed, succeedresultfield)
    VALUES (r, t, 1, 1, (SELECT ruletypeid FROM autoroute_ruletypes WHERE ruletypeno = 'PICKING'),
      (SELECT actionid FROM autoroute_action WHERE actionno = 'NEXT'), 0, 'NOTE3',
      (SELECT actionid FROM autoroute_action WHERE actionno = 'COMMIT'), 1, 'NOTE3');
  INSERT INTO autoroute_ruleparams (ruleid, paramname, paramvalue) VALUES (r, 'RULE_Pick_FailHigherPriorityInBulk', '0');
  r := nextval('gen_ruleid');
  INSERT INTO autoroute_rules (ruleid, autorouteid, priority, enabled, ruletypeid, failactionid, logfailure,
    failresultfield, succeedactionid, logsucceed, succeedresultfield)
    VALUES (r, t, 2, 1, (SELECT ruletypeid FROM autoroute_ruletypes WHERE ruletypeno = 'BULK'),
      (SELECT actionid FROM autoroute_action WHERE actionno = 'NEXT'), 0, 'NOTE3',
      (SELECT actionid FROM autoroute_action WHERE actionno = 'COMMIT'), 1, 'NOTE3');
  INSERT INTO autoroute_ruleparams (ruleid, paramname, paramvalue) VALUES (r, 'RULE_Bulk_AnyBINOnNoPick', '1');
  po := nextval('gen_poid'); INSERT INTO poheader (poid, pono) VALUES (po, 'BPO' || po);
  d := nextval('gen_deliveryid');
  INSERT INTO deliveryheader (deliveryid, poid, autorouteid, ref1) VALUES (d, po, t, ')SQL" + ref + R"SQL(');
  FOR g IN 1..n LOOP
    h := nextval('gen_huid');
    INSERT INTO huheader (huid, huno, hutypeid, binid, deliveryid, statusid, huexpirydate)
      VALUES (h, 'BH' || h, 1, dock, d, 1053, timestamp '2030-01-01' + g * interval '1 hour');
    INSERT INTO huline (hulineid, huid, itemid, unitqty, statusid)
      VALUES (nextval('gen_hulineid'), h, firstItem + (CASE WHEN g % 2 = 0 THEN g % 20 ELSE 20 + g % 20 END), 5, 1070);
  END LOOP;
END $$;
ANALYZE;
)SQL");
    return std::stoi(testdb::scalar("select deliveryid from deliveryheader where ref1 = '" + ref + "'"));
}

// Routes the delivery on a fresh session in its own transaction, rolled back: its
// seconds, and the round trips and HUs routed into the totals.
double Route(int deliveryId, qint64 &trips, int &routed)
{
    TBenchStation s;
    // Every run rolls back its routes and HU changes: their dead rows are cleared
    // before the next run, so each run of either size searches the same tables.
    testdb::exec("vacuum huroute, huheader, huline");
    return WallSeconds([&] {
        s.db.StartTransaction();
        const qint64 before = s.db.RoundTrips();
        TCAutoRoute engine(s.core, s.query);
        engine.Load(deliveryId);
        engine.Run(false);
        trips += s.db.RoundTrips() - before;
        routed = engine.Counters().SuccessRouted;
        s.db.Rollback();
    });
}

// Each repetition routes the delivery of 100 HUs, the one of 1,000, and the one of 100
// again, so a busy phase of the machine falls on both sides of the cost per HU: as two
// separate benchmarks, the suite beside them made 1.35 of a 1.06 ratio.
void BM_AutoRoutePair(benchmark::State &state)
{
    const int smallId = makeDelivery(100);
    const int largeId = makeDelivery(1000);
    qint64 smallTrips = 0, largeTrips = 0;
    int smallRouted = 0, largeRouted = 0;
    MeasureSizes(
        state, 100, 1000, [&] { return Route(smallId, smallTrips, smallRouted); },
        [&] { return Route(largeId, largeTrips, largeRouted); });
    if (smallRouted != 100 || largeRouted != 1000)
        state.SkipWithError("not every HU was routed by a rule");
    const double runs = double(state.iterations());
    state.counters["trips_per_hu_100"] = double(smallTrips) / (2 * runs * 100);
    state.counters["trips_per_hu_1000"] = double(largeTrips) / (runs * 1000);
}

BENCHMARK(BM_AutoRoutePair)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9)->UseRealTime()
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    InitializeInterleaved(argc, argv);
    // Both warehouses exist before either run, so both runs see the same bins.
    makeDelivery(100);
    makeDelivery(1000);
    TMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::vector<TBenchGoal> goals;
    const std::string key = "BM_AutoRoutePair/";
    for (const auto &[n, side] : {std::pair<const char *, const char *>{"100", "small_s"}, {"1000", "large_s"}}) {
        const std::string at = std::string(" at ") + n + " HUs";
        goals.push_back({"round trips per HU" + at, TGoalCompare::AtMost, 12});
        reporter.Figure("HUs per second" + at, std::stod(n) / reporter.Counter(key, side));
        reporter.Figure("round trips per HU" + at, reporter.Counter(key, std::string("trips_per_hu_") + n));
    }
    reporter.Figure("cost per HU, 1,000 / 100", reporter.Counter(key, "cost_ratio"));
    goals.push_back({"cost per HU, 1,000 / 100", TGoalCompare::AtMost, 1.25});
    const int status = reporter.Finish("bench_receiving", goals);
    benchmark::Shutdown();
    return status;
}
