// The spell missiles: MagicMissile's target choice, homing and hits, MelfsAcidArrow's poison,
// splash and sides, and both kept on their side when the caster is deleted in flight.
#include "creature_fixture.h"

#include "render/view.h"
#include "creatures/meteor.h"
#include "creatures/spell_missiles.h"
#include "objects/object_grid.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "player/feats.h"
#include "props/fire_trail.h"
#include "props/light_effect.h"
#include "render/emitter_defs.h"
#include "render/glow_sprites.h"
#include "tests/support/fake_world.h"
#include "tests/support/testing/particle_store.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>

using namespace testsupport;

namespace {

// SpellMissileTest records hits in a FakeWorld, with grid-linked heroes and monsters, a particle
// store and two players.
class SpellMissileTest : public CreatureTest {
protected:
    void SetUp() override {
        CreatureTest::SetUp();
        // Clears every record's class and feat levels, so the damage ranges below do not depend on
        // leftover hero records.
        initFeatTable();
        for (PlayerRecord& r : playerRecords) {
            r.heroClass = 0;
            std::memset(r.featLevels, 0, sizeof r.featLevels);
        }
        playerCount = 2;
        glowSpriteCount = 0;
        // The particle store must exist before the missiles spawn emitters. TearDown drops it
        // before the base fixture tears down.
        particles = std::make_unique<ParticleStore>();
        world.addFloor(-500);
    }
    void TearDown() override {
        particles.reset();
        CreatureTest::TearDown();
    }
    // Registers the hero in its player record and in the grid, so target searches and side checks
    // both find it.
    Player* hero(int index, const Vec3& at, int16_t heading = 0) {
        Player* p = createPooledObject<Player>();
        p->playerIndex = index;
        p->position = at;
        p->heading = heading;
        relinkInGrid(p);
        playerRecords[index].player = p;
        return p;
    }
    // A test creature linked into the grid, so it can be chosen as a target.
    Creature* monster(const Vec3& at, int16_t heading = 0) {
        Creature* c = creature(at, heading);
        relinkInGrid(c);
        return c;
    }
    // Spawns a magic missile at rest with the given heading and owner. Its target is picked at
    // creation, which the targeting tests read right after this call.
    MagicMissile* missile(GameObject* owner, const Vec3& at, int16_t heading) {
        const Vec3 v{0, 0, 0};
        return createPooledObject<MagicMissile>(&at, &v, heading, false, owner);
    }
    // Compares pointers only, so it is fine to call on an object that has already deleted itself.
    bool alive(GameObject* o) {
        const std::vector<GameObject*> all = objectsOf();
        return std::find(all.begin(), all.end(), o) != all.end();
    }
    // Hits on the named objects only (area effects reach the missile itself, which may be
    // deleted by now, so targets are compared, never read).
    std::vector<RecordedHit> hitsOn(std::initializer_list<const GameObject*> objects) const {
        // Area effects also reach the missile itself, so only the listed targets are kept.
        std::vector<RecordedHit> out;
        for (const RecordedHit& h : world.hits)
            if (std::find(objects.begin(), objects.end(), h.target) != objects.end()) out.push_back(h);
        return out;
    }

