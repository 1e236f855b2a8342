// GelCube and its globs: the resistances and the blended model (a lump without the model is
// left alone), the lunge's length, slow-down and cool-down, a lunge stopped by a wall or by a
// crate (hurt through its own takeDamage), the side step that never hurts, the globs that pass
// cubes, splash on the floor and count every touch once their cube is gone, and the corpse
// that sinks, stops and is not saved.
#include "class_test_fixture.h"

#include "creatures/gel_cube.h"
#include "objects/object_block.h"
#include "objects/object_flags.h"
#include "props/container.h"
#include "tests/render/drawn_model.h"
#include "tests/support/testing/saved_objects.h"

namespace {

class GelCubeTest : public CreatureClassTest {
protected:
    // Passes a null from make straight through, so callers can ASSERT_NE on it; only a created
    // cube is marked active.
    GelCube* cube(const Vec3& at, int16_t heading = 0) {
        GelCube* c = make<GelCube>("GelCube", at, nullptr, heading);
        if (c) c->active = 1;
        return c;
    }
    // Creates a pooled glob at `at` with velocity `v`, fired by `owner`. A later test checks that
    // its shooter reads null once that owner is deleted.
    CubeProjectile* glob(const Vec3& at, const Vec3& v, GelCube* owner) {
        return createPooledObject<CubeProjectile>(&at, &v, owner);
    }
    // Splashed globs leave the pool, so a count of zero is the stop condition for the falling-glob
    // loop below.
    static int globs() { return int(objectsOf<CubeProjectile>().size()); }
    // A target that keeps `gap` ahead of the cube along +x.
    NamedCreature* runner(GelCube* c, float gap) {
        // The target is cleared before it is set, so the cube chases this runner and nothing
        // picked earlier. Tests move the runner each frame to keep the gap.
        NamedCreature* t = named("Runner", v3(c->position.x + gap, 0), 1000);
        c->target.clear();
        c->target.set(t);
        return t;
    }
};

// The flag bit is written into the loaded model entry before the cube is built. After creation, of
// the bits 0x88 only 0x80 may remain: creating the cube cleared 0x08 and set 0x80.
TEST_F(GelCubeTest, ResistancesAndTheBlendedModel) {
    uint8_t* model = const_cast<uint8_t*>(entry("cube.lmp", "gcube.vif"));
    model[kVifFlagsField] |= 0x08;
    GelCube* c = cube(v3(0, 0));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->resistanceFlags & 0x1400u, 0x1400u);
    EXPECT_FLOAT_EQ(c->radius, 44.0f);
    EXPECT_FLOAT_EQ(c->height, 100.0f);
    EXPECT_LE(c->variantBits, 15u);
    EXPECT_EQ(model[kVifFlagsField] & 0x88, 0x80);
    // With no hook installed, the two resolveHit calls differ only in their last argument, the
    // damage kinds. The hit points must come out unchanged for both.
    setResolveHitHook(nullptr);
    const int16_t hp = c->hitPoints;
    resolveHit(c, nullptr, 5, 5, 100000, 0, 0, 0x80);
    resolveHit(c, nullptr, 5, 5, 100000, 0, 0, 0x200);
    EXPECT_EQ(c->hitPoints, hp) << "shock and its own acid do nothing";
}

TEST_F(GelCubeTest, ALumpWithoutItsModelIsLeftAlone) {
    // The lumps are rewritten without gcube.vif. The cube must still be created, must draw nothing
    // skinned, and must survive five updates.
    desc.missing.insert("gcube.vif");
    writeClassLumps();
    GelCube* c = cube(v3(0, 0));
    ASSERT_NE(c, nullptr);
    rendertest::ModelDrawLog log;
    c->draw();
    EXPECT_EQ(log.skinnedDraws(), 0);
    step(c, 5);
}

