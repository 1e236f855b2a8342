#pragma once
// Shared by the frame benchmarks: frames timed a set number per iteration, their times sorted
// into the statistics the benchmarks print (mean, median, p99, worst), and the counters
// every frame benchmark prints from them.
#include "bench/support/bench_timing.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace benchsupport {

// Frame times in seconds: how many, their total, mean, median, 99th percentile and worst
// (all 0 without frames).
struct FrameTimes {
    size_t count = 0;
    double total = 0, mean = 0, p50 = 0, p99 = 0, worst = 0;
};

inline FrameTimes frameTimes(std::vector<double> frames) {
    FrameTimes t;
    if (frames.empty()) return t;
    std::sort(frames.begin(), frames.end());
    for (double f : frames) t.total += f;
    t.count = frames.size();
    t.mean = t.total / double(t.count);
    const auto at = [&](double q) { return frames[size_t(double(t.count - 1) * q)]; };
    t.p50 = at(0.5);
    t.p99 = at(0.99);
    t.worst = frames.back();
    return t;
}

// `perIteration` calls of frame (it returns its seconds) in each iteration of the state; the
// times of every call.
template <class Frame>
std::vector<double> timeFrames(benchmark::State& state, int perIteration, Frame&& frame) {
    std::vector<double> frames;
    for (auto _ : state)
        for (int f = 0; f < perIteration; ++f) frames.push_back(frame());
    return frames;
}

// Counters frame_mean_us, frame_p99_us and frame_max_us.
inline void reportFrameTimes(benchmark::State& state, const FrameTimes& t) {
    state.counters["frame_mean_us"] = t.mean * 1e6;
    state.counters["frame_p99_us"] = t.p99 * 1e6;
    state.counters["frame_max_us"] = t.worst * 1e6;
}

// The frames against a budget of `budgetSeconds` a frame: frame_us, budget_us and
// frame_vs_budget (the mean frame over the budget) with the goal 1.
inline void reportFrameVsBudget(benchmark::State& state, const FrameTimes& t, double budgetSeconds) {
    reportRatio(state, double(t.count), PerUnit::Microseconds, "frame", t.total, "budget",
                budgetSeconds * double(t.count), 1.0);
}

} // namespace benchsupport