    FakeWorld world;
    std::unique_ptr<ParticleStore> particles;
};

// A hero-cast missile skips the other hero and takes the nearest monster in front. A monster-cast
// missile takes the hero.
TEST_F(SpellMissileTest, MissileTargetsTheNearestEnemyInFrontOfItsCaster) {
    struct Case {
        bool heroCaster;
        const char* want; // which candidate becomes the target
    } cases[] = {{true, "front"}, {false, "hero"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.heroCaster);
        GameObject* owner = k.heroCaster ? static_cast<GameObject*>(hero(0, v3(0, 0)))
                                         : monster(v3(0, 0));
        // The other hero at x = 60 is the nearest candidate in front, so it wins for a monster
        // caster.
        Player* otherHero = hero(1, v3(60, 0));            // in front, nearest
        Creature* behind = monster(v3(-40, 10));           // nearer than the front one, behind
        Creature* front = monster(v3(150, 40));            // in front
        monster(v3(250, -20));                             // in front, farther
        monster(v3(420, 0));                               // outside the search cube
        // The missile starts at (20, 0, 30) heading 0, along +x.
        MagicMissile* m = missile(owner, v3(20, 0, 30), 0);
        GameObject* want = std::strcmp(k.want, "hero") == 0 ? static_cast<GameObject*>(otherHero)
                                                            : front;
        EXPECT_EQ(m->targetLink.get(), want);
        EXPECT_NE(m->targetLink.get(), behind);
        // A hero's missile lasts 300 ticks and a monster's lasts 180.
        EXPECT_EQ(m->expiryTick, gameTick + (k.heroCaster ? 300 : 180));
        destroyAllObjects();
        // destroyAllObjects deletes the heroes, so their record pointers are cleared before the
        // next case.
        for (PlayerRecord& r : playerRecords) r.player = nullptr;
    }
}

TEST_F(SpellMissileTest, FannedMissilesEachPickTheirOwnNearest) {
    Player* caster = hero(0, v3(0, 0));
    Creature* left = monster(v3(200, 150));
    Creature* right = monster(v3(200, -150));
    // Headings use 65536 units a turn, so 8000 is about 44 degrees and 4000 about 22 degrees.
    static const int16_t offsets[5] = {0, -8000, -4000, 4000, 8000};
    // Spawned around the caster along each fan heading: each finds the creature on its side.
    for (int16_t offset : offsets) {
        // Spawns 60 units out along the fan heading. For 8000 that is roughly (43.2, 41.6), on the
        // +y side where `left` stands.
        const Vec3 at{60 * std::cos(offset * float(M_PI) / 32768), 60 * std::sin(offset * float(M_PI) / 32768), 30};
        MagicMissile* m = missile(caster, at, offset);
        // Positive offsets turn toward +y and negative ones toward -y. The 0 missile sits between
        // the two creatures, so it only has to find one of them.
        GameObject* want = offset > 0 ? static_cast<GameObject*>(left)
                           : offset < 0 ? static_cast<GameObject*>(right)
                                        : nullptr;
        if (want) EXPECT_EQ(m->targetLink.get(), want) << offset;
        else EXPECT_NE(m->targetLink.get(), nullptr);
    }
}

TEST_F(SpellMissileTest, MissileHomesOnlyFromItsSixteenthFrame) {
    // The caster faces +y (0x4000) and the monster stands straight up +y, while the missile heads
    // along +x, so any turn shows homing.
    Player* caster = hero(0, v3(0, -100), 0x4000);
    monster(v3(0, 300));
    gameTick = 1000;
    MagicMissile* m = missile(caster, v3(0, 0, 36), 0);
    ASSERT_NE(m->targetLink.get(), nullptr);
    // For frames 1 to 15 the heading must stay exactly 0.
    for (int frame = 1; frame <= 15; ++frame) {
        ++gameTick;
        m->update();
        ASSERT_EQ(m->heading, 0) << frame;
    }
    for (int frame = 16; frame <= 18; ++frame) {
        ++gameTick;
        m->update();
        // From frame 16 the heading turns 546 units a frame: 546, 1092, then 1638 by frame 18.
        EXPECT_EQ(m->heading, int16_t((frame - 15) * 546)) << frame;
    }
    // Flying at the hero speed along its heading, one sixtieth a frame.
    EXPECT_NEAR(m->velocity.x, 240 * std::cos(m->heading * M_PI / 32768), 0.5);
}

// In each case: hero caster, hero touched, caster deleted, hit count and damage range. A hero's
// missile deals 3-6 to monsters and never hurts heroes, while a monster's deals 6-18 to both.
TEST_F(SpellMissileTest, MissileTouchesBySide) {
    struct Case {
        bool heroCaster;
        bool heroTouched;
        bool casterGone;
        int hits, lo, hi;
    } cases[] = {
        {true, false, false, 1, 3, 6},   {true, true, false, 0, 0, 0},
        {false, true, false, 1, 6, 18},  {false, false, false, 1, 6, 18},
        {true, true, true, 0, 0, 0},     {true, false, true, 1, 3, 6},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.heroCaster << k.heroTouched << k.casterGone);
        world.hits.clear();
        GameObject* owner = k.heroCaster ? static_cast<GameObject*>(hero(0, v3(-300, 0)))
                                         : monster(v3(-300, 0));
        GameObject* victim = k.heroTouched ? static_cast<GameObject*>(hero(1, v3(300, 300)))
                                           : monster(v3(300, 300));
        MagicMissile* m = missile(owner, v3(0, 0, 30), 0);
        MelfsAcidArrow* a = nullptr;
        if (k.casterGone) {
            const Vec3 at{0, 0, 30}, v{0, 0, 0};
            // The acid arrow is spawned before the deletion, so two objects outlive their caster.
            a = createPooledObject<MelfsAcidArrow>(&at, &v, int16_t(0), owner, 12, 24);
            // The record is cleared before the delete so no player record keeps the freed pointer.
            if (owner->flags & IsHero) playerRecords[0].player = nullptr;
            delete owner;
            owner = nullptr;
        }
        m->touch(victim);
        if (a) a->touch(victim);
        // With the caster deleted, both the missile and the arrow touch the victim, which doubles
        // the expected hits.
        const int perObject = k.casterGone ? 2 : 1;
        ASSERT_EQ(int(world.hits.size()), k.hits * perObject);
        if (k.hits) {
            const RecordedHit& h = world.hits[0];
            EXPECT_EQ(h.target, victim);
            // owner is null in the caster-gone cases, so the hit must carry a null attacker while
            // keeping the hero side's rules.
            EXPECT_EQ(h.attacker, owner);
            EXPECT_EQ((std::vector<int>{h.minDamage, h.maxDamage, h.attack, h.bonus, h.weaponFlags}),
                      (std::vector<int>{k.lo, k.hi, 100000, 0, 0}));
            EXPECT_EQ(h.hitFlags, 0x30100u);
        }
        destroyAllObjects();
        for (PlayerRecord& r : playerRecords) r.player = nullptr;
    }
}

