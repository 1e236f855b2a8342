/*
 * Ripples water surfaces on height grids held in a pool of patches that allocWaterPatches makes
 * per level. A water world object borrows the least recently drawn patch the first time it is
 * drawn, and its record keeps the patch pointer as a 64-bit value. The patch's heights are seeded
 * from its neighbours' facing edges. stepWaterPatches drops random ripples into every owned patch,
 * steps each grid, copies shared edges and takes back patches left undrawn too long.
 * drawWaterObject writes the grid into one of two per-patch vertex buffers and draws it with the
 * shared index buffer from initPatchGridBuffers. findWaterObjectsInBox walks the world tree for
 * water objects, and probeWater and disturbWater build on it.
 */
#include "render/water.h"

#include "render/view.h"
#include "engine/block_heap.h"
#include "engine/math/gamerandom.h"
#include "engine/render_lock.h"
#include "gfx/device.h"
#include "level/loaded_level.h"
#include "level/level_params.h"
#include "play/pause.h"
#include "play/play_state.h"
#include "render/device_buffers.h"
#include "render/image_binding.h"
#include "render/render_commands.h"
#include "render/renderer.h"
#include "world/world_block.h"
#include "world/world_meshes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

// The patches form a list: head is the most recently drawn, and tail is the one handed to the next
// object without a patch.
WaterPool waterPool = {};
// This countdown is shared by every patch and decremented once per owned patch each step, so drops
// are spread over all patches rather than timed per patch.
int32_t dropCountdown = 0;

namespace {

// One index buffer serves every patch; it is built once and kept across pools.
IndexBufferHeader* waterIndexBuffer = nullptr;

using namespace world;
namespace WO = WorldObjectRecord;

// A null patch stores 0, which waterPatchOf reads back as no patch.
void storePatch(uint8_t* record, const WaterPatch* p) {
    KOT::storeU64LE(record + WaterRecord::Patch, uint64_t(uintptr_t(p)));
}

// Unlinks the patch from the pool list and puts it at the head (most recently drawn).
void moveToHead(WaterPatch* p) {
    // The tail is updated before p's links are cleared. Example: moving C in A-B-C sets B.next to
    // null, the tail to B, then C.next to A, A.prev to C and the head to C.
    WaterPool& pool = waterPool;
    if (pool.head == p) return;
    if (p->prev) p->prev->next = p->next;
    if (p->next) p->next->prev = p->prev;
    if (pool.tail == p) pool.tail = p->prev;
    p->prev = nullptr;
    p->next = pool.head;
    if (pool.head) pool.head->prev = p;
    pool.head = p;
    if (!pool.tail) pool.tail = p;
}

// The world gives a patch back when it resets or releases the water object holding it.
void giveBack(void* patch) {
    auto* p = static_cast<WaterPatch*>(patch);
    WaterPool& pool = waterPool;
    // A pointer outside the current array, such as one left from an earlier pool, is ignored. Only
    // the patch side is cleared; the record is left to the world that returned it.
    if (!p || !pool.patches || p < pool.patches || p >= pool.patches + pool.count) return;
    p->owner = nullptr;
}

void releasePool() {
    WaterPool& pool = waterPool;
    if (!pool.patches) return;
    // The lock covers the buffer releases. Resetting the pool afterwards nulls head and tail, so
    // drawWaterObject draws nothing until a new pool exists.
    RenderLockScope lock;
    for (int32_t i = 0; i < pool.count; ++i) {
        WaterPatch& p = pool.patches[i];
        // An owner still loaded must not keep a pointer into the freed array.
        if (p.owner) storePatch(follow(p.owner + WO::Data), nullptr);
        for (VertexBufferHeader*& b : p.buffers) {
            releaseDeviceBuffer(b);
            b = nullptr;
        }
    }
    heapFree(pool.patches);
    pool = WaterPool{};
}

// The patch of a neighbour (by the water record's neighbour index), or null.
WaterPatch* neighbourPatch(uint8_t* world, const uint8_t* record, int32_t field) {
    // The neighbour index is a signed 16-bit object number; a negative one, one out of range, or
    // an object without the water flag gives no patch.
    const int32_t index = i16(record + field);
    if (index < 0 || index >= objectCount(world)) return nullptr;
    uint8_t* o = objectAt(world, index);
    if (!(u16(o + WO::Flags) & WO::Water)) return nullptr;
    return waterPatchOf(follow(o + WO::Data));
}

// Heights of a new patch from its neighbours' facing edges, fading over ten cells.
void seedPatchHeights(uint8_t* world, const uint8_t* record, WaterPatch& patch) {
    WaterPatch* p0 = neighbourPatch(world, record, WaterRecord::LowColumn);
    WaterPatch* p1 = neighbourPatch(world, record, WaterRecord::HighColumn);
    WaterPatch* p2 = neighbourPatch(world, record, WaterRecord::LowRow);
    WaterPatch* p3 = neighbourPatch(world, record, WaterRecord::HighRow);
    // Each edge fades over ten cells. A low neighbour's last row or column weighs 1.0 at cell 0
    // and 0.1 at cell 9; a high neighbour's first row or column weighs 0.1 at 22 and 1.0 at 31.
    // Overlapping corners average. A cell with no neighbour in reach gets 0, since sum 0 is
    // divided by max(1, 0).
    constexpr int N = kWaterGrid;
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) {
            float sum = 0, weight = 0;
            if (j < 10 && p0) sum += p0->grid.heights[i * N + 31] * (10 - j) * 0.1f, weight += (10 - j) * 0.1f;
            if (i < 10 && p2) sum += p2->grid.heights[31 * N + j] * (10 - i) * 0.1f, weight += (10 - i) * 0.1f;
            if (j > 21 && p1) sum += p1->grid.heights[i * N + 0] * (j - 21) * 0.1f, weight += (j - 21) * 0.1f;
            if (i > 21 && p3) sum += p3->grid.heights[0 * N + j] * (i - 21) * 0.1f, weight += (i - 21) * 0.1f;
            patch.grid.heights[i * N + j] = int16_t(std::trunc(sum / std::max(1.0f, weight)));
            patch.grid.velocities[i * N + j] = 0;
        }
}

