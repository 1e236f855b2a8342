#include "world/collision_queries.h"

#include "play/play_state.h"
#include "world/tile_frame.h"
#include "world/world_block.h"

#include <algorithm>
#include <cmath>
#include <cstring>

uint32_t collisionVisitStamp = 0;

namespace {

using namespace world;

// The grid cell column of a coordinate, clamped to 0..size-1 (NaN gives 0: the rectangle
// test then rejects everything).
[[gnu::always_inline]] inline int32_t clampedCell(float v, int32_t origin, int32_t size) {
    const float s = v * 0.00625f;
    if (s > -1e9f && s < 1e9f) {
        // The same floor in whole numbers (exact at this size; past 2^23 s is whole already).
        int64_t i = static_cast<int64_t>(s);
        if (float(i) > s) --i;
        return static_cast<int32_t>(std::clamp<int64_t>(i - origin, 0, int64_t(size) - 1));
    }
    const float f = std::floor(s);
    if (!(f == f)) return 0;
    const double d = double(f) - origin;
    return static_cast<int32_t>(std::clamp(d, 0.0, double(size - 1)));
}

// The cell index of a coordinate, false when outside the grid.
bool exactCell(float v, int32_t origin, int32_t size, int32_t& cell) {
    const float f = std::floor(v * 0.00625f);
    if (!(f == f)) return false;
    const double d = double(f) - origin;
    if (d < 0 || d >= size) return false;
    cell = static_cast<int32_t>(d);
    return true;
}

// A query rectangle as the whole-number bounds a stored (int16) tile edge is compared with:
// edge <= max holds exactly when edge <= floor(max), edge >= min when edge >= ceil(min). A
// NaN bound meets nothing.
struct WholeRect {
    int32_t minX, minY, maxX, maxY;
    WholeRect(float x0, float y0, float x1, float y1)
        : minX(lowBound(x0)), minY(lowBound(y0)), maxX(highBound(x1)), maxY(highBound(y1)) {}
    static int32_t lowBound(float v) {
        if (!(v <= 40000.0f)) return 40000; // NaN or past every edge
        if (v < -40000.0f) return -40000;
        const int32_t t = static_cast<int32_t>(v); // toward zero; up by one below a fraction
        return float(t) < v ? t + 1 : t;
    }
    static int32_t highBound(float v) {
        if (!(v >= -40000.0f)) return -40000;
        if (v > 40000.0f) return 40000;
        const int32_t t = static_cast<int32_t>(v);
        return float(t) > v ? t - 1 : t;
    }
    bool meets(const uint8_t* tile) const {
        return i16(tile + FloorTile::MinX) <= maxX && i16(tile + FloorTile::MaxX) >= minX &&
               i16(tile + FloorTile::MinY) <= maxY && i16(tile + FloorTile::MaxY) >= minY;
    }
};

// The tiles meeting the square of half-side radius around p, under a new visit stamp; none
// without a world.
int32_t tilesAround(const Vec3* p, float radius, uint8_t* (&tiles)[64]) {
    uint8_t* w = currentWorld;
    if (!w) return 0;
    takeVisitStamp(w);
    return collectTiles(w, p->x - radius, p->y - radius, p->x + radius, p->y + radius, tiles, 64);
}

float groundWithin(const Vec3* p, float radius, bool onlyBelow) {
    uint8_t* tiles[64];
    const int32_t n = tilesAround(p, radius, tiles);
    const float R = radius * 0.25f;
    const int32_t B = samplePad(R);
    const float limit = p->z + 12;
    float best = kNoGround;
    for (int32_t t = 0; t < n; ++t) {
        const TileFrame f(tiles[t]);
        const float top = f.base + f.highest;
        if (!(top > best)) continue;
        if (onlyBelow && f.base + f.lowest > limit) continue;
        float u, v;
        f.local(p->x, p->y, u, v);
        int32_t c0, c1, r0, r1;
        if (!f.scanWindow(u, u, v, v, B, c0, c1, r0, r1)) continue;
        // Columns as far as the radius at the window's ends hold no sample within it either
        // (dv * dv only adds): the scan narrows to the nearer ones.
        while (c0 <= c1 && !((c0 - u) * (c0 - u) < R * R)) ++c0;
        while (c1 >= c0 && !((c1 - u) * (c1 - u) < R * R)) --c1;
        for (int32_t r = r0; r <= r1 && c0 <= c1; ++r) {
            const float dv = r - v;
            // A row as far as the radius holds no sample within it (du * du only adds).
            if (!(dv * dv < R * R)) continue;
            for (int32_t c = c0; c <= c1; ++c) {
                const float h = f.base + (f.sample(c, r) >> 4);
                if (!(h > best) || (onlyBelow && h > limit)) continue;
                const float du = c - u;
                if (!(du * du + dv * dv < R * R)) continue;
                best = h;
                if (h >= top) goto nextTile; // nothing in this tile can beat it
            }
        }
    nextTile:;
    }
    return best;
}

} // namespace

