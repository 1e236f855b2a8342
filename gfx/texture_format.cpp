/*
 * Sorts console texture format numbers into classes held in constant bit-set tables, then derives
 * from those classes the texel sizes, the byte size of one level and the header words of a new
 * texture, and reads a size back from header words. uploadFormatOf and glFormatForStorage map
 * format numbers onto OpenGL image triples. Where OpenGL offers alternatives they choose by rows
 * of a capability array, and a null array reads as no capabilities. Every table is built at
 * compile time, so each lookup is a bit test with no mutable state.
 */
#include "gfx/texture_format.h"

#include "gfx/capabilities.h"

#include <GL/glew.h>

#include <bit>
#include <initializer_list>
#include <utility>

namespace {

// Membership tables for the 216 format numbers (and room up to 255).
struct FormatSet {
    // Four 64-bit words cover numbers 0-255: number f sits in word f >> 6 at bit f & 63, so 83 is
    // bit 19 of bits[1].
    uint64_t bits[4] = {};
    // Each table entry must stay below 256 so that f >> 6 indexes within bits.
    constexpr FormatSet(std::initializer_list<uint32_t> singles,
                        std::initializer_list<std::pair<uint32_t, uint32_t>> ranges = {}) {
        for (uint32_t f : singles) bits[f >> 6] |= uint64_t(1) << (f & 63);
        // Ranges are inclusive: {39, 45} sets seven numbers.
        for (auto [lo, hi] : ranges)
            for (uint32_t f = lo; f <= hi; ++f) bits[f >> 6] |= uint64_t(1) << (f & 63);
    }
    constexpr bool has(uint32_t f) const {
        // The f < 256 test makes any larger number a non-member rather than reading beyond the
        // array.
        return f < 256 && ((bits[f >> 6] >> (f & 63)) & 1) != 0;
    }
};

// A number can sit in several tables (12 is block, four-bit and alpha); the byte-size tables are
// tried in order by formatBytesPerTexel.
constexpr FormatSet kSwizzled({11, 25, 26, 50, 51},
                              {{0, 7}, {39, 45}, {56, 60}, {80, 87}});
constexpr FormatSet kBlock({}, {{12, 15}, {88, 104}});
constexpr FormatSet kOneByte({0, 1, 11, 14, 15, 19, 25, 27, 31, 85, 93, 94, 98, 139, 213});
constexpr FormatSet kTwoBytes({16, 17, 22, 23, 26, 28, 29, 32, 53, 61, 62},
                              {{2, 5}, {39, 41}, {44, 45}, {48, 50}, {55, 57}, {80, 82},
                               {208, 210}});
constexpr FormatSet kFourBytes({6, 7, 18, 30, 36, 37, 42, 43, 46, 47, 51, 83, 86, 87, 129, 211,
                                214, 215},
                               {{58, 60}, {63, 65}});
constexpr FormatSet kFourBits({12, 88, 89, 92, 95, 96, 97, 103});
constexpr FormatSet kTwoBits({90, 91, 104});
constexpr FormatSet kWithAlpha({1, 2, 4, 6, 11, 12, 14, 15, 16, 18, 25, 26, 27, 29, 31, 32, 80,
                                81, 89, 91, 93, 94, 97, 98, 103, 104, 139, 208, 209},
                               {{56, 65}});

// Rounds up to a multiple of a nonzero `to`: roundUp(65, 64) = 128 and roundUp(64, 64) = 64.
size_t roundUp(size_t v, size_t to) { return (v + to - 1) / to * to; }

// Index of the highest set bit, so non-powers of two round down (floorLog2(96) = 6) and 0 maps to
// 0, like 1.
uint32_t floorLog2(uint32_t v) { return v ? uint32_t(std::bit_width(v) - 1) : 0; }

// A null array means no capabilities; otherwise any nonzero row counts as present.
bool cap(const uint32_t* caps, int row) { return caps && caps[row] != 0; }

} // namespace

bool isSwizzledFormat(uint32_t format) { return kSwizzled.has(format); }
bool isBlockFormat(uint32_t format) { return kBlock.has(format); }
bool formatHasAlpha(uint32_t format) { return kWithAlpha.has(format); }

uint32_t formatBytesPerTexel(uint32_t format) {
    if (kOneByte.has(format)) return 1;
    if (kTwoBytes.has(format)) return 2;
    if (kFourBytes.has(format)) return 4;
    return 0;
}

