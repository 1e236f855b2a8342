// Pixel kernels against hand-made cases and the texel builder's independent encoders.
#include "gfx/texel_convert.h"
#include "gfx/texture_format.h"
#include "tests/support/texel_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

using testsupport::RgbaImage;

namespace {

uint16_t load16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

uint32_t minAlpha(const uint8_t* data, uint32_t format, uint32_t width, uint32_t height) {
    uint32_t lo = 0, hi = 0;
    alphaRange(data, format, width, height, lo, hi);
    return lo;
}

uint32_t maxAlpha(const uint8_t* data, uint32_t format, uint32_t width, uint32_t height) {
    uint32_t lo = 0, hi = 0;
    alphaRange(data, format, width, height, lo, hi);
    return hi;
}

TEST(TexelConvert, UnswizzleFourByTwoTakesXYXBits) {
    // Texel (x, y) of a 4 x 2 level lies at index x0 | y0 << 1 | x1 << 2.
    const uint8_t src[8] = {0, 1, 2, 3, 4, 5, 6, 7}; // each texel holds its own index
    uint8_t dst[8] = {};
    unswizzle(src, 4, 2, dst, 4, 1);
    // Row 0 holds texels (0..3, 0): indices 0, 1, 4, 5; row 1: 2, 3, 6, 7.
    const uint8_t rows[8] = {0, 1, 4, 5, 2, 3, 6, 7};
    EXPECT_EQ(std::memcmp(dst, rows, 8), 0);
}

TEST(TexelConvert, UnswizzleUndoesTheBuilderSwizzle) {
    struct Case {
        uint32_t width, height, bpt;
    } cases[] = {{1, 1, 4}, {2, 8, 1}, {8, 2, 2}, {16, 16, 4}, {32, 4, 1}, {4, 64, 2},
                 {128, 1, 4}, {64, 16, 4}, {8, 32, 1}, {4, 4, 2}, {16, 16, 3}};
    for (const Case& c : cases) {
        std::vector<uint8_t> rows(size_t(c.width) * c.height * c.bpt);
        for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i * 7 + i / 251);
        const std::vector<uint8_t> swizzled =
            testsupport::swizzleTexels(rows, c.width, c.height, c.bpt);
        // Into rows with a wider pitch: the padding stays untouched.
        const uint32_t pitch = c.width * c.bpt + 8;
        std::vector<uint8_t> out(size_t(pitch) * c.height, 0xEE);
        unswizzle(swizzled.data(), c.width, c.height, out.data(), pitch, c.bpt);
        for (uint32_t y = 0; y < c.height; ++y) {
            EXPECT_EQ(std::memcmp(&out[size_t(y) * pitch], &rows[size_t(y) * c.width * c.bpt],
                                  c.width * c.bpt),
                      0)
                << c.width << "x" << c.height << " row " << y;
            EXPECT_EQ(out[size_t(y) * pitch + c.width * c.bpt], 0xEE);
        }
    }
}

