/*
 * Casts a ray through a world's floor tiles to find where it first meets ground or a masked wall,
 * and samples the shadow bit grid. sweepWorld normalises the direction and uses squareSpan to jump
 * over the empty run before the tiles' square. It then advances 240 units a step, gathering the
 * tiles under each step's bounding box and keeping the nearest hit marchTile reports. marchTile
 * clips the ray to one tile's field and walks it one sample at a time in the tile's local frame.
 */
#include "world/world_sweeps.h"

#include "world/collision_queries.h"
#include "world/tile_frame.h"
#include "world/world_block.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace world;

// Tiles lie within int16 coordinates; a step reaches 240 units beyond its start.
constexpr double kTileEdge = 32768.0 + 480.0;

// Marches one tile's height field; the hit distance in samples from the step start, or 1e11.
float marchTile(uint8_t* tile, const Vec3& p, const Vec3& d, int mask) {
    const TileFrame f(tile);
    // A wall-holding tile swept with a nonzero mask is never culled by height, since its masked
    // samples are walls at any height.
    if (!(mask != 0 && (u16(tile + FloorTile::Flags) & FloorTile::HoldsWalls)))
        if (d.z >= 0 && p.z > f.base + f.highest) return 1e11f; // rising above its top
    float U, V, dU, dV;
    f.local(p.x, p.y, U, V);
    f.localDirection(d.x, d.y, dU, dV);
    float Z = p.z - f.base, k = 0;
    auto advance = [&](float t) { U += t * dU, V += t * dV, Z += t * d.z, k += t; };
    const float u0 = float(f.firstColumn), u1 = float(int64_t(f.firstColumn) + f.columns);
    const float v0 = float(f.firstRow), v1 = float(int64_t(f.firstRow) + f.rows);
    // Moves the start onto the field's column and row range; a start outside that range which
    // heads away or runs almost parallel (|dU| at most 0.01) can never enter and reports no hit. k
    // keeps the samples skipped.
    if (U < u0) {
        if (!(dU > 0.01f)) return 1e11f;
        advance((u0 - U) / dU);
    }
    if (U > u1) {
        if (!(dU < -0.01f)) return 1e11f;
        advance((u1 - U) / dU);
    }
    if (V < v0) {
        if (!(dV > 0.01f)) return 1e11f;
        advance((v0 - V) / dV);
    }
    if (V > v1) {
        if (!(dV < -0.01f)) return 1e11f;
        advance((v1 - V) / dV);
    }
    // A straight line crosses a field in fewer steps than its two sides together.
    const int64_t steps = int64_t(f.columns) + f.rows + 8;
    if (!(mask != 0 && (u16(tile + FloorTile::Flags) & FloorTile::HoldsWalls)) && d.z < 0) {
        // Sinking: when even the last step stays above the field's top (with room for the
        // rounding of the steps' sums), no sample can stop the line.
        const double n = double(steps), fall = n * double(d.z);
        const double slack = n * (std::fabs(double(Z)) - fall + 1.0) * 1e-6;
        if (double(Z) + fall - slack > double(f.highest)) return 1e11f;
    }
    int outside = 0;
    for (int64_t step = 0; step < steps; ++step) {
        const bool in = U > u0 - 1 && U < u1 && V > v0 - 1 && V < v1;
        int32_t column = 0, row = 0;
        if (in) { // the conversion truncates toward zero, as std::trunc
            column = static_cast<int32_t>(U) - f.firstColumn;
            row = static_cast<int32_t>(V) - f.firstRow;
        }
        if (!in || column < 0 || column >= f.columns || row < 0 || row >= f.rows) {
            // Outside samples are counted in total, not in a row: the fifth one ends the march.
            if (++outside > 4) break;
        } else {
            const int16_t q = f.sample(column + f.firstColumn, row + f.firstRow);
            // Example with mask 1: q = 0x0321 gives 50 + 65536.
            const int32_t ground = (q >> 4) + ((q & mask) << 16); // a masked wall is very tall
            if (float(ground) > Z) return k;
        }
        advance(1);
    }
    return 1e11f;
}

} // namespace

// Slab test on each axis: p = (-100, 0), d = (1, 0) and edge 50 give enter 50 and exit 150. An
// axis with a near-zero component only checks that the start lies within it.
bool squareSpan(double px, double py, double dx, double dy, double edge, double& enter, double& exit) {
    enter = -1e300, exit = 1e300;
    const double p[2] = {px, py}, d[2] = {dx, dy};
    for (int a = 0; a < 2; ++a) {
        if (std::fabs(d[a]) < 1e-12) {
            if (p[a] < -edge || p[a] > edge) return false;
            continue;
        }
        double t0 = (-edge - p[a]) / d[a], t1 = (edge - p[a]) / d[a];
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0), exit = std::min(exit, t1);
    }
    return enter <= exit && exit >= 0;
}

