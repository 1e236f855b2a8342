/*
 * Keeps floor decals in a 30 x 30 grid of 256-unit cells. Each cell owns at most one block, taken
 * from a fixed free list when the cell gets its first decal, and blocks return to that list only
 * through initFloorSprites. addFloorSprite lights, places and orients a decal and can hand it to
 * one of 16 growth slots. Once a frame, drawFloorSprites grows those decals, walks the grid by
 * halving rectangles against the view frustum, and draws each visible block as one quad list. It
 * then lets thinDecals fade the oldest thinnable decal of the fullest visible block.
 */
#include "render/floor_sprites.h"

#include "render/view.h"
#include "gfx/device.h"
#include "play/front_end_state.h"
#include "render/fx_images.h"
#include "render/image_binding.h"
#include "render/light_grid.h"
#include "render/render_commands.h"
#include "render/render_hooks.h"
#include "render/renderer.h"
#include "render/view_frustum.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

FloorSprites floorSprites = {};

// Each right and bottom edge stops 1/512 short of the next cell (0.248046875 = 0.25 -
// 0.001953125), which keeps each quad's texture coordinates inside its own atlas cell.
const float kFloorSpriteUV[kFloorSpriteKinds][4] = {
    {0, 0, 0.248046875f, 0.49609375f},         {0.25f, 0.5f, 0.373046875f, 0.74609375f},
    {0.25f, 0.75f, 0.373046875f, 0.99609375f}, {0.25f, 0, 0.498046875f, 0.49609375f},
    {0.375f, 0.5f, 0.498046875f, 0.74609375f}, {0.375f, 0.75f, 0.498046875f, 0.99609375f},
    {0.5f, 0, 0.748046875f, 0.49609375f},      {0.5f, 0.5f, 0.623046875f, 0.74609375f},
    {0.5f, 0.75f, 0.623046875f, 0.99609375f},  {0, 0.5f, 0.248046875f, 0.99609375f},
    {0.75f, 0, 0.998046875f, 0.49609375f},
};

namespace {

// 3840 = 15 x 256, so world coordinates -3840 to 3839 map to columns and rows 0-29.
constexpr int32_t kGridOrigin = 3840;
constexpr int32_t kThinningThreshold = 45;
constexpr int16_t kFadeStep = 4;

int16_t saturate16(float v) {
    if (!(v == v)) return 0;
    return int16_t(std::clamp(v, -32768.0f, 32767.0f));
}

// Corners are stored in quarter units. For example, angle 0 and size 10 give cornerA 40 and
// cornerB 0, which drawBlock divides back to 10 and 0. Sizes up to about 8191 fit before
// saturation.
void setCorners(FloorSpriteEntry& e, Angle16 angle, float size) {
    e.cornerA = saturate16(std::trunc(cosAngle16(angle) * size * 4.0f));
    e.cornerB = saturate16(std::trunc(sinAngle16(angle) * size * 4.0f));
}

void freeGrowthSlot(ExpandingPoolSlot& slot) { slot = ExpandingPoolSlot{}; }

// Grows each active slot by one step per call. Mode 1 takes a size-10 decal from 0 to 10 in 50
// frames and mode 2 takes 200; the last step is clamped to the target and then frees the slot.
void growDecals() {
    for (ExpandingPoolSlot& slot : floorSprites.slots) {
        if (!slot.mode || !slot.entry) continue;
        slot.currentSize += slot.mode == 2 ? 0.05f : 0.2f;
        const bool done = slot.currentSize >= slot.targetSize;
        if (done) slot.currentSize = slot.targetSize;
        setCorners(*slot.entry, slot.angle, slot.currentSize);
        if (done) freeGrowthSlot(slot);
    }
}

// Removes one entry; later entries move down one place and their growth slots with them.
void removeEntry(FloorSpriteBlock& block, int32_t index) {
    // Example: with count 5 and index 1, entries 2-4 move down one place. A slot pointing at
    // entries[3] then points at entries[2], and the slot of entries[1] is freed. The old last
    // entry stays in memory above the new count.
    FloorSpriteEntry* removed = &block.entries[index];
    FloorSpriteEntry* end = &block.entries[block.count];
    for (ExpandingPoolSlot& slot : floorSprites.slots) {
        if (!slot.mode) continue;
        if (slot.entry == removed)
            freeGrowthSlot(slot);
        else if (slot.entry > removed && slot.entry < end)
            --slot.entry;
    }
    std::memmove(removed, removed + 1, size_t(block.count - index - 1) * sizeof *removed);
    --block.count;
}

void thinDecals(int32_t visibleThinnable, FloorSpriteBlock* fullest) {
    FloorSprites& s = floorSprites;
    // A fade target is chosen only when more than 45 thinnable decals were drawn this frame. Once
    // chosen, it is kept across frames until one of its decals is removed, even if later frames
    // stay under 45.
    if (visibleThinnable > kThinningThreshold && !s.fadeTarget) s.fadeTarget = fullest;
    FloorSpriteBlock* block = s.fadeTarget;
    if (!block) return;
    if (block->thinnableCount <= 0) {
        s.fadeTarget = nullptr;
        return;
    }
    // Only the first thinnable entry fades, and since entries are appended it is the oldest.
    // Starting from 128 it loses 4 a frame and is removed on the 33rd frame, when it reaches -4;
    // after that the next frame may pick a new target.
    for (int32_t i = 0; i < block->count; ++i) {
        FloorSpriteEntry& e = block->entries[i];
        if (!e.thinnable) continue;
        e.alpha = int16_t(e.alpha - kFadeStep);
        if (e.alpha < 0) {
            removeEntry(*block, i);
            --block->thinnableCount;
            s.fadeTarget = nullptr;
        }
        return;
    }
    s.fadeTarget = nullptr; // the count said thinnable, no entry is: nothing to fade
}

void drawBlock(const FloorSpriteBlock& block) {
    writeBegin(kPrimQuads);
    for (int32_t i = 0; i < block.count; ++i) {
        const FloorSpriteEntry& e = block.entries[i];
        const float* uv = kFloorSpriteUV[e.kind];
        writeVertexData(2, float(e.red) / 255.0f, float(e.green) / 255.0f, float(e.blue) / 255.0f,
                        float(e.alpha) / 255.0f);
        const float x = e.x, y = e.y, z = e.z, a = float(e.cornerA) / 4.0f,
                    b = float(e.cornerB) / 4.0f;
        // The four corners are (a, b) turned by 90 degrees each time, so a and b together set both
        // the size and the rotation of the square.
        const float corners[4][4] = {{uv[0], uv[1], x + a, y + b},
                                     {uv[2], uv[1], x - b, y + a},
                                     {uv[2], uv[3], x - a, y - b},
                                     {uv[0], uv[3], x + b, y - a}};
        for (const auto& c : corners) {
            writeVertexData(1, c[0], c[1], 0.0f, 1.0f);
            writeVertexData(0, c[2], c[3], z, 1.0f);
        }
    }
    writeEnd();
}

struct CellRect {
    int32_t x0, y0, x1, y1;
    int32_t code;
};

CullBox cellBox(const CellRect& r, float z0, float z1) {
    // The box pads a cell by 36 units on each side. Cell 15 covers x 0-255, and its box runs from
    // 15 x 256 - 3876 = -36 to 15 x 256 - 3548 = 292.
    return CullBox{float(r.x0 * 256 - 3876), float(r.x1 * 256 - 3548), float(r.y0 * 256 - 3876),
                   float(r.y1 * 256 - 3548), z0, z1};
}

} // namespace

