// The load/save task: start-up, the play-time count, requests, the pause stack and the
// no-save zones.
#include "engine/demon.h"
#include "save/config_file.h"
#include "play/pause.h"
#include "save/load_save_task.h"
#include "save/save_hooks.h"
#include "game/game_main.h"
#include "play/play_state.h"
#include "player/player.h"
#include "player/player_record.h"
#include "props/trigger.h"
#include "tests/objects/object_fixture.h"
#include "tests/support/testing/temp_install.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Each test starts from an empty daemon table, a reset load/save task and zeroed pause, lock and
// end counters, so pauses, requests or play time left by one test cannot change the next.
class LoadSaveTaskTest : public ObjectTest {
  protected:
    void SetUp() override {
        ObjectTest::SetUp();
        demonTable = DemonTable{};
        resetLoadSaveTask();
        menuPaused = 0;
        inputLockFrames = 0;
        combatLockFrames = 0;
        playEndCode = 0;
    }
    // The player records are cleared because the no-save test points them at heroes on its own
    // stack; left in place, those pointers would outlive the heroes.
    void TearDown() override {
        resetLoadSaveTask();
        menuPaused = 0;
        for (PlayerRecord& r : playerRecords)
            r = PlayerRecord{};
        playerCount = 1;
        ObjectTest::TearDown();
    }
    testsupport::TempInstall install;
};

// Calling initSaveSystem twice must still leave exactly one daemon row for loadSaveTask, with
// priority 20 and its name.
TEST_F(LoadSaveTaskTest, StartUpRegistersTheTaskOnceAndRunsTheFreeSpaceCheckFirst) {
    initSaveSystem();
    initSaveSystem();
    int32_t rows = 0;
    for (int32_t i = 0; i < demonTable.count; ++i) {
        if (demonTable.rows[i].routine != loadSaveTask) continue;
        ++rows;
        EXPECT_EQ(demonTable.rows[i].priority, 20);
        EXPECT_STREQ(demonTable.rows[i].name, "Async Load/Save Daemon");
    }
    EXPECT_EQ(rows, 1);
    // The free-space check finishes within a single draw pass, returns to idle, sets
    // freeSpaceChecked and leaves no pause pushed behind it.
    startFreeSpaceCheck();
    EXPECT_EQ(loadSaveState, kLoadSaveFreeSpace);
    runDrawPass();
    EXPECT_EQ(loadSaveState, kLoadSaveIdle);
    EXPECT_EQ(freeSpaceChecked, 1);
    EXPECT_EQ(menuPauseStack.count, 0);
    EXPECT_EQ(menuPaused, 0);
}

// One play second per 60 unpaused task calls: 3600 calls give 60. While menuPaused is set, another
// 3600 calls add nothing. After unpausing, 59 calls stay at 60 and the 60th gives 61.
TEST_F(LoadSaveTaskTest, PlayTimeCountsUnpausedFramesOnly) {
    for (int i = 0; i < 3600; ++i)
        loadSaveTask();
    EXPECT_EQ(playSeconds, 60);
    menuPaused = 1;
    for (int i = 0; i < 3600; ++i)
        loadSaveTask();
    EXPECT_EQ(playSeconds, 60);
    menuPaused = 0;
    for (int i = 0; i < 59; ++i)
        loadSaveTask();
    EXPECT_EQ(playSeconds, 60);
    loadSaveTask();
    EXPECT_EQ(playSeconds, 61);
}

// Step 4 is set by hand so that a reset would show. The second save request keeps requester 1,
// step 4 and one pause.
TEST_F(LoadSaveTaskTest, ASecondSaveRequestChangesNothing) {
    requestSave(1);
    EXPECT_EQ(loadSaveState, kLoadSaveSave);
    EXPECT_EQ(requestingPlayer, 1);
    EXPECT_EQ(menuPauseStack.count, 1);
    EXPECT_EQ(menuPaused, 1);
    loadSaveStep = 4;
    requestSave(0);
    EXPECT_EQ(requestingPlayer, 1);
    EXPECT_EQ(loadSaveStep, 4);
    EXPECT_EQ(menuPauseStack.count, 1);
    // A load is always accepted.
    requestLoad(0);
    // The load replaces the pending save, restarts at step 0 and pushes a second pause.
    EXPECT_EQ(loadSaveState, kLoadSaveLoad);
    EXPECT_EQ(loadSaveStep, 0);
    EXPECT_EQ(menuPauseStack.count, 2);
}

