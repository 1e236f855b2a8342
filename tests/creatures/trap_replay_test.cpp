// The traps on the replay kit's level, entered through the real level change: a scripted hero
// uses a wall switch that starts an arrow trap and slides a crypt cover open, then walks into
// the sight of a watcher that was on from the start, which shoots it ("traps": the state
// hashes every 30 frames equal the golden list; a ball deals the hero 1,000,000). The level's
// objects saved and the level entered again from them: the watcher wakes again, the force
// field is on and stops a sweep, the crypt cover is open.
#include "creatures/missile_traps.h"
#include "creatures/missile_weapon.h"
#include "audio/sound_hooks.h"
#include "creatures/watcher.h"
#include "engine/lumps/lump_manager.h"
#include "play/live_options.h"
#include "objects/name_table.h"
#include "objects/object_block.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_tasks.h"
#include "input/pad_state.h"
#include "props/crypt_pall.h"
#include "props/dressing_props.h"
#include "props/world_part.h"
#include "objects/object_sweeps.h"
#include "tests/creatures/replay_fixture.h"
#include "tests/support/replay/scripted_actor.h"
#include "tests/support/trap_lumps.h"
#include "tests/support/testing/saved_objects.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace testsupport;
using namespace testsupport::replay;

constexpr float kHeroPoints = 1.0e7f; // whole numbers stay exact in a float up to 2^24
constexpr int32_t kUseFrame = 60;
constexpr int32_t kFrames = 600;
const Vec3 kSwitch{120, 200, 0};
const Vec3 kCover{200, 500, 0};
const Vec3 kField{300, 440, 0};

class TrapReplayTest : public CreatureReplayFixture {
protected:
    void SetUp() override {
        static int32_t generation = 9100;
        setUpReplay(++generation);
        // The level teardown stops the sounds before it frees the level's lumps: the shot cues
        // of the prop lumps loaded during the level go with them.
        installSoundHooks();
        LumpBuilder watcher, field, cover;
        addWatcherEntries(watcher);
        addForceFieldEntries(field);
        addCryptPallEntries(cover);
        install->writeLump("watcher.lmp", watcher);
        install->writeLump("forcedr.lmp", field);
        install->writeLump("cryptpal.lmp", cover);
    }
    // The switch on a world part of its own; the watcher on from the start, looking down
    // y = 80 (clear of the wall line at x = 400); the trap shooting away from the hero's way.
    static ReplayLevel trapLevel() {
        ReplayLevel level;
        level.name = "traps";
        level.world.addPartAt(kSwitch.x, kSwitch.y);
        level.objects.record(placed("Switch", kSwitch.x, kSwitch.y, 0, {"action=*trap", "action=*pall"}))
            .record(placed("Watcher", 560, 80, int16_t(-32768), {"startOn=1"}))
            .record(placed("MissileTrap", 60, 600, 0, {"1,20", "callName=trap"}))
            .record(placed("CryptPall", kCover.x, kCover.y, 0, {"callName=pall"}))
            .record(placed("ForceField", kField.x, kField.y, 0, {"startOn=1"}));
        return level;
    }
    static ActorScript heroScript() {
        ActorScript script;
        // To the switch, then out along y = 80 towards the watcher.
        script.moves = {{10, {kSwitch.x + 30, kSwitch.y, 0}, 2.0f}, {kUseFrame + 10, {300, 80, 0}, 2.0f}};
        return script;
    }
    // The hero presses the action button at what it stands by.
    static void pressAction(Player* hero) {
        if (!padActionMasks[0][ActAction]) padActionMasks[0][ActAction] = 0x8;
        PadState pad{};
        pad.pressed = padActionMasks[0][ActAction];
        hero->updateInteraction(pad);
    }
};

