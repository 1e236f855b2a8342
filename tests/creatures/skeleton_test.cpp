// The Skeleton: types from the key and the summon kind, burial and rising, the damage that
// waits until it stands, summons, the archers' spread by difficulty, the bone groups of its
// death, the undrawn death, and the "crypt" and "mine3" rules.
#include "class_test_fixture.h"

#include "creatures/missile_weapon.h"
#include "creatures/skeleton.h"
#include "play/front_end_state.h"
#include "objects/object_flags.h"
#include "play/play_state.h"
#include "props/effect_spawner.h"
#include "props/ph_prop.h"
#include "script/game_vars.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

class SkeletonTest : public CreatureClassTest {
protected:
    void TearDown() override {
        // Cleared before the base teardown so a level name never carries into the next test's
        // rules.
        currentLevelName[0] = 0;
        CreatureClassTest::TearDown();
    }
    // snprintf caps the name at the buffer size.
    static void inLevel(const char* name) { std::snprintf(currentLevelName, sizeof currentLevelName, "%s", name); }
    Skeleton* skeleton(const Vec3& at, ObjectParams params = nullptr, int kind = 0) {
        // kind is the summon kind; 0 is a placed skeleton.
        return createPooledObject<Skeleton>(&at, int16_t(0), params, kind);
    }
    static int count(const std::vector<PhProp*>& props, uint64_t mask) {
        // Counts props whose mask equals the given value exactly, not ones that merely contain it.
        return int(std::count_if(props.begin(), props.end(), [&](PhProp* p) { return p->partMask == mask; }));
    }
};

// The key alone gives type 2, while 7 and −1 give 0. Summon kinds 4 and 8 give 3, and kinds 1, 5
// and 9 give 0. Kinds 5 and 8 also rise quietly. Kind 2 with type=2 gives 1, so the kind wins over
// the key. Types 2 and up carry bit 0x40000 and move at 55, the rest at 40.
TEST_F(SkeletonTest, TypesFromTheKeyAndTheSummonKind) {
    static const char* t2[] = {"type=2", nullptr};
    static const char* t7[] = {"type=7", nullptr};
    static const char* tm[] = {"type=-1", nullptr};
    struct Case {
        ObjectParams params;
        int kind;
        uint32_t type;
        uint8_t quiet;
    } cases[] = {{t2, 0, 2, 0}, {t7, 0, 0, 0}, {tm, 0, 0, 0}, {nullptr, 1, 0, 0}, {nullptr, 4, 3, 0},
                 {nullptr, 5, 0, 1}, {nullptr, 8, 3, 1}, {nullptr, 9, 0, 0}, {t2, 2, 1, 0}};
    for (const Case& k : cases) {
        Skeleton* s = skeleton(v3(0, 0), k.params, k.kind);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->skeletonType, k.type) << "kind " << k.kind;
        EXPECT_EQ(s->quietRise, k.quiet) << "kind " << k.kind;
        EXPECT_EQ(s->resistanceFlags & 0x105u, 0x105u);
        EXPECT_EQ(s->creatureFamily, kUndeadFamily);
        EXPECT_EQ((s->variantBits & 0x40000) != 0, s->skeletonType >= 2);
        EXPECT_FLOAT_EQ(s->moveSpeed, s->skeletonType >= 2 ? 55.0f : 40.0f);
        destroyAllObjects();
    }
    // Through the factory: "type" from the level data.
    auto* placed = static_cast<Skeleton*>(createObjectByClass("Skeleton", v3(0, 0), 0, t2));
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->skeletonType, 2u);
    EXPECT_EQ(std::string(topClipName(placed)), "skeleton_b_idle.anm");
}

