#pragma once
// The port's time base: a performance-counter reading taken at start-up (time zero) and the
// counter's frequency. Every port time (microseconds, getTickCount) derives from them.
#include <cstdint>

// The counter: CLOCK_MONOTONIC in nanoseconds, frequency 1,000,000,000.
int64_t readPerformanceCounter();
int64_t performanceFrequency();

// Takes the time base (done once by start-up; tests may take it again).
void readTimeBase();

// (counter - base) * 1,000,000 / frequency, truncated. The product is formed in 128 bits:
// in 64 bits it overflows after about 2.6 hours of a nanosecond counter.
int64_t counterToMicroseconds(int64_t counter, int64_t base, int64_t frequency);

// Microseconds and milliseconds since the time base.
int64_t portMicroseconds();
int64_t getTickCount();

// Test hook: replaces the counter (null restores the clock).
using PerformanceCounterSource = int64_t (*)();
void setPerformanceCounterSource(PerformanceCounterSource source);
