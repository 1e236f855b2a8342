#pragma once
// TexImage: the record that starts every ".tex" entry and every world image record.
//   0 int16 width, 2 int16 height, 4 uint16 flags, 6 int16 cache slot (streamed images),
//   8 int32 data offset (stored: from the record's start) / texture handle after the fix-up /
//     stream offset of a streamed image,
//   12 int32 texture handle of a streamed image, 16 int32 palette handle,
//   20 int32 fix-up marker (0 stored, -1 fixed) / last-use frame of a streamed image.
// Fields are read and written with the little-endian helpers, never through a struct.
#include "kot/system/bytes.h"

#include <cstdint>

inline constexpr uint16_t kTexHasTexture = 0x4000;
inline constexpr uint16_t kTexStreamed = 0x0100;
inline constexpr uint16_t kTex32Bit = 0x0020;
inline constexpr uint16_t kTexKeepPalette = 0x0008;
inline constexpr uint16_t kTexBlended = 0x8000;

inline constexpr int32_t kTexWidth = 0, kTexHeight = 2, kTexFlags = 4, kTexCacheSlot = 6,
                         kTexData = 8, kTexStreamTexture = 12, kTexPalette = 16, kTexMarker = 20;
// What a record needs of its entry: the fields up to the marker.
inline constexpr int32_t kTexRecordBytes = 24;
// The bytes a lump keeps of a fixed-up ".tex" entry that has a device texture.
inline constexpr int32_t kTexKeptBytes = 56;
inline constexpr int32_t kPaletteBytes = 1024;

inline int32_t texWidth(const uint8_t* t) { return int16_t(KOT::loadU16LE(t + kTexWidth)); }
inline int32_t texHeight(const uint8_t* t) { return int16_t(KOT::loadU16LE(t + kTexHeight)); }
inline uint16_t texFlags(const uint8_t* t) { return KOT::loadU16LE(t + kTexFlags); }
inline uint32_t texWord(const uint8_t* t, int32_t at) { return KOT::loadU32LE(t + at); }
inline void setTexWord(uint8_t* t, int32_t at, uint32_t v) { KOT::storeU32LE(t + at, v); }

// Smallest power of two >= n; 1 for n <= 1.
inline int32_t pow2Ceil(int32_t n) {
    int32_t p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}
