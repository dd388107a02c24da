// The fair share of the enhanced allocation: (lines, units) = (50, 500), (500, 5,000) and
// (2,000, 20,000) shared out unit by unit over lines of 20 products that together ask
// for more than there is, the production ordering against the literal re-sort after
// every unit (which is units x lines squared and runs once at the largest size).
#include "benchmedians.h"

#include <benchmark/benchmark.h>

#include "orders/allocation/uAllocationRun.h"
#include "orders/allocation/uEnhancedPlan.h"

#include <QCoreApplication>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kProducts = 20;

// The lines and their items, every item with its share of the units.
std::pair<std::vector<OrderLineRecord>, std::vector<UniqueItemRecord>> Task(int lineCount, int units)
{
    std::mt19937 random(2026);
    std::vector<OrderLineRecord> lines;
    for (int i = 0; i < lineCount; ++i) {
        OrderLineRecord l;
        l.OrderID = 1 + i / 4;
        l.OrderLineID = 1 + i;
        l.CustomerID = 1;
        l.ProductID = 1 + int(random() % kProducts);
        l.Outstanding = l.QTYRequested = 5 + int(random() % 20);
        lines.push_back(l);
    }
    std::vector<UniqueItemRecord> items;
    for (int p = 1; p <= kProducts; ++p) {
        UniqueItemRecord u;
        u.ProductID = p;
        u.CustomerID = 1;
        for (const OrderLineRecord &l : lines)
            if (l.ProductID == p)
                u.TotalNeededQTY += l.QTYRequested;
        u.AvailableAtStart = u.TotalAvailableQTY = units / kProducts;
        items.push_back(u);
    }
    return {lines, items};
}

// One share-out of a fresh copy of the task per iteration.
template <class Share>
void ShareOutOnce(benchmark::State &state, Share share)
{
    const auto [lines, items] = Task(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<OrderLineRecord> l = lines;
        std::vector<UniqueItemRecord> u = items;
        state.ResumeTiming();
        share(l, u);
        benchmark::DoNotOptimize(l.data());
    }
}

void BM_FairShare(benchmark::State &state)
{
    ShareOutOnce(state, [](auto &l, auto &u) { AssignFairShare(l, u, false, false, {}); });
}

void BM_FairShareReference(benchmark::State &state)
{
    ShareOutOnce(state, [](auto &l, auto &u) { AssignFairShareReference(l, u, false, false); });
}

BENCHMARK(BM_FairShare)
    ->Args({50, 500})
    ->Args({500, 5000})
    ->Args({2000, 20000})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FairShareReference)
    ->Args({50, 500})
    ->Args({500, 5000})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FairShareReference)
    ->Args({2000, 20000})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    InitializeInterleaved(argc, argv);
    TMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::vector<TBenchGoal> goals{
        // Against the literal rule on the same lines, not in milliseconds.
        {"literal / production, 500 lines, 5,000 units", TGoalCompare::AtLeast, 20},
        {"literal / production, 2,000 lines, 20,000 units", TGoalCompare::AtLeast, 400},
    };
    for (const char *args : {"50/500", "500/5000", "2000/20000"}) {
        const std::string size = args;
        const std::string label = size == "50/500"     ? "50 lines, 500 units"
                                  : size == "500/5000" ? "500 lines, 5,000 units"
                                                       : "2,000 lines, 20,000 units";
        const std::string production = "BM_FairShare/" + size, reference = "BM_FairShareReference/" + size;
        if (reporter.Has(production))
            reporter.Figure("fair share, " + label + ", ms", reporter[production].Seconds * 1000);
        if (reporter.Has(reference))
            reporter.Figure("literal passes, " + label + ", ms", reporter[reference].Seconds * 1000);
        if (reporter.Has(production, reference) && reporter[production].Seconds > 0)
            reporter.Figure("literal / production, " + label,
                            reporter[reference].Seconds / reporter[production].Seconds);
    }
    const int status = reporter.Finish("bench_fairshare", goals);
    benchmark::Shutdown();
    return status;
}
