// The three bosses end to end, each in the replay kit's fixture level entered through the real
// level change, driven by a scripted actor and the game variables the level's script would
// set, with a fixed seed: Sessth ("boss-sessth"), Lroderora ("boss-lroderora", released by her
// talk's script thread) and Eldrith ("boss-eldrith"). The state hashes every 30 frames equal
// the golden lists; Eldrith's growth loop sounds on the loopback device until its end cue.
// Sessth's corpse saved (12 bytes) comes back held at the end of its death clip with draw
// radius 60.
#include "tests/creatures/replay_fixture.h"

#include "creatures/eldrith.h"
#include "creatures/lroderora.h"
#include "creatures/sessth.h"
#include "creatures/skeleton.h"
#include "anim/anim_clip.h"
#include "engine/lumps/lump_manager.h"
#include "objects/object_block.h"
#include "objects/object_factory.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "play/boss_meter.h"
#include "play/play_state.h"
#include "script/action_string.h"
#include "script/conversation.h"
#include "script/game_vars.h"
#include "script/script_threads.h"
#include "tests/support/replay/scripted_actor.h"
#include "tests/support/script_assembler.h"
#include "tests/support/testing/saved_objects.h"

#include <cmath>
#include <cstring>
#include <set>

namespace {

using namespace testsupport;
using namespace testsupport::replay;

class BossReplayTest : public CreatureReplayFixture {
protected:
    void SetUp() override {
        static int32_t generation = 9400;
        desc = setUpReplay(++generation, 16 << 20);
        install->writeLump("sessth.lmp", creatureLump(Sessth::classAssets(), sessthLumpDesc(desc)));
        install->writeLump("lilvarra.lmp", creatureLump(Lroderora::classAssets(), lilvarraLumpDesc(desc)));
        install->writeLump("skeleton.lmp", creatureLump(Skeleton::classAssets(), desc));
        install->writeLump("eldrith.lmp", creatureLump(Eldrith::classAssets(), eldrithLumpDesc(desc)));
        install->writeLump("mtlcrate.lmp", mtlcrateLump());
    }
    void TearDown() override {
        CreatureReplayFixture::TearDown();
        resetConversation();
    }
    // The actor walks up to the boss's place and strikes every 15 frames.
    static ActorScript fighter(const Vec3& to) {
        ActorScript script;
        script.moves = {{0, to, 3.0f}};
        script.strikes = {{60, 100000, 15, 40.0f, 20, 40, 50, 0, 8}};
        return script;
    }
    CreatureLumpDesc desc;
};

TEST_F(BossReplayTest, TheKingIsReleasedFoughtAndKilled) {
    ReplayLevel level;
    level.name = "replayks";
    level.objects.record(placed("Sessth", 300, 80, int16_t(-32768), {"wait=1", "callName=king"}));
    ASSERT_TRUE(enter(level, {.seed = 11}));
    Sessth* king = firstOf<Sessth>();
    ASSERT_NE(king, nullptr);
    EXPECT_EQ(king->hitPoints, 2500);
    // Worn down, so that the run ends the fight with armour breaking on the way.
    king->hitPoints = 400;
    const ActorScript script = fighter(Vec3{240, 80, 0});
    ASSERT_NE(spawnScriptedActor(0, {60, 80, 0}, 0, script), nullptr);

    ReplayRecorder recorder;
    std::set<int> states;
    int deathFrame = -1;
    bool meterShown = false;
    for (int frame = 1; frame <= 1500; ++frame) {
        if (frame == 30) {
            setGameVar("SLEY_LKBattleInit", 1);
            king->trigger(0);
        }
        runReplayFrame();
        recorder.afterFrame(frame);
        meterShown |= std::strcmp(bossMeterName, "Sesssth") == 0;
        if (deathFrame < 0) {
            states.insert(king->aiState);
            if (king->hitPoints <= 0) deathFrame = frame;
        }
    }
    EXPECT_TRUE(meterShown);
    EXPECT_TRUE(states.count(AiMelee)) << "he fought";
    ASSERT_GT(deathFrame, 0);
    EXPECT_NE(king->variantBits & kSessthArmourBits, 0u) << "armour broke below 100";
    EXPECT_EQ(getGameVar("SLEY_KilledKing"), 1);
    EXPECT_FALSE(king->schedule) << "a corpse";
    const std::string diff = checkGolden("boss-sessth", recorder.hashes());
    EXPECT_TRUE(diff.empty()) << diff;

    // Saved dead and loaded again: 12 bytes, the corpse radius, the death clip at its end.
    uint8_t record[16];
    EXPECT_EQ(king->saveState(record), 12);
    static std::vector<uint8_t> block;  // the restored objects read their parameters from it
    block = savedObjectBlock();
    ASSERT_FALSE(block.empty());
    delete king;
    ASSERT_GT(loadObjectBlock(block.data(), block.size()), 0);
    Sessth* back = firstOf<Sessth>();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->drawRadius, 60);
    ASSERT_EQ(back->anim.count, 1);
    EXPECT_EQ(back->anim.channels[0].clip, requireLumpEntry("sessth.lmp", "sess_death.anm"));
    EXPECT_EQ(back->anim.channels[0].time, float(anmClipLength(back->anim.channels[0].clip)));
}