uint32_t formatBitsPerTexel(uint32_t format) {
    // Whole-byte sizes are tried first, so 4 and 2 bits apply only to formats absent from the byte
    // tables.
    if (uint32_t bytes = formatBytesPerTexel(format)) return 8 * bytes;
    if (kFourBits.has(format)) return 4;
    if (kTwoBits.has(format)) return 2;
    return 0;
}

size_t levelByteSize(uint32_t format, uint32_t width, uint32_t height) {
    const size_t w = width, h = height;
    // Counts 4x4 blocks with each side rounded up: a 10x6 level is 3 * 2 = 6 blocks.
    const size_t blocks = ((w + 3) / 4) * ((h + 3) / 4);
    const size_t m = w > h ? w : h;
    switch (format) {
    // 8 bytes per block here and 16 in the next group: a 256x256 kFormatDxt1 level is 4096 blocks,
    // 32768 bytes.
    case 12: case 92: case 95: case 96: case 97:
        return blocks * 8;
    case 14: case 15: case 93: case 94: case 98:
        return blocks * 16;
    case 88: case 89:
        // Sized from the larger side m: 64x32 gives 64 * 64 / 2 = 2048 bytes, and any m under 8
        // takes 32.
        return m < 8 ? 32 : m * m / 2;
    case 90: case 91:
        // Sides clamp to at least 16 and 8: m = 4 gives 16 * 8 / 4 = 32 bytes.
        return (m > 16 ? m : 16) * (m > 8 ? m : 8) / 4;
    case 103:
        return (w > 4 ? w : 4) * (h > 4 ? h : 4) / 2;
    case 104:
        return (h > 4 ? h : 4) * (w > 8 ? w : 8) / 4;
    default:
        break;
    }
    // Formats without a whole-byte texel size get a 0-byte row here.
    size_t row = w * formatBytesPerTexel(format);
    // Rows of formats that are neither swizzled nor in 80-87 are padded to 64 bytes, and an empty
    // row still takes 64: a 100-texel four-byte row becomes 448 bytes.
    if (!isSwizzledFormat(format) && !(format >= 80 && format <= 87))
        row = row == 0 ? 64 : roundUp(row, 64);
    return h * row;
}

TextureHeaderWords textureHeaderWords(uint32_t width, uint32_t height, uint32_t levels,
                                      uint32_t usage, uint32_t format, uint32_t pitch) {
    TextureHeaderWords w{};
    // Usage bits land in bits 25-31 above a fixed 0x40000; handle and lock count stay zero from
    // the value-initialised result.
    w.resource = ((usage & 0x7F) << 25) + 0x40000;
    uint32_t rowPitch = 0;
    // Swizzled formats store no pitch; the others take the given pitch, or else width * bits per
    // texel / 8.
    if (!isSwizzledFormat(format))
        rowPitch = pitch ? pitch : width * formatBitsPerTexel(format) / 8;
    // The top byte holds the pitch in 64-byte units minus one: 256 bytes stores 3, and anything
    // under 64 stores 0.
    const uint32_t pitchField = rowPitch < 64 ? 0 : ((rowPitch / 64 - 1) & 0xFF);
    w.size = pitchField << 24;
    // Levels go in bits 16-19 and the format number in bits 8-15, above a constant 8.
    w.format = (levels & 15) << 16 | (format & 0xFF) << 8 | 8;
    // With a usage bit in 0x23 or a linear format, the size word holds width - 1 and height - 1 in
    // 12-bit fields (1280x720 stores 1279 and 719). Otherwise the format word holds each side's
    // floorLog2, so a 100-wide swizzled texture reads back as 64.
    if ((usage & 0x23) != 0 || isLinearFormat(format)) {
        w.size |= ((width - 1) & 0xFFF) | ((height - 1) & 0xFFF) << 12;
    } else {
        w.format |= (floorLog2(width) & 15) << 20 | (floorLog2(height) & 15) << 24;
    }
    return w;
}

void textureSizeOfWords(uint32_t resourceWord, uint32_t formatWord, uint32_t sizeWord,
                        bool surfaceProxy, uint32_t& width, uint32_t& height) {
    const uint32_t format = (formatWord >> 8) & 0xFF;
    // 0x46000000 is 0x23 shifted left by 25, so this is the same usage test textureHeaderWords
    // makes, applied to the stored resource word.
    if ((resourceWord & 0x46000000u) != 0 || surfaceProxy || isLinearFormat(format)) {
        width = (sizeWord & 0xFFF) + 1;
        height = ((sizeWord >> 12) & 0xFFF) + 1;
    } else {
        width = 1u << ((formatWord >> 20) & 15);
        height = 1u << ((formatWord >> 24) & 15);
    }
}