TEST(TexelConvert, ByteLevelConversions) {
    // Format 1: 0x3C -> luminance 0xCC, alpha 0x33.
    const uint8_t al = 0x3C;
    uint8_t la[2];
    expandAL44(&al, 1, la);
    EXPECT_EQ(la[0], 0xCC);
    EXPECT_EQ(la[1], 0x33);

    // Format 4: fields 15, 1, 2, 3 from the top become 1, 2, 3, 15.
    const uint8_t argb4[2] = {0x23, 0xF1};
    uint8_t rgba4[2];
    rotate4444(argb4, 1, rgba4);
    EXPECT_EQ(load16(rgba4), 0x123F);

    uint8_t t[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    swapRedBlue(t, 2);
    EXPECT_EQ(std::vector<uint8_t>(t, t + 8), (std::vector<uint8_t>{3, 2, 1, 4, 7, 6, 5, 8}));
    makeOpaque(t, 2);
    EXPECT_EQ(t[3], 255);
    EXPECT_EQ(t[7], 255);

    uint8_t a_rgb[4] = {0x80, 10, 20, 30}; // A, R, G, B
    rotateRight8(a_rgb, 1);
    EXPECT_EQ(std::vector<uint8_t>(a_rgb, a_rgb + 4), (std::vector<uint8_t>{10, 20, 30, 0x80}));
}

TEST(TexelConvert, PaletteExpansionCopiesEntries) {
    std::vector<uint8_t> palette(1024);
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = uint8_t(i ^ (i >> 8) * 31);
    const uint8_t indices[4] = {0, 255, 7, 7};
    uint8_t out[16];
    expandPalette(indices, 4, palette.data(), out);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(std::memcmp(out + 4 * i, &palette[4 * indices[i]], 4), 0);
}

TEST(TexelConvert, BoxFilterRepeatsTheTexelOfAOneWideDirection) {
    // 4 x 1 -> 2 x 1: each destination texel averages two source texels counted twice.
    const uint8_t src[16] = {0, 10, 20, 255, 100, 30, 40, 1, 9, 0, 0, 0, 10, 255, 255, 4};
    uint8_t dst[8] = {};
    boxFilter32(src, 4, 1, dst, 2, 1);
    EXPECT_EQ(std::vector<uint8_t>(dst, dst + 8),
              (std::vector<uint8_t>{50, 20, 30, 128, 9, 127, 127, 2}));
    // 1 x 1 stays itself.
    uint8_t one = 0;
    const uint8_t single = 201;
    boxFilter8(&single, 1, 1, &one, 1, 1);
    EXPECT_EQ(one, 201);
}

TEST(TexelConvert, BoxFiltersAverageEachField) {
    struct Case {
        uint32_t format;
        uint16_t texels[4];
        uint16_t expected;
    } cases[] = {
        // 5:6:5 fields averaged separately (truncated).
        {82, {0xF800, 0x0000, 0x07E0, 0x001F}, uint16_t((31 / 4) << 11 | (63 / 4) << 5 | 31 / 4)},
        // 5:5:5:1: alpha stays only when all four have it.
        {81, {0x0001, 0x0001, 0x0001, 0x0000}, 0x0000},
        {81, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, 0xFFFF},
        // 4:4:4:4 nibbles.
        {80, {0x1234, 0x1234, 0x5678, 0x5678}, 0x3456},
        {208, {0xF000, 0xF000, 0xF000, 0x0000}, 0xB000},
    };
    for (const Case& c : cases) {
        uint8_t src[8];
        for (int i = 0; i < 4; ++i) src[2 * i] = uint8_t(c.texels[i]), src[2 * i + 1] = uint8_t(c.texels[i] >> 8);
        uint8_t dst[2] = {};
        ASSERT_TRUE(boxFilterLevel(c.format, src, 2, 2, dst));
        EXPECT_EQ(load16(dst), c.expected) << c.format;
    }
    // Nibble formats average the two halves separately; two-byte formats each byte.
    const uint8_t nibbles[4] = {0xF0, 0x0F, 0xF0, 0x0F};
    uint8_t n = 0;
    ASSERT_TRUE(boxFilterLevel(27, nibbles, 2, 2, &n));
    EXPECT_EQ(n, 0x77);
    const uint8_t pairs[8] = {0, 255, 4, 255, 8, 0, 12, 1};
    uint8_t p[2] = {};
    ASSERT_TRUE(boxFilterLevel(26, pairs, 2, 2, p));
    EXPECT_EQ(p[0], 6);
    EXPECT_EQ(p[1], 127);
    // Formats outside the list get no generated levels.
    uint8_t untouched[2] = {0xAA, 0xAA};
    EXPECT_FALSE(boxFilterLevel(4, pairs, 2, 2, untouched));
    EXPECT_FALSE(boxFilterLevel(17, pairs, 2, 2, untouched));
    EXPECT_EQ(untouched[0], 0xAA);
}

TEST(TexelConvert, BoxFilterOfOddAndTallLevelsStaysInside) {
    // 5 x 7 -> 2 x 3 and 1 x 8 -> 1 x 4: ASan catches any read past the source.
    std::vector<uint8_t> src(5 * 7 * 4, 100);
    std::vector<uint8_t> dst(2 * 3 * 4, 0);
    ASSERT_TRUE(boxFilterLevel(58, src.data(), 5, 7, dst.data()));
    for (uint8_t b : dst) EXPECT_EQ(b, 100);
    std::vector<uint8_t> tall = {0, 4, 8, 12, 16, 20, 24, 28};
    std::vector<uint8_t> half(4);
    ASSERT_TRUE(boxFilterLevel(19, tall.data(), 1, 8, half.data()));
    EXPECT_EQ(half, (std::vector<uint8_t>{2, 10, 18, 26}));
}

// Random bytes, the same every run, starting one byte into the buffer so that no kernel can
// rely on aligned texels.
std::vector<uint8_t> randomBytes(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(count + 1);
    for (uint8_t& b : bytes) b = uint8_t(random());
    return bytes;
}

// The sizes a level's rows meet: single texels, single rows and columns, odd widths of every
// length a vector loop's tail can leave, and longer rows.
constexpr uint32_t kOddCounts[] = {0,  1,  2,  3,  4,  5,  7,  8,  9,   15,
                                   16, 17, 31, 32, 33, 63, 64, 65, 1003};

TEST(TexelConvert, BoxFiltersMatchAPlainLoopAtEverySize) {
    // Each format's texel size and its fields (shift, bits) within a little-endian texel.
    struct Field {
        int shift, bits;
    };
    struct Format {
        uint32_t format, bytes;
        std::vector<Field> fields;
    };
    const Format formats[] = {
        {0, 1, {{0, 8}}},
        {27, 1, {{0, 4}, {4, 4}}},
        {26, 2, {{0, 8}, {8, 8}}},
        {58, 4, {{0, 8}, {8, 8}, {16, 8}, {24, 8}}},
        {82, 2, {{0, 5}, {5, 6}, {11, 5}}},
        {81, 2, {{0, 1}, {1, 5}, {6, 5}, {11, 5}}},
        {80, 2, {{0, 4}, {4, 4}, {8, 4}, {12, 4}}},
    };
    const uint32_t sizes[][2] = {{1, 1},  {1, 2},  {2, 1},  {1, 9},  {9, 1},  {3, 3},
                                 {5, 7},  {7, 2},  {17, 5}, {33, 4}, {64, 3}, {2, 64},
                                 {31, 31}, {65, 9}, {130, 2}, {512, 4}};
    for (const Format& f : formats) {
        for (const auto& size : sizes) {
            const uint32_t sw = size[0], sh = size[1];
            const uint32_t w = sw > 1 ? sw / 2 : 1, h = sh > 1 ? sh / 2 : 1;
            const std::vector<uint8_t> src = randomBytes(size_t(sw) * sh * f.bytes, sw * 131 + sh);
            const uint8_t* texels = src.data() + 1;
            auto texel = [&](uint32_t x, uint32_t y) {
                uint32_t v = 0;
                for (uint32_t i = 0; i < f.bytes; ++i)
                    v |= uint32_t(texels[(size_t(y) * sw + x) * f.bytes + i]) << (8 * i);
                return v;
            };
            // Two columns and two rows per texel; a direction one texel wide uses it twice.
            std::vector<uint8_t> expected(size_t(w) * h * f.bytes);
            for (uint32_t y = 0; y < h; ++y) {
                for (uint32_t x = 0; x < w; ++x) {
                    const uint32_t xs[2] = {sw > 1 ? 2 * x : 0, sw > 1 ? 2 * x + 1 : 0};
                    const uint32_t ys[2] = {sh > 1 ? 2 * y : 0, sh > 1 ? 2 * y + 1 : 0};
                    uint32_t v = 0;
                    for (const Field& field : f.fields) {
                        uint32_t sum = 0;
                        for (uint32_t sy : ys)
                            for (uint32_t sx : xs)
                                sum += texel(sx, sy) >> field.shift & ((1u << field.bits) - 1);
                        v |= (sum / 4) << field.shift;
                    }
                    for (uint32_t i = 0; i < f.bytes; ++i)
                        expected[(size_t(y) * w + x) * f.bytes + i] = uint8_t(v >> (8 * i));
                }
            }
            // Written one byte into a buffer with a guard byte behind the level.
            std::vector<uint8_t> out(expected.size() + 2, 0xA5);
            ASSERT_TRUE(boxFilterLevel(f.format, texels, sw, sh, out.data() + 1));
            EXPECT_EQ(std::vector<uint8_t>(out.begin() + 1, out.end() - 1), expected)
                << "format " << f.format << ", " << sw << " x " << sh;
            EXPECT_EQ(out.front(), 0xA5);
            EXPECT_EQ(out.back(), 0xA5);
        }
    }
}

TEST(TexelConvert, RotationAndPaletteMatchAPlainLoopAtEveryCount) {
    const std::vector<uint8_t> palette = randomBytes(1024, 99);
    for (uint32_t count : kOddCounts) {
        const std::vector<uint8_t> src = randomBytes(size_t(count) * 2, count);
        // ARGB nibbles (A on top) become RGBA: the low byte's nibbles move up, A drops to the
        // bottom.
        std::vector<uint8_t> rotated(size_t(count) * 2);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t lo = src[1 + 2 * i], hi = src[1 + 2 * i + 1];
            rotated[2 * i] = uint8_t(lo << 4 | hi >> 4);
            rotated[2 * i + 1] = uint8_t(hi << 4 | lo >> 4);
        }
        std::vector<uint8_t> out(rotated.size() + 2, 0xA5);
        rotate4444(src.data() + 1, count, out.data() + 1);
        EXPECT_EQ(std::vector<uint8_t>(out.begin() + 1, out.end() - 1), rotated) << count;
        EXPECT_EQ(out.front(), 0xA5);
        EXPECT_EQ(out.back(), 0xA5);

        // The indices are the first count bytes of the same random run.
        std::vector<uint8_t> expanded;
        for (size_t i = 0; i < count; ++i)
            expanded.insert(expanded.end(), palette.begin() + 1 + 4 * src[1 + i],
                            palette.begin() + 1 + 4 * src[1 + i] + 4);
        std::vector<uint8_t> colours(size_t(count) * 4 + 2, 0xA5);
        expandPalette(src.data() + 1, count, palette.data() + 1, colours.data() + 1);
        EXPECT_EQ(std::vector<uint8_t>(colours.begin() + 1, colours.end() - 1), expanded)
            << count;
        EXPECT_EQ(colours.front(), 0xA5);
        EXPECT_EQ(colours.back(), 0xA5);
    }
}

