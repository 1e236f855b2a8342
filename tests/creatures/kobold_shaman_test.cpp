// KoboldShaman and its spells: casting within 350 once its spell time has passed, one of three
// spells; the flame ball's flash, with flames only where it meets the world; the poison cloud's
// five hits in its 300 ticks, sparing the kobolds; the head lost to a slashing death.
#include "class_test_fixture.h"

#include "creatures/kobold.h"
#include "creatures/kobold_shaman.h"
#include "creatures/shaman_spells.h"
#include "creatures/spell_objects.h"
#include "props/effect_objects.h"
#include "props/gut_chunk.h"
#include "props/light_effect.h"

#include <cmath>

namespace {

// The shaman lump is written together with the kobold lump, because the cloud test places a
// Kobold.
class KoboldShamanTest : public CreatureClassTest {
protected:
    void SetUp() override {
        CreatureClassTest::SetUp();
        writeLump("kshaman.lmp", creatureLump(KoboldShaman::classAssets(), koboldShamanLumpDesc(desc)));
        writeLump("kobold.lmp", creatureLump(Kobold::classAssets(), koboldLumpDesc(desc)));
    }
    // The shaman is created active, so step() runs its AI without waiting for it to wake.
    KoboldShaman* shaman(const Vec3& at = v3(0, 0)) {
        KoboldShaman* s = make<KoboldShaman>("KoboldShaman", at);
        s->active = 1;
        return s;
    }
    // The three spell classes are counted together, so "one spell made" holds whichever one the
    // roll picks.
    static int spellsMade() {
        return int(objectsOf<InsectPlagueSpell>().size() + objectsOf<FlameBall>().size() +
                   objectsOf<poisonGasSpell>().size());
    }
};

// With the hero 300 away, the first step changes state from chase to keeping distance. The test
// then waits for the cast, the spell and the end of the cast. It checks that the next spell time
// falls in the range ended+60 up to but not including ended+120. The next cast is then allowed to
// start by ended+121.
TEST_F(KoboldShamanTest, ItCastsWithin350AgainOnceItsSpellTimeHasPassed) {
    KoboldShaman* s = shaman();
    Player* h = hero(0, v3(300, 0));
    s->target.set(h);
    s->setState(AiChase);
    step(s);
    ASSERT_EQ(s->aiState, kShamanKeepDistance) << "keeps its distance within 350";
    ASSERT_TRUE(stepUntil(s, [&] { return s->aiState == kShamanCast; }, 10));
    ASSERT_TRUE(stepUntil(s, [&] { return spellsMade() == 1; }, 120));
    ASSERT_TRUE(stepUntil(s, [&] { return s->aiState != kShamanCast; }, 200));
    const int32_t ended = s->clock;
    EXPECT_GE(s->nextSpellTime, ended + 60);
    EXPECT_LT(s->nextSpellTime, ended + 120);
    ASSERT_TRUE(stepUntil(s, [&] { return s->aiState == kShamanCast; }, 200));
    EXPECT_GE(s->clock, ended + 60);
    EXPECT_LE(s->clock, ended + 121);
    // At 600 the hero is beyond 350, so a fresh chase stays a chase.
    h->position = v3(600, 0);
    s->setState(AiChase);
    step(s);
    EXPECT_EQ(s->aiState, AiChase) << "beyond 350 it walks";
}

TEST_F(KoboldShamanTest, EachOfTheThreeSpellsIsCast) {
    int swarm = 0, balls = 0, clouds = 0;
    // The game seed is varied over 24 rounds so the random spell choice lands on each of the three
    // kinds.
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        KoboldShaman* s = shaman();
        Player* h = hero(0, v3(200, 0));
        s->target.set(h);
        gameSeed = seed * 40503;
        s->setState(kShamanCast);
        ASSERT_TRUE(stepUntil(s, [&] { return spellsMade() == 1; }, 120));
        if (!objectsOf<InsectPlagueSpell>().empty()) {
            ++swarm;
            EXPECT_EQ(objectsOf<InsectPlagueSpell>()[0]->victimLink.get(), h);
        }
        if (!objectsOf<FlameBall>().empty()) {
            ++balls;
            const FlameBall* b = objectsOf<FlameBall>()[0];
            // The flame ball starts 30 along x from a shaman at the origin and flies at 150 toward
            // the hero on the +x axis.
            EXPECT_NEAR(b->velocity.x, 150.0f, 0.01f);
            EXPECT_NEAR(b->position.x, 30.0f, 0.01f);
            EXPECT_EQ(b->shooter.get(), s);
        }
        if (!objectsOf<poisonGasSpell>().empty()) {
            ++clouds;
            const poisonGasSpell* c = objectsOf<poisonGasSpell>()[0];
            EXPECT_EQ(c->gasKind, GasOfKobolds);
            EXPECT_EQ(c->position.x, 200.0f);
            // The cloud forms at the hero's x, halfway up the hero's height.
            EXPECT_NEAR(c->position.z, h->height * 0.5f, 0.01f);
        }
        destroyAllObjects();
        // The record's pointer to the destroyed hero is cleared before the next round creates a
        // new one.
        playerRecords[0].player = nullptr;
    }
    EXPECT_GT(swarm, 0);
    EXPECT_GT(balls, 0);
    EXPECT_GT(clouds, 0);
}

