#pragma once
// The level's world entry: one self-contained block of world objects with a bounding tree,
// the collision grid of floor tiles with height fields, the navigation grid, the shadow bit
// grid, movable world parts, texture list slots and the automap image. The block is used
// where it lies: the fix-up turns its offsets into self-relative ones (target address minus
// the offset field's address) after checking every one of them, so readers follow offsets
// without further checks. Every field is read and written little-endian through the helpers
// below; nothing casts the block to records.
#include "kot/system/bytes.h"

#include <cstdint>

// Header fields.
namespace WorldHeader {
enum : int32_t {
    ObjectCount = 0,
    TreeRoot = 4,
    GridOriginX = 8,
    GridOriginY = 12,
    GridWidth = 16,
    GridHeight = 20,
    CellTable = 24,
    TileCount = 28,
    Tiles = 32,
    Objects = 36,
    NavOriginX = 40,
    NavOriginY = 44,
    NavWidth = 48,
    NavHeight = 52,
    NavCells = 56,
    ShadowOriginX = 60,
    ShadowOriginY = 64,
    ShadowWidth = 68,
    ShadowHeight = 72,
    ShadowBits = 76,
    PartCount = 80,
    Parts = 84,
    FirstList = 88,
    LastList = 92,
    ListTable = 100,
    Automap = 108,
    StreamedData = 112,
    SetUpFlag = 116,
    Size = 120,
};
}

// FloorTile: a rectangle of ground with a height field, placed and turned in the level.
namespace FloorTile {
enum : int32_t {
    MinX = 0, MinY = 2, MaxX = 4, MaxY = 6,
    VisitStamp = 8,
    HeightField = 12,
    Flags = 16,
    OriginX = 18, OriginY = 20,
    BaseHeight = 22,
    Cos = 24, Sin = 26,
    Size = 28,
};
enum : uint16_t { FlipRows = 0x1, Ignored = 0x2, HoldsWalls = 0x4 };
}

namespace HeightField {
enum : int32_t { FirstColumn = 0, FirstRow = 4, Columns = 8, Rows = 12, Lowest = 16, Highest = 18,
                 Samples = 20 };
}

namespace WorldObjectRecord {
enum : int32_t {
    Data = 0,
    Image = 4,
    AnimSlot = 8,
    BoxMin = 12,
    BoxMax = 24,
    ListRecord = 36,
    ListNumber = 40,
    Position = 42,
    Flags = 48,
    Cos = 50,
    Sin = 52,
    Size = 56,
};
enum : uint16_t {
    AxisPlaced = 0x1,
    Reflective = 0x10,
    Mirrored = 0x40,
    Water = 0x80,
    Unlit = 0x100,
    Translucent = 0x200,
    CutOut = 0x400,
    Model = 0x800,
    SecondWater = 0x1000,
    Hidden = 0x2000,
};
} // namespace WorldObjectRecord

namespace WorldMeshRecord {
enum : int32_t { Vertices = 0, Marker = 4, Indices = 8, IndexCount = 12, Size = 16 };
inline constexpr int32_t kVertexSize = 16;
} // namespace WorldMeshRecord

namespace WorldModelRecord {
enum : int32_t { LumpName = 0, ItemName = 80, Model = 144, Texture = 152, Animation = 160,
                 Size = 168 };
inline constexpr int32_t kLumpNameSize = 80;
inline constexpr int32_t kItemNameSize = 64;
} // namespace WorldModelRecord

namespace WaterRecord {
enum : int32_t { LowColumn = 0, HighColumn = 2, LowRow = 4, HighRow = 6, Patch = 8, Size = 16 };
}

namespace WorldPartRecord {
enum : int32_t { FirstObject = 0, ObjectCount = 4, Flags = 6, RestPosition = 8, RestCos = 14,
                 RestSin = 16, Tile = 18, Size = 24 };
enum : uint16_t { Claimed = 0x1 };
}

// Level texture file list: record count, then 56-byte image records from byte 64.
namespace TextureList {
enum : int32_t { Count = 0, Records = 64, RecordSize = 56, TextureHandle = 12,
                 PaletteHandle = 16, LastUse = 20 };
}

