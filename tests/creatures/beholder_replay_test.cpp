// The Beholder fight end to end ("beholder-fight"): a builder level with a held Beholder (its
// "wait", "dialogScript" and "callName"), a type 1 Bulette and a GelCube, entered through the
// real level change in a two-player game with the sound layer on OpenAL's loopback device. The
// trigger starts its conversation, the trigger off releases it, "daviviBattleInit" starts the
// fight; two scripted heroes fight for 3,600 frames at a fixed seed. The meter reads "Davivi"
// and its points; the fire-start cue sounds; the state hashes every 30 frames equal the golden
// list; at the kill "killedDavivi" is 1 and the quest is gone from both records. The level's
// objects saved and loaded again bring the Beholder back with its points and cut stalks, the
// Bulette with exactly one body, and no cube corpse.
#include "tests/creatures/replay_fixture.h"

#include "audio/sound_options.h"
#include "audio/sound_system.h"
#include "audio/stream_channels.h"
#include "render/view.h"
#include "creatures/beholder.h"
#include "creatures/bulette.h"
#include "creatures/gel_cube.h"
#include "objects/object_block.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "play/boss_meter.h"
#include "play/pause.h"
#include "props/fire_trail.h"
#include "script/conversation.h"
#include "tests/support/loopback_audio.h"
#include "tests/support/replay/scripted_actor.h"
#include "tests/support/testing/saved_objects.h"

#include <cstring>
#include <string>

