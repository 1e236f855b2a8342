// Cat: its coats and sizes, the lean into a turn, the gallop of a touched cat on five channels
// whose last one is the old base fading out, the sitting cat that ignores touches, and a
// killed cat that keeps its pose.
#include "class_test_fixture.h"

#include "creatures/cat.h"

namespace {

class CatTest : public CreatureClassTest {
protected:
    Cat* cat(ObjectParams params = nullptr) {
        Cat* c = make<Cat>("Cat", v3(0, 0), params);
        if (c) c->active = 1;
        return c;
    }
    std::string clipName(Cat* c, int channel) {
        const uint8_t* clip = c->anim.channels[channel].clip;
        for (const AssetTableRow* row = c->assets + 1; row->name; ++row)
            if (row->data == clip) return row->name;
        return "?";
    }
};

TEST_F(CatTest, CoatsAndSizes) {
    std::set<int> coats;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        gameSeed = seed;
        Cat* c = cat();
        ASSERT_NE(c, nullptr);
        EXPECT_GE(c->coatIndex, 0);
        EXPECT_LE(c->coatIndex, 8);
        coats.insert(c->coatIndex);
        EXPECT_GE(c->drawScale, 1.5f);
        EXPECT_LT(c->drawScale, 2.0f);
        EXPECT_FLOAT_EQ(c->radius, 10.0f);
        EXPECT_EQ(c->aiState, AiIdle);
        EXPECT_STREQ(topClipName(c), "cat_idlea.anm");
        destroyAllObjects();
    }
    EXPECT_EQ(coats.size(), 9u) << "texture rows 2 to 10";
}

TEST_F(CatTest, OneFrameOfFullTurnLeansBy178) {
    Cat* c = cat();
    c->buildWalkLayers();
    c->setState(AiWander);
    c->turnVelocity = 512;
    c->turnBlend = c->turnBlendSpeed = 0;
    c->update();
    // The update's own step turned it anew; the lean follows the turn speed it had.
    EXPECT_NEAR(c->turnBlend, 0.09f, 1e-6f);
    EXPECT_EQ(c->turnLean, 178);
    EXPECT_NEAR(c->anim.channels[2].inWeight, 0.09f / 1.1f, 1e-5f);
    EXPECT_FLOAT_EQ(c->anim.channels[3].inWeight, 0.0f);
}

TEST_F(CatTest, ATouchedStandingCatGallopsOffOnFiveChannels) {
    Cat* c = cat();
    ASSERT_EQ(c->anim.count, 1);
    c->touch(hero(0, v3(30, 0)));
    EXPECT_EQ(c->aiState, AiChase);
    EXPECT_FLOAT_EQ(c->moveSpeed, 40.0f);
    ASSERT_EQ(c->anim.count, 5);
    EXPECT_EQ(clipName(c, 0), "cat_idlea.anm");
    EXPECT_EQ(clipName(c, 1), "cat_gallop.anm");
    EXPECT_EQ(clipName(c, 2), "cat_gallopleft.anm");
    EXPECT_EQ(clipName(c, 3), "cat_gallopright.anm");
    EXPECT_EQ(clipName(c, 4), "cat_idlea.anm");
    EXPECT_FLOAT_EQ(c->anim.channels[4].inWeight, 1.0f);
    EXPECT_FLOAT_EQ(c->anim.channels[4].inRate, -1.0f / 30.0f);
    EXPECT_FLOAT_EQ(c->anim.channels[1].inRate, 1.0f / 3.0f) << "the gait fades in";
    // A moving cat is not startled again.
    c->touch(hero(1, v3(-30, 0)));
    EXPECT_EQ(c->anim.count, 5);
}

TEST_F(CatTest, TheFadingChannelIsTheOldBase) {
    // A sitting cat's old base is its sitting clip, not the new idle base.
    Cat* c = cat();
    c->setState(kCatSitting);
    step(c, 30);
    ASSERT_EQ(c->anim.count, 1);
    ASSERT_EQ(clipName(c, 0), "cat_sitidlea.anm");
    const float time = c->anim.channels[0].time;
    c->touch(hero(0, v3(30, 0)));
    ASSERT_EQ(c->anim.count, 5);
    EXPECT_EQ(clipName(c, 4), "cat_sitidlea.anm");
    EXPECT_FLOAT_EQ(c->anim.channels[4].time, time);
    EXPECT_EQ(c->anim.channels[4].cache, nullptr);
    step(c, 40);  // posed and advanced without touching released caches
}

TEST_F(CatTest, ASittingCatOfType1IgnoresTouchesAndSitsOn) {
    static const char* params[] = {"type=1", nullptr};
    Cat* c = cat(params);
    EXPECT_EQ(c->aiState, kCatSitting);
    EXPECT_STREQ(topClipName(c), "cat_sitidlea.anm");
    c->touch(hero(0, v3(30, 0)));
    EXPECT_EQ(c->aiState, kCatSitting);
    EXPECT_EQ(c->anim.count, 1);
    c->changeDeadline = 0;
    step(c, 400);
    EXPECT_EQ(c->aiState, kCatSitting) << "never gets up";
}

TEST_F(CatTest, NoTargetNoHitReactionAndAKilledCatKeepsItsPose) {
    Cat* c = cat();
    hero(0, v3(40, 0));
    c->changeDeadline = 0;
    for (int i = 0; i < 400; ++i) {
        step(c);
        ASSERT_NE(c->aiState, AiMelee);
        ASSERT_NE(c->aiState, AiHitReaction);
    }
    EXPECT_TRUE(strikes.empty());
    c->setState(AiHitReaction);
    EXPECT_NE(c->aiState, AiHitReaction);
    c->buildWalkLayers();
    c->setState(AiWander);
    const int8_t channels = c->anim.count;
    const uint8_t* top = c->anim.channels[channels - 1].clip;
    c->setState(AiDying);
    EXPECT_EQ(c->aiState, AiDying);
    EXPECT_EQ(c->anim.count, channels);
    EXPECT_EQ(c->anim.channels[channels - 1].clip, top) << "no death clip";
    const Vec3 at = c->position;
    step(c, 100);
    EXPECT_FLOAT_EQ(c->position.x, at.x);
    EXPECT_FLOAT_EQ(c->position.y, at.y);
}

} // namespace
