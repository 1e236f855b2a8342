// Projectiles: the flight step (ground back-off, water splash, touches), the missiles' side
// rules, deflection, impacts, trails and glow, and the spell bolts.
#include "creature_fixture.h"

#include "creatures/missile_weapon.h"
#include "creatures/projectile.h"
#include "creatures/spell_bolts.h"
#include "objects/object_grid.h"
#include "player/feats.h"
#include "props/effect_objects.h"
#include "props/effect_spawner.h"
#include "props/light_effect.h"
#include "props/push_physics_prop.h"
#include "props/prop.h"
#include "render/emitter_defs.h"
#include "render/glow_sprites.h"
#include "tests/render/drawn_model.h"
#include "tests/support/fake_world.h"
#include "tests/support/testing/particle_store.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

using namespace testsupport;

namespace {

// A projectile that logs what it touched.
class TouchLog : public Projectile {
public:
    // A projectile that, instead of acting on a touch, only appends what it touched to touched.
    TouchLog(const Vec3* at, GameObject* shooter) : Projectile(at, shooter) {}
    void touch(GameObject* other) override { touched.push_back(other); }
    std::vector<GameObject*> touched;
};

// Fixture for projectiles. It clears every player's feats, sets two players, empties the glow
// list, gives each test its own particle store, and lays a floor at 0.
class ProjectileTest : public CreatureTest {
protected:
    void SetUp() override {
        CreatureTest::SetUp();
        initFeatTable();
        for (PlayerRecord& r : playerRecords) {
            r.heroClass = 0;
            std::memset(r.featLevels, 0, sizeof r.featLevels);
        }
        playerCount = 2;
        glowSpriteCount = 0;
        particles = std::make_unique<ParticleStore>();
        world.addFloor(0);
    }
    void TearDown() override {
        particles.reset();
        CreatureTest::TearDown();
    }

    // The hero of the player at the point.
    Player* hero(int index, const Vec3& at) {
        Player* p = createPooledObject<Player>();
        p->playerIndex = index;
        p->position = at;
        // The hero is linked into the object grid so that projectile steps can find it, and its
        // player record points at it.
        relinkInGrid(p);
        playerRecords[index].player = p;
        return p;
    }
    Creature* monster(const Vec3& at) { return creature(at); }
    // The feat at that level, under the first class that has it.
    void giveFeat(int player, uint64_t bit, int level) {
        for (int c = 0; c < kHeroClasses; ++c) {
            playerRecords[player].heroClass = c;
            const int row = featRowOf(player, bit);
            if (row >= 0) {
                playerRecords[player].featLevels[row] = int8_t(level);
                return;
            }
        }
        FAIL() << "no class has the feat";
    }
    // The 3, 7, 2, 5 and 50 come back in each resolved hit as minimum damage, maximum damage,
    // bonus, weapon flags and attack.
    MissileWeapon* missile(int type, GameObject* shooter, const Vec3& at,
                           const Vec3& velocity = Vec3{600, 0, 0}) {
        return createPooledObject<MissileWeapon>(type, nullptr, nullptr, &at, &velocity,
                                                 int16_t(0), shooter, 0, 0, 3, 7, 2, 5, 50, 0);
    }
    template <class T>
    int countOf() {
        return int(objectsOf<T>().size());
    }
    // Alive means still in the object list; the search is linear.
    bool alive(GameObject* o) {
        const std::vector<GameObject*> all = objectsOf();
        return std::find(all.begin(), all.end(), o) != all.end();
    }

