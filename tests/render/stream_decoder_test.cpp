/*
 * Checks decodeTextureStream, which writes a stream of 16 x 16 texel blocks into a staging buffer
 * of one byte a texel. Streams are built from a TextureStreamDesc by the support builder. They are
 * decoded into a zeroed buffer sized by streamStagingPitch and streamStagingSize, and the texels
 * or the returned flag are compared. The tests cover sizes, a round trip of encoded blocks under
 * two sets of code lengths, placing and clipping runs, copies pointing outside a block, and
 * damaged headers. A last test checks agreement with the symbol-at-a-time decoder in plain on
 * random and damaged data.
 */
#include "kot/system/bytes.h"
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
    // Seeded per block, so the four blocks differ but come out the same on every run.
    uint32_t r = uint32_t(seed) * 2654435761u + 1;
    for (int i = 0; i < 256; ++i) {
        r = r * 1664525u + 1013904223u;
        // Picks 0, 1 and 2 give a repeat of the previous texel in scan order, a copy from 16 back
        // (the row above), and one of the previous texel's eight successors. Picks 3 and 4 both
        // fall to a literal, so about two fifths of the texels are literal.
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
    // Eight successors for each of the 256 texel values, wrapping mod 256: texel 1's are entries 8
    // to 15, namely 59, 66, and so on up to 108.
    for (int i = 0; i < 2048; ++i) s.successors[i] = uint8_t(i * 7 + 3);
    return s;
}

std::vector<uint8_t> decode(const BuiltStream& b, int32_t width, int32_t height,
                            bool* ok = nullptr) {
    // The rows passed on are the staging size over the pitch, not the height: 100 x 30 gives a
    // pitch of 128 and 4096 bytes, so 32 rows.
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
    // Every symbol starts at length 10, then three groups change: literals 0 to 15 at 7, symbols
    // 256 to 268 (copies and successors) at 5, and literals 200 to 255 at 14.
    std::vector<uint8_t> mixed(testsupport::kStreamSymbolCount, 10);
    for (int s = 0; s < 16; ++s) mixed[s] = 7;      // fast path
    for (int s = 256; s < 269; ++s) mixed[s] = 5;
    for (int s = 200; s < 256; ++s) mixed[s] = 14;  // long codes of the slow path
    lengthSets.push_back(mixed);
    for (const auto& lengths : lengthSets) {
        TextureStreamDesc s = descWithSuccessors();
        s.codeLengths = lengths;
        // Blocks (0, 0) to (1, 1), written in row order, so block b sits at block column b % 2 and
        // block row b / 2.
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
        // The assertions read with a pitch of 64, the staging pitch of a 32-wide image, so only
        // the left half of each staging row holds the image.
        const int32_t pitch = 64;
        for (int b = 0; b < 4; ++b)
            for (int i = 0; i < 256; ++i) {
                // Block 3, texel 17 lands at x = 17, y = 17.
                const int x = (b % 2) * 16 + i % 16, y = (b / 2) * 16 + i / 16;
                ASSERT_EQ(staging[size_t(y * pitch + x)], blocks[b][i]) << b << " " << i;
            }
    }
}

TEST(StreamDecoder, SingleBlockRunLeavesTheRestAtIndexZero) {
    TextureStreamDesc s = descWithSuccessors();
    std::vector<uint16_t> literal(256, 77);
    // A run of one block at block column 1, row 2, covering texels 16 to 31 across and 32 to 47
    // down; everything else stays as the zeroed buffer left it.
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
    // The literal after the odd symbols still decodes right, so decoding carries on past them in
    // step.
    EXPECT_EQ(staging[2], 5);
}

TEST(StreamDecoder, BlocksOutsideTheImageAreClipped) {
    TextureStreamDesc s = descWithSuccessors();
    std::vector<uint16_t> literal(256, 9);
    // Columns 3..6 of a 64-wide (pitch 64) image: only column 3 fits; rows -1 and 0.
    s.runs.push_back(StreamRun{3, -1, 6, 0, std::vector<std::vector<uint16_t>>(8, literal)});
    const auto staging = decode(buildTextureStream(s), 50, 16);
    // Block column 3 covers staging columns 48 to 63, past the image's width of 50 but inside the
    // pitch, so it is written whole.
    EXPECT_EQ(staging[48], 9);
    EXPECT_EQ(staging[15 * 64 + 63], 9);
    // Column 47 lies left of the run.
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
    // Each case starts from the same two-block run and changes one thing; ok is the flag decode
    // must return.
    for (const Case& c : cases) {
        TextureStreamDesc s = descWithSuccessors();
        s.runs.push_back(StreamRun{0, 0, 1, 0, {literal, literal}});
        c.change(s);
        bool ok = false;
        const auto staging = decode(buildTextureStream(s), 32, 16, &ok);
        // The end record lies before the bit streams, so cut streams still end cleanly.
        EXPECT_EQ(ok, c.ok) << c.what;
        // Bytes are never negative, so a zero sum means every staging byte is 0, which these two
        // cases expect although decoding reports success.
        if (std::string(c.what) == "bad symbol indexes" || std::string(c.what) == "no codes at all") {
            EXPECT_EQ(std::accumulate(staging.begin(), staging.end(), 0), 0) << c.what;
        }
    }
}