TEST_F(GelCubeTest, ALungeEndsBy200FramesSlowingDownAndCoolsDown) {
    GelCube* c = cube(v3(0, 0));
    NamedCreature* t = runner(c, 300.0f);
    c->aiState = AiChase;
    // A single update from chase, with the target 300 ahead, must start the lunge and set a
    // cool-down 360 to 479 frames past the start clock.
    c->update();
    ASSERT_EQ(c->aiState, kGelCubeLunge);
    const int32_t start = c->clock;
    EXPECT_EQ(c->attackCooldown - start >= 360 && c->attackCooldown - start < 480, true);
    float lastSpeed = 0;
    int frames = 0;
    // The runner is moved back to 300 ahead before every step, so the lunge ends by its own time
    // limit rather than by arrival. The cap of 400 only guards against a lunge that never ends.
    while (c->aiState == kGelCubeLunge && frames < 400) {
        // Read before the step, so after the loop this holds the animation speed of the last frame
        // spent in the lunge.
        lastSpeed = c->animSpeed;
        t->position = v3(c->position.x + 300.0f, 0);
        step(c);
        ++frames;
    }
    EXPECT_LE(frames, 200);
    EXPECT_GE(frames, 199);
    EXPECT_NEAR(lastSpeed, 1.995f, 0.002f) << "75 frames of slowing";
    EXPECT_FLOAT_EQ(c->animSpeed, 1.0f) << "restored once it left the lunge";
    EXPECT_FLOAT_EQ(c->moveSpeed, 15.0f);
    EXPECT_FLOAT_EQ(c->turnRate, 0.4f);
    EXPECT_GT(c->position.x, 200.0f);
    // No second lunge before the cool-down: the chase spits instead.
    int lungeAgain = -1;
    // Outside chase or spit the cube is pushed back to chase, for up to 600 frames. The clock
    // offset of the first new lunge is recorded. If none comes, lungeAgain stays -1 and fails the
    // check of 360 below, so a second lunge is required within that window.
    for (int i = 0; i < 600 && lungeAgain < 0; ++i) {
        t->position = v3(c->position.x + 300.0f, 0);
        if (c->aiState != AiChase && c->aiState != kGelCubeSpit) c->setState(AiChase);
        step(c);
        if (c->aiState == kGelCubeLunge) lungeAgain = c->clock - start;
    }
    EXPECT_GE(lungeAgain, 360);
}

TEST_F(GelCubeTest, ALungeIntoAWallEndsInAHitReaction) {
    world->addWall(FakeWall{-1, 0, 120});  // wall beyond x = 120
    GelCube* c = cube(v3(0, 0));
    NamedCreature* t = runner(c, 300.0f);
    c->setState(kGelCubeLunge);
    // The target is pinned at x = 400, past the wall, so the lunge keeps heading into it. At most
    // 120 frames are allowed for the wall to end it.
    for (int i = 0; i < 120 && c->aiState == kGelCubeLunge; ++i) {
        t->position = v3(400, 0);
        step(c);
    }
    EXPECT_EQ(c->aiState, AiHitReaction);
    // The wall ends the lunge with one blue splash and no strike calls at all.
    EXPECT_EQ(bursts(EffectBlueSplash), 1);
    EXPECT_TRUE(strikes.empty());
}

TEST_F(GelCubeTest, ALungeBruisesACrateThroughItsOwnTakeDamage) {
    GelCube* c = cube(v3(0, 0));
    // The crate sits 25 beyond the cube's radius on +x, directly ahead of it.
    const Vec3 at = v3(c->radius + 25.0f, 0);
    Container* crate = createPooledObject<Container>(&at, int16_t(0), ObjectParams(nullptr));
    ASSERT_NE(crate, nullptr);
    // The kind is set after creation, before the bump, so the crate counts as breakable when the
    // lunge strikes it.
    crate->kind = ContainerKind::Breakable;
    // A named creature of class "GelCube" checks that bumping skips fellow cubes.
    NamedCreature* other = named("GelCube", v3(0, 80), 50);
    NamedCreature* t = runner(c, 300.0f);
    c->setState(kGelCubeLunge);
    GameObject* bumpedList[] = {crate, other, nullptr};
    // bumped takes a null-terminated list of touched objects. One call must end the lunge, leave
    // the crate in state 1 and leave the other cube unhurt.
    c->bumped(bumpedList);
    EXPECT_EQ(c->aiState, AiHitReaction);
    EXPECT_EQ(crate->state, 1) << "the crate breaks at its next update";
    EXPECT_EQ(other->damageTaken, 0) << "another cube is not bruised";
    (void)t;
}

TEST_F(GelCubeTest, ABumpedCubeStepsAsideAndNeverHurts) {
    GelCube* c = cube(v3(0, 0));
    NamedCreature* t = runner(c, 400.0f);
    NamedCreature* bystander = named("Bystander", v3(50, 10), 30);
    c->aiState = AiChase;
    GameObject* list[] = {bystander, nullptr};
    c->bumped(list);
    // A bump while chasing keeps both aiState and nextState at chase. It only sets an approach
    // heading and position away from the bystander, and never deals damage.
    EXPECT_EQ(c->aiState, AiChase) << "an approach stores 3";
    EXPECT_EQ(c->nextState, AiChase);
    EXPECT_EQ(bystander->damageTaken, 0);
    EXPECT_NE(c->approachHeading, 0) << "a heading away from what it bumped";
    // Bumping its own target changes nothing; a single object far off the heading neither.
    const Vec3 before = c->approachPos;
    GameObject* own[] = {t, nullptr};
    c->bumped(own);
    // At x = -50 this creature is behind a cube facing +x, off its heading.
    NamedCreature* behind = named("Behind", v3(-50, 0), 30);
    GameObject* back[] = {behind, nullptr};
    c->bumped(back);
    EXPECT_FLOAT_EQ(c->approachPos.x, before.x);
    EXPECT_FLOAT_EQ(c->approachPos.y, before.y);
    EXPECT_EQ(t->damageTaken, 0);
}