float sweepWorld(uint8_t* w, Vec3* p, Vec3* d, float limit, int mask) {
    if (!w) return -1;
    // x and y are quartered before dividing by h, so d = (8, 0, 2) becomes (1, 0, 1) and L is
    // twice the limit. travelled, L and marchTile's k all count 4-unit samples; dividing by h at
    // the end gives multiples of the caller's direction.
    d->x *= 0.25f;
    d->y *= 0.25f;
    const float h = std::sqrt(d->x * d->x + d->y * d->y);
    if (!(h >= 0.01f) || !std::isfinite(h) || !std::isfinite(d->z)) return -1;
    takeVisitStamp(w);
    d->x /= h, d->y /= h, d->z /= h;
    const float L = limit * h;
    if (!(L > 0)) return -1;
    if (!std::isfinite(p->x) || !std::isfinite(p->y) || !std::isfinite(p->z)) return -1;
    // One step is 60 samples: 240 units across and 60 times z in height.
    const Vec3 s{d->x * 240, d->y * 240, d->z * 60};
    // Steps before the ray reaches the tiles' square are empty: skip them whole.
    double enter, exit;
    if (!squareSpan(p->x, p->y, d->x * 4.0, d->y * 4.0, kTileEdge, enter, exit)) return -1;
    float travelled = 0;
    // Skips whole steps to one step short of the square: enter 1000 gives 15 steps and travelled
    // 900.
    if (enter > 120) {
        const double skip = std::floor(enter / 60) - 1;
        if (skip * 60 >= L) return -1;
        travelled = float(skip * 60);
        *p = Vec3{float(p->x + s.x * skip), float(p->y + s.y * skip), float(p->z + s.z * skip)};
    }
    uint8_t* tiles[256];
    while (true) {
        const Vec3 e{p->x + s.x, p->y + s.y, p->z + s.z};
        const int32_t n = collectTiles(w, std::min(p->x, e.x), std::min(p->y, e.y), std::max(p->x, e.x),
                                       std::max(p->y, e.y), tiles, 256);
        float best = 1e11f;
        for (int32_t t = 0; t < n; ++t) best = std::min(best, marchTile(tiles[t], *p, *d, mask));
        if (best < 1e10f) {
            const float at = travelled + best;
            return at < L ? at / h : -1;
        }
        travelled += 60;
        *p = e;
        // Ends once the limit is reached or the position is more than a step past the square's far
        // side.
        if (!(travelled < L) || travelled > exit + 60) return -1;
    }
}

// Grid cells are 12 units wide; points out of range or not finite give 1. The weights over the 3
// by 3 cells sum to 4, so nine set bits give 1 and none give the floor of 0.25.
float sampleShadowGrid(const Vec3* p) {
    uint8_t* w = currentWorld;
    if (!w) return 1;
    const int32_t width = header(w, WorldHeader::ShadowWidth), height = header(w, WorldHeader::ShadowHeight);
    const float gx = p->x / 12, gy = p->y / 12;
    if (!std::isfinite(gx) || !std::isfinite(gy)) return 1;
    const double fx = std::floor(double(gx)), fy = std::floor(double(gy));
    const double column = fx - header(w, WorldHeader::ShadowOriginX), row = fy - header(w, WorldHeader::ShadowOriginY);
    if (column - 1 < 0 || row - 1 < 0 || column - 1 > width - 4 || row - 1 > height - 4) return 1;
    const int32_t cx = static_cast<int32_t>(column), cy = static_cast<int32_t>(row);
    const float ax = float(gx - fx), ay = float(gy - fy);
    const float colWeight[3] = {1 - ax, 1, ax}, rowWeight[3] = {1 - ay, 1, ay};
    const uint8_t* bits = follow(w + WorldHeader::ShadowBits);
    const int32_t blocksPerRow = width / 16;
    float sum = 0;
    for (int dy = 0; dy < 3; ++dy)
        for (int dx = 0; dx < 3; ++dx) {
            const int32_t x = cx - 1 + dx, y = cy - 1 + dy;
            const int32_t block = (y / 16) * blocksPerRow + x / 16;
            // Bits are kept in 16 by 16 blocks of eight words: x = 17, y = 3 falls in block 1 at
            // bit 49, which is word 1, bit 17.
            const int32_t bit = (y % 16) * 16 + x % 16;
            if ((u32(bits + (int64_t(block) * 8 + bit / 32) * 4) >> (bit % 32)) & 1) sum += colWeight[dx] * rowWeight[dy];
        }
    return std::max(1.0f, sum) * 0.25f;
}
