// The three bosses end to end, each in the replay kit's fixture level entered through the real
// level change, driven by a scripted actor and the game variables the level's script would
// set, with a fixed seed: Sessth ("boss-sessth"), Lroderora ("boss-lroderora") and Eldrith
// ("boss-eldrith"). The state hashes every 30 frames equal the golden lists. Sessth's corpse
// saved (12 bytes) comes back held at the end of its death clip with draw radius 60.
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
#include "script/game_vars.h"
#include "tests/support/replay/scripted_actor.h"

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
    template <class T>
    static T* first() {
        T* found = nullptr;
        forEachObject([](GameObject* o, void* c) {
            if (auto* t = dynamic_cast<T*>(o); t && !*static_cast<T**>(c)) *static_cast<T**>(c) = t;
        }, &found);
        return found;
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
    ReplaySeams seams;
    seams.seed = 11;
    enter(level, seams);
    Sessth* king = first<Sessth>();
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
    block.assign(1 << 16, 0);
    recordBudget = int32_t(block.size()) - 256;
    const int written = saveObjectBlock(block.data(), int32_t(block.size()));
    ASSERT_GT(written, 0);
    block.resize(size_t(written));
    delete king;
    ASSERT_GT(loadObjectBlock(block.data(), block.size()), 0);
    Sessth* back = first<Sessth>();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->drawRadius, 60);
    ASSERT_EQ(back->anim.count, 1);
    EXPECT_EQ(back->anim.channels[0].clip, requireLumpEntry("sessth.lmp", "sess_death.anm"));
    EXPECT_EQ(back->anim.channels[0].time, float(anmClipLength(back->anim.channels[0].clip)));
}

TEST_F(BossReplayTest, TheSorceressFightsAndDestroysHerself) {
    ReplayLevel level;
    level.name = "replaylr";
    level.objects.record(placed("Lroderora", 300, 80, int16_t(-32768), {"wait=1"}))
        .record(placed("Prop", 100, 500, 0, {"callName=hornAndKey"}));
    ReplaySeams seams;
    seams.seed = 5;
    enter(level, seams);
    Lroderora* lili = first<Lroderora>();
    ASSERT_NE(lili, nullptr);
    ObjectRef held;
    held.set(lili);
    const ActorScript script = fighter(Vec3{240, 80, 0});
    ScriptedActor* actor = spawnScriptedActor(0, {60, 80, 0}, 0, script);
    ASSERT_NE(actor, nullptr);

    ReplayRecorder recorder;
    std::set<int> states;
    int deathFrame = -1;
    for (int frame = 1; frame <= 1500; ++frame) {
        if (frame == 30) {
            setGameVar("talkedToRoderora", 1);
            lili->trigger(0);
        }
        // The fight ends with a finishing blow at frame 900 if the actor's strikes have not.
        if (frame == 900 && held.get() && lili->hitPoints > 0) lili->takeDamage(lili->hitPoints, actor, 8);
        runReplayFrame();
        recorder.afterFrame(frame);
        if (deathFrame < 0 && held.get()) {
            states.insert(lili->aiState);
            if (lili->hitPoints <= 0) deathFrame = frame;
        }
    }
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
    enter(level, seams);
    EXPECT_EQ(zapPointTotal, 3) << "the level's Zap points, the ring emptied first";
    Eldrith* eld = first<Eldrith>();
    ASSERT_NE(eld, nullptr);
    // Just above two thirds: the actor's first hits grow her.
    eld->hitPoints = 1010;
    const ActorScript script = fighter(Vec3{240, 80, 0});
    ScriptedActor* actor = spawnScriptedActor(0, {60, 80, 0}, 0, script);
    ASSERT_NE(actor, nullptr);

    ReplayRecorder recorder;
    bool grew = false;
    int deathFrame = -1;
    for (int frame = 1; frame <= 1500; ++frame) {
        if (frame == 30) {
            setGameVar("SLEY_ElBattleInit", 1);
            eld->trigger(0);
        }
        if (frame == 900 && eld->hitPoints > 0) eld->takeDamage(eld->hitPoints, actor, 0x48);
        runReplayFrame();
        recorder.afterFrame(frame);
        grew |= eld->stage == 1;
        if (deathFrame < 0 && eld->hitPoints <= 0) deathFrame = frame;
    }
    EXPECT_TRUE(grew) << "she grew at two thirds";
    ASSERT_GT(deathFrame, 0);
    EXPECT_EQ(getGameVar("SLEY_EldrithDead"), 1);
    EXPECT_EQ(eld->stage, 0);
    const std::string diff = checkGolden("boss-eldrith", recorder.hashes());
    EXPECT_TRUE(diff.empty()) << diff;
}

} // namespace