// Drop values of the level's water row.
struct DropLook {
    float strength, radius;
    int32_t interval;
};
DropLook dropLook() {
    const WaterParams& w = currentWater;
    // An interval <= 0 counts as 1 (its modulo would be undefined).
    return DropLook{w.dropStrength, w.dropRadius, w.dropInterval > 0 ? w.dropInterval : 1};
}

void dropOn(WaterPatch& p) {
    // A drop falls only when the old value was negative, after which the countdown restarts in [0,
    // interval). Example: a restart at 4 lets the calls seeing 4, 3, 2, 1 and 0 pass, and the
    // sixth call drops. Row and column fall in 6..25, clear of the edges.
    const int32_t v = dropCountdown;
    dropCountdown = v - 1;
    if (v >= 0) return;
    const DropLook d = dropLook();
    const int32_t c = int32_t(gameRandom() % 20 + 6);
    const int32_t r = int32_t(gameRandom() % 20 + 6);
    dropCountdown = int32_t(gameRandom() % uint32_t(d.interval));
    pushWaterCells(p.grid.velocities, float(r), float(c), d.radius, d.strength, false);
}

void exchangeEdges(WaterPatch& p) {
    // Row and column 0 of this patch are filled from the low neighbour's row and column 30. This
    // patch's row and column 1 are written into the neighbour's row and column 31, for both
    // heights and velocities. Only the low-column and low-row neighbours are touched here.
    constexpr int N = kWaterGrid;
    const uint8_t* record = follow(p.owner + WO::Data);
    if (WaterPatch* p0 = neighbourPatch(p.world, record, WaterRecord::LowColumn)) {
        for (int i = 0; i < N; ++i) {
            p.grid.heights[i * N] = p0->grid.heights[i * N + 30];
            p0->grid.heights[i * N + 31] = p.grid.heights[i * N + 1];
            p.grid.velocities[i * N] = p0->grid.velocities[i * N + 30];
            p0->grid.velocities[i * N + 31] = p.grid.velocities[i * N + 1];
        }
    }
    if (WaterPatch* p2 = neighbourPatch(p.world, record, WaterRecord::LowRow)) {
        for (int j = 0; j < N; ++j) {
            p.grid.heights[j] = p2->grid.heights[30 * N + j];
            p2->grid.heights[31 * N + j] = p.grid.heights[N + j];
            p.grid.velocities[j] = p2->grid.velocities[30 * N + j];
            p2->grid.velocities[31 * N + j] = p.grid.velocities[N + j];
        }
    }
}

// The bounds are inclusive, so boxes that only touch count as overlapping.
bool boxesOverlap(const uint8_t* o, const float lo[3], const float hi[3]) {
    for (int a = 0; a < 3; ++a)
        if (hi[a] < f32(o + WO::BoxMin + 4 * a) || f32(o + WO::BoxMax + 4 * a) < lo[a]) return false;
    return true;
}

} // namespace

