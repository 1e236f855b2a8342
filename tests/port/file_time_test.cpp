/*
 * Checks that fileTimeToLocalTime turns a count of 100-nanosecond units since 1 January 1970 into
 * calendar fields under UTC.
 */
#include "port/file/file_time.h"
#include "tests/support/testing/temp_install.h"

#include <gtest/gtest.h>

namespace {

TEST(FileTime, ConvertsHundredNanosecondUnitsToLocalTime) {
    testsupport::TempInstall t; // TZ=UTC
    struct Case {
        uint64_t time;
        WINEMU::CalendarTime expected;
    };
    // 86400 seconds times 10^7 units per second.
    constexpr uint64_t kDay = 864000000000ull;
    // 0 is Thursday 1 January, day of week 4. The third case adds 37230000000 units (3723 s = 1 h
    // 2 min 3 s) and 1234567 units (123.4567 ms), which come out as 123 milliseconds.
    const Case cases[] = {
        {kDay, {1970, 1, 5, 2, 0, 0, 0, 0}}, // Friday 2 January 1970
        {0, {1970, 1, 4, 1, 0, 0, 0, 0}},
        {kDay + 37230000000ull + 1234567, {1970, 1, 5, 2, 1, 2, 3, 123}},
        {1907757045ull * 10000000ull, {2030, 6, 6, 15, 12, 30, 45, 0}}, // Saturday
    };
    for (const auto& c : cases) {
        WINEMU::CalendarTime got;
        ASSERT_EQ(WINEMU::fileTimeToLocalTime(c.time, &got), 1);
        EXPECT_EQ(got.year, c.expected.year) << c.time;
        EXPECT_EQ(got.month, c.expected.month) << c.time;
        EXPECT_EQ(got.dayOfWeek, c.expected.dayOfWeek) << c.time;
        EXPECT_EQ(got.day, c.expected.day) << c.time;
        EXPECT_EQ(got.hour, c.expected.hour) << c.time;
        EXPECT_EQ(got.minute, c.expected.minute) << c.time;
        EXPECT_EQ(got.second, c.expected.second) << c.time;
        EXPECT_EQ(got.millisecond, c.expected.millisecond) << c.time;
    }
}

} // namespace
