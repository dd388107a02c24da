// The bin age report over a building of 5,000 bins with 200,000 movements into and out of
// them. Prints bins per second and the server round trips of a run and per bin: the last
// movements of every bin are read in one statement, whatever the number of bins.
//
// Run by scripts/bench, or by hand against a server: ZARN5_TEST_PG="host=... port=... user=..." bench_binage
#include "benchdb.h"
#include "benchmedians.h"

#include <benchmark/benchmark.h>

#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "reports/workbook/uFlexCel.h"
#include "reports/workbook/uFlexCelReports.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <string>

namespace {

// The data and the per-bin figures share this count. An existing BENCHAGE building is reused as it
// stands, so a new value for either constant only takes effect in a database without one.
constexpr int kBins = 5000;
constexpr int kMovements = 200000;

// Returns the building's id, creating it only if its number is not found. main calls this before
// the benchmarks run, so later calls are a lookup.
int makeBuilding()
{
    const std::string found = testdb::scalar("select buildingid from buildings where buildingno = 'BENCHAGE'");
    if (!found.empty())
        return std::stoi(found);
    // Bins are addressed as first + offset, which relies on the sequence handing out consecutive
    // ids while the block runs. Movement 1000 goes from offset 7000 % 5000 = 2000 to 13000 % 5000
    // = 3000, with type 112 because 1000 divides by 5. As 7 and 13 share no factor with 5000,
    // every bin gets 40 movements out and 40 in.
    testdb::exec(R"SQL(
DO $$
DECLARE b int; a int; first int;
BEGIN
  SET LOCAL client_min_messages = warning;
  b := nextval('gen_buildingid'); INSERT INTO buildings (buildingid, buildingno) VALUES (b, 'BENCHAGE');
  a := nextval('gen_areaid'); INSERT INTO areas (areaid, areano, buildingid) VALUES (a, 'BENCHAGE' || a, b);
  first := nextval('gen_binid');
  INSERT INTO bins (binid, binno, areaid) VALUES (first, 'BA' || first, a);
  INSERT INTO bins (binid, binno, areaid)
    SELECT nextval('gen_binid'), 'BA' || currval('gen_binid'), a FROM generate_series(2, )SQL" + std::to_string(kBins) + R"SQL();
  INSERT INTO movements (trandate, trantypeid, tranuid, frombinid, tobinid, tranqty)
    SELECT timestamp '2026-01-01' + g * interval '1 minute', CASE WHEN g % 5 = 0 THEN 112 ELSE 110 END, 0,
           first + (g * 7) % )SQL" + std::to_string(kBins) + R"SQL(, first + (g * 13) % )SQL" + std::to_string(kBins) + R"SQL(, 1
      FROM generate_series(1, )SQL" + std::to_string(kMovements) + R"SQL() g;
END $$;
ANALYZE;
)SQL");
    return std::stoi(testdb::scalar("select buildingid from buildings where buildingno = 'BENCHAGE'"));
}

void BM_BinAge(benchmark::State &state)
{
    const int building = makeBuilding();
    TPgConnection db;
    ConfigureBenchConnection(db);
    db.Open();
    QTemporaryDir dir;
    // On Unix, Qt takes its temporary path from TMPDIR, so files written there land in a directory
    // that is removed when the function returns.
    qputenv("TMPDIR", dir.path().toUtf8());
    SetWorkbookOpener([](const QString &) {});
    qint64 trips = 0;
    for (auto _ : state) {
        TFlexCelReports report(db);
        auto query = report.SetupQuery();
        // Read after SetupQuery, so the setup's round trips are left out of the count although its
        // time is measured.
        const qint64 before = db.RoundTrips();
        if (!report.ReportBinAge(*query, building, 0, false)) {
            state.SkipWithError(report.LastError.toStdString().c_str());
            // SkipWithError does not end the loop by itself.
            break;
        }
        trips += db.RoundTrips() - before;
    }
    state.SetItemsProcessed(state.iterations() * kBins);
    state.counters["trips_per_run"] = double(trips) / double(std::max<qint64>(1, state.iterations()));
}

BENCHMARK(BM_BinAge)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    InitializeInterleaved(argc, argv);
    makeBuilding();
    TMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The registered name goes on after the slash with the iteration and repetition settings.
    const std::string key = "BM_BinAge/";
    if (reporter.Has(key)) {
        const TBenchMedian &m = reporter[key];
        reporter.Figure("bins per second", double(kBins) / m.Seconds);
        const auto trips = m.Counters.find("trips_per_run");
        if (trips != m.Counters.end()) {
            reporter.Figure("round trips per run", trips->second);
            // At 3 trips per run this gives 3 / 5000 = 0.0006.
            reporter.Figure("round trips per bin", trips->second / kBins);
        }
    }
    // The only goal is on round trips, which do not depend on the machine's speed; the rate is
    // just shown.
    const int status = reporter.Finish("bench_binage", {{"round trips per run", TGoalCompare::AtMost, 3}});
    benchmark::Shutdown();
    return status;
}
