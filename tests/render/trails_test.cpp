// Trails and lightning bolts: ageing on the particle clock, held trails, the strips drawn,
// bolt paths by depth (the depth kept within the 64 nodes), expiry, the pause, the pool
// limits and the game's random sequence left alone.
#include "render/view.h"
#include "engine/engine_state.h"
#include "engine/math/gamerandom.h"
#include "play/pause.h"
#include "play/front_end_state.h"
#include "game/play_tasks.h"
#include "play/play_state.h"
#include "render/particles.h"
#include "render/render_hooks.h"
#include "render/renderer.h"
#include "render/trails.h"
#include "tests/render/effect_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using rendertest::EffectLog;

// Trails, bolts and their clocks are global state, so each test resets them here and again in
// TearDown.
class Trails : public ::testing::Test {
protected:
    void SetUp() override {
        frontEndBusy = 0;
        menuPaused = 0;
        // Without this hook, the pause test further down could not see menuPaused.
        gamePausedHook = isGamePaused; // as the game's start-up installs it
        resetTrailsAndBolts();
        particleClock = 0;
        // Bolt expiries are counted from tick 1000, which is where the 1010 in the expiry test
        // comes from.
        gameTick = 1000;
        frameCounter = 0;
        // An identity camera with the plain projection puts a world point straight into
        // projection, and the strip test's screen numbers rest on that.
        cameraMatrix = Matrix43{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};
        viewProjection = projectionMatrix;
    }
    void TearDown() override {
        resetTrailsAndBolts();
        menuPaused = 0;
        gamePausedHook = nullptr;
        particleClock = 0;
    }
    // Each updateParticles call moves particleClock on by one, so ticks(10) lands at clock 10.
    void ticks(int n) {
        for (int i = 0; i < n; ++i) updateParticles();
    }
    // Walks the ring from tail to head, wrapping at kTrailRingSize; when tail equals head the
    // result is empty.
    std::vector<TrailPoint> points(const TrailRibbon& t) {
        std::vector<TrailPoint> out;
        for (int i = t.tail; i != t.head; i = (i + 1) % kTrailRingSize) out.push_back(t.points[i]);
        return out;
    }
    static int activeTrails() {
        int n = 0;
        for (const TrailRibbon& t : trailRibbons) n += t.active;
        return n;
    }
};

// A lifetime of 0.5 gives 30 ticks, and the width of 40 is stored as 10. A point stamped s is
// still there at clock s + 31 and is gone at s + 32.
TEST_F(Trails, APointGoesOnceTheClockPassesItsStampPlusTheLifetime) {
    TrailRibbon* t = createTrail(Vec3{0, 0, 100}, 1, 40, 0.5f, 0, 255, 255, 255, 128);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->lifetime, 30);
    EXPECT_FLOAT_EQ(t->inverseLifetime, 1.0f / 30.0f);
    EXPECT_EQ(t->width, 10);
    ticks(10);
    addTrailPoint(t, Vec3{10, 0, 100}); // added at clock 10
    ticks(21);                          // clock 31: the first point (clock 0) still there
    EXPECT_EQ(trailPointCount(*t), 2);
    ticks(1); // clock 32 passes 0 + 31
    EXPECT_EQ(trailPointCount(*t), 1);
    ticks(9); // clock 41
    EXPECT_EQ(trailPointCount(*t), 1);
    ticks(1);
    EXPECT_EQ(trailPointCount(*t), 0);
    EXPECT_EQ(t->active, 0) << "a trail without points ends";
}

// The creation point plus points 1 to 126 fill the ring to 127, so each later point is dropped and
// the last x stays 126. Being held, the trail ages nothing, even after 500 ticks.
TEST_F(Trails, AHeldTrailKeepsItsPointsAndAFullRingDropsNewOnes) {
    TrailRibbon* t = createTrail(Vec3{0, 0, 0}, 0, 8, 0.1f, kTrailHeld, 1, 2, 3, 4);
    for (int i = 1; i < 200; ++i) addTrailPoint(t, Vec3{float(i), 0, 0});
    EXPECT_EQ(trailPointCount(*t), 127);
    EXPECT_FLOAT_EQ(points(*t).back().x, 126.0f);
    ticks(500);
    EXPECT_EQ(trailPointCount(*t), 127);
    EXPECT_EQ(t->active, 1);
    addTrailPoint(nullptr, Vec3{}); // nothing
}