    FakeWorld world;
    std::unique_ptr<ParticleStore> particles;
};

TEST_F(ProjectileTest, SetUpMakesAnOwnedUnsavedNonSolidMissile) {
    Creature* shooter = monster(v3(0, 0));
    const Vec3 at = v3(5, 5, 5);
    Projectile* p = createPooledObject<Projectile>(&at, shooter);
    // A bare projectile gets exactly these flags and a radius of 12.
    EXPECT_EQ(p->flags, 0x4080001u);
    EXPECT_EQ(p->radius, 12.0f);
    EXPECT_EQ(p->shooter.get(), shooter);
    // The shooter reference empties itself when the shooter is deleted.
    delete shooter;
    EXPECT_EQ(p->shooter.get(), nullptr) << "the reference empties itself";
}

// The velocity is divided by 60 to give a per-frame step. Under the ground, the step is backed off
// in tenths. Case 2 moves from -190 by -20 to -210, and half the step back leaves it on the floor
// at -200. Case 3 steps 10 along x and backs off 1.9 steps, ending at -9.
TEST_F(ProjectileTest, StepUnderTheFloorBacksOffInTenths) {
    struct Case {
        float floor;
        Vec3 start, velocity, end;
    } cases[] = {
        // 20 down from 5: 0.8 of the step back leaves it at 1.
        {0, {0, 0, 5}, {0, 0, -1200}, {0, 0, 1}},
        // A floor below zero.
        {-200, {0, 0, -190}, {0, 0, -1200}, {0, 0, -200}},
        // Ground far above: all 19 tenths and still under it.
        {300, {0, 0, 0}, {600, 0, 0}, {-9, 0, 0}},
        // In the air: no back-off.
        {0, {0, 0, 50}, {600, 0, -600}, {10, 0, 40}},
    };
    for (const Case& k : cases) {
        world.clearFloors();
        world.addFloor(k.floor);
        Projectile* p = createPooledObject<Projectile>(&k.start, nullptr);
        Vec3 v = k.velocity;
        const int result = projectileStep(p, &v);
        // Only the airborne case returns 0; every other case reports the ground.
        EXPECT_EQ(result, k.floor == 0 && k.start.z == 50 ? 0 : StepHitGround) << k.floor;
        EXPECT_NEAR(p->position.x, k.end.x, 1e-4f) << k.floor;
        EXPECT_NEAR(p->position.z, k.end.z, 1e-4f) << k.floor;
        EXPECT_EQ(v.x, k.velocity.x / 60) << "the velocity becomes the step";
        delete p;
    }
}

// Three steps down into water splash it only once. The splashed flag stays at 1, the water is
// pushed, and the seed matches a single step from 0.
TEST_F(ProjectileTest, WaterSplashesOnlyOnce) {
    world.addWater({-100, -100, -50, 100, 100, 50});
    const int64_t calm = waterVelocitySum();
    const Vec3 at = v3(0, 0, 5);
    Projectile* p = createPooledObject<Projectile>(&at, nullptr);
    for (int i = 0; i < 3; ++i) {
        Vec3 v{0, 0, -1200};
        EXPECT_EQ(projectileStep(p, &v), StepHitGround);
    }
    EXPECT_EQ(p->splashed, 1);
    EXPECT_GT(waterVelocitySum(), calm) << "the splash pushed the water";
    EXPECT_EQ(gameSeed, GameRandom::step(0)) << "one unused draw at the splash";
}

// A zero step still touches whatever the projectile overlaps, in both directions. Objects that are
// NotSolid or PassThrough are skipped, and so is the projectile's own shooter.
TEST_F(ProjectileTest, StepTouchesOverlappingObjectsBothWays) {
    LoggedObject* shooter = make(v3(0, 0), "shooter");
    const Vec3 at = v3(0, 0, 0);
    TouchLog* p = createPooledObject<TouchLog>(&at, shooter);
    LoggedObject* near = make(v3(20, 0), "near");
    LoggedObject* ghost = make(v3(-20, 0), "ghost");
    ghost->flags |= NotSolid;
    LoggedObject* passed = make(v3(0, 20), "passed");
    passed->flags |= PassThrough;
    // The shooter sits at the projectile's own point and is still not touched.
    LoggedObject* far = make(v3(-30, -30), "far"); // boxes meet, circles do not: 42 > 12 + 24
    Vec3 v{0, 0, 0};
    EXPECT_EQ(projectileStep(p, &v), StepTouchedObject);
    EXPECT_EQ(p->touched, (std::vector<GameObject*>{near}));
    EXPECT_EQ(near->touched, (std::vector<GameObject*>{p}));
    EXPECT_TRUE(ghost->touched.empty());
    EXPECT_TRUE(passed->touched.empty());
    EXPECT_TRUE(far->touched.empty());
    EXPECT_TRUE(shooter->touched.empty());
}

// The side rules. A hero's missile passes other heroes, and a monster's passes monsters and plain
// objects. A monster's missile stops at a crate without a hit. A missile with no shooter, or a
// deleted one, hits heroes and monsters alike.
TEST_F(ProjectileTest, MissilesPassTheirOwnSideAndHitTheOther) {
    enum Shooter { ByHero, ByMonster, ByNobody, ByDeleted };
    enum Target { AHero, AMonster, ACrate, AnObject };
    struct Case {
        Shooter shooter;
        Target target;
        bool resolved;
        uint8_t hitState;
    } cases[] = {
        {ByHero, AHero, false, MissileFlying},     {ByHero, AMonster, true, MissileHitTaken},
        {ByHero, ACrate, true, MissileHitTaken},   {ByHero, AnObject, true, MissileHitTaken},
        {ByMonster, AHero, true, MissileHitTaken}, {ByMonster, AMonster, false, MissileFlying},
        {ByMonster, ACrate, false, MissileStopped}, {ByMonster, AnObject, false, MissileFlying},
        {ByNobody, AHero, true, MissileHitTaken},  {ByNobody, AMonster, true, MissileHitTaken},
        {ByDeleted, AHero, true, MissileHitTaken}, {ByDeleted, AMonster, true, MissileHitTaken},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "shooter " << k.shooter << " target " << k.target);
        world.hits.clear();
        GameObject* shooter = nullptr;
        if (k.shooter == ByHero) shooter = hero(0, v3(-100, 0));
        if (k.shooter == ByMonster || k.shooter == ByDeleted) shooter = monster(v3(-100, 0));
        MissileWeapon* m = missile(MissilePlain, shooter, v3(0, 0, 10));
        // The shooter is deleted after the missile is made, so the missile's reference has already
        // emptied by the time it touches.
        if (k.shooter == ByDeleted) delete shooter;
        GameObject* target = nullptr;
        const Vec3 at = v3(20, 0);
        switch (k.target) {
        case AHero: target = hero(1, at); break;
        case AMonster: target = monster(at); break;
        case ACrate: target = createPooledObject<PushPhysicsProp>(&at); break;
        case AnObject: target = make(at); break;
        }
        m->touch(target);
        EXPECT_EQ(m->hitState, k.hitState);
        ASSERT_EQ(world.hits.size(), k.resolved ? 1u : 0u);
        if (k.resolved) {
            const RecordedHit& h = world.hits[0];
            EXPECT_EQ(h.target, target);
            EXPECT_EQ(h.attacker, m);
            EXPECT_EQ(h.minDamage, 3);
            EXPECT_EQ(h.maxDamage, 7);
            EXPECT_EQ(h.attack, 50);
            EXPECT_EQ(h.bonus, 2);
            EXPECT_EQ(h.weaponFlags, 5);
        }
        // A second touch of the same target adds no further hit.
        m->touch(target);
        EXPECT_EQ(world.hits.size(), k.resolved ? 1u : 0u) << "one hit at most";
        destroyAllObjects();
        // destroyAllObjects removed the heroes, so the player records are emptied to stop them
        // pointing at freed objects.
        for (PlayerRecord& r : playerRecords) r.player = nullptr;
    }
}

