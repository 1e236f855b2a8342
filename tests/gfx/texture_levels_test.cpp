// The level pipeline without OpenGL: every uploadable format, packed and converted, samples
// as the builder's image; level layouts; short data, missing palettes and mip completion.
#include "gfx/capabilities.h"
#include "gfx/texture_levels.h"
#include "tests/support/texel_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using testsupport::RgbaImage;

namespace {

// Packs and converts one level, then reads it back as OpenGL would sample it.
RgbaImage throughPipeline(const std::vector<uint8_t>& memory, uint32_t format, uint32_t width,
                          uint32_t height, uint32_t pitch, const uint32_t* caps,
                          const uint8_t* palette = nullptr, bool paletteRgba = false,
                          bool softwareDxt = false, TextureAlpha* alphaOut = nullptr) {
    // The input describes exactly the supplied bytes, so packLevel can refuse a level whose layout
    // needs more than memory.size().
    PackLevelInput in;
    in.data = memory.data();
    in.available = memory.size();
    in.format = format;
    // The layout is built from the same format, size and pitch the caller encoded with; a mismatch
    // would make packLevel read the wrong rows.
    in.layout = firstLevelLayout(format, width, height, pitch);
    in.palette = palette;
    in.paletteRgba = paletteRgba;
    in.softwareDxt = softwareDxt;
    TextureAlpha alpha;
    PackedLevel level;
    // This uses EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions
    // returning void, and this helper returns an image.
    EXPECT_EQ(packLevel(in, alpha, level), kPackOk) << format;
    UploadImage image;
    EXPECT_TRUE(uploadImageOf(level, caps, image)) << format;
    // Sampling uses the client format and type the upload picked, so any conversion chosen from
    // the capabilities shows up in the result.
    RgbaImage seen = testsupport::sampleGlImage(image.pixels, width, height, image.gl.format,
                                                image.gl.type);
    releaseUploadImage(image);
    releasePackedLevel(level);
    // The alpha range is copied out only when a caller asks for it; the default is nullptr.
    if (alphaOut) *alphaOut = alpha;
    return seen;
}

TEST(TextureLevels, EveryUncompressedFormatSamplesAsItsImage) {
    const uint32_t formats[] = {0,  19, 1,  27, 4,  29, 5,  17, 82, 6,  18, 7,  30, 22, 26,
                                32, 41, 25, 31, 58, 63, 59, 64, 80, 208, 81, 129};
    // There are two capability sets: none at all, and only the Apple BGRA row. Each format
    // therefore passes through both upload paths.
    uint32_t noCaps[D3DCAP_ROW_COUNT] = {};
    uint32_t bgraCaps[D3DCAP_ROW_COUNT] = {};
    bgraCaps[D3DCAP_TEXFMT_BGRA_APPLE] = 1;
    for (uint32_t format : formats) {
        for (auto [w, h] : {std::pair{16u, 8u}, std::pair{4u, 32u}, std::pair{1u, 1u}}) {
            const RgbaImage img = testsupport::patternImage(w, h, true, format);
            // Linear formats get a pitch wider than their rows, so repacking is exercised.
            const uint32_t pitch = isLinearFormat(format) ? 128 * ((w * 4 + 127) / 128) : 0;
            // For w = 16 the pitch is 128 bytes, double a four-byte row of 64. It is sized as if
            // every texel were four bytes, so one-byte linear formats get even wider padding.
            const std::vector<uint8_t> memory = testsupport::encodeLevel(img, format, pitch);
            // An empty encoding would mean the builder produced nothing for this format, and the
            // comparison below would then prove nothing.
            ASSERT_FALSE(memory.empty()) << format;
            // This copy of the source bytes is compared after both runs, to show that packing and
            // conversion never write into the level's memory.
            const std::vector<uint8_t> before = memory;
            for (const uint32_t* caps : {noCaps, bgraCaps}) {
                const RgbaImage seen = throughPipeline(memory, format, w, h, pitch, caps);
                // Both capability sets must give the same texels: the builder's expected sample
                // for this format.
                EXPECT_EQ(seen.rgba, testsupport::expectedSample(img, format).rgba)
                    << "format " << format << " " << w << "x" << h;
            }
            EXPECT_EQ(memory, before) << "pixel memory changed by format " << format;
        }
    }
}

TEST(TextureLevels, PalettesExpandToArgbOrRgba) {
    const RgbaImage img = testsupport::paletteExactImage(16, 16, 3);
    uint32_t caps[D3DCAP_ROW_COUNT] = {};
    for (uint32_t format : {11u, 139u}) {
        for (bool rgba : {false, true}) {
            const testsupport::PalettedImage p = testsupport::encodePaletted(img, rgba);
            // Format 11 is swizzled, so its indices are swizzled as one-byte texels. Format 139 is
            // stored row by row, with each 16-byte row of indices padded to a 64-byte pitch.
            const std::vector<uint8_t> memory =
                format == 11 ? testsupport::swizzleTexels(p.indices, 16, 16, 1)
                             : testsupport::padRows(p.indices, 16, 16, 64);
            TextureAlpha alpha;
            const RgbaImage seen = throughPipeline(memory, format, 16, 16, 64, caps,
                                                   p.palette.data(), rgba, false, &alpha);
            EXPECT_EQ(seen.rgba, img.rgba) << format << " rgba palette " << rgba;
            // A strictly increasing range shows that the alpha record saw more than one alpha
            // value in the expanded texels.
            EXPECT_LT(alpha.minimum, alpha.maximum);
        }
    }
    // Without a palette nothing is packed.
    PackLevelInput in;
    const std::vector<uint8_t> indices(64, 1);
    in.data = indices.data();
    in.available = indices.size();
    in.format = 11;
    in.layout = firstLevelLayout(11, 8, 8, 0);
    TextureAlpha alpha;
    PackedLevel level;
    // The index bytes are present and long enough; only the null palette causes the refusal.
    EXPECT_EQ(packLevel(in, alpha, level), kPackNoPalette);
    // No buffer is owned after the refusal, so the caller has nothing to release.
    EXPECT_EQ(level.owned, nullptr);
}

TEST(TextureLevels, SoftwareDxtFollowsTheAlphaRule) {
    uint32_t caps[D3DCAP_ROW_COUNT] = {};
    struct Case {
        uint32_t format;
        bool transparent;
        // This is the 16-bit format that software decoding must produce: 82 for an opaque DXT1
        // image, 81 when DXT1 has transparent texels, and 80 for DXT3 and DXT5.
        uint32_t sixteenBit;
    } cases[] = {{12, false, 82}, {12, true, 81}, {14, false, 80}, {15, false, 80}};
    for (const Case& c : cases) {
        const RgbaImage img = testsupport::dxtExactImage(8, 8, c.format, c.transparent, 9);
        const std::vector<uint8_t> blocks = testsupport::encodeDxt(img, c.format);
        TextureAlpha alpha;
        const RgbaImage seen =
            throughPipeline(blocks, c.format, 8, 8, 0, caps, nullptr, false, true, &alpha);
        EXPECT_EQ(seen.rgba, testsupport::expectedSample(img, c.sixteenBit).rgba) << c.format;
        // Only DXT1 records its choice in the alpha state, since it is the one case whose target
        // format depends on the image.
        if (c.format == 12) {
            EXPECT_EQ(alpha.dxt1Format, c.sixteenBit);
        }
    }
}

TEST(TextureLevels, FirstDxt1LevelChoiceHoldsForLaterLevels) {
    // An opaque first level chooses 5:6:5; a transparent second level keeps it.
    const RgbaImage opaque = testsupport::dxtExactImage(4, 4, 12, false, 1);
    const RgbaImage clear = testsupport::dxtExactImage(4, 4, 12, true, 2);
    // One alpha state is shared by both levels, and it carries the first level's DXT1 choice into
    // the second.
    TextureAlpha alpha;
    for (const RgbaImage* img : {&opaque, &clear}) {
        const std::vector<uint8_t> blocks = testsupport::encodeDxt(*img, 12);
        PackLevelInput in;
        in.data = blocks.data();
        in.available = blocks.size();
        in.format = 12;
        in.layout = firstLevelLayout(12, 4, 4, 0);
        in.softwareDxt = true;
        PackedLevel level;
        ASSERT_EQ(packLevel(in, alpha, level), kPackOk);
        // Both levels come out as 82: the first because it is opaque, the second because the
        // earlier choice is kept despite its transparency.
        EXPECT_EQ(level.format, 82u);
        releasePackedLevel(level);
    }
    // The transparent level still widens the alpha range down to 0, even though its format stayed
    // 82.
    EXPECT_EQ(alpha.minimum, 0u);
}

TEST(TextureLevels, CompressedLevelsPassThrough) {
    uint32_t caps[D3DCAP_ROW_COUNT] = {};
    // The S3TC row is read only by uploadImageOf; packLevel below takes no capabilities.
    caps[D3DCAP_S3TC] = 1;
    const RgbaImage img = testsupport::dxtExactImage(8, 4, 15, false, 4);
    const std::vector<uint8_t> blocks = testsupport::encodeDxt(img, 15);
    PackLevelInput in;
    in.data = blocks.data();
    in.available = blocks.size();
    in.format = 15;
    in.layout = firstLevelLayout(15, 8, 4, 0);
    TextureAlpha alpha;
    PackedLevel level;
    ASSERT_EQ(packLevel(in, alpha, level), kPackOk);
    EXPECT_TRUE(level.compressed);
    // The packed level points straight at the source blocks rather than at a copy, so those bytes
    // must outlive it.
    EXPECT_EQ(level.texels, blocks.data());
    // 8 x 4 DXT5 is two 4 x 4 blocks of 16 bytes.
    EXPECT_EQ(level.bytes, 32u);
    UploadImage image;
    ASSERT_TRUE(uploadImageOf(level, caps, image));
    EXPECT_TRUE(image.compressed);
    EXPECT_EQ(image.bytes, 32u);
    PackedLevel next;
    // filterNextLevel refuses a compressed level, so no box-filtered level follows it.
    EXPECT_FALSE(filterNextLevel(level, next));
}

TEST(TextureLevels, ShortDataIsRefusedForEveryKind) {
    struct Case {
        uint32_t format, width, height, pitch;
    } cases[] = {{6, 16, 16, 0}, {18, 100, 4, 512}, {12, 8, 8, 0}, {139, 8, 8, 64},
                 {25, 32, 2, 0}};
    for (const Case& c : cases) {
        const LevelLayout layout = firstLevelLayout(c.format, c.width, c.height, c.pitch);
        for (bool software : {false, true}) {
            // Exactly one byte short of what the level reads.
            size_t need = layout.bytes;
            // Linear levels read only the texels of the last row, not its padding. For format 18
            // at 100 x 4 with pitch 512, that is 3 x 512 + 400 = 1936 bytes.
            if (isLinearFormat(c.format))
                need = size_t(c.height - 1) * layout.pitch + c.width * formatBytesPerTexel(c.format);
            std::vector<uint8_t> memory(need - 1, 0x11);
            // A zero palette is supplied for every case, so the paletted format fails on length
            // and not on a missing palette.
            const std::vector<uint8_t> palette(1024, 0);
            PackLevelInput in;
            in.data = memory.data();
            in.available = memory.size();
            in.format = c.format;
            in.layout = layout;
            // The length check must hold both with and without software DXT decoding.
            in.softwareDxt = software;
            in.palette = palette.data();
            TextureAlpha alpha;
            PackedLevel level;
            EXPECT_EQ(packLevel(in, alpha, level), kPackShortData) << c.format;
            EXPECT_EQ(level.owned, nullptr);
            // Adding the single missing byte makes the same input pack, so the limit is exact.
            memory.push_back(0x11);
            in.data = memory.data();
            in.available = memory.size();
            EXPECT_EQ(packLevel(in, alpha, level), kPackOk) << c.format;
            // Release is needed only after success; the refusal above left nothing owned.
            releasePackedLevel(level);
        }
    }
}

TEST(TextureLevels, LayoutsOfLaterLevels) {
    // Swizzled: each level by its own size.
    EXPECT_EQ(textureLevelsBytes(6, 16, 8, 4, 0), size_t(16 * 8 + 8 * 4 + 4 * 2 + 2 * 1) * 4);
    // DXT1 levels below 4 x 4 still take a block.
    EXPECT_EQ(textureLevelsBytes(12, 8, 8, 4, 0), size_t(32 + 8 + 8 + 8));
    // Linear: the pitch halves, at least one texel, rounded up to 64.
    LevelLayout l = firstLevelLayout(18, 100, 10, 512);
    // 100 x 10 at pitch 512 is 10 x 512 = 5120 bytes.
    EXPECT_EQ(l.bytes, 5120u);
    l = nextLevelLayout(18, l);
    EXPECT_EQ(l.width, 50u);
    // Halving the width gives 50 texels, and the pitch halves from 512 to 256.
    EXPECT_EQ(l.pitch, 256u);
    l = nextLevelLayout(18, nextLevelLayout(18, nextLevelLayout(18, l)));
    // Three more halvings take the pitch 256 -> 128 -> 64 -> 64, since 32 is rounded up to 64. The
    // height goes 5 -> 2 -> 1.
    EXPECT_EQ(l.pitch, 64u);
    EXPECT_EQ(l.height, 1u);
    // Two levels: 5120 bytes for the first, and 50 x 5 at pitch 256, which is 1280 bytes, for the
    // second.
    EXPECT_EQ(textureLevelsBytes(18, 100, 10, 2, 512), 5120u + 5 * 256);
}

TEST(TextureLevels, MipChainsCompleteByBoxFilter) {
    const RgbaImage img = testsupport::patternImage(8, 4, true, 11);
    const std::vector<uint8_t> memory = testsupport::encodeLevel(img, 58);
    PackLevelInput in;
    in.data = memory.data();
    in.available = memory.size();
    in.format = 58;
    in.layout = firstLevelLayout(58, 8, 4, 0);
    TextureAlpha alpha;
    PackedLevel level;
    ASSERT_EQ(packLevel(in, alpha, level), kPackOk);
    uint32_t sizes[4][2] = {};
    int count = 0;
    // Ownership moves to current and level is emptied, so each buffer is released exactly once
    // inside the loop.
    PackedLevel current = level;
    level = {};
    // Filtering goes on until 1 x 1: 8 x 4 -> 4 x 2 -> 2 x 1 -> 1 x 1 is three steps.
    while (current.width > 1 || current.height > 1) {
        PackedLevel next;
        ASSERT_TRUE(filterNextLevel(current, next));
        sizes[count][0] = next.width;
        sizes[count][1] = next.height;
        ++count;
        // The parent is released only after next has been built from it.
        releasePackedLevel(current);
        current = next;
    }
    EXPECT_EQ(count, 3);
    EXPECT_EQ(sizes[0][0], 4u);
    EXPECT_EQ(sizes[0][1], 2u);
    EXPECT_EQ(sizes[2][0], 1u);
    EXPECT_EQ(sizes[2][1], 1u);
    // The last 1 x 1 level is still owned and is released here.
    releasePackedLevel(current);
}

TEST(TextureLevels, BordersAreSkippedOnLinearLevels) {
    // A 4 x 2 image inside a 12 x 10 bordered field of L8 at pitch 64.
    std::vector<uint8_t> memory(64 * 10, 0xEE);
    // A four-texel border on each side puts the image at rows 4-5 and columns 4-7. All other bytes
    // stay 0xEE, so any misread border would show.
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 4; ++x) memory[(4 + y) * 64 + 4 + x] = uint8_t(10 * y + x);
    PackLevelInput in;
    in.data = memory.data();
    in.available = memory.size();
    in.format = 19;
    // The layout describes only the inner 4 x 2 image; the bordered flag makes packLevel skip the
    // border within the 64-byte pitch.
    in.layout = firstLevelLayout(19, 4, 2, 64);
    in.bordered = true;
    TextureAlpha alpha;
    PackedLevel level;
    ASSERT_EQ(packLevel(in, alpha, level), kPackOk);
    // The packed texels are the eight image bytes, with neither pitch padding nor border bytes.
    EXPECT_EQ(std::vector<uint8_t>(level.texels, level.texels + 8),
              (std::vector<uint8_t>{0, 1, 2, 3, 10, 11, 12, 13}));
    releasePackedLevel(level);
    in.format = 6; // swizzled levels carry no border
    in.layout = firstLevelLayout(6, 4, 2, 0);
    // The same bordered input on a swizzled format is refused as unsupported.
    EXPECT_EQ(packLevel(in, alpha, level), kPackUnsupported);
}

} // namespace
