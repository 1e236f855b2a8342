// The interim disk error screen: a quit while it shows ends the process with status 1, so
// that a failed read is never reported as success.
#include "frontend/disk_error_screen.h"
#include "port/running_flag.h"

#include <gtest/gtest.h>

namespace {

TEST(DiskErrorScreenDeathTest, AQuitEndsTheProcessWithStatusOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            runningFlag = 0;
            runDiskErrorScreen();
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(
        {
            runningFlag = 0;
            waitAfterDiscError();
        },
        ::testing::ExitedWithCode(1), "");
}

} // namespace
