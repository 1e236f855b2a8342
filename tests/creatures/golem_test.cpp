// The golems: hit reactions held off after placing and at most one per 420 frames, no
// wandering, sleepers waking and shutting down; the black steel golem's plates (the late
// plates only below half its points, the weakened blows, the death's plates); the brass
// golem's breath; the bronze golem's lack of one; the onyx golem's breath, damagers and light;
// the steel golem's stomp and its sword.
#include "class_test_fixture.h"

#include "anim/anim_clip.h"
#include "render/view.h"
#include "creatures/dummy_damager.h"
#include "creatures/golems.h"
#include "engine/math/angle16.h"
#include "objects/object_flags.h"
#include "player/equipment_models.h"
#include "player/items.h"
#include "props/ph_prop.h"
#include "render/emitter_defs.h"
#include "render/light_grid.h"

#include <cmath>
#include <set>

namespace {

// Fixture for the golem tests. SetUp writes one creature lump for each of the five golem classes,
// built from that class's asset table, and an equipment lump holding onyxsword.vif. It then binds
// the equipment models, which needs the equipment lump to be written first. TearDown undoes that
// binding before the base teardown runs.
class GolemTest : public CreatureClassTest {
protected:
    void SetUp() override {
        CreatureClassTest::SetUp();
        const std::pair<const char*, AssetTable*> lumps[] = {
            {"g_bsteel.lmp", BlackSteelGolem::classAssets()}, {"g_brass.lmp", BrassGolem::classAssets()},
            {"g_bronze.lmp", BronzeGolem::classAssets()},     {"g_onyx.lmp", OnyxGolem::classAssets()},
            {"g_steel.lmp", SteelGolem::classAssets()}};
        for (const auto& [lump, table] : lumps) writeLump(lump, creatureLump(table, drowGolemLumpDesc(lump, desc)));
        writeLump("equipmnt.lmp", equipmentLump({"onyxsword.vif"}));
        bindEquipmentModels();
    }
    void TearDown() override {
        // The loop stops at the first row whose model is null. On each earlier row it resets both
        // data pointers that bindEquipmentModels filled in, so the next test binds from null
        // again.
        for (EquipmentModelRow* r = equipmentModelTable; r->model; ++r) r->modelData = r->textureData = nullptr;
        CreatureClassTest::TearDown();
    }
    template <class T>
    T* golem(const char* name, const Vec3& at = v3(0, 0)) {
        T* g = make<T>(name, at);
        g->active = 1;
        return g;
    }
    // Puts hero 0 on the +x side of the creature so that the gap between their edges is exactly
    // gap. For example, radii of 40 and 20 with a gap of 5 put the hero's centre at x + 65. The
    // hero is relinked in the grid because its position was written directly. The target list is
    // cleared before the hero is set, so the hero is the only target.
    Player* heroAhead(Creature* c, float gap) {
        Player* h = hero(0, v3(0, 0));
        h->position = v3(c->position.x + c->radius + h->radius + gap, c->position.y);
        relinkInGrid(h);
        c->target.clear();
        c->target.set(h);
        return h;
    }
    // Collects the props that carry no item, which are the flying plate pieces. The steel golem's
    // sword is a prop with hasItem set, so it is left out.
    static std::vector<PhProp*> pieces() {
        std::vector<PhProp*> out;
        for (PhProp* p : objectsOf<PhProp>())
            if (!p->hasItem) out.push_back(p);
        return out;
    }
};

TEST_F(GolemTest, HitReactionsWaitAfterPlacingThenComeAtMostOncePer420) {
    // first is the clock at which the first reaction is expected: 600 for the onyx golem and 420
    // for the other four.
    struct Case {
        const char* name;
        int32_t first;
    };
    for (const Case& c : {Case{"BlackSteelGolem", 420}, Case{"BrassGolem", 420}, Case{"BronzeGolem", 420},
                          Case{"OnyxGolem", 600}, Case{"SteelGolem", 420}}) {
        // The golem is created by class name rather than through golem<T>, so active is not set.
        // The loop below drives setState directly instead of stepping the AI.
        Golem* g = static_cast<Golem*>(createObjectByClass(c.name, v3(0, 0), 0, nullptr));
        std::vector<int32_t> reactions;
        // A hit every frame, as the damage reaction asks for state 8.
        for (int32_t clock = 0; clock < 1500; ++clock) {
            // Each frame the clock is set and aiState is forced back to AiChase. A reaction counts
            // only if this one request moves the state to AiHitReaction.
            g->clock = clock;
            g->aiState = AiChase;
            g->setState(AiHitReaction);
            if (g->aiState == AiHitReaction) reactions.push_back(clock);
        }
        ASSERT_FALSE(reactions.empty()) << c.name;
        // Together with the next check, this lets the first accepted reaction fall on first or
        // first + 1 only.
        EXPECT_GT(reactions[0], c.first - 1) << c.name;
        EXPECT_LE(reactions[0], c.first + 1) << c.name;
        for (size_t i = 1; i < reactions.size(); ++i) EXPECT_GE(reactions[i] - reactions[i - 1], 420) << c.name;
        // Within 1500 frames a second reaction must fit. For example, reactions at 420 and 840
        // satisfy both this and the spacing check.
        EXPECT_GE(reactions.size(), 2u);
        // The world is emptied so that the next class starts with no leftover golem.
        destroyAllObjects();
    }
}

TEST_F(GolemTest, GolemsNeverWanderAndResistPiercing) {
    for (const char* name : {"BlackSteelGolem", "BrassGolem", "BronzeGolem", "OnyxGolem", "SteelGolem"}) {
        Golem* g = static_cast<Golem*>(createObjectByClass(name, v3(0, 0), 0, nullptr));
        g->setState(AiChase);
        // A wander request made from AiChase has to end in AiIdle.
        g->setState(AiWander);
        EXPECT_EQ(g->aiState, AiIdle) << name;
        EXPECT_TRUE(g->flags & ArmourPlate) << name;
        // Bit 0x1 of resistanceFlags must be set on every golem class.
        EXPECT_TRUE(g->resistanceFlags & 0x1) << name;
        EXPECT_EQ(g->turnRate, 0.5f);
        destroyAllObjects();
    }
}

TEST_F(GolemTest, ASleeperWakesAndShutsDownWhenItLosesItsTarget) {
    BlackSteelGolem* g = golem<BlackSteelGolem>("BlackSteelGolem");
    EXPECT_STREQ(topClipName(g), "sleeping.anm");
    gameTick = 10000;  // no hit within the last 480 ticks keeps it engaged
    Player* h = heroAhead(g, 200);
    // One step with the hero 200 away and no recent hit moves the sleeper into AiChase.
    step(g);
    ASSERT_EQ(g->aiState, AiChase);
    EXPECT_STREQ(topClipName(g), "startup.anm") << "the wake clip on top";
    const Vec3 at = g->position;
    step(g, 20);
    // The x position is compared exactly after 20 frames, so any movement during the startup clip
    // fails the test.
    EXPECT_EQ(g->position.x, at.x) << "still while it wakes";
    // The hero goes far beyond its territory: it shuts down and sleeps.
    h->position = v3(5000, 0);
    relinkInGrid(h);
    // The golem gets up to 200 frames to reach AiIdle after the hero moves 5000 away.
    ASSERT_TRUE(stepUntil(g, [&] { return g->aiState == AiIdle; }, 200));
    EXPECT_STREQ(topClipName(g), "shutdown.anm");
    // After 200 more frames it must still be AiIdle. A wander would show up here.
    step(g, 200);
    EXPECT_EQ(g->aiState, AiIdle) << "it never wanders";
}

TEST_F(GolemTest, LatePlatesComeOffOnlyBelowHalfItsStartingPoints) {
    BlackSteelGolem* g = golem<BlackSteelGolem>("BlackSteelGolem");
    // The check needs enough points for start / 2 - 1 to fall below half. For example, 300 points
    // gives 149.
    ASSERT_GT(g->startHitPoints, 4);
    // These are the late plates: bits 3, 9, 10 and 11.
    const uint32_t late = (1u << 3) | (1u << 9) | (1u << 10) | (1u << 11);
    // With full points, none of the 200 seeds may knock off a late plate, and each call removes at
    // most one plate.
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        gameSeed = seed;
        g->variantBits = 0;
        g->loseRandomPlate();
        EXPECT_EQ(g->variantBits & late, 0u) << seed;
        EXPECT_LE(__builtin_popcount(g->variantBits), 1);
    }
    // The points are set one below half the starting points, which makes the late plates eligible.
    g->hitPoints = int16_t(g->startHitPoints / 2 - 1);
    uint32_t seen = 0;
    for (uint32_t seed = 1; seed <= 400; ++seed) {
        gameSeed = seed;
        g->variantBits = 1u << 3;  // plate 3 gone: 9 comes off in its place
        g->loseRandomPlate();
        // The bits are ORed across all 400 seeds, so seen holds every plate that any seed removed.
        seen |= g->variantBits;
    }
    EXPECT_TRUE(seen & (1u << 9));
    EXPECT_TRUE(seen & (1u << 10));
    EXPECT_FALSE(seen & (1u << 11)) << "11 only once 10 is off";
}