WaterPatch* waterPatchOf(const uint8_t* record) {
    // Reads the pointer that storePatch wrote; 0 gives null.
    return reinterpret_cast<WaterPatch*>(uintptr_t(KOT::loadU64LE(record + WaterRecord::Patch)));
}

void initPatchGridBuffers() {
    // Built once: later calls do nothing until releasePatchGridBuffers nulls the pointer. Indices
    // are stored little-endian.
    if (waterIndexBuffer) return;
    uint16_t indices[kWaterIndexCount];
    buildWaterIndices(indices);
    uint8_t bytes[2 * kWaterIndexCount];
    for (int i = 0; i < kWaterIndexCount; ++i) KOT::storeU16LE(bytes + 2 * i, indices[i]);
    waterIndexBuffer = createFilledIndexBuffer(bytes, kWaterIndexCount, BufferRetry::None);
}

void releasePatchGridBuffers() {
    // The pointer is cleared even without a device, so a later init builds a fresh buffer.
    if (waterIndexBuffer && gDevice) {
        RenderLockScope lock;
        releaseDeviceBuffer(waterIndexBuffer);
    }
    waterIndexBuffer = nullptr;
}

void allocWaterPatches(int32_t n) {
    // The old pool is released first, which also unlinks its owners' records, so n <= 0 leaves no
    // pool at all.
    releasePool();
    if (n <= 0) return;
    // The byte count is checked against INT32_MAX before the int32 multiply.
    auto* patches = n <= INT32_MAX / int32_t(sizeof(WaterPatch))
                        ? static_cast<WaterPatch*>(heapAlloc(int32_t(sizeof(WaterPatch)) * n, ""))
                        : nullptr;
    if (!patches) {
        std::fprintf(stderr, "krux: no memory for %d water patches: no water is drawn\n", n);
        return;
    }
    WaterPool& pool = waterPool;
    pool.patches = patches;
    pool.count = n;
    // A patch's grid is seeded whole when a water object takes it (seedPatchHeights writes
    // every cell that its steps, edge exchanges and draws read), so only the record around it
    // is cleared: clearing every grid wrote 4 KB a patch at every level change.
    for (int32_t i = 0; i < n; ++i) {
        WaterPatch& p = patches[i];
        p.buffers[0] = p.buffers[1] = nullptr;
        p.world = nullptr;
        p.owner = nullptr;
        p.lastDrawn = kNeverDrawn;
        p.prev = i > 0 ? &patches[i - 1] : nullptr;
        p.next = i + 1 < n ? &patches[i + 1] : nullptr;
    }
    // The list starts in array order, so the first objects drawn take patches from the end of the
    // array.
    pool.head = &patches[0];
    pool.tail = &patches[n - 1];
    waterPatchReturnHook = giveBack;
    RenderLockScope lock;
    // Without a device the patches still exist and can be owned and stepped, but their buffers
    // stay null, so drawWaterObject stops before drawing.
    if (!gDevice) return;
    for (int32_t i = 0; i < n; ++i)
        for (VertexBufferHeader*& b : patches[i].buffers)
            b = createVertexBuffer(kWaterBufferVertices * kWaterVertexBytes);
}

void runWater() {
    if (currentWorld) stepWaterPatches();
}

void stepWaterPatches() {
    WaterPool& pool = waterPool;
    // Nothing steps while paused, while settle frames remain, or without a pool.
    if (isGamePaused() || settleFrames > 0 || pool.count == 0) return;
    for (int32_t i = 0; i < pool.count; ++i) {
        WaterPatch& p = pool.patches[i];
        if (!p.owner) continue;
        // A patch not drawn for kWaterIdleTicks goes back to the free side. Its record is cleared
        // so that the object is re-seeded on its next draw; the patch stays where it is in the
        // list.
        if (gameTick - p.lastDrawn >= kWaterIdleTicks) {
            storePatch(follow(p.owner + WO::Data), nullptr);
            p.owner = nullptr;
            continue;
        }
        dropOn(p);
        stepWaterGrid(p.grid.heights, p.grid.velocities);
    }
    // Edges are exchanged only after every grid has stepped, so each copy reads this tick's
    // values.
    for (int32_t i = 0; i < pool.count; ++i)
        if (pool.patches[i].owner) exchangeEdges(pool.patches[i]);
}

