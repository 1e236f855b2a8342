#pragma once
// Texel builder: encodes an RGBA image into the console's texture layouts (swizzled, linear
// rows padded to a pitch, DXT1/3/5 blocks, P8 with palettes, the 16-bit and 8-bit formats) and
// says what sampling the uploaded texture should give back.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

// Pixels as R, G, B, A bytes, rows top first, no padding.
struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;

    const uint8_t* at(uint32_t x, uint32_t y) const { return &rgba[4 * (size_t(y) * width + x)]; }
    uint8_t* at(uint32_t x, uint32_t y) { return &rgba[4 * (size_t(y) * width + x)]; }
};

// A deterministic image with every channel varying; alpha varies too when withAlpha is set,
// else it is 255.
RgbaImage patternImage(uint32_t width, uint32_t height, bool withAlpha = true, uint32_t seed = 1);

// Texel index of (x, y) in a swizzled level of power-of-two width and height: the x and y bits
// interleaved from bit 0, x first, the longer side's extra bits on top.
uint32_t swizzledIndex(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
// Reorders packed rows of texels into swizzled order.
std::vector<uint8_t> swizzleTexels(const std::vector<uint8_t>& rows, uint32_t width,
                                   uint32_t height, uint32_t bytesPerTexel);
// Copies packed rows into rows `pitch` bytes apart (padding zero-filled).
std::vector<uint8_t> padRows(const std::vector<uint8_t>& rows, uint32_t rowBytes,
                             uint32_t height, uint32_t pitch);

// Texels of the image in a non-block, non-palette format, as packed rows in the format's byte
// layout: L8 0/19, AL44 1/27, ARGB4444 4/29, RGB565 5/17/82, ARGB 6/18, XRGB 7/30, LA
// 22/26/32/41, A8 25/31, RGBA 58/63, ARGB bytes 59/64, RGBA4444 80/208, RGBA5551 81/209, RGBX
// 129, RGB565 210. Empty for other formats.
std::vector<uint8_t> encodeTexels(const RgbaImage& image, uint32_t format);

// The level as console memory: swizzled for swizzled formats, rows padded to `pitch` for
// linear ones (pitch 0: 64-byte padding). Block and palette formats are not handled here.
std::vector<uint8_t> encodeLevel(const RgbaImage& image, uint32_t format, uint32_t pitch = 0);

// What sampling the uploaded texture gives as RGBA bytes (OpenGL's expansion of luminance,
// alpha and narrow fields, rounded to nearest).
RgbaImage expectedSample(const RgbaImage& image, uint32_t format);

// What OpenGL samples from packed rows of an uncompressed image given with (format, type):
// luminance, alpha, luminance-alpha, RGB 5:6:5, RGBA/BGRA bytes, RGBA 4:4:4:4 and 5:5:5:1.
// Empty for other pairs.
RgbaImage sampleGlImage(const uint8_t* pixels, uint32_t width, uint32_t height,
                        uint32_t glFormat, uint32_t glType);

// DXT blocks by hand. Colours are 5:6:5 words; indices 2 bits per texel, texel 0 lowest.
std::vector<uint8_t> dxt1Block(uint16_t c0, uint16_t c1, uint32_t indices);
// 4-bit alpha per texel, texel 0 in the lowest nibble.
std::vector<uint8_t> dxt3Block(uint64_t alphas, uint16_t c0, uint16_t c1, uint32_t indices);
// Alpha endpoints and 3-bit alpha indices (48 bits, texel 0 lowest).
std::vector<uint8_t> dxt5Block(uint8_t a0, uint8_t a1, uint64_t alphaIndices, uint16_t c0,
                               uint16_t c1, uint32_t indices);
// RGBA of a 5:6:5 word with the bit replication DXT decoders use.
void rgb565ToRgba(uint16_t c, uint8_t* rgba);

// An image that DXT encodes exactly: each 4 x 4 block holds two 5:6:5 colours (c0 > c1) and,
// for DXT3 and DXT5, alpha values the format keeps exactly. With transparent set (DXT1 only)
// some texels are transparent black (c0 <= c1 blocks).
RgbaImage dxtExactImage(uint32_t width, uint32_t height, uint32_t format, bool transparent,
                        uint32_t seed = 1);
// Blocks of such an image (formats 12, 14, 15).
std::vector<uint8_t> encodeDxt(const RgbaImage& image, uint32_t format);

// P8: an image of at most 256 distinct colours as indices plus a palette of 256 32-bit
// entries, laid out as format 6 (B, G, R, A) or, for rgbaPalette, format 58 (R, G, B, A).
struct PalettedImage {
    std::vector<uint8_t> indices; // packed rows
    std::vector<uint8_t> palette; // 1024 bytes
};
RgbaImage paletteExactImage(uint32_t width, uint32_t height, uint32_t seed = 1);
PalettedImage encodePaletted(const RgbaImage& image, bool rgbaPalette);

} // namespace testsupport