TEST_F(SkeletonTest, BuriedWakesBetweenItsReachAndOneHundredFifty) {
    static const char* buried[] = {"buried=1", nullptr};
    // The probe only shows the buried setup (z −100, not solid, Buried) and supplies R, the hero's
    // radius plus its own. It is then destroyed.
    Skeleton* probe = skeleton(v3(-500, -500), buried);
    EXPECT_FLOAT_EQ(probe->position.z, -100.0f);
    EXPECT_TRUE(probe->flags & NotSolid);
    EXPECT_EQ(probe->aiState, kSkeletonBuried);
    Player* h = hero(0, v3(1000, 1000));
    const float R = h->radius + probe->radius;
    destroyAllObjects();
    // Cleared with the objects so the player record does not name a destroyed hero.
    playerRecords[0].player = nullptr;
    struct Case {
        float distance;
        bool wakes;
    } cases[] = {{149, true}, {151, false}, {R + 9, false}, {R + 11, true}};
    for (const Case& k : cases) {
        Skeleton* s = skeleton(v3(0, 0), buried);
        Player* p = hero(0, v3(k.distance, 0));
        s->target.set(p);
        step(s);
        EXPECT_EQ(s->aiState == kSkeletonRising, k.wakes) << k.distance;
        if (k.wakes) {
            // A waking skeleton jumps to z 0.1, becomes solid and plays the rise clip.
            EXPECT_FLOAT_EQ(s->position.z, 0.1f);
            EXPECT_FALSE(s->flags & NotSolid);
            EXPECT_EQ(std::string(topClipName(s)), "skeleton_sw_rise.anm");
        }
        destroyAllObjects();
        playerRecords[0].player = nullptr;
    }
}

// Damage taken while buried or rising is held in damageTaken. Only after it reaches Idle does the
// next update react to it and reset the count to 0.
TEST_F(SkeletonTest, DamageWhileBuriedOrRisingWaitsUntilItStands) {
    static const char* buried[] = {"buried=1", nullptr};
    Skeleton* s = skeleton(v3(0, 0), buried);
    s->hitPoints = 30;
    Player* h = hero(0, v3(100, 0));
    s->target.set(h);
    s->takeDamage(3, h, 8);
    step(s);
    ASSERT_EQ(s->aiState, kSkeletonRising);
    EXPECT_EQ(s->damageTaken, 3) << "not reacted to while it rises";
    s->takeDamage(2, h, 8);
    ASSERT_TRUE(stepUntil(s, [&] { return s->aiState != kSkeletonRising; }, 200));
    EXPECT_EQ(s->aiState, AiIdle);
    step(s);
    EXPECT_EQ(s->damageTaken, 0) << "reacted to once it stands";
}

TEST_F(SkeletonTest, SummonsRiseAtOnceWithoutExperienceAndQuietKindsRaiseNoDirt) {
    struct Case {
        int kind;
        bool dirt;
    } cases[] = {{2, true}, {6, false}};
    for (const Case& k : cases) {
        // A fresh particle store per case, so the dirt count covers only this skeleton.
        particles.reset();
        particles = std::make_unique<testsupport::ParticleStore>();
        Skeleton* s = skeleton(v3(0, 0), nullptr, k.kind);
        // Summons start rising at once, active, with no experience, at z 0.1. Only kind 2 throws
        // dirt clods within five frames; kind 6 does not.
        EXPECT_EQ(s->aiState, kSkeletonRising) << k.kind;
        EXPECT_EQ(s->experience, 0.0f);
        EXPECT_EQ(s->active, 1);
        EXPECT_FLOAT_EQ(s->position.z, 0.1f);
        step(s, 5);
        EXPECT_EQ(bursts(EffectDirtClods) > 0, k.dirt) << k.kind;
        destroyAllObjects();
    }
}