TEST_F(GolemTest, APlateFliesAsThreePiecesOnce) {
    BlackSteelGolem* g = golem<BlackSteelGolem>("BlackSteelGolem");
    // Plate 7 comes off as three pieces. Their part masks are 0x1000, 0x2000 and 0x8000, which
    // together make the 0xB000 checked below.
    g->losePlate(7);
    // A multiset is used so that a duplicated piece would change the comparison.
    std::multiset<uint64_t> masks;
    for (PhProp* p : pieces()) masks.insert(p->partMask);
    EXPECT_EQ(masks, (std::multiset<uint64_t>{0x1000, 0x2000, 0x8000}));
    EXPECT_TRUE(g->plateLost(7));
    EXPECT_EQ(g->partMask & 0xB000, 0u) << "the model's variant hides it";
    // Losing plate 7 a second time must add no pieces.
    g->losePlate(7);
    EXPECT_EQ(pieces().size(), 3u) << "a lost plate comes off once";
    // A zero entry still throws a piece that shows no part (kept as specified).
    g->losePlate(0);
    // Plate 0 adds three pieces to the three from plate 7, for six in all.
    EXPECT_EQ(pieces().size(), 6u);
}

TEST_F(GolemTest, WithPlateThreeLostItAlwaysSwingsTheFirstBlowToNoEffect) {
    BlackSteelGolem* g = golem<BlackSteelGolem>("BlackSteelGolem");
    heroAhead(g, 5);
    // Bit 3 is marked as lost, and updatePartMask applies it to the model before the blows.
    g->variantBits = 1u << 3;
    g->updatePartMask();
    // Twenty melee requests in a row each pick blow 3 with attack1.anm. Each request waits up to
    // 200 frames for the state to leave AiMelee.
    for (int i = 0; i < 20; ++i) {
        g->setState(AiMelee);
        EXPECT_EQ(g->attackChoice, 3);
        EXPECT_STREQ(topClipName(g), "attack1.anm");
        stepUntil(g, [&] { return g->aiState != AiMelee; }, 200);
    }
    EXPECT_TRUE(strikes.empty()) << "its blow does no damage";

    // Intact, both blows land.
    g->variantBits = 0;
    std::set<int> choices;
    for (int i = 0; i < 20; ++i) {
        strikes.clear();
        g->aiState = AiChase;
        g->setState(AiMelee);
        choices.insert(g->attackChoice);
        // Each attempt waits up to 60 frames for the blow, and exactly one strike must land.
        stepUntil(g, [&] { return !strikes.empty(); }, 60);
        EXPECT_EQ(strikes.size(), 1u);
    }
    // Across 20 attempts, both blow 3 and blow 4 must be chosen at least once.
    EXPECT_EQ(choices, (std::set<int>{3, 4}));
}

