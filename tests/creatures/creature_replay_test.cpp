// Replays of the pattern's classes on the replay kit's fixture level, entered through the real
// level change: a scripted hero kills a type-0 bugbear ("bugbear-kill"), and fights an
// umberhulk and a gnoll through hit reactions and a knocked-off piece ("umberhulk-gnoll").
// Each run's state hashes every 30 frames equal the golden lists in tests/data/replays.
#include "audio/anim_sounds.h"
#include "creatures/bugbear.h"
#include "creatures/gnoll.h"
#include "creatures/umberhulk.h"
#include "engine/engine_hooks.h"
#include "engine/lumps/lump_manager.h"
#include "play/live_options.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "player/player_record.h"
#include "props/ph_prop.h"
#include "render/floor_sprites.h"
#include "render/vif_model.h"
#include "script/game_vars.h"
#include "tests/support/creature_lump_builder.h"
#include "tests/support/fx_sound_cues.h"
#include "tests/support/level_builder.h"
#include "tests/support/level_load_state.h"
#include "tests/creatures/replay_fixture.h"
#include "tests/support/replay/replay.h"
#include "tests/support/replay/scripted_actor.h"
#include "tests/support/testing/lump_install.h"
#include "tests/support/testing/particle_store.h"
#include "objects/path_search.h"
#include "world/world_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>

