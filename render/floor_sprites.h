#pragma once
// Floor decals: flat textured quads on the ground (pools and splats of wounded creatures,
// scorch marks, spell marks, expanding pools), kept per 256-unit cell of the level in a fixed
// store of 128 cell blocks of 39 decals, drawn every frame as one quad list per visible cell.
// A decal can grow to its size over some frames; when too many thinnable decals are visible
// the oldest of the fullest cell fades away.
#include "engine/math/angle16.h"
#include "engine/math/vector.h"

#include <cstdint>

struct FloorSpriteEntry {
    int16_t red, green, blue; // the light at the decal when it was added
    int16_t alpha;            // 128 when added, lower while fading
    int16_t x, y, z;
    int16_t thinnable;        // 1 for kinds 0-2
    int16_t cornerA;          // trunc(cos(angle) x size x 4)
    int16_t cornerB;          // trunc(sin(angle) x size x 4)
    int16_t kind;             // 0-10: the atlas cell
};

inline constexpr int32_t kFloorSpritesPerBlock = 39;
inline constexpr int32_t kFloorSpriteBlocks = 128;
inline constexpr int32_t kFloorSpriteGrid = 30;
inline constexpr int32_t kFloorSpriteGrowthSlots = 16;
inline constexpr int32_t kFloorSpriteKinds = 11;

struct FloorSpriteBlock {
    FloorSpriteEntry entries[kFloorSpritesPerBlock];
    FloorSpriteBlock* nextFree; // while free
    int16_t lowZ, highZ;        // of its entries; start at 0 and only widen
    int32_t count;
    int32_t thinnableCount;
};

// A decal growing toward its size. Its entry moves with the entry when thinning removes an
// earlier one from the block.
struct ExpandingPoolSlot {
    uint8_t mode; // 0 free, 2 grows by 0.05 a frame, any other by 0.2
    FloorSpriteEntry* entry;
    Angle16 angle;
    float currentSize;
    float targetSize;
};

struct FloorSprites {
    FloorSpriteBlock blocks[kFloorSpriteBlocks];
    FloorSpriteBlock* freeBlocks;
    FloorSpriteBlock* cells[kFloorSpriteGrid * kFloorSpriteGrid]; // row x 30 + column
    int32_t total;               // decals added since the store was cleared
    FloorSpriteBlock* fadeTarget;
    ExpandingPoolSlot slots[kFloorSpriteGrowthSlots];
};
extern FloorSprites floorSprites;

// The atlas cell (s0, t0, s1, t1) of each kind in "floorsprite.tex".
extern const float kFloorSpriteUV[kFloorSpriteKinds][4];

// Clears the store: every block free, every cell empty, total 0, no fade target, every growth
// slot free.
void initFloorSprites();
// A decal at the position (size: centre to each corner; grow 0 full size at once, 1 grows by
// 0.2 a frame, 2 by 0.05). Ignored outside the 30 x 30 cells, in a full cell, with no free
// block, or with a kind outside 0-10.
void addFloorSprite(const Vec3& position, Angle16 angle, float size, int32_t kind, int32_t grow);
// Body of the task "drawFloorSprites (must be before drawworld)".
void drawFloorSprites();

// The cell index of a position, or -1 outside the grid.
int32_t floorSpriteCell(const Vec3& position);
