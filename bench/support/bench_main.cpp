// The main of every benchmark program: Google Benchmark's run, then every ratio listed
// against its goal. A ratio is judged on its single run, or on the median when the run is
// repeated (--benchmark_repetitions). With --fail_on_missed_goal the program exits with 1
// when a ratio is above its goal; without it a miss is only listed (ctest's smoke runs time
// far too little for a ratio to mean anything).
#include <benchmark/benchmark.h>

#include "game/object_hooks.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#ifndef KRUX_BENCH_BUILD
#define KRUX_BENCH_BUILD "unknown"
#endif

namespace {

struct Judged {
    std::string benchmark;
    std::string ratio;
    double value;
    double goal;
};

class GoalReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal: logs stay plain text.
    GoalReporter() : ConsoleReporter(isatty(1) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool judged = run.run_type == Run::RT_Aggregate ? run.aggregate_name == "median"
                                                                  : run.repetitions <= 1;
            if (!judged) continue;
            const auto goal = run.counters.find("goal");
            if (goal == run.counters.end()) continue;
            for (const auto& [name, counter] : run.counters)
                if (name.find("_vs_") != std::string::npos)
                    judged_.push_back({run.benchmark_name(), name, counter.value, goal->second.value});
        }
    }

    // Prints the list; true when every ratio is within its goal.
    bool listGoals() const {
        if (judged_.empty()) return true;
        bool met = true;
        std::printf("\nRatios (ours over the reference's time for the same work; goal = the most "
                    "it may be):\n");
        for (const Judged& j : judged_) {
            const bool ok = j.value <= j.goal;
            met = met && ok;
            std::printf("  %-52s %-34s %9.3f  goal <= %-7g %s\n", j.benchmark.c_str(),
                        j.ratio.c_str(), j.value, j.goal, ok ? "met" : "MISSED");
        }
        return met;
    }

private:
    std::vector<Judged> judged_;
};

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one.empty() ? "unknown" : one + " " + five + " " + fifteen;
}

} // namespace

int main(int argc, char** argv) {
    bool failOnMiss = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--fail_on_missed_goal") == 0)
            failOnMiss = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The object model calls up into the game as in the game's start-up.
    installObjectHooks();
    benchmark::AddCustomContext("krux_build", KRUX_BENCH_BUILD);
    // Debian ships only this build of the library. Its timing loop is the one inlined from
    // the header; every ratio here times both sides itself inside one iteration, so the
    // library's own code is in neither side.
    benchmark::AddCustomContext("benchmark_library",
                                "Debian libbenchmark 1.7.1, built as debug (see the warning)");
    benchmark::AddCustomContext("load_average_at_start", loadAverage());
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const bool met = reporter.listGoals();
    return failOnMiss && !met ? 1 : 0;
}
