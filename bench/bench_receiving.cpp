// Auto-routing one delivery of 100 and of 1,000 HUs in a warehouse of 2,000 bulk bins
// per delivery: half of the HUs of 20 items with a pick unit (PICKING resolves), half of
// 20 items without one (PICKING fails, BULK takes an empty putaway bin). Each run is rolled back. Prints HUs per second, the server round trips
// per HU counted by the connection, and the cost per HU at 1,000 against 100.
//
// Run by scripts/bench, or by hand against a server: ZARN5_TEST_PG="host=... port=... user=..." bench_receiving
#include "benchdb.h"
#include "benchmedians.h"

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

void BM_AutoRoute(benchmark::State &state)
{
    const int n = int(state.range(0));
    const int deliveryId = makeDelivery(n);
    TPgConnection db;
    ConfigureBenchConnection(db);
    db.Open();
    TCore core(&db);
    core.User().FUID = 0;
    TPgQuery query(&db, nullptr);
    qint64 trips = 0;
    int routed = 0;
    for (auto _ : state) {
        // Every run rolls back its routes and HU changes: their dead rows are cleared
        // before the next run, so each run of either size searches the same tables.
        state.PauseTiming();
        testdb::exec("vacuum huroute, huheader, huline");
        state.ResumeTiming();
        db.StartTransaction();
        const qint64 before = db.RoundTrips();
        TCAutoRoute engine(core, query);
        engine.Load(deliveryId);
        engine.Run(false);
        trips += db.RoundTrips() - before;
        routed = engine.Counters().SuccessRouted;
        db.Rollback();
    }
    if (routed != n)
        state.SkipWithError("not every HU was routed by a rule");
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["trips_per_hu"] = double(trips) / double(state.iterations() * n);
}

// Fixed counts: most of a repetition is the server's, so the library's half a second of
// client CPU would take several rounds of the larger one.
BENCHMARK(BM_AutoRoute)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_AutoRoute)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9)->ReportAggregatesOnly(true);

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
    const auto key = [](const char *n) { return std::string("BM_AutoRoute/") + n; };
    std::vector<TBenchGoal> goals;
    for (const char *n : {"100", "1000"}) {
        const std::string at = std::string(" at ") + n + " HUs";
        goals.push_back({"round trips per HU" + at, TGoalCompare::AtMost, 12});
        if (!reporter.Has(key(n)))
            continue;
        const TBenchMedian &m = reporter[key(n)];
        reporter.Figure("HUs per second" + at, std::stod(n) / m.Seconds);
        const auto trips = m.Counters.find("trips_per_hu");
        if (trips != m.Counters.end())
            reporter.Figure("round trips per HU" + at, trips->second);
    }
    if (reporter.Has(key("100"), key("1000")))
        reporter.Figure("cost per HU, 1,000 / 100",
                        (reporter[key("1000")].Seconds / 1000.0) / (reporter[key("100")].Seconds / 100.0));
    goals.push_back({"cost per HU, 1,000 / 100", TGoalCompare::AtMost, 1.25});
    const int status = reporter.Finish("bench_receiving", goals);
    benchmark::Shutdown();
    return status;
}
