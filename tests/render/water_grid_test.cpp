// The ripple grid's arithmetic: one step by hand (negative shifts included), round pushes and
// their reach, clamping at both ends, and the strip indices with their join.
#include "render/water_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

struct Grid : WaterGrid {
    Grid() { std::memset(static_cast<WaterGrid*>(this), 0, sizeof(WaterGrid)); }
    int16_t& h(int i, int j) { return heights[i * kWaterGrid + j]; }
    int16_t& v(int i, int j) { return velocities[i * kWaterGrid + j]; }
};

TEST(WaterGridTest, OneStepFromARaisedCell) {
    Grid g;
    g.h(10, 10) = 800;
    stepWaterGrid(g.heights, g.velocities);
    // The raised cell: v = (0 - 6400) >> 3 = -800; h = 800 + (-800 >> 2) = 600;
    // v = -800 - (-800 >> 7) = -800 - (-7) = -793.
    EXPECT_EQ(g.h(10, 10), 600);
    EXPECT_EQ(g.v(10, 10), -793);
    // A neighbour: v = 800 >> 3 = 100; h = 25; v = 100 - 0 = 100.
    EXPECT_EQ(g.v(9, 10), 100);
    EXPECT_EQ(g.h(9, 10), 25);
    EXPECT_EQ(g.v(11, 11), 100);
    // Two cells away nothing moved.
    EXPECT_EQ(g.v(8, 10), 0);
    EXPECT_EQ(g.h(8, 10), 0);
}

TEST(WaterGridTest, NegativeShiftsRoundDownward) {
    Grid g;
    g.h(5, 5) = -9;
    stepWaterGrid(g.heights, g.velocities);
    // v = 72 >> 3 = 9 at the cell; its neighbours: v = -9 >> 3 = -2 (not -1), h = -2 >> 2 = -1,
    // then v = -2 - (-2 >> 7) = -2 - (-1) = -1.
    EXPECT_EQ(g.v(5, 5), 9);
    EXPECT_EQ(g.h(5, 5), -9 + (9 >> 2));
    EXPECT_EQ(g.h(4, 5), -1);
    EXPECT_EQ(g.v(4, 5), -1);
}

TEST(WaterGridTest, TheBorderCellsDoNotStep) {
    Grid g;
    g.h(0, 5) = 1000;
    g.v(0, 5) = 500;
    stepWaterGrid(g.heights, g.velocities);
    EXPECT_EQ(g.h(0, 5), 1000);
    EXPECT_EQ(g.v(0, 5), 500);
    EXPECT_EQ(g.v(1, 5), 125) << "the interior feels the border";
}

TEST(WaterGridTest, APushFallsOffQuadraticallyWithinItsRadius) {
    Grid g;
    // Amount -1000, radius 2.5 cells at (16, 16).
    pushWaterCells(g.velocities, 16.0f, 16.0f, 2.5f, -1000.0f, true);
    EXPECT_EQ(g.v(16, 16), -1000);
    EXPECT_EQ(g.v(17, 16), int16_t(-1000.0f + 1.0f * 1000.0f / 6.25f));
    EXPECT_EQ(g.v(18, 17), int16_t(-1000.0f + 5.0f * 1000.0f / 6.25f));
    EXPECT_EQ(g.v(18, 18), 0) << "d2 = 8 lies outside 6.25";
    EXPECT_EQ(g.v(19, 16), 0);
    int changed = 0;
    for (int16_t v : g.velocities) changed += v != 0;
    EXPECT_EQ(changed, 21);
}

TEST(WaterGridTest, SumsClampAtBothEndsAndBadRadiiPushNothing) {
    Grid g;
    g.v(3, 3) = 32000;
    g.v(20, 20) = -32000;
    pushWaterCells(g.velocities, 3, 3, 1, 5000, true);
    pushWaterCells(g.velocities, 20, 20, 1, -5000, true);
    EXPECT_EQ(g.v(3, 3), 32767);
    EXPECT_EQ(g.v(20, 20), -32768);
    Grid h;
    pushWaterCells(h.velocities, 5, 5, 0.0f, -1000, true);
    pushWaterCells(h.velocities, 5, 5, -3.0f, -1000, true);
    pushWaterCells(h.velocities, 5, 5, NAN, -1000, true);
    pushWaterCells(h.velocities, NAN, 1e30f, 3.0f, -1000, true);
    pushWaterCells(h.velocities, 1e30f, -1e30f, 1e30f, -1000, false);
    EXPECT_EQ(h.v(5, 5), 0);
}

TEST(WaterGridTest, IndicesCoverTwoHalvesJoinedByRepeats) {
    uint16_t idx[kWaterIndexCount];
    buildWaterIndices(idx);
    EXPECT_EQ(idx[0], 0);
    EXPECT_EQ(idx[1], 31);
    EXPECT_EQ(idx[31], 15 + 31) << "the first row of the first half ends at column 15";
    // Entries 1018 and 1019 join the halves: the last index repeated, then 15.
    EXPECT_EQ(idx[1018], idx[1017]);
    EXPECT_EQ(idx[1019], 15);
    EXPECT_EQ(idx[1017], 29 * 31 + 15 + 31);
    EXPECT_EQ(idx[kWaterIndexCount - 1], 29 * 31 + 30 + 31);
    for (uint16_t i : idx) EXPECT_LT(i, 31 * 31);
}

} // namespace
