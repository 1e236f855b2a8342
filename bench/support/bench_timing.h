#pragma once
// Timing helpers of the benchmarks: one call timed, and two timings of the same run reported
// as a ratio with its goal.
//
// Every ratio is ours over the reference's time for the same work (1 = as fast, below 1 =
// faster), named "<ours>_vs_<reference>", and comes with a "goal" counter: the most the ratio
// may be. bench_main lists every ratio against its goal after the run and marks a miss.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

template <class F> double benchSeconds(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The unit the per-unit counters are printed in.
enum class PerUnit { Nanoseconds, Microseconds, Milliseconds };

inline const char* perUnitSuffix(PerUnit unit) {
    switch (unit) {
    case PerUnit::Nanoseconds: return "_ns";
    case PerUnit::Microseconds: return "_us";
    case PerUnit::Milliseconds: return "_ms";
    }
    return "";
}

inline double perUnitScale(PerUnit unit) {
    switch (unit) {
    case PerUnit::Nanoseconds: return 1e9;
    case PerUnit::Microseconds: return 1e6;
    case PerUnit::Milliseconds: return 1e3;
    }
    return 1;
}

// Two timings of the same run (seconds in total over `units` units of work): counters
// "<ours><unit>" and "<reference><unit>" per unit, "<ours>_vs_<reference>" = ours / reference,
// and "goal". A benchmark reports one ratio.
inline void reportRatio(benchmark::State& state, double units, PerUnit unit, const char* ours,
                        double oursSeconds, const char* reference, double referenceSeconds,
                        double goal) {
    const double scale = perUnitScale(unit) / (units > 0 ? units : 1);
    state.counters[std::string(ours) + perUnitSuffix(unit)] = oursSeconds * scale;
    state.counters[std::string(reference) + perUnitSuffix(unit)] = referenceSeconds * scale;
    state.counters[std::string(ours) + "_vs_" + reference] =
        referenceSeconds > 0 ? oursSeconds / referenceSeconds : 0;
    state.counters["goal"] = goal;
}