int32_t floorSpriteCell(const Vec3& p) {
    // Far outside (or not a number): no cell, and no undefined conversion.
    if (!(std::fabs(p.x) < 1e6f && std::fabs(p.y) < 1e6f)) return -1;
    // int32_t() truncates toward zero, so x = -0.5 lands in column 15, the same as x = 0. x = 3840
    // gives column 30 and is rejected, and p = (0, 0) gives cell 15 x 30 + 15 = 465.
    const int32_t column = (int32_t(p.x) + kGridOrigin) >> 8;
    const int32_t row = (int32_t(p.y) + kGridOrigin) >> 8;
    if (column < 0 || column >= kFloorSpriteGrid || row < 0 || row >= kFloorSpriteGrid) return -1;
    return row * kFloorSpriteGrid + column;
}

void initFloorSprites() {
    FloorSprites& s = floorSprites;
    // An entry is written when it is added and read only below its block's count: the blocks'
    // counts and ranges are cleared, not their entries (every level load cleared 87 KB).
    s.freeBlocks = nullptr;
    for (int32_t i = kFloorSpriteBlocks - 1; i >= 0; --i) {
        FloorSpriteBlock& block = s.blocks[i];
        block.lowZ = block.highZ = 0;
        block.count = block.thinnableCount = 0;
        block.nextFree = s.freeBlocks;
        s.freeBlocks = &block;
    }
    std::fill(std::begin(s.cells), std::end(s.cells), nullptr);
    s.total = 0;
    s.fadeTarget = nullptr;
    for (ExpandingPoolSlot& slot : s.slots) slot = ExpandingPoolSlot{};
}