void drawWaterObject(uint8_t* world, uint8_t* object) {
    WaterPool& pool = waterPool;
    if (!pool.tail) return; // no pool: no water is drawn
    uint8_t* record = follow(object + WO::Data);
    WaterPatch* p = waterPatchOf(record);
    if (!p) {
        // The tail patch is taken even when owned. Its old owner's record is cleared, so that
        // object takes and re-seeds a patch when next drawn. The new patch moves to the head and
        // gets its tick before seeding.
        p = pool.tail;
        if (p->owner) storePatch(follow(p->owner + WO::Data), nullptr);
        moveToHead(p);
        p->owner = object;
        p->world = world;
        p->lastDrawn = int32_t(gameTick);
        storePatch(record, p);
        seedPatchHeights(world, record, *p);
    } else {
        p->lastDrawn = int32_t(gameTick);
        moveToHead(p);
    }
    // The two buffers alternate by frame parity.
    VertexBufferHeader* buffer = p->buffers[frameCounter & 1];
    // The ownership and tick above are already done, so a patch with no device or buffer still
    // counts as drawn and is not taken back as idle.
    if (!gDevice || !buffer || !waterIndexBuffer) return;

    const bool second = u16(object + WO::Flags) & WO::SecondWater;
    const WaterParams& w = currentWater;
    const float heightScale = second ? w.secondHeightScale : w.heightScale;
    const uint32_t colour = uint32_t(second ? w.secondColour : w.colour);
    const int32_t alpha = second ? w.secondAlpha : w.alpha;
    // Bytes 0, 1 and 2 of the look's colour word are red, green and blue.
    writeVertexData(2, float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                    float((colour >> 16) & 0xFF) / 255.0f, float(alpha) / 255.0f);
    const float minX = f32(object + WO::BoxMin), maxX = f32(object + WO::BoxMax);
    // Example: a box 120 units wide gives step 4. The matrix swaps axes, so grid column j runs
    // along world y and row i along world x. It lifts z by heightScale and moves the strip to the
    // rounded box minimum and the object's z position, which is stored in quarter units (400 gives
    // 100).
    const float size = std::floor(maxX - minX + 0.5f);
    const float step = size / 30.0f;
    const Matrix43 t{{{0, 1, 0},
                      {1, 0, 0},
                      {0, 0, heightScale},
                      {std::floor(minX + 0.5f), std::floor(f32(object + WO::BoxMin + 4) + 0.5f),
                       float(i16(object + WO::Position + 4)) * 0.25f}}};
    Matrix44 m;
    mulMatrix43by44(m, t, viewProjection);
    setVertexShaderConstants(97, m.m, 4);
    bindImageToStage(0, waterEnvTexture);
    writeVertexShader(normalFloatShader);

    // Vertex (i, j) reads cell (i + 1, j + 1), skipping the ghost row and column 0 that
    // exchangeEdges fills. The left and up differences tilt the texture coordinates. Example: here
    // 1000 and left 500 give z 70 and u 0.35.
    uint8_t* v = lockVertexBuffer(buffer, 0, kWaterVertexGrid * kWaterVertexGrid * kWaterVertexBytes);
    const int16_t* h = p->grid.heights;
    for (int i = 0; i < kWaterVertexGrid; ++i)
        for (int j = 0; j < kWaterVertexGrid; ++j) {
            const float here = h[(i + 1) * kWaterGrid + j + 1];
            const float left = h[(i + 1) * kWaterGrid + j];
            const float up = h[i * kWaterGrid + j + 1];
            const float vertex[5] = {float(j) * step, float(i) * step, 0.07f * here,
                                     0.5f - 0.0003f * (here - left), 0.5f - 0.0003f * (here - up)};
            std::memcpy(v + (i * kWaterVertexGrid + j) * kWaterVertexBytes, vertex, sizeof vertex);
        }
    unlockVertexBuffer(buffer);
    // Blending goes on and depth writes off for the strip; only blending is switched back off
    // afterwards.
    writeRenderState(kRsBlendEnable, 1);
    writeRenderState(kRsBlendSrc, 0x302);
    writeRenderState(kRsBlendDst, 0x303);
    writeRenderState(kRsBlendEquation, 0x8006);
    writeRenderState(kRsDepthWrite, 0);
    writeStreamSource(buffer, kWaterVertexBytes);
    setIndices(waterIndexBuffer);
    drawIndexed(kPrimTriangleStrip, kWaterIndexCount, 0);
    writeRenderState(kRsBlendEnable, 0); // depth writes stay off, as they were left
}