// Both 0.001 and NaN clamp up to one tick, and texture row 7 clamps down to 2.
TEST_F(Trails, ALifetimeUnderOneTickIsOneTick) {
    TrailRibbon* t = createTrail(Vec3{}, 0, 8, 0.001f, 0, 1, 1, 1, 1);
    EXPECT_EQ(t->lifetime, 1);
    EXPECT_FLOAT_EQ(t->inverseLifetime, 1.0f);
    TrailRibbon* n = createTrail(Vec3{}, 7, 8, NAN, 0, 1, 1, 1, 1);
    EXPECT_EQ(n->lifetime, 1);
    EXPECT_EQ(n->textureRow, 2) << "rows beyond the texture's three are the last";
}

// The clock wraps from 0x7FFF to 0: 0x7FF0 plus 31 ticks gives 15. The point stamped at 0x7FF0
// still goes after exactly 32 ticks, as it would without a wrap.
TEST_F(Trails, TheClockWrapKeepsStampAges) {
    particleClock = 0x7FF0;
    TrailRibbon* t = createTrail(Vec3{}, 0, 8, 0.5f, 0, 1, 1, 1, 1);
    ticks(31); // clock 0x7FFF + 15 wraps to 15 after 16 ticks
    EXPECT_EQ(particleClock, 15);
    EXPECT_EQ(trailPointCount(*t), 1);
    ticks(1);
    EXPECT_EQ(trailPointCount(*t), 0);
}