TEST_F(ProjectileTest, AHitNotTakenStopsTheMissile) {
    // With hitResult at 0 the hit is not taken, and the missile stops.
    world.hitResult = 0;
    MissileWeapon* m = missile(MissilePlain, monster(v3(-100, 0)), v3(0, 0, 10));
    m->touch(hero(0, v3(20, 0)));
    EXPECT_EQ(m->hitState, MissileStopped);
}

TEST_F(ProjectileTest, HeroArrowsCarryTheirElement) {
    struct Case {
        int type;
        uint32_t hitFlags;
        int attack;
        float burn;
    } cases[] = {{MissileFire, 0x20, 100, 3}, {MissileIce, 0x400, 1000, 0},
                 {MissileShock, 0x80, 1000, 0}, {MissilePlain, 0, 50, 0}};
    // With Flaming Arrow at 3, a hero's fire arrow hits with flags 0x20 and attack 100 and sets a
    // burn of 3. Ice and shock arrows get attack 1000 and their own flags.
    giveFeat(0, Feat::FlamingArrow, 3);
    Player* archer = hero(0, v3(-100, 0));
    for (const Case& k : cases) {
        world.hits.clear();
        Creature* target = monster(v3(20, 0));
        target->burnTime = 0;
        MissileWeapon* m = missile(k.type, archer, v3(0, 0, 10));
        m->touch(target);
        ASSERT_EQ(world.hits.size(), 1u);
        EXPECT_EQ(world.hits[0].hitFlags, k.hitFlags) << k.type;
        EXPECT_EQ(world.hits[0].attack, k.attack) << k.type;
        EXPECT_EQ(target->burnTime, k.burn) << k.type;
    }
    // A monster's fire arrow keeps its own values.
    world.hits.clear();
    MissileWeapon* m = missile(MissileFire, monster(v3(-100, 50)), v3(0, 0, 10));
    m->touch(hero(1, v3(20, 0)));
    ASSERT_EQ(world.hits.size(), 1u);
    EXPECT_EQ(world.hits[0].hitFlags, 0u);
    EXPECT_EQ(world.hits[0].attack, 50);
}

