#pragma once
// Times one call, for benchmarks that report two measurements of the same run as a ratio.
#include <chrono>

template <class F> double benchSeconds(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
