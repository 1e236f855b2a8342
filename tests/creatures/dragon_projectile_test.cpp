// The dragon's ice boulder and falling ice, and the spinning draw of the thrown missiles: the
// boulder's flight, bounce, stuck test and burst, whom it hurts, deflection without a burst,
// the falling chunk's shatter and life, and the rolled draw read from the command log.
#include "class_test_fixture.h"

#include "creatures/dragon_projectile.h"
#include "creatures/yeti_projectile.h"
#include "play/play_state.h"
#include "player/feats.h"
#include "player/hero_stats.h"
#include "props/effect_spawner.h"
#include "props/ph_prop.h"
#include "render/model_draw.h"
#include "tests/render/drawn_model.h"

#include <set>

namespace {

// The table names the dragon lump and its boulder model and texture entries, and closes with an
// all-null row.
AssetTable boulderAssets[] = {
    assetLumpRow("dragon.lmp"), {"boulder.vif", {nullptr}}, {"boulder.tex", {nullptr}}, {nullptr, {nullptr}}};

class DragonProjectileTest : public CreatureClassTest {
protected:
    void SetUp() override {
        CreatureClassTest::SetUp();
        // A copy of the fixture's desc with partCount 7 rewrites "dragon.lmp", so a burst has
        // seven parts to scatter; the expiry test expects seven one-bit masks from it.
        CreatureLumpDesc boulder = desc;
        boulder.partCount = 7;
        writeLump("dragon.lmp", creatureLump(boulderAssets, boulder));
    }
    void giveFeat(int player, uint64_t bit, int level) {
        initFeatTable();
        // featRowOf looks the feat up under the player's current heroClass, so each class is tried
        // in turn; the first with a row gets the level, and heroClass stays set to that class.
        for (int c = 0; c < kHeroClasses; ++c) {
            playerRecords[player].heroClass = c;
            const int row = featRowOf(player, bit);
            if (row >= 0) {
                playerRecords[player].featLevels[row] = int8_t(level);
                return;
            }
        }
        // FAIL records the failure and returns from this void helper, leaving the feat levels
        // unchanged.
        FAIL() << "no class has the feat";
    }
    DragonProjectile* boulder(const Vec3& at, const Vec3& v, GameObject* owner = nullptr) {
        // The heading is zero; a null owner makes the boulder ownerless, which the kin test uses
        // to show the owner's kind is then hit.
        return createPooledObject<DragonProjectile>(dragonBoulderModel(), dragonBoulderTexture(), &at, &v,
                                                    int16_t(0), owner);
    }
    DragonFallingIce* ice(const Vec3& at, GameObject* owner = nullptr) {
        return createPooledObject<DragonFallingIce>(dragonBoulderModel(), dragonBoulderTexture(), &at,
                                                    int16_t(0), owner);
    }
    // One frame of the missile as the play loop runs it; false once it is gone.
    template <class T>
    bool frame(T* m) {
        m->update();
        // Flushing after update removes a missile that killed itself this frame, so the emptiness
        // check below sees it gone.
        flushKillList();
        // The tick advances after the update, so expiry and lifetime counts line up with the
        // frames run.
        ++gameTick;
        return !objectsOf<T>().empty();
    }
    static bool gone(GameObject* o) {
        for (GameObject* x : objectsOf<GameObject>())
            if (x == o) return false;
        return true;
    }
};

TEST_F(DragonProjectileTest, SetUpAsAPlainOwnedMissile) {
    const int32_t tick = gameTick;
    DragonProjectile* b = boulder(v3(10, 20, 30), v3(100, 0, 0));
    ASSERT_NE(b, nullptr);
    // All three bits of the mask must be set; other flag bits are not checked.
    EXPECT_EQ(b->flags & 0x4080001u, 0x4080001u);
    EXPECT_FLOAT_EQ(b->radius, 12.0f);
    EXPECT_EQ(b->expireTick, tick + 300);
    EXPECT_EQ(b->hitFlags, 4);
    EXPECT_EQ(b->minDamage, 1);
    EXPECT_EQ(b->maxDamage, 6);
    EXPECT_EQ(b->missileType, MissilePlain);
    EXPECT_EQ(b->spin, 0);
    EXPECT_EQ(b->model, entry("dragon.lmp", "boulder.vif"));
    EXPECT_EQ(b->lastPosition.x, 10.0f);
    EXPECT_EQ(b->lastPosition.z, 30.0f);
}

TEST_F(DragonProjectileTest, SpinsFallsAndBouncesOnTheFloor) {
    DragonProjectile* b = boulder(v3(0, 0, 40), v3(60, 0, 0));
    ASSERT_TRUE(frame(b));
    // Each frame takes 2000 off the spin and 9 off the vertical speed, starting from 0: -2000 and
    // -9, then -4000 and -18.
    EXPECT_EQ(b->spin, -2000);
    EXPECT_FLOAT_EQ(b->velocity.z, -9.0f);
    ASSERT_TRUE(frame(b));
    EXPECT_EQ(b->spin, -4000);
    EXPECT_FLOAT_EQ(b->velocity.z, -18.0f);
    // Falls until the floor turns it back up, with one burst on the floor.
    int n = 0;
    while (b->velocity.z < 0 && n++ < 300) ASSERT_TRUE(frame(b));
    // The loop stops at the first frame with a non-negative vertical speed, or after 300 frames; a
    // positive speed here means the floor turned it.
    EXPECT_GT(b->velocity.z, 0.0f);
    EXPECT_EQ(bursts(EffectIceBurst), 1);
    std::vector<std::string> cues;
    for (int i = 1; i <= 4; ++i) cues.push_back("hit_iceball" + std::to_string(i) + ".anm");
    // Exactly one of the four hit cues is playing.
    EXPECT_EQ(playing(cues).size(), 1u);
    EXPECT_TRUE(objectsOf<PhProp>().empty()) << "a bounce is no burst";
}

TEST_F(DragonProjectileTest, AtExpiryBurstsIntoSevenUnsavedPieces) {
    DragonProjectile* b = boulder(v3(0, 0, 500), v3(120, 0, 0));
    // Frames at ticks t and t+1 leave it alive; the third frame, at t+2, reaches expiry and bursts
    // it.
    b->expireTick = gameTick + 2;
    ASSERT_TRUE(frame(b));
    ASSERT_TRUE(frame(b));
    // The velocity is read before the bursting frame, since the pieces' speed is checked against
    // it.
    const Vec3 v = b->velocity;
    EXPECT_FALSE(frame(b));
    std::set<uint64_t> masks;
    for (PhProp* p : objectsOf<PhProp>()) {
        masks.insert(p->partMask);
        EXPECT_STREQ(p->lumpName, "dragon.lmp");
        EXPECT_STREQ(p->modelName, "boulder.vif");
        EXPECT_NE(p->flags & NotSaved, 0u);
        // 0.3 of the boulder's own forward speed on top of 0.3 of a piece's scatter.
        EXPECT_GT(p->velocityX, 0.3f * v.x - 0.3f * 200.0f);
    }
    // One piece per part: seven one-bit masks with no repeats or gaps.
    EXPECT_EQ(masks, (std::set<uint64_t>{1, 2, 4, 8, 16, 32, 64}));
    std::vector<std::string> cues;
    for (int i = 1; i <= 3; ++i) cues.push_back("expl_ice" + std::to_string(i) + ".anm");
    EXPECT_EQ(playing(cues).size(), 1u);
}

TEST_F(DragonProjectileTest, StuckAgainstAStepItBurstsAtTheNextContact) {
    // A step far above it: each frame's move into it is taken back.
    world->addFloor(FakeFloor{100, kFakeWorldLow, kFakeWorldHigh, kFakeWorldHigh, 400});
    DragonProjectile* b = boulder(v3(0, 0, 40), v3(600, 0, 0));
    // A contact is counted each frame in which lastPosition changes.
    int contacts = 0, frames = 0;
    float lastX = b->lastPosition.x;
    while (frames < 300) {
        ++frames;
        if (!frame(b)) break;
        if (b->lastPosition.x != lastX) ++contacts, lastX = b->lastPosition.x;
    }
    EXPECT_LT(frames, 20) << "long before its 300 frames";
    EXPECT_EQ(contacts, 1) << "the first contact moved far enough, the second did not";
    EXPECT_EQ(objectsOf<PhProp>().size(), 7u);
}

TEST_F(DragonProjectileTest, HurtsAnyoneButItsOwnersKind) {
    Ogre* owner = make<Ogre>("Ogre", v3(-500, 0));
    Ogre* kin = make<Ogre>("Ogre", v3(300, 300));
    Yeti* other = make<Yeti>("Yeti", v3(300, -300));
    Player* h = hero(0, v3(-300, 300));

    DragonProjectile* b = boulder(v3(0, 0, 40), v3(0, 0, 0), owner);
    // The kin shares the owner's class, so no strike is made, yet the hit state still becomes
    // stopped.
    b->touch(kin);
    EXPECT_TRUE(strikes.empty());
    EXPECT_EQ(b->hitState, MissileStopped);
    b->touch(other);
    EXPECT_TRUE(strikes.empty()) << "nothing once the hit state is set";

    // A fresh boulder is made for each target, because a stopped boulder strikes nothing.
    for (GameObject* target : {static_cast<GameObject*>(other), static_cast<GameObject*>(h)}) {
        strikes.clear();
        DragonProjectile* c = boulder(v3(0, 0, 40), v3(0, 0, 0), owner);
        c->touch(target);
        ASSERT_EQ(strikes.size(), 1u);
        EXPECT_EQ(strikes[0].target, target);
        EXPECT_EQ(strikes[0].attacker, c);
        EXPECT_EQ(strikes[0].minDamage, 20);
        EXPECT_EQ(strikes[0].maxDamage, 30);
        EXPECT_EQ(strikes[0].attack, 100);
        EXPECT_EQ(strikes[0].kind, 0x201400u);
        EXPECT_EQ(c->hitState, MissileStopped) << "the seam reports no hit";
    }
    // With its owner gone, even the owner's kind is hit.
    delete owner;
    strikes.clear();
    boulder(v3(0, 0, 40), v3(0, 0, 0))->touch(kin);
    EXPECT_EQ(strikes.size(), 1u);
}

TEST_F(DragonProjectileTest, DeflectMissilesTwoTurnsAwayTenPercentWithoutABurst) {
    giveFeat(0, Feat::DeflectMissiles, 2);
    Player* h = hero(0, v3(0, 0));
    int deflected = 0;
    constexpr int kTouches = 10000;
    for (int i = 0; i < kTouches; ++i) {
        // Each touch gets its own seed, so the deflection roll differs from touch to touch; a
        // touch that adds no strike counts as deflected.
        gameSeed = uint32_t(i * 7919 + 1);
        DragonProjectile* b = boulder(v3(0, 0, 40), v3(0, 0, 0));
        const size_t before = strikes.size();
        b->touch(h);
        if (strikes.size() == before) ++deflected;
        delete b;
    }
    // Ten percent within one point over 10,000 touches.
    EXPECT_NEAR(double(deflected) / kTouches, 0.10, 0.01);

    // Deflected inside its own flight: gone with no hit, no burst, no pieces.
    int seen = 0;
    // Seeds are tried until five deflections are seen, with a bound of 2000 so the loop always
    // ends.
    for (uint32_t seed = 1; seen < 5 && seed < 2000; ++seed) {
        gameSeed = seed;
        strikes.clear();
        particles.reset();
        // A fresh particle store makes bursts count only this seed's effects.
        particles = std::make_unique<testsupport::ParticleStore>();
        DragonProjectile* b = boulder(v3(20, 0, 40), v3(0, 0, 0));
        // A single update is expected to bring the boulder into contact with the hero standing at
        // the origin.
        b->update();
        if (strikes.empty()) {
            ++seen;
            EXPECT_EQ(bursts(EffectIceBurst), 0);
            EXPECT_TRUE(objectsOf<PhProp>().empty());
            flushKillList();
            EXPECT_TRUE(objectsOf<DragonProjectile>().empty());
        } else {
            flushKillList();
            // On a hit, the pieces are deleted so the next seed's empty-pieces check starts clean.
            for (PhProp* p : objectsOf<PhProp>()) delete p;
        }
    }
    EXPECT_EQ(seen, 5);
}

TEST_F(DragonProjectileTest, FallingIceDropsFromRestAndShattersOnFirstContact) {
    DragonFallingIce* f = ice(v3(0, 0, 60));
    EXPECT_EQ(f->velocity.z, 0.0f);
    EXPECT_TRUE(frame(f));
    // One frame from rest gives exactly one gravity step of -9.
    EXPECT_FLOAT_EQ(f->velocity.z, -9.0f);
    EXPECT_LT(f->position.z, 60.0f);
    int n = 0;
    while (n++ < 300 && frame(f)) {
    }
    EXPECT_TRUE(objectsOf<DragonFallingIce>().empty()) << "gone on the floor";
    // It vanished on the floor well before its 300-frame lifetime.
    EXPECT_LT(n, 300);
    EXPECT_EQ(bursts(EffectIceBurst), 1);

    // Onto a creature: shatters there.
    particles.reset();
    particles = std::make_unique<testsupport::ParticleStore>();
    Ogre* o = make<Ogre>("Ogre", v3(0, 0));
    // Spawned 2 below the ogre's top, it is already in contact, so its first frame shatters it.
    f = ice(v3(0, 0, o->height - 2));
    EXPECT_FALSE(frame(f));
    EXPECT_EQ(bursts(EffectIceBurst), 1);
}

TEST_F(DragonProjectileTest, FallingIceTouchingNothingLivesThreeHundredFrames) {
    // With no floors, nothing is touched and only the lifetime ends it.
    world->clearFloors();
    DragonFallingIce* f = ice(v3(0, 0, 60));
    // Updated at ticks t .. t + 299, deleted by its update at t + 300.
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(frame(f)) << i;
    EXPECT_FALSE(frame(f));
}

TEST_F(DragonProjectileTest, SpinningDrawRollsAboutTheHeading) {
    rendertest::ModelDrawLog log;
    const uint8_t* model = log.model();  // drawable, kept by the log
    const Matrix44 kept = viewProjection;
    // With an identity view-projection, the drawn transform holds only the missile's own rotation.
    useIdentityViewProjection();
    const Vec3 at{0, 0, 0};
    DragonProjectile* b = createPooledObject<DragonProjectile>(model, dragonBoulderTexture(), &at, &at,
                                                               int16_t(0x4000), nullptr);
    b->spin = 0x4000;
    log.clear();
    b->draw();
    // The kept matrix goes back right after the draw, so nothing later sees the identity.
    viewProjection = kept;
    ASSERT_EQ(log.skinnedDraws(), 1);
    const Matrix43 m = lastDrawnTransform();
    // With heading and spin both 0x4000, the expected rotation is a pure permutation of the axes,
    // compared to within 1e-5.
    const float rows[3][3] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(m.m[r][c], rows[r][c], 1e-5f) << r << "," << c;

    // The thrown boulder draws the same way.
    YetiProjectile* y = createPooledObject<YetiProjectile>(b->model, b->textures, &b->position, &b->velocity,
                                                          int16_t(0x4000), nullptr, 1, 2, 3, ThrownByYeti);
    y->spin = 0x4000;
    useIdentityViewProjection();
    log.clear();
    y->draw();
    viewProjection = kept;
    ASSERT_EQ(log.skinnedDraws(), 1);
    const Matrix43 t = lastDrawnTransform();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(t.m[r][c], rows[r][c], 1e-5f) << r << "," << c;
}

} // namespace
