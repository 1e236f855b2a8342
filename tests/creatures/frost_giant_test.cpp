// FrostGiant: the chase's choice of blow, long blow, stomp and throw by distance; the stomp's
// unblockable hit and shake; the throw's lead and spread on a running hero, the plain spread
// at anything else, and a throw with the pools full; the king's look; the death's shakes and
// falling piece.
#include "class_test_fixture.h"

#include "render/view.h"
#include "creatures/frost_giant.h"
#include "creatures/yeti_projectile.h"
#include "engine/math/angle16.h"
#include "props/ph_prop.h"
#include "tests/support/testing/pool_filler.h"
#include "render/model_draw.h"
#include "tests/render/drawn_model.h"

#include <cmath>
#include <map>

namespace {

// Rewrites fgiant.lmp on every SetUp so each giant is built from this test's desc.
class FrostGiantTest : public CreatureClassTest {
protected:
    void SetUp() override {
        CreatureClassTest::SetUp();
        writeGiantLump();
    }
    void writeGiantLump() {
        const CreatureLumpDesc d = frostGiantLumpDesc(desc);
        writeLump("fgiant.lmp", creatureLump(FrostGiant::classAssets(), d));
    }
    FrostGiant* giant(ObjectParams params = nullptr) {
        FrostGiant* g = make<FrostGiant>("FrostGiant", v3(0, 0), params);
        g->active = 1;
        return g;
    }
    // The state the chase picks with the hero straight ahead, x beyond both radii.
    int chaseChoice(FrostGiant* g, float x, uint32_t seed) {
        Player* h = hero(0, v3(0, 0));
        h->position = v3(g->radius + h->radius + x, 0);
        g->target.clear();
        g->target.set(h);
        g->aiState = AiChase;
        gameSeed = seed;
        g->update();
        const int s = g->aiState;
        // Deleting the hero and clearing slot 0's record lets the next call make a fresh hero
        // without a stale pointer left behind.
        delete h;
        playerRecords[0].player = nullptr;
        return s;
    }
    // Runs a throw at the target to its boulder (null when none came within 200 frames).
    YetiProjectile* throwAt(FrostGiant* g, GameObject* t) {
        g->target.clear();
        g->target.set(t);
        g->setState(kGiantThrow);
        // Stops at the first boulder, when the state leaves the throw, or after 200 frames,
        // whichever comes first.
        for (int i = 0; i < 200 && objectsOf<YetiProjectile>().empty() && g->aiState == kGiantThrow; ++i) step(g);
        const auto all = objectsOf<YetiProjectile>();
        return all.empty() ? nullptr : all[0];
    }
    // The heading difference is wrapped through int16. A flown heading of 32000 against an aim of
    // -32000 gives int16(64000) = -1536, not 64000.
    static int flownSpread(const YetiProjectile* b, const Vec3& aim) {
        const int16_t toAim = headingOfOffset(aim.x - b->position.x, aim.y - b->position.y);
        const int16_t flown = headingOfOffset(b->velocity.x, b->velocity.y);
        return int(int16_t(flown - toAim));
    }
};

// At a gap of 30 only stomp (about one in five, ± 0.08) or melee occur. A gap of 70 gives the long
// blow, 400 the throw, and at 700 it keeps chasing.
TEST_F(FrostGiantTest, TheChasePicksItsAttackByDistance) {
    FrostGiant* g = giant();
    std::map<int, int> close;
    for (uint32_t seed = 1; seed <= 200; ++seed) ++close[chaseChoice(g, 30.0f, seed)];
    EXPECT_EQ(close.size(), 2u);
    EXPECT_NEAR(close[kGiantStomp] / 200.0, 0.2, 0.08) << "one in five stomps";
    EXPECT_EQ(close[kGiantStomp] + close[AiMelee], 200);
    EXPECT_EQ(chaseChoice(g, 70.0f, 1), kGiantLongBlow);
    EXPECT_EQ(chaseChoice(g, 400.0f, 1), kGiantThrow);
    EXPECT_EQ(chaseChoice(g, 700.0f, 1), AiChase);
}

// cameraShake is zeroed first so any positive value comes from the stomp. The strike must hit the
// hero, and the giant must return to chase with attackLength in [15, 35).
TEST_F(FrostGiantTest, TheStompCannotBeBlockedAndShakesTheCamera) {
    FrostGiant* g = giant();
    Player* h = hero(0, v3(60, 0));
    g->target.set(h);
    cameraShake = 0;
    g->setState(kGiantStomp);
    ASSERT_TRUE(stepUntil(g, [&] { return !strikes.empty(); }, 120));
    EXPECT_EQ(strikes[0].kind, 0x201041u);
    EXPECT_EQ(strikes[0].target, h);
    EXPECT_GT(cameraShake, 0.0f);
    ASSERT_TRUE(stepUntil(g, [&] { return g->aiState != kGiantStomp; }, 200));
    EXPECT_EQ(g->aiState, AiChase);
    EXPECT_GE(g->attackLength, 15.0f);
    EXPECT_LT(g->attackLength, 35.0f);

    // The long blow reaches 100 with the plain blow's kind.
    strikes.clear();
    g->setState(kGiantLongBlow);
    ASSERT_TRUE(stepUntil(g, [&] { return !strikes.empty(); }, 120));
    EXPECT_EQ(strikes[0].kind, 8u);
}

// The aim is 300 + 300/350 × 180 ≈ 454.3, and the expected vertical speed is 454.3 − 240 ≈ 214.3.
// The spread bounds get 2 units of slack for heading rounding. Each boulder is deleted and the
// giant reset to chase so the next throwAt finds none left over.
TEST_F(FrostGiantTest, ARunningHeroIsLedAndSpreadByHisSpeed) {
    FrostGiant* g = giant();
    Player* h = hero(0, v3(300, 0));
    h->carriedVelocity[0] = 180;  // running away at 180: spread -1801 .. 1800
    h->carriedVelocity[1] = 0;
    int lo = 0, hi = 0;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        gameSeed = seed * 7919 + 1;
        YetiProjectile* b = throwAt(g, h);
        ASSERT_NE(b, nullptr) << seed;
        // Led by distance / 350 seconds of his velocity.
        const float lead = 300.0f / 350.0f * 180.0f;
        const Vec3 aim{300 + lead, 0, h->position.z};
        const int spread = flownSpread(b, aim);
        EXPECT_GE(spread, -1801 - 2);
        EXPECT_LE(spread, 1800 + 2);
        lo = std::min(lo, spread), hi = std::max(hi, spread);
        EXPECT_EQ(b->throwerKind, ThrownByFrostGiant);
        EXPECT_EQ(b->textures, entry("fgiant.lmp", "boulder.tex"));
        EXPECT_NEAR(b->velocity.z, 300.0f + lead - 240.0f, 0.01f) << "no height difference";
        delete b;
        g->setState(AiChase);
    }
    // Over 60 seeds the spread must pass ±1000 on both sides, which the plain spread cannot reach.
    EXPECT_LT(lo, -1000) << "wider than the plain spread";
    EXPECT_GT(hi, 1000);
}