TEST_F(SpellMissileTest, MissileBurstsOnImpactAndFadesAtExpiry) {
    Creature* caster = monster(v3(-300, 0));
    // A monster 30 ahead of the missile is touched on the first update.
    Creature* wall = monster(v3(30, 0));
    (void)wall;
    const int before = magicMissileEmitter.liveCount;
    MagicMissile* m = missile(caster, v3(0, 0, 20), 0);
    ++gameTick;
    m->update();
    EXPECT_FALSE(alive(m));
    // The impact burst adds 550 particles: 500 plus 50.
    EXPECT_EQ(magicMissileEmitter.liveCount - before, 500 + 50);

    // An untouched missile lives its 180 frames.
    const int start = gameTick;
    // Spawned far off and facing -x (0x8000), so it finds no target and can only expire.
    MagicMissile* lone = missile(caster, v3(-900, 600, 200), int16_t(0x8000));
    EXPECT_EQ(lone->targetLink.get(), nullptr);
    const int sparks = magicMissileEmitter.liveCount;
    // The missile survives updates at start+1 through start+179. The update at start+180 removes
    // it with 50 sparks.
    for (gameTick = start + 1; gameTick < start + 180; ++gameTick) {
        lone->update();
        ASSERT_TRUE(alive(lone)) << gameTick - start;
    }
    lone->update();
    EXPECT_FALSE(alive(lone));
    EXPECT_EQ(magicMissileEmitter.liveCount - sparks, 50);
}

TEST_F(SpellMissileTest, MissileGlowsAtItsCorkscrewPoint) {
    Creature* caster = monster(v3(-300, 0));
    MagicMissile* m = missile(caster, v3(0, 0, 100), 0);
    // By tick 16 the corkscrew point sits 5 units off the flight axis in the y-z plane.
    gameTick = 16;
    m->update();
    const Vec3 p = m->corkscrewPoint;
    const float offAxis = std::hypot(p.y - m->position.y, p.z - m->position.z);
    EXPECT_NEAR(offAxis, 5.0f, 0.05f);
    // Drawing queues exactly one glow sprite at the corkscrew point, with fixed colour, alpha and
    // flags 3.
    m->draw();
    ASSERT_EQ(glowSpriteCount, 1);
    const GlowSprite& g = glowSprites[0];
    EXPECT_NEAR(g.size, (250.0f + 10000.0f) * 1.2f, 0.01f);
    EXPECT_EQ((std::vector<int>{g.red, g.green, g.blue, g.alpha}), (std::vector<int>{86, 126, 250, 128}));
    EXPECT_EQ(g.x, p.x);
    EXPECT_EQ(g.flags, 3);
}

