// Timers, counters and blockers: their edge cases as one table of signal sequences.
#include "level_logic_fixture.h"

#include "props/level_logic.h"

#include "kot/system/bytes.h"

#include <climits>

using namespace levellogic;

namespace {

class TimerCounterTest : public LevelLogicTest {
  protected:
    void SetUp() override {
        LevelLogicTest::SetUp();
        ASSERT_TRUE(loadWorld());
        rec = recorder("out");
    }
    SignalRecorder* rec = nullptr;
};

// A step: a signal (on 1, off 0) to the object, or frames to run (-n).
struct Sequence {
    const char* name;
    const char* cls;
    std::vector<const char*> params;
    // A positive step is a signal passed to trigger() as its on value, and a negative step runs
    // that many frames, so {1, -30, 0} means on, 30 frames, then off.
    std::vector<int> steps;
    // These are the signals the recorder should hold after all the steps have run, in order. A
    // case that never fires expects an empty list.
    std::vector<int> fired;
};

TEST_F(TimerCounterTest, SignalSequences) {
    // The time=2 rows pin the delay down to the frame: nothing fires after 119 frames and one off
    // fires at 120. In "restarted", the on at frame 0 is dropped by the off 30 frames later. That
    // off then fires only once 60 more frames have passed (59 + 1).
    const Sequence cases[] = {
        {"timer without time", "Timer", {}, {1, -1}, {1}},
        {"timer time 0", "Timer", {"time=0"}, {0, -1}, {0}},
        {"timer started off", "Timer", {"time=2"}, {0, -119}, {}},
        {"timer started off, after 2 s", "Timer", {"time=2"}, {0, -120}, {0}},
        {"timer restarted with the new signal", "Timer", {"time=1"}, {1, -30, 0, -59, -1}, {0}},
        {"timer fires once", "Timer", {"time=1"}, {1, -200}, {1}},
        {"counter 3", "Counter", {"count=3"}, {1, 1, 1, 1, 0, 0}, {1, 0}},
        {"counter 0: off at 0, on at -1", "Counter", {"count=0"}, {0, 1}, {0, 1}},
        {"counter onOnly", "Counter", {"count=1", "onOnly=1"}, {1, 0}, {1, 1}},
        {"counter offOnly wins", "Counter", {"count=1", "onOnly=1", "offOnly=1"}, {1, 0}, {0, 0}},
    };
    for (const Sequence& c : cases) {
        rec->signals.clear();
        // Each case's own parameters get "action=*out" added so its signals reach the recorder.
        // The nullptr closes the list.
        std::vector<const char*> list = c.params;
        list.push_back("action=*out");
        list.push_back(nullptr);
        // The finished list is stored in the fixture's paramLists. The array handed to make()
        // therefore lives past this loop iteration.
        std::vector<const char*>& kept = paramLists.emplace_back(list);
        GameObject* o = make(c.cls, v3(5, 5), kept.data());
        ASSERT_NE(o, nullptr) << c.name;
        // Every Timer and Counter built here is expected to have both of the two lowest flag bits
        // set.
        EXPECT_EQ(o->flags & 0x3u, 0x3u) << c.name;
        for (int step : c.steps) {
            if (step < 0) {
                runFrames(-step);
            } else {
                o->trigger(step);
            }
        }
        EXPECT_EQ(rec->signals, c.fired) << c.name;
        // Deleting the object before the next case keeps an earlier case's object from adding to
        // the next case's signals.
        delete o;
    }
}

// A time of 99999999 saturates the countdown at INT32_MAX rather than wrapping. A hugely negative
// time fires its on after a single frame.
TEST_F(TimerCounterTest, LongDelaysSaturate) {
    auto* timer = makeAs<Timer>("Timer", v3(0, 0), params({"time=99999999", "action=*out"}));
    timer->trigger(1);
    EXPECT_EQ(timer->countdown, INT32_MAX);
    auto* negative = makeAs<Timer>("Timer", v3(0, 0), params({"time=-99999999", "action=*out"}));
    negative->trigger(1);
    runFrames(1);
    EXPECT_EQ(rec->signals, std::vector<int>{1});
}

// With count=2, one on leaves a count of 1, which saveState writes as 4 little-endian bytes. A
// counter restored from that record fires on the very next on.
TEST_F(TimerCounterTest, CounterState) {
    auto* counter = makeAs<Counter>("Counter", v3(0, 0), params({"count=2", "action=*out"}));
    counter->trigger(1);
    uint8_t record[4];
    ASSERT_EQ(counter->saveState(record), 4);
    EXPECT_EQ(KOT::loadU32LE(record), 1u);
    auto* restored = makeAs<Counter>("Counter", v3(0, 0), params({"count=2", "action=*out"}));
    ASSERT_EQ(restored->restoreState(record, 4), 4);
    restored->trigger(1);
    EXPECT_EQ(rec->signals, std::vector<int>{1}) << "counting goes on from the saved count";
    // Restoring INT32_MAX and then counting once more leaves the count at INT32_MAX.
    KOT::storeU32LE(record, uint32_t(INT32_MAX));
    ASSERT_EQ(restored->restoreState(record, 4), 4);
    restored->trigger(1);
    EXPECT_EQ(restored->count, INT32_MAX) << "the count saturates";
    // A record one byte short is refused: restoreState returns 0.
    EXPECT_EQ(restored->restoreState(record, 3), 0);
}

TEST_F(TimerCounterTest, BlockerRadius) {
    struct Case {
        const char* param;
        float radius;
    };
    // Both "radius=0" and a missing radius give the radius of 24. A non-zero radius of 40 is kept
    // as given.
    for (const Case& c : {Case{"radius=0", 24}, Case{"radius=40", 40}, Case{"other=3", 24}}) {
        auto* b = makeAs<Blocker>("Blocker", v3(0, 0), params({c.param}));
        EXPECT_EQ(b->radius, c.radius) << c.param;
        EXPECT_EQ(b->flags, 0u) << "solid and drawn (its draw does nothing)";
        EXPECT_EQ(b->height, 72.0f);
    }
}

} // namespace