uint32_t takeVisitStamp(uint8_t* w) {
    if (++collisionVisitStamp == 0) {
        for (int32_t i = 0, n = w ? tileCount(w) : 0; i < n; ++i) put32(tileAt(w, i) + FloorTile::VisitStamp, 0);
        collisionVisitStamp = 1;
    }
    return collisionVisitStamp;
}

int32_t collectTiles(uint8_t* w, float minX, float minY, float maxX, float maxY, uint8_t** out, int32_t capacity) {
    if (capacity <= 0) return 0;
    int32_t count = 0;
    const int32_t width = header(w, WorldHeader::GridWidth), height = header(w, WorldHeader::GridHeight);
    if (width > 0 && height > 0) {
        const int32_t ox = header(w, WorldHeader::GridOriginX), oy = header(w, WorldHeader::GridOriginY);
        const int32_t c0 = clampedCell(minX, ox, width), c1 = clampedCell(maxX, ox, width);
        const int32_t r0 = clampedCell(minY, oy, height), r1 = clampedCell(maxY, oy, height);
        const uint8_t* table = follow(w + WorldHeader::CellTable);
        // Read once: the stamps written below are the only stores.
        uint8_t* const tiles = tileAt(w, 0);
        const WholeRect rect(minX, minY, maxX, maxY);
        const uint32_t stamp = collisionVisitStamp;
        for (int32_t r = r0; r <= r1; ++r)
            for (int32_t c = c0; c <= c1; ++c) {
                const uint8_t* field = table + (int64_t(r) * width + c) * 4;
                for (const uint8_t* e = follow(field); i16(e) != -1; e += 2) {
                    if (count >= capacity - 1) goto done;
                    uint8_t* tile = tiles + int32_t(i16(e)) * FloorTile::Size;
                    // Most entries miss the rectangle: that test first (the tests are free of
                    // side effects, so their order changes no result).
                    if (!rect.meets(tile)) continue;
                    if (u32(tile + FloorTile::VisitStamp) == stamp) continue;
                    if (u16(tile + FloorTile::Flags) & FloorTile::Ignored) continue;
                    put32(tile + FloorTile::VisitStamp, static_cast<int32_t>(stamp));
                    out[count++] = tile;
                }
            }
    }
done:
    out[count] = nullptr;
    return count;
}

int32_t collectCollisionPolys(float minX, float minY, float maxX, float maxY, uint8_t** out, int32_t capacity) {
    if (!currentWorld) {
        if (capacity > 0) out[0] = nullptr;
        return 0;
    }
    return collectTiles(currentWorld, minX, minY, maxX, maxY, out, capacity);
}

float sampleFloorHeight(const Vec3* p) {
    uint8_t* w = currentWorld;
    if (!w) return 0;
    int32_t col, row;
    if (!exactCell(p->x, header(w, WorldHeader::GridOriginX), header(w, WorldHeader::GridWidth), col) ||
        !exactCell(p->y, header(w, WorldHeader::GridOriginY), header(w, WorldHeader::GridHeight), row))
        return 0;
    const uint8_t* field = follow(w + WorldHeader::CellTable) + (int64_t(row) * header(w, WorldHeader::GridWidth) + col) * 4;
    bool found = false;
    float best = 0;
    const WholeRect point(p->x, p->y, p->x, p->y);
    for (const uint8_t* e = follow(field); i16(e) != -1; e += 2) {
        uint8_t* tile = tileAt(w, i16(e));
        if (u16(tile + FloorTile::Flags) & FloorTile::Ignored) continue;
        if (!point.meets(tile)) continue;
        const TileFrame f(tile);
        float u, v;
        f.local(p->x, p->y, u, v);
        int32_t c, r;
        if (!TileFrame::cellIndex(u, f.firstColumn, f.columns, c) || !TileFrame::cellIndex(v, f.firstRow, f.rows, r))
            continue;
        const float h = f.base + (f.sample(c, r) >> 4);
        if (!found || h > best) best = h, found = true;
    }
    return best;
}

