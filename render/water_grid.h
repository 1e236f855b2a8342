#pragma once
// The ripple grid of a water patch: 32 x 32 int16 heights (one spare row) and velocities, row i
// along world x and column j along world y, cell (i, j) at i x 32 + j; the integer step with
// arithmetic shifts, round pushes of the velocities, and the strip indices that draw the
// patch's 31 x 31 vertices. Pure arithmetic, no device.
#include <cstdint>

inline constexpr int kWaterGrid = 32;
inline constexpr int kWaterVertexGrid = 31;
inline constexpr int kWaterIndexCount = 2038;

struct WaterGrid {
    int16_t heights[(kWaterGrid + 1) * kWaterGrid];
    int16_t velocities[kWaterGrid * kWaterGrid];
};

// One step of the interior cells 1..30: velocities take the eight neighbours' pull (>> 3), then
// heights take velocity >> 2 and velocities lose velocity >> 7 (arithmetic shifts).
void stepWaterGrid(int16_t* heights, int16_t* velocities);
// Adds trunc(amount - d2 x amount / r2) to the velocity of every cell within the radius (in
// cells) of (row, column); sums clamp to the int16 range. A radius <= 0 (or not a number)
// pushes nothing.
void pushWaterCells(int16_t* velocities, float row, float column, float radius, float amount,
                    bool reachLowSide);
// The strip indices over the 31 x 31 vertices in two halves of 16 columns (0-15, 15-30),
// joined by repeated indices.
void buildWaterIndices(uint16_t out[kWaterIndexCount]);
