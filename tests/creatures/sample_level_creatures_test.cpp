// The sample installation's level "tutor", written by the sample-data tool and entered through
// the real level change with the sound layer on OpenAL's loopback device: it holds one monster
// of each pattern class, and the umberhulk's attack clip sounds its swing on the clip's frame;
// a kobold pack of the three kinds waits beside a powder keg. In the new game's yard a wolf
// lies and a zombie lies buried on the terrace until a hero comes near.
#include "creatures/npc.h"
#include "objects/object_flags.h"
#include "script/conversation.h"
#include "script/script_threads.h"
#include "script/story_globals.h"
#include "story/conversation.h"
#include "audio/clip_index.h"
#include "audio/sound_options.h"
#include "audio/stream_channels.h"
#include "audio/voice_banks.h"
#include "render/view.h"
#include "creatures/bugbear.h"
#include "creatures/gnoll.h"
#include "creatures/kobold.h"
#include "props/container.h"
#include "creatures/skeleton.h"
#include "creatures/umberhulk.h"
#include "creatures/wolf.h"
#include "creatures/zombie.h"
#include "objects/object_factory.h"
#include "render/model_shadow.h"
#include "tests/support/creature_lump_builder.h"
#include "tests/support/replay/scripted_actor.h"
#include "tests/support/testing/sample_level.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace testsupport;

class SampleLevelCreaturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int32_t generation = 7500;
        level = std::make_unique<SampleLevel>(++generation);
    }
    void TearDown() override { level.reset(); }
    std::unique_ptr<SampleLevel> level;
};

TEST_F(SampleLevelCreaturesTest, TheUmberhulksAttackSoundsOnItsFrame) {
    ASSERT_TRUE(level->audio().open());
    ASSERT_TRUE(level->enter());
    ASSERT_EQ(SampleLevel::objectsNamed("BugBear").size(), 1u);
    ASSERT_EQ(SampleLevel::objectsNamed("Gnoll").size(), 1u);
    ASSERT_EQ(SampleLevel::objectsNamed("FrostGiant").size(), 1u);
    const std::vector<GameObject*> hulks = SampleLevel::objectsNamed("Umberhulk");
    ASSERT_EQ(hulks.size(), 1u);
    auto* hulk = static_cast<Umberhulk*>(hulks[0]);

    // A scripted hero stands close in front of it; the listener stands beside them.
    replay::ActorScript script;
    const Vec3 at{hulk->position.x - 70.0f, hulk->position.y, hulk->position.z};
    ASSERT_NE(replay::spawnScriptedActor(0, at, 0, script), nullptr);
    cameraEye = at;

    // Run until it attacks, then past the swing's frame of its attack clip.
    int attackFrame = -1;
    for (int f = 0; f < 600 && attackFrame < 0; ++f) {
        level->frame();
        const int s = hulk->aiState;
        if (s == AiMelee || s == kUmberhulkThrust || s == kUmberhulkCloseAttack) attackFrame = f;
    }
    ASSERT_GE(attackFrame, 0) << "it attacked";
    for (int f = 0; f < 40; ++f) level->frame();

    // Silent before the swing; the swing's 660 Hz from the frame its event passes.
    const std::vector<int16_t>& mix = level->audio().samples();
    const size_t perFrame = size_t(level->audio().rate() / 60);
    const size_t loud = firstLoudFrame(mix, 0, 1000);
    ASSERT_NE(loud, SIZE_MAX) << "silence";
    const int loudFrame = int(loud / perFrame);
    EXPECT_GE(loudFrame, attackFrame + kSampleHulkSwingFrame - 1);
    EXPECT_LE(loudFrame, attackFrame + kSampleHulkSwingFrame + 1);
    EXPECT_NEAR(channelFrequency(mix, loud, perFrame * 6, 0, level->audio().rate()), kSampleHulkSwingHertz, 10.0);

    // Its draw takes the large shadow; the next object's is its own size again.
    // (The command log test of the creature classes reads the size factor it draws with.)
    hulk->draw();
    EXPECT_EQ(shadowScale, 1.0f) << "put back after the draw";
    SampleLevel::objectsNamed("Gnoll")[0]->draw();
    EXPECT_EQ(shadowScale, 1.0f);
}