TEST_F(GelCubeTest, GlobsPassCubesAndSplashOnTheFloor) {
    setResolveHitHook(nullptr);
    GelCube* owner = cube(v3(-500, 0));
    // A glob touching only another cube: no splash, no damage.
    GelCube* other = cube(v3(300, 0));
    // The glob has zero velocity and sits on the other cube. Touching it must leave hitFlag at 0,
    // meaning no splash.
    CubeProjectile* g = glob(v3(300, 0, 50), v3(0, 0, 0), owner);
    g->touch(other);
    EXPECT_EQ(g->hitFlag, 0);
    // A glob that lands hurts what stands in its splash by 1..6.
    for (uint32_t seed : {3u, 17u, 99u, 1234u}) {
        gameSeed = seed;
        Creature* victim = creature(v3(100, 0), 0, nullptr, 50);
        victim->radius = 10.0f;
        // With radius 10 and no resistances, the whole rolled damage reaches the victim's 50 hit
        // points.
        victim->resistanceFlags = 0;
        CubeProjectile* fall = glob(v3(100, 0, 20), v3(0, 0, -600), owner);
        for (int i = 0; i < 30 && globs() > 0; ++i) {
            // Every live glob is updated and gameTick advanced, until none remain or 30 ticks
            // pass. A glob 20 up falling at -600 has to hit the floor well inside that.
            for (CubeProjectile* p : objectsOf<CubeProjectile>()) p->update();
            ++gameTick;
        }
        (void)fall;
        EXPECT_EQ(globs(), 0);
        EXPECT_GE(50 - victim->hitPoints, 1);
        EXPECT_LE(50 - victim->hitPoints, 6);
        // The victim is deleted so the next seed's splash has only its own victim in range.
        delete victim;
    }
    EXPECT_GE(bursts(EffectBlueSplash), 4);
}

TEST_F(GelCubeTest, AGlobWhoseCubeIsGoneCountsEveryTouch) {
    setResolveHitHook(nullptr);
    GelCube* owner = cube(v3(-500, 0));
    GelCube* other = cube(v3(300, 0));
    CubeProjectile* g = glob(v3(300, 0, 50), v3(0, 0, 0), owner);
    // Deleting the owner must null the glob's shooter. With the owner's class unknown, a touch on
    // a cube now counts (hitFlag 1).
    delete owner;
    ASSERT_EQ(g->shooter.get(), nullptr);
    g->touch(other);
    EXPECT_EQ(g->hitFlag, 1) << "the owner's class is unknown now";
    const int16_t hp = other->hitPoints;
    Creature* victim = creature(v3(300, 20), 0, nullptr, 50);
    victim->resistanceFlags = 0;
    // Placed at z = -1, under the floor, so the very next update hits the ground and splashes at
    // once.
    g->position = v3(300, 20, -1);  // under the floor: the step hits the ground
    g->update();
    EXPECT_LT(victim->hitPoints, 50) << "a splash without an attacker";
    // The splash hurts the plain creature but not the cube, even without an owner to compare
    // against.
    EXPECT_EQ(other->hitPoints, hp) << "its acid does not hurt a cube";
}

TEST_F(GelCubeTest, TheCorpseSinksStopsAndIsNotSaved) {
    GelCube* c = cube(v3(0, 0));
    c->hitPoints = 0;
    c->setState(AiDying);
    // Dying stores clock + 1200 as a float in attackLength and marks the corpse NotSaved.
    EXPECT_EQ(c->attackLength, float(c->clock + 1200));
    EXPECT_TRUE(c->flags & NotSaved);
    // The corpse has up to 2000 updates to drop off the update list. By then it must be shrunk to
    // radius 20, non-solid, below the floor and drawn smaller than full size.
    ASSERT_TRUE(stepUntil(c, [&] { return c->schedule == nullptr; }, 2000)) << "leaves the update list";
    EXPECT_FLOAT_EQ(c->radius, 20.0f);
    EXPECT_TRUE(c->flags & NotSolid);
    EXPECT_LT(c->position.z, 0.0f) << "sunk into the floor";
    EXPECT_LT(c->drawScale, 1.0f);

    static std::vector<uint8_t> block;
    // Saving, destroying everything and loading the block back must bring no GelCube back, because
    // the corpse carries NotSaved.
    block = savedObjectBlock();
    ASSERT_FALSE(block.empty());
    destroyAllObjects();
    ASSERT_GE(loadObjectBlock(block.data(), block.size()), 0);
    EXPECT_TRUE(objectsOf<GelCube>().empty());
}

} // namespace
