// A cut scene's hero actors: display copies of the heroes built from their records, moved
// only by the cut, and the standing set the live heroes get back when the cut ends.
#include "tests/story/story_fixture.h"

#include "anim/anim_channels.h"
#include "engine/lumps/lump_manager.h"
#include "player/hero_assets.h"
#include "player/hero_world.h"
#include "tests/support/hero_lump_builder.h"
#include "tests/support/testing/lump_install.h"

#include <memory>

namespace {

using testsupport::CutBuilder;

// Lives at file scope because the captureless hook lambda below can only read globals. Each test
// sets it to choose the level flags the hero code sees.
uint32_t heroLevelFlags = 0;

class CutHeroes : public StoryTest {
protected:
    void SetUp() override {
        StoryTest::SetUp();
        // The hero lump for class 0 is installed here, before any hero is made, so that class's
        // clips and asset table resolve from it.
        install = std::make_unique<testsupport::LumpInstall>(8 << 20);
        install->writeLump("human.lmp", testsupport::heroLump(0));
        heroLevelFlags = 0;
        HeroWorldHooks h{};
        h.levelFlags = [] { return heroLevelFlags; };
        // The hooks that were there before are kept and put back in TearDown.
        previous = setHeroWorldHooks(h);
        // The fixture's hero again, now that its class's clips are there.
        delete hero;
        // Every record gets class 0 with weapon style 2 before the fixture hero is rebuilt. Cut
        // copies and the end-of-cut standing set are built from these records.
        for (PlayerRecord& r : playerRecords) {
            r.heroClass = 0;
            r.weaponStyle = 2;
        }
        hero = makeHero(0, kHeroAt);
    }
    void TearDown() override {
        // The cut is abandoned first, so its hero copies are gone before the hooks are restored
        // and before the lump they read from is released.
        abandonCutScene();
        setHeroWorldHooks(previous);
        for (PlayerRecord& r : playerRecords) r.weaponStyle = 0;
        StoryTest::TearDown();
        // The lump install is released only after the base teardown has run.
        install.reset();
        // The class table points into this test's lump: the next test resolves it again.
        ++lumpGeneration;
    }
    Player* makeHero(int index, Vec3 at) {
        Player* h = createPooledObject<Player>(&at, int16_t(0), index);
        // Gives the hero 20 hit points so it counts as alive. The dead-hero test sets 0
        // afterwards.
        playerRecords[index].hitPoints = 20.0f;
        return h;
    }
    // One cut frame past the settling.
    void frame() {
        settleFrames = 0;
        cutFrame();
    }
    // The last channel is the top of the animation stack, the clip actually showing.
    static const uint8_t* topClip(const Player* p) { return p->anim.channels[p->anim.count - 1].clip; }

    std::unique_ptr<testsupport::LumpInstall> install;
    HeroWorldHooks previous{};
};

TEST_F(CutHeroes, HeroActorsAreDisplayCopiesThatOnlyTheCutMoves) {
    playerCount = 2;
    Player* second = makeHero(1, Vec3{300, 100, 0});
    start(CutBuilder()
              .flags(0x02)
              .actor("Player", 50, 60, 0, 0, 1)
              .actor("Player2", 70, 60, 0, 0, 1)
              .event(0.5f, 0, kActorWalk, 350, 60, 0)
              .command(2.0f, 1)
              .build());
    frame();
    const int32_t indexes[2] = {0, 1};
    for (int32_t i : indexes) {
        SCOPED_TRACE(i);
        auto* copy = dynamic_cast<Player*>(cutActorObject(i));
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, playerRecords[i].player);
        EXPECT_EQ(copy->isPreview, 1);
        EXPECT_EQ(copy->playerIndex, i);
        EXPECT_TRUE(copy->flags & IsHero);
        EXPECT_TRUE(copy->flags & CutSceneHeld);
        EXPECT_EQ(copy->assets, playerRecords[i].player->assets) << "the class's asset table";
        EXPECT_EQ(copy->mode, 1) << "held by the cut";
        EXPECT_EQ(copy->heroState, 0) << "the held idle";
        EXPECT_EQ(topClip(copy), copy->styleClip(StyleIdle));
    }
    EXPECT_EQ(playerRecords[0].player, hero) << "the records keep their live heroes";
    EXPECT_EQ(playerRecords[1].player, second);

