/*
 * Tests the port clock through an injected counter read in nanoseconds: ticks in milliseconds,
 * microseconds, and the conversion formula.
 */
#include "port/time/port_time.h"

#include <gtest/gtest.h>

namespace {

int64_t g_fakeCounter = 0;
int64_t fakeCounter() { return g_fakeCounter; }

class PortTime : public ::testing::Test {
protected:
    void SetUp() override {
        g_fakeCounter = 987654321012345; // about 11 days of uptime, in nanoseconds
        setPerformanceCounterSource(fakeCounter);
        // Takes the current fake counter as the base, so ticks start at 0.
        readTimeBase();
    }
    void TearDown() override { setPerformanceCounterSource(nullptr); }
};

TEST_F(PortTime, TickCountStartsAtZeroAndGrowsAThousandPerSecond) {
    EXPECT_EQ(getTickCount(), 0);
    g_fakeCounter += 999999999;
    // 999,999,999 ns is one nanosecond short of a second and truncates to 999 ms.
    EXPECT_EQ(getTickCount(), 999);
    g_fakeCounter += 1;
    EXPECT_EQ(getTickCount(), 1000);
    g_fakeCounter += 1000000000;
    EXPECT_EQ(getTickCount(), 2000);
}

TEST_F(PortTime, MicrosecondsStayExactFarPastTheSixtyFourBitProduct) {
    struct { int64_t seconds; } spans[] = {{3 * 3600}, {30 * 86400}, {400 * 86400}};
    int64_t base = g_fakeCounter;
    for (auto s : spans) {
        // 400 days is about 3.46e16 ns; multiplied by a million that would exceed 64 bits, yet the
        // result must stay exact.
        g_fakeCounter = base + s.seconds * 1000000000 + 1999; // plus 1.999 us, truncated
        EXPECT_EQ(portMicroseconds(), s.seconds * 1000000 + 1) << s.seconds << " s";
        EXPECT_EQ(getTickCount(), s.seconds * 1000) << s.seconds << " s";
    }
}

TEST(PortTimeFormula, TruncatesAndHandlesOtherFrequencies) {
    // A 10 MHz counter (Windows' usual) and a counter behind its base.
    EXPECT_EQ(counterToMicroseconds(1000 + 25, 1000, 10000000), 2);
    EXPECT_EQ(counterToMicroseconds(10000000LL * 86400 * 30, 0, 10000000), 86400LL * 30 * 1000000);
    EXPECT_EQ(counterToMicroseconds(0, 3000, 1000000000), -3);
    // A zero frequency yields 0 instead of a division by zero.
    EXPECT_EQ(counterToMicroseconds(5, 0, 0), 0);
}

TEST(PortTimeClock, RealCounterNeverGoesBackward) {
    readTimeBase();
    int64_t last = portMicroseconds();
    EXPECT_GE(last, 0);
    for (int i = 0; i < 1000; ++i) {
        int64_t now = portMicroseconds();
        EXPECT_GE(now, last);
        last = now;
    }
}

} // namespace