TEST(TexelConvert, AlphaRangeByFormat) {
    uint32_t lo = 0, hi = 0;
    alphaRange(nullptr, 6, 0, 0, lo, hi); // an empty image
    EXPECT_EQ(lo, 255u);
    EXPECT_EQ(hi, 0u);

    const uint8_t argb[8] = {1, 2, 3, 0x40, 1, 2, 3, 0xC0};
    EXPECT_EQ(minAlpha(argb, 6, 2, 1), 0x40u);
    EXPECT_EQ(maxAlpha(argb, 58, 2, 1), 0xC0u);
    const uint8_t al44[3] = {0x1F, 0xE0, 0x50};
    EXPECT_EQ(minAlpha(al44, 1, 3, 1), 17u);
    EXPECT_EQ(maxAlpha(al44, 27, 3, 1), 0xEEu);
    const uint8_t la[4] = {0, 9, 255, 200};
    EXPECT_EQ(minAlpha(la, 32, 2, 1), 9u);
    EXPECT_EQ(maxAlpha(la, 26, 2, 1), 200u);
    const uint8_t a8[2] = {3, 250};
    EXPECT_EQ(minAlpha(a8, 25, 2, 1), 3u);
    // Unscanned formats: 0 for formats with alpha, 255 for the others; the maximum is 255.
    EXPECT_EQ(minAlpha(a8, 12, 4, 4), 0u);
    EXPECT_EQ(minAlpha(a8, 5, 1, 1), 255u);
    EXPECT_EQ(maxAlpha(a8, 5, 1, 1), 255u);
}