    auto* copy = static_cast<Player*>(cutActorObject(0));
    const float before = copy->anim.channels[copy->anim.count - 1].time;
    frame();
    EXPECT_GT(copy->anim.channels[copy->anim.count - 1].time, before) << "the cut advances its idle";
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_EQ(copy->heroState, 1) << "the held walk";
    EXPECT_EQ(topClip(copy), copy->styleClip(StyleWalk));
    EXPECT_GT(copy->position.x, 50.0f) << "walking toward the goal";
    EXPECT_FLOAT_EQ(hero->position.x, kHeroAt.x) << "the live hero stays";

    runUntilEnd();
    // Only the two live heroes remain, so both copies were deleted when the cut ended.
    EXPECT_EQ(objectsOf<Player>().size(), 2u) << "the copies were deleted";
    EXPECT_EQ(playerRecords[0].player, hero);
    EXPECT_EQ(playerRecords[1].player, second);
}

TEST_F(CutHeroes, EndStandsTheHeroesInTheirStandingSet) {
    const int style = kHeroStyleRows + 9 * 2;
    const struct {
        uint32_t levelFlags;
        int rows[4];
    } cases[] = {
        {0, {style + StyleIdle, style + StyleWalk, style + StyleJog, style + StyleSprint}},
        {0x20, {kHeroPeacefulIdleRow, kHeroStyleRows + StyleWalk, kHeroStyleRows + StyleJog,
                kHeroStyleRows + StyleSprint}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.levelFlags);
        heroLevelFlags = c.levelFlags;
        // Whatever the hero played before goes.
        hero->setState(1);
        pushAnimation(hero->anim, hero->heroClip(kHeroDeathRow), 0.1f, 0.1f, 0x8);
        hero->heroState = HeroStagger;
        start(CutBuilder().flags(0x02).command(0.2f, 1).build());
        runUntilEnd();
        ASSERT_EQ(hero->anim.count, 4);
        for (int i = 0; i < 4; ++i) {
            const AnimChannel& channel = hero->anim.channels[i];
            ASSERT_NE(hero->heroClip(c.rows[i]), nullptr);
            EXPECT_EQ(channel.clip, hero->heroClip(c.rows[i])) << i;
            EXPECT_EQ(channel.flags, kAnimLoop | kAnimHold | kAnimKeep) << i;
            // After the end only the first channel, the idle, is weighted. The other three start
            // at weight 0 and time 0.
            EXPECT_EQ(channel.inWeight, i == 0 ? 1.0f : 0.0f) << i;
            EXPECT_EQ(channel.outWeight, i == 0 ? 1.0f : 0.0f) << i;
            EXPECT_EQ(channel.time, 0.0f) << i;
        }
        EXPECT_FALSE(hero->anim.flags & 0x8) << "no one-shot is left playing";
        EXPECT_EQ(hero->heroState, HeroReady);
    }
}

TEST_F(CutHeroes, ADeadHeroGetsNoCopyAndStaysAsItLies) {
    playerRecords[0].hitPoints = 0.0f;
    hero->heroState = HeroDead;
    const int channels = hero->anim.count;
    // The hero is dead here, so the cut makes no copy for actor 0, and at the end its state and
    // channel count stay as they were.
    start(CutBuilder().flags(0x02).actor("Player", 50, 60, 0, 0, 1).command(0.2f, 1).build());
    frame();
    EXPECT_EQ(cutActorObject(0), nullptr);
    runUntilEnd();
    EXPECT_EQ(hero->heroState, HeroDead);
    EXPECT_EQ(hero->anim.count, channels);
}

} // namespace
