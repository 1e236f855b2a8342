// The crypt orb end to end on the builder level "crypt2", entered through the real level
// change: a scripted hero walks up to the orb in its well and wakes it, strikes down the
// skeletons it raises (only over the floor 13 below it) and breaks it once it is down again
// ("crypt-orb": the state hashes every 30 frames equal the golden list). The explosion and the
// crypt rule leave no skeleton and no living zombie, the force field that closed the room opens
// two seconds later. A game saved through the load/save task while the orb summons comes back
// through the load and the level change with the orb summoning, its counter at 0.
#include "tests/creatures/replay_fixture.h"

#include "creatures/orb.h"
#include "creatures/skeleton.h"
#include "creatures/zombie.h"
#include "save/level_states.h"
#include "save/load_save_task.h"
#include "save/save_browser.h"
#include "save/save_flows.h"
#include "save/save_list.h"
#include "save/storage_devices.h"
#include "objects/object_flags.h"
#include "play/boss_meter.h"
#include "play/play_state.h"
#include "input/pad_state.h"
#include "props/dressing_props.h"
#include "script/script_threads.h"
#include "tests/support/replay/crypt_level.h"
#include "tests/support/replay/scripted_actor.h"
#include "tests/support/trap_lumps.h"

#include <cstring>
#include <filesystem>
#include <algorithm>
#include <map>

namespace {

using namespace testsupport;
using namespace testsupport::replay;

constexpr int32_t kFrames = 1800;
// The actor strikes the orb too from here on: after the first summoning.
constexpr int32_t kOrbStrikesFrom = 700;
const Vec3 kActorStart{200, 480, kCryptWestFloor};
const Vec3 kActorPost{420, 480, kCryptWestFloor};

class CryptOrbReplayTest : public CreatureReplayFixture {
protected:
    void SetUp() override {
        static int32_t generation = 9600;
        desc = setUpReplay(++generation, 16 << 20);
        install->writeLump("orb.lmp", creatureLump(Orb::classAssets(), orbLumpDesc(desc)));
        install->writeLump("skeleton.lmp", creatureLump(Skeleton::classAssets(), desc));
        install->writeLump("zombie.lmp", creatureLump(Zombie::classAssets(), zombieLumpDesc(desc)));
        LumpBuilder field;
        addForceFieldEntries(field);
        install->writeLump("forcedr.lmp", field);
        // No level states of another test's game: the level starts from its own objects.
        resetLoadSaveTask();
        clearCurrentSaveEntry();
        initLevelStates();
        currentAct = -1;
    }
    void TearDown() override {
        freeStorageDeviceList();
        saveTickSource = nullptr;
        resetLoadSaveTask();
        clearCurrentSaveEntry();
        clearLevelStates();
        currentAct = -1;
        // The load's end locks the heroes' buttons for a while: not the next test's heroes.
        inputLockFrames = 0;
        padLockFlag = 0;
        menuPaused = 0;
        CreatureReplayFixture::TearDown();
    }
    // The actor walks up beside the orb's well and strikes whatever comes within reach; from
    // kOrbStrikesFrom on the orb as well, while it can be hit.
    static ActorScript orbFighter() {
        ActorScript script;
        script.moves = {{0, kActorPost, 3.0f}};
        script.strikes = {{0, kFrames, 12, 60.0f, 20, 40, 60, 0, 8},
                          {kOrbStrikesFrom, kFrames, 10, 60.0f, 30, 50, 60, 0, 8, "Orb"}};
        return script;
    }
    // One frame as the play loop runs it without drawing: the logic pass, then the script
    // threads of the draw pass (the orb closes its room through one).
    static void frame() {
        runReplayFrame();
        scriptDemon();
    }
    ReplaySeams seams() const {
        ReplaySeams s;
        s.seed = 31;
        return s;
    }
    CreatureLumpDesc desc;
};

TEST_F(CryptOrbReplayTest, TheActorWakesTheOrbStrikesDownItsSkeletonsAndBreaksIt) {
    ReplayLevel level = cryptLevel();
    ASSERT_TRUE(enter(level, seams()));
    Orb* orb = firstOf<Orb>();
    ASSERT_NE(orb, nullptr);
    EXPECT_EQ(orb->position.z, kCryptOrbRest.z);
    ASSERT_EQ(countOf<Zombie>(), 3);
    ForceField* field = firstOf<ForceField>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->on, 0);
    const ActorScript script = orbFighter();
    ASSERT_NE(spawnScriptedActor(0, kActorStart, 0, script), nullptr);