TEST_F(GolemTest, OnlyHitsAboveTwentyDrawForAPlate) {
    BlackSteelGolem* g = golem<BlackSteelGolem>("BlackSteelGolem");
    // The points are set high enough that the hits below cannot kill it.
    g->hitPoints = 30000;
    gameSeed = 99;
    g->takeDamage(20, nullptr, 8);
    // An unchanged seed shows that no random draw was made for a 20-point hit.
    EXPECT_EQ(gameSeed, 99u) << "no draw for 20";
    EXPECT_EQ(g->variantBits, 0u);
    int lost = 0;
    for (int i = 0; i < 300; ++i) {
        g->variantBits = 0;
        g->takeDamage(21, nullptr, 8);
        // Each 21-point hit starts from intact plates and counts a loss when any plate bit is set.
        lost += g->variantBits != 0;
    }
    // About a third of hits must cost a plate. The tolerance of 0.09 accepts a rate from 0.243 to
    // 0.423 over 300 hits.
    EXPECT_NEAR(lost / 300.0, 1.0 / 3.0, 0.09);
}

TEST_F(GolemTest, DeathLosesPlateFourteenOnABitThenRandomPlates) {
    int fourteen = 0;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        // The seeds are multiplied by a prime to spread them across 60 fresh golems.
        gameSeed = seed * 7919u;
        BlackSteelGolem* g = golem<BlackSteelGolem>("BlackSteelGolem");
        g->hitPoints = 0;
        g->setState(AiDying);
        const bool had14 = g->plateLost(14);
        fourteen += had14;
        // This counts the lost plates other than 14, which must number 1 to 4.
        const int others = __builtin_popcount(g->variantBits & ~(1u << 14));
        EXPECT_GE(others, 1) << seed;
        EXPECT_LE(others, 4) << seed;
        // Each lost plate throws three pieces, and that includes plate 14 when it fell.
        EXPECT_EQ(pieces().size(), size_t(3 * __builtin_popcount(g->variantBits)));
        destroyAllObjects();
    }
    // Plate 14 must fall on between 16 and 44 of the 60 deaths, so roughly half.
    EXPECT_GT(fourteen, 15);
    EXPECT_LT(fourteen, 45);
}

