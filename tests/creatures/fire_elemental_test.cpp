// FireElemental: its light (318 until first hurt, 255 after), the two-part blow, the bolt's
// one-in-twenty choice and its flight (along the heading when the aim lies on the start),
// and the death that draws nothing and fades out of the update list and the light grid.
#include "class_test_fixture.h"

#include "creatures/fire_elemental.h"
#include "creatures/spell_bolts.h"
#include "engine/math/angle16.h"
#include "render/light_grid.h"
#include "tests/render/drawn_model.h"

#include <cmath>
#include <map>

namespace {

class FireElementalTest : public CreatureClassTest {
protected:
    // The base SetUp runs first, then fireele.lmp is written from desc. The death test changes
    // desc.extra and writes the lump again before making its elemental.
    void SetUp() override {
        CreatureClassTest::SetUp();
        writeLump("fireele.lmp", creatureLump(FireElemental::classAssets(), desc));
    }
    // Makes one at the given point (the origin by default) and sets active to 1 so step and update
    // run it.
    FireElemental* elemental(const Vec3& at = v3(0, 0)) {
        FireElemental* e = make<FireElemental>("FireElemental", at);
        e->active = 1;
        return e;
    }
    // Gathers the lights at the point into a zero-filled 32-slot array and scans up to the first
    // null, so the zero fill is what ends the scan. It looks for this exact light by pointer, not
    // by colour or position.
    static bool inGrid(const PointLight* light, const Vec3& at) {
        PointLight* found[32] = {};
        gatherLightsAt(at, found);
        for (PointLight** p = found; *p; ++p)
            if (*p == light) return true;
        return false;
    }
};

// Starts at the origin with the light at kElementalLightHeight above it. Five steps without damage
// keep red at 318. Moving it to 300 and stepping once shows the light left its old cell for the
// new one. One point of damage with no source and a step switch red to 255, which holds through
// 200 more steps, with green at 193.
TEST_F(FireElementalTest, ItsLightShines318UntilFirstHurtAnd255After) {
    FireElemental* e = elemental();
    const Vec3 above{0, 0, kElementalLightHeight};
    ASSERT_TRUE(inGrid(&e->flameLight, above));
    EXPECT_EQ(e->flameLight.colour[0], 318);
    EXPECT_EQ(e->flameLight.radius, 120.0f);
    step(e, 5);
    EXPECT_EQ(e->flameLight.colour[0], 318);
    // It follows the elemental 48 above it.
    e->position = v3(300, 0);
    step(e);
    EXPECT_TRUE(inGrid(&e->flameLight, v3(300, 0, kElementalLightHeight)));
    EXPECT_FALSE(inGrid(&e->flameLight, above));
    e->takeDamage(1, nullptr, 0);
    step(e);
    EXPECT_EQ(e->flameLight.colour[0], 255);
    step(e, 200);
    EXPECT_EQ(e->flameLight.colour[0], 255) << "for good";
    EXPECT_EQ(e->flameLight.colour[1], 193);
}

// The hero stands at 40, within reach, and up to 120 frames are allowed for both strikes. The
// second strike's damage is truncated after the 0.8 scale, so a minimum of 7 gives int(5.6) = 5.
// Afterwards the elemental must leave melee for chase, with attackLength in [20, 50).
TEST_F(FireElementalTest, TheBlowStrikesTwiceTheSecondAtFourFifthsAsFire) {
    FireElemental* e = elemental();
    Player* h = hero(0, v3(40, 0));
    e->target.set(h);
    e->setState(AiMelee);
    ASSERT_TRUE(stepUntil(e, [&] { return strikes.size() >= 2; }, 120));
    ASSERT_EQ(strikes.size(), 2u);
    EXPECT_EQ(strikes[0].minDamage, e->minDamage);
    EXPECT_EQ(strikes[0].maxDamage, e->maxDamage);
    EXPECT_EQ(strikes[0].attack, e->attack);
    EXPECT_EQ(strikes[0].kind, 1u);
    EXPECT_EQ(strikes[1].minDamage, int(0.8f * float(e->minDamage)));
    EXPECT_EQ(strikes[1].maxDamage, int(0.8f * float(e->maxDamage)));
    EXPECT_EQ(strikes[1].attack, e->attack);
    EXPECT_EQ(strikes[1].kind, 0x20u);
    EXPECT_GE(e->attackLength, 20.0f);
    EXPECT_LT(e->attackLength, 50.0f);
    ASSERT_TRUE(stepUntil(e, [&] { return e->aiState != AiMelee; }, 200));
    EXPECT_EQ(e->aiState, AiChase);
}

// Each of the 400 rounds re-arms the target, forces chase, seeds with seed*7919 and runs one
// update, then tallies the state. Position and heading are reset because the update may move or
// turn it. The bolt share must land within 0.05 ± 0.03, and every round ends in bolt or chase.
TEST_F(FireElementalTest, ItBoltsOneChaseInTwentyWithin300AndTheBoltFliesAtTheTarget) {
    FireElemental* e = elemental();
    Player* h = hero(0, v3(200, 0));
    std::map<int, int> seen;
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        e->target.clear();
        e->target.set(h);
        e->aiState = AiChase;
        gameSeed = seed * 7919;
        e->update();
        ++seen[e->aiState];
        e->position = v3(0, 0);
        e->heading = 0;
    }
    EXPECT_NEAR(seen[kElementalBolt] / 400.0, 0.05, 0.03);
    EXPECT_EQ(seen[kElementalBolt] + seen[AiChase], 400);
    // At 350, beyond the 300 range, none of 100 seeds may bolt.
    h->position = v3(350, 0);
    for (uint32_t seed = 1; seed <= 100; ++seed) {
        e->aiState = AiChase;
        gameSeed = seed;
        e->update();
        EXPECT_NE(e->aiState, kElementalBolt);
        e->position = v3(0, 0);
        e->heading = 0;
    }