// For each case: who shot, what the arrow meets, and whether a hit is expected. Hero arrows spare
// heroes, and props are never hurt.
TEST_F(SpellMissileTest, AcidArrowPoisonsAndSplashesBySide) {
    struct Case {
        const char* what;
        bool heroShooter;
        const char* met; // "hero", "monster" or "prop"
        bool hurt;
    } cases[] = {
        {"hero's arrow at the other hero", true, "hero", false},
        {"monster's arrow at a hero", false, "hero", true},
        {"hero's arrow at a monster", true, "monster", true},
        {"monster's arrow at a prop", false, "prop", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        world.hits.clear();
        GameObject* shooter = k.heroShooter ? static_cast<GameObject*>(hero(0, v3(-300, 0)))
                                            : monster(v3(-300, 0));
        GameObject* met = nullptr;
        if (std::strcmp(k.met, "hero") == 0)
            met = hero(1, v3(12, 0));
        else if (std::strcmp(k.met, "monster") == 0)
            met = monster(v3(12, 0));
        else {
            // A plain logged prop in the grid, so the arrow has something non-creature to meet.
            met = createPooledObject<LoggedObject>(v3(12, 0), nullptr, "prop");
            relinkInGrid(met);
        }
        // Moving at 600 with the target 12 ahead, the first update reaches it.
        const Vec3 at{0, 0, 20}, v{600, 0, 0};
        const int splash = acidArrowDripEmitter.liveCount, trail = acidArrowEmitter.liveCount;
        MelfsAcidArrow* a = createPooledObject<MelfsAcidArrow>(&at, &v, int16_t(0), shooter, 12, 24);
        // The arrow carries a light linked into the grid and lasts 300 ticks.
        EXPECT_NE(a->light.gridLink, nullptr);
        EXPECT_EQ(a->expiryTick, gameTick + 300);
        ++gameTick;
        a->update();
        EXPECT_FALSE(alive(a));
        // The impact adds 250 drip particles and 12 trail particles, and leaves one LightEffect.
        EXPECT_EQ(acidArrowDripEmitter.liveCount - splash, 250);
        EXPECT_EQ(acidArrowEmitter.liveCount - trail, 12);
        EXPECT_EQ(int(objectsOf<LightEffect>().size()), 1);
        const std::vector<RecordedHit> hits = hitsOn({met, shooter});
        ASSERT_EQ(hits.size(), k.hurt ? 1u : 0u);
        if (k.hurt) {
            EXPECT_EQ(hits[0].target, met);
            EXPECT_EQ(hits[0].attacker, shooter);
            EXPECT_EQ((std::vector<int>{hits[0].minDamage, hits[0].maxDamage, hits[0].attack}),
                      (std::vector<int>{12, 24, 100000}));
            EXPECT_EQ(hits[0].hitFlags, 0x30140u);
        }
        // Only creatures carry poison. It is set to 2 exactly when the hit lands.
        if (met->flags & IsCreature) {
            EXPECT_EQ(static_cast<Creature*>(met)->poisonTime, k.hurt ? 2.0f : 0.0f);
        }
        destroyAllObjects();
        for (PlayerRecord& r : playerRecords) r.player = nullptr;
    }
}

TEST_F(SpellMissileTest, MeteorTrailsFireAndSmokeThenExplodes) {
    // Moves the only floor to z = 0, so the meteor can be set onto it below.
    world.clearFloors();
    world.addFloor(0);
    Player* caster = hero(0, v3(-600, 0));
    Player* nearHero = hero(1, v3(60, 0));
    // A 20-radius monster 170 from the impact gives the area damage a target away from the centre.
    Creature* ring = monster(v3(170, 0));
    ring->radius = 20;
    // In the air: six fire and six smoke particles a frame.
    const Vec3 high{0, 0, 300}, down{0, 0, -60};
    Meteor* m = createPooledObject<Meteor>(nullptr, nullptr, &high, &down, int16_t(0), caster);
    EXPECT_EQ(m->expireTick, gameTick + 300);
    EXPECT_NE(m->light.gridLink, nullptr);
    const int fire = meteorFireEmitter.liveCount, smoke = meteorEmberEmitter.liveCount;
    ++gameTick;
    // The first airborne frame adds six fire and six smoke particles, sets the spin to -2000 and
    // hits nothing.
    m->update();
    EXPECT_EQ(meteorFireEmitter.liveCount - fire, 6);
    EXPECT_EQ(meteorEmberEmitter.liveCount - smoke, 6);
    EXPECT_EQ(m->spin, -2000);
    EXPECT_TRUE(world.hits.empty());
    // Onto the ground: one burst, the light 36 above, the shake and the area damage.
    m->position = v3(0, 0, 4);
    m->velocity = v3(0, 0, -600);
    const int burst = explosionFireballEmitter.liveCount;
    cameraShake = 0;
    ++gameTick;
    m->update();
    EXPECT_FALSE(alive(m));
    EXPECT_EQ(explosionFireballEmitter.liveCount - burst, 44);
    EXPECT_EQ(cameraShake, 24.0f);
    const auto lights = objectsOf<LightEffect>();
    ASSERT_EQ(lights.size(), 1u);
    // The explosion light sits about 36 above the ground, within 5.
    EXPECT_NEAR(lights[0]->position.z - 0.0f, 36.0f, 5.0f);
    // Only the monster ring takes the 20 area damage. Both the nearby hero and the caster are
    // spared.
    const std::vector<RecordedHit> hits = hitsOn({ring, nearHero, caster});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].target, ring);
    EXPECT_EQ(hits[0].minDamage, 20);
    EXPECT_EQ(hits[0].maxDamage, 20);
    EXPECT_GT(ring->burnTime, 0.0f);
}

