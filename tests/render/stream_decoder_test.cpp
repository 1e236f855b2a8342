#include "render/texture_stream.h"
#include "tests/support/texture_stream_builder.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using testsupport::BuiltStream;
using testsupport::StreamRun;
using testsupport::TextureStreamDesc;

// A block of texels with runs, repeats and successor pairs.
std::vector<uint8_t> patternBlock(int seed, const std::vector<uint8_t>& successors) {
    std::vector<uint8_t> t(256);
    uint32_t r = uint32_t(seed) * 2654435761u + 1;
    for (int i = 0; i < 256; ++i) {
        r = r * 1664525u + 1013904223u;
        const int pick = (r >> 24) % 5;
        if (i > 0 && pick == 0) t[i] = t[i - 1];
        else if (i >= 16 && pick == 1) t[i] = t[i - 16];
        else if (i > 0 && pick == 2) t[i] = successors[t[i - 1] * 8 + (r >> 8) % 8];
        else t[i] = uint8_t(r >> 16);
    }
    return t;
}

TextureStreamDesc descWithSuccessors() {
    TextureStreamDesc s;
    for (int i = 0; i < 2048; ++i) s.successors[i] = uint8_t(i * 7 + 3);
    return s;
}

std::vector<uint8_t> decode(const BuiltStream& b, int32_t width, int32_t height,
                            bool* ok = nullptr) {
    const int32_t pitch = streamStagingPitch(width);
    std::vector<uint8_t> staging(size_t(streamStagingSize(width, height)), 0);
    const bool r = decodeTextureStream(b.data.data(), b.data.size(), b.streamOffset,
                                       staging.data(), pitch, int32_t(staging.size()) / pitch);
    if (ok) *ok = r;
    return staging;
}

TEST(StreamDecoder, StagingSizes) {
    struct Case {
        int32_t w, h, pitch, size;
    } cases[] = {{100, 30, 128, 4096}, {20, 20, 64, 2048}, {1, 1, 64, 64}, {256, 256, 256, 65536}};
    for (const Case& c : cases) {
        EXPECT_EQ(streamStagingPitch(c.w), c.pitch) << c.w;
        EXPECT_EQ(streamStagingSize(c.w, c.h), c.size) << c.w << "x" << c.h;
    }
}

TEST(StreamDecoder, EncoderRoundTripOverSeveralCodeShapes) {
    std::vector<std::vector<uint8_t>> lengthSets;
    lengthSets.push_back(TextureStreamDesc::defaultCodeLengths());
    std::vector<uint8_t> mixed(testsupport::kStreamSymbolCount, 10);
    for (int s = 0; s < 16; ++s) mixed[s] = 7;      // fast path
    for (int s = 256; s < 269; ++s) mixed[s] = 5;
    for (int s = 200; s < 256; ++s) mixed[s] = 14;  // long codes of the slow path
    lengthSets.push_back(mixed);
    for (const auto& lengths : lengthSets) {
        TextureStreamDesc s = descWithSuccessors();
        s.codeLengths = lengths;
        StreamRun run{0, 0, 1, 1, {}};
        std::vector<std::vector<uint8_t>> blocks;
        for (int b = 0; b < 4; ++b) {
            blocks.push_back(patternBlock(b + 1, s.successors));
            run.blocks.push_back(testsupport::encodeBlockTexels(blocks.back().data(), s.successors));
        }
        s.runs.push_back(run);
        bool ok = false;
        const auto staging = decode(buildTextureStream(s), 32, 32, &ok);
        ASSERT_TRUE(ok);
        const int32_t pitch = 64;
        for (int b = 0; b < 4; ++b)
            for (int i = 0; i < 256; ++i) {
                const int x = (b % 2) * 16 + i % 16, y = (b / 2) * 16 + i / 16;
                ASSERT_EQ(staging[size_t(y * pitch + x)], blocks[b][i]) << b << " " << i;
            }
    }
}