// The mine level's talk: her "dialogScript" names the public "liliTalk", which her trigger
// starts as a thread beside her conversation. The thread keeps the talk going for 28 runs,
// then sets "talkedToRoderora", releases her through her call name ("!*lili") and ends.
std::vector<uint8_t> liliTalkScript() {
    const AssembledScript script = assembleScript(R"(
        native setv
        native callScript
        native getTimer
        string talked "talkedToRoderora"
        string release "!*lili"
        public liliTalk
        PROC
        PUSH.C 0
        SYSREQ.C getTimer
        STACK 4
        CONST.alt 28
        JSLESS talking
        PUSH.C 1
        PUSH.C talked
        PUSH.C 8
        SYSREQ.C setv
        STACK 12
        PUSH.C 0
        PUSH.C release
        PUSH.C 8
        SYSREQ.C callScript
        STACK 12
        CONST.pri -1
        RETN
        talking:
        ZERO.pri
        RETN
    )");
    EXPECT_TRUE(script.ok()) << script.error;
    return script.entry;
}

TEST_F(BossReplayTest, TheSorceressFightsAndDestroysHerself) {
    ReplayLevel level;
    level.name = "replaylr";
    level.objects.record(placed("Lroderora", 300, 80, int16_t(-32768), {"wait=1", "dialogScript=liliTalk", "callName=lili"}))
        .record(placed("Prop", 100, 500, 0, {"callName=hornAndKey"}));
    level.extra.push_back({"script.scr", liliTalkScript()});
    ASSERT_TRUE(enter(level, {.seed = 5}));
    Lroderora* lili = firstOf<Lroderora>();
    ASSERT_NE(lili, nullptr);
    ObjectRef held;
    held.set(lili);
    const ActorScript script = fighter(Vec3{240, 80, 0});
    ScriptedActor* actor = spawnScriptedActor(0, {60, 80, 0}, 0, script);
    ASSERT_NE(actor, nullptr);

    // The level's trigger: her conversation and its thread.
    runActionNow("*lili");
    EXPECT_EQ(conversation.speaker.get(), lili);
    ASSERT_GE(scriptThreadCount, 1);
    EXPECT_STREQ(scriptThreads[scriptThreadCount - 1].name, "liliTalk") << "the dialogScript value as it stands";

    ReplayRecorder recorder;
    std::set<int> states;
    int deathFrame = -1, talkedFrame = -1, lockedFrames = 0;
    for (int frame = 1; frame <= 1500; ++frame) {
        // The fight ends with a finishing blow at frame 900 if the actor's strikes have not.
        if (frame == 900 && held.get() && lili->hitPoints > 0) lili->takeDamage(lili->hitPoints, actor, 8);
        // The script threads run in the draw pass, before the logic.
        scriptDemon();
        if (talkedFrame < 0 && getGameVar("talkedToRoderora")) {
            talkedFrame = frame;
            EXPECT_EQ(lili->mode, 0) << "released by the thread";
            EXPECT_EQ(scriptThreadCount, 0) << "the thread ended";
        }
        if (talkedFrame < 0) {
            EXPECT_EQ(lili->mode, 1) << frame;
            EXPECT_EQ(bossMeterHealth, 0) << frame;
        }
        runReplayFrame();
        recorder.afterFrame(frame);
        if (deathFrame < 0 && held.get()) {
            states.insert(lili->aiState);
            if (lili->hitPoints <= 0) deathFrame = frame;
        }
        // Her fight locks saving anew each frame (900, less this frame's count-down) and
        // shows her on the meter.
        if (talkedFrame > 0 && deathFrame < 0) {
            EXPECT_EQ(combatLockFrames, 899) << frame;
            EXPECT_STREQ(bossMeterName, "Roderora") << frame;
            lockedFrames += combatLockFrames == 899;
        }
    }
    EXPECT_GT(lockedFrames, 500);
    EXPECT_EQ(talkedFrame, 30) << "the talk lasts as long as the golden list was written with";
    EXPECT_GT(states.size(), 3u) << "she fought through several states";
    ASSERT_GT(deathFrame, 0);
    EXPECT_EQ(getGameVar("killedRoderora"), 1);
    ASSERT_TRUE(held.get());
    EXPECT_TRUE(lili->flags & Hidden) << "gone after 8.2 s";
    EXPECT_TRUE(lili->flags & NotSaved);
    const std::string diff = checkGolden("boss-lroderora", recorder.hashes());
    EXPECT_TRUE(diff.empty()) << diff;
}