inline constexpr int32_t kWorldImageHeaderSize = 56; // a TexImage header
inline constexpr int32_t kListSlotSize = 8;
inline constexpr float kNoGround = -1000000.0f;
inline constexpr int32_t kNavMarkStart = 0x0F;

// The world of the loaded level; null while no level is loaded.
extern uint8_t* currentWorld;

namespace world {

inline int16_t i16(const uint8_t* p) { return static_cast<int16_t>(KOT::loadU16LE(p)); }
inline uint16_t u16(const uint8_t* p) { return KOT::loadU16LE(p); }
inline int32_t i32(const uint8_t* p) { return static_cast<int32_t>(KOT::loadU32LE(p)); }
inline uint32_t u32(const uint8_t* p) { return KOT::loadU32LE(p); }
inline float f32(const uint8_t* p) { return KOT::loadF32LE(p); }
inline void put16(uint8_t* p, int32_t v) { KOT::storeU16LE(p, static_cast<uint16_t>(v)); }
inline void put32(uint8_t* p, int32_t v) { KOT::storeU32LE(p, static_cast<uint32_t>(v)); }

// Follows a self-relative offset field of a fixed-up block.
inline uint8_t* follow(uint8_t* field) { return field + i32(field); }
inline const uint8_t* follow(const uint8_t* field) { return field + i32(field); }

inline int32_t header(const uint8_t* block, int32_t field) { return i32(block + field); }

inline int32_t objectCount(const uint8_t* b) { return header(b, WorldHeader::ObjectCount); }
inline int32_t tileCount(const uint8_t* b) { return header(b, WorldHeader::TileCount); }
inline int32_t partCount(const uint8_t* b) { return header(b, WorldHeader::PartCount); }
inline uint8_t* tileAt(uint8_t* b, int32_t i) {
    return follow(b + WorldHeader::Tiles) + i * FloorTile::Size;
}
inline uint8_t* objectAt(uint8_t* b, int32_t i) {
    return follow(b + WorldHeader::Objects) + i * WorldObjectRecord::Size;
}
inline uint8_t* partAt(uint8_t* b, int32_t i) {
    return follow(b + WorldHeader::Parts) + i * WorldPartRecord::Size;
}
inline uint8_t* heightFieldOf(uint8_t* tile) { return follow(tile + FloorTile::HeightField); }
inline uint8_t* navCells(uint8_t* b) { return follow(b + WorldHeader::NavCells); }
inline int32_t navCellCount(const uint8_t* b) {
    return header(b, WorldHeader::NavWidth) * header(b, WorldHeader::NavHeight);
}
// The automap image, null when the block has none.
inline uint8_t* automapOf(uint8_t* b) {
    return i32(b + WorldHeader::Automap) ? follow(b + WorldHeader::Automap) : nullptr;
}
// The texture list table (one 8-byte slot per list number).
inline uint8_t* listTable(uint8_t* b) { return follow(b + WorldHeader::ListTable); }
inline int32_t listSlotCount(const uint8_t* b) {
    return header(b, WorldHeader::LastList) - header(b, WorldHeader::FirstList) + 1;
}

} // namespace world

// Fix-up and lifetime (the lump manager and the level loader call these).
// Checks the whole entry of `size` bytes first; a bad block is refused with one report and
// left exactly as it was (result 0: keep everything). Otherwise makes its offsets
// self-relative, sets up the shared meshes and own images and clips the navigation bits;
// returns the number of bytes still needed, 0 for all.
int32_t fixUpWorld(uint8_t* block, int32_t size);
// True for a block that fixUpWorld accepted and that was not released since.
bool worldFixedUp(const uint8_t* block);
// Loads the texture lists from the level texture file; once per block. False for a block the
// fix-up refused (the level then has no world).
bool setUpWorld(uint8_t* block);
// Puts currentWorld's run-time state back to rest (marks, parts, water, animation slots).
void resetWorldGeometry();
// Frees every resource the block made; the block memory stays with its lump.
void releaseWorld(uint8_t* block);
// Installs fixUpWorld and releaseWorld as the lump manager's world hooks.
void installWorldHooks();
