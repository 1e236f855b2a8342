// The creature movement step, knock-back with its dust, wading and the freeze-slowed
// animation.
#include "toolkit_fixture.h"

#include "anim/anim_clip.h"
#include "objects/object_motion.h"
#include "render/emitter_defs.h"
#include "render/particles.h"
#include "tests/support/fake_world.h"
#include "tests/support/testing/particle_store.h"

#include <cmath>

using namespace testsupport;

namespace {

// Each test gets a fresh FakeWorld with a single floor at height 0 and no resolve-hit hook, so a
// step's outcome depends only on that floor and on whatever the test adds.
class MovementTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        world = std::make_unique<FakeWorld>();
        // The hook is cleared on every set-up so that a hook installed by an earlier test cannot
        // change how contacts resolve here.
        setResolveHitHook(nullptr);
        world->addFloor(0);
    }
    void TearDown() override {
        // The fake world is destroyed before the base fixture tears down, so it is gone while the
        // toolkit is still in place.
        world.reset();
        ToolkitTest::TearDown();
    }
    // Wraps moveStep with a velocity that has no z part and returns its Move* bit set; moveStep
    // rewrites the local vector, and the wrapper discards it.
    int step(Creature* c, float vx, float vy) {
        Vec3 v{vx, vy, 0};
        return c->moveStep(&v);
    }
    std::unique_ptr<FakeWorld> world;
};

// With no velocity and only the floor, every call must report MoveLanded and leave height and
// vertical speed at zero.
TEST_F(MovementTest, StandingStillLandsEveryStep) {
    NamedCreature* c = named("Kobold", v3(0, 0));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(step(c, 0, 0), MoveLanded);
        EXPECT_EQ(c->position.z, 0.0f);
        EXPECT_EQ(c->verticalSpeed, 0.0f);
    }
    // An x velocity of 120 becomes a step of 120 / 60 = 2, and the creature ends up moved by that
    // same 2 units.
    Vec3 v{120, 0, 0};
    c->moveStep(&v);
    EXPECT_EQ(v.x, 2.0f) << "the caller's vector becomes the frame's step";
    EXPECT_NEAR(c->position.x, 2.0f, 1e-4f);
}

// The Kobold at x 0 and the Gnoll at x 30 overlap, so the mover is pushed back to x -18 while the
// other stays put.
TEST_F(MovementTest, OverlappingCreaturesArePushedApartAndToldSo) {
    NamedCreature* mover = named("Kobold", v3(0, 0));
    NamedCreature* other = named("Gnoll", v3(30, 0));
    EXPECT_EQ(step(mover, 0, 0), MovePushed | MoveLanded);
    EXPECT_NEAR(mover->position.x, -18.0f, 1e-3f);
    EXPECT_EQ(other->position.x, 30.0f) << "only the mover moves";
    // The other creature's touch is called with the mover, and the mover logs a single bump that
    // lists the other creature.
    EXPECT_EQ(other->touchedBy, (std::vector<GameObject*>{mover}));
    ASSERT_EQ(mover->bumps.size(), 1u);
    EXPECT_EQ(mover->bumps[0], (std::vector<GameObject*>{other}));
    EXPECT_TRUE(mover->touchedBy.empty()) << "the mover's own touch is not called";

    // Not solid: ignored; pass-through: touched, not pushed; a mover that does not push.
    other->flags |= NotSolid;
    // The second Kobold at x 10 overlaps the first mover, which is still solid at this point, so
    // the step reports a push.
    NamedCreature* m2 = named("Kobold", v3(10, 0));
    EXPECT_EQ(step(m2, 0, 0) & MovePushed, MovePushed) << "the first mover is there";
    // The first mover becomes not solid, so it is ignored; m2 refuses to be pushed out; the Gnoll
    // becomes pass-through, so it is touched rather than pushed.
    mover->flags |= NotSolid;
    m2->flags |= NotPushedOut;
    other->flags = (other->flags & ~uint32_t(NotSolid)) | PassThrough;
    const Vec3 before = m2->position;
    other->touchedBy.clear();
    // MovePushed is still reported even though NotPushedOut keeps m2's x unchanged and the
    // pass-through Gnoll gets one touch.
    EXPECT_EQ(step(m2, 0, 0), MovePushed | MoveLanded);
    EXPECT_EQ(m2->position.x, before.x);
    EXPECT_EQ(other->touchedBy.size(), 1u);
}

