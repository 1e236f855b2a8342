// Area queries, area damage and the movement step on a fake world.
#include "object_fixture.h"

#include "engine/math/gamerandom.h"

#include "creatures/creature.h"
#include "objects/area_queries.h"
#include "objects/hit.h"
#include "objects/object_motion.h"
#include "player/player.h"
#include "player/player_record.h"
#include "tests/support/fake_world.h"
#include "objects/free_spot.h"

#include <limits>

namespace {

class AreaTest : public ObjectTest {
protected:
    void TearDown() override {
        for (PlayerRecord& r : playerRecords) r.player = nullptr;
        ObjectTest::TearDown();
    }
    Creature* creature(const Vec3& p, uint32_t extraFlags = 0) {
        Creature* c = createPooledObject<Creature>(&p, int16_t(0), nullptr, int16_t(0), nullptr);
        c->flags |= extraFlags;
        return c;
    }
    testsupport::FakeWorld world;
};

TEST_F(AreaTest, CountCreaturesNearCountsOnlyCreatures) {
    creature(v3(0, 0));
    creature(v3(50, 50));
    creature(v3(500, 0));
    make(v3(10, 10));
    const Vec3 centre = v3(0, 0);
    EXPECT_EQ(countCreaturesNear(&centre, 100), 2);
    EXPECT_EQ(countCreaturesNear(&centre, 1000), 3);
}

TEST_F(AreaTest, NearestPlayerAmongTheLiveHeroes) {
    Player heroes[2];
    heroes[0].position = v3(100, 0, 0);
    heroes[1].position = v3(0, 0, 100);
    playerRecords[0].player = &heroes[0];
    playerRecords[1].player = &heroes[1];
    const Vec3 p = v3(0, 0, 0);
    playerCount = 1;
    EXPECT_EQ(findNearestPlayer(&p), &heroes[0]);
    playerCount = 2;
    EXPECT_EQ(findNearestPlayer(&p), &heroes[0]); // a tie keeps the first record
    const Vec3 q = v3(0, 0, 10);
    EXPECT_EQ(findNearestPlayer(&q), &heroes[1]);
    playerRecords[0].player = nullptr;
    EXPECT_EQ(findNearestPlayer(&p), &heroes[1]);
    playerRecords[1].player = nullptr;
    EXPECT_EQ(findNearestPlayer(&p), nullptr);
    // Farther than the starting bound (about 316228 units) finds nothing.
    playerRecords[0].player = &heroes[0];
    const Vec3 far = v3(400000, 0, 0);
    heroes[0].position = v3(0, 0, 0);
    EXPECT_EQ(findNearestPlayer(&far), nullptr);
}

TEST_F(AreaTest, AreaDamageFallsOffAndSparesHeroes) {
    // radius 24: d = dx - 24 along x.
    Creature* close = creature(v3(30, 0));   // d = 6 <= inner: full damage
    Creature* mid = creature(v3(74, 0));     // d = 50
    Creature* edge = creature(v3(124, 0));   // d = 100 = outer: nothing
    LoggedObject* hero = make(v3(10, 0));
    hero->flags |= IsHero;
    GameObject* attacker = make(v3(-500, 0));
    const Vec3 centre = v3(0, 0);
    applyAreaDamage(attacker, &centre, 40, 20.0f, 100.0f, 0x4);
    ASSERT_EQ(world.hits.size(), 2u);
    // Found in cell order: both in the same cell, the newer first.
    EXPECT_EQ(world.hits[0].target, mid);
    EXPECT_EQ(world.hits[0].minDamage, 25); // (100 - 50) x 40 / 80
    EXPECT_EQ(world.hits[0].maxDamage, 25);
    EXPECT_EQ(world.hits[1].target, close);
    EXPECT_EQ(world.hits[1].maxDamage, 40);
    for (const testsupport::RecordedHit& h : world.hits) {
        EXPECT_EQ(h.attacker, attacker);
        EXPECT_EQ(h.attack, 100000);
        EXPECT_EQ(h.bonus, 0);
        EXPECT_EQ(h.weaponFlags, 0);
        EXPECT_EQ(h.hitFlags, 0x4u | 0x30840u);
    }
    (void)edge;
}

TEST_F(AreaTest, AreaDamageScaleAndMinimum) {
    Creature* target = creature(v3(74, 0)); // d = 50
    const Vec3 centre = v3(0, 0);
    // Inner radius = outer radius: scale 100.
    applyAreaDamage(nullptr, &centre, 10000, 100.0f, 100.0f, 0);
    ASSERT_EQ(world.hits.size(), 1u);
    EXPECT_EQ(world.hits[0].maxDamage, 5000);
    // The minimum lifts the amount; above the maximum the maximum wins.
    world.hits.clear();
    applyAreaDamageWithMinimum(nullptr, &centre, 40, 20.0f, 100.0f, 0, 30);
    applyAreaDamageWithMinimum(nullptr, &centre, 40, 20.0f, 100.0f, 0, 90);
    ASSERT_EQ(world.hits.size(), 2u);
    EXPECT_EQ(world.hits[0].maxDamage, 30);
    EXPECT_EQ(world.hits[1].maxDamage, 40);
    EXPECT_EQ(world.hits[1].minDamage, 40);
    EXPECT_EQ(world.hits[1].hitFlags, 0x31840u);
    (void)target;
}

TEST_F(AreaTest, ANaNCentreDamagesNothing) {
    creature(v3(30, 0));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // (The distance is horizontal: a NaN height alone does not stop the damage.)
    for (const Vec3& centre : {v3(nan, 0), v3(0, nan), v3(nan, nan)}) {
        applyAreaDamage(nullptr, &centre, 40, 20.0f, 100.0f, 0x20);
        applyAreaDamageWithMinimum(nullptr, &centre, 40, 20.0f, 100.0f, 0x20, 10);
    }
    EXPECT_TRUE(world.hits.empty());
}

TEST_F(AreaTest, TheMinimumFormHitsHeroes) {
    LoggedObject* hero = make(v3(30, 0));
    hero->flags |= IsHero;
    const Vec3 centre = v3(0, 0);
    applyAreaDamageWithMinimum(nullptr, &centre, 40, 20.0f, 100.0f, 0, 0);
    ASSERT_EQ(world.hits.size(), 1u);
    EXPECT_EQ(world.hits[0].target, hero);
}

TEST_F(AreaTest, FireSetsCreaturesBurningExceptTownsfolkInThePlainForm) {
    Creature* monster = creature(v3(30, 0));
    Creature* townsman = creature(v3(-30, 0), Peaceful);
    LoggedObject* crate = make(v3(0, 30));
    const Vec3 centre = v3(0, 0);
    applyAreaDamage(nullptr, &centre, 10, 20.0f, 100.0f, HitFire);
    EXPECT_EQ(monster->burnTime, 2.0f);
    EXPECT_EQ(townsman->burnTime, 0.0f);
    EXPECT_EQ(world.hits.size(), 3u);
    monster->burnTime = 0;
    applyAreaDamage(nullptr, &centre, 10, 20.0f, 100.0f, HitIce);
    EXPECT_EQ(monster->burnTime, 0.0f);
    applyAreaDamageWithMinimum(nullptr, &centre, 10, 20.0f, 100.0f, HitFire, 1);
    EXPECT_EQ(monster->burnTime, 2.0f);
    EXPECT_EQ(townsman->burnTime, 2.0f);
    (void)crate;
}

TEST_F(AreaTest, FreeSpotAvoidsWallsSolidObjectsAndHighFloors) {
    world.addFloor(0);
    const Vec3 around = v3(0, 0, 0);
    Vec3 out;
    gameSeed = 1;
    // Nothing in the way: the first candidate, within the spread, on the floor.
    findFreeSpot(&out, &around, 48, 12);
    EXPECT_LE(std::abs(out.x), 48.0f);
    EXPECT_LE(std::abs(out.y), 48.0f);
    EXPECT_EQ(out.z, 0.0f);

    // A solid object covering the whole spread: no try passes, the last world-valid
    // candidate comes back; a not-solid one is ignored.
    LoggedObject* blocker = make(v3(0, 0));
    blocker->radius = 200;
    findFreeSpot(&out, &around, 48, 12);
    EXPECT_EQ(out.z, 0.0f);
    EXPECT_FALSE(out.x == 0.0f && out.y == 0.0f);
    // Not solid, it is ignored: the same spot as with no object at all.
    blocker->flags |= NotSolid;
    gameSeed = 7;
    Vec3 withBlocker;
    findFreeSpot(&withBlocker, &around, 48, 12);
    delete blocker;
    gameSeed = 7;
    Vec3 without;
    findFreeSpot(&without, &around, 48, 12);
    EXPECT_EQ(withBlocker.x, without.x);
    EXPECT_EQ(withBlocker.y, without.y);

    // A floor 6 or more units above the start rejects every candidate: around comes back.
    world.clearFloors();
    world.addFloor(6);
    findFreeSpot(&out, &around, 48, 12);
    EXPECT_EQ(out.x, around.x);
    EXPECT_EQ(out.y, around.y);
    EXPECT_EQ(out.z, around.z);
    // A wall sample near every candidate: around comes back as well.
    world.clearFloors();
    world.addFloor(0);
    world.addBlockedSpot(0, 0);
    world.addBlockedSpot(1000, 1000);
    findFreeSpot(&out, &around, 8, 100);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
}

} // namespace
