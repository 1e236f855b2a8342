// The world part operations: doors, lifts and platforms take over a group of world objects
// and its floor tile.
#include "engine/math/angle16.h"
#include "world/collision_queries.h"
#include "world/world_block.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace world;

// Null when no world is current or the index is outside 0..partCount-1, so each part operation
// below turns a bad index into a no-op.
uint8_t* partOf(int32_t index) {
    uint8_t* w = currentWorld;
    if (!w || index < 0 || index >= partCount(w)) return nullptr;
    return partAt(w, index);
}

// NaN fails v == v and gives 0; other values are clamped to the int16 range and the cast truncates
// toward zero: 40000.7 gives 32767, -1.9 gives -1.
int16_t toInt16(double v) {
    if (!(v == v)) return 0;
    return static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
}

// A part's mirroring is read from its first object only; a part with no objects counts as
// unmirrored.
bool firstObjectMirrored(uint8_t* part) {
    if (i16(part + WorldPartRecord::ObjectCount) <= 0) return false;
    return (u16(objectAt(currentWorld, i32(part + WorldPartRecord::FirstObject)) +
                WorldObjectRecord::Flags) &
            WorldObjectRecord::Mirrored) != 0;
}

} // namespace

// Only the single nearest part within squared distance 6400 (a distance of 80) is considered: if
// it is already claimed the result is -1, with no fallback to the next nearest. The rest cos and
// sin are int16 values scaled by 32767.
int32_t claimWorldPart(const Vec3* p) {
    uint8_t* w = currentWorld;
    if (!w) return -1;
    int32_t chosen = -1;
    float nearest = 6400.0f;
    for (int32_t i = 0; i < partCount(w); ++i) {
        uint8_t* part = partAt(w, i);
        const float x = i16(part + WorldPartRecord::RestPosition), y = i16(part + WorldPartRecord::RestPosition + 2);
        const float z = i16(part + WorldPartRecord::RestPosition + 4) * 0.25f;
        const float c = i16(part + WorldPartRecord::RestCos) / 32767.0f, s = i16(part + WorldPartRecord::RestSin) / 32767.0f;
        // x and y stay in quarter units here while z is scaled: the reference point is kept
        // as the game computes it, so that parts are claimed by the same objects.
        float rx = c * x - s * y, ry = s * x + c * y;
        if (firstObjectMirrored(part)) rx = c * x + s * y, ry = s * x - c * y;
        const float dx = rx - p->x, dy = ry - p->y, dz = z - p->z;
        const float d = dx * dx + dy * dy + dz * dz;
        if (d <= nearest) nearest = d, chosen = i; // the later of equally near parts
    }
    if (chosen < 0) return -1;
    uint8_t* part = partAt(w, chosen);
    if (u16(part + WorldPartRecord::Flags) & WorldPartRecord::Claimed) return -1;
    put16(part + WorldPartRecord::Flags, u16(part + WorldPartRecord::Flags) | WorldPartRecord::Claimed);
    return chosen;
}

// The union of the objects' boxes, shrunk by 48 on every side: x from 0 to 200 gives 48 to 152. A
// box under 96 wide comes out with its minimum above its maximum.
void getWorldPartBounds(int32_t index, Vec3* minimum, Vec3* maximum) {
    *minimum = Vec3{0, 0, 0};
    *maximum = Vec3{0, 0, 0};
    uint8_t* part = partOf(index);
    if (!part) return;
    const int32_t first = i32(part + WorldPartRecord::FirstObject), count = i16(part + WorldPartRecord::ObjectCount);
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (int32_t k = 0; k < count; ++k) {
        const uint8_t* o = objectAt(currentWorld, first + k);
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], f32(o + WorldObjectRecord::BoxMin + a * 4));
            hi[a] = std::max(hi[a], f32(o + WorldObjectRecord::BoxMax + a * 4));
        }
    }
    // Checked after the loop so that a part with no objects keeps the zeroed bounds rather than
    // the shifted ±1e30 sentinels.
    if (count <= 0) return;
    *minimum = Vec3{lo[0] + 48, lo[1] + 48, lo[2] + 48};
    *maximum = Vec3{hi[0] - 48, hi[1] - 48, hi[2] - 48};
}

// Writes the base height of the part's floor tile, truncated and clamped by toInt16: 12.9 gives
// 12, -3.5 gives -3.
void setWorldPartHeight(int32_t index, float height) {
    uint8_t* part = partOf(index);
    if (!part) return;
    uint8_t* tile = tileAt(currentWorld, i16(part + WorldPartRecord::Tile));
    put16(tile + FloorTile::BaseHeight, toInt16(std::trunc(double(height))));
}

