#pragma once
// Two sides of a ratio run back to back in each repetition, which goes first alternating,
// each side's thread CPU and wall time taken on its own. The goal is the median of the
// per-pair ratios, so a busy phase of the machine falls on both sides of a pair; separate
// medians of two benchmarks could come from different phases.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <string>

inline double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The wall seconds the work takes.
template <class Work> double WallSeconds(Work &&work)
{
    const auto started = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// One side of a pair: its thread CPU and wall seconds.
struct TSide
{
    double cpu = 0, real = 0;
};
struct TPairSides
{
    TSide layer, bare;
};

// Runs the two sides back to back, the bare one first when asked, each timed on its own.
template <class Layer, class Bare> TPairSides MeasurePair(bool bareFirst, Layer &&layerSide, Bare &&bareSide)
{
    TPairSides sides;
    auto measure = [&](bool throughLayer) {
        TSide &side = throughLayer ? sides.layer : sides.bare;
        const double cpu = ThreadCpuSeconds();
        side.real = WallSeconds([&] {
            if (throughLayer)
                layerSide();
            else
                bareSide();
        });
        side.cpu = ThreadCpuSeconds() - cpu;
    };
    measure(!bareFirst);
    measure(bareFirst);
    return sides;
}

// A pair's ratios and each side's CPU per unit (a read, a statement) in the given scale.
inline void ReportPair(benchmark::State &state, const TPairSides &p, int units, double scale, const char *unitName)
{
    state.counters[std::string("layer_cpu_") + unitName] = p.layer.cpu * scale / units;
    state.counters[std::string("bare_cpu_") + unitName] = p.bare.cpu * scale / units;
    state.counters[std::string("layer_real_") + unitName] = p.layer.real * scale / units;
    state.counters[std::string("bare_real_") + unitName] = p.bare.real * scale / units;
    state.counters["cpu_ratio"] = p.bare.cpu > 0 ? p.layer.cpu / p.bare.cpu : NAN;
    state.counters["real_ratio"] = p.bare.real > 0 ? p.layer.real / p.bare.real : NAN;
}

// A cost per item at two sizes measured in one run: each repetition runs the small size,
// the large one and the small one again (each returning its wall seconds), so a busy phase
// falls on both sides. Counters: each size's mean seconds (small_s, large_s) and the cost
// per item at the large size over the small one's (cost_ratio).
template <class Small, class Large>
void MeasureSizes(benchmark::State &state, double smallItems, double largeItems, Small &&smallRun, Large &&largeRun)
{
    double small = 0, large = 0;
    for (auto _ : state) {
        small += smallRun();
        large += largeRun();
        small += smallRun();
    }
    const double runs = double(state.iterations());
    state.counters["small_s"] = small / (2 * runs);
    state.counters["large_s"] = large / runs;
    state.counters["cost_ratio"] = (large / runs / largeItems) / (small / (2 * runs) / smallItems);
}
