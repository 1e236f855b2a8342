#pragma once
// ".tex" texture records (TexImage) as stored in lumps: int16 width and height, uint16 flags,
// int16 cache slot, int32 data offset from the record's start, then the handle and marker
// words (zero as stored) up to a 64-byte header, then the texels: 32-bit images as rows of
// red, green, blue, alpha; 8-bit images as a 1024-byte palette then rows of indexes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

inline constexpr uint16_t kTexHasTexture = 0x4000;
inline constexpr uint16_t kTex32Bit = 0x20;
inline constexpr uint16_t kTexBlended = 0x8000;
inline constexpr size_t kTexHeaderBytes = 64;

struct TexDesc {
    int16_t width = 0;
    int16_t height = 0;
    uint16_t flags = kTexHasTexture | kTex32Bit;
    std::vector<uint8_t> rgba;    // 32-bit images: width * height * 4 bytes
    std::vector<uint8_t> palette; // 8-bit images: 1024 bytes
    std::vector<uint8_t> indexes; // 8-bit images: width * height bytes
};

std::vector<uint8_t> buildTexImage(const TexDesc& desc);
// A 32-bit image of one colour (red in the low byte).
std::vector<uint8_t> solidTexImage(int16_t width, int16_t height, uint32_t rgba);
// A 32-bit image whose texels all differ, so that a copy from the wrong texel shows.
std::vector<uint8_t> patternTexImage(int16_t width, int16_t height);
// An 8-bit image: a palette and indexes that all differ along a row.
std::vector<uint8_t> patternIndexedTexImage(int16_t width, int16_t height);

// A texture of up to 16 colours (red in the low byte; missing cells black) in a 4 x 4 grid of
// 4 x 4 texel cells, 16 x 16 texels, for models of coloured solids: a face whose texture
// coordinates all lie at a cell's middle takes that cell's colour, filtered or not.
inline constexpr int kAtlasCells = 16;
std::vector<uint8_t> colourAtlasImage(const std::vector<uint32_t>& colours);
// The normalised texture coordinates (u, v of 32767) of the middle of cell 0..15.
std::array<int16_t, 2> atlasCellUv(int cell);

} // namespace testsupport