TEST_F(BossReplayTest, TheArmouredBossGrowsDiesAndShrinks) {
    ReplayLevel level;
    level.name = "replayel";
    level.objects.record(placed("Eldrith", 300, 80, int16_t(-32768), {"wait=1"}))
        .record(placed("Zap", 300, 300, 0))
        .record(placed("Zap", 500, 80, 0))
        .record(placed("Zap", 100, -100, 0));
    ReplaySeams seams;
    seams.seed = 9;
    startReplaySound();
    ASSERT_TRUE(audio->open());
    ASSERT_TRUE(enter(level, seams));
    EXPECT_EQ(zapPointTotal, 3) << "the level's Zap points, the ring emptied first";
    Eldrith* eld = firstOf<Eldrith>();
    ASSERT_NE(eld, nullptr);
    // Just above two thirds: the actor's first hits grow her.
    eld->hitPoints = 1010;
    const ActorScript script = fighter(Vec3{240, 80, 0});
    ScriptedActor* actor = spawnScriptedActor(0, {60, 80, 0}, 0, script);
    ASSERT_NE(actor, nullptr);

    ReplayRecorder recorder;
    bool grew = false;
    int deathFrame = -1, growthFrom = -1, growthTo = -1;
    for (int frame = 1; frame <= 1500; ++frame) {
        if (frame == 30) {
            setGameVar("SLEY_ElBattleInit", 1);
            eld->trigger(0);
        }
        if (frame == 900 && eld->hitPoints > 0) eld->takeDamage(eld->hitPoints, actor, 0x48);
        runReplayFrame();
        cameraEye = eld->position;
        updateSound();
        audio->renderGameFrame();
        recorder.afterFrame(frame);
        grew |= eld->stage == 1;
        if (growthFrom < 0 && eld->aiState == kEldrithGrowth) growthFrom = frame;
        if (growthFrom > 0 && growthTo < 0 && eld->aiState != kEldrithGrowth) growthTo = frame;
        if (deathFrame < 0 && eld->hitPoints <= 0) deathFrame = frame;
    }
    // On the loopback device: the growth loop's tone through the growth, the end cue's tone
    // after it, and the loop no more. A frame's pitch is read within a tone, not at its edges.
    ASSERT_GT(growthFrom, 0);
    ASSERT_GT(growthTo, growthFrom + 290) << "a growth of 300 frames";
    const size_t perFrame = size_t(audio->rate() / 60);
    const auto loud = [&](int f) { return channelRms(audio->samples(), size_t(f - 1) * perFrame, perFrame, 0) > 300.0; };
    const auto pitched = [&](int f) { return loud(f - 1) && loud(f) && loud(f + 1); };
    const auto pitch = [&](int f) {
        return channelFrequency(audio->samples(), size_t(f - 1) * perFrame, perFrame, 0, audio->rate());
    };
    int loopFrames = 0, endFrames = 0;
    for (int f = growthFrom + 2; f < growthTo - 2; ++f)
        if (pitched(f)) {
            ++loopFrames;
            EXPECT_NEAR(pitch(f), kSampleEldrithGrowHertz, 15.0) << "frame " << f;
        }
    EXPECT_GT(loopFrames, 120) << "the loop sounds through the growth";
    for (int f = growthTo + 1; f < growthTo + 9; ++f)
        if (pitched(f)) {
            ++endFrames;
            EXPECT_NEAR(pitch(f), kSampleEldrithGrowEndHertz, 15.0) << "frame " << f;
        }
    EXPECT_GE(endFrames, 5) << "the end cue alone";
    for (int f = growthTo + 10; f < growthTo + 120; ++f)
        if (pitched(f)) {
            EXPECT_GT(std::fabs(pitch(f) - kSampleEldrithGrowHertz), 30.0) << "the loop at frame " << f;
        }
    EXPECT_TRUE(grew) << "she grew at two thirds";
    ASSERT_GT(deathFrame, 0);
    EXPECT_EQ(getGameVar("SLEY_EldrithDead"), 1);
    EXPECT_EQ(eld->stage, 0);
    const std::string diff = checkGolden("boss-eldrith", recorder.hashes());
    EXPECT_TRUE(diff.empty()) << diff;
}

TEST_F(BossReplayTest, EldrithSavedAt800ComesBackInHerSecondStage) {
    ReplayLevel level;
    level.name = "replayes";
    level.objects.record(placed("Eldrith", 300, 80, int16_t(-32768), {"wait=1"}));
    ReplaySeams seams;
    seams.seed = 9;
    ASSERT_TRUE(enter(level, seams));
    Eldrith* eld = firstOf<Eldrith>();
    ASSERT_NE(eld, nullptr);
    EXPECT_EQ(eld->stage, 0);
    eld->hitPoints = 800;
    for (int frame = 1; frame <= 10; ++frame) runReplayFrame();

    std::vector<uint8_t> block = savedObjectBlock();
    ASSERT_FALSE(block.empty());
    leaveReplayLevel();
    destroyAllObjects();

    // Entered again from the saved block through the level loader.
    level.name = "replaye2";
    level.savedObjects = block;
    ASSERT_TRUE(enter(level, seams));
    Eldrith* back = firstOf<Eldrith>();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->hitPoints, 800);
    EXPECT_EQ(back->maxHitPoints, 1500);
    EXPECT_EQ(back->stage, 1) << "the stage of her hit points";
    // Kept as specified: her size and height are not restored with the stage.
    EXPECT_EQ(back->drawScale, 1.0f);
    EXPECT_EQ(back->height, 72.0f);
    EXPECT_FALSE(back->gone);
}

} // namespace
