// The sample installation's level "tutor", written by the sample-data tool and entered through
// the real level change with the sound layer on OpenAL's loopback device: it holds one monster
// of each pattern class, and the umberhulk's attack clip sounds its swing on the clip's frame;
// a kobold pack of the three kinds waits beside a powder keg. In the new game's yard, a peaceful
// level, the terrace's creatures are penned behind the terrace's wall: an idle hero is never
// set upon; a wolf lies and a zombie lies buried on the terrace until a hero comes near through
// the gate; the row of powder kegs over the wall brings the bugbear down.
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
#include "player/player_record.h"
#include "render/model_shadow.h"
#include "world/collision_queries.h"
#include "tests/support/creature_lump_builder.h"
#include "tests/support/replay/scripted_actor.h"
#include "tests/support/testing/sample_level.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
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

// The terrace's creatures of the new game's yard, penned behind the terrace's wall.
constexpr const char* kTerraceClasses[] = {"BugBear", "Gnoll", "Umberhulk", "Wolf", "Zombie"};
// The yard's objects stand a tile north of its south wall.
constexpr float kYardSouth = 160;
constexpr float kTerraceWallY = kYardSouth + 640;

std::vector<Creature*> terraceCreatures() {
    std::vector<Creature*> found;
    for (const char* name : kTerraceClasses)
        for (GameObject* o : SampleLevel::objectsNamed(name)) found.push_back(static_cast<Creature*>(o));
    return found;
}

GameObject* yardGateLever() {
    const std::vector<GameObject*> levers = SampleLevel::objectsNamed("Lever");
    return levers.size() == 1 ? levers[0] : nullptr;
}

TEST_F(SampleLevelCreaturesTest, TheYardsWolfAndZombieWaitOnTheTerraceUntilAHeroComesNear) {
    ASSERT_TRUE(level->enter("cuttown"));
    const std::vector<GameObject*> wolves = SampleLevel::objectsNamed("Wolf");
    const std::vector<GameObject*> zombies = SampleLevel::objectsNamed("Zombie");
    ASSERT_EQ(wolves.size(), 1u);
    ASSERT_EQ(zombies.size(), 1u);
    auto* wolf = static_cast<Wolf*>(wolves[0]);
    auto* zombie = static_cast<Zombie*>(zombies[0]);
    // A hero at the start, towards the south wall, and on the way to the crystal: they wait. Then it
    // opens the terrace's gate with the lever at the ramp's foot and goes up through the gate.
    replay::ActorScript script;
    script.moves = {{0, {450, kYardSouth + 230, 0}, 3.0f},
                    {300, {600, kYardSouth + 560, 20}, 4.0f},
                    {380, {600, kYardSouth + 700, 40}, 4.0f},
                    {430, {480, kYardSouth + 690, 40}, 4.0f}};
    ASSERT_NE(replay::spawnScriptedActor(0, {420, kYardSouth + 100, 0}, 24576, script), nullptr);
    for (int f = 0; f < 300; ++f) level->frame();
    EXPECT_EQ(wolf->aiState, kWolfResting);
    EXPECT_EQ(zombie->aiState, kZombieBuried);
    // The gate is a wall while shut, and opens as the lever is thrown.
    const Vec3 gate{600, kTerraceWallY, 40};
    EXPECT_EQ(isNearWallSample(&gate, 8), 1.0f) << "the gate stands open";
    GameObject* lever = yardGateLever();
    ASSERT_NE(lever, nullptr);
    lever->interact(0);
    for (int f = 0; f < 60; ++f) level->frame();
    EXPECT_EQ(isNearWallSample(&gate, 8), 0.0f) << "the lever did not open the gate";
    // Up on the terrace within 150 of the zombie and in the wolf's sight: both rise.
    bool wolfUp = false, zombieOut = false;
    for (int f = 0; f < 400; ++f) {
        level->frame();
        wolfUp |= wolf->aiState != kWolfResting;
        zombieOut |= zombie->aiState != kZombieBuried;
    }
    EXPECT_TRUE(wolfUp) << "the wolf stood up";
    EXPECT_TRUE(zombieOut) << "the zombie climbed out";
}