TEST_F(GolemTest, BrassBreathStrikesFourTimesWithPoisonFromItsMouth) {
    BrassGolem* g = golem<BrassGolem>("BrassGolem");
    heroAhead(g, 80);
    g->setState(kBrassBreath);
    // liveCount is sampled just before the first breath frame, so the difference counts that
    // frame's steam only.
    const int32_t before = brassGolemSteamEmitter.liveCount;
    step(g);
    EXPECT_EQ(brassGolemSteamEmitter.liveCount - before, 2) << "two a frame";
    ASSERT_TRUE(stepUntil(g, [&] { return g->aiState != kBrassBreath; }, 400));
    // The breath ends within 400 frames and strikes exactly four times. Each strike has kind
    // 0x40000 and damage from 4 to 24.
    ASSERT_EQ(strikes.size(), 4u);
    for (const StrikeCall& s : strikes) {
        EXPECT_EQ(s.kind, 0x40000u);
        EXPECT_EQ(s.minDamage, 4);
        EXPECT_EQ(s.maxDamage, 24);
    }
    // After the breath, breathRest lies 179 to 359 frames ahead of the clock.
    EXPECT_GE(g->breathRest - g->clock, 179);
    EXPECT_LT(g->breathRest - g->clock, 360);
    // Beyond its blow and within 150 it breathes.
    g->setState(AiChase);
    // Heading 0 points along +x, toward the hero that heroAhead placed 80 beyond its edge.
    g->heading = 0;
    step(g);
    EXPECT_EQ(g->aiState, kBrassBreath);
}