TEST_F(SampleLevelCreaturesTest, TheChiefsDeathQueuesItsMusicFromTheLevelsBank) {
    ASSERT_TRUE(level->audio().open());
    ASSERT_TRUE(level->enter());
    musicVolume = 1.0f;
    static const char* const chiefParams[] = {"type=2", nullptr};
    auto* chief = static_cast<BugBear*>(createObjectByClass("BugBear", Vec3{100, 100, 0}, 0, chiefParams));
    ASSERT_NE(chief, nullptr);
    ASSERT_EQ(chief->type(), 2);
    int32_t start = 0, length = 0;
    const ClipIndexView index = findDialogIndex();
    ASSERT_TRUE(index.range(findClipExact(index, "mx_objcomp_sewers_l.vag"), &start, &length));

    chief->hitPoints = 0;
    chief->setState(AiDying);
    const StreamChannel& music = streamChannels[2];
    bool queued = false;
    for (int32_t i = 0; i < music.queueCount; ++i)
        queued = queued || (music.queue[i].offset == start && (music.queue[i].flags & kStreamMusic));
    EXPECT_TRUE(queued) << "the chief's death music on the music channel";
}

} // namespace

namespace {

TEST_F(SampleLevelCreaturesTest, TheLaterClassesStandInTheLevelWithTheirAssets) {
    ASSERT_TRUE(level->enter());
    for (const char* name : {"Minotaur", "Ogre", "Yeti", "Spider", "SmallSpider", "Skeleton", "AmbientRat", "Slime",
                             "GiantRat", "TownFemale1", "TownMale1", "Guard"}) {
        const std::vector<GameObject*> found = SampleLevel::objectsNamed(name);
        ASSERT_EQ(found.size(), 1u) << name;
        auto* c = static_cast<Creature*>(found[0]);
        EXPECT_GT(c->hitPoints, 0) << name;
        EXPECT_NE(c->classModel(), nullptr) << name << ": its lump is in the installation";
        EXPECT_GT(c->anim.count, 0) << name << ": its first clip plays";
    }
}

TEST_F(SampleLevelCreaturesTest, ASkeletonsDeathCueIsHeardAsItFallsApart) {
    ASSERT_TRUE(level->audio().open());
    ASSERT_TRUE(level->enter());
    const std::vector<GameObject*> found = SampleLevel::objectsNamed("Skeleton");
    ASSERT_EQ(found.size(), 1u);
    auto* skeleton = static_cast<Skeleton*>(found[0]);
    const Vec3 at = skeleton->position;
    cameraEye = Vec3{at.x + 40.0f, at.y, at.z};
    for (int f = 0; f < 10; ++f) level->frame();
    const size_t perFrame = size_t(level->audio().rate() / 60);
    EXPECT_EQ(firstLoudFrame(level->audio().samples(), 0, 1000), SIZE_MAX) << "quiet before";

    // A blow kills it; its next update (it may sit in a slow bucket) reacts.
    skeleton->takeDamage(10000, nullptr, 8);
    int deathFrame = -1;
    for (int f = 0; f < 130 && deathFrame < 0; ++f) {
        const size_t before = level->audio().frames();
        level->frame();
        if (SampleLevel::objectsNamed("Skeleton").empty() || skeleton->aiState == AiDying)
            deathFrame = int(before / perFrame);
    }
    ASSERT_GE(deathFrame, 0) << "it died";
    for (int f = 0; f < 20; ++f) level->frame();

    // The cue's tone from the frame of the death on, though the skeleton leaves no corpse.
    const std::vector<int16_t>& mix = level->audio().samples();
    const size_t loud = firstLoudFrame(mix, size_t(deathFrame) * perFrame, 1000);
    ASSERT_NE(loud, SIZE_MAX) << "its death is silent";
    EXPECT_LE(int(loud / perFrame), deathFrame + 2);
    EXPECT_NEAR(channelFrequency(mix, loud + perFrame, perFrame * 6, 0, level->audio().rate()),
                kSampleSkeletonDeathHertz, 8.0);
    EXPECT_TRUE(SampleLevel::objectsNamed("Skeleton").empty()) << "no corpse";
}

TEST_F(SampleLevelCreaturesTest, TheBartenderTalks) {
    ASSERT_TRUE(level->enter());
    const std::vector<GameObject*> found = SampleLevel::objectsNamed("NPC");
    ASSERT_EQ(found.size(), 1u);
    auto* gorm = static_cast<NPC*>(found[0]);
    EXPECT_STREQ(gorm->lumpName, "bartend.lmp");
    EXPECT_NE(gorm->model, nullptr) << "its lump is in the installation";
    EXPECT_TRUE(gorm->flags & Usable);
    gorm->trigger(1);
    EXPECT_EQ(interactionMutex, 1);
    for (int i = 0; i < 5 && !activeConversation; ++i) {
        scriptDemon();
        dialogDemon();
    }
    EXPECT_NE(activeConversation, nullptr) << "the level script opens its conversation";
    EXPECT_STREQ(conversation.speakerName, "Gorm");
}

} // namespace