// One symbol at a time from a 16-bit window, each texel chosen by its symbol's kind: the
// decoder as plainly as it can be written, to hold the table-driven one to.
namespace plain {

uint32_t word(const uint8_t* data, size_t size, uint64_t start, uint64_t index) {
    const uint64_t at = start + index * 2;
    // Past the data a word reads as 0, so a bit stream cut short decodes as zero bits instead of
    // failing.
    return at + 2 > size ? 0 : KOT::loadU16LE(data + at);
}

int32_t i32(const uint8_t* p) { return int32_t(KOT::loadU32LE(p)); }

bool decode(const uint8_t* data, size_t size, uint32_t streamOffset, uint8_t* staging,
            int32_t pitch, int32_t rows) {
    // Checks follow the layout in order: the 4-byte header offset, the header up to its symbol
    // count, the symbol table, then the two 4-byte tables of kStreamCodeLengths entries.
    if (uint64_t(streamOffset) + 4 > size) return false;
    const uint32_t headerAt = uint32_t(i32(data + streamOffset));
    if (uint64_t(headerAt) + kStreamSymbolsAt > size) return false;
    const uint8_t* header = data + headerAt;
    const int32_t n = i32(header + kStreamSymbolsAt - 4);
    // A negative count, or one above 0x100000, fails before any size arithmetic uses it.
    if (n < 0 || n > 0x100000) return false;
    const size_t tables = size_t(kStreamSymbolsAt) + size_t(n) * 2;
    if (headerAt + tables + 2 * 4 * kStreamCodeLengths > size) return false;
    int32_t first[kStreamCodeLengths], limit[kStreamCodeLengths];
    for (int l = 0; l < kStreamCodeLengths; ++l) {
        first[l] = i32(header + tables + 4 * l);
        // The limit table starts 72 bytes after the first table.
        limit[l] = i32(header + tables + 72 + 4 * l);
    }
    auto symbolAt = [&](int64_t index) -> int32_t {
        // An index outside the table gives -1. Entries are signed 16-bit, so 0xFFFF also reads as
        // -1, and both decode as texel 0.
        if (index < 0 || index >= n) return -1;
        return int16_t(KOT::loadU16LE(header + kStreamSymbolsAt + index * 2));
    };
    // Source offsets for symbols 256 to 260, taken back from the current texel: left, above,
    // above-left, above-right and two left. Each points earlier in scan order, so the block
    // already holds that texel.
    const int dx[5] = {1, 0, 1, -1, 2}, dy[5] = {0, 1, 1, 1, 0};
    uint64_t at = uint64_t(streamOffset) + 4;
    for (;;) {
        if (at + 4 > size) return false;
        const int8_t x0 = int8_t(data[at]), y0 = int8_t(data[at + 1]);
        const int8_t x1 = int8_t(data[at + 2]), y1 = int8_t(data[at + 3]);
        at += 4;
        // The end marker is an x0 byte of 0xFF, which read signed is -1, so a run starting at
        // block column -1 also ends the stream.
        if (uint8_t(x0) == 0xFF) return true;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                // Each block of a run has a 4-byte bit offset. It is read even for blocks that are
                // then skipped, so later offsets stay in step.
                if (at + 4 > size) return false;
                const uint32_t bitsAt = uint32_t(i32(data + at));
                at += 4;
                // Blocks left of or above the image, or starting at or past the pitch or the rows,
                // are not decoded.
                if (x < 0 || y < 0 || x * 16 >= pitch || y * 16 >= rows) continue;
                uint8_t block[256];
                uint64_t p = 0;
                uint8_t previous = 0;
                for (int i = 0; i < 256; ++i) {
                    // Two words joined give 32 bits, from which the 16 starting at bit p are taken
                    // most significant first: at p = 20 the words are 1 and 2 and the shift is 12.
                    const uint32_t both = word(data, size, bitsAt, p / 16) << 16 |
                                          word(data, size, bitsAt, p / 16 + 1);
                    const uint32_t w = both >> (16 - p % 16) & 0xFFFF;
                    int32_t s = -1, length = 16;
                    // Lengths 1 to 16 are tried in turn; the first whose prefix is no greater than
                    // limit[l] gives symbol index first[l] + prefix. With no match the symbol
                    // stays -1 and 16 bits are spent.
                    for (int l = 1; l <= 16; ++l)
                        if (int32_t(w >> (16 - l)) <= limit[l]) {
                            s = symbolAt(int64_t(first[l]) + int32_t(w >> (16 - l)));
                            length = l;
                            break;
                        }
                    p += uint64_t(length);
                    uint8_t texel = 0;
                    if (s >= 0 && s < 256) {
                        texel = uint8_t(s);
                    } else if (s >= 256 && s <= 260) {
                        const int col = i % 16 - dx[s - 256], row = i / 16 - dy[s - 256];
                        // A source outside the block on the left, the right or above gives 0; the
                        // row can never be 16 or more, since dy is never negative.
                        if (col >= 0 && col < 16 && row >= 0) texel = block[row * 16 + col];
                    } else if (s >= 261 && s <= 268) {
                        // The successor table in the header has eight bytes for each previous
                        // texel.
                        texel = header[kStreamPaletteBytes + previous * 8 + (s - 261)];
                    }
                    block[i] = texel;
                    // previous starts at 0 in each block and follows every texel, copies and zeros
                    // included.
                    previous = texel;
                }
                // Clipped to the rows and the pitch, not to the image's width.
                for (int r = 0; r < 16 && y * 16 + r < rows; ++r)
                    for (int c = 0; c < 16 && x * 16 + c < pitch; ++c)
                        staging[size_t(y * 16 + r) * size_t(pitch) + size_t(x * 16 + c)] =
                            block[r * 16 + c];
            }
    }
}

} // namespace plain