// Each push stores the current menuPaused (10 to 14 here) and sets it to 1. The sixth push is
// refused and leaves 99 in place. Pops come back last-in first-out, so the first gives 14. A pop
// with true also starts a 60-frame input lock. A pop on the empty stack gives 0.
TEST_F(LoadSaveTaskTest, ThePauseStackHoldsFiveAndGivesZeroWhenEmpty) {
    for (int32_t i = 0; i < 5; ++i) {
        menuPaused = 10 + i;
        pushMenuPause();
        EXPECT_EQ(menuPaused, 1);
    }
    menuPaused = 99;
    pushMenuPause(); // refused, reported
    EXPECT_EQ(menuPauseStack.count, 5);
    EXPECT_EQ(menuPaused, 99);
    popMenuPause(false);
    EXPECT_EQ(menuPaused, 14);
    EXPECT_EQ(inputLockFrames, 0);
    popMenuPause(true);
    EXPECT_EQ(menuPaused, 0);
    EXPECT_EQ(inputLockFrames, 60);
    for (int32_t i = 0; i < 3; ++i)
        popMenuPause(false);
    EXPECT_EQ(menuPauseStack.count, 0);
    menuPaused = 1;
    popMenuPause(false);
    EXPECT_EQ(menuPaused, 0);
    EXPECT_EQ(menuPauseStack.count, 0);
}

// The request adds its flag 1 to the stored 2, giving 3. The first task frame ends the game while
// the pause is still held. The second returns to idle and releases the pause.
TEST_F(LoadSaveTaskTest, AConfigurationWriteEndingTheGameAddsItsFlagsAndEnds) {
    configRecord.progressFlags = 2;
    requestConfigSave(0, 1, 1, 0);
    EXPECT_EQ(configRecord.progressFlags, 3);
    EXPECT_EQ(loadSaveState, kLoadSaveWriteConfig);
    loadSaveTask();
    EXPECT_EQ(playEndCode, kPlayEndGameFinished);
    EXPECT_EQ(menuPaused, 1);
    loadSaveTask();
    EXPECT_EQ(loadSaveState, kLoadSaveIdle);
    EXPECT_EQ(menuPaused, 0);
}

// A class made from the trigger: not a trigger for the no-save check.
class TriggerKid : public Trigger {
  public:
    using Trigger::Trigger;
    // Only the class name changes. Row (250, 25), inside this trigger's rectangle, must not refuse
    // a save.
    const char* className() const override { return "TriggerKid"; }
};

// The global hooks are saved here and restored at the end. Both heroes start at (-1000, -1000),
// outside every zone, so only hero 1's moves matter.
TEST_F(LoadSaveTaskTest, ANoSaveZoneRefusesWhileALivingHeroStandsInIt) {
    const SaveGameHooks saved = saveGameHooks;
    installSaveGameHooks();
    Player heroes[2];
    playerCount = 2;
    for (int i = 0; i < 2; ++i) {
        playerRecords[i].player = &heroes[i];
        playerRecords[i].hitPoints = 10.0f;
        heroes[i].position = Vec3{-1000.0f, -1000.0f, 0.0f};
    }
    // Rectangles from the position's x and y down by h: (0, 0)-(100, 50) and so on.
    static const char* const zone[] = {"w=100", "h=50", "t=noSaveZone", nullptr};
    // The same tag as the real zone, but built as TriggerKid.
    static const char* const kid[] = {"w=100", "h=50", "t=noSaveZone", nullptr};
    static const char* const other[] = {"w=100", "h=50", "t=elsewhere", nullptr};
    // These anchors give (0,0)-(100,50), (200,0)-(300,50) and (400,0)-(500,50).
    const Vec3 a{0, 50, 0}, b{200, 50, 0}, c{400, 50, 0};
    createPooledObject<Trigger>(&a, zone);
    createPooledObject<TriggerKid>(&b, kid);
    createPooledObject<Trigger>(&c, other);
    struct Row {
        float x, y, z;
        float hitPoints;
        bool refused;
    };
    // Row (100, 50) on the corner refuses, so the edges count as inside. z = 900 still refuses, so
    // height is not checked. 100.5 falls just outside. A hero with 0 hit points does not count.
    // 250 lies in the subclass zone and 450 in the "elsewhere" zone, and neither refuses.
    for (const Row& r :
         {Row{50, 25, 0, 10, true}, Row{100, 50, 0, 10, true}, Row{0, 0, 900, 10, true},
          Row{100.5f, 25, 0, 10, false}, Row{50, 25, 0, 0, false}, Row{250, 25, 0, 10, false},
          Row{450, 25, 0, 10, false}}) {
        // Names the failing row in the output.
        SCOPED_TRACE(std::to_string(r.x) + "," + std::to_string(r.y) + " hp " +
                     std::to_string(r.hitPoints));
        heroes[1].position = Vec3{r.x, r.y, r.z};
        playerRecords[1].hitPoints = r.hitPoints;
        EXPECT_EQ(inNoSaveZone(), r.refused);
    }
    // A hero without a live object does not count; the combat lock refuses anywhere.
    heroes[1].position = Vec3{50, 25, 0};
    playerRecords[1].hitPoints = 10;
    playerRecords[1].player = nullptr;
    EXPECT_FALSE(inNoSaveZone());
    // Any nonzero combat lock refuses, wherever the heroes stand.
    combatLockFrames = 120;
    EXPECT_TRUE(inNoSaveZone());
    // The pointers are cleared before the stack heroes go out of scope.
    for (PlayerRecord& r : playerRecords)
        r.player = nullptr;
    saveGameHooks = saved;
}

} // namespace
