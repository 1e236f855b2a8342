/*
 * Integer ripple arithmetic on caller-owned arrays, with no state of its own. stepWaterGrid
 * advances heights and velocities, pushWaterCells adds round pushes to the velocities, and
 * buildWaterIndices lays out the strip indices.
 */
#include "render/water_grid.h"

#include <algorithm>
#include <cmath>

namespace {

inline int16_t clampSum(int32_t v) { return int16_t(std::clamp(v, -32768, 32767)); }

// A float cell bound held to the grid before it becomes an integer (huge or NaN values).
inline int cellBound(float v, int low, int high) {
    // NaN fails every comparison, so it is caught here; the clamp keeps the int conversion in
    // range for huge values.
    if (!(v == v)) return low;
    return int(std::clamp(v, float(low), float(high)));
}

} // namespace

void stepWaterGrid(int16_t* h, int16_t* v) {
    constexpr int N = kWaterGrid;
    // All velocities are updated before any height, so each cell sees its neighbours' old heights;
    // the border rows and columns never change. Example: a centre of 0 with eight neighbours at 8
    // adds (64 - 0) >> 3 = 8 to the velocity, then 8 >> 2 = 2 to the height; 8 >> 7 is 0, so small
    // velocities lose nothing.
    for (int i = 1; i < N - 1; ++i)
        for (int j = 1; j < N - 1; ++j) {
            const int c = i * N + j;
            const int32_t sum = h[c - N - 1] + h[c - N] + h[c - N + 1] + h[c - 1] + h[c + 1] +
                                h[c + N - 1] + h[c + N] + h[c + N + 1];
            v[c] = int16_t(v[c] + ((sum - 8 * int32_t(h[c])) >> 3));
        }
    for (int i = 1; i < N - 1; ++i)
        for (int j = 1; j < N - 1; ++j) {
            const int c = i * N + j;
            h[c] = int16_t(h[c] + (v[c] >> 2));
            v[c] = int16_t(v[c] - (v[c] >> 7));
        }
}

void pushWaterCells(int16_t* v, float row, float column, float radius, float amount,
                    bool reachLowSide) {
    if (!(radius > 0.0f)) return;
    const float r2 = radius * radius;
    // The push falls as amount x (1 - d2 / r2). With amount 100 and radius 2, a cell at d2 = 1
    // gets 100 - 1 x 25 = 75.
    const float g = amount / r2;
    // Disturbances reach one cell past the radius on both sides; drops one past on the high
    // side only.
    const float lowPad = reachLowSide ? 1.0f : 0.0f;
    const int i0 = cellBound(row - radius - lowPad, 0, kWaterGrid - 1);
    const int i1 = cellBound(row + radius + 1.0f, 0, kWaterGrid - 1);
    const int j0 = cellBound(column - radius - lowPad, 0, kWaterGrid - 1);
    const int j1 = cellBound(column + radius + 1.0f, 0, kWaterGrid - 1);
    for (int i = i0; i <= i1; ++i)
        for (int j = j0; j <= j1; ++j) {
            const float d2 = (float(i) - row) * (float(i) - row) + (float(j) - column) * (float(j) - column);
            if (!(d2 <= r2)) continue; // outside, or not a number
            const float raw = amount - d2 * g;
            if (!(raw == raw)) continue;
            // This clamp keeps the int32 conversion in range; clampSum then holds the sum to
            // int16.
            const float push = std::clamp(raw, -65536.0f, 65536.0f);
            const int c = i * kWaterGrid + j;
            v[c] = clampSum(int32_t(v[c]) + int32_t(push));
        }
}

void buildWaterIndices(uint16_t out[kWaterIndexCount]) {
    constexpr int W = kWaterVertexGrid;
    int n = 0;
    // 2 halves x 30 rows of 32 indices gives 1920, and each of the 59 joins adds 2, for 2038. Each
    // strip therefore starts at an even position, which keeps its triangles' winding.
    for (int half = 0; half < 2; ++half) {
        const int first = half == 0 ? 0 : 15, last = half == 0 ? 15 : 30;
        for (int r = 0; r < W - 1; ++r) {
            if (n > 0) {
                out[n] = out[n - 1];
                ++n;
                out[n++] = uint16_t(r * W + first);
            }
            for (int c = first; c <= last; ++c) {
                out[n++] = uint16_t(r * W + c);
                out[n++] = uint16_t(r * W + c + W);
            }
        }
    }
}