    ReplayRecorder recorder;
    std::map<int, int> firstFrameOf;  // orb state -> first frame seen
    float eastmostRise = 0;  // the greatest x where a skeleton climbed out
    bool closed = false, meterShown = false;
    int mostSkeletons = 0;
    for (int f = 1; f <= kFrames; ++f) {
        frame();
        recorder.afterFrame(f);
        firstFrameOf.emplace(orb->state, f);
        meterShown |= std::strcmp(bossMeterName, "OrbUndead") == 0;
        closed |= orb->state == OrbCharging && field->on;
        const auto skeletons = allOf<Skeleton>();
        mostSkeletons = std::max(mostSkeletons, int(skeletons.size()));
        for (Skeleton* s : skeletons)
            if (s->aiState == kSkeletonRising) eastmostRise = std::max(eastmostRise, s->position.x);
    }
    for (int s = OrbRising; s <= OrbGone; ++s) EXPECT_TRUE(firstFrameOf.count(s)) << "state " << s;

    EXPECT_TRUE(meterShown);
    EXPECT_TRUE(closed) << "the rise closed the room";
    ASSERT_EQ(orb->state, OrbGone);
    EXPECT_TRUE(orb->flags & Hidden);
    EXPECT_EQ(getGameVar("orbDestroyed"), 1);
    EXPECT_EQ(field->on, 0) << "the timer opened the room again";
    EXPECT_GE(playerRecords[0].experience, 1000);
    // Skeletons climbed out over the west floor only (13 below the hovering orb).
    EXPECT_GT(mostSkeletons, 0);
    EXPECT_LT(eastmostRise, kCryptOrbRest.x - 40.0f);
    EXPECT_EQ(countOf<Skeleton>(), 0);
    for (Zombie* z : allOf<Zombie>()) {
        EXPECT_EQ(z->aiState, AiDying) << "only corpses stay";
        EXPECT_LT(z->position.x, 1000.0f) << "the zombie beyond the orb's reach vanished";
    }
    const std::string diff = checkGolden("crypt-orb", recorder.hashes());
    EXPECT_TRUE(diff.empty()) << diff;
}

TEST_F(CryptOrbReplayTest, AGameSavedWhileTheOrbSummonsLoadsWithTheOrbSummoningAgain) {
    ReplayLevel level = cryptLevel();
    ASSERT_TRUE(enter(level, seams()));
    Orb* orb = firstOf<Orb>();
    ASSERT_NE(orb, nullptr);
    const ActorScript script = orbFighter();
    ASSERT_NE(spawnScriptedActor(0, kActorStart, 0, script), nullptr);
    int f = 0;
    while (++f < kFrames && !(orb->state == OrbSummoning && orb->counter > 60)) frame();
    ASSERT_EQ(orb->state, OrbSummoning);
    const int raised = countOf<Skeleton>();
    EXPECT_GT(raised, 0);

    // Saved through the load/save task into a new folder of the per-user "savedata".
    buildStorageDeviceListFor(kListHardDisk, 1);
    selectedDevice = storageDevices[0];
    // Half a second a step: the save's shortest showing passes.
    saveTickSource = [] {
        static int64_t now = 0;
        return now += 500;
    };
    ASSERT_EQ(loadSaveState, kLoadSaveIdle);
    requestSave(0);
    scanSaves();
    browserDone = 1;
    keepLevelStates = 1;
    loadSaveStep = 0;
    saveBrowserState.selectedSlot = -1;
    for (int i = 0; i < 50 && loadSaveState == kLoadSaveSave; ++i) loadSaveTask();
    ASSERT_EQ(lastSaveSucceeded, 1);
    ASSERT_EQ(menuPaused, 0);
    // Play goes on: the orb hovers before the game is loaded.
    while (++f < kFrames && orb->state == OrbSummoning) frame();
    ASSERT_EQ(orb->state, OrbHovering);

    // Loaded through the load/save task, then the level change the load asks for.
    requestLoad(0);
    scanSaves();
    const int32_t slot = findListedSave("save0000");
    ASSERT_GE(slot, 0);
    saveBrowserState.selectedSlot = slot;
    browserDone = 1;
    currentSaveEntry = saveList.entries[slot];
    loadSaveStep = 0;
    for (int i = 0; i < 5 && !nextLevelName[0]; ++i) loadSaveTask();
    ASSERT_STREQ(nextLevelName, "crypt2");
    ASSERT_TRUE(enterReplayLevel("crypt2", seams(), ReplayHeroes::Scripted));
    loadSaveTask();
    EXPECT_EQ(loadSaveState, kLoadSaveIdle) << "the load ended with the level";

    Orb* back = firstOf<Orb>();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->state, OrbSummoning);
    EXPECT_EQ(back->counter, 0);
    EXPECT_EQ(back->rise, 1.0f) << "risen, it spins and glows";
    EXPECT_EQ(countOf<Skeleton>(), raised) << "its skeletons came back with it";
    for (Skeleton* s : allOf<Skeleton>()) EXPECT_EQ(s->getIntParam("orbs"), 1);
    // It summons on from its saved height (its first update within 60 frames, then 181):
    // more skeletons climb out over the lower floor.
    for (int i = 0; i < 300 && back->state == OrbSummoning; ++i) frame();
    EXPECT_EQ(back->state, OrbHovering);
    EXPECT_GT(countOf<Skeleton>(), raised);
}

} // namespace
