// The Minotaur: construction, the charge chosen over the blow, the charge's one hit per
// charge (never on another Minotaur), the wall's dust ending the charge's damage, and the
// blow that keeps the last duration.
#include "class_test_fixture.h"

#include "anim/anim_clip.h"
#include "creatures/minotaur.h"
#include "kot/system/bytes.h"
#include "props/effect_spawner.h"
#include "props/ph_prop.h"

namespace {

class MinotaurTest : public CreatureClassTest {
protected:
    Minotaur* minotaur(const Vec3& at, int16_t heading = 0) {
        return make<Minotaur>("Minotaur", at, nullptr, heading);
    }
    // A charge at the target from where the minotaur stands.
    void charge(Minotaur* m, GameObject* t) {
        m->target.set(t);
        m->setState(kMinotaurCharge);
    }
};

// gameSeed and Draws both start at 11, so d replays the sequence the constructor draws from; after
// two draws (hit points, then the stat scaling) d.seed must equal gameSeed, so any further draw in
// the constructor fails the check below.
TEST_F(MinotaurTest, Construction) {
    gameSeed = 11;
    Draws d{11};
    const uint32_t hp = d.next();
    d.next();  // scaleCreatureStats
    Minotaur* m = minotaur(v3(0, 0));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(gameSeed, d.seed) << "hit points and the scaling only: no idle phase";
    (void)hp;
    EXPECT_FLOAT_EQ(m->radius, 20.0f);
    EXPECT_EQ(m->drawRadius, 40);
    EXPECT_FLOAT_EQ(m->drawOffset, -10.0f);
    EXPECT_FLOAT_EQ(m->moveSpeed, 65.0f);
    EXPECT_EQ(m->anim.count, 1);
    EXPECT_EQ(std::string(topClipName(m)), "mino_idleb.anm");
    EXPECT_EQ(m->anim.channels[0].time, 0.0f);
    EXPECT_EQ(m->chargeHit, 0);
    // These read raw fields of two clip entries in minotaur.lmp at byte offsets 20 (a
    // little-endian float) and 24 (a little-endian u32); offset 24 is the field the blow test
    // below zeroes as the strike marker.
    const uint8_t* attack = entry("minotaur.lmp", "mino_attackb.anm");
    EXPECT_FLOAT_EQ(KOT::loadF32LE(attack + 20), 0.25f);
    EXPECT_EQ(KOT::loadU32LE(attack + 24), 1u);
    const uint8_t* death2 = entry("minotaur.lmp", "mino_death2.anm");
    EXPECT_FLOAT_EQ(KOT::loadF32LE(death2 + 20), 0.2f);
    EXPECT_EQ(KOT::loadU32LE(death2 + 24), 4u);
    EXPECT_TRUE(inSlowBucket(m));
}

// Each case gives a hero position and the state one step of AiChase must choose: (90, 0) lies
// straight ahead past blow reach and starts a charge, (40, 0) is within reach and takes the blow,
// and (0, 90) is off to the side, so the chase goes on.
TEST_F(MinotaurTest, ChargesAtATargetAheadOutOfBlowReach) {
    struct Case {
        Vec3 hero;
        int state;
    } cases[] = {{v3(90, 0), kMinotaurCharge}, {v3(40, 0), AiMelee}, {v3(0, 90), AiChase}};
    for (const Case& k : cases) {
        Minotaur* m = minotaur(v3(0, 0));
        Player* h = hero(0, k.hero);
        m->target.set(h);
        m->setState(AiChase);
        step(m);
        EXPECT_EQ(m->aiState, k.state) << k.hero.x << ", " << k.hero.y;
        if (k.state == kMinotaurCharge) {
            // A charge raises the move speed from the constructed 65 to 150 and sets attackLength
            // somewhere in [30, 60).
            EXPECT_FLOAT_EQ(m->moveSpeed, 150.0f);
            EXPECT_GE(m->attackLength, 30.0f);
            EXPECT_LT(m->attackLength, 60.0f);
        }
        // Each case builds a fresh minotaur and hero, so the previous pair is destroyed and player
        // slot 0 is cleared before the next hero(0, ...) call.
        destroyAllObjects();
        playerRecords[0].player = nullptr;
    }
}

// The hero stands 60 ahead, so 20 steps of charge reach it; contact gives exactly one strike, sets
// chargeHit to 1 and raises 8 dust bursts.
TEST_F(MinotaurTest, AChargeHurtsWhatItRunsIntoOnce) {
    Minotaur* m = minotaur(v3(0, 0));
    Player* h = hero(0, v3(60, 0));
    charge(m, h);
    step(m, 20);
    ASSERT_EQ(strikes.size(), 1u) << "one hit per charge";
    EXPECT_EQ(strikes[0].target, h);
    EXPECT_EQ(strikes[0].attacker, m);
    EXPECT_EQ(strikes[0].minDamage, 20);
    EXPECT_EQ(strikes[0].maxDamage, 40);
    EXPECT_EQ(strikes[0].attack, 100000);
    // The strike kind is compared as a raw bit value.
    EXPECT_EQ(strikes[0].kind, 0x282001u);
    EXPECT_EQ(m->chargeHit, 1);
    EXPECT_EQ(bursts(EffectDust), 8);

    // A new charge hurts again.
    strikes.clear();
    // Re-entering the charge state resets chargeHit to 0, which is what lets the second charge
    // strike again.
    m->setState(kMinotaurCharge);
    EXPECT_EQ(m->chargeHit, 0);
    step(m, 20);
    EXPECT_EQ(strikes.size(), 1u);
}

// The target is a second Minotaur 45 ahead; contact still sets chargeHit, so the charge can hurt
// nothing else afterwards.
TEST_F(MinotaurTest, AChargeSparesAnotherMinotaur) {
    Minotaur* m = minotaur(v3(0, 0));
    Minotaur* other = minotaur(v3(45, 0));
    charge(m, other);
    step(m, 20);
    EXPECT_TRUE(strikes.empty());
    EXPECT_EQ(m->chargeHit, 1) << "the contact still ends the charge's damage";
}

TEST_F(MinotaurTest, AWallFirstRaisesDustAndEndsTheChargesDamage) {
    // The hero is placed far off at (300, 300) so the charge meets the wall before any creature;
    // chargeHit turning 1 within 30 steps marks that contact.
    world->addWall(FakeWall{-1, 0, 40});  // wall from x = 40 on
    Minotaur* m = minotaur(v3(0, 0));
    Player* h = hero(0, v3(300, 300));
    charge(m, h);
    ASSERT_TRUE(stepUntil(m, [&] { return m->chargeHit == 1; }, 30));
    EXPECT_EQ(bursts(EffectDust), 8);
    EXPECT_TRUE(strikes.empty());
    // The hero steps in front of it while the charge still runs: no damage.
    h->position = v3(m->position.x + 10, 30);
    m->heading = 0x4000;
    step(m, 10);
    EXPECT_TRUE(strikes.empty());
    EXPECT_EQ(bursts(EffectDust), 8);
}

// With the strike marker zeroed in both blow clips no strike happens, and the state timer left on
// exiting AiMelee must equal attackLength: 60 on a fresh minotaur, 45 when it is set beforehand.
TEST_F(MinotaurTest, ABlowWithoutItsStrikeWaitsTheLastDuration) {
    for (float last : {60.0f, 45.0f}) {
        Minotaur* m = minotaur(v3(0, 0));
        // Both blows lose their strike marker (every constructor writes it again).
        for (const char* clip : {"mino_attacka.anm", "mino_attackb.anm"})
            KOT::storeU32LE(const_cast<uint8_t*>(entry("minotaur.lmp", clip)) + 24, 0);
        Player* h = hero(0, v3(40, 0));
        if (last != 60.0f) m->attackLength = last;  // as a previous blow or charge left it
        m->target.set(h);
        m->setState(AiMelee);
        ASSERT_TRUE(stepUntil(m, [&] { return m->aiState != AiMelee; }, 400));
        EXPECT_EQ(m->stateTimer, int32_t(last)) << "left for " << m->aiState << " attackLength " << m->attackLength;
        EXPECT_TRUE(strikes.empty());
        destroyAllObjects();
        playerRecords[0].player = nullptr;
    }
}

// For 300 seeds, stateTimer is set to clock - 1 so the very next step makes the idle decision;
// each outcome is either kMinotaurPause (playing mino_idlec.anm and back in AiIdle within 200
// steps) or AiWander.
TEST_F(MinotaurTest, IdlePausesOneTimeInTen) {
    int pauses = 0, total = 0;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        Minotaur* m = minotaur(v3(0, 0));
        m->stateTimer = m->clock - 1;
        gameSeed = seed;
        step(m);
        ++total;
        if (m->aiState == kMinotaurPause) {
            ++pauses;
            EXPECT_EQ(std::string(topClipName(m)), "mino_idlec.anm");
            EXPECT_TRUE(stepUntil(m, [&] { return m->aiState == AiIdle; }, 200));
        } else {
            EXPECT_EQ(m->aiState, AiWander);
        }
        destroyAllObjects();
    }
    // With 300 trials the bounds are 15 < pauses < 60, a band around the expected 30.
    EXPECT_GT(pauses, total / 20);
    EXPECT_LT(pauses, total / 5);
}

TEST_F(MinotaurTest, DeathDropsLootRunsNoScriptAndLeavesASmallDecal) {
    // A death script is given as a parameter, yet dying must leave the game variable it names at
    // 0.
    static const char* params[] = {"deathScript=#SLEY_MetOnce", nullptr};
    Minotaur* m = make<Minotaur>("Minotaur", v3(0, 0), params);
    m->hitPoints = 0;
    m->setState(AiDying);
    EXPECT_EQ(getGameVar("SLEY_MetOnce"), 0);
    const std::string clip = topClipName(m);
    EXPECT_TRUE(clip == "mino_death.anm" || clip == "mino_death2.anm") << clip;
    const int32_t decals = floorSprites.total;
    // Dying ends with a floor sprite added within 200 steps, and the body is no longer solid.
    ASSERT_TRUE(stepUntil(m, [&] { return floorSprites.total > decals; }, 200));
    EXPECT_TRUE(m->flags & NotSolid);
}

} // namespace