TEST_F(MovementTest, TopsAreStoodOnBelowFiveUnits) {
    for (auto [top, stands] : {std::pair{4.0f, true}, std::pair{6.0f, false}}) {
        SCOPED_TRACE(top);
        // Each pass clears every object, so the previous crate and creature cannot take part in
        // this pass.
        destroyAllObjects();
        LoggedObject* crate = make(v3(20, 0));
        crate->flags |= HasTop;
        crate->height = top;
        NamedCreature* c = named("Kobold", v3(0, 0));
        // The crate at x 20 overlaps the Kobold; with a top of 4 (below 5) the Kobold climbs onto
        // it at its original x, and with a top of 6 it is pushed sideways to x -28 instead.
        const int bits = step(c, 0, 0);
        if (stands) {
            EXPECT_EQ(c->position.z, top);
            EXPECT_EQ(c->position.x, 0.0f);
            EXPECT_EQ(bits, MoveLanded) << "standing on it is no touch";
            EXPECT_TRUE(crate->touched.empty());
        } else {
            EXPECT_EQ(c->position.z, 0.0f);
            EXPECT_NEAR(c->position.x, -28.0f, 1e-3f);
            EXPECT_EQ(bits, MovePushed | MoveLanded);
        }
    }
    // Heights that do not overlap: nothing at all.
    destroyAllObjects();
    // The crate sits at z 80, so its height range misses the creature's and it produces neither a
    // push nor a touch.
    LoggedObject* high = make(v3(20, 0, 80));
    high->flags |= HasTop;
    NamedCreature* c = named("Kobold", v3(0, 0));
    EXPECT_EQ(step(c, 0, 0), MoveLanded);
    EXPECT_TRUE(high->touched.empty());
}

// A step of 1200 / 60 = 20 units from x 60 runs into the wall, so the step must report
// MoveHitWorld, call hitWall once with a normal pointing back along -x, and stop short of x 77.
TEST_F(MovementTest, AWallCallsHitWallWithTheContact) {
    world->addWall({-1, 0, 100});
    NamedCreature* c = named("Kobold", v3(60, 0));
    const int bits = step(c, 1200, 0);
    EXPECT_EQ(bits & MoveHitWorld, MoveHitWorld);
    EXPECT_EQ(c->wallHits, 1);
    EXPECT_LT(c->lastNormal.x, 0.0f);
    EXPECT_LT(c->position.x, 100.0f - 23.0f);
}

// With heading 0, each frame at scale 1 moves the creature speed / 60 along +x (100 / 60 on the
// first frame), lowers the speed by 2 and emits two dust particles.
TEST_F(MovementTest, KnockBackRunsDownInFiftyFramesWithDust) {
    ParticleStore store;
    NamedCreature* c = named("Kobold", v3(0, 0));
    c->knockbackSpeed = 100;
    c->knockbackHeading = 0;
    const int dust = knockbackDustEmitter.liveCount;
    c->applyKnockback(1.0f);
    EXPECT_NEAR(c->position.x, 100.0f / 60.0f, 1e-4f);
    EXPECT_EQ(c->knockbackSpeed, 98.0f);
    EXPECT_EQ(knockbackDustEmitter.liveCount - dust, 2);
    int frames = 1;
    // From a speed of 100, dropping by 2 per frame needs 100 / 2 = 50 frames, counting the first
    // call made above.
    while (c->knockbackSpeed > 0) {
        c->applyKnockback(1.0f);
        ++frames;
    }
    EXPECT_EQ(frames, 50);
    const float x = c->position.x;
    c->applyKnockback(1.0f);
    EXPECT_EQ(c->position.x, x) << "spent";
    // No push at scale 0, nor while hidden.
    c->knockbackSpeed = 50;
    c->applyKnockback(0.0f);
    c->flags |= Hidden;
    c->applyKnockback(1.0f);
    EXPECT_EQ(c->position.x, x);
    EXPECT_EQ(c->knockbackSpeed, 50.0f);
    // A tiny radius still places its dust (the remainder divides by at least 1).
    c->flags &= ~uint32_t(Hidden);
    // Even with a radius of 0.5 the knock-back still runs, and the speed drops from 50 to 48.
    c->radius = 0.5f;
    c->applyKnockback(1.0f);
    EXPECT_EQ(c->knockbackSpeed, 48.0f);
}