// A meteor touching the same victim twice hits once, as itself and for 1-6. It spares heroes even
// after its caster is deleted.
TEST_F(SpellMissileTest, MeteorHitsWhatItMeetsOnceAndSparesHeroesWithItsCasterGone) {
    struct Case {
        bool victimHero;
        bool casterGone;
        int hits;
    } cases[] = {{false, false, 1}, {true, false, 0}, {true, true, 0}, {false, true, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.victimHero << k.casterGone);
        world.hits.clear();
        Player* caster = hero(0, v3(-600, 0));
        GameObject* victim = k.victimHero ? static_cast<GameObject*>(hero(1, v3(0, 0)))
                                          : monster(v3(0, 0));
        const Vec3 at{0, 0, 20}, v{0, 0, 0};
        Meteor* m = createPooledObject<Meteor>(nullptr, nullptr, &at, &v, int16_t(0), caster);
        if (k.casterGone) {
            playerRecords[0].player = nullptr;
            delete caster;
        }
        m->touch(victim);
        m->touch(victim);
        ASSERT_EQ(int(world.hits.size()), k.hits);
        if (k.hits) {
            const RecordedHit& h = world.hits[0];
            EXPECT_EQ(h.attacker, m);
            EXPECT_EQ((std::vector<int>{h.minDamage, h.maxDamage, h.attack, h.bonus, h.weaponFlags}),
                      (std::vector<int>{1, 6, 0, 0, 0}));
            EXPECT_EQ(h.hitFlags, 4u);
        }
        destroyAllObjects();
        for (PlayerRecord& r : playerRecords) r.player = nullptr;
    }
}

TEST_F(SpellMissileTest, TurningRunnerLapsItsCircle) {
    const Vec3 start{60, 0, 0};
    // A runner heading +y that turns as it goes. It starts at (60, 0, 0) and stays at z = 0.
    FireTrailMaker* r = createPooledObject<FireTrailMaker>(&start, int16_t(0x4000), nullptr, nullptr,
                                                           2.0f, 0.8f, 0.0f, 0, 5.0f);
    float farthest = 0;
    for (int frame = 1; frame <= 75; ++frame) {
        ++gameTick;
        r->update();
        farthest = std::max(farthest, std::hypot(r->position.x - start.x, r->position.y - start.y));
    }
    // A farthest reach of about 120 means a circle of diameter 120. After 75 frames the runner is
    // back within 3 of its start.
    EXPECT_NEAR(farthest, 120.0f, 4.0f); // the circle's far side
    EXPECT_LT(std::hypot(r->position.x - start.x, r->position.y - start.y), 3.0f);
    EXPECT_EQ(r->position.z, 0.0f);
}

