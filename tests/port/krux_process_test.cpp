// The krux program tests' watcher: the processor time a run may use, from its input script.
#include "tests/port/krux_process.h"

#include <gtest/gtest.h>

namespace {

TEST(KruxProcessBudget, AFloorAndAShareForEachFramePartAndWaitOfTheScript) {
    const struct {
        const char* what;
        const char* script;
        double budget;
    } cases[] = {
        {"no script", "", 240},
        {"a script that does not parse", "12 key Nowhere down\n", 240},
        {"one part of 100 frames", "0 key W down\n100 key W up\n", 240 + 100 * 0.2},
        // Each part's frames count from its own start: the last frame of each, added up.
        {"two parts and a wait", "10 key W down\n30 key W up\nwait menu entered\n5 say shot menu\n",
         240 + 60 + (30 + 5) * 0.2},
        {"a wait with nothing after it", "0 say hello\nwait death menu opened\n", 240 + 60},
    };
    // ThreadSanitizer's program gets ten times as much.
#if defined(__SANITIZE_THREAD__)
    constexpr double scale = 10;
#else
    constexpr double scale = 1;
#endif
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(kruxtest::processorBudgetSeconds(c.script), scale * c.budget) << c.what;
}

} // namespace