// Clearing Claimed lets claimWorldPart hand the part out again; a part that is not claimed is left
// as it is.
void releaseWorldPart(int32_t index) {
    uint8_t* part = partOf(index);
    if (!part) return;
    put16(part + WorldPartRecord::Flags, u16(part + WorldPartRecord::Flags) & ~WorldPartRecord::Claimed);
}

// Sets or clears Ignored on the part's floor tile, not on its objects; resetWorldGeometry clears
// it on every part tile.
void setWorldPartIgnored(int32_t index, bool ignored) {
    uint8_t* part = partOf(index);
    if (!part) return;
    uint8_t* tile = tileAt(currentWorld, i16(part + WorldPartRecord::Tile));
    const uint16_t flags = u16(tile + FloorTile::Flags);
    put16(tile + FloorTile::Flags, ignored ? (flags | FloorTile::Ignored) : (flags & ~FloorTile::Ignored));
}

int16_t worldPartBaseHeight(int32_t index) {
    uint8_t* part = partOf(index);
    if (!part) return 0;
    return i16(tileAt(currentWorld, i16(part + WorldPartRecord::Tile)) + FloorTile::BaseHeight);
}

bool getWorldPartFrame(int32_t index, WorldPartFrame* frame) {
    uint8_t* part = partOf(index);
    if (!part) return false;
    frame->cosine = i16(part + WorldPartRecord::RestCos) / 32767.0f;
    frame->sine = i16(part + WorldPartRecord::RestSin) / 32767.0f;
    // Unlike claimWorldPart's reference point, all three rest coordinates are scaled by 0.25 here.
    frame->rest = Vec3{i16(part + WorldPartRecord::RestPosition) * 0.25f,
                       i16(part + WorldPartRecord::RestPosition + 2) * 0.25f,
                       i16(part + WorldPartRecord::RestPosition + 4) * 0.25f};
    frame->mirrored = firstObjectMirrored(part);
    return true;
}

void markWorldPartUnlit(int32_t index) {
    uint8_t* part = partOf(index);
    if (!part) return;
    const int32_t first = i32(part + WorldPartRecord::FirstObject), count = i16(part + WorldPartRecord::ObjectCount);
    for (int32_t k = 0; k < count; ++k) {
        uint8_t* o = objectAt(currentWorld, first + k);
        put16(o + WorldObjectRecord::Flags,
              u16(o + WorldObjectRecord::Flags) | WorldObjectRecord::Unlit);
    }
}

// Turns the rest orientation by the heading, rounding to the nearest int16. It moves the rest
// position by four times the offset before rotating it about the origin; Z is moved but not
// rotated. With a heading of sine 1 and cosine 0, and a rest cos of 32767 and sin of 0, the new
// cos is 0 and the new sin 32767. A rest X of 100 and Y of 0 lands at (0, -100), or at (0, 100)
// for a mirrored object.
void placeWorldPart(int32_t index, const Vec3* offset, int16_t heading) {
    uint8_t* part = partOf(index);
    if (!part) return;
    const float s = sinAngle16(heading), c = cosAngle16(heading);
    const float restCos = i16(part + WorldPartRecord::RestCos), restSin = i16(part + WorldPartRecord::RestSin);
    const int16_t newCos = toInt16(std::floor(double(restCos * c - restSin * s) + 0.5));
    const int16_t newSin = toInt16(std::floor(double(restSin * c + restCos * s) + 0.5));
    const float X = i16(part + WorldPartRecord::RestPosition) + 4 * offset->x;
    const float Y = i16(part + WorldPartRecord::RestPosition + 2) + 4 * offset->y;
    const float Z = i16(part + WorldPartRecord::RestPosition + 4) + 4 * offset->z;
    const int32_t first = i32(part + WorldPartRecord::FirstObject), count = i16(part + WorldPartRecord::ObjectCount);
    for (int32_t k = 0; k < count; ++k) {
        uint8_t* o = objectAt(currentWorld, first + k);
        const bool mirrored =
            (u16(o + WorldObjectRecord::Flags) & WorldObjectRecord::Mirrored) != 0;
        const float x = mirrored ? X * c - Y * s : X * c + Y * s;
        const float y = mirrored ? Y * c + X * s : Y * c - X * s;
        put16(o + WorldObjectRecord::Position, toInt16(std::trunc(double(x))));
        put16(o + WorldObjectRecord::Position + 2, toInt16(std::trunc(double(y))));
        put16(o + WorldObjectRecord::Position + 4, toInt16(std::trunc(double(Z))));
        put16(o + WorldObjectRecord::Cos, newCos);
        put16(o + WorldObjectRecord::Sin, newSin);
    }
}