TEST(StreamDecoder, SingleBlockRunLeavesTheRestAtIndexZero) {
    TextureStreamDesc s = descWithSuccessors();
    std::vector<uint16_t> literal(256, 77);
    s.runs.push_back(StreamRun{1, 2, 1, 2, {literal}});
    const auto staging = decode(buildTextureStream(s), 64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool inside = x >= 16 && x < 32 && y >= 32 && y < 48;
            ASSERT_EQ(staging[size_t(y * 64 + x)], inside ? 77 : 0) << x << "," << y;
        }
}

TEST(StreamDecoder, OddSymbolsDecodeAsTexelZero) {
    TextureStreamDesc s = descWithSuccessors();
    // A copy to the left in the first column, a copy from above in the first row: outside
    // the block.
    std::vector<uint16_t> symbols(256, 5);
    symbols[0] = 256;  // left of column 0
    symbols[1] = 257;  // above row 0
    symbols[16] = 256; // left of column 0 of row 1
    symbols[31] = 259; // above-right of column 15
    s.runs.push_back(StreamRun{0, 0, 0, 0, {symbols}});
    const auto staging = decode(buildTextureStream(s), 16, 16);
    EXPECT_EQ(staging[0], 0);
    EXPECT_EQ(staging[1], 0);
    EXPECT_EQ(staging[64], 0);
    EXPECT_EQ(staging[64 + 15], 0);
    EXPECT_EQ(staging[2], 5);
}

TEST(StreamDecoder, BlocksOutsideTheImageAreClipped) {
    TextureStreamDesc s = descWithSuccessors();
    std::vector<uint16_t> literal(256, 9);
    // Columns 3..6 of a 64-wide (pitch 64) image: only column 3 fits; rows -1 and 0.
    s.runs.push_back(StreamRun{3, -1, 6, 0, std::vector<std::vector<uint16_t>>(8, literal)});
    const auto staging = decode(buildTextureStream(s), 50, 16);
    EXPECT_EQ(staging[48], 9);
    EXPECT_EQ(staging[15 * 64 + 63], 9);
    EXPECT_EQ(staging[47], 0);
}

TEST(StreamDecoder, MalformedStreamsStayInsideTheirData) {
    std::vector<uint16_t> literal(256, 1);
    struct Case {
        const char* what;
        void (*change)(TextureStreamDesc&);
        bool ok;
    } cases[] = {
        {"no end record", [](TextureStreamDesc& s) { s.omitEndRecord = true; }, false},
        {"header past the data", [](TextureStreamDesc& s) { s.headerOffset = 1 << 30; }, false},
        {"header near the end", [](TextureStreamDesc& s) { s.headerOffset = 3000; }, false},
        {"symbol count too large", [](TextureStreamDesc& s) { s.symbolCountDelta = 100000; }, false},
        {"negative symbol count", [](TextureStreamDesc& s) { s.symbolCountDelta = -100000; }, false},
        {"bad symbol indexes", [](TextureStreamDesc& s) { s.firstDelta[9] = 5000; s.firstDelta[5] = -999; }, true},
        {"bit streams cut short", [](TextureStreamDesc& s) { s.truncateBitStreams = true; s.omitEndRecord = false; }, true},
        {"block offsets past the data", [](TextureStreamDesc& s) { s.blockOffsetOverride = 0x7FFFFFF0; }, true},
        {"no codes at all", [](TextureStreamDesc& s) { s.codeLengths.assign(269, 0); }, true},
        {"codes of 17 bits", [](TextureStreamDesc& s) { s.codeLengths.assign(269, 17); }, true},
    };
    for (const Case& c : cases) {
        TextureStreamDesc s = descWithSuccessors();
        s.runs.push_back(StreamRun{0, 0, 1, 0, {literal, literal}});
        c.change(s);
        bool ok = false;
        const auto staging = decode(buildTextureStream(s), 32, 16, &ok);
        // The end record lies before the bit streams, so cut streams still end cleanly.
        EXPECT_EQ(ok, c.ok) << c.what;
        if (std::string(c.what) == "bad symbol indexes" || std::string(c.what) == "no codes at all") {
            EXPECT_EQ(std::accumulate(staging.begin(), staging.end(), 0), 0) << c.what;
        }
    }
}

} // namespace
