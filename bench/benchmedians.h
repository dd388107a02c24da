#pragma once
// The medians of a run, kept so the ratios can be printed after the table.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

struct TBenchMedian
{
    double Real = 0;    // in the run's time unit
    double CPU = 0;     // in the run's time unit
    double Seconds = 0; // real time
    std::map<std::string, double> Counters;
};

// Keyed "function/args" ("BM_Open/" without arguments).
class TMedianReporter : public benchmark::ConsoleReporter
{
public:
    TMedianReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.aggregate_name == "median") {
                TBenchMedian &m = Medians[run.run_name.function_name + "/" + run.run_name.args];
                m.Real = run.GetAdjustedRealTime();
                m.CPU = run.GetAdjustedCPUTime();
                m.Seconds = m.Real / benchmark::GetTimeUnitMultiplier(run.time_unit);
                for (const auto &[name, counter] : run.counters)
                    m.Counters[name] = counter;
            }
        ConsoleReporter::ReportRuns(runs);
    }
    bool Has(const std::string &key) const { return Medians.count(key) > 0; }
    const TBenchMedian &operator[](const std::string &key) const { return Medians.at(key); }
    std::map<std::string, TBenchMedian> Medians;
};

// Initialises the library with random interleaving of the repetitions, so a busy moment
// of the machine hits the compared sides alike.
inline void InitializeInterleaved(int argc, char **argv)
{
    static std::vector<char *> args;
    args.assign(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
}
