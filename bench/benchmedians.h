#pragma once
// The medians of a run, kept so the ratios can be worked out after the table, and the
// speed goals of a benchmark as data: each binary names its figures, the reporter puts
// them beside their goals and says whether every goal holds.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

struct TBenchMedian
{
    double Real = 0;    // in the run's time unit
    double CPU = 0;     // in the run's time unit
    double Seconds = 0; // real time
    double CPUSeconds = 0;
    std::map<std::string, double> Counters;
};

enum class TGoalCompare { AtMost, AtLeast };

// A goal on one figure: "figure <= limit" or "figure >= limit".
struct TBenchGoal
{
    std::string Figure;
    TGoalCompare Compare;
    double Limit;
};

// Keyed "function/args" ("BM_Open/" without arguments).
class TMedianReporter : public benchmark::ConsoleReporter
{
public:
    TMedianReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            // A benchmark run once (where its spread allows) is its own median.
            if ((run.aggregate_name == "median" || (run.repetitions <= 1 && run.aggregate_name.empty())) &&
                !run.error_occurred) {
                TBenchMedian &m = Medians[run.run_name.function_name + "/" + run.run_name.args];
                m.Real = run.GetAdjustedRealTime();
                m.CPU = run.GetAdjustedCPUTime();
                m.Seconds = m.Real / benchmark::GetTimeUnitMultiplier(run.time_unit);
                m.CPUSeconds = m.CPU / benchmark::GetTimeUnitMultiplier(run.time_unit);
                for (const auto &[name, counter] : run.counters)
                    m.Counters[name] = counter;
            }
        ConsoleReporter::ReportRuns(runs);
    }
    bool Has(const std::string &key) const { return Medians.count(key) > 0; }
    // A benchmark's median counter; NaN (never holds) when either is missing.
    double Counter(const std::string &key, const std::string &name) const
    {
        const auto m = Medians.find(key);
        if (m == Medians.end())
            return NAN;
        const auto c = m->second.Counters.find(name);
        return c == m->second.Counters.end() ? NAN : c->second;
    }
    bool Has(const std::string &a, const std::string &b) const { return Has(a) && Has(b); }
    const TBenchMedian &operator[](const std::string &key) const { return Medians.at(key); }
    std::map<std::string, TBenchMedian> Medians;

    // A measured figure. Figures that no goal names are shown as they are.
    void Figure(const std::string &name, double value) { FFigures.push_back({name, value}); }

    // Prints every goal beside its figure (a goal whose figure was not measured is short)
    // and appends the same rows, tab-separated, to the file ZARN5_BENCH_RESULTS names:
    // benchmark, figure, goal, value, "holds" / "short" / "-".
    // Returns the exit status: 0 when every goal holds.
    int Finish(const std::string &benchName, const std::vector<TBenchGoal> &goals) const
    {
        struct Row
        {
            std::string figure, goal, value, verdict;
        };
        std::vector<Row> rows;
        bool allHold = true;
        std::vector<bool> used(FFigures.size(), false);
        for (const TBenchGoal &g : goals) {
            Row row{g.Figure, (g.Compare == TGoalCompare::AtMost ? "<= " : ">= ") + number(g.Limit), "-", "short"};
            for (size_t i = 0; i < FFigures.size(); ++i)
                if (FFigures[i].first == g.Figure) {
                    used[i] = true;
                    const double v = FFigures[i].second;
                    row.value = number(v);
                    const bool holds = std::isfinite(v) &&
                                       (g.Compare == TGoalCompare::AtMost ? v <= g.Limit : v >= g.Limit);
                    row.verdict = holds ? "holds" : "short";
                    break;
                }
            allHold = allHold && row.verdict == "holds";
            rows.push_back(row);
        }
        for (size_t i = 0; i < FFigures.size(); ++i)
            if (!used[i])
                rows.push_back({FFigures[i].first, "-", number(FFigures[i].second), "-"});

        std::printf("\n%-52s %-12s %12s  %s\n", "figure", "goal", "measured", "");
        for (const Row &r : rows)
            std::printf("%-52s %-12s %12s  %s\n", r.figure.c_str(), r.goal.c_str(), r.value.c_str(),
                        r.verdict.c_str());
        std::fflush(stdout);
        if (const char *path = std::getenv("ZARN5_BENCH_RESULTS"); path && *path)
            if (FILE *f = std::fopen(path, "a")) {
                for (const Row &r : rows)
                    std::fprintf(f, "%s\t%s\t%s\t%s\t%s\n", benchName.c_str(), r.figure.c_str(), r.goal.c_str(),
                                 r.value.c_str(), r.verdict.c_str());
                std::fclose(f);
            }
        return allHold ? 0 : 1;
    }

private:
    static std::string number(double v)
    {
        if (!std::isfinite(v))
            return "-";
        char buf[32];
        const double a = std::fabs(v);
        std::snprintf(buf, sizeof buf, a >= 1000 ? "%.0f" : a >= 100 ? "%.1f" : "%.3f", v);
        return buf;
    }

    std::vector<std::pair<std::string, double>> FFigures;
};

// A ratio of two medians; NaN (never holds) when either side is missing.
inline double MedianRatio(const TMedianReporter &r, const std::string &a, const std::string &b, bool cpu = false)
{
    if (!r.Has(a, b))
        return NAN;
    return cpu ? r[a].CPU / r[b].CPU : r[a].Real / r[b].Real;
}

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