float findFloorBelow(const Vec3* p, float radius) {
    float best = groundWithin(p, radius, true);
    // Only a level named exactly "swamp" gets this bound; no shipped level has that name.
    if (std::strcmp(currentLevelName, "swamp") == 0) best = std::max(best, -12.0f);
    return best;
}

float findHighestFloor(const Vec3* p, float radius) {
    return groundWithin(p, radius, false);
}

float isNearWallSample(const Vec3* p, float radius) {
    uint8_t* tiles[64];
    const int32_t n = tilesAround(p, radius, tiles);
    const float R = radius * 0.25f;
    const int32_t B = samplePad(R);
    for (int32_t t = 0; t < n; ++t) {
        const TileFrame f(tiles[t]);
        float u, v;
        f.local(p->x, p->y, u, v);
        int32_t c0, c1, r0, r1;
        if (!f.scanWindow(u, u, v, v, B, c0, c1, r0, r1)) continue;
        for (int32_t r = r0; r <= r1; ++r)
            for (int32_t c = c0; c <= c1; ++c) {
                if (!(f.sample(c, r) & 1)) continue;
                const float du = c - u, dv = r - v;
                if (du * du + dv * dv < R * R) return 1.0f;
            }
    }
    return 0.0f;
}

float sweepAgainstWalls(const Vec3* start, Vec3 move, float radius, int wallMask, Vec3* normal) {
    uint8_t* w = currentWorld;
    if (!w) return 1.0f;
    const float dx = move.x * 0.25f, dy = move.y * 0.25f;
    const float L = std::sqrt(dx * dx + dy * dy);
    // No horizontal travel is never stopped (and a broken move goes nowhere).
    if (!(L > 0) || !std::isfinite(L) || !std::isfinite(move.z)) return 1.0f;
    takeVisitStamp(w);
    uint8_t* tiles[256];
    const float ex = start->x + move.x, ey = start->y + move.y;
    const int32_t n = collectTiles(w, std::min(start->x, ex) - radius, std::min(start->y, ey) - radius,
                                   std::max(start->x, ex) + radius, std::max(start->y, ey) + radius, tiles, 256);
    const float R = radius * 0.25f;
    const int32_t B = samplePad(R);
    const float nx = dx / L, ny = dy / L;
    const float slope = move.z / L;
    const float zlow = std::floor(std::min(start->z, start->z + move.z));
    float best = L;
    float contactX = start->x, contactY = start->y;
    for (int32_t t = 0; t < n; ++t) {
        const TileFrame f(tiles[t]);
        const bool holdsWalls = (u16(tiles[t] + FloorTile::Flags) & FloorTile::HoldsWalls) != 0;
        if (!holdsWalls && !(f.base + f.highest >= zlow + 12)) continue;
        float u0, v0, nu, nv;
        f.local(start->x, start->y, u0, v0);
        f.localDirection(nx, ny, nu, nv);
        const float u1 = u0 + L * nu, v1 = v0 + L * nv;
        int32_t c0, c1, r0, r1;
        if (!f.scanWindow(std::min(u0, u1), std::max(u0, u1), std::min(v0, v1), std::max(v0, v1), B,
                          c0, c1, r0, r1))
            continue;
        for (int32_t r = r0; r <= r1; ++r)
            for (int32_t c = c0; c <= c1; ++c) {
                const int16_t q = f.sample(c, r);
                const float V = (q & wallMask) ? 32000.0f : f.base + (q >> 4);
                if (V < zlow + 12) continue;
                const float ou = c - u0, ov = r - v0;
                const float W = ov * nu - ou * nv;
                if (std::fabs(W) > R + 0.01f) continue;
                float X = ou * nu + ov * nv;
                if (X < 0) continue;
                if (slope * X + start->z + 12 > V) continue; // high enough to step over it
                if (R * R > W * W) X -= std::sqrt(R * R - W * W);
                if (X < best) {
                    best = X;
                    f.level(float(c), float(r), contactX, contactY);
                }
            }
    }
    if (best >= L) return 1.0f;
    if (normal) {
        const float cx = start->x + nx * best * 4, cy = start->y + ny * best * 4;
        float ax = cx - contactX, ay = cy - contactY;
        const float len = std::sqrt(ax * ax + ay * ay);
        if (len > 0) ax /= len, ay /= len;
        *normal = Vec3{ax, ay, 0};
    }
    return best / L;
}
