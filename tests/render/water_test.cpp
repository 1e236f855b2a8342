// The water renderer: patches taken least recently drawn first and freed after 300 undrawn
// ticks, drops, pushes, seeded edges, the queries, bad values, and the drawing's commands.
#include "engine/block_heap.h"
#include "engine/math/gamerandom.h"
#include "level/level_params.h"
#include "play/pause.h"
#include "play/play_state.h"
#include "render/render_commands.h"
#include "render/water.h"
#include "tests/render/drawn_model.h"
#include "tests/support/current_world.h"
#include "tests/support/world_builder.h"
#include "world/world_block.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace testsupport;

namespace {

// Fixture for the water tests. Each test gets its own block heap arena and starts from tick 0,
// unpaused, with a zero drop countdown and default water parameters. TearDown undoes the setup and
// puts back the heap that was current before.
class WaterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The global heap is saved here and restored in TearDown, so the arena below only serves
        // this one test.
        savedHeap = blockHeap;
        // 2^17 zeroed 64-bit words give a 1 MiB arena (131072 × 8 = 1048576 bytes).
        arena.assign(size_t(1) << 17, 0);
        // initBlockHeap is given the size in bytes, not in words, hence the multiply by
        // sizeof(uint64_t).
        initBlockHeap(arena.data(), int32_t(arena.size() * sizeof(uint64_t)));
        gameTick = 0;
        settleFrames = 0;
        setMenuPaused(0);
        dropCountdown = 0;
        currentWater = WaterParams{};
        currentWater.dropInterval = 1000000; // no drops unless a test wants them
    }
    void TearDown() override {
        // The world is unloaded before the pool is emptied, and the saved heap comes back only
        // after both are gone.
        world.unload();
        allocWaterPatches(0);
        blockHeap = savedHeap;
        currentWater = WaterParams{};
        dropCountdown = 0;
    }
    // A square water object `size` wide from (x, y), z 0..32, placed at its centre.
    int water(float x, float y, float size, int lowColumn = -1, uint16_t flags = 0) {
        // The box spans z 0..32, so a point is inside only when its z lies in that range; the
        // queries test relies on this.
        WorldObjectDesc o;
        o.kind = WorldObjectDesc::Water;
        o.boxMin[0] = x, o.boxMin[1] = y, o.boxMin[2] = 0;
        o.boxMax[0] = x + size, o.boxMax[1] = y + size, o.boxMax[2] = 32;
        // Positions are stored in quarter units as int16: with x 0 and size 384, the centre 192 is
        // stored as 768.
        o.position[0] = int16_t((x + size / 2) * 4);
        o.position[1] = int16_t((y + size / 2) * 4);
        // neighbours[0] holds the index of the low-column neighbour, or -1 when there is none (the
        // default).
        o.neighbours[0] = int16_t(lowColumn);
        o.flags = flags;
        return builder.addObject(o);
    }
    uint8_t* object(int i) { return world::objectAt(currentWorld, i); }
    // The object record's Data field is followed to the record the patch is looked up by. A
    // nullptr result means the object holds no patch right now.
    WaterPatch* patchOf(int i) { return waterPatchOf(world::follow(object(i) + WorldObjectRecord::Data)); }
    void draw(int i) { drawWaterObject(currentWorld, object(i)); }
    // The grid is stored row-major, kWaterGrid cells a row: i picks the row and j the column.
    static int16_t& velocity(WaterPatch* p, int i, int j) { return p->grid.velocities[i * kWaterGrid + j]; }

    BlockHeap savedHeap{};
    std::vector<uint64_t> arena;
    WorldBuilder builder;
    CurrentWorld world;
};