TEST(TexelConvert, DxtBlocksDecodeThroughTheSoftwarePath) {
    // c0 = 0xF800 > c1 = 0x001F: red, blue, then the two thirds between them.
    const std::vector<uint8_t> block = testsupport::dxt1Block(0xF800, 0x001F, 0xE4);
    uint8_t rgba[64] = {};
    ASSERT_TRUE(decodeDxtLevel(12, block.data(), block.size(), 4, 4, rgba));
    const uint8_t expected[16] = {255, 0, 0, 255, 0, 0, 255, 255, 170, 0, 85, 255, 85, 0, 170, 255};
    EXPECT_EQ(std::memcmp(rgba, expected, 16), 0);

    // c0 <= c1: index 3 is transparent black, and the 16-bit form then needs 5:5:5:1.
    const std::vector<uint8_t> clear = testsupport::dxt1Block(0x001F, 0xF800, 0xFFFFFFFF);
    ASSERT_TRUE(decodeDxtLevel(12, clear.data(), clear.size(), 1, 1, rgba));
    EXPECT_EQ(rgba[3], 0);
    EXPECT_EQ(minAlpha(rgba, 58, 1, 1), 0u);

    // Too few bytes or a non-DXT format: refused, nothing decoded.
    EXPECT_FALSE(decodeDxtLevel(12, block.data(), 7, 4, 4, rgba));
    EXPECT_FALSE(decodeDxtLevel(6, block.data(), block.size(), 4, 4, rgba));
    EXPECT_FALSE(decodeDxtLevel(15, block.data(), block.size(), 4, 4, rgba));
}