TEST_F(KoboldShamanTest, AFlameBallLeavesFlamesOnlyWhereItMeetsTheWorld) {
    // Sent down into the floor it meets the world.
    const Vec3 at{0, 0, 30}, down{150, 0, -60};
    // The shooter is null, so this flame ball belongs to no caster.
    ASSERT_NE(createPooledObject<FlameBall>(&at, &down, nullptr), nullptr);
    for (int i = 0; i < 120 && !objectsOf<FlameBall>().empty(); ++i) runFrames(1);
    EXPECT_TRUE(objectsOf<FlameBall>().empty()) << "gone at its hit";
    EXPECT_FALSE(objectsOf<Fire>().empty());
    EXPECT_FALSE(objectsOf<LightEffect>().empty());
    destroyAllObjects();

    // Level into a creature it only flashes.
    NamedCreature* c = named("Gnoll", v3(100, 0));
    // A height of 60 puts the ball's height of 30 inside the creature, so the level shot meets it
    // before it meets the world.
    c->height = 60;
    const int hp = c->hitPoints;
    const Vec3 level{150, 0, 0};
    createPooledObject<FlameBall>(&at, &level, nullptr);
    for (int i = 0; i < 120 && !objectsOf<FlameBall>().empty(); ++i) runFrames(1);
    EXPECT_TRUE(objectsOf<FlameBall>().empty());
    EXPECT_TRUE(objectsOf<Fire>().empty()) << "a creature only flashes";
    EXPECT_FALSE(objectsOf<LightEffect>().empty());
    EXPECT_TRUE(strikes.empty()) << "kept as specified: it hurts nothing";
    EXPECT_EQ(c->hitPoints, hp);
}

TEST_F(KoboldShamanTest, ACloudHitsFiveTimesInItsLifeAndSparesTheKobolds) {
    NamedCreature* victim = named("Gnoll", v3(5, 0));
    Kobold* kin = make<Kobold>("Kobold", v3(-5, 0));
    KoboldShaman* caster = shaman(v3(0, 5));
    // gameTick starts at 1 and is advanced by hand, because the clouds are updated directly rather
    // than through runFrames.
    gameTick = 1;
    const Vec3 centre{0, 0, 0};
    createPooledObject<poisonGasSpell>(&centre, int32_t(GasOfKobolds));
    // The 400 updates leave slack past the cloud's 300-tick life. The loop also stops early once
    // the cloud is gone.
    for (int i = 0; i < 400 && !objectsOf<poisonGasSpell>().empty(); ++i) {
        for (poisonGasSpell* g : objectsOf<poisonGasSpell>()) g->update();
        ++gameTick;
    }
    EXPECT_TRUE(objectsOf<poisonGasSpell>().empty()) << "gone after 300 ticks";
    int onVictim = 0;
    for (const StrikeCall& s : strikes) {
        EXPECT_NE(s.target, kin);
        EXPECT_NE(s.target, caster);
        EXPECT_EQ(s.attacker, nullptr);
        // Each hit from the cloud has no attacker and deals exactly 5.
        EXPECT_EQ(s.minDamage, 5);
        EXPECT_EQ(s.maxDamage, 5);
        EXPECT_EQ(s.kind, 0x40040u);
        onVictim += s.target == victim;
    }
    EXPECT_EQ(onVictim, 5);

    // A lizardman's cloud spares lizardmen, not kobolds.
    strikes.clear();
    // Five hits in 300 ticks suggests one about every 60. So 61 ticks give the second cloud time
    // to strike at least once, and the kobold is one of its targets.
    createPooledObject<poisonGasSpell>(&centre, int32_t(GasOfLizardmen));
    for (int i = 0; i < 61; ++i) {
        for (poisonGasSpell* g : objectsOf<poisonGasSpell>()) g->update();
        ++gameTick;
    }
    bool kinHit = false;
    for (const StrikeCall& s : strikes) kinHit |= s.target == kin;
    EXPECT_TRUE(kinHit);
}

// damageKinds 8 is treated as a slashing death. In each of 30 seeded deaths, a head chunk (a
// GutChunk with part mask 2) appears exactly when the head-off bit is set.
TEST_F(KoboldShamanTest, ASlashingDeathTakesItsHeadHalfTheTime) {
    int headless = 0, whole = 0;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        KoboldShaman* s = shaman();
        gameSeed = seed * 65599;
        s->damageKinds = 8;
        s->setState(AiDying);
        const bool off = (s->variantBits & kShamanHeadOff) != 0;
        int heads = 0;
        for (GutChunk* g : objectsOf<GutChunk>()) heads += g->partMask == 2;
        EXPECT_EQ(heads, off ? 1 : 0);
        (off ? headless : whole)++;
        destroyAllObjects();
    }
    // The counts only need to be above 5 each, which allows for rolls that are not an even split.
    EXPECT_GT(headless, 5);
    EXPECT_GT(whole, 5);
    KoboldShaman* blunt = shaman();
    // With damageKinds 1, the death is not a slashing one, so the head must stay on.
    blunt->damageKinds = 1;
    blunt->setState(AiDying);
    EXPECT_FALSE(blunt->variantBits & kShamanHeadOff);
}

} // namespace