// The two-point trail has only one further point and is not drawn; the three-point one gives one
// strip with two vertices for each of its two further points.
TEST_F(Trails, EachDrawableTrailIsOneStripOfTwoVerticesPerFurtherPoint) {
    testsupport::TestDevice device(false, 4u << 20);
    TrailRibbon* two = createTrail(Vec3{0, 0, 100}, 0, 40, 1.0f, 0, 255, 0, 0, 128);
    addTrailPoint(two, Vec3{10, 0, 100});
    TrailRibbon* three = createTrail(Vec3{0, 0, 100}, 2, 40, 1.0f, 0, 0, 255, 0, 64);
    addTrailPoint(three, Vec3{0, 10, 100});
    addTrailPoint(three, Vec3{0, 20, 200});
    EffectLog log(device);
    drawTrailsAndBolts();
    const auto prims = log.primitives();
    ASSERT_EQ(prims.size(), 1u) << "the 2-point trail is kept but not drawn";
    EXPECT_EQ(two->active, 1);
    EXPECT_EQ(prims[0].type, 6u);
    ASSERT_EQ(prims[0].vertices.size(), 4u);
    // Colour: red, green, blue / 255, alpha / 128.
    EXPECT_FLOAT_EQ(prims[0].vertices[0].colour[1], 1.0f);
    EXPECT_FLOAT_EQ(prims[0].vertices[0].colour[3], 0.5f);
    // The second point: screen (0, 49.6) from the tail's (0, 0); a vertical step of 49.6,
    // so k = 10 x 40 / 100 / 49.6 and the ribbon spreads along x.
    const float sy = 496.0f * 10.0f / 100.0f, k = 10.0f * 40.0f / 100.0f / sy;
    const auto& v = prims[0].vertices;
    EXPECT_NEAR(v[0].position[0], -k * sy, 1e-3f);
    EXPECT_NEAR(v[0].position[1], sy, 1e-3f);
    EXPECT_NEAR(v[1].position[0], k * sy, 1e-3f);
    const float depth = (1.0013351f * 100.0f - 4.0053406f) / 100.0f * 16776960.0f;
    EXPECT_NEAR(v[0].position[2], depth, 2.0f);
    // u runs from 1 down by the inverse lifetime; v spans the third row (no trail image here).
    EXPECT_FLOAT_EQ(v[0].uv[0], 1.0f);
    // A lifetime of 1.0 is 60 ticks, so u steps down by 1/60 for each point.
    EXPECT_FLOAT_EQ(v[2].uv[0], 1.0f - 1.0f / 60.0f);
    // Texture row 2 of three spans v from 2/3 to 1.
    EXPECT_FLOAT_EQ(v[0].uv[1], 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(v[1].uv[1], 1.0f);
    // The colour gives full as 1.0: every vertex tells the flat shader not to double it.
    for (const auto& vertex : v) EXPECT_EQ(vertex.uv[2], kFlatColourAsGiven);
    // Additive blending, depth writes off.
    EXPECT_EQ(log.renderStates(63), std::vector<uint32_t>{1});
    EXPECT_EQ(log.renderStates(64), std::vector<uint32_t>{0});
}

// Each case expects 2^(depth+1) - 1 points: 5 gives 63 and 4 gives 31. Depth 9 is held to
// kBoltMaxDepth and gives 63, while 0 and -3 give 1.
TEST_F(Trails, BoltPathsHoldTwoToTheDepthPlusOneLessOnePoints) {
    for (const auto& [depth, expected] : {std::pair{5, 63}, {4, 31}, {0, 1}, {9, 63}, {-3, 1}}) {
        SCOPED_TRACE(depth);
        resetTrailsAndBolts();
        LightningBolt* b = createLightningBolt(Vec3{0, 0, 100}, Vec3{100, 0, 100}, 16, depth, 5, 4);
        ASSERT_NE(b, nullptr);
        EXPECT_LE(b->depth, kBoltMaxDepth);
        drawTrailsAndBolts();
        // frameCounter's parity picks which trail is drawn, and the other one is left empty.
        const TrailRibbon* drawn = (frameCounter & 1) ? b->oddTrail : b->evenTrail;
        const TrailRibbon* other = (frameCounter & 1) ? b->evenTrail : b->oddTrail;
        EXPECT_EQ(trailPointCount(*drawn), expected);
        EXPECT_EQ(trailPointCount(*other), 0);
        // Alternates the parity so that both trails take their turn.
        ++frameCounter;
    }
}

// At the expiry tick itself the bolt is still active. An update moves the expiry to the current
// tick plus 2 (1012), sets alpha and stores a quarter of the width (360 becomes 90).
TEST_F(Trails, ABoltEndsWithItsTrailsOnceTheTickPassesItsExpiry) {
    LightningBolt* b = createLightningBolt(Vec3{0, 0, 100}, Vec3{50, 0, 100}, 16, 4, 5, 4);
    EXPECT_EQ(b->expiryTick, 1010);
    TrailRibbon* odd = b->oddTrail;
    gameTick = 1010;
    drawTrailsAndBolts();
    EXPECT_EQ(b->active, 1);
    updateLightningBolt(b, Vec3{0, 0, 100}, Vec3{60, 0, 100}, 50, 360);
    EXPECT_EQ(b->expiryTick, 1012);
    EXPECT_EQ(odd->alpha, 50);
    EXPECT_EQ(odd->width, 90) << "a width argument like the creation's: a quarter is kept";
    EXPECT_EQ(b->evenTrail->width, 90);
    updateLightningBolt(b, Vec3{}, Vec3{}, 60, -1);
    EXPECT_EQ(odd->width, 90) << "a negative width keeps the width";
    // 1013 is past the expiry of 1012, so drawing releases the bolt and both of its trails.
    gameTick = 1013;
    drawTrailsAndBolts();
    EXPECT_EQ(b->active, 0);
    EXPECT_EQ(odd->active, 0);
    EXPECT_EQ(activeTrails(), 0);
    updateLightningBolt(b, Vec3{}, Vec3{}, 60, 1); // an ended bolt is left alone
    EXPECT_EQ(b->expiryTick, 1012);
    updateLightningBolt(nullptr, Vec3{}, Vec3{}, 60, 1);
}

// Each reference packs the record's serial in the high 32 bits and its index in the low bits, as
// the hand-built reference at the end shows.
TEST_F(Trails, ATrailReferenceNamesOnlyTheTrailItWasMadeFor) {
    EXPECT_EQ(resolveTrailRef(TrailRef::None), nullptr);
    EXPECT_EQ(trailRefOf(nullptr), TrailRef::None);
    TrailRibbon* t = createTrail(Vec3{0, 0, 100}, 1, 40, 0.1f, 0, 255, 255, 255, 128);
    const TrailRef ref = trailRefOf(t);
    EXPECT_EQ(resolveTrailRef(ref), t);
    // Its points age out: the trail goes, and made again for another owner it stays theirs.
    ticks(10);
    EXPECT_EQ(t->active, 0);
    EXPECT_EQ(resolveTrailRef(ref), nullptr);
    TrailRibbon* again = createTrail(Vec3{0, 0, 100}, 1, 40, 0.1f, 0, 255, 255, 255, 128);
    ASSERT_EQ(again, t) << "the first free record";
    EXPECT_EQ(resolveTrailRef(ref), nullptr);
    EXPECT_EQ(resolveTrailRef(trailRefOf(again)), again);
    // An index equal to kTrailCount lies past the table, so it resolves to nothing.
    EXPECT_EQ(resolveTrailRef(TrailRef((uint64_t(again->serial) << 32) | uint64_t(kTrailCount))), nullptr);
}

TEST_F(Trails, ABoltReferenceNamesOnlyTheBoltItWasMadeFor) {
    EXPECT_EQ(resolveBoltRef(BoltRef::None), nullptr);
    EXPECT_EQ(boltRefOf(nullptr), BoltRef::None);
    LightningBolt* b = createLightningBolt(Vec3{0, 0, 100}, Vec3{50, 0, 100}, 16, 4, 5, 4);
    const BoltRef ref = boltRefOf(b);
    EXPECT_NE(ref, BoltRef::None);
    EXPECT_EQ(resolveBoltRef(ref), b);
    // Past its expiry it counts as gone even before a draw releases it.
    gameTick = 1011;
    EXPECT_EQ(b->active, 1);
    EXPECT_EQ(resolveBoltRef(ref), nullptr);
    drawTrailsAndBolts();
    EXPECT_EQ(b->active, 0);
    // The record taken again by another owner: the old reference stays empty.
    LightningBolt* again = createLightningBolt(Vec3{0, 0, 100}, Vec3{50, 0, 100}, 16, 4, 5, 4);
    ASSERT_EQ(again, b) << "the first free record";
    EXPECT_EQ(resolveBoltRef(ref), nullptr);
    EXPECT_EQ(resolveBoltRef(boltRefOf(again)), again);
    // A damaged reference (index past the table) names nothing.
    EXPECT_EQ(resolveBoltRef(BoltRef((uint64_t(again->serial) << 32) | 20u)), nullptr);
}

// menuPaused reaches the bolts through gamePausedHook.
TEST_F(Trails, PausedABoltKeepsItsShapeAndDrawingLeavesTheGameSequence) {
    LightningBolt* b = createLightningBolt(Vec3{0, 0, 100}, Vec3{100, 30, 100}, 16, 5, 8, 6);
    gameSeed = 777;
    auto shape = [&] {
        drawTrailsAndBolts();
        // Adding two keeps the parity, so each call compares the same trail.
        frameCounter += 2; // the same trail each time
        return points((frameCounter & 1) ? *b->oddTrail : *b->evenTrail);
    };
    auto same = [](const std::vector<TrailPoint>& a, const std::vector<TrailPoint>& c) {
        if (a.size() != c.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].x != c[i].x || a[i].y != c[i].y || a[i].z != c[i].z) return false;
        return true;
    };
    menuPaused = 1;
    const auto first = shape();
    EXPECT_TRUE(same(first, shape()));
    EXPECT_TRUE(same(first, shape()));
    menuPaused = 0;
    std::vector<TrailPoint> moved;
    for (int i = 0; i < 10; ++i) moved = shape(); // the wander drifts the nodes
    EXPECT_FALSE(same(first, moved));
    // Drawing wanders the bolts without advancing gameSeed.
    EXPECT_EQ(gameSeed, 777u);
}