TEST_F(ProjectileTest, ADeflectedMissileGoesAtTheNextPassWithoutDamage) {
    giveFeat(1, Feat::DeflectMissiles, 20); // 20 x 3277 exceeds every draw
    Player* blocker = hero(1, v3(20, 0));
    MissileWeapon* m = missile(MissilePlain, monster(v3(-100, 0)), v3(0, 0, 10));
    // One draw for the deflection, then the block sparks' own: the clang's variant and the
    // fifty sparks' random directions.
    const uint32_t start = gameSeed;
    gameSeed = GameRandom::step(start);
    gameRandom();
    for (int k = 0; k < 50; ++k) {
        Vec3 s;
        randomInUnitSphere(s);
    }
    const uint32_t expected = gameSeed;
    gameSeed = start;
    m->touch(blocker);
    EXPECT_TRUE(world.hits.empty());
    EXPECT_EQ(m->hitState, MissileFlying);
    EXPECT_EQ(gameSeed, expected);
    // The deflected missile is queued on the kill list but stays alive until the next runObjects.
    // The run that removes it adds no hit.
    EXPECT_EQ(listObjects(killList), (std::vector<GameObject*>{m}));
    EXPECT_TRUE(alive(m));
    runObjects();
    EXPECT_FALSE(alive(m));
    EXPECT_TRUE(world.hits.empty());
}

TEST_F(ProjectileTest, MonsterArrowFliesIntoAHeroHitsOnceAndGoes) {
    Player* target = hero(0, v3(100, 0));
    MissileWeapon* m = missile(MissilePlain, monster(v3(-100, 0)), v3(0, 0, 30));
    int frames = 0;
    // Runs the whole world, not only the missile, until the missile is gone or 60 frames have
    // passed. At 600 per second the arrow moves 10 per frame.
    while (alive(m) && frames < 60) {
        runObjects();
        ++gameTick;
        ++frames;
    }
    EXPECT_FALSE(alive(m));
    ASSERT_EQ(world.hits.size(), 1u);
    EXPECT_EQ(world.hits[0].target, target);
    EXPECT_EQ(frames, 8) << "the touch at the hero's radius of 12 ends the flight";
    EXPECT_EQ(countOf<LightEffect>(), 0) << "plain arrows make no impact light";
}

