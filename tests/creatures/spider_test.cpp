// Spider and SmallSpider: the look and traits by level name, the small spider's own stats,
// the bites' kinds, the puddles by look, and the shadows of their draws.
#include "class_test_fixture.h"

#include "creatures/spider.h"
#include "play/play_state.h"
#include "render/model_draw.h"
#include "render/model_shadow.h"
#include "tests/render/drawn_model.h"
#include "tests/support/vif_builder.h"

#include <climits>

#include <cstring>

namespace {

class SpiderTest : public CreatureClassTest {
protected:
    // Restores the level name and the two shadow globals the tests change, so later tests start
    // from the defaults.
    void TearDown() override {
        currentLevelName[0] = 0;
        shadowScale = 1.0f;
        shadowDarkness = kDefaultShadowDarkness;
        CreatureClassTest::TearDown();
    }
    // snprintf truncates a name that is too long for the buffer and always terminates it.
    static void inLevel(const char* name) { std::snprintf(currentLevelName, sizeof currentLevelName, "%s", name); }
};

TEST_F(SpiderTest, LookAndTraitsByLevelName) {
    struct Case {
        const char* level;
        int kind;
        const char* model;
    } cases[] = {{"icecave2", SpiderIce, "icespider.vif"},
                 {"darktower", SpiderOnyx, "onyxspider.vif"},
                 {"icetower", SpiderIce, "icespider.vif"},
                 {"sewers1", SpiderCommon, "spider.vif"}};
    // Drawable models of their own, fixed up on a device whose commands the test reads: the
    // draw binds the vertex buffer of the model it draws.
    rendertest::ModelDrawLog log;
    // Each look gets its own built model, so the vertex buffer bound by a draw shows which model
    // was drawn.
    for (const char* m : {"spider.vif", "icespider.vif", "onyxspider.vif"}) desc.extra[m] = skinnedBoxModel().build();
    writeClassLumps();
    // An identity rotation at the origin for the reference draw.
    const Matrix43 at{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};
    for (const Case& k : cases) {
        inLevel(k.level);
        for (const char* cls : {"Spider", "SmallSpider"}) {
            // Both classes pick their look from the level name: icecave2 and icetower give ice,
            // darktower onyx, sewers1 the common spider.
            auto* s = static_cast<Spider*>(createObjectByClass(cls, v3(0, 0), 0, nullptr));
            ASSERT_NE(s, nullptr) << cls;
            EXPECT_EQ(s->spiderKind, k.kind) << cls << " in " << k.level;
            // Only the ice look sets resistance flags, and both classes set the same ones.
            EXPECT_EQ(s->resistanceFlags, k.kind == SpiderIce ? 0x2100u : 0u) << cls << " in " << k.level;
            log.clear();
            s->draw();
            const auto drawn = log.boundVertexBuffers();
            log.clear();
            // The reference draws the expected model directly with every mask bit set; the last
            // vertex buffer bound in each log must match.
            drawModel(entry("spider.lmp", k.model), nullptr, nullptr, &at, nullptr, ~uint64_t(0));
            const auto expected = log.boundVertexBuffers();
            ASSERT_FALSE(drawn.empty());
            ASSERT_FALSE(expected.empty());
            EXPECT_EQ(drawn.back(), expected.back()) << cls << " in " << k.level;
            destroyAllObjects();
        }
    }
    log.clear();
    freeLumpsDownTo(INT32_MAX);
    log.device.run();
}

TEST_F(SpiderTest, ASmallSpidersStatsAreItsOwnScaling) {
    // Three seeds, so the match cannot depend on one particular random sequence.
    for (uint32_t seed : {3u, 40u, 999u}) {
        gameSeed = seed;
        auto* small = make<SmallSpider>("SmallSpider", v3(0, 0));
        ASSERT_NE(small, nullptr);
        // The generator state after building a SmallSpider, compared below to show it drew exactly
        // as many numbers as the replay.
        const uint32_t after = gameSeed;
        // The same generator state: two hit point draws, the idle phase, the Spider's scaling.
        gameSeed = seed;
        for (int i = 0; i < 4; ++i) gameRandom();
        Creature* plain = creature(v3(500, 500));
        // The plain creature is scaled with the same factors from the same generator state, so
        // equal stats show SmallSpider's stats come from this scaling alone.
        scaleCreatureStats(plain, 2.0f, 1.0f, 0.7f, 1.2f, 1.5f);
        EXPECT_EQ(gameSeed, after) << seed;
        EXPECT_EQ(small->hitPoints, plain->hitPoints) << seed;
        EXPECT_EQ(small->armour, plain->armour);
        EXPECT_EQ(small->minDamage, plain->minDamage);
        EXPECT_EQ(small->maxDamage, plain->maxDamage);
        EXPECT_EQ(small->attack, plain->attack);
        EXPECT_EQ(small->experience, plain->experience);
        EXPECT_FLOAT_EQ(small->radius, 15.0f);
        EXPECT_FLOAT_EQ(small->drawScale, 0.5f);
        EXPECT_FLOAT_EQ(small->drawOffset, -6.0f);
        EXPECT_FLOAT_EQ(small->moveSpeed, 50.0f);
        // Only the small spider sets this flag, as the big spider's check below shows.
        EXPECT_TRUE(small->flags & 0x100000);
        destroyAllObjects();
    }
    Spider* big = make<Spider>("Spider", v3(0, 0));
    EXPECT_FLOAT_EQ(big->radius, 48.0f);
    EXPECT_FALSE(big->flags & 0x100000);
}

TEST_F(SpiderTest, SpeedsComeFromTheClassAtEveryStateChange) {
    Spider* big = make<Spider>("Spider", v3(0, 0));
    auto* small = make<SmallSpider>("SmallSpider", v3(300, 0));
    struct Case {
        Spider* s;
        float walk, run;
    } cases[] = {{big, 80, 160}, {small, 50, 120}};
    // setState resets moveSpeed from the class on every change: the big spider walks at 80 and
    // runs at 160, the small one walks at 50 and runs at 120.
    for (const Case& k : cases) {
        k.s->setState(AiChase);
        EXPECT_FLOAT_EQ(k.s->moveSpeed, k.run) << k.s->className();
        k.s->setState(AiWander);
        EXPECT_FLOAT_EQ(k.s->moveSpeed, k.walk) << k.s->className();
    }
}

TEST_F(SpiderTest, BitesPoisonOnlyFromTheBigSpider) {
    struct Case {
        const char* cls;
        uint32_t kind;
    } cases[] = {{"Spider", 0x40004}, {"SmallSpider", 4}};
    for (const Case& k : cases) {
        strikes.clear();
        auto* s = static_cast<Spider*>(createObjectByClass(k.cls, v3(0, 0), 0, nullptr));
        // The hero stands 20 units beyond the spider's radius, within bite reach.
        Player* h = hero(0, v3(s->radius + 20, 0));
        s->target.set(h);
        s->setState(AiMelee);
        ASSERT_TRUE(stepUntil(s, [] { return !strikes.empty(); }, 60)) << k.cls;
        EXPECT_EQ(strikes[0].kind, k.kind) << k.cls;
        EXPECT_EQ(strikes[0].target, h);
        // After the bite the spider goes back to chasing within 200 steps.
        EXPECT_TRUE(stepUntil(s, [&] { return s->aiState == AiChase; }, 200));
        destroyAllObjects();
        // The record is cleared so no later case sees the destroyed hero.
        playerRecords[0].player = nullptr;
    }
}

TEST_F(SpiderTest, PuddlesByLook) {
    struct Case {
        const char* level;
        std::vector<int> kinds;
    } cases[] = {{"sewers1", {6}}, {"icecave2", {10}}, {"darktower", {}}};
    for (const Case& k : cases) {
        inLevel(k.level);
        initFloorSprites();
        Spider* s = make<Spider>("Spider", v3(0, 0));
        // With no hit points left the dying state plays death.anm.
        s->hitPoints = 0;
        s->setState(AiDying);
        EXPECT_EQ(std::string(topClipName(s)), "death.anm");
        // A null schedule means the spider has stopped updating, which the test takes as its last
        // frame.
        ASSERT_TRUE(stepUntil(s, [&] { return s->schedule == nullptr; }, 400)) << "held at its end";
        EXPECT_EQ(decalKinds(), k.kinds) << k.level;
        destroyAllObjects();
    }
}

TEST_F(SpiderTest, OnlyTheBigSpiderSetsTheShadow) {
    rendertest::ModelDrawLog log;
    for (const char* m : {"spider.vif", "icespider.vif", "onyxspider.vif"}) desc.extra[m] = skinnedBoxModel().build();
    writeClassLumps();
    Spider* big = make<Spider>("Spider", v3(0, 0));
    auto* small = make<SmallSpider>("SmallSpider", v3(300, 0));
    // The big spider's shadow is twice the size (the point-size factor, register 5, is
    // 0.4 / shadowScale); the settings go back to their defaults after its draw.
    shadowDarkness = 0.6f;
    log.clear();
    big->draw();
    EXPECT_EQ(log.shadowDraws(), 1);
    // 0.4 / 2 = 0.2: the big spider draws with shadowScale at 2.
    EXPECT_NEAR(log.registersAt().at(5)[0], 0.2f, 1e-6f);
    EXPECT_EQ(shadowScale, 1.0f);
    EXPECT_EQ(shadowDarkness, 0.25f);
    // The small spider draws with whatever the globals hold: 0.4 / 1.5 goes into register 5 and
    // both values stay as set.
    shadowScale = 1.5f;
    shadowDarkness = 0.6f;
    log.clear();
    small->draw();
    EXPECT_NEAR(log.registersAt().at(5)[0], 0.4f / 1.5f, 1e-6f);
    EXPECT_EQ(shadowScale, 1.5f);
    EXPECT_EQ(shadowDarkness, 0.6f);
    log.clear();
    destroyAllObjects();
    freeLumpsDownTo(INT32_MAX);
    log.device.run();
}

} // namespace
