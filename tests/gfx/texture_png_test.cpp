// Textures from PNG images: the conversion of every colour type and depth, the power-of-two
// frame, refusals of damaged and oversized images, and the texture on real OpenGL.
#include "gfx/texture.h"
#include "gfx/texture_png.h"
#include "tests/gfx/device_fixture.h"
#include "tests/support/png_builder.h"
#include "tests/support/testing/gl_texture_probe.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using testsupport::PngDesc;

// This reads the texel's four bytes as a little-endian word. Bytes stored blue, green, red, alpha
// then compare as an ARGB value such as 0xFF0A141E.
uint32_t texel(const PngTexels& t, uint32_t x, uint32_t y) {
    const uint8_t* p = t.pixels + 4 * (size_t(y) * t.width + x);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The ARGB word the texture holds for one decoded pixel.
uint32_t argbOf(const uint8_t* px, int bytesPerPixel) {
    switch (bytesPerPixel) {
    // Grey is copied into red, green and blue by multiplying with 0x10101, so 0x80 gives
    // 0xFF808080. One-byte pixels are opaque.
    case 1: return 0xFF000000u + px[0] * 0x10101u;
    // Grey with alpha takes its alpha from the second byte.
    case 2: return uint32_t(px[1]) << 24 | px[0] * 0x10101u;
    case 3: return 0xFF000000u | uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2];
    // Four-byte pixels are read as red, green, blue, alpha.
    default: return uint32_t(px[3]) << 24 | uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2];
    }
}

TEST(PngTexture, EveryColourTypeAndDepthConverts) {
    struct Kind {
        int type, depth;
        bool interlaced, transparency;
    } kinds[] = {
        {0, 1, false, false},  {0, 2, false, false}, {0, 4, true, false},  {0, 8, false, false},
        {0, 16, false, false}, {2, 8, false, false}, {2, 16, true, false}, {3, 1, false, false},
        {3, 2, false, true},   {3, 4, false, true},  {3, 8, false, false}, {4, 8, false, false},
        {4, 16, false, false}, {6, 8, true, false},  {6, 16, false, false},
    };
    for (const Kind& k : kinds) {
        // Every kind uses a 7 x 5 image, which the texture frames at 8 x 8.
        const PngDesc desc = testsupport::patternPng(k.type, k.depth, 7, 5, k.interlaced,
                                                     k.transparency);
        const std::vector<uint8_t> png = testsupport::buildPng(desc);
        ASSERT_FALSE(png.empty());
        PngTexels t;
        ASSERT_EQ(pngTexels(png.data(), png.size(), t), kPngTextureOk)
            << "type " << k.type << " depth " << k.depth;
        EXPECT_EQ(t.width, 8u);
        EXPECT_EQ(t.height, 8u);
        const std::vector<uint8_t> expected = testsupport::expectedPixels8(desc);
        // The expected 8-bit decode's bytes per pixel select the argbOf case.
        const int bpp = testsupport::expectedBytesPerPixel(desc);
        for (uint32_t y = 0; y < 8; ++y) {
            for (uint32_t x = 0; x < 8; ++x) {
                // Texels outside the 7 x 5 image must be opaque black, 0xFF000000.
                const uint32_t want = (x < 7 && y < 5)
                                          ? argbOf(&expected[(size_t(y) * 7 + x) * bpp], bpp)
                                          : 0xFF000000u;
                ASSERT_EQ(texel(t, x, y), want)
                    << "type " << k.type << " depth " << k.depth << " at " << x << "," << y;
            }
        }
        freePngTexels(t);
    }
}

TEST(PngTexture, ImagesSitInAPowerOfTwoFrameOfOpaqueBlack) {
    const PngDesc desc = testsupport::solidRgbPng(300, 200, 10, 20, 30);
    const std::vector<uint8_t> png = testsupport::buildPng(desc);
    PngTexels t;
    ASSERT_EQ(pngTexels(png.data(), png.size(), t), kPngTextureOk);
    // 300 x 200 rounds up to 512 x 256, the next powers of two.
    EXPECT_EQ(t.width, 512u);
    EXPECT_EQ(t.height, 256u);
    // Both image corners hold the colour (10, 20, 30), which reads as 0xFF0A141E.
    EXPECT_EQ(texel(t, 0, 0), 0xFF0A141Eu);
    EXPECT_EQ(texel(t, 299, 199), 0xFF0A141Eu);
    // The first column and the first row past the image, and the far frame corner, are all opaque
    // black.
    EXPECT_EQ(texel(t, 300, 0), 0xFF000000u);
    EXPECT_EQ(texel(t, 0, 200), 0xFF000000u);
    EXPECT_EQ(texel(t, 511, 255), 0xFF000000u);
    freePngTexels(t);

    // A 1 x 1 image still gets a 2 x 2 texture.
    const std::vector<uint8_t> dot = testsupport::buildPng(testsupport::solidRgbPng(1, 1, 1, 2, 3));
    ASSERT_EQ(pngTexels(dot.data(), dot.size(), t), kPngTextureOk);
    EXPECT_EQ(t.width, 2u);
    EXPECT_EQ(t.height, 2u);
    freePngTexels(t);
}