int32_t findWaterObjectsInBox(uint8_t* w, const float lo[3], const float hi[3], uint8_t** out,
                              int32_t n) {
    // The loop runs while n > 1, so at most n - 1 objects are found and out[found] always gets the
    // null end mark. out needs n entries. For n <= 0 nothing is written.
    int32_t found = 0;
    if (!w || n <= 0) return 0;
    // A growable stack: trees of any depth are walked whole. Room for a deep tree is taken at
    // the first walk, so later frames do not allocate when a walk goes deeper than before.
    static std::vector<const uint8_t*> pending = [] {
        std::vector<const uint8_t*> v;
        v.reserve(256);
        return v;
    }();
    pending.clear();
    pending.push_back(follow(w + WorldHeader::TreeRoot));
    while (!pending.empty() && n > 1) {
        const uint8_t* node = pending.back();
        pending.pop_back();
        // A non-negative head is a leaf listing that many 16-bit object numbers. A head with both
        // top bits set is a split on the axis in its low 12 bits, with two bounds stored in
        // quarter units. Any other head is skipped.
        const int16_t head = i16(node);
        if (head >= 0) {
            for (int32_t k = 0; k < head && n > 1; ++k) {
                uint8_t* o = objectAt(w, u16(node + 2 + 2 * k));
                if (!(u16(o + WO::Flags) & WO::Water) || !boxesOverlap(o, lo, hi)) continue;
                out[found++] = o;
                --n;
            }
            continue;
        }
        if ((uint16_t(head) & 0xC000) != 0xC000) continue;
        const int axis = head & 0xFFF;
        if (axis > 2) continue;
        // The low child, at +12, is walked when its bound x 4 reaches the box's low end. The high
        // child lies at +10 plus twice the stored offset and is walked when the box's high end
        // reaches its bound x 4.
        if (float(i16(node + 2)) * 4.0f >= lo[axis]) pending.push_back(node + 12);
        if (hi[axis] >= float(i16(node + 4)) * 4.0f) pending.push_back(node + 10 + 2 * i16(node + 10));
    }
    out[found] = nullptr;
    return found;
}

int probeWater(const Vec3* p, float r, float* minZ) {
    // With n at 2, at most one object is found. The box reaches r + 1 beside the point and runs
    // from 1 below it to 60 above it.
    uint8_t* found[2];
    const float lo[3] = {p->x - r - 1, p->y - r - 1, p->z - 1};
    const float hi[3] = {p->x + r + 1, p->y + r + 1, p->z + 60};
    if (findWaterObjectsInBox(currentWorld, lo, hi, found, 2) == 0) return 0;
    // The depth written back is the minimum z of the found object's box.
    if (minZ) *minZ = f32(found[0] + WO::BoxMin + 8);
    return 1;
}

int32_t disturbWater(const Vec3* p, float amount, float r) {
    // Up to 15 objects can be found, one slot being kept for the end mark.
    uint8_t* found[16];
    const float lo[3] = {p->x - r, p->y - r, p->z - 1};
    const float hi[3] = {p->x + r, p->y + r, p->z + 60};
    const int32_t count = findWaterObjectsInBox(currentWorld, lo, hi, found, 16);
    for (int32_t k = 0; k < count; ++k) {
        uint8_t* o = found[k];
        // An object not drawn recently has no patch, so it is counted but not pushed.
        WaterPatch* patch = waterPatchOf(follow(o + WO::Data));
        if (!patch) continue;
        const float width = f32(o + WO::BoxMax) - f32(o + WO::BoxMin);
        // The width is rounded to a multiple of 12 and mapped onto 32 cells around cell 16 at the
        // object's position, which is stored in quarter units. Example: width 120 gives size 120
        // and k2 = 32 / 120; a point 30 units past the position in x lands on row 24.
        const float size = std::trunc(width / 12.0f + 0.5f) * 12.0f;
        // An object under 6 units wide has no cells to push (its k would divide by 0).
        if (!(size > 0.0f)) continue;
        const float k2 = 32.0f / size;
        const float row = (p->x - float(i16(o + WO::Position)) * 0.25f) * k2 + 16.0f;
        const float column = (p->y - float(i16(o + WO::Position + 2)) * 0.25f) * k2 + 16.0f;
        pushWaterCells(patch->grid.velocities, row, column, r * k2, amount, true);
    }
    return count;
}
