#pragma once
// Pixel kernels that turn console pixel memory into the rows OpenGL takes: unswizzling,
// repacking, the per-format texel conversions, palette expansion, software block decoding,
// box filters for mip chains and the alpha-range scan. Counts are texels unless named bytes;
// every kernel reads and writes only the ranges its arguments describe.
#include <cstddef>
#include <cstdint>

// Copies a swizzled level (power-of-two width and height; x and y index bits interleaved, x
// first, the extra high bits belonging to the longer side) into rows dstPitch bytes apart.
void unswizzle(const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst,
               uint32_t dstPitch, uint32_t bytesPerTexel);

// Format 1/27: each byte (alpha high nibble, luminance low) becomes luminance, alpha bytes
// scaled by 17. dst holds 2 x count bytes.
void expandAL44(const uint8_t* src, size_t count, uint8_t* dst);
// Format 4/29: each 16-bit value rotated left by 4 bits (ARGB -> RGBA nibbles).
void rotate4444(const uint8_t* src, size_t count, uint8_t* dst);
// 32-bit texels in place.
void swapRedBlue(uint8_t* data, size_t count);
void makeOpaque(uint8_t* data, size_t count);   // byte 3 = 255
void rotateRight8(uint8_t* data, size_t count); // ARGB bytes -> RGBA bytes

// Expands 8-bit indices through a palette of 256 32-bit colours (1024 bytes).
void expandPalette(const uint8_t* indices, size_t count, const uint8_t* palette, uint8_t* dst);

// Decodes DXT1 (format 12), DXT3 (14) or DXT5 (15) blocks into RGBA bytes (4 x width x
// height). False when the format is not one of those or the blocks are shorter than the
// level's byte size.
bool decodeDxtLevel(uint32_t format, const uint8_t* blocks, size_t blockBytes, uint32_t width,
                    uint32_t height, uint8_t* rgba);

// RGBA bytes to 16-bit texels in the same buffer (the first 2 x count bytes).
void rgbaTo565(uint8_t* data, size_t count);  // format 82
void rgbaTo5551(uint8_t* data, size_t count); // format 81
void rgbaTo4444(uint8_t* data, size_t count); // format 80

// Box filters: the next level (width x height, each half of the source's, at least 1) of a
// packed source level. A direction already 1 wide repeats its texel.
void boxFilter8(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint8_t* dst,
                uint32_t width, uint32_t height);
void boxFilterNibbles(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint8_t* dst,
                      uint32_t width, uint32_t height);
void boxFilter16Bytes(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint8_t* dst,
                      uint32_t width, uint32_t height);
void boxFilter32(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint8_t* dst,
                 uint32_t width, uint32_t height);
void boxFilter565(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint8_t* dst,
                  uint32_t width, uint32_t height);
void boxFilter5551(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint8_t* dst,
                   uint32_t width, uint32_t height);
void boxFilter4444(const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight, uint8_t* dst,
                   uint32_t width, uint32_t height);
// The filter of a format; false (nothing written) for formats that get no generated levels.
bool boxFilterLevel(uint32_t format, const uint8_t* src, uint32_t srcWidth, uint32_t srcHeight,
                    uint8_t* dst);

// Alpha range of a packed level (the minimum and the maximum alpha in one scan). An empty
// level gives minimum 255 and maximum 0.
void alphaRange(const uint8_t* data, uint32_t format, uint32_t width, uint32_t height,
                uint32_t& minimum, uint32_t& maximum);