TEST_F(GolemTest, BronzeNeverBreathes) {
    BronzeGolem* g = golem<BronzeGolem>("BronzeGolem");
    Player* h = heroAhead(g, 80);
    g->setState(AiChase);
    for (int i = 0; i < 300; ++i) {
        // The hero is put back 120 ahead of the golem's centre every frame. However the golem
        // moves, the hero stays at that distance for all 300 frames.
        h->position = v3(g->position.x + 120, g->position.y);
        relinkInGrid(h);
        step(g);
        ASSERT_NE(g->aiState, 11);
        ASSERT_NE(g->aiState, AiMelee);
    }
}

TEST_F(GolemTest, OnyxBreathLightsUpAfterTheInhaleAndGoesOutAfterwards) {
    OnyxGolem* g = golem<OnyxGolem>("OnyxGolem");
    // The light must not be in the grid before any breath.
    EXPECT_FALSE(g->lightInGrid()) << "dark until the first breath";
    Player* h = heroAhead(g, 60);
    g->setState(kOnyxFireBreath);
    std::vector<float> radii;
    int inhale = 0;
    // The inhale lasts while kAttackChannelRuns is set on the animation. The light must stay out
    // of the grid for all of it, and the loop is capped at 200 frames.
    while (g->anim.flags & kAttackChannelRuns) {
        EXPECT_FALSE(g->lightInGrid());
        step(g), ++inhale;
        ASSERT_LT(inhale, 200);
    }
    ASSERT_TRUE(g->lightInGrid()) << "lit on the first frame after the inhale";
    radii.push_back(g->breathLight.radius);
    int damagers = 0, ticksOf8 = 0;
    while (g->aiState == kOnyxFireBreath) {
        // Each frame the hero is kept 60 beyond the golem's edge so the breath stays aimed at it.
        h->position = v3(g->position.x + 60 + g->radius + h->radius, g->position.y);
        // The tick is tested before step, so it is the tick on which a damager would be made.
        const bool tickOf8 = gameTick % 8 == 0;
        const size_t before = objectsOf<DummyDamager>().size();
        step(g);
        // The frame on which the breath ends is left out of both counts.
        if (g->aiState != kOnyxFireBreath) break;
        ticksOf8 += tickOf8;
        damagers += int(objectsOf<DummyDamager>().size() - before);
        radii.push_back(g->breathLight.radius);
        ASSERT_TRUE(g->lightInGrid());
    }
    ASSERT_GE(radii.size(), 30u);
    // The radius starts at 12 and grows by 4 to 16 on the next frame. It must have reached 120 by
    // the last breath frame, which is why at least 30 samples are required.
    EXPECT_EQ(radii[0], 12.0f);
    EXPECT_EQ(radii[1], 16.0f);
    EXPECT_EQ(radii.back(), 120.0f);
    EXPECT_EQ(damagers, ticksOf8) << "one on each tick divisible by 8";
    // Every damager made by the breath is checked: kind DamagerGolemBreath, level 1, radius 4, and
    // this golem as shooter.
    for (DummyDamager* d : objectsOf<DummyDamager>()) {
        EXPECT_EQ(d->kind, DamagerGolemBreath);
        EXPECT_EQ(d->level, 1);
        EXPECT_EQ(d->radius, 4.0f);
        EXPECT_EQ(d->shooter.get(), g);
    }
    // It fades by 4 a frame and leaves the grid at 12: (120 - 12) / 4 = 27 frames.
    int fade = 0;
    while (g->lightInGrid() && fade < 200) step(g), ++fade;
    EXPECT_FALSE(g->lightInGrid()) << "still lit 200 frames after the breath";
    // Together with the next check, this accepts 27 or 28 frames of fading, allowing for whether
    // the frame that drops below 12 is counted.
    EXPECT_LE(fade, 28);
    EXPECT_GE(fade, 27);
}