namespace {

using namespace testsupport;
using namespace testsupport::replay;

constexpr int32_t kFrames = 3600;
constexpr int16_t kBeholderPoints = 1530;
constexpr const char* kQuest = "ThievesQuestTitle";

class BeholderReplayTest : public CreatureReplayFixture {
protected:
    void SetUp() override {
        static int32_t generation = 9700;
        CreatureLumpDesc desc = setUpReplay(++generation, 16 << 20);
        install->writeLump("beholder.lmp", creatureLump(Beholder::classAssets(), beholderLumpDesc(desc)));
        install->writeLump("bulette.lmp", creatureLump(Bulette::classAssets(), desc));
        install->writeLump("cube.lmp", creatureLump(GelCube::classAssets(), desc));
        startReplaySound();
    }
    void TearDown() override {
        CreatureReplayFixture::TearDown();
        resetConversation();
    }
    static ReplayLevel throneLevel() {
        ReplayLevel level;
        level.name = "throne";
        // Clear of the fixture's wall line (x = 400, y 160..320).
        level.objects.record(placed("Beholder", 200, 520, int16_t(-16384),
                                    {"wait=1", "dialogScript=davTalk", "callName=davivi"}))
            .record(placed("Bulette", 120, 240, 0, {"type=1"}))
            .record(placed("GelCube", 300, 80, int16_t(16384)));
        return level;
    }
    // Both heroes close in on the throne and strike what is nearest.
    static ActorScript heroScript(int index) {
        ActorScript script;
        const float x = index == 0 ? 140.0f : 260.0f;
        script.moves = {{30, {x, 380, 0}, 2.0f}, {1200, {x, 440, 0}, 2.0f}, {2400, {x + 20, 360, 0}, 2.0f}};
        script.strikes = {{60, kFrames, 12 + 3 * index, 260.0f, 6, 14, 400, 0, 8}};
        return script;
    }
    static bool holdsQuest(const PlayerRecord& r) {
        for (int i = 0; i < r.questCount && i < kQuestCapacity; ++i)
            if (std::strcmp(r.quests[i].titleKey, kQuest) == 0) return true;
        return false;
    }

};

TEST_F(BeholderReplayTest, TwoHeroesKillDaviviOnHisThrone) {
    ASSERT_TRUE(audio->open());
    ReplayLevel level = throneLevel();
    ASSERT_TRUE(enter(level, {.playerCount = 2, .seed = 47}));
    for (PlayerRecord& r : playerRecords) {
        std::snprintf(r.quests[0].titleKey, sizeof r.quests[0].titleKey, "%s", kQuest);
        std::snprintf(r.quests[0].bodyKey, sizeof r.quests[0].bodyKey, "%s", "ThievesQuestText");
        r.questCount = 1;
    }
    const ActorScript scripts[2] = {heroScript(0), heroScript(1)};
    ASSERT_NE(spawnScriptedActor(0, {140, 300, 0}, 16384, scripts[0]), nullptr);
    ASSERT_NE(spawnScriptedActor(1, {260, 300, 0}, 16384, scripts[1]), nullptr);

    Beholder* beholder = firstOf<Beholder>();
    ASSERT_NE(beholder, nullptr);
    ASSERT_NE(firstOf<Bulette>(), nullptr);
    ASSERT_NE(firstOf<GelCube>(), nullptr);
    EXPECT_EQ(countOf<BuletteBody>(), 1);
    EXPECT_EQ(beholder->mode, 1) << "placed held";
    // The trigger: its conversation (from its own lump); then released into the fight.
    beholder->trigger(1);
    EXPECT_EQ(conversation.speaker.get(), beholder);
    resetConversation();
    beholder->trigger(0);
    EXPECT_EQ(beholder->mode, 0);
    setGameVar("daviviBattleInit", 1);
    EXPECT_EQ(beholder->hitPoints, kBeholderPoints) << "900 x 1.7 for two heroes";
    ObjectRef held;
    held.set(beholder);

    ReplayRecorder recorder;
    int32_t killFrame = -1, firstFire = -1;
    bool named = false, metered = false, questKept = true;
    for (int32_t f = 0; f < kFrames; ++f) {
        runReplayFrame();
        cameraEye = beholder->position;
        if (firstFire < 0 && firstOf<FireTrailMaker>()) firstFire = f;
        auto* b = static_cast<Beholder*>(held.get());
        named |= std::strcmp(bossMeterName, "Davivi") == 0;
        metered |= b && bossMeterHealth == b->hitPoints && bossMeterHealth > 0;
        if (killFrame < 0 && b && b->aiState == AiDying) {
            killFrame = f;
            questKept = holdsQuest(playerRecords[0]) || holdsQuest(playerRecords[1]);
        }
        updateSound();
        audio->renderGameFrame();
        recorder.afterFrame(f + 1);
    }
    EXPECT_TRUE(named);
    EXPECT_TRUE(metered) << "the meter carried its hit points";
    ASSERT_GE(firstFire, 0) << "a fire attack";
    const size_t perFrame = size_t(audio->rate() / 60);
    EXPECT_NEAR(channelFrequency(audio->samples(), size_t(firstFire + 1) * perFrame, perFrame * 6, 0, audio->rate()),
                kSampleBeholderFireHertz, 15.0)
        << "the fire-start cue";
    ASSERT_GE(killFrame, 0) << "the heroes killed it";
    EXPECT_EQ(killFrame, 1261) << "the frame the golden list was written with";
    EXPECT_EQ(getGameVar("killedDavivi"), 1);
    EXPECT_FALSE(questKept) << "the quest is gone from both records";
    EXPECT_NE(beholder->variantBits, 0u) << "stalks were cut";
    const std::string diff = checkGolden("beholder-fight", recorder.hashes());
    EXPECT_TRUE(diff.empty()) << diff;

    // Saved and loaded: the Beholder with its points and cut stalks, one Bulette body, no
    // cube corpse.
    const int16_t hp = beholder->hitPoints;
    const uint32_t stalks = beholder->variantBits;
    const bool cubeDead = firstOf<GelCube>() == nullptr || firstOf<GelCube>()->hitPoints <= 0;
    static std::vector<uint8_t> block;  // the restored objects read their parameters from it
    block = savedObjectBlock(1 << 17);
    ASSERT_FALSE(block.empty());
    std::vector<GameObject*> gone;
    forEachObject([](GameObject* o, void* c) {
        if ((o->flags & IsCreature) && !(o->flags & IsHero) && !dynamic_cast<BuletteBody*>(o))
            static_cast<std::vector<GameObject*>*>(c)->push_back(o);
    }, &gone);
    for (GameObject* o : gone) delete o;
    ASSERT_EQ(countOf<BuletteBody>(), 0) << "the body went with its head";
    ASSERT_GT(loadObjectBlock(block.data(), block.size()), 0);
    Beholder* back = firstOf<Beholder>();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->hitPoints, hp);
    EXPECT_EQ(back->variantBits, stalks);
    EXPECT_EQ(countOf<Bulette>(), 1);
    EXPECT_EQ(countOf<BuletteBody>(), 1);
    if (cubeDead) {
        EXPECT_EQ(firstOf<GelCube>(), nullptr) << "the cube's corpse is not saved";
    }
}

} // namespace