// The particles alive of each look a ground impact can raise.
struct ImpactParticles {
    int dust, stoneDust, iceMist, iceShard, explosionSparks, explosionDebris;
    bool operator==(const ImpactParticles&) const = default;
};
ImpactParticles impactParticles() {
    return {spawnerLook(SpawnerLook::Dust).liveCount, spawnerLook(SpawnerLook::StoneDust).liveCount,
            spawnerLook(SpawnerLook::IceMist).liveCount, spawnerLook(SpawnerLook::IceShard).liveCount,
            explosionFireballEmitter.liveCount, explosionFlashEmitter.liveCount};
}
// Lets gtest print a mismatch as named counts.
void PrintTo(const ImpactParticles& p, std::ostream* out) {
    *out << "dust " << p.dust << " stone " << p.stoneDust << " mist " << p.iceMist << " shards "
         << p.iceShard << " sparks " << p.explosionSparks << " debris " << p.explosionDebris;
}

// A missile dropped onto the floor bursts according to its type. Each case checks the particles,
// the fire and ember props, the impact lights and the shock emitter.
TEST_F(ProjectileTest, GroundImpactsBurstByType) {
    struct Case {
        int type;
        uint32_t level;
        ImpactParticles burst;
        // A -1 in fires or embers means a count within the range noted beside it.
        int fires;       // -1: 3..4 (the Flames burst)
        int embers;      // -1: 3..6
        int lights;
    } cases[] = {
        {MissilePlain, 0, {150, 0, 0, 0, 0, 0}, 0, 0, 0},
        {MissilePlainAlt, 0x40000, {0, 300, 0, 0, 0, 0}, 0, 0, 0},
        {MissileQuiet, 0, {}, 0, 0, 0},
        {MissileFire, 0, {}, -1, -1, 1},
        {MissileIce, 0, {0, 0, 25, 80, 0, 0}, 0, 0, 1},
        {MissileExplosive, 0, {0, 0, 0, 0, 44, 640}, 0, 0, 1},
        {MissileShock, 0, {}, 0, 0, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "type " << k.type);
        clearParticles();
        // The alternate plain arrow is given level flags 0x40000, and it raises stone dust instead
        // of dust.
        levelFlags = k.level;
        MissileWeapon* m = missile(k.type, nullptr, v3(0, 0, 5), v3(0, 0, -1200));
        m->update(); // meets the floor and deletes itself
        EXPECT_EQ(impactParticles(), k.burst);
        const int fires = countOf<Fire>();
        if (k.fires < 0) {
            EXPECT_GE(fires, 3);
            EXPECT_LE(fires, 4);
        } else {
            EXPECT_EQ(fires, 0);
        }
        const int embers = countOf<ParticleProp>();
        if (k.embers < 0) {
            EXPECT_GE(embers, 3);
            EXPECT_LE(embers, 6);
        } else {
            EXPECT_EQ(embers, 0);
        }
        EXPECT_EQ(countOf<LightEffect>(), k.lights);
        // Only the shock arrow fills the arrow shock emitter, with 100 particles.
        EXPECT_EQ(arrowShockEmitter.liveCount, k.type == MissileShock ? 100 : 0);
        destroyAllObjects();
    }
}

// A monster's arrow stops at a crate, as the side rules give. Stopping raises the same 150 dust as
// a ground impact, and the arrow is removed.
TEST_F(ProjectileTest, AStoppedPlainArrowRaisesDust) {
    MissileWeapon* m = missile(MissilePlain, monster(v3(-100, 0)), v3(0, 0, 10));
    const Vec3 crateAt = v3(15, 0, 0);
    createPooledObject<PushPhysicsProp>(&crateAt);
    m->update();
    EXPECT_EQ(spawnerLook(SpawnerLook::Dust).liveCount, 150);
    EXPECT_FALSE(alive(m));
}

