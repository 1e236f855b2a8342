// Format catalogue: classes, texel sizes, level sizes, header words and the OpenGL forms.
#include "gfx/capabilities.h"
#include "gfx/texture_format.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

namespace {

// Each expected size follows from the texel size and the layout: swizzled and block levels count
// only their own texels or blocks, while linear rows are first padded up to a multiple of 64 bytes
// and then multiplied by the height.
TEST(TextureFormat, LevelByteSizes) {
    struct Case {
        uint32_t format, width, height;
        // The whole level's byte count. For example, {18, 100, 3} has 100 four-byte texels, which
        // is 400 bytes, padded to 448, times three rows, giving 1344. {12, 5, 5} rounds 5 up to
        // two blocks per side, so four blocks of 8 bytes give 32.
        size_t bytes;
    } cases[] = {
        {6, 1, 1, 4},        // swizzled: rows not padded
        {18, 1, 1, 64},      // linear: one row padded to 64
        {12, 4, 4, 8},       // DXT1 block
        {12, 1, 1, 8},       // a partial block is a whole block
        {12, 5, 5, 32},      // 2 x 2 blocks
        {14, 4, 4, 16},      // DXT3
        {15, 4, 4, 16},      // DXT5
        {15, 8, 4, 32},
        {0, 16, 16, 256},    // swizzled L8
        {19, 100, 2, 256},   // linear L8: 100 -> 128
        {18, 100, 3, 1344},  // 400 -> 448
        {82, 3, 3, 18},      // 80-87 are never padded
        {88, 4, 4, 32},
        {88, 16, 8, 128},
        {90, 4, 4, 32},
        {103, 2, 2, 8},
        {104, 2, 2, 8},
        {13, 4, 4, 256},     // no texel size: a row of 0 bytes counts 64
    };
    // A mismatch does not stop the loop, and the message names the format and size so the failing
    // row can be found.
    for (const Case& c : cases) {
        EXPECT_EQ(levelByteSize(c.format, c.width, c.height), c.bytes)
            << "format " << c.format << " " << c.width << "x" << c.height;
    }
}

// Non-block formats report bits as eight times bytes. Block formats below a byte per texel report
// 0 bytes, as 12 does with 4 bits, while 14, 15 and 98 report one byte. Format 216 reports zero or
// false for all four queries.
TEST(TextureFormat, TexelSizesAndClasses) {
    struct Case {
        uint32_t format, bytes, bits;
        bool swizzled, block;
    } cases[] = {
        {0, 1, 8, true, false},    {1, 1, 8, true, false},    {4, 2, 16, true, false},
        {6, 4, 32, true, false},   {11, 1, 8, true, false},   {12, 0, 4, false, true},
        {13, 0, 0, false, true},   {14, 1, 8, false, true},   {15, 1, 8, false, true},
        {18, 4, 32, false, false}, {25, 1, 8, true, false},   {42, 4, 32, true, false},
        {44, 2, 16, true, false},  {58, 4, 32, true, false},  {80, 2, 16, true, false},
        {88, 0, 4, false, true},   {90, 0, 2, false, true},   {98, 1, 8, false, true},
        {104, 0, 2, false, true},  {129, 4, 32, false, false}, {139, 1, 8, false, false},
        {208, 2, 16, false, false}, {213, 1, 8, false, false}, {215, 4, 32, false, false},
        {216, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatBytesPerTexel(c.format), c.bytes) << c.format;
        EXPECT_EQ(formatBitsPerTexel(c.format), c.bits) << c.format;
        EXPECT_EQ(isSwizzledFormat(c.format), c.swizzled) << c.format;
        EXPECT_EQ(isBlockFormat(c.format), c.block) << c.format;
    }
}

TEST(TextureFormat, HeaderWordsOfSwizzledAndLinearTextures) {
    // Swizzled 256 x 64 ARGB: log2 sizes in the format word, no size or pitch.
    TextureHeaderWords w = textureHeaderWords(256, 64, 1, 0, 6, 1024);
    EXPECT_EQ(w.resource, 0x40000u);
    // 256 is 2^8 and 64 is 2^6, so 8 lands at bit 20 and 6 at bit 24. The format code 6 sits at
    // bit 8, and the remaining terms 1 << 16 and 8 match the linear case below.
    EXPECT_EQ(w.format, 1u << 16 | 6u << 8 | 8u | 8u << 20 | 6u << 24);
    // The 1024 pitch passed in leaves no trace, because the size word of a plain swizzled texture
    // stays zero.
    EXPECT_EQ(w.size, 0u);

    // Linear 100 x 3 with a 512-byte pitch: size fields and pitch / 64 - 1.
    w = textureHeaderWords(100, 3, 1, 0, 18, 512);
    EXPECT_EQ(w.format, 1u << 16 | 18u << 8 | 8u);
    // Width 100 and height 3 are stored minus one, as 99 in the low 12 bits and 2 at bit 12. The
    // pitch field is 512 / 64 - 1 = 7 at bit 24.
    EXPECT_EQ(w.size, 7u << 24 | 99u | 2u << 12);

    // No pitch given: width x bits / 8 (400 bytes -> field 5).
    w = textureHeaderWords(100, 3, 1, 0, 18, 0);
    // Format 18 has 32 bits per texel, so 100 texels give 400 bytes. 400 / 64 is 6 by integer
    // division, and minus one gives 5.
    EXPECT_EQ(w.size >> 24, 5u);

    // A pitch below 64 gives field 0.
    w = textureHeaderWords(8, 8, 1, 0, 19, 8);
    // Format 19 gives the pitch 8, which divides to 0. The field then stays 0 rather than wrapping
    // below zero.
    EXPECT_EQ(w.size >> 24, 0u);

    // Render targets keep their size in the size word even for swizzled formats; only the low
    // seven usage flags reach the resource word.
    w = textureHeaderWords(320, 240, 1, 0x40000001u | 0x40, 6, 0);
    // 0x40000001 | 0x40 has 0x41 as its low seven bits. That value is shifted to bit 25 and added
    // to the same 0x40000 that the plain swizzled texture gets.
    EXPECT_EQ(w.resource, (0x41u << 25) + 0x40000u);
    EXPECT_EQ(w.size & 0xFFFFFF, 319u | 239u << 12);
    // Unlike the plain swizzled case, no log2 sizes appear from bit 20 upward.
    EXPECT_EQ(w.format >> 20, 0u);
}

TEST(TextureFormat, SizeRuleReadsTheRightWords) {
    struct Case {
        uint32_t width, height, usage, format;
        bool proxy;
    } cases[] = {
        {256, 64, 0, 6, false}, {100, 3, 0, 18, false}, {640, 480, 1, 6, false},
        {16, 8, 0, 12, false},  {300, 200, 2, 42, false},
    };
    for (const Case& c : cases) {
        // Each case builds words with no pitch and decodes them again, so the size rule must read
        // whichever word actually holds the size for that kind of texture.
        const TextureHeaderWords w = textureHeaderWords(c.width, c.height, 1, c.usage, c.format, 0);
        uint32_t width = 0, height = 0;
        textureSizeOfWords(w.resource, w.format, w.size, c.proxy, width, height);
        EXPECT_EQ(width, c.width) << c.format;
        EXPECT_EQ(height, c.height) << c.format;
    }
    // A surface proxy reads the size word whatever the format says.
    uint32_t width = 0, height = 0;
    // Here the format word's log2 fields say 16 x 16, while the size word holds 31 and 15. The
    // proxy result of 32 x 16 comes from the size word plus one.
    textureSizeOfWords(0x40000, 6u << 8 | 4u << 20 | 4u << 24, 31u | 15u << 12, true, width,
                       height);
    EXPECT_EQ(width, 32u);
    EXPECT_EQ(height, 16u);
}

TEST(TextureFormat, UploadTableCoversTheUploadableFormats) {
    // With every capability row zero, each format listed below must still have an upload form.
    uint32_t caps[D3DCAP_ROW_COUNT] = {};
    UploadFormat u{};
    const uint32_t uploadable[] = {0, 1, 4, 5, 6, 7, 11, 12, 14, 15, 17, 18, 19, 22, 25, 26,
                                   27, 29, 30, 31, 32, 41, 44, 58, 59, 63, 64, 80, 81, 82, 86,
                                   129, 139, 208};
    for (uint32_t f : uploadable) EXPECT_TRUE(uploadFormatOf(f, caps, u)) << f;
    for (uint32_t f : {2u, 3u, 13u, 42u, 88u, 104u, 209u, 210u, 211u, 215u})
        EXPECT_FALSE(uploadFormatOf(f, caps, u)) << f;

    ASSERT_TRUE(uploadFormatOf(208, caps, u));
    EXPECT_EQ(u.gl.type, uint32_t(GL_UNSIGNED_SHORT_4_4_4_4));
    ASSERT_TRUE(uploadFormatOf(81, caps, u));
    EXPECT_EQ(u.gl.type, uint32_t(GL_UNSIGNED_SHORT_5_5_5_1));
    ASSERT_TRUE(uploadFormatOf(12, caps, u));
    EXPECT_EQ(u.conversion, kConvertCompressed);
    // Even with the S3TC row zero, the entry for 12 names the compressed DXT1 form.
    EXPECT_EQ(u.gl.internalFormat, uint32_t(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT));
}

TEST(TextureFormat, ArgbUploadFollowsTheBgraCapabilities) {
    uint32_t caps[D3DCAP_ROW_COUNT] = {};
    UploadFormat u{};
    // With no BGRA support, the ARGB formats upload as RGBA with a red/blue swap done in software.
    // Format 30 takes the opaque-and-swap conversion instead.
    ASSERT_TRUE(uploadFormatOf(6, caps, u));
    EXPECT_EQ(u.gl.format, uint32_t(GL_RGBA));
    EXPECT_EQ(u.conversion, kConvertSwapRedBlue);
    ASSERT_TRUE(uploadFormatOf(30, caps, u));
    EXPECT_EQ(u.conversion, kConvertOpaqueSwap);

    caps[D3DCAP_TEXFMT_BGRA] = 1;
    ASSERT_TRUE(uploadFormatOf(18, caps, u));
    // The plain BGRA row uses the BGRA enum as the internal format itself, and no conversion is
    // needed.
    EXPECT_EQ(u.gl.internalFormat, uint32_t(GL_BGRA));
    EXPECT_EQ(u.conversion, kConvertNone);

    caps[D3DCAP_TEXFMT_BGRA_APPLE] = 1; // wins over the plain row
    ASSERT_TRUE(uploadFormatOf(7, caps, u));
    // The Apple row keeps RGBA as the internal format and moves BGRA to the client format, while 7
    // still needs its opaque conversion.
    EXPECT_EQ(u.gl.internalFormat, uint32_t(GL_RGBA));
    EXPECT_EQ(u.gl.format, uint32_t(GL_BGRA));
    EXPECT_EQ(u.conversion, kConvertOpaque);
}

TEST(TextureFormat, StorageFormatsFallThroughTheDepthRules) {
    uint32_t caps[D3DCAP_ROW_COUNT] = {};
    // Only the internal format is compared here; the depth-stencil case below checks all three
    // fields.
    auto internal = [&](uint32_t f) { return glFormatForStorage(f, caps).internalFormat; };
    EXPECT_EQ(internal(6), uint32_t(GL_RGBA));
    EXPECT_EQ(internal(27), uint32_t(GL_LUMINANCE_ALPHA));
    EXPECT_EQ(internal(17), uint32_t(GL_RGB));
    EXPECT_EQ(internal(42), kGlInvalidEnum); // no depth textures at all
    EXPECT_FALSE(hasStorageFormat(42, caps));
    EXPECT_EQ(internal(80), kGlInvalidEnum);

    caps[D3DCAP_DEPTH_TEXTURE] = 1;
    // One depth-texture row gives 16-bit depth to both 42 and 86.
    EXPECT_EQ(internal(42), uint32_t(GL_DEPTH_COMPONENT16));
    EXPECT_EQ(internal(86), uint32_t(GL_DEPTH_COMPONENT16));
    caps[D3DCAP_DEPTH24] = 1;
    // Adding the 24-bit row moves 42 and 214 to 24 bits but leaves 44 at 16, so the depth rule
    // differs from format to format.
    EXPECT_EQ(internal(42), uint32_t(GL_DEPTH_COMPONENT24));
    EXPECT_EQ(internal(214), uint32_t(GL_DEPTH_COMPONENT24));
    EXPECT_EQ(internal(44), uint32_t(GL_DEPTH_COMPONENT16));
    caps[D3DCAP_COMBINED_DEPTH_STENCIL] = 1;
    // With the combined row set, 46 gets the packed 24/8 depth-stencil triple, and 86 now reads 24
    // bits.
    const GlImageFormat packed = glFormatForStorage(46, caps);
    EXPECT_EQ(packed.internalFormat, uint32_t(GL_DEPTH24_STENCIL8));
    EXPECT_EQ(packed.format, uint32_t(GL_DEPTH_STENCIL));
    EXPECT_EQ(packed.type, uint32_t(GL_UNSIGNED_INT_24_8));
    EXPECT_EQ(internal(86), uint32_t(GL_DEPTH_COMPONENT24));
}

} // namespace
