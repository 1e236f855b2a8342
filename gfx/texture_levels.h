#pragma once
// The level pipeline of a texture upload, without OpenGL: where each level lies in the pixel
// memory, how a level's console memory becomes packed texels (unswizzled, repacked, palette-
// expanded, software-decoded), and the per-format conversion that makes the bytes OpenGL
// takes. The device's upload runs these and hands the result to OpenGL.
#include "gfx/texture_format.h"

#include <cstddef>
#include <cstdint>

// One level in console memory: its size, its source row pitch (linear formats) and its bytes.
struct LevelLayout {
    uint32_t width;
    uint32_t height;
    uint32_t pitch; // bytes between source rows; 0 for swizzled and block formats
    size_t bytes;   // bytes the level takes in the pixel memory
};

// Level 0 of a texture; `pitch` is the texture's row pitch (linear formats).
LevelLayout firstLevelLayout(uint32_t format, uint32_t width, uint32_t height, uint32_t pitch);
// The next level: half the size (at least 1), half the pitch (at least one texel, rounded up
// to 64 bytes).
LevelLayout nextLevelLayout(uint32_t format, const LevelLayout& level);
// Bytes of `levels` consecutive levels, so creation allocates what the upload will read.
size_t textureLevelsBytes(uint32_t format, uint32_t width, uint32_t height, uint32_t levels,
                          uint32_t pitch);

// Alpha state of one texture across its levels.
struct TextureAlpha {
    uint32_t minimum = 255;
    uint32_t maximum = 0;
    uint32_t dxt1Format = 0; // 81 or 82 once the first software-decoded DXT1 level chose
};

struct PackLevelInput {
    const uint8_t* data = nullptr; // the level's first byte
    size_t available = 0;          // bytes readable from data
    uint32_t format = 0;
    LevelLayout layout{};
    bool linearPixels = false; // rows already plain (no unswizzling)
    bool bordered = false;     // a 4-texel border on every side (linear formats)
    bool softwareDxt = false;  // decode DXT blocks instead of a compressed upload
    const uint8_t* palette = nullptr; // 256 32-bit colours for formats 11 and 139
    bool paletteRgba = false;         // expand to format 58 rather than 6
};

// A level as packed rows of texels in `format` (or DXT blocks when `compressed`).
struct PackedLevel {
    const uint8_t* texels = nullptr;
    size_t bytes = 0;
    uint32_t format = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    bool compressed = false;
    uint8_t* owned = nullptr; // temporary buffer behind `texels`, or null (port heap)
};

enum PackResult : int32_t {
    kPackOk,
    kPackShortData,   // the level needs more bytes than are available
    kPackNoPalette,   // a palette format without a palette
    kPackUnsupported, // not an uploadable format, or a border on a non-linear format
    kPackNoMemory,
};

// Packs a level and folds its alpha into `alpha`. Software-decoded DXT1 becomes format 82
// while the texture's minimum alpha is 255, else 81 (the first level's choice holds); DXT3
// and DXT5 become 80. Never reads outside [data, data + available).
PackResult packLevel(const PackLevelInput& input, TextureAlpha& alpha, PackedLevel& out);

// The next level of a packed level by the box filter of its format, as a new packed level;
// false for formats that get no generated levels (and for compressed levels).
bool filterNextLevel(const PackedLevel& level, PackedLevel& next);

// Bytes OpenGL takes for a packed level, with the format's conversion applied. In-place
// conversions work on the level's own buffer when it has one (filter the next level first),
// else on a copy: the caller's pixel memory always stays in console form.
struct UploadImage {
    const uint8_t* pixels = nullptr;
    size_t bytes = 0;
    GlImageFormat gl{};
    bool compressed = false;
    uint8_t* owned = nullptr;
};
bool uploadImageOf(const PackedLevel& level, const uint32_t* caps, UploadImage& out);

void releasePackedLevel(PackedLevel& level);
void releaseUploadImage(UploadImage& image);