TEST_F(ProjectileTest, FireImpactWithFullPoolsMakesNothing) {
    MissileWeapon* m = missile(MissileFire, nullptr, v3(0, 0, 5), v3(0, 0, -1200));
    // Takes 8-byte blocks until the pool refuses, so the impact cannot make any prop or light.
    while (allocPooledObject(8)) {
    }
    m->update();
    EXPECT_EQ(countOf<ParticleProp>(), 0);
    EXPECT_EQ(countOf<LightEffect>(), 0);
    // The filler blocks are not objects, so destroyAllObjects cannot free them. The pools and the
    // object model are rebuilt by hand instead.
    initObjectPools(); // the filler blocks are no objects
    initLinkPool();
    resetObjectModel();
}

TEST_F(ProjectileTest, LightsByType) {
    struct Case {
        int type;
        bool lit;
        int16_t blue;
    } cases[] = {{MissilePlain, false, 0}, {MissileFire, true, 0}, {MissileExplosive, true, 0},
                 {MissilePlainAlt, false, 0}, {MissileQuiet, true, 0}, {MissileIce, true, 255},
                 {MissileShock, true, 255}};
    for (const Case& k : cases) {
        MissileWeapon* m = missile(k.type, nullptr, v3(0, 0, 100));
        // Only the plain and the alternate plain missiles go unlit. Ice and shock light blue at
        // 255, in both the colour and the base colour.
        EXPECT_EQ(m->light.gridLink != nullptr, k.lit) << k.type;
        EXPECT_EQ(m->light.colour[2], k.blue) << k.type;
        EXPECT_EQ(m->light.baseColour[2], k.blue) << k.type;
        EXPECT_EQ(m->light.radius, 168.0f);
        // Every missile is made at tick 0 and expires at tick 300.
        EXPECT_EQ(m->expireTick, 300);
    }
}

// At tick 299 both missiles live; at tick 300 both are gone.
TEST_F(ProjectileTest, MissilesExpireAfterThreeHundredTicks) {
    MissileWeapon* plain = missile(MissilePlain, nullptr, v3(0, 0, 500), v3(1, 0, 0));
    MissileWeapon* ice = missile(MissileIce, nullptr, v3(0, 100, 500), v3(1, 0, 0));
    gameTick = 299;
    runObjects();
    EXPECT_TRUE(alive(plain));
    EXPECT_TRUE(alive(ice));
    gameTick = 300;
    runObjects();
    EXPECT_FALSE(alive(plain));
    EXPECT_FALSE(alive(ice));
}

// Glow trails depend on the missile type and on the Enchant Arrows level. A plain missile with no
// feat, and a fire missile at level 3, draw none. Each trail has ten sprites, spaced 0.01 of the
// velocity apart: sprite 0 at 600 x 0.08 = 48 and sprite 9 at 600 x -0.01 = -6.
TEST_F(ProjectileTest, GlowTrailByTypeAndFeat) {
    struct Case {
        int type;
        int feat;
        int sprites;
        uint8_t red, alpha;
    } cases[] = {{MissilePlain, 0, 0, 0, 0},       {MissilePlain, 2, 10, 50, 40},
                 {MissilePlainAlt, 9, 10, 50, 128}, {MissileExplosive, 0, 10, 255, 128},
                 {MissileIce, 0, 10, 50, 128},      {MissileFire, 3, 0, 0, 0}};
    Player* archer = hero(0, v3(-100, 0));
    for (const Case& k : cases) {
        glowSpriteCount = 0;
        giveFeat(0, Feat::EnchantArrows, k.feat);
        MissileWeapon* m = missile(k.type, archer, v3(0, 0, 100));
        m->draw();
        ASSERT_EQ(glowSpriteCount, k.sprites) << k.type << " " << k.feat;
        if (!k.sprites) continue;
        EXPECT_EQ(glowSprites[0].red, k.red);
        EXPECT_EQ(glowSprites[0].alpha, k.alpha);
        EXPECT_EQ(glowSprites[0].flags, 3);
        EXPECT_EQ(glowSprites[0].depthBias, 5.0f);
        EXPECT_NEAR(glowSprites[0].x, 600 * 0.08f, 1e-4f);
        EXPECT_NEAR(glowSprites[9].x, 600 * (0.08f - 0.09f), 1e-4f);
    }
    // A nearly full list takes what fits.
    glowSpriteCount = kGlowSpriteCapacity - 3;
    missile(MissileExplosive, nullptr, v3(0, 0, 100))->draw();
    EXPECT_EQ(glowSpriteCount, kGlowSpriteCapacity);
}