TEST(TexelConvert, DecodedBlocksBecomeSixteenBitTexels) {
    uint8_t t[8] = {0xFF, 0x80, 0x08, 0xFF, 0x10, 0x20, 0x30, 0x7F};
    uint8_t a[8], b[8];
    std::memcpy(a, t, 8);
    std::memcpy(b, t, 8);
    rgbaTo565(t, 2);
    EXPECT_EQ(load16(t), uint16_t(31 << 11 | 32 << 5 | 1));
    EXPECT_EQ(load16(t + 2), uint16_t(2 << 11 | 8 << 5 | 6));
    rgbaTo5551(a, 2);
    EXPECT_EQ(load16(a), uint16_t(31 << 11 | 16 << 6 | 1 << 1 | 1));
    EXPECT_EQ(load16(a + 2), uint16_t(2 << 11 | 4 << 6 | 6 << 1 | 0));
    rgbaTo4444(b, 2);
    EXPECT_EQ(load16(b), 0xF80F);
    EXPECT_EQ(load16(b + 2), 0x1237);
}

TEST(TexelConvert, DxtImagesDecodeToTheBuilderImage) {
    for (uint32_t format : {12u, 14u, 15u}) {
        for (bool transparent : {false, true}) {
            if (transparent && format != 12) continue;
            const RgbaImage img = testsupport::dxtExactImage(16, 8, format, transparent, 5);
            const std::vector<uint8_t> blocks = testsupport::encodeDxt(img, format);
            ASSERT_EQ(blocks.size(), levelByteSize(format, 16, 8));
            std::vector<uint8_t> rgba(img.rgba.size());
            ASSERT_TRUE(decodeDxtLevel(format, blocks.data(), blocks.size(), 16, 8, rgba.data()));
            EXPECT_EQ(rgba, img.rgba) << "format " << format << " transparent " << transparent;
        }
    }
}

} // namespace
