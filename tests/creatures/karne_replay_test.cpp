// Karne end to end ("karne-fight"): the builder level "cuttown" entered through the real level
// change holds Karne waiting with his "dialogScript" and "callName", a trigger whose holder
// calls him by name, and the level script's "k_talk". A scripted actor walks into the trigger:
// Karne's talk starts on the reduced lump "tkarne.lmp" with the thread "k_talk:!*karne"; the
// script sets "karneBattleInit" and, when it gives the camera back, the thread's continuation
// triggers him off, which releases him. The actor then fights him at a fixed seed until he
// is dead: the meter reads "Karne" and his points, his knives fly, "karneDead" is 1 and he is
// updated no more; the state hashes every 30 frames equal the golden list.
#include "tests/creatures/replay_fixture.h"

#include "creatures/karne.h"
#include "creatures/thief.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "play/boss_meter.h"
#include "play/play_state.h"
#include "script/conversation.h"
#include "script/game_vars.h"
#include "script/script_threads.h"
#include "tests/support/replay/scripted_actor.h"
#include "tests/support/script_assembler.h"

#include <cstring>
#include <set>
#include <string>

namespace {

using namespace testsupport;
using namespace testsupport::replay;

constexpr int32_t kFrames = 1500;

// The level's talk: it takes the camera, starts the battle and gives the camera back, which
// runs the thread's continuation.
const char* const kCutTownScript = R"(
    native acquireCamera
    native setv
    native releaseCamera
    string battle "karneBattleInit"
    public k_talk
    PROC
    PUSH.C 0
    SYSREQ.C acquireCamera
    STACK 4
    PUSH.C 1
    PUSH.C battle
    PUSH.C 8
    SYSREQ.C setv
    STACK 12
    PUSH.C 0
    SYSREQ.C releaseCamera
    STACK 4
    CONST.pri -1
    RETN
)";

class KarneReplayTest : public CreatureReplayFixture {
protected:
    void SetUp() override {
        static int32_t generation = 9800;
        const CreatureLumpDesc desc = setUpReplay(++generation, 16 << 20);
        install->writeLump("tkarne.lmp", creatureLump(Karne::reducedAssets(), karneLumpDesc(desc)));
        install->writeLump("thief.lmp", creatureLump(Thief::classAssets(), thiefLumpDesc(desc)));
    }
    void TearDown() override {
        CreatureReplayFixture::TearDown();
        resetConversation();
    }
    static ReplayLevel cutTown() {
        ReplayLevel level;
        level.name = "cuttown";
        // Clear of the fixture's wall line (x = 400, y 160..320) and its water.
        level.objects.record(placed("Karne", 240, 520, int16_t(-16384),
                                    {"wait=1", "dialogScript=k_talk", "callName=karne"}))
            .record(placed("Trigger", 60, 300, 0, {"w=100", "h=100"}))
            .record(placed("TriggerParams", 110, 250, 0, {"onOnly=1", "action=*karne"}));
        level.extra.push_back({"script.scr", assembleScript(kCutTownScript).entry});
        return level;
    }
    // Into the trigger, then up to Karne, striking whatever is within reach.
    static ActorScript fighter() {
        ActorScript script;
        script.moves = {{0, {110, 250, 0}, 2.0f}, {240, {200, 420, 0}, 1.5f}};
        script.strikes = {{240, kFrames, 15, 120.0f, 10, 20, 60, 0, 8}};
        return script;
    }
};

TEST_F(KarneReplayTest, TheActorTriggersKarneAndFightsHimToHisDeath) {
    ReplayLevel level = cutTown();
    ASSERT_TRUE(enter(level, {.seed = 23}));
    ASSERT_NE(currentScript, nullptr) << "the level's script is bound";
    Karne* k = firstOf<Karne>();
    ASSERT_NE(k, nullptr);
    EXPECT_STREQ(k->assets[0].name, "tkarne.lmp") << "the reduced table of cuttown";
    EXPECT_EQ(k->mode, 1) << "placed waiting";
    EXPECT_EQ(k->hitPoints, 700);
    const ActorScript script = fighter();
    ASSERT_NE(spawnScriptedActor(0, {60, 100, 0}, 16384, script), nullptr);

    ReplayRecorder recorder;
    std::set<int> states;
    std::string thread;
    int32_t talkFrame = -1, releaseFrame = -1, deathFrame = -1, knives = 0;
    bool metered = false, locked = true, talkOnOwnLump = false;
    for (int32_t f = 1; f <= kFrames; ++f) {
        runReplayFrame();
        // The thread as the trigger started it, before the script demon runs it.
        for (int i = 0; i < scriptThreadCount && thread.empty(); ++i)
            if (std::strncmp(scriptThreads[i].name, "k_talk", 6) == 0) thread = scriptThreads[i].name;
        scriptDemon();
        recorder.afterFrame(f);
        if (talkFrame < 0 && conversation.speaker.get() == k) {
            talkFrame = f;
            talkOnOwnLump = std::strcmp(conversation.lumpName, "tkarne.lmp") == 0;
        }
        if (releaseFrame < 0 && k->mode == 0) releaseFrame = f;
        knives = std::max(knives, int32_t(countOf<ThiefProjectile>()));
        if (deathFrame < 0) {
            if (releaseFrame > 0 && f > releaseFrame) {
                states.insert(k->aiState);
                metered |= std::strcmp(bossMeterName, "Karne") == 0 && bossMeterHealth == k->hitPoints;
                locked &= combatLockFrames > 0;
            }
            if (k->aiState == AiDying) deathFrame = f;
        }
    }
    ASSERT_GT(talkFrame, 0) << "the actor walked into the trigger";
    EXPECT_TRUE(talkOnOwnLump) << "his talk on his own lump";
    EXPECT_EQ(thread, "k_talk:!*karne");
    EXPECT_EQ(releaseFrame, talkFrame) << "the script's continuation released him";
    EXPECT_EQ(getGameVar("karneBattleInit"), 1);
    EXPECT_TRUE(metered) << "the meter carried his name and points";
    EXPECT_TRUE(locked) << "no saving while he fights";
    // 12, his smoke bomb, comes and ends at once: cuttown's table holds no smoke-bomb clip.
    for (int s : {int(AiChase), int(AiMelee), kKarneStand, kKarneThrow, kKarneSmokeBomb})
        EXPECT_TRUE(states.count(s)) << "state " << s;
    EXPECT_GT(knives, 0) << "his knives flew";
    ASSERT_GT(deathFrame, 0) << "the actor killed him";
    EXPECT_EQ(getGameVar("karneDead"), 1);
    EXPECT_FALSE(k->schedule) << "updated no more";
    const std::string diff = checkGolden("karne-fight", recorder.hashes());
    EXPECT_TRUE(diff.empty()) << diff;
}

} // namespace