namespace {

TEST_F(SampleLevelCreaturesTest, AKoboldPackWaitsBesideAKeg) {
    ASSERT_TRUE(level->enter());
    std::vector<int> kinds;
    const Kobold* melee = nullptr;
    for (GameObject* o : SampleLevel::objectsNamed("Kobold")) {
        const auto* k = static_cast<const Kobold*>(o);
        kinds.push_back(k->koboldType);
        if (k->koboldType == 0) melee = k;
    }
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<int>{0, 1, 2}));
    ASSERT_NE(melee, nullptr);
    bool kegNear = false;
    for (GameObject* o : SampleLevel::objectsNamed("Container")) {
        const auto* c = static_cast<const Container*>(o);
        if ((c->kind & ContainerKind::PowderKeg) && std::hypot(c->position.x - melee->position.x, c->position.y - melee->position.y) < 500.0f)
            kegNear = true;
    }
    EXPECT_TRUE(kegNear) << "within the melee kobold's reach";
    for (int f = 0; f < 60; ++f) level->frame();
    EXPECT_EQ(melee->carried.get(), nullptr) << "no hero near: nothing is fetched";
}

} // namespace

namespace {

TEST_F(SampleLevelCreaturesTest, TheYardsWolfAndZombieWaitOnTheTerraceUntilAHeroComesNear) {
    ASSERT_TRUE(level->enter("cuttown"));
    const std::vector<GameObject*> wolves = SampleLevel::objectsNamed("Wolf");
    const std::vector<GameObject*> zombies = SampleLevel::objectsNamed("Zombie");
    ASSERT_EQ(wolves.size(), 1u);
    ASSERT_EQ(zombies.size(), 1u);
    auto* wolf = static_cast<Wolf*>(wolves[0]);
    auto* zombie = static_cast<Zombie*>(zombies[0]);
    // A hero at the start, by the south wall, and on the way to the crystal: they wait.
    replay::ActorScript script;
    script.moves = {{0, {450, 230, 0}, 3.0f}, {300, {480, 640, 40}, 4.0f}};
    ASSERT_NE(replay::spawnScriptedActor(0, {420, 100, 0}, 24576, script), nullptr);
    for (int f = 0; f < 300; ++f) level->frame();
    EXPECT_EQ(wolf->aiState, kWolfResting);
    EXPECT_EQ(zombie->aiState, kZombieBuried);
    // Up on the terrace within 150 of the zombie and in the wolf's sight: both rise.
    bool wolfUp = false, zombieOut = false;
    for (int f = 0; f < 300; ++f) {
        level->frame();
        wolfUp |= wolf->aiState != kWolfResting;
        zombieOut |= zombie->aiState != kZombieBuried;
    }
    EXPECT_TRUE(wolfUp) << "the wolf stood up";
    EXPECT_TRUE(zombieOut) << "the zombie climbed out";
}

} // namespace