    // Forced into the bolt from the origin facing heading 0. The bolt must move at 300 units a
    // second overall, mostly along +x, and downward.
    e->position = v3(0, 0);
    e->heading = 0;
    h->position = v3(200, 0);
    e->setState(kElementalBolt);
    ASSERT_TRUE(stepUntil(e, [&] { return !objectsOf<Sparks>().empty(); }, 120));
    const Sparks* bolt = objectsOf<Sparks>()[0];
    EXPECT_EQ(bolt->impactDamage, 25);
    EXPECT_EQ(bolt->minimumDamage, 0);
    EXPECT_EQ(bolt->shooter.get(), e);
    const Vec3& v = bolt->velocity;
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 300.0f, 0.01f);
    EXPECT_GT(v.x, 250.0f);
    EXPECT_LT(v.z, 0.0f) << "from 70 up down to the hero's middle";
    EXPECT_GE(e->attackLength, 30.0f);
    EXPECT_LT(e->attackLength, 60.0f);
}

// The target has height 0 and stands 25 along heading 0 at height 70, so the aim point is the
// bolt's own start. The velocity must stay finite and be exactly 300 along x.
TEST_F(FireElementalTest, AnAimOnTheStartPointSendsTheBoltAlongTheHeading) {
    FireElemental* e = elemental();
    // A target with no height standing where the bolt starts.
    NamedCreature* t = named("Gnoll", v3(25.0f * cosAngle16(0), 25.0f * sinAngle16(0), 70));
    t->height = 0;
    e->target.set(t);
    e->setState(kElementalBolt);
    ASSERT_TRUE(stepUntil(e, [&] { return !objectsOf<Sparks>().empty(); }, 120));
    const Vec3& v = objectsOf<Sparks>()[0]->velocity;
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    EXPECT_NEAR(v.x, 300.0f, 0.01f);
    EXPECT_NEAR(v.y, 0.0f, 0.01f);
    EXPECT_EQ(v.z, 0.0f);
}

// With a skinned box model the living elemental logs one skinned draw, and none once dying. The
// schedule flag is still set before each of 20 steps and clear after the 20th. The radius ends at
// 120 − 2 × 20 = 80, and the grid holds one light fewer.
TEST_F(FireElementalTest, DeadItIsNotDrawnAndFadesOutOfTheListsIn20Updates) {
    rendertest::ModelDrawLog log;
    desc.extra["fire.vif"] = skinnedBoxModel().build();
    writeLump("fireele.lmp", creatureLump(FireElemental::classAssets(), desc));
    FireElemental* e = elemental();
    log.clear();
    e->draw();
    EXPECT_EQ(log.skinnedDraws(), 1) << "alive it is drawn";
    const int lights = lightsInGrid;
    e->setState(AiDying);
    log.clear();
    e->draw();
    EXPECT_EQ(log.skinnedDraws(), 0);
    for (int i = 1; i <= 20; ++i) {
        EXPECT_TRUE(e->schedule) << i;
        step(e);
    }
    EXPECT_FALSE(e->schedule);
    EXPECT_LE(e->flameIntensity, 0.0f);
    EXPECT_EQ(lightsInGrid, lights - 1);
    EXPECT_FALSE(inGrid(&e->flameLight, e->position));
    EXPECT_NEAR(e->flameLight.radius, 80.0f, 0.01f) << "shrunk by 2 a frame";
    log.clear();
    // Objects and lumps are freed and the device is run while the draw log is still alive.
    destroyAllObjects();
    freeLumpsDownTo(INT32_MAX);
    log.device.run();
}

} // namespace