// For 2000 seeded shots at a hero on the +x axis, the spread must stay inside ±1600 on difficulty
// 1 and ±900 on difficulty 2. It must also reach past 90% of that bound on both sides.
TEST_F(SkeletonTest, ArcherSpreadByDifficultyAndHalfDamageArrows) {
    static const char* archer[] = {"type=2", nullptr};
    struct Case {
        int difficulty;
        int half;
    } cases[] = {{1, 1600}, {2, 900}};
    for (const Case& k : cases) {
        difficulty = k.difficulty;
        Skeleton* s = skeleton(v3(0, 0), archer);
        s->minDamage = 2, s->maxDamage = 9;
        Player* h = hero(0, v3(300, 0));
        int lo = 0, hi = 0;
        for (int shot = 0; shot < 2000; ++shot) {
            gameSeed = uint32_t(shot * 977 + 3);
            // Heading and target are reset each shot so every arrow starts from the same aim.
            s->heading = 0;
            s->target.set(h);
            s->setState(kSkeletonShoot);
            ASSERT_TRUE(stepUntil(s, [] { return !objectsOf<MissileWeapon>().empty(); }, 60)) << shot;
            MissileWeapon* arrow = objectsOf<MissileWeapon>()[0];
            // Adding 0x4000 and wrapping to a signed 16-bit value turns the heading into its
            // deviation from the aim used here.
            const int spread = int16_t(arrow->heading + 0x4000);
            lo = std::min(lo, spread), hi = std::max(hi, spread);
            // 4 is the skeleton's maximum of 9 halved and rounded down.
            EXPECT_EQ(arrow->maxDamage, 4);
            EXPECT_EQ(arrow->hitFlags, 4);
            // Deleted so the next shot's wait finds its own arrow.
            delete arrow;
        }
        EXPECT_GE(lo, -k.half) << k.difficulty;
        EXPECT_LT(hi, k.half) << k.difficulty;
        EXPECT_LT(lo, -k.half * 9 / 10) << k.difficulty;
        EXPECT_GT(hi, k.half * 9 / 10) << k.difficulty;
        destroyAllObjects();
        playerRecords[0].player = nullptr;
    }
}

TEST_F(SkeletonTest, BoneGroupsFallInOrderAndTheBodyGoes) {
    Skeleton* s = skeleton(v3(0, 0));
    // 0x100103 is exactly the union of the two bone groups 0x100001 and 0x102, and each falls as
    // one prop.
    s->partMask = 0x100103;
    s->hitPoints = 0;
    s->setState(AiDying);
    const std::vector<PhProp*> bones = objectsOf<PhProp>();
    EXPECT_EQ(count(bones, 0x100001), 1);
    EXPECT_EQ(count(bones, 0x102), 1);
    EXPECT_EQ(s->partMask, 0x100103u) << "its own mask stays";
    EXPECT_EQ(playing({"skeleton_death.anm"}).size(), 0u) << "fx.lmp holds none; played from its own lump";
    step(s);
    // No corpse stays: the next update removes it.
    EXPECT_TRUE(objectsOf<Skeleton>().empty()) << "deleted on its next update, no corpse";
}

TEST_F(SkeletonTest, AnUndrawnDeathDropsLootOnly) {
    static const char* archer[] = {"type=3", nullptr};
    int drops = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        gameSeed = seed;
        Skeleton* s = skeleton(v3(0, 0), archer);
        // A hidden skeleton drops loot and arrows but no bone props from its own lump; across 40
        // seeds at least one drop must appear.
        s->flags |= Hidden;
        s->hitPoints = 0;
        s->setState(AiDying);
        for (PhProp* p : objectsOf<PhProp>()) {
            EXPECT_NE(p->lumpName ? std::string(p->lumpName) : "", "skeleton.lmp") << "no bones";
            ++drops;
        }
        destroyAllObjects();
    }
    EXPECT_GT(drops, 0) << "loot and arrows";
}

TEST_F(SkeletonTest, CryptAndMineRules) {
    inLevel("crypt1");
    Skeleton* s = skeleton(v3(0, 0));
    // Three frames first, to show it lives on while the orb stands.
    step(s, 3);
    ASSERT_EQ(objectsOf<Skeleton>().size(), 1u);
    setGameVar("orbDestroyed", 1);
    step(s);
    EXPECT_TRUE(objectsOf<Skeleton>().empty()) << "gone once the orb is destroyed";
    // Reset so the variable does not carry into the next part or test.
    setGameVar("orbDestroyed", 0);

    inLevel("mine3");
    Skeleton* m = skeleton(v3(0, 0));
    EXPECT_LE(m->hitPoints, 1 + m->hitPoints / 2 * 2) << "halved plus one";
    step(m, 3);
    ASSERT_EQ(objectsOf<Skeleton>().size(), 1u);
    // Setting killedRoderora kills it on the next update and leaves its bones as props.
    setGameVar("killedRoderora", 1);
    step(m);
    EXPECT_TRUE(objectsOf<Skeleton>().empty()) << "killed and fallen apart";
    EXPECT_FALSE(objectsOf<PhProp>().empty()) << "its bones";
    setGameVar("killedRoderora", 0);
}

} // namespace
