// The Slime and its globs: size and the blended model (a lump without the model is left
// alone), its own element, the globs that pass slimes and each other, their decals and splash
// damage, and the dead slime that shrinks, sinks, stops and is not saved.
#include "class_test_fixture.h"

#include "creatures/slime.h"
#include "objects/object_block.h"
#include "objects/object_flags.h"
#include "tests/render/drawn_model.h"
#include "tests/support/testing/saved_objects.h"

namespace {

// SlimeTest gives each test short builders for slimes and globs, and a count of the live globs.
class SlimeTest : public CreatureClassTest {
protected:
    Slime* slime(const Vec3& at) { return make<Slime>("Slime", at); }
    // Builds a pooled glob at a position with a velocity, an owner slime and a scale. The owner
    // may be null, which GlobsPassSlimesAndEachOther relies on.
    SlimeProjectile* glob(const Vec3& at, const Vec3& v, Slime* owner, float scale) {
        return createPooledObject<SlimeProjectile>(&at, &v, owner, scale);
    }
    // Counts the live SlimeProjectile objects, so a loop can stop once a glob has removed itself
    // without touching its deleted pointer.
    static int globs() { return int(objectsOf<SlimeProjectile>().size()); }
};

TEST_F(SlimeTest, SizeAndTheBlendedModel) {
    // The lump entry is handed out read-only, so a cast is needed. The test writes the flags byte
    // itself, so the spawn has something to rewrite.
    uint8_t* model = const_cast<uint8_t*>(entry("slime.lmp", "slime.vif"));
    // Sets bit 0x08 beforehand so that the last check can show that spawning cleared it.
    model[kVifFlagsField] |= 0x08;
    // Several seeds cover the random size range. Every spawn must land in [0.75, 1.1).
    for (uint32_t seed : {1u, 50u, 777u, 4242u}) {
        gameSeed = seed;
        Slime* s = slime(v3(0, 0));
        ASSERT_NE(s, nullptr);
        EXPECT_GE(s->drawScale, 0.75f);
        EXPECT_LT(s->drawScale, 1.1f);
        // The radius follows the size. For example, a drawScale of 0.9 gives a radius of 18, while
        // the height stays fixed at 100.
        EXPECT_FLOAT_EQ(s->radius, 20.0f * s->drawScale);
        EXPECT_FLOAT_EQ(s->height, 100.0f);
        EXPECT_EQ(s->resistanceFlags & 0x400u, 0x400u);
        destroyAllObjects();
    }
    // After the spawns, bit 0x80 of the model flags is set and bit 0x08 is clear.
    EXPECT_EQ(model[kVifFlagsField] & 0x80, 0x80);
    EXPECT_EQ(model[kVifFlagsField] & 0x08, 0);
}

TEST_F(SlimeTest, ALumpWithoutItsModelIsLeftAlone) {
    // The model is marked missing before the lumps are written, so the lump holds no slime.vif
    // entry.
    desc.missing.insert("slime.vif");
    writeClassLumps();
    Slime* s = slime(v3(0, 0));
    ASSERT_NE(s, nullptr);
    rendertest::ModelDrawLog log;
    s->draw();
    EXPECT_EQ(log.skinnedDraws(), 0) << "draws nothing";
    EXPECT_EQ(log.shadowDraws(), 0);
    // Five frames of updates must also run without the model.
    step(s, 5);
}

TEST_F(SlimeTest, ItsOwnElementDoesNotHurtIt) {
    // With no hook installed, the hits below change hitPoints directly, which the test reads back.
    setResolveHitHook(nullptr);
    Slime* s = slime(v3(0, 0));
    const int16_t hp = s->hitPoints;
    // The huge attack value makes a hit certain. Only the element flag differs: 0x200 leaves the
    // hit points unchanged, while 1 lowers them.
    resolveHit(s, nullptr, 5, 5, 100000, 0, 0, 0x200);
    EXPECT_EQ(s->hitPoints, hp);
    resolveHit(s, nullptr, 5, 5, 100000, 0, 0, 1);
    EXPECT_LT(s->hitPoints, hp);
}

TEST_F(SlimeTest, GlobsPassSlimesAndEachOther) {
    Slime* s = slime(v3(0, 0));
    // Glob a is owned by s and glob b has no owner, and both sit at the same spot.
    SlimeProjectile* a = glob(v3(100, 0, 50), v3(0, 0, 0), s, 1.0f);
    SlimeProjectile* b = glob(v3(100, 0, 50), v3(0, 0, 0), nullptr, 1.0f);
    Slime* other = slime(v3(300, 0));
    a->touch(other);
    a->touch(b);
    EXPECT_EQ(a->globSplashed, 0);
    // Deleting a's owner in flight: a must still splash on the hero below.
    delete s;
    b->touch(other);
    EXPECT_EQ(b->globSplashed, 0) << "an ownerless glob still passes slimes";
    a->touch(hero(0, v3(100, 0)));
    EXPECT_EQ(a->globSplashed, 1);
}

TEST_F(SlimeTest, OnlyBigGlobsFallingFarLeaveADecal) {
    struct Case {
        float scale, startZ;
        int decals;
    } cases[] = {{1.2f, 100, 1}, {1.0f, 100, 0}, {1.4f, 10, 0}};
    for (const Case& k : cases) {
        // Resets the floor sprites, so each case counts only its own decals.
        initFloorSprites();
        SlimeProjectile* g = glob(v3(100, 0, k.startZ), v3(0, 0, -200), nullptr, k.scale);
        // Runs at most 120 frames and stops once the glob is gone, so g is never updated after its
        // removal.
        for (int i = 0; i < 120 && globs() > 0; ++i) {
            g->update();
            ++gameTick;
        }
        ASSERT_EQ(globs(), 0);
        EXPECT_EQ(int(decalKinds().size()), k.decals) << k.scale << " from " << k.startZ;
        for (int kind : decalKinds()) EXPECT_TRUE(kind == 4 || kind == 5);
    }
}

TEST_F(SlimeTest, SplashDamageFallsOffFromTheGlob) {
    setResolveHitHook(nullptr);
    Slime* owner = slime(v3(-500, 0));
    Creature* near = creature(v3(100, 0), 0, nullptr, 50);
    // The far creature is 32.5 away, so with a radius of 10 its edge is 22.5 from the glob, and
    // (40 - 22.5) x 4 / 35 = 2.
    Creature* far = creature(v3(100, 32.5f), 0, nullptr, 50);
    near->radius = far->radius = 10.0f;
    near->resistanceFlags = far->resistanceFlags = 0;
    SlimeProjectile* g = glob(v3(100, 0, 0), v3(0, 0, 0), owner, 1.0f);
    // Marking the glob splashed makes its next update deal the area damage at once.
    g->globSplashed = 1;
    g->update();
    EXPECT_EQ(near->hitPoints, 50 - 4);
    EXPECT_EQ(far->hitPoints, 50 - 2) << "(40 - 22.5) x 4 / 35";
}

TEST_F(SlimeTest, ADeadSlimeShrinksSinksStopsAndIsNotSaved) {
    Slime* s = slime(v3(0, 0));
    s->hitPoints = 0;
    s->setState(AiDying);
    // Dying stores a deadline 3600 clock units ahead in attackLength.
    EXPECT_EQ(s->attackLength, float(s->clock + 3600));
    // Steps for up to 4000 frames until the slime's schedule is cleared.
    ASSERT_TRUE(stepUntil(s, [&] { return s->schedule == nullptr; }, 4000)) << "leaves the update list";
    EXPECT_LE(s->drawScale, 0.2501f);
    // -100 + 5 + 0.2 puts the bound at z = -94.8.
    EXPECT_LT(s->position.z, -100.0f + 5.0f + 0.2f) << "sunk until its top is below the floor";

    static std::vector<uint8_t> block;
    // Saves every object, clears them all and loads the block back. No Slime may return.
    block = savedObjectBlock();
    ASSERT_FALSE(block.empty());
    destroyAllObjects();
    ASSERT_GE(loadObjectBlock(block.data(), block.size()), 0);
    EXPECT_TRUE(objectsOf<Slime>().empty());
}

} // namespace