bool uploadFormatOf(uint32_t format, const uint32_t* caps, UploadFormat& out) {
    // Fills both fields of out and returns true, so each case is one return; out is untouched when
    // false is returned.
    auto set = [&](uint32_t internal, uint32_t fmt, uint32_t type, TexelConversion c) {
        out.gl = {internal, fmt, type};
        out.conversion = c;
        return true;
    };
    switch (format) {
    case 0: case 19:
        return set(GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, kConvertNone);
    case 1: case 27:
        return set(GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, kConvertExpandAL44);
    case 4: case 29:
        return set(GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, kConvertRotate4444);
    case 5: case 17: case 82:
        return set(GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, kConvertNone);
    // 32-bit formats prefer a BGRA upload in either of two capability forms, and otherwise swap
    // bytes to RGBA. Formats 7 and 30 also force alpha to 255.
    case 6: case 18: case 7: case 30: {
        const bool opaque = format == 7 || format == 30;
        if (cap(caps, D3DCAP_TEXFMT_BGRA_APPLE))
            return set(GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE,
                       opaque ? kConvertOpaque : kConvertNone);
        if (cap(caps, D3DCAP_TEXFMT_BGRA))
            return set(GL_BGRA, GL_BGRA, GL_UNSIGNED_BYTE,
                       opaque ? kConvertOpaque : kConvertNone);
        return set(GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE,
                   opaque ? kConvertOpaqueSwap : kConvertSwapRedBlue);
    }
    case 11: case 139:
        // No OpenGL image: the level is expanded to a 32-bit format, which is looked up again.
        return set(0, 0, 0, kConvertPalette);
    case 12:
        // Compressed cases give only the internal format; format and type stay 0.
        return set(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, kConvertCompressed);
    case 14:
        return set(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, kConvertCompressed);
    case 15:
        return set(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, kConvertCompressed);
    case 22: case 32: case 26: case 41:
        return set(GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, kConvertNone);
    case 25: case 31:
        return set(GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, kConvertNone);
    case 44:
        return set(GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, kConvertNone);
    case 58: case 63:
        return set(GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, kConvertNone);
    case 59: case 64:
        return set(GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, kConvertRotateRight8);
    case 80: case 208:
        return set(GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, kConvertNone);
    case 81:
        return set(GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, kConvertNone);
    case 86:
        return set(GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, kConvertNone);
    case 129:
        return set(GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, kConvertOpaque);
    // Formats without an upload path, such as 42 and 46, return false.
    default:
        return false;
    }
}

GlImageFormat glFormatForStorage(uint32_t format, const uint32_t* caps) {
    switch (format) {
    // Luminance and alpha formats all get a two-channel luminance-alpha store, with no capability
    // needed.
    case 0: case 1: case 19: case 22: case 25: case 26: case 27: case 31: case 32: case 41:
        return {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE};
    case 5: case 17:
        return {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    case 6: case 7: case 18: case 30: case 58: case 63: case 129:
        return {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE};
    default:
        break;
    }
    // Depth storage needs the depth-texture row. After that the first match wins: combined
    // depth-stencil for 42 and 46, 24-bit depth for those plus 86 and 214, and 16-bit depth as the
    // fallback that also covers 44 and 48.
    const bool depthTexture = cap(caps, D3DCAP_DEPTH_TEXTURE);
    const bool packed = format == 42 || format == 46;
    if (packed && depthTexture && cap(caps, D3DCAP_COMBINED_DEPTH_STENCIL))
        return {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8};
    const bool deep = packed || format == 86 || format == 214;
    if (deep && depthTexture && cap(caps, D3DCAP_DEPTH24))
        return {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT};
    if ((deep || format == 44 || format == 48) && depthTexture)
        return {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT};
    return {kGlInvalidEnum, kGlInvalidEnum, kGlInvalidEnum};
}

bool hasStorageFormat(uint32_t format, const uint32_t* caps) {
    return glFormatForStorage(format, caps).internalFormat != kGlInvalidEnum;
}