// Aimed at a yeti, the spread stays within about ±1000 and must pass ±500 on each side over 60
// seeds.
TEST_F(FrostGiantTest, AnythingButAHeroGetsThePlainSpread) {
    FrostGiant* g = giant();
    Yeti* y = make<Yeti>("Yeti", v3(300, 0));
    int lo = 0, hi = 0;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        gameSeed = seed * 7919 + 1;
        YetiProjectile* b = throwAt(g, y);
        ASSERT_NE(b, nullptr);
        const int spread = flownSpread(b, y->position);
        EXPECT_GE(spread, -1002);
        EXPECT_LE(spread, 1001);
        lo = std::min(lo, spread), hi = std::max(hi, spread);
        delete b;
        g->setState(AiChase);
    }
    EXPECT_LT(lo, -500);
    EXPECT_GT(hi, 500);
}

// The filler holds every pool only inside its block, which ends before the checks. The throw must
// finish with no boulder, no boulder held, back in chase, and attackLength of at least 30.
TEST_F(FrostGiantTest, WithThePoolsFullTheThrowGoesOnWithoutABoulder) {
    FrostGiant* g = giant();
    Player* h = hero(0, v3(300, 0));
    g->target.set(h);
    g->setState(kGiantThrow);
    int frames = 0;
    {
        testsupport::PoolFiller full;
        while (g->aiState == kGiantThrow && frames < 300) step(g), ++frames;
    }
    EXPECT_TRUE(objectsOf<YetiProjectile>().empty());
    EXPECT_EQ(g->aiState, AiChase);
    EXPECT_EQ(g->holdingBoulder, 0);
    EXPECT_GE(g->attackLength, 30.0f) << "the throw's own tail";
}

// Runs once plain and once with type=2, which king() must report. After 320 dying steps the shake
// has peaked at 15 or more and variantBits has bit value 4 flipped. There is one PhProp with
// partMask 8 using the matching model, and the schedule is off. Objects are destroyed between the
// two rounds.
TEST_F(FrostGiantTest, DeathShakesAndDropsAPieceOfHim) {
    static const char* king[] = {"type=2", nullptr};
    for (ObjectParams params : {ObjectParams(nullptr), ObjectParams(king)}) {
        FrostGiant* g = giant(params);
        EXPECT_EQ(g->king(), params != nullptr);
        const uint32_t bits = g->variantBits;
        float maxShake = 0;
        cameraShake = 0;
        g->setState(AiDying);
        for (int i = 0; i < 320; ++i) {
            step(g);
            maxShake = std::max(maxShake, cameraShake);
        }
        EXPECT_GE(maxShake, 15.0f);
        EXPECT_EQ(g->variantBits, bits ^ 4u);
        int pieces = 0;
        for (PhProp* p : objectsOf<PhProp>())
            if (p->partMask == 8) {
                ++pieces;
                EXPECT_STREQ(p->modelName, params ? "frostgking.vif" : "frostg.vif");
            }
        EXPECT_EQ(pieces, 1);
        EXPECT_FALSE(g->schedule) << "out of the update list at the end";
        destroyAllObjects();
    }
}

} // namespace