// The minimum damage is the smaller of 20 and the last argument: 20 against 50, and 5 against 5.
// The sparks expire at tick 600 and carry a light.
TEST_F(ProjectileTest, SparksMinimumNeverExceedsTheImpactDamage) {
    const Vec3 at = v3(0, 0, 100), v = v3(0, 0, 0);
    Sparks* low = createPooledObject<Sparks>(&at, &v, nullptr, 0, 0, 20, 50);
    Sparks* high = createPooledObject<Sparks>(&at, &v, nullptr, 0, 0, 20, 5);
    EXPECT_EQ(low->minimumDamage, 20);
    EXPECT_EQ(high->minimumDamage, 5);
    EXPECT_EQ(low->expireTick, 600);
    EXPECT_NE(low->light.gridLink, nullptr);
}

TEST_F(ProjectileTest, SpellBoltsBurstWithAreaDamage) {
    // A hero's frost sphere spares heroes; a monster's and the fire bolt do not.
    struct Case {
        bool fireBolt;
        bool heroShooter;
        size_t hits;
        uint32_t flags;
    } cases[] = {{false, true, 1, 0x1500 | 0x30840}, {false, false, 2, 0x1500 | 0x31840},
                 {true, true, 2, 0x1900 | 0x31840}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.fireBolt << k.heroShooter);
        world.hits.clear();
        GameObject* shooter = k.heroShooter ? static_cast<GameObject*>(hero(0, v3(-300, 0)))
                                            : monster(v3(-300, 0));
        GameObject* nearMonster = monster(v3(30, 0));
        GameObject* nearHero = hero(1, v3(-30, 0));
        const Vec3 at = v3(0, 0, 5), v = v3(0, 0, -1200);
        SpellBolt* bolt = k.fireBolt
                              ? static_cast<SpellBolt*>(createPooledObject<Sparks>(&at, &v, shooter, 0, 0, 40, 10))
                              : createPooledObject<IceBall>(&at, &v, shooter, 0, 0, 40);
        EmitterDef& trail = k.fireBolt ? sparksEmitter : iceBallEmitter;
        const int before = trail.liveCount;
        runObjects();
        EXPECT_FALSE(alive(bolt));
        // The burst adds three particles to the bolt's own trail emitter and one light.
        EXPECT_EQ(trail.liveCount, before + 3);
        EXPECT_EQ(countOf<LightEffect>(), 1);
        // Area damage reaches every object around, the bolt and its light too; count creatures.
        size_t creatureHits = 0;
        for (const RecordedHit& h : world.hits) {
            EXPECT_EQ(h.hitFlags, k.flags);
            EXPECT_EQ(h.attacker, bolt);
            creatureHits += h.target == nearMonster || h.target == nearHero;
        }
        EXPECT_EQ(creatureHits, k.hits);
        destroyAllObjects();
        for (PlayerRecord& r : playerRecords) r.player = nullptr;
    }
}

