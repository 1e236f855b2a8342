/*
 * Produces port time as microseconds elapsed since a stored counter reading. readTimeBase stores
 * the current counter in g_base, and portMicroseconds converts later readings against it at
 * nanosecond frequency. A source installed with setPerformanceCounterSource replaces the monotonic
 * clock for both.
 */
#include "port/time/port_time.h"

#include <atomic>
#include <time.h>

namespace {

constexpr int64_t kNanosecondsPerSecond = 1000000000;

std::atomic<PerformanceCounterSource> g_source{nullptr};
std::atomic<int64_t> g_base{0};

int64_t monotonicNanoseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * kNanosecondsPerSecond + ts.tv_nsec;
}

} // namespace

int64_t readPerformanceCounter() {
    PerformanceCounterSource source = g_source.load();
    return source ? source() : monotonicNanoseconds();
}

int64_t performanceFrequency() { return kNanosecondsPerSecond; }

void readTimeBase() { g_base.store(readPerformanceCounter()); }

int64_t counterToMicroseconds(int64_t counter, int64_t base, int64_t frequency) {
    if (frequency <= 0) return 0;
    // Example: a counter 1,500,000,000 above the base gives 1,500,000,000,000,000 / 1,000,000,000
    // = 1,500,000 microseconds.
    __int128 product = (__int128(counter) - base) * 1000000;
    return int64_t(product / frequency);
}

int64_t portMicroseconds() {
    return counterToMicroseconds(readPerformanceCounter(), g_base.load(), performanceFrequency());
}

int64_t getTickCount() { return portMicroseconds() / 1000; }

void setPerformanceCounterSource(PerformanceCounterSource source) { g_source.store(source); }