TEST_F(SpellMissileTest, RunnersDropPiecesByCasterAndLayBlueFlamesWhenHoming) {
    struct Case {
        bool heroCaster;
        bool homing;
        int pieces; // after 40 frames, the first included
    } cases[] = {{true, false, 9}, {false, false, 6}, {false, true, 6}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.heroCaster << k.homing);
        GameObject* caster = k.heroCaster ? static_cast<GameObject*>(hero(0, v3(-300, 0))) : monster(v3(-300, 0));
        Creature* target = monster(v3(600, 600));
        const Vec3 at{0, 0, 0};
        FireTrailMaker* r = createPooledObject<FireTrailMaker>(&at, int16_t(0), k.homing ? target : nullptr,
                                                               caster, 10.0f, 0.0f, 0.0f, 0, 10.0f);
        for (int frame = 1; frame <= 40; ++frame) {
            ++gameTick;
            r->update();
        }
        const auto pieces = objectsOf<FireTrail>();
        EXPECT_EQ(int(pieces.size()), k.pieces);
        // Each piece adds four particles of its own colour on one update, so the total is 4 times
        // the piece count.
        const int blue = fireTrailBlueEmitter.liveCount, orange = fireTrailFlameEmitter.liveCount;
        for (FireTrail* p : pieces) {
            EXPECT_EQ(p->blueFlames, k.homing ? 1 : 0);
            // Pieces from a hero's runner have radius 28 and those from a monster's have radius
            // 12.
            EXPECT_EQ(p->radius, k.heroCaster ? 28.0f : 12.0f);
            p->update();
        }
        EXPECT_EQ((k.homing ? fireTrailBlueEmitter.liveCount - blue : fireTrailFlameEmitter.liveCount - orange),
                  4 * k.pieces);
        // The newest piece stretches to the runner.
        FireTrail* current = static_cast<FireTrail*>(r->currentTrail.get());
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->otherEnd.x, r->position.x);
        destroyAllObjects();
        for (PlayerRecord& rec : playerRecords) rec.player = nullptr;
    }
}

// For each case: caster, victim, and the expected hits and damage. Touching every tick from 1 to
// 60 hurts only on ticks 12, 24, 36, 48 and 60.
TEST_F(SpellMissileTest, FlamesBurnOnEveryTwelfthTick) {
    struct Case {
        const char* caster;  // "hero", "monster" or "none"
        const char* victim;  // "hero", "monster" or "caster"
        int hits, damage;
    } cases[] = {
        {"hero", "monster", 5, 1},  {"monster", "monster", 5, 3}, {"hero", "hero", 0, 0},
        {"monster", "hero", 5, 3},  {"none", "hero", 5, 3},       {"monster", "caster", 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.caster << " " << k.victim);
        world.hits.clear();
        GameObject* caster = nullptr;
        if (std::strcmp(k.caster, "hero") == 0) caster = hero(0, v3(-300, 0));
        if (std::strcmp(k.caster, "monster") == 0) caster = monster(v3(-300, 0));
        // The "caster" victim is the caster object itself.
        GameObject* victim = std::strcmp(k.victim, "caster") == 0 ? caster
                             : std::strcmp(k.victim, "hero") == 0 ? static_cast<GameObject*>(hero(1, v3(0, 0)))
                                                                  : monster(v3(0, 0));
        const Vec3 a{0, 0, 0}, b{40, 0, 0};
        // Starting at tick 0 lines the burn ticks up with multiples of 12.
        gameTick = 0;
        FireTrail* piece = createPooledObject<FireTrail>(&a, &b, false, caster, 5.0f);
        for (gameTick = 1; gameTick <= 60; ++gameTick) piece->touch(victim);
        ASSERT_EQ(int(world.hits.size()), k.hits);
        for (const RecordedHit& h : world.hits) {
            EXPECT_EQ(h.target, victim);
            EXPECT_EQ(h.attacker, caster);
            EXPECT_EQ(h.minDamage, k.damage);
            EXPECT_EQ(h.maxDamage, k.damage);
            EXPECT_EQ(h.hitFlags, 0x30060u);
        }
        if (k.hits && std::strcmp(k.victim, "monster") == 0) {
            // A burnt monster is set to burn for 2.
            EXPECT_EQ(static_cast<Creature*>(victim)->burnTime, 2.0f);
        }
        destroyAllObjects();
        for (PlayerRecord& r : playerRecords) r.player = nullptr;
    }
}

TEST_F(SpellMissileTest, PiecesBurnOutAtTheirLifetime) {
    const Vec3 a{0, 0, 0}, b{40, 0, 0};
    gameTick = 0;
    // Created at tick 0 with a lifetime argument of 1.0, the piece gets expiryTick 60.
    FireTrail* piece = createPooledObject<FireTrail>(&a, &b, false, nullptr, 1.0f);
    EXPECT_EQ(piece->expiryTick, 60);
    // It survives every update through tick 59 and is gone after the update at tick 60.
    for (gameTick = 1; gameTick < 60; ++gameTick) {
        piece->update();
        ASSERT_TRUE(alive(piece)) << gameTick;
    }
    piece->update();
    EXPECT_FALSE(alive(piece));
}

} // namespace