// A bolt needs two free trails; if only one is free, it is released again.
TEST_F(Trails, WithAllTrailsTakenNoBoltIsMade) {
    for (int i = 0; i < kTrailCount; ++i) ASSERT_NE(createTrail(Vec3{}, 0, 4, 1, 0, 1, 1, 1, 1), nullptr);
    EXPECT_EQ(createTrail(Vec3{}, 0, 4, 1, 0, 1, 1, 1, 1), nullptr);
    EXPECT_EQ(createLightningBolt(Vec3{}, Vec3{1, 0, 0}, 4, 4, 1, 1), nullptr);
    for (const LightningBolt& b : lightningBolts) EXPECT_EQ(b.active, 0);
    // One trail free is not enough either: it is given back.
    trailRibbons[5].active = 0;
    EXPECT_EQ(createLightningBolt(Vec3{}, Vec3{1, 0, 0}, 4, 4, 1, 1), nullptr);
    EXPECT_EQ(trailRibbons[5].active, 0);
    trailRibbons[9].active = 0;
    LightningBolt* b = createLightningBolt(Vec3{}, Vec3{1, 0, 0}, 4, 4, 1, 1);
    ASSERT_NE(b, nullptr);
    // The lower free index becomes oddTrail and the higher one evenTrail.
    EXPECT_EQ(b->oddTrail, &trailRibbons[5]);
    EXPECT_EQ(b->evenTrail, &trailRibbons[9]);
}

// Each bolt takes two trails, so a full bolt table holds 2 x kBoltCount trails.
TEST_F(Trails, TwentyBoltsAtMost) {
    for (int i = 0; i < kBoltCount; ++i)
        ASSERT_NE(createLightningBolt(Vec3{}, Vec3{1, 0, 0}, 4, 5, 1, 1), nullptr) << i;
    EXPECT_EQ(createLightningBolt(Vec3{}, Vec3{1, 0, 0}, 4, 5, 1, 1), nullptr);
    EXPECT_EQ(activeTrails(), 2 * kBoltCount);
}

} // namespace
