// A main for the benchmarks whose goals are ratios: the usual console output, then one line per
// goal with the figure, the anchor measured in the same run, their ratio and the limit. Figures
// are CPU time per iteration (the benchmarks are single-threaded; on a shared machine wall time
// also counts the time other processes held the core); with repetitions, the median.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace benchratio {

// The thread's CPU clock, for two things timed in turn within one benchmark.
inline uint64_t ThreadCpuNs()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_nsec);
}

struct Goal {
    std::string figure;  // benchmark name (without aggregate suffix)
    std::string anchor;
    double limit;  // the figure may take at most limit x the anchor; 0: no goal, only the ratio
    std::string what;
};

// Console output as usual, and every run's time per iteration kept by name.
class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const std::string name = r.run_name.str();
            const double ns = r.GetAdjustedCPUTime() * Scale(r.time_unit);
            auto& into = r.run_type == Run::RT_Aggregate ? medians : singles;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
            into[name] = ns;
            // Counters in nanoseconds (a benchmark that times two things side by side) under
            // "name:counter".
            for (const auto& c : r.counters) into[name + ":" + c.first] = c.second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // ns per iteration (or the counter "name:counter"), the median when there were repetitions;
    // negative when not run.
    double Get(const std::string& name) const
    {
        auto m = medians.find(name);
        if (m != medians.end()) return m->second;
        auto s = singles.find(name);
        return s == singles.end() ? -1.0 : s->second;
    }

private:
    static double Scale(benchmark::TimeUnit u)
    {
        switch (u) {
        case benchmark::kSecond: return 1e9;
        case benchmark::kMillisecond: return 1e6;
        case benchmark::kMicrosecond: return 1e3;
        default: return 1.0;
        }
    }
    std::map<std::string, double> medians, singles;
};

inline void PrintGoals(const Collector& c, const std::vector<Goal>& goals)
{
    if (goals.empty()) return;
    std::printf("\n%-58s %12s %12s %8s %7s\n", "goal (figure / anchor)", "figure", "anchor", "ratio", "limit");
    for (const Goal& g : goals) {
        const double f = c.Get(g.figure), a = c.Get(g.anchor);
        if (f < 0 || a <= 0) {
            std::printf("%-58s %12s %12s %8s %7.2f  not run\n", g.what.c_str(), "-", "-", "-", g.limit);
            continue;
        }
        const double ratio = f / a;
        if (g.limit <= 0) {
            std::printf("%-58s %10.2fus %10.2fus %8.3f %7s\n", g.what.c_str(), f / 1e3, a / 1e3, ratio, "-");
            continue;
        }
        std::printf("%-58s %10.2fus %10.2fus %8.3f %7.2f  %s\n", g.what.c_str(), f / 1e3, a / 1e3, ratio, g.limit,
                    ratio <= g.limit ? "met" : "NOT MET");
    }
}

// A goal that is a rate of its own, with no anchor: a benchmark's items per second (its
// SetItemsProcessed) against a floor.
struct RateGoal {
    std::string figure;  // benchmark name
    double minimum;      // items per second at least
    std::string what;
};

inline void PrintRateGoals(const Collector& c, const std::vector<RateGoal>& goals)
{
    if (goals.empty()) return;
    std::printf("\n%-58s %12s %12s\n", "goal (items per second)", "figure", "limit");
    for (const RateGoal& g : goals) {
        const double rate = c.Get(g.figure + ":items_per_second");
        if (rate < 0) {
            std::printf("%-58s %12s %10.2fM/s  not run\n", g.what.c_str(), "-", g.minimum / 1e6);
            continue;
        }
        std::printf("%-58s %10.2fM/s %10.2fM/s  %s\n", g.what.c_str(), rate / 1e6, g.minimum / 1e6,
                    rate >= g.minimum ? "met" : "NOT MET");
    }
}

inline int Main(int argc, char** argv, const std::vector<Goal>& goals, const std::vector<RateGoal>& rates = {})
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    PrintGoals(collector, goals);
    PrintRateGoals(collector, rates);
    benchmark::Shutdown();
    return 0;
}

}  // namespace benchratio
