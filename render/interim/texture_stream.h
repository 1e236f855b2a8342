#pragma once
// Interim: the streamed image decoder of the texture images, until the texture cache brings
// its own. A streamed image keeps 16 x 16 texel blocks as prefix-coded bit streams behind a
// header with the palette, a successor table and the canonical code tables. Every offset and
// bit read is checked against the bytes given; a stream that does not fit is refused.
#include <cstddef>
#include <cstdint>

inline constexpr int32_t kStreamHeaderPalette = 0;
inline constexpr int32_t kStreamHeaderSuccessors = 1024;
inline constexpr int32_t kStreamHeaderSymbolCount = 3072;
inline constexpr int32_t kStreamHeaderSymbols = 3076;

// pow2(n): the smallest power of two at least n, 1 for n <= 1.
int32_t pow2Size(int32_t n);
// The staging bytes of an 8-bit image: max(64, pow2(width)) x pow2(height).
int32_t streamedStagingSize(int32_t width, int32_t height);

// Decodes the image whose texture stream starts at `streamAt` into `staging` (rows of
// `pitch` bytes, `rows` rows, cleared by the caller). Offsets inside the stream count from
// `base`. Returns the offset of the stream's header (its palette is at that offset) or -1
// when the stream is refused.
int64_t decodeStreamedImage(const uint8_t* bytes, size_t size, size_t base, size_t streamAt, uint8_t* staging,
                            int32_t pitch, int32_t rows);

// The saturation boost of palette entries (red, green, blue, alpha bytes) into device words
// alpha << 24 | red << 16 | green << 8 | blue.
uint32_t boostedPaletteEntry(const uint8_t* rgba);
