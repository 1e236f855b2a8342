// The streamed image decoder on encoded builder images, whole and damaged.
#include "render/interim/texture_stream.h"
#include "tests/support/level_texture_builder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace testsupport;

namespace {

// pow2Size rounds up to the next power of two, and zero and one both give 1; the staging size is
// the power-of-two row pitch, raised to at least 64, times the power-of-two row count.
TEST(TextureStream, SizesArePowersOfTwoWithAMinimumPitch) {
    EXPECT_EQ(pow2Size(100), 128);
    EXPECT_EQ(pow2Size(30), 32);
    EXPECT_EQ(pow2Size(1), 1);
    EXPECT_EQ(pow2Size(0), 1);
    // Traced: 100 rounds to 128 and 30 to 32, so 128 x 32 = 4096.
    EXPECT_EQ(streamedStagingSize(100, 30), 4096); // a 128 x 32 texture
    // Traced: 20 rounds to 32, which is below the minimum pitch of 64, so 64 x 32 = 2048.
    EXPECT_EQ(streamedStagingSize(20, 20), 2048);  // pitch at least 64
}

TEST(TextureStream, PaletteBoost) {
    struct Case {
        uint8_t in[4];
        uint32_t out;
    } cases[] = {{{200, 100, 50, 7}, 0x07E15F1Eu}, {{128, 128, 128, 255}, 0xFF808080u}, {{255, 0, 0, 0}, 0x00FF0000u}};
    for (const Case& c : cases) EXPECT_EQ(boostedPaletteEntry(c.in), c.out);
}

// Sizes the staging buffer the way streamedStagingSize does and zero-fills it, so texels the
// decoder never writes stay 0; the decoder's result is handed back through header.
std::vector<uint8_t> decode(const std::vector<uint8_t>& bytes, const StreamedImage& image, int64_t* header) {
    const int32_t pitch = std::max(64, pow2Size(image.width)), rows = pow2Size(image.height);
    std::vector<uint8_t> staging(size_t(pitch * rows), 0);
    *header = decodeStreamedImage(bytes.data(), bytes.size(), 0, 0, staging.data(), pitch, rows);
    return staging;
}

// Uses widths below and above the 64 pitch minimum, and heights that are and are not powers of
// two.
TEST(TextureStream, DecodesEveryTexelOfEncodedImages) {
    for (auto [w, h] : {std::pair{100, 30}, {16, 16}, {20, 20}, {64, 8}}) {
        const StreamedImage image = patternImage(w, h, w);
        const std::vector<uint8_t> bytes = encodeTextureStream(image, 0);
        int64_t header = 0;
        const std::vector<uint8_t> staging = decode(bytes, image, &header);
        // A positive result is a byte offset into the stream, since the next line indexes bytes
        // with it.
        ASSERT_GT(header, 0) << w << "x" << h;
        EXPECT_EQ(bytes[size_t(header) + 4 * 9], 9); // palette entry 9 red
        const int32_t pitch = std::max(64, pow2Size(w));
        // Only the w x h region is compared, so the padding columns and rows of the staging buffer
        // are left unchecked.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(staging[size_t(y * pitch + x)], image.texels[size_t(y * w + x)]) << x << "," << y;
    }
}

// Each entry overwrites bytes starting at at, or truncates the stream to cut bytes, and every
// damaged stream must decode to -1.
TEST(TextureStream, DamagedStreamsAreRefusedInsideTheirBytes) {
    const StreamedImage image = patternImage(40, 24, 3);
    const std::vector<uint8_t> good = encodeTextureStream(image, 0);
    struct Damage {
        const char* name;
        size_t at;
        std::vector<uint8_t> value;
        size_t cut; // 0: keep the length
    } damages[] = {
        {"header offset past the end", 0, {0xFF, 0xFF, 0, 0}, 0},
        {"negative header offset", 0, {0x00, 0x00, 0x00, 0x80}, 0},
        {"block offset past the end", 8, {0xFF, 0xFF, 0xFF, 0x0F}, 0},
        {"run wider than the texture", 6, {20}, 0},
        {"run backwards", 4, {3, 0, 1}, 0},
        {"cut in the bit streams", 0, {}, good.size() - 200},
        {"cut in the header", 0, {}, 300},
        {"cut in the runs", 0, {}, 10},
    };
    for (const Damage& d : damages) {
        // Each case starts again from the good stream, so only one kind of damage is tested at a
        // time.
        std::vector<uint8_t> bytes = good;
        for (size_t k = 0; k < d.value.size(); ++k) bytes[d.at + k] = d.value[k];
        if (d.cut) bytes.resize(d.cut);
        int64_t header = 0;
        decode(bytes, image, &header);
        EXPECT_EQ(header, -1) << d.name;
    }
    // Symbol counts and code tables that point outside the symbol table.
    std::vector<uint8_t> bytes = good;
    // The header offset is the first two bytes, read little-endian, which the first damage case
    // pushes past the end.
    const size_t header = size_t(good[0] | good[1] << 8);
    bytes[header + 3072] = 0xFF, bytes[header + 3073] = 0xFF; // N far too large
    int64_t h = 0;
    decode(bytes, image, &h);
    EXPECT_EQ(h, -1);
    // Restored so that the code-table damage is tested on its own.
    bytes = good;
    bytes[header + 3076 + 2 * 258 + 9 * 4 + 1] = 0x40; // first[9] far off: literals leave the table
    decode(bytes, image, &h);
    EXPECT_EQ(h, -1);
}

} // namespace