// Random streams, code shapes (long codes of the slow path, over-full and empty lengths) and
// bytes changed anywhere in the data: the decoder writes what the plain one writes and says
// what it says.
TEST(StreamDecoder, DecodesAsTheSymbolAtATimeDecoderOnRandomAndDamagedStreams) {
    uint32_t r = 12345;
    // The same linear congruential step as patternBlock with a fixed seed, so every run draws the
    // same trials.
    auto next = [&r](uint32_t below) {
        r = r * 1664525u + 1013904223u;
        return (r >> 8) % below;
    };
    struct Size {
        int32_t w, h;
    } sizes[] = {{256, 256}, {40, 24}, {16, 16}, {100, 70}};
    int differences = 0;
    for (int trial = 0; trial < 120; ++trial) {
        TextureStreamDesc s = descWithSuccessors();
        // Shape and size both come from trial % 4, so each code shape always meets the same size:
        // shape 0 (the default lengths) the 256 x 256 image, shape 3 the 100 x 70 one.
        const int shape = trial % 4;
        if (shape == 1) {
            for (auto& l : s.codeLengths) l = uint8_t(1 + next(16)); // over-full: any lengths
        } else if (shape == 2) {
            // About two thirds of the symbols get a length from 8 to 16, the rest none.
            for (auto& l : s.codeLengths) l = uint8_t(next(3) ? 8 + next(9) : 0); // gaps, up to 16
        } else if (shape == 3) {
            std::vector<uint8_t> mixed(testsupport::kStreamSymbolCount, 11);
            for (int k = 0; k < 20; ++k) mixed[next(269)] = uint8_t(3 + next(4));
            s.codeLengths = mixed;
        }
        const Size size = sizes[trial % 4];
        const int bw = (size.w + 15) / 16, bh = (size.h + 15) / 16;
        // The run starts at block -1, 0 or 1 and ends one block past the image: 40 x 24 has bw 3
        // and bh 2, so it reaches column 3 and row 2.
        StreamRun run{int8_t(int(next(3)) - 1), int8_t(int(next(3)) - 1), int8_t(bw), int8_t(bh),
                      {}};
        for (int b = 0; b < (run.x1 - run.x0 + 1) * (run.y1 - run.y0 + 1); ++b) {
            // From 200 to 299 symbols a block, so some blocks fall short of 256 texels and some
            // run past. Three quarters are any symbol, the rest copies or successors.
            std::vector<uint16_t> symbols(200 + next(100));
            for (auto& sym : symbols) sym = uint16_t(next(4) ? next(269) : 256 + next(13));
            run.blocks.push_back(symbols);
        }
        s.runs.push_back(run);
        // Every fifth trial shifts one of 18 entries of the first table by -100 to 99.
        if (trial % 5 == 4) s.firstDelta[next(18)] = int32_t(next(200)) - 100;
        BuiltStream b = buildTextureStream(s);
        if (trial % 3 == 2) // damage: bytes anywhere, the header's tables included
            for (int k = 0; k < 6; ++k) b.data[next(uint32_t(b.data.size()))] = uint8_t(next(256));
        // Every seventh trial drops up to half of the data from its end.
        if (trial % 7 == 6) b.data.resize(b.data.size() - next(uint32_t(b.data.size() / 2)));

        const int32_t pitch = streamStagingPitch(size.w);
        const int32_t rows = streamStagingSize(size.w, size.h) / pitch;
        std::vector<uint8_t> ours(size_t(pitch) * size_t(rows), 0), theirs(ours.size(), 0);
        const bool okOurs = decodeTextureStream(b.data.data(), b.data.size(), b.streamOffset,
                                                ours.data(), pitch, rows);
        const bool okTheirs = plain::decode(b.data.data(), b.data.size(), b.streamOffset,
                                            theirs.data(), pitch, rows);
        EXPECT_EQ(okOurs, okTheirs) << "trial " << trial;
        // Only the first three differing trials are reported one by one; the final count catches
        // the rest.
        if (ours != theirs && ++differences <= 3)
            ADD_FAILURE() << "trial " << trial << " decodes differently";
    }
    EXPECT_EQ(differences, 0);
}

} // namespace