TEST_F(GolemTest, OnyxBreathDamagerTakesTheLastParticleEvenWithoutParticles) {
    OnyxGolem* g = golem<OnyxGolem>("OnyxGolem");
    Player* h = heroAhead(g, 60);
    particles.reset();  // no particle buffer: no particle is made
    g->setState(kOnyxFireBreath);
    int frames = 0;
    // The golem is stepped until the first damager appears, the breath ends, or 300 frames pass.
    while (objectsOf<DummyDamager>().empty() && g->aiState == kOnyxFireBreath && frames < 300) {
        h->position = v3(g->position.x + 60 + g->radius + h->radius, g->position.y);
        step(g), ++frames;
    }
    // Exactly one damager must exist at the first one, even though no particle was made.
    ASSERT_EQ(objectsOf<DummyDamager>().size(), 1u);
    DummyDamager* d = objectsOf<DummyDamager>()[0];
    // Around the breath's source (15 ahead, 125 up) within 1.12, at 4 x (61.32 along + spread).
    EXPECT_NEAR(d->position.x, g->position.x + 15.0f * cosAngle16(g->heading), 1.2f);
    EXPECT_NEAR(d->position.z, g->position.z + 125.0f, 1.2f);
    // The vertical speed must be near 4 × -60 = -240, within 4 × 12.2 = 48.8.
    EXPECT_NEAR(d->velocity.z, 4.0f * -60.0f, 4.0f * 12.2f);
    // The velocity's component along the heading must exceed 4 × 49 = 196.
    EXPECT_GT(d->velocity.x * cosAngle16(g->heading) + d->velocity.y * sinAngle16(g->heading), 4.0f * 49.0f);
}

TEST_F(GolemTest, OnyxDeathShakesTheCameraAndSmokes) {
    OnyxGolem* g = golem<OnyxGolem>("OnyxGolem");
    g->hitPoints = 0;
    cameraShake = 0;
    g->setState(AiDying);
    // At the start of dying, the draw radius is 100.
    EXPECT_EQ(g->drawRadius, 100);
    EXPECT_FALSE(g->flags & NotSolid) << "solid while drawn at first";
    // The golem gets up to 500 frames to shake the camera.
    ASSERT_TRUE(stepUntil(g, [&] { return cameraShake > 0; }, 500));
    // The shake must be at least 9.5, and by then the golem must have lost its solidity.
    EXPECT_GE(cameraShake, 10.0f - 0.5f);
    EXPECT_TRUE(g->flags & NotSolid);
    // Exactly five smoke flash bursts must have been made.
    EXPECT_EQ(bursts(EffectSmokeBurstFlash), 5);
}

TEST_F(GolemTest, SteelStompShakesAndItsSwordCanBePickedUp) {
    SteelGolem* g = golem<SteelGolem>("SteelGolem");
    heroAhead(g, 20);
    cameraShake = 0;
    g->setState(kSteelStomp);
    // The stomp must land within 120 frames. Its strike kind is 1, and it shakes the camera by at
    // least 4.5.
    ASSERT_TRUE(stepUntil(g, [&] { return !strikes.empty(); }, 120));
    EXPECT_EQ(strikes[0].kind, 1u);
    EXPECT_GE(cameraShake, 5.0f - 0.5f);

    g->hitPoints = 0;
    g->setState(AiDying);
    std::vector<PhProp*> swords;
    // Only props holding an item are kept here, which leaves out any thrown pieces.
    for (PhProp* p : objectsOf<PhProp>())
        if (p->hasItem) swords.push_back(p);
    ASSERT_EQ(swords.size(), 1u);
    PhProp* sword = swords[0];
    EXPECT_EQ(sword->item.type, findItemTypeByName("onyxsword"));
    // The prop's model name must match the equipment row for the item's model index. That row's
    // model comes from the lump bound in SetUp.
    EXPECT_STREQ(sword->modelName, equipmentModelRow(itemModelIndex(sword->item))->model);
    // The sword appears within 4 of 36 above the golem.
    EXPECT_NEAR(sword->position.z, g->position.z + 36.0f, 4.0f);
    EXPECT_TRUE(sword->flags & Usable) << "it can be picked up";
    EXPECT_EQ(sword->partMask, 1u);
    EXPECT_FALSE(g->flags & NotSolid) << "a steel corpse is solid";
}

} // namespace