// The yard is peaceful (heroes may not fight back there): a hero left idle anywhere in it for a
// few minutes of play, even at the foot of the terrace's wall or before its shut gate, is never
// hurt, and no creature of the terrace ever comes off it.
TEST_F(SampleLevelCreaturesTest, TheYardsTerraceCreaturesNeverComeDownOnAnIdleHero) {
    struct Spot {
        const char* name;
        Vec3 at;
    };
    const Spot spots[] = {{"the start", {420, kYardSouth + 100, 0}},
                          {"by the crystal", {480, kYardSouth + 300, 0}},
                          {"at the wall's foot", {300, kYardSouth + 612, 30}},
                          {"before the gate", {600, kYardSouth + 568, 22}}};
    static int32_t generation = 7600;
    for (const Spot& spot : spots) {
        SCOPED_TRACE(spot.name);
        level.reset();
        level = std::make_unique<SampleLevel>(++generation);
        ASSERT_TRUE(level->enter("cuttown"));
        const std::vector<Creature*> penned = terraceCreatures();
        ASSERT_EQ(penned.size(), std::size(kTerraceClasses));
        replay::ActorScript idle;
        ASSERT_NE(replay::spawnScriptedActor(0, spot.at, 24576, idle), nullptr);
        const float full = playerRecords[0].hitPoints;
        std::string cameDown;
        for (int f = 0; f < 10800; ++f) {
            level->frame();
            for (const Creature* c : penned)
                if (c->position.y < kTerraceWallY && cameDown.empty())
                    cameDown = std::string(c->className()) + " at frame " + std::to_string(f) + ", y " +
                               std::to_string(c->position.y);
        }
        EXPECT_EQ(cameDown, "") << "a creature came off the terrace";
        EXPECT_EQ(playerRecords[0].hitPoints, full) << "the idle hero was hurt";
    }
}

// The row of powder kegs from beside the chest over the terrace's wall: lit at its first keg by a
// hero who then steps away, every keg goes off in turn and the last ones bring the bugbear in
// its corner of the terrace down.
TEST_F(SampleLevelCreaturesTest, TheYardsKegRowBringsTheBugbearDown) {
    ASSERT_TRUE(level->enter("cuttown"));
    const std::vector<GameObject*> bugbears = SampleLevel::objectsNamed("BugBear");
    ASSERT_EQ(bugbears.size(), 1u);
    auto* bugbear = static_cast<Creature*>(bugbears[0]);
    std::vector<Container*> kegs;
    Container* first = nullptr;
    for (GameObject* o : SampleLevel::objectsNamed("Container")) {
        auto* c = static_cast<Container*>(o);
        if (!(c->kind & ContainerKind::PowderKeg)) continue;
        kegs.push_back(c);
        if (!first || std::hypot(c->position.x - 340, c->position.y - (kYardSouth + 180)) <
                          std::hypot(first->position.x - 340, first->position.y - (kYardSouth + 180)))
            first = c;
    }
    ASSERT_GE(kegs.size(), 8u);
    replay::ActorScript script;
    script.moves = {{30, {560, kYardSouth + 120, 0}, 4.0f}};
    ASSERT_NE(replay::spawnScriptedActor(0, {360, kYardSouth + 120, 0}, 24576, script), nullptr);
    level->frame();
    first->interact(0);
    for (int f = 0; f < 900 && !SampleLevel::objectsNamed("Container").empty(); ++f) level->frame();
    int left = 0;
    for (GameObject* o : SampleLevel::objectsNamed("Container"))
        left += (static_cast<Container*>(o)->kind & ContainerKind::PowderKeg) ? 1 : 0;
    EXPECT_EQ(left, 0) << "kegs of the row did not go off";
    for (int f = 0; f < 60; ++f) level->frame();
    const std::vector<GameObject*> after = SampleLevel::objectsNamed("BugBear");
    EXPECT_TRUE(after.empty() || static_cast<Creature*>(after[0])->aiState == AiDying ||
                static_cast<Creature*>(after[0])->hitPoints <= 0)
        << "the bugbear lives on with " << (after.empty() ? 0 : static_cast<Creature*>(after[0])->hitPoints)
        << " hit points at (" << bugbear->position.x << ", " << bugbear->position.y << ")";
}

} // namespace