TEST_F(TrapReplayTest, TheSwitchStartsTheTrapAndTheWatcherShootsTheHero) {
    ReplayLevel level = trapLevel();
    ASSERT_TRUE(enter(level, {.seed = 12}));
    const ActorScript script = heroScript();
    ScriptedActor* hero = spawnScriptedActor(0, {60, 80, 0}, 0, script, kHeroPoints);
    ASSERT_NE(hero, nullptr);
    ASSERT_EQ(allOf<Watcher>().size(), 1u);
    Watcher* watcher = allOf<Watcher>()[0];
    EXPECT_EQ(watcher->state, WatcherWaking);

    ReplayRecorder recorder;
    bool arrows = false;
    float firstBlow = 0;
    for (int frame = 1; frame <= kFrames; ++frame) {
        if (frame == kUseFrame) pressAction(hero);
        const float before = playerRecords[0].hitPoints;
        runReplayFrame();
        recorder.afterFrame(frame);
        if (!firstBlow && playerRecords[0].hitPoints < before) firstBlow = before - playerRecords[0].hitPoints;
        arrows |= !allOf<MissileWeapon>().empty();
    }
    EXPECT_TRUE(arrows) << "the switch started the trap";
    EXPECT_EQ(firstBlow, 1000000.0f) << "a ball was the first thing to hit the hero";
    EXPECT_NE(watcher->state, WatcherAsleep);
    ASSERT_EQ(allOf<CryptPall>().size(), 1u);
    EXPECT_EQ(allOf<CryptPall>()[0]->opened, 1);
    const std::string diff = checkGolden("traps", recorder.hashes());
    EXPECT_TRUE(diff.empty()) << diff;
}

TEST_F(TrapReplayTest, SavedAndEnteredAgain) {
    ReplayLevel level = trapLevel();
    ReplaySeams seams;
    seams.seed = 12;
    ASSERT_TRUE(enter(level, seams));
    const ActorScript script = heroScript();
    ScriptedActor* hero = spawnScriptedActor(0, {60, 80, 0}, 0, script, kHeroPoints);
    ASSERT_NE(hero, nullptr);
    for (int frame = 1; frame <= 300; ++frame) {
        if (frame == kUseFrame) pressAction(hero);
        runReplayFrame();
    }
    ASSERT_EQ(allOf<CryptPall>().size(), 1u);
    const float slid = allOf<CryptPall>()[0]->position.y;
    EXPECT_EQ(slid, kCover.y + 84.0f) << "the cover slid open";
    ASSERT_EQ(allOf<Watcher>().size(), 1u);
    EXPECT_GE(allOf<Watcher>()[0]->state, WatcherScanning);

    std::vector<uint8_t> block = savedObjectBlock();
    ASSERT_FALSE(block.empty());
    leaveReplayLevel();
    for (PlayerRecord& r : playerRecords) r.player = nullptr;
    destroyAllObjects();

    level.name = "traps2";
    level.savedObjects = block;
    ASSERT_TRUE(enter(level, seams));
    ASSERT_EQ(allOf<Watcher>().size(), 1u);
    Watcher* watcher = allOf<Watcher>()[0];
    EXPECT_EQ(watcher->state, WatcherWaking) << "awake when saved: it wakes again";
    ASSERT_GT(watcher->animation.count, 0);
    EXPECT_EQ(watcher->animation.channels[watcher->animation.count - 1].clip,
              requireLumpEntry("watcher.lmp", "watcher_on.anm"));
    ASSERT_EQ(allOf<ForceField>().size(), 1u);
    ForceField* field = allOf<ForceField>()[0];
    EXPECT_EQ(field->on, 1);
    EXPECT_EQ(field->flags & NotSolid, 0u);
    const Vec3 from{kField.x - 36, kField.y - 100, 10};
    Vec3 along{0, 200, 0};
    GameObject* hit = nullptr;
    sweepWorldAndObjects(currentWorld, &from, &along, 1.0f, nullptr, &hit, 3);
    EXPECT_EQ(hit, field) << "a sweep through the field stops at it";
    ASSERT_EQ(allOf<CryptPall>().size(), 1u);
    CryptPall* cover = allOf<CryptPall>()[0];
    EXPECT_EQ(cover->opened, 1);
    EXPECT_EQ(cover->position.y, slid) << "open where it was saved";
    cover->trigger(1);
    EXPECT_EQ(cover->schedule, nullptr) << "and it slides no further";
}

} // namespace