TEST(PngTexture, DamagedAndOversizedImagesAreRefused) {
    const std::vector<uint8_t> base = testsupport::buildPng(testsupport::patternPng(2, 8, 16, 16));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        PngTextureResult result;
    } cases[] = {
        {"empty", {}, kPngTextureBadSignature},
        {"signature", testsupport::pngWithBadSignature(base), kPngTextureBadSignature},
        {"header cut", testsupport::pngTruncated(base, 20), kPngTextureCorrupt},
        {"data cut", testsupport::pngTruncated(base, base.size() - 20), kPngTextureCorrupt},
        {"header crc", testsupport::pngWithBadCrc(base, "IHDR"), kPngTextureCorrupt},
        {"data crc", testsupport::pngWithBadCrc(base, "IDAT"), kPngTextureCorrupt},
        {"huge", testsupport::pngWithDeclaredSize(base, 100000, 100000), kPngTextureTooLarge},
        {"wide", testsupport::buildPng(testsupport::patternPng(0, 8, 4097, 1)),
         kPngTextureTooLarge},
        {"tall", testsupport::buildPng(testsupport::patternPng(0, 1, 1, 5000)),
         kPngTextureTooLarge},
    };
    for (const Case& c : cases) {
        PngTexels t;
        // An exact-size copy, so ASan sees any read past the end.
        std::vector<uint8_t> exact(c.bytes);
        // The empty case passes a null pointer with size zero, and it must still come back as a
        // bad signature.
        EXPECT_EQ(pngTexels(exact.empty() ? nullptr : exact.data(), exact.size(), t), c.result)
            << c.name;
        // Every refusal leaves the pixel pointer null, so there is nothing to free.
        EXPECT_EQ(t.pixels, nullptr) << c.name;
    }
    // Exactly 4096 is still taken.
    const std::vector<uint8_t> edge = testsupport::buildPng(testsupport::patternPng(0, 1, 4096, 1));
    PngTexels t;
    // Together with the 4097-wide case, this places the side limit between 4096 and 4097.
    EXPECT_EQ(pngTexels(edge.data(), edge.size(), t), kPngTextureOk);
    EXPECT_EQ(t.width, 4096u);
    freePngTexels(t);
}

TEST(PngTexture, SixteenBitSamplesKeepTheirHighByte) {
    PngDesc desc;
    desc.width = 2;
    desc.height = 1;
    desc.colourType = 6;
    desc.bitDepth = 16;
    desc.samples = {0x1234, 0xABCD, 0xFF00, 0x8001, 0x00FF, 0x0100, 0x7F7F, 0xFFFF};
    const std::vector<uint8_t> png = testsupport::buildPng(desc);
    PngTexels t;
    ASSERT_EQ(pngTexels(png.data(), png.size(), t), kPngTextureOk);
    // Only the high byte of each 16-bit sample is kept. 0x1234, 0xABCD, 0xFF00 and 0x8001 give red
    // 0x12, green 0xAB, blue 0xFF and alpha 0x80.
    EXPECT_EQ(texel(t, 0, 0), 0x8012ABFFu);
    // 0x00FF becomes 0x00 rather than rounding up to 0x01, and 0x7F7F becomes 0x7F.
    EXPECT_EQ(texel(t, 1, 0), 0xFF00017Fu);
    freePngTexels(t);
}

TEST(GlPngTexture, TheTextureShowsTheImageAndFreesItsPixels) {
    testsupport::TestDevice d(true);
    const PngDesc desc = testsupport::patternPng(6, 8, 300, 200);
    const std::vector<uint8_t> png = testsupport::buildPng(desc);
    TextureHeader* tex = nullptr;
    ASSERT_EQ(createTextureFromPng(png.data(), png.size(), &tex), kPngTextureOk);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->resource.word & 0xFFFF, 1u);
    DeviceTexture* t = deviceTextureOf(tex);
    EXPECT_NE(t->pixels, nullptr); // freed by the render thread after the upload
    // The upload happens only during this run, so the checks on either side bracket it.
    d.run();
    EXPECT_EQ(t->pixels, nullptr);
    const testsupport::SampledImage seen = testsupport::sampleTexture(t->glName);
    forgetTextureBindings(d->cache);
    // The GL texture has the power-of-two frame, not the image's 300 x 200.
    ASSERT_EQ(seen.width, 512u);
    ASSERT_EQ(seen.height, 256u);
    const std::vector<uint8_t> pixels = testsupport::expectedPixels8(desc);
    // Rows of the sampled texture are 512 texels apart and those of the decoded image 300, so each
    // is indexed by its own width.
    for (uint32_t y : {0u, 77u, 199u}) {
        for (uint32_t x : {0u, 150u, 299u}) {
            EXPECT_EQ(std::memcmp(&seen.rgba[4 * (size_t(y) * 512 + x)],
                                  &pixels[4 * (size_t(y) * 300 + x)], 4),
                      0)
                << x << "," << y;
        }
    }
    const uint8_t black[4] = {0, 0, 0, 255};
    // (300, 0) is the first texel past the image and (511, 255) the far corner; both must be
    // opaque black.
    EXPECT_EQ(std::memcmp(&seen.rgba[4 * 300], black, 4), 0);
    EXPECT_EQ(std::memcmp(&seen.rgba[4 * (size_t(255) * 512 + 511)], black, 4), 0);
    releaseResource(&tex->resource);
    // A second run lets the render thread carry out the release.
    d.run();

    const std::vector<uint8_t> bad = testsupport::pngTruncated(png, 100);
    EXPECT_EQ(createTextureFromPng(bad.data(), bad.size(), &tex), kPngTextureCorrupt);
    // tex still pointed at the released texture, so the failing call must reset it to null.
    EXPECT_EQ(tex, nullptr);
}

} // namespace