void addFloorSprite(const Vec3& p, Angle16 angle, float size, int32_t kind, int32_t grow) {
    FloorSprites& s = floorSprites;
    const int32_t cell = floorSpriteCell(p);
    if (cell < 0 || kind < 0 || kind >= kFloorSpriteKinds) return;
    FloorSpriteBlock* block = s.cells[cell];
    if (!block) {
        block = s.freeBlocks;
        if (!block) return;
        s.freeBlocks = block->nextFree;
        block->nextFree = nullptr;
        s.cells[cell] = block;
    }
    // A decal added to a full cell is dropped. A cell keeps its block until initFloorSprites, even
    // after thinning empties it.
    if (block->count >= kFloorSpritesPerBlock) return;
    FloorSpriteEntry& e = block->entries[block->count];
    // The light is unpacked with red in bits 0-7, green in 8-15 and blue in 16-23. The starting
    // alpha of 128 becomes about half opacity once drawBlock divides by 255.
    const uint32_t light = lightColourAt(p);
    e.red = int16_t(light & 0xFF);
    e.green = int16_t((light >> 8) & 0xFF);
    e.blue = int16_t((light >> 16) & 0xFF);
    e.alpha = 128;
    e.x = saturate16(std::trunc(p.x));
    e.y = saturate16(std::trunc(p.y));
    e.z = saturate16(std::trunc(p.z));
    e.thinnable = kind <= 2 ? 1 : 0;
    setCorners(e, angle, size);
    e.kind = int16_t(kind);
    ++block->count;
    block->thinnableCount += e.thinnable;
    // The range starts at 0 and only widens (kept: the cull box of a high cell reaches down
    // to 0).
    block->lowZ = std::min(block->lowZ, e.z);
    block->highZ = std::max(block->highZ, e.z);
    ++s.total;
    if (!grow) return;
    // The corners already hold the full size, so with all 16 slots busy the decal simply appears
    // at full size. Otherwise the next unpaused draw restarts it at 0.2, or at 0.05 for mode 2.
    for (ExpandingPoolSlot& slot : s.slots) {
        if (slot.mode) continue;
        slot.mode = uint8_t(grow == 2 ? 2 : 1);
        slot.entry = &e;
        slot.angle = angle;
        slot.currentSize = 0.0f;
        slot.targetSize = size;
        return;
    }
}

void drawFloorSprites() {
    FloorSprites& s = floorSprites;
    if (inventoryActive || s.total == 0) return;
    if (!gamePausedForEffects()) growDecals();

    writeRenderState(kRsDepthWrite, 0);
    writeRenderState(kRsBlendEnable, 1);
    writeRenderState(kRsBlendSrc, 0x302);
    writeRenderState(kRsBlendDst, 0x303);
    writeRenderState(kRsBlendEquation, 0x8006);
    writeRenderState(kRsDepthBias, 16);
    writeVertexShader(normalShader);
    writePixelShader(pixelShaderRecord(normalPixelShader));
    if (gDevice) setVertexShaderConstants(97, viewProjection.m, 4);
    // The atlas cells are used as they stand, without the power-of-two scaling.
    bindImageToStage(0, fxImage(FxImage::FloorSprite));

    int32_t visibleThinnable = 0;
    FloorSpriteBlock* fullest = nullptr;
    const float eyeZ = cameraEye.z;
    // Each step pops one rectangle and pushes at most two halves, and halving 30 x 30 cells needs
    // about ten levels. When two more entries would not fit, that rectangle is skipped.
    CellRect stack[64];
    int32_t depth = 0;
    stack[depth++] = CellRect{0, 0, kFloorSpriteGrid - 1, kFloorSpriteGrid - 1, kMaskStart};
    while (depth > 0) {
        const CellRect r = stack[--depth];
        if (r.x0 != r.x1 || r.y0 != r.y1) {
            int32_t code = r.code;
            // kMaskInside means a parent lay wholly inside the frustum, so its halves skip the
            // test; a result of 0 culls the whole rectangle. Rectangles larger than one cell are
            // tested over the 480 units below the eye, and single cells over their block's own
            // height range.
            if (code != kMaskInside) {
                code = cullBox(cellBox(r, eyeZ - 480.0f, eyeZ), code);
                if (code == 0) continue;
            }
            if (depth + 2 > int32_t(std::size(stack))) continue;
            if (r.x1 - r.x0 > r.y1 - r.y0) {
                const int32_t mid = (r.x0 + r.x1) / 2;
                stack[depth++] = CellRect{r.x0, r.y0, mid, r.y1, code};
                stack[depth++] = CellRect{mid + 1, r.y0, r.x1, r.y1, code};
            } else {
                const int32_t mid = (r.y0 + r.y1) / 2;
                stack[depth++] = CellRect{r.x0, r.y0, r.x1, mid, code};
                stack[depth++] = CellRect{r.x0, mid + 1, r.x1, r.y1, code};
            }
            continue;
        }
        FloorSpriteBlock* block = s.cells[r.y0 * kFloorSpriteGrid + r.x0];
        if (!block) continue;
        if (r.code != kMaskInside &&
            cullBox(cellBox(r, float(block->lowZ), float(block->highZ)), r.code) == 0)
            continue;
        drawBlock(*block);
        visibleThinnable += block->thinnableCount;
        // The fullest block is the one with the most thinnable decals among those drawn; on a tie
        // the first one found is kept.
        if (!fullest || block->thinnableCount > fullest->thinnableCount) fullest = block;
    }

    writeRenderState(kRsBlendEnable, 0);
    writeRenderState(kRsDepthWrite, 1);
    writeRenderState(kRsDepthBias, 0);
    // Thinning runs after drawing, so a fade step or a removal shows from the next frame.
    thinDecals(visibleThinnable, fullest);
}
