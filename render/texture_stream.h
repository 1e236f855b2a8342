#pragma once
// Streamed images: block-coded palette indexes inside the world texture data.
//   At the image's stream offset: int32 offset of its TextureStreamHeader, then BlockRun
//   records {int8 x0, y0, x1, y1} of 16 x 16 blocks (x0 = -1 ends the list), each followed by
//   one int32 bit-stream offset per block, row by row.
//   TextureStreamHeader: 1024-byte palette (r, g, b, a), 2048-byte successor table (8 per
//   byte value), int32 N, N int16 symbols in code order, int32 first[18], int32 limit[18].
//   Block bit stream: canonical prefix code, most significant bit first, from 16-bit
//   little-endian words. Symbols 0-255 literal; 256-260 copy left, above, above-left,
//   above-right, two left; 261-268 successor [previous texel x 8 + symbol - 261].
// Every offset is checked against the data: what lies outside decodes as texel 0.
#include <cstddef>
#include <cstdint>

inline constexpr int32_t kStreamPaletteBytes = 1024;
inline constexpr int32_t kStreamSuccessorBytes = 2048;
inline constexpr int32_t kStreamSymbolsAt = 3076;
inline constexpr int32_t kStreamCodeLengths = 18;
inline constexpr int32_t kStreamMaxCodeLength = 16;
inline constexpr int32_t kStreamBlockSide = 16;
inline constexpr int32_t kStreamLastSymbol = 268;

// Bytes of the 8-bit staging image of a width x height streamed image:
// max(64, pow2(width)) x pow2(height); its row pitch is max(64, pow2(width)).
int32_t streamStagingPitch(int32_t width);
int32_t streamStagingSize(int32_t width, int32_t height);

// The header of the stream at `streamOffset`, or null when it does not fit the data.
const uint8_t* streamHeaderOf(const uint8_t* data, size_t size, uint32_t streamOffset);

// Decodes the blocks into `staging` (pitch x rows bytes, cleared by the caller). Blocks and
// texels outside the staging image are skipped. False when the stream or its header does
// not fit the data (nothing or part written).
bool decodeTextureStream(const uint8_t* data, size_t size, uint32_t streamOffset,
                         uint8_t* staging, int32_t pitch, int32_t rows);
