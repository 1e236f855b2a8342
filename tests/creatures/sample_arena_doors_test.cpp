// The sample installation's boss arenas, written by the sample-data tool and entered through
// the real level change: each holds its boss, the two starts by its door and one exit to
// "halls"; the level's script shuts that exit while the boss lives and opens it once the game
// variable the boss's death sets is there. Eldrith's arena gives her eight Zap points.
#include "creatures/eldrith.h"
#include "objects/game_object.h"
#include "props/trigger.h"
#include "script/game_vars.h"
#include "script/script_threads.h"
#include "tests/support/testing/sample_level.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace testsupport;

struct Arena {
    const char* level;
    const char* boss;
    const char* deadVar;
};

class SampleArenaDoorsTest : public ::testing::TestWithParam<Arena> {
protected:
    void SetUp() override {
        static int32_t generation = 7600;
        level = std::make_unique<SampleLevel>(++generation);
    }
    void TearDown() override { level.reset(); }
    // The script threads run in the draw pass, before the logic.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            scriptDemon();
            level->frame();
        }
    }
    std::unique_ptr<SampleLevel> level;
};

TEST_P(SampleArenaDoorsTest, TheDoorToHallsStaysShutUntilTheBossIsDead) {
    const Arena& a = GetParam();
    ASSERT_TRUE(level->enter(a.level));
    EXPECT_EQ(SampleLevel::objectsNamed(a.boss).size(), 1u);
    std::vector<std::string> starts;
    for (GameObject* o : SampleLevel::objectsNamed("Player1")) {
        const char* from = findParam(o->params, "from");
        starts.push_back(findParam(o->params, "default") ? "default" : from ? from : "");
    }
    std::sort(starts.begin(), starts.end());
    EXPECT_EQ(starts, (std::vector<std::string>{"default", "halls"}));
    Trigger* exit = nullptr;
    int exits = 0;
    for (GameObject* o : SampleLevel::objectsNamed("Trigger")) {
        Trigger* t = static_cast<Trigger*>(o);
        if (t->text && std::strncmp(t->text, "+", 1) == 0) {
            ++exits;
            EXPECT_STREQ(t->text, "+halls");
            exit = t;
        }
    }
    ASSERT_EQ(exits, 1);

    frames(40);
    ASSERT_EQ(scriptThreadCount, 1) << "the door's watch";
    EXPECT_STREQ(scriptThreads[0].name, "start");
    EXPECT_EQ(exit->countdown, -1) << "shut while the boss lives";
    frames(200);
    EXPECT_EQ(exit->countdown, -1) << "still shut";
    setGameVar(a.deadVar, 1);
    frames(30);
    EXPECT_GE(exit->countdown, 0) << "open once the boss is dead";
}

INSTANTIATE_TEST_SUITE_P(Arenas, SampleArenaDoorsTest,
                         ::testing::Values(Arena{"icecave", "Dragon", "zuvarevDead"},
                                           Arena{"arena", "Eldrith", "SLEY_EldrithDead"},
                                           Arena{"mine", "Lroderora", "killedRoderora"}),
                         [](const ::testing::TestParamInfo<Arena>& info) { return std::string(info.param.level); });

TEST(SampleArena, EldrithsArenaGivesHerEightZapPoints) {
    const std::unique_ptr<SampleLevel> level = std::make_unique<SampleLevel>(7650);
    ASSERT_TRUE(level->enter("arena"));
    EXPECT_EQ(zapPointTotal, 8);
    for (int i = 0; i < kZapPointCount; ++i) {
        EXPECT_TRUE(zapPointWritten[i]) << i;
        EXPECT_GT(zapPoints[i].z, 100.0f) << i;
    }
}

} // namespace