TEST_F(WaterTest, TheThirdObjectTakesThePatchOfTheOneDrawnLongestAgo) {
    // The objects are 500 apart but only 384 wide, so no two boxes overlap.
    for (int i = 0; i < 3; ++i) water(float(i) * 500, 0, 384);
    ASSERT_TRUE(world.load(builder));
    allocWaterPatches(2);
    ASSERT_EQ(waterPool.count, 2);
    // Object 0 is drawn at tick 0 and object 1 at tick 1. Object 2 then comes at tick 2, when the
    // pool is full, and takes the patch with the oldest lastDrawn, which is object 0's.
    draw(0);
    ++gameTick;
    draw(1);
    ++gameTick;
    WaterPatch* first = patchOf(0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(patchOf(1), nullptr);
    EXPECT_NE(first, patchOf(1));
    draw(2);
    EXPECT_EQ(patchOf(2), first);
    EXPECT_EQ(patchOf(0), nullptr) << "the loser's record forgets the patch";
    EXPECT_EQ(first->owner, object(2));
    EXPECT_EQ(waterPool.head, first);
    // The taken patch is stamped with the tick of the drawing that took it and moves to the head
    // of the pool's list.
    EXPECT_EQ(first->lastDrawn, 2);
    // Drawn again, object 1 keeps its patch and moves to the head.
    draw(1);
    EXPECT_EQ(waterPool.head, patchOf(1));
    EXPECT_EQ(waterPool.tail, first);
}

TEST_F(WaterTest, APushFallsOffQuadraticallyWithinItsRadius) {
    water(0, 0, 384); // k = 1/12: a radius of 30 is 2.5 cells
    ASSERT_TRUE(world.load(builder));
    allocWaterPatches(2);
    draw(0);
    WaterPatch* p = patchOf(0);
    const Vec3 centre{192, 192, 10};
    // The return value is the number of water objects the push found, not the number of cells it
    // changed.
    EXPECT_EQ(disturbWater(&centre, -1000.0f, 30.0f), 1);
    // g = -1000 / 6.25 = -160 per squared cell.
    // (Within 1: 32 / 384 is not exact in floats.)
    EXPECT_NEAR(velocity(p, 16, 16), -1000, 1);
    // Each cell gets -1000 + 160 × d2, where d2 is its squared cell distance from (16, 16): d2 1
    // gives -840, 2 gives -680, 4 gives -360 and 5 gives -200.
    EXPECT_NEAR(velocity(p, 17, 16), -840, 1);
    EXPECT_NEAR(velocity(p, 17, 17), -680, 1);
    EXPECT_NEAR(velocity(p, 18, 16), -360, 1);
    EXPECT_NEAR(velocity(p, 16, 14), -360, 1);
    EXPECT_NEAR(velocity(p, 18, 17), -200, 1);
    EXPECT_EQ(velocity(p, 18, 18), 0) << "d2 = 8 lies outside";
    int changed = 0;
    for (int i = 0; i < kWaterGrid; ++i)
        for (int j = 0; j < kWaterGrid; ++j)
            if (velocity(p, i, j) != 0) {
                ++changed;
                // Only cells with d2 up to 6.25 (2.5 squared) are touched; whole-number d2 values
                // there never exceed 6.
                EXPECT_LE((i - 16) * (i - 16) + (j - 16) * (j - 16), 6) << i << "," << j;
            }
    // The cells with d2 of 0, 1, 2, 4 and 5 number 1 + 4 + 4 + 4 + 8 = 21; no two squares sum to 3
    // or 6.
    EXPECT_EQ(changed, 21);
    // Water beside the box is not found.
    const Vec3 away{900, 192, 10};
    // x 900 lies past the box's max x of 384.
    EXPECT_EQ(disturbWater(&away, -1000.0f, 30.0f), 0);
}

TEST_F(WaterTest, TwoPatchesHalveTheDropPeriod) {
    water(0, 0, 384);
    water(500, 0, 384);
    ASSERT_TRUE(world.load(builder));
    allocWaterPatches(2);
    currentWater.dropStrength = 500.0f, currentWater.dropRadius = 3.0f;
    // Drops drawn in the steps of the given ticks (three numbers each).
    auto dropsOver = [&](int ticks) {
        int drops = 0;
        for (int t = 0; t < ticks; ++t) {
            uint32_t seed = gameSeed;
            stepWaterPatches();
            int draws = 0;
            while (seed != gameSeed && draws < 30) seed = GameRandom::step(seed), ++draws;
            drops += draws / 3;
            ++gameTick;
            // lastDrawn is refreshed every tick, so neither patch reaches the 300-tick limit and
            // gets freed during the count.
            for (int i = 0; i < 2; ++i)
                if (patchOf(i)) patchOf(i)->lastDrawn = gameTick;
        }
        return drops;
    };
    for (int32_t interval : {1, 0, -5}) { // an interval <= 0 counts as 1
        currentWater.dropInterval = interval;
        // The countdown is reset so each interval starts from the same state.
        dropCountdown = 0;
        draw(0);
        // With a single patch, one drop every two ticks gives 10 drops in 20 ticks.
        const int one = dropsOver(20);
        EXPECT_EQ(one, 10) << interval;
        draw(1);
        dropCountdown = 0;
        EXPECT_EQ(dropsOver(20), 2 * one) << interval;
        // Reloading gives records that hold no patch, so the next interval again starts with one
        // patch.
        world.unload();
        ASSERT_TRUE(world.load(builder));
    }
}

TEST_F(WaterTest, APatchUndrawnForThreeHundredTicksIsFreed) {
    water(0, 0, 384);
    ASSERT_TRUE(world.load(builder));
    allocWaterPatches(2);
    gameTick = 50;
    // Drawn at tick 50: tick 349 leaves it 299 ticks undrawn, and tick 350 makes it 300.
    draw(0);
    WaterPatch* p = patchOf(0);
    gameTick = 349;
    stepWaterPatches();
    EXPECT_EQ(patchOf(0), p);
    setMenuPaused(1);
    gameTick = 350;
    stepWaterPatches();
    // While paused the step does nothing, even though the limit has been reached.
    EXPECT_EQ(patchOf(0), p) << "nothing runs while paused";
    setMenuPaused(0);
    stepWaterPatches();
    EXPECT_EQ(patchOf(0), nullptr);
    // A freed patch also loses its owner, not just its place in the record.
    EXPECT_EQ(p->owner, nullptr);
}

TEST_F(WaterTest, ANewPatchSeedsItsEdgeFromItsLowColumnNeighbour) {
    water(0, 0, 384);
    water(0, 384, 384, 0); // its low-column neighbour is object 0
    ASSERT_TRUE(world.load(builder));
    allocWaterPatches(2);
    draw(0);
    WaterPatch* a = patchOf(0);
    // The neighbour's last column (31) gets 100 + i in row i, so each row's seeded value can be
    // told apart.
    for (int i = 0; i < kWaterGrid; ++i) a->grid.heights[i * kWaterGrid + 31] = int16_t(100 + i);
    draw(1);
    WaterPatch* b = patchOf(1);
    for (int i = 0; i < kWaterGrid; ++i) {
        EXPECT_EQ(b->grid.heights[i * kWaterGrid + 0], 100 + i);
        // Column 5: the neighbour's edge at weight 0.5, divided by at least 1.
        EXPECT_EQ(b->grid.heights[i * kWaterGrid + 5], (100 + i) / 2);
        // Columns from 10 onward are left at zero by the seeding.
        for (int j = 10; j < kWaterGrid; ++j) EXPECT_EQ(b->grid.heights[i * kWaterGrid + j], 0);
    }
    // The exchange: the new patch's column 0 follows the neighbour's column 30, the
    // neighbour's column 31 the new patch's column 1.
    a->grid.heights[5 * kWaterGrid + 30] = 77;
    b->grid.heights[5 * kWaterGrid + 1] = 55;
    ++gameTick;
    stepWaterPatches();
    EXPECT_EQ(b->grid.heights[5 * kWaterGrid + 0], a->grid.heights[5 * kWaterGrid + 30]);
    EXPECT_EQ(a->grid.heights[5 * kWaterGrid + 31], b->grid.heights[5 * kWaterGrid + 1]);
}

TEST_F(WaterTest, QueriesFindWaterByBoxAndReportItsHeight) {
    water(0, 0, 100);
    water(200, 0, 100);
    water(400, 0, 100);
    ASSERT_TRUE(world.load(builder));
    // found has four slots, so a fourth entry left null can be checked for.
    uint8_t* found[4] = {};
    const float lo[3] = {-10, -10, -10}, hi[3] = {1000, 50, 10};
    // The query box spans x -10..1000, y -10..50 and z -10..10, so it overlaps all three 100-wide
    // boxes. With room for 4 it returns 3 and leaves a null after them.
    EXPECT_EQ(findWaterObjectsInBox(currentWorld, lo, hi, found, 4), 3);
    EXPECT_EQ(found[3], nullptr);
    EXPECT_EQ(findWaterObjectsInBox(currentWorld, lo, hi, found, 2), 1) << "at most n - 1";
    EXPECT_EQ(found[1], nullptr);
    float z = -1;
    // x 250 lies inside the box from 200 to 300.
    const Vec3 on{250, 50, 20};
    EXPECT_EQ(probeWater(&on, 12, &z), 1);
    EXPECT_EQ(z, 0.0f) << "the box's min z";
    const Vec3 above{250, 50, 40}; // z - 1 lies above the box
    EXPECT_EQ(probeWater(&above, 12, nullptr), 0);
    // x 350 is 50 units past that box's max x of 300, so a radius of 12 misses it and a radius of
    // 60 reaches it.
    const Vec3 beside{350, 50, 20};
    EXPECT_EQ(probeWater(&beside, 12, nullptr), 0);
    EXPECT_EQ(probeWater(&beside, 60, nullptr), 1) << "the radius reaches it";
}

TEST_F(WaterTest, BadValuesRunClean) {
    water(0, 0, 4);     // under 6 units wide: no cells
    water(100, 0, 384); // radius 0 and deep sums
    ASSERT_TRUE(world.load(builder));
    // No pool: nothing is taken or stepped, and pushes still count the water.
    draw(0);
    EXPECT_EQ(patchOf(0), nullptr);
    stepWaterPatches();
    const Vec3 small{2, 2, 10};
    // Point (2, 2) lies inside the 4-wide box, so it is counted even though that box has no cells.
    EXPECT_EQ(disturbWater(&small, 5000.0f, 10.0f), 1);
    allocWaterPatches(2);
    draw(0);
    draw(1);
    ASSERT_NE(patchOf(0), nullptr);
    EXPECT_EQ(disturbWater(&small, 5000.0f, 10.0f), 1) << "found, nothing pushed";
    for (int16_t v : patchOf(0)->grid.velocities) ASSERT_EQ(v, 0);
    const Vec3 centre{292, 192, 10};
    // A zero radius finds the water but changes no velocity.
    EXPECT_EQ(disturbWater(&centre, -1000.0f, 0.0f), 1);
    for (int16_t v : patchOf(1)->grid.velocities) ASSERT_EQ(v, 0);
    // Three pushes of -30000 would add up to -90000 at the centre cell, far below the int16 range.
    for (int i = 0; i < 3; ++i) disturbWater(&centre, -30000.0f, 30.0f);
    EXPECT_EQ(velocity(patchOf(1), 16, 16), -32768) << "sums clamp at the low end too";
    const Vec3 far{1e30f, -1e30f, 10};
    // The huge point and radius reach both boxes, so both are counted.
    EXPECT_EQ(disturbWater(&far, -1000.0f, 1e30f), 2);
    stepWaterPatches();
    // A refused pool size leaves no pool.
    allocWaterPatches(0x7FFFFFFF);
    EXPECT_EQ(waterPool.count, 0);
    // Drawing with the refused pool, which has no patches, must still run.
    draw(0);
}

TEST_F(WaterTest, TheResetOfTheWorldGivesThePatchBack) {
    water(0, 0, 384);
    ASSERT_TRUE(world.load(builder));
    allocWaterPatches(2);
    draw(0);
    WaterPatch* p = patchOf(0);
    ASSERT_NE(p, nullptr);
    world.unload();
    EXPECT_EQ(p->owner, nullptr) << "the released world's record is no owner";
    ++gameTick;
    stepWaterPatches(); // nothing left to touch
}

// Drawing read from the command log of a device without OpenGL.
class WaterDrawTest : public WaterTest {
protected:
    void SetUp() override {
        // The log's device is created before the patch grid buffers, so the buffers are made on
        // that device.
        WaterTest::SetUp();
        log = std::make_unique<rendertest::ModelDrawLog>();
        initPatchGridBuffers();
    }
    void TearDown() override {
        // Clearing the log first means TearDown's own commands are not read as draws.
        log->clear();
        world.unload();
        allocWaterPatches(0);
        releasePatchGridBuffers();
        // The device is run while it still lives, so the releases queued above are carried out
        // before the log and its device are destroyed.
        log->device.run();
        log.reset();
        WaterTest::TearDown();
    }
    std::unique_ptr<rendertest::ModelDrawLog> log;
};

TEST_F(WaterDrawTest, OneStripOfTheLookBlendedWithoutDepthWrites) {
    water(0, 0, 384);
    // Flag 0x1000 selects the second look.
    water(500, 0, 384, -1, 0x1000);
    ASSERT_TRUE(world.load(builder));
    allocWaterPatches(2);
    currentWater.colour = 0x336699; // red in the low byte
    currentWater.alpha = 128;
    currentWater.secondColour = 0x102030;
    currentWater.secondAlpha = 255;
    log->clear();
    draw(0);
    // A single strip covers the whole grid: kWaterIndexCount indices.
    ASSERT_EQ(log->strips().size(), 1u);
    EXPECT_EQ(log->strips()[0].first, uint32_t(kWaterIndexCount));
    const auto states = log->renderStates();
    // Blending is switched on first and off last, and depth writes are turned off in between.
    const std::vector<std::pair<uint32_t, uint32_t>> expected{
        {kRsBlendEnable, 1}, {kRsBlendSrc, 0x302}, {kRsBlendDst, 0x303},
        {kRsBlendEquation, 0x8006}, {kRsDepthWrite, 0}, {kRsBlendEnable, 0}};
    EXPECT_EQ(states, expected);
    EXPECT_EQ(renderStateShadow[kRsDepthWrite], 0) << "depth writes stay off";
    // The two vertex buffers take turns by frame.
    const int32_t frame = frameCounter;
    const void* first = log->boundVertexBuffers().back();
    ++frameCounter;
    draw(0);
    const void* second = log->boundVertexBuffers().back();
    ++frameCounter;
    draw(0);
    EXPECT_NE(first, second);
    // Frames f and f + 2 bind the same buffer and frame f + 1 binds the other.
    EXPECT_EQ(log->boundVertexBuffers().back(), first);
    frameCounter = frame;
    // The second look's object draws too; a pool of patches without buffers draws nothing.
    log->clear();
    draw(1);
    EXPECT_EQ(log->strips().size(), 1u);
}

} // namespace