TEST_F(ProjectileTest, SpellBoltHaloPulses) {
    const Vec3 at = v3(0, 0, 100), v = v3(0, 0, 0);
    gameTick = 16;
    createPooledObject<Sparks>(&at, &v, nullptr, 0, 0, 20, 5)->draw();
    createPooledObject<IceBall>(&at, &v, nullptr, 0, 0, 20)->draw();
    ASSERT_EQ(glowSpriteCount, 2);
    const GlowSprite& fire = glowSprites[0];
    // At tick 16 the fire halo's size is (250 + 12000) x 1.2 and its angle is 16 x 512. The ice
    // halo uses 8000 in place of 12000.
    EXPECT_NEAR(fire.size, (250.0f + 12000.0f) * 1.2f, 0.01f);
    EXPECT_EQ((std::vector<int>{fire.red, fire.green, fire.blue, fire.alpha}),
              (std::vector<int>{255, 200, 50, 128}));
    EXPECT_EQ(fire.angle, int16_t(16 * 512));
    const GlowSprite& ice = glowSprites[1];
    EXPECT_NEAR(ice.size, (250.0f + 8000.0f) * 1.2f, 0.01f);
    EXPECT_EQ((std::vector<int>{ice.red, ice.green, ice.blue, ice.alpha}),
              (std::vector<int>{50, 100, 255, 128}));
}

} // namespace

namespace {

// The placement a model draw ended with, against transform x viewProjection.
void expectDrawnAt(const Matrix43& expected) {
    // The expected matrix is the given transform times viewProjection. Each entry must lie within
    // 0.01 of the matrix the last model draw used.
    Matrix44 wvp;
    mulMatrix43by44(wvp, expected, viewProjection);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(lastModelMatrix.m[i][j], wvp.m[i][j], 1e-2f) << i << j;
}

// The missile draw raises the ambient red from 128 to 160 for the draw and then puts it back.
// Heading 0x4000 turns the model so its first row points along y.
TEST_F(ProjectileTest, MissileModelDrawsBrightenedAlongTheHeading) {
    rendertest::ModelDrawLog log;
    uint8_t* model = log.model();
    Vec3 up{0, 0, 1};
    setSceneLight(&up, 64, 70, 80, 128, 128, 128);
    const Vec3 at = v3(10, 20, 30), v = v3(600, 0, 0);
    MissileWeapon* m = createPooledObject<MissileWeapon>(int(MissilePlain), model, nullptr, &at, &v,
                                                         int16_t(0x4000), nullptr, 0, 0, 1, 2, 0,
                                                         0, 0, 0);
    m->draw();
    ASSERT_EQ(log.strips().size(), 2u);
    const auto ambient = log.registersAt(0).at(8);
    EXPECT_FLOAT_EQ(ambient[0], 160.0f / 255.0f);
    EXPECT_EQ(sceneLight.ambient[0], 128) << "put back after the draw";
    expectDrawnAt({{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {10, 20, 30}}});
}

// The smallest subclass that can stand in for an AnimatedMissile, reporting missile class 3.
class SpitBall : public AnimatedMissile {
public:
    using AnimatedMissile::AnimatedMissile;
    int missileClass() const override { return 3; }
};

TEST_F(ProjectileTest, AnimatedMissileDrawsScaledWithItsChannel) {
    rendertest::ModelDrawLog log;
    uint8_t* model = log.model();
    const Vec3 at = v3(5, 6, 7);
    SpitBall* s = createPooledObject<SpitBall>(&at, nullptr);
    // An animated missile owns a pose with one channel, and the model draw takes its pose from it.
    EXPECT_EQ(s->anim.capacity, 1);
    EXPECT_EQ(s->missileClass(), 3);
    s->drawModel(model, nullptr, 2.0f);
    EXPECT_EQ(log.strips().size(), 2u); // every part drawn
    EXPECT_EQ(lastModelPoseHolder, &s->anim);
    // The scale of 2 appears in every axis row of the placement; the position is unscaled.
    expectDrawnAt({{{0, 2, 0}, {-2, 0, 0}, {0, 0, 2}, {5, 6, 7}}});
}

} // namespace
