#pragma once
// Times one call, for benchmarks that report two measurements of the same run as a ratio.
#include <benchmark/benchmark.h>

#include <chrono>

template <class F> double benchSeconds(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Counters for two timings of the same run, each per unit of work (scale 1e6: microseconds,
// 1e9: nanoseconds), and "ratio", ours over the other's.
inline void reportRatio(benchmark::State& state, double units, double scale, const char* oursName,
                        double ours, const char* otherName, double other) {
    state.counters[oursName] = ours * scale / units;
    state.counters[otherName] = other * scale / units;
    state.counters["ratio"] = other > 0 ? ours / other : 0;
}