TEST_F(MovementTest, WadingSplashesOnceAndStirsTheWater) {
    LumpBuilder fx;
    // The splash cue is registered in fx.lmp under its name, so that playing() can find it once
    // wading starts.
    fx.add("foly_wtrsplash_sml1.anm", buildAnmCue(AnmCueDesc{}));
    writeLump("fx.lmp", fx);
    world->addWater({-500, -500, -100, 500, 500, 100});
    NamedCreature* c = named("Kobold", v3(0, 0));
    // Each push at the water's centre raises the velocities.
    int stirred = 0;
    int64_t last = waterVelocitySum();
    auto stirCount = [&] {
        const int64_t now = waterVelocitySum();
        if (now != last) ++stirred;
        last = now;
        return stirred;
    };
    // Only on the frame of 8 does the wade start.
    for (gameTick = 1; ((uint32_t(c->aiSerial) ^ uint32_t(gameTick)) & 7) != 0; ++gameTick) {
        step(c, 0, 0);
        EXPECT_EQ(c->wading, 0);
    }
    // On the matching tick, wading turns on, the water is stirred exactly once, and the small
    // splash plays with this creature as its owner.
    step(c, 0, 0);
    EXPECT_EQ(c->wading, 1);
    EXPECT_EQ(stirCount(), 1);
    const auto splash = playing({"foly_wtrsplash_sml1.anm"});
    ASSERT_EQ(splash.size(), 1u);
    EXPECT_EQ(splash[0].second, c);
    // Standing in it: a stir every 16th tick; walking: every step. No second splash.
    c->moveSpeed = 0;
    int stirs = 0;
    for (int i = 0; i < 32; ++i) {
        ++gameTick;
        const int before = stirCount();
        step(c, 0, 0);
        stirs += stirCount() - before;
    }
    EXPECT_EQ(stirs, 2);
    // With a move speed, the very next step stirs again, but the splash still plays only once.
    c->moveSpeed = 50;
    ++gameTick;
    const int before = stirCount();
    step(c, 0, 0);
    EXPECT_EQ(stirCount(), before + 1);
    EXPECT_EQ(playing({"foly_wtrsplash_sml1.anm"}).size(), 1u);
    // Out of the water: the wade ends at the next stir.
    c->position.x = 600;
    ++gameTick;
    step(c, 0, 0);
    EXPECT_EQ(c->wading, 0);
}

TEST_F(MovementTest, FreezeSlowsAndStopsTheAnimation) {
    AnmCueDesc desc;
    desc.length = 600;
    std::vector<uint8_t> clip = buildAnmCue(desc);
    ASSERT_TRUE(fixUpAnimation(clip.data(), clip.size()));
    NamedCreature* c = named("Kobold", v3(0, 0));
    pushAnimationInstant(c->anim, clip.data(), kAnimLoop);
    // Advancing by 4: freeze 0 advances the full 4, freeze 30 advances half, freeze 60 does not
    // advance, and freeze 61 advances the full 4 again.
    for (auto [level, advanced] : {std::pair{0, 4.0f}, std::pair{30, 2.0f}, std::pair{60, 0.0f},
                                   std::pair{61, 4.0f}}) {
        c->freezeLevel = uint8_t(level);
        const float before = c->anim.channels[0].time;
        c->advanceAnimation(4.0f);
        EXPECT_FLOAT_EQ(c->anim.channels[0].time - before, advanced) << "freeze " << level;
    }
    // The animation channel points into clip's bytes, so the creature must be deleted while the
    // vector still exists.
    delete c; // before its clip goes
}

} // namespace
