// Sweeps through the world and the objects, and shadow samples, on builder worlds.
#include "tests/objects/object_fixture.h"

#include "objects/object_sweeps.h"
#include "world/world_sweeps.h"
#include "tests/support/current_world.h"
#include "world/world_block.h"

#include <cmath>
#include <limits>

using namespace testsupport;

namespace {

class SweepTest : public ObjectTest {
protected:
    void TearDown() override {
        world.unload();
        ObjectTest::TearDown();
    }
    void load(const WorldBuilder& b) { ASSERT_TRUE(world.load(b)); }
    // A floor at 0 over [0, 480) with a line of samples at x = 200 (column 50) carrying the
    // wall bits; the tile holds walls when `holdsWalls`.
    void floorWithWallLine(int wallBits, bool holdsWalls) {
        WorldBuilder b;
        WorldTile t = flatTile(0, 0, 480, 480, 0);
        for (int r = 0; r < t.rows; ++r) t.at(50, r) = heightSample(0, wallBits);
        t.flags = holdsWalls ? FloorTile::HoldsWalls : 0;
        b.addTile(t);
        load(b);
    }
    float sweep(Vec3 p, Vec3 d, float limit, int mask) { return sweepWorld(currentWorld, &p, &d, limit, mask); }
    CurrentWorld world;
};

TEST_F(SweepTest, DescendingRayMeetsTheFloor) {
    floorWithWallLine(0, false);
    Vec3 p = v3(20, 80, 10), d = v3(4, 0, -1);
    // One sample per multiple, falling 1 per sample: the ground (0) is above z at the 11th.
    EXPECT_EQ(sweepWorld(currentWorld, &p, &d, 100, 0), 11.0f);
    EXPECT_EQ(d.x, 1.0f);
    EXPECT_EQ(d.z, -1.0f);
    EXPECT_EQ(sweep(v3(20, 80, 10), v3(4, 0, -1), 10.5f, 0), -1.0f); // beyond the limit
    EXPECT_EQ(sweep(v3(20, 80, 10), v3(4, 0, -1), 12, 0), 11.0f);
}

// A gently sinking ray is marched to the field's last sample; one that stays above the top
// however far it sinks over the field passes, whatever the walls mask.
TEST_F(SweepTest, GentlySinkingRaysOverAFloor) {
    struct Case {
        float z, fall; // start height and fall per sample
        float expected;
    } cases[] = {
        {10.0f, 0.125f, 81.0f},    // under the floor (0) at sample 81
        {14.125f, 0.125f, 114.0f}, // under it at the field's last column (119, from column 5)
        {14.25f, 0.125f, -1.0f},   // at the floor there: not under it
        {40.0f, 0.125f, -1.0f},    // far above to the end
        {0.5f, 1.0f / 1024, -1.0f},      // just above to the end
        {0.0625f, 1.0f / 1024, 65.0f},   // under it after 65 samples
    };
    floorWithWallLine(0, false);
    for (const Case& c : cases)
        for (int mask : {0, 3})
            EXPECT_EQ(sweep(v3(20, 80, c.z), v3(4, 0, -c.fall), 1000, mask), c.expected) << c.z << " " << mask;
}

TEST_F(SweepTest, TooLittleHorizontalMotionIsNoSweep) {
    floorWithWallLine(0, false);
    EXPECT_EQ(sweep(v3(20, 80, 10), v3(0.039f, 0, -1), 1000, 0), -1.0f);
    EXPECT_EQ(sweep(v3(20, 80, 10), v3(0, 0, -100), 1000, 0), -1.0f); // straight down
    EXPECT_GT(sweep(v3(20, 80, 10), v3(0.05f, 0, -1), 1000, 0), 0.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(sweep(v3(20, 80, 10), v3(nan, 0, 0), 1000, 0), -1.0f);
    EXPECT_EQ(sweep(v3(nan, 80, 10), v3(4, 0, -1), 1000, 0), -1.0f);
    EXPECT_EQ(sweep(v3(20, 80, 10), v3(4, 0, -1), nan, 0), -1.0f);
}

TEST_F(SweepTest, RisingRayAboveATileMissesUnlessMaskedWallsApply) {
    struct Case {
        bool holdsWalls;
        int mask;
        bool hits;
    } cases[] = {{false, 0, false}, {false, 1, false}, {true, 0, false}, {true, 1, true}, {true, 2, false}};
    for (const Case& c : cases) {
        floorWithWallLine(1, c.holdsWalls);
        const float t = sweep(v3(20, 80, 5), v3(4, 0, 0.1f), 1000, c.mask);
        if (c.hits)
            EXPECT_EQ(t, 45.0f) << c.holdsWalls << c.mask; // column 50 from column 5
        else
            EXPECT_EQ(t, -1.0f) << c.holdsWalls << c.mask;
    }
}

TEST_F(SweepTest, AMaskedWallBitStopsAtAnyHeight) {
    floorWithWallLine(4, true);
    EXPECT_EQ(sweep(v3(20, 80, 30000), v3(4, 0, 0), 1000, 4), 45.0f);
    EXPECT_EQ(sweep(v3(20, 80, 30000), v3(4, 0, 0), 1000, 3), -1.0f);
    EXPECT_EQ(sweep(v3(20, 80, 30000), v3(4, 0, 0), 44, 4), -1.0f); // beyond the limit
}

TEST_F(SweepTest, FarTilesAreReachedStepByStep) {
    WorldBuilder b;
    b.addTile(flatTile(0, 0, 160, 160, 0));
    b.addTile(flatTile(1000, 0, 1160, 160, 50));
    load(b);
    Vec3 p = v3(0, 80, 10), d = v3(1, 0, 0);
    EXPECT_NEAR(sweepWorld(currentWorld, &p, &d, 2000, 0), 1000.0f, 0.01f);
    EXPECT_EQ(p.x, 960.0f); // the start of the 240-unit step that found it
    // From far outside every tile the empty steps are skipped, with the same answer.
    p = v3(-1e6f, 80, 10), d = v3(1, 0, 0);
    EXPECT_NEAR(sweepWorld(currentWorld, &p, &d, 1e7f, 0), 1001000.0f, 100.0f);
    p = v3(-1e6f, 80, 10), d = v3(-1, 0, 0);
    EXPECT_EQ(sweepWorld(currentWorld, &p, &d, 1e30f, 0), -1.0f);
    p = v3(0, 80, 10), d = v3(1, 0, 0);
    EXPECT_EQ(sweepWorld(currentWorld, &p, &d, std::numeric_limits<float>::infinity(), 0) > 0, true);
}

TEST_F(SweepTest, ObjectsAreReportedOnlyBeforeTheWorldHit) {
    floorWithWallLine(1, true); // the wall at x = 200: t = 180 for a unit direction
    LoggedObject* before = make(v3(150, 100));
    LoggedObject* behind = make(v3(230, 100));
    const Vec3 p = v3(20, 100, 10);
    GameObject* hit = nullptr;
    Vec3 d = v3(1, 0, 0);
    EXPECT_NEAR(sweepWorldAndObjects(currentWorld, &p, &d, 1000, nullptr, &hit, 1), 150 - 20 - 24, 0.01f);
    EXPECT_EQ(hit, before);
    EXPECT_EQ(d.x, 240.0f); // the object step
    // Passed over: the ignored one, and objects not solid or not swept.
    for (uint32_t flag : {0u, uint32_t(NotSolid), uint32_t(NotSwept)}) {
        before->flags = flag;
        d = v3(1, 0, 0);
        const float t = sweepWorldAndObjects(currentWorld, &p, &d, 1000, flag ? nullptr : before, &hit, 1);
        EXPECT_NEAR(t, 180.0f, 0.01f);
        EXPECT_EQ(hit, nullptr);
    }
    (void)behind;
}

TEST_F(SweepTest, AnObjectAtTheStartIsNotReported) {
    floorWithWallLine(0, false);
    make(v3(25, 100));
    const Vec3 p = v3(20, 100, 10);
    GameObject* hit = reinterpret_cast<GameObject*>(1);
    Vec3 d = v3(1, 0, 0);
    EXPECT_EQ(sweepWorldAndObjects(currentWorld, &p, &d, 100, nullptr, &hit, 0), -1.0f);
    EXPECT_EQ(hit, nullptr);
    // With nothing in the world, a reported object gives its distance.
    LoggedObject* ahead = make(v3(100, 100));
    d = v3(1, 0, 0);
    EXPECT_NEAR(sweepWorldAndObjects(currentWorld, &p, &d, 100, nullptr, &hit, 0), 56.0f, 0.01f);
    EXPECT_EQ(hit, ahead);
    d = v3(1, 0, 0);
    EXPECT_EQ(sweepWorldAndObjects(currentWorld, &p, &d, 50, nullptr, &hit, 0), -1.0f); // past the limit
    d = v3(1, 0, 0);
    EXPECT_EQ(sweepWorldAndObjects(currentWorld, &p, &d, 0, nullptr, &hit, 0), -1.0f);
}

class ShadowTest : public SweepTest {
protected:
    float shade(float column, float row) {
        const Vec3 p = v3(column * 12, row * 12);
        return sampleShadowGrid(&p);
    }
};

TEST_F(ShadowTest, WeightsOfTheNineCellsAround) {
    WorldBuilder b;
    b.shadow(0, 0, 32, 32);
    b.shadowLit(10, 10);
    load(b);
    EXPECT_EQ(shade(10.5f, 10.5f), 0.25f); // only the centre: weight 1
    b.shadowLit(11, 10);
    load(b);
    EXPECT_FLOAT_EQ(shade(10.5f, 10.5f), 1.5f * 0.25f);
    EXPECT_FLOAT_EQ(shade(10.75f, 10.5f), 1.75f * 0.25f);
}

TEST_F(ShadowTest, AllLitNoneLitAndTheEdges) {
    WorldBuilder b;
    b.shadow(0, 0, 32, 32, true);
    load(b);
    EXPECT_EQ(shade(10.3f, 20.6f), 1.0f);
    b.shadow(0, 0, 32, 32, false);
    load(b);
    struct Case {
        float column, row, light;
    } cases[] = {{0.5f, 10.5f, 1}, {1.5f, 10.5f, 0.25f}, {29.5f, 10.5f, 0.25f}, {30.5f, 10.5f, 1},
                 {31.5f, 10.5f, 1}, {10.5f, 0.5f, 1}, {10.5f, 30.5f, 1}, {-40, 10.5f, 1}, {1e30f, 5, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(shade(c.column, c.row), c.light) << c.column << "," << c.row;
    const Vec3 nan = v3(std::numeric_limits<float>::quiet_NaN(), 0);
    EXPECT_EQ(sampleShadowGrid(&nan), 1.0f);
}

} // namespace