namespace {

using namespace testsupport;
using namespace testsupport::replay;

// Before each test this fixture writes lumps for the three creature classes, so that the level
// entered by each test can load bugbears, gnolls and umberhulks.
class CreatureReplayTest : public CreatureReplayFixture {
protected:
    void SetUp() override {
        // The number is a function-local static, so it rises by one across every test in the run.
        // The first SetUp passes 7001 and the next passes 7002.
        static int32_t generation = 7000;
        CreatureLumpDesc desc = setUpReplay(++generation);
        // One description builds all three lumps, so these clip lengths apply to the bugbear, the
        // gnoll and the umberhulk alike.
        desc.clipLengths = {{"death.anm", 240}, {"death2.anm", 120}, {"atack2.anm", 120}};
        install->writeLump("bugbear.lmp", creatureLump(BugBear::classAssets(), desc));
        install->writeLump("gnoll.lmp", creatureLump(Gnoll::classAssets(), desc));
        install->writeLump("uhulk.lmp", creatureLump(Umberhulk::classAssets(), desc));
    }
    // The one object of a class in the level.
    template <class T>
    static T* only(const char* className) {
        // The callback captures nothing, so the class name goes in and the found object comes out
        // through the context pointer.
        std::pair<const char*, GameObject*> find{className, nullptr};
        forEachObject(
            [](GameObject* o, void* context) {
                auto* f = static_cast<std::pair<const char*, GameObject*>*>(context);
                // When several objects match, the last one visited is kept. When none match, the
                // result stays nullptr, which each test asserts against.
                if (std::strcmp(o->className(), f->first) == 0) f->second = o;
            },
            &find);
        // The cast is unchecked; only the class-name comparison decides that the object is a T.
        return static_cast<T*>(find.second);
    }
};

TEST_F(CreatureReplayTest, BugbearKill) {
    ReplayLevel level;
    level.name = "replaybb";
    // A heading of -32768 is a half turn, which faces -x, back toward the actor spawned at x = 60.
    level.objects.record(placed("BugBear", 520, 80, int16_t(-32768)));
    ASSERT_TRUE(enter(level, {.seed = 7}));  // grade 1, flags 0, difficulty 1, one player
    BugBear* bugbear = only<BugBear>("BugBear");
    ASSERT_NE(bugbear, nullptr);
    EXPECT_EQ(bugbear->type(), 0);
    EXPECT_EQ(bugbear->experience, 28.0f) << "((1 + 1) x 0.5) x 14 x 2";

    ActorScript script;
    script.moves = {{0, {300, 80, 0}, 3.0f}};
    script.strikes = {{120, 2000, 15, 30.0f, 3, 6, 20}};
    ScriptedActor* actor = spawnScriptedActor(0, {60, 80, 0}, 0, script);
    ASSERT_NE(actor, nullptr);
    ASSERT_EQ(playerRecords[0].experience, 0);

    ReplayRecorder recorder;
    std::set<int> states;
    int deathFrame = -1;
    // The recorder sees every frame. The set of states stops growing at the bugbear's death, so
    // states entered afterwards are not collected.
    for (int frame = 1; frame <= 900; ++frame) {
        runReplayFrame();
        recorder.afterFrame(frame);
        if (deathFrame < 0) {
            states.insert(bugbear->aiState);
            // This records the first frame on which hit points reach zero or below. That frame's
            // state has already been inserted above.
            if (bugbear->hitPoints <= 0) deathFrame = frame;
        }
    }
    EXPECT_TRUE(states.count(AiChase)) << "woke and chased";
    EXPECT_TRUE(states.count(AiMelee)) << "struck";
    EXPECT_LT(playerRecords[0].hitPoints, 1000.0f) << "its strikes landed";
    ASSERT_GT(deathFrame, 0) << "the actor's hits killed it";
    EXPECT_EQ(bugbear->aiState, AiDying);
    // Here 28^1.5 is about 148.2, which truncates to 148, and 148 x 0.75 gives 111.
    EXPECT_EQ(playerRecords[0].experience, 111) << "int(int(28^1.5) x 0.75)";
    // checkGolden returns an empty string on a match and a readable report otherwise.
    const std::string diff = checkGolden("bugbear-kill", recorder.hashes());
    EXPECT_TRUE(diff.empty()) << diff;

    // A run that strays is reported at its first differing frame, with its values there.
    if (!updateGolden) {
        std::vector<FrameHash> strayed = recorder.hashes();
        ASSERT_GT(strayed.size(), 3u);
        // Hashes are taken every 30 frames, so index 0 is frame 30 and index 1 is frame 60, the
        // frame the report must name first.
        strayed[1].hash ^= 1;
        strayed[2].hash ^= 1;
        const std::string report = checkGolden("bugbear-kill", strayed);
        EXPECT_NE(report.find("first differing frame 60 "), std::string::npos) << report;
        EXPECT_NE(report.find("BugBear at "), std::string::npos) << report;
        strayed = recorder.hashes();
        // Keeping three entries (frames 30, 60 and 90) ends the run one sample short of the golden
        // frame 120.
        strayed.resize(3);
        EXPECT_NE(checkGolden("bugbear-kill", strayed).find("ended before golden frame 120"), std::string::npos);
    }
}

TEST_F(CreatureReplayTest, UmberhulkAndGnoll) {
    ReplayLevel level;
    level.name = "replayug";
    // A heading of -16384 is a quarter turn, so the gnoll faces -y.
    level.objects.record(placed("Umberhulk", 540, 80, int16_t(-32768)))
        .record(placed("Gnoll", 300, 470, int16_t(-16384)));
    ASSERT_TRUE(enter(level, {.seed = 2}));
    Umberhulk* hulk = only<Umberhulk>("Umberhulk");
    Gnoll* gnoll = only<Gnoll>("Gnoll");
    ASSERT_NE(hulk, nullptr);
    ASSERT_NE(gnoll, nullptr);

    ActorScript script;
    script.moves = {{0, {250, 250, 0}, 3.0f}};
    script.strikes = {{90, 3000, 8, 80.0f, 1, 3, 20, 0, 8}};
    ASSERT_NE(spawnScriptedActor(0, {60, 300, 0}, 0, script), nullptr);

    ReplayRecorder recorder;
    // This counts entries into AiHitReaction, not frames spent in it, by comparing against the
    // previous frame's state.
    int reactions = 0, lastHulkState = hulk->aiState;
    bool knockedOff = false;
    uint32_t gnollBits = gnoll->variantBits;
    for (int frame = 1; frame <= 1200; ++frame) {
        runReplayFrame();
        recorder.afterFrame(frame);
        if (hulk->aiState == AiHitReaction && lastHulkState != AiHitReaction) ++reactions;
        lastHulkState = hulk->aiState;
        // A piece counts as knocked off when bits were only cleared, none newly set, and something
        // changed. For example, going from 0b111 to 0b101 sets nothing new and differs, so it
        // counts.
        if (gnoll->hitPoints > 0 && (gnoll->variantBits & ~gnollBits) == 0 && gnoll->variantBits != gnollBits)
            knockedOff = true;
        // The baseline follows the gnoll only while it lives, so changes at or after its death
        // never count as a knock-off.
        if (gnoll->hitPoints > 0) gnollBits = gnoll->variantBits;
    }
    EXPECT_GE(reactions, 1) << "the umberhulk reacted to hits";
    EXPECT_TRUE(knockedOff) << "a piece was knocked off the living gnoll";
    EXPECT_EQ(gnoll->aiState, AiDying);
    EXPECT_EQ(hulk->aiState, AiDying);
    EXPECT_GT(playerRecords[0].experience, 0);
    const std::string diff = checkGolden("umberhulk-gnoll", recorder.hashes());
    EXPECT_TRUE(diff.empty()) << diff;
}

} // namespace
