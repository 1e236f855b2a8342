// Signal sources whose own actions delete them: a prop's use, a timer's firing, a lever's
// throw and a save crystal's use run a level script function that deletes the source
// (deleteObjects); each leaves no stale use of the source behind (ASan reports one in a pool
// block), and a reflector skips the targets that an earlier target's use deleted.
#include "level_logic_fixture.h"

#include "save/load_save_task.h"
#include "objects/name_table.h"
#include "objects/object_flags.h"
#include "objects/object_tasks.h"
#include "props/level_logic.h"
#include "props/plates_levers.h"
#include "props/save_crystal.h"
#include "props/user_param_prop.h"
#include "script/game_vars.h"
#include "script/story_globals.h"
#include "tests/script/script_fixture.h"

#include <cstring>

using namespace levellogic;

namespace {

// "vanish" deletes every object called "gone", "vanishPair" every one called "pair"; the
// off forms do the same.
constexpr const char* kDeletingScript = R"(
    native deleteObjects
    string gone "gone"
    string pair "pair"
    public vanish
    PROC
    PUSH.C gone
    PUSH.C 4
    SYSREQ.C deleteObjects
    STACK 8
    CONST.pri 1
    RETN
    public notvanish
    PROC
    PUSH.C gone
    PUSH.C 4
    SYSREQ.C deleteObjects
    STACK 8
    CONST.pri 1
    RETN
    public vanishPair
    PROC
    PUSH.C pair
    PUSH.C 4
    SYSREQ.C deleteObjects
    STACK 8
    CONST.pri 1
    RETN
)";

class SourceDeletingActionsTest : public LevelLogicTest {
  protected:
    void SetUp() override {
        LevelLogicTest::SetUp();
        ASSERT_TRUE(loadWorld());
        testsupport::AnmCueDesc open;
        open.length = 40;
        testsupport::LumpBuilder crystal;
        crystal.add("bookopen.anm", testsupport::buildAnmCue(open));
        writeLump("crystal.lmp", crystal);
        resetLoadSaveTask();
        interactionMutex = 0;
        script = std::make_unique<BoundScript>(kDeletingScript);
        rec = recorder("after");
        setGameVar("afterward", 0);
    }
    void TearDown() override {
        script.reset();
        resetLoadSaveTask();
        LevelLogicTest::TearDown();
    }
    int named(const char* name) {
        GameObject* found[kNameSlots];
        return findObjectsByName(name, found, kNameSlots);
    }
    std::unique_ptr<BoundScript> script;
    SignalRecorder* rec = nullptr;
    const Vec3 spot{0.0f, 0.0f, 0.0f};
};

TEST_F(SourceDeletingActionsTest, APropWhoseUseDeletesItIsDeletedOnce) {
    const int32_t before = liveGameObjects;
    auto* prop = createPooledObject<UserParamProp>(
        &spot, int16_t(0), params({"callName=gone", "action=vanish", "action=#afterward"}));
    ASSERT_NE(prop, nullptr);
    ASSERT_EQ(named("gone"), 1);
    prop->interact(0);
    EXPECT_EQ(named("gone"), 0);
    EXPECT_EQ(liveGameObjects, before);
    EXPECT_EQ(getGameVar("afterward"), 0) << "the firing stops with the prop";
    // Its block is free once: the next two objects of its size take two different blocks.
    auto* a = createPooledObject<UserParamProp>(&spot, int16_t(0), params({}));
    auto* b = createPooledObject<UserParamProp>(&spot, int16_t(0), params({}));
    EXPECT_NE(a, b);
    delete a;
    delete b;
}

TEST_F(SourceDeletingActionsTest, ATimerWhoseFiringDeletesItLeavesNoStaleListEntry) {
    auto* timer = makeAs<Timer>("Timer", v3(5, 5), params({"callName=gone", "action=vanish"}));
    ASSERT_NE(timer, nullptr);
    timer->trigger(1);
    ASSERT_TRUE(isScheduled(timer));
    runFrames(3);
    EXPECT_EQ(named("gone"), 0);
    // A timer that lives on leaves its list as before.
    auto* kept = makeAs<Timer>("Timer", v3(5, 5), params({"callName=kept", "action=*after"}));
    kept->trigger(0);
    runFrames(1);
    EXPECT_EQ(rec->signals, std::vector<int>{0});
    EXPECT_FALSE(isScheduled(kept));
}

TEST_F(SourceDeletingActionsTest, ALeverWhoseThrowDeletesItIsNotTurnedRound) {
    auto* lever = makeAs<Lever>("Lever", v3(0, 0), params({"callName=gone", "action=vanish"}));
    ASSERT_NE(lever, nullptr);
    lever->interact(0);
    runFrames(41);
    EXPECT_EQ(named("gone"), 0);
    runFrames(2);
    // A lever that lives on can be thrown back.
    auto* kept = makeAs<Lever>("Lever", v3(0, 0), params({"action=*after"}));
    kept->interact(0);
    runFrames(41);
    EXPECT_EQ(rec->signals, std::vector<int>{1});
    EXPECT_EQ(kept->direction, -1);
    EXPECT_TRUE(kept->flags & Usable);
}

TEST_F(SourceDeletingActionsTest, ACrystalWhoseUseDeletesItIsNotScheduled) {
    for (const char* level : {"tutor", "keep"}) {
        std::strcpy(currentLevelName, level);
        resetLoadSaveTask();
        auto* crystal = makeAs<SaveCrystal>("SaveCrystal", v3(0, 0),
                                            params({"callName=gone", "action=vanish"}));
        ASSERT_NE(crystal, nullptr) << level;
        crystal->interact(0);
        EXPECT_EQ(named("gone"), 0) << level;
        // The frames after it update only the living.
        runFrames(2);
    }
    // A crystal that lives on is updated every frame from its use.
    resetLoadSaveTask();
    auto* kept = makeAs<SaveCrystal>("SaveCrystal", v3(0, 0), params({"action=*after"}));
    kept->interact(0);
    EXPECT_EQ(rec->signals, std::vector<int>{1});
    EXPECT_TRUE(isScheduled(kept));
}

TEST_F(SourceDeletingActionsTest, AReflectorSkipsTargetsThatAnEarlierTargetDeleted) {
    // The first target's use deletes both targets; the second is never used.
    const int32_t before = liveGameObjects;
    for (int i = 0; i < 2; ++i)
        createPooledObject<UserParamProp>(&spot, int16_t(0),
                                          params({"callName=pair", "action=vanishPair"}));
    ASSERT_EQ(named("pair"), 2);
    auto* reflector = makeAs<PokeReflector>("PokeReflector", v3(0, 0), params({"target=pair"}));
    reflector->interact(0);
    EXPECT_EQ(named("pair"), 0);
    EXPECT_EQ(liveGameObjects, before + 1) << "the reflector alone is left";
}

} // namespace
