// Auto-assigns 200, 2,000 and 200 items again in each repetition into a site of 5,000
// free bins and prints the ratio of the time per item (the median of the repetitions'):
// it stays near 1 while each item's free-bin search starts after the bins filled before
// it instead of walking them again. The bins are freed again between
// runs, untimed.
//
// Run by scripts/bench, or by hand against a server: ZARN5_TEST_PG="host=... port=... user=..." bench_setup
#include "benchdb.h"
#include "benchmedians.h"
#include "benchpair.h"

#include <benchmark/benchmark.h>

#include "core/business/uCore.h"
#include "platform/db/pgconnection.h"
#include "platform/db/pgquery.h"
#include "setup/bins/uBinMaintenance.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

#include <cstdio>
#include <map>

namespace {

constexpr int kBins = 5000;
constexpr int kItems = 2000;


// One building and area with the bins, one client's customer with the items, once.
const QList<int> &items()
{
    static QList<int> ids;
    if (!ids.isEmpty())
        return ids;
    testdb::exec("insert into buildings (buildingid, buildingno, buildingdesc) values (98001, 'BAA', 'Bench')");
    testdb::exec("insert into areas (areaid, areano, areadesc, buildingid) values (98011, 'BAA1', 'Bench', 98001)");
    testdb::exec("insert into dimensions (dimensionid, dimensioncode, dimlength, dimwidth, dimheight, dimcube, "
                 "dimtypebin) values (98021, 'BAADIM', 1000, 1000, 1000, 1.0, 1)");
    testdb::exec("insert into bins (binid, binno, areaid, bindimid, statusid) select 980000 + g, "
                 "'BAA' || lpad(g::text, 5, '0'), 98011, 98021, 1700 from generate_series(1, " +
                 std::to_string(kBins) + ") g");
    testdb::exec("insert into clients (clientid, clientno, clientname, clientdesc) values (98031, 'BAAC', 'Bench', "
                 "'Bench')");
    testdb::exec("insert into customers (customerid, clientid, customerno, customerdesc) values (98041, 98031, "
                 "'BAAK', 'Bench')");
    testdb::exec("insert into productmaster (productid, styleno, colourdesc, sizedesc, skuno, productcube) select "
                 "970000 + g, 'BAAS', 'Red', lpad(g::text, 5, '0'), 'BAA-' || g, 0.2 from generate_series(1, " +
                 std::to_string(kItems) + ") g");
    testdb::exec("insert into items (itemid, productid, customerid) select 970000 + g, 970000 + g, 98041 "
                 "from generate_series(1, " + std::to_string(kItems) + ") g");
    testdb::exec("analyze");
    for (int i = 1; i <= kItems; ++i)
        ids << 970000 + i;
    return ids;
}

void freeBins()
{
    testdb::exec("update bins set rplitemid = null, rplmaxqty = null where binid between 980001 and 989999 "
                 "and rplitemid is not null");
    testdb::exec("delete from bins_history where binid between 980001 and 989999");
    testdb::exec("vacuum analyze bins");
    testdb::exec("vacuum analyze bins_history");
}

// Each repetition assigns 200 items, then 2,000, then 200 again, each after the bins are
// freed, so a busy phase of the machine falls on both sides of the time per item.
void BM_AutoAssignPair(benchmark::State &state)
{
    const QList<int> all = items();
    TPgConnection db;
    ConfigureBenchConnection(db);
    db.Open();
    TCore core(&db);
    core.User().FUID = 1;
    auto assign = [&](int count) {
        freeBins();
        const QList<int> run = all.mid(0, count);
        return WallSeconds([&] {
            const TPickFaceAutoAssignCounts counts = TCBinMaintenance(core, core.Query()).AutoAssign(run, "BAA00001");
            if (counts.Now != count)
                state.SkipWithError("not every item was assigned");
        });
    };
    MeasureSizes(state, 200, 2000, [&] { return assign(200); }, [&] { return assign(2000); });
}

BENCHMARK(BM_AutoAssignPair)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime()
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    InitializeInterleaved(argc, argv);
    TMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string key = "BM_AutoAssignPair/";
    reporter.Figure("time per item, 2,000 / 200", reporter.Counter(key, "cost_ratio"));
    reporter.Figure("200 items, s", reporter.Counter(key, "small_s"));
    reporter.Figure("2,000 items, s", reporter.Counter(key, "large_s"));
    const int status = reporter.Finish("bench_setup", {{"time per item, 2,000 / 200", TGoalCompare::AtMost, 1.3}});
    benchmark::Shutdown();
    return status;
}
