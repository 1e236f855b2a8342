#include "engine/demon.h"

#include "tests/support/testing/assert_recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string runLog;

struct Action {
    int by = -1;        // the routine that acts when it runs
    bool add = false;   // add (else remove)
    int target = -1;
    int32_t priority = 0;
};
Action action;

template <int N> void routine();
DemonRoutine routines[] = {routine<0>, routine<1>, routine<2>, routine<3>,
                           routine<4>, routine<5>, routine<6>, routine<7>};
template <int N> void routine() {
    runLog += char('A' + N);
    if (action.by == N) {
        if (action.add)
            addDemon(routines[action.target], action.priority, "added");
        else
            removeDemon(routines[action.target]);
    }
}

std::string order() {
    std::string s;
    for (int i = 0; i < demonTable.count; ++i)
        for (int n = 0; n < 8; ++n)
            if (demonTable.rows[i].routine == routines[n]) s += char('A' + n);
    return s;
}

class DemonTableTest : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    static void clear() {
        demonTable = DemonTable{};
        runLog.clear();
        action = Action{};
    }
};

TEST_F(DemonTableTest, EqualPrioritiesKeepTheirOrderOfAdding) {
    addDemon(routines[1], 50, "B");
    addDemon(routines[2], 70, "C");
    addDemon(routines[0], 50, "A");
    EXPECT_EQ(order(), "BAC");
}

TEST_F(DemonTableTest, AddingTwiceKeepsTheFirstPriority) {
    addDemon(routines[0], 10, "first");
    addDemon(routines[1], 30, "B");
    addDemon(routines[0], 50, "second");
    EXPECT_EQ(order(), "AB");
    EXPECT_EQ(demonTable.rows[0].priority, 10);
    EXPECT_STREQ(demonTable.rows[0].name, "first");
    removeDemon(routines[5]); // absent: ignored
    EXPECT_EQ(demonTable.count, 2);
}

struct PassCase {
    const char* what;
    std::vector<std::pair<int, int32_t>> rows; // routine, priority
    Action action;
    bool drawPass;
    const char* ran;
    const char* after;
};
// Test listings show the case by name, not by its bytes.
void PrintTo(const PassCase& c, std::ostream* os) { *os << c.what; }

class DemonPassTest : public DemonTableTest, public ::testing::WithParamInterface<PassCase> {};

TEST_P(DemonPassTest, CursorGuarantees) {
    const PassCase& c = GetParam();
    for (auto [n, p] : c.rows) addDemon(routines[n], p, "row");
    action = c.action;
    if (c.drawPass)
        runDrawPass();
    else
        runLogicPass();
    EXPECT_EQ(runLog, c.ran);
    EXPECT_EQ(order(), c.after);
}

const std::vector<std::pair<int, int32_t>> kRows = {{0, 20}, {1, 50}, {2, 110}, {3, 300}};

INSTANTIATE_TEST_SUITE_P(
    Passes, DemonPassTest,
    ::testing::Values(
        // The cut-scene frame removes itself: the next row still runs.
        PassCase{"self removal", kRows, {1, false, 1}, true, "ABCD", "ACD"},
        PassCase{"last removes itself", kRows, {3, false, 3}, true, "ABCD", "ABC"},
        // Removing an earlier task neither skips nor repeats.
        PassCase{"earlier removal", kRows, {2, false, 0}, true, "ABCD", "BCD"},
        // Removing a later task: it does not run.
        PassCase{"later removal", kRows, {1, false, 3}, true, "ABC", "ABC"},
        // A logic task added from the draw pass lands before the cursor and waits.
        PassCase{"added before the cursor", kRows, {1, true, 4, 10}, true, "ABCD", "EABCD"},
        // Same priority as the running task: goes after it, so it runs later in this pass.
        PassCase{"added at equal priority", kRows, {1, true, 4, 50}, true, "ABECD", "ABECD"},
        // Added after the cursor with a passing priority: runs in the same pass.
        PassCase{"added after the cursor", kRows, {0, true, 4, 200}, true, "ABCED", "ABCED"},
        // Added after the cursor but filtered out by the logic pass.
        PassCase{"filtered", {{0, 0}, {1, 10}}, {0, true, 4, 40}, false, "AB", "ABE"},
        PassCase{"logic pass filter", {{0, 0}, {1, 10}, {2, 20}, {3, 15}}, {}, false, "ABD",
                 "ABDC"}),
    [](const auto& info) {
        std::string s = info.param.what;
        for (char& ch : s)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return s;
    });

template <int N> void filler() {}
template <int... N> void addFillers(std::integer_sequence<int, N...>) {
    (addDemon(filler<N>, N, "filler"), ...);
}

TEST_F(DemonTableTest, TheThirtyThirdTaskIsRefused) {
    testsupport::AssertRecorder recorder;
    addFillers(std::make_integer_sequence<int, kDemonCapacity>{});
    EXPECT_EQ(demonTable.count, kDemonCapacity);
    EXPECT_EQ(recorder.count(), 0u);
    addDemon(routines[0], 5, "one too many");
    EXPECT_EQ(demonTable.count, kDemonCapacity);
    EXPECT_EQ(recorder.count(), 1u);
    for (int i = 0; i < kDemonCapacity; ++i) EXPECT_NE(demonTable.rows[i].routine, routines[0]);
}

} // namespace
