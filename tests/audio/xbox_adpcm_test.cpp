/*
 * Checks the Xbox ADPCM decoder against hand-built blocks, an encoded tone and an FFmpeg
 * reference. rawAdpcmBlock builds each stream from one header-and-codes record per channel.
 * decodeAll runs decodeXboxAdpcm over the whole stream and trims the output to the byte count it
 * reports. Expected samples are traced by hand through the step rule, compared with a decode of an
 * equivalent input, or held to a bound against FFmpeg, whose rounding drifts by up to 2 per code.
 */
#include "audio/xbox_adpcm.h"
#include "tests/support/ffmpeg_adpcm_reference.h"
#include "tests/support/wave_item_builder.h"
#include "tests/support/xbox_adpcm_builder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

using testsupport::AdpcmChannelBlock;
using testsupport::rawAdpcmBlock;

namespace {

std::vector<int16_t> decodeAll(const std::vector<uint8_t>& src, int channels,
                               size_t* written = nullptr) {
    // The buffer holds every whole 36-byte block at 130 output bytes (65 samples) each, plus one
    // spare element; any sample the decoder never wrote shows up as 0x5A5A. For 72 bytes: 72 * 130
    // / 36 / 2 + 1 = 131 elements.
    std::vector<int16_t> out(src.size() * 130 / 36 / 2 + 1, int16_t(0x5A5A));
    size_t n = decodeXboxAdpcm(src.data(), src.size(), out.data(), channels);
    if (written) *written = n;
    out.resize(n / 2);
    return out;
}

// Every code word is `word`, so the same eight nibbles repeat through the whole block.
AdpcmChannelBlock uniform(int16_t sample, uint8_t index, uint32_t word) {
    AdpcmChannelBlock b;
    b.sample = sample;
    b.index = index;
    for (auto& c : b.codes) c = word;
    return b;
}

} // namespace

TEST(XboxAdpcm, CodeSevenFromRestClimbsByTheStepRule) {
    // Code 7 adds step + step/2 + step/4 + step/8 (each shifted) and moves the index up 8. From
    // index 0 the step is 7, so the first difference is 0 + 1 + 3 + 7 = 11; at step 16 the next is
    // 2 + 4 + 8 + 16 = 30, giving 41.
    auto out = decodeAll(rawAdpcmBlock({uniform(0, 0, 0x77777777)}), 1);
    // One header sample plus 64 decoded codes.
    ASSERT_EQ(out.size(), 65u);
    const int16_t expected[] = {0, 11, 41, 104, 240, 533, 1164, 2521, 5431};
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(out[i], expected[i]) << "sample " << i;
}

TEST(XboxAdpcm, HeaderIndexIsClampedAsSignedByte) {
    struct Case {
        uint8_t index;
        uint8_t equivalent;
    } cases[] = {{100, 88}, {89, 88}, {0xFF, 0}, {0x80, 0}, {0xC8, 0}};
    for (auto c : cases) {
        auto got = decodeAll(rawAdpcmBlock({uniform(-500, c.index, 0x3A91C7E2)}), 1);
        auto want = decodeAll(rawAdpcmBlock({uniform(-500, c.equivalent, 0x3A91C7E2)}), 1);
        EXPECT_EQ(got, want) << "index byte " << int(c.index);
    }
}

TEST(XboxAdpcm, PredictorSaturatesInsteadOfWrapping) {
    // At index 88 the first positive code overshoots from 32760; the sample must then stay pinned
    // at the rail through the last sample, 64.
    auto up = decodeAll(rawAdpcmBlock({uniform(32760, 88, 0x77777777)}), 1);
    EXPECT_EQ(up[1], 32767);
    EXPECT_EQ(up[64], 32767);
    // Code 0xF is code 7 with the sign bit set, so it drives the sample to -32768.
    auto down = decodeAll(rawAdpcmBlock({uniform(-32760, 88, 0xFFFFFFFF)}), 1);
    EXPECT_EQ(down[1], -32768);
    EXPECT_EQ(down[64], -32768);
}

TEST(XboxAdpcm, OnlyWholeBlocksDecode) {
    std::vector<uint8_t> src(200, 0x11);
    struct Case {
        size_t bytes;
        int channels;
        size_t written;
    } cases[] = {{35, 1, 0}, {36, 1, 130}, {71, 1, 130}, {72, 2, 260}, {71, 2, 0},
                 {108, 2, 260}, {200, 1, 5 * 130}, {36, 0, 0}, {36, -1, 0}};
    for (auto c : cases) {
        std::vector<int16_t> out(1000, 0);
        EXPECT_EQ(decodeXboxAdpcm(src.data(), c.bytes, out.data(), c.channels), c.written)
            << c.bytes << " bytes, " << c.channels << " channels";
        EXPECT_EQ(xboxAdpcmDecodedBytes(c.bytes, c.channels), c.written);
        for (size_t i = c.written / 2; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << "wrote past " << i;
    }
}

TEST(XboxAdpcm, StereoOutputIsInterleaved) {
    // Left stays at 100 because code 0 adds only step >> 3, which is 0 at step 7; right climbs as
    // in the first test.
    auto block = rawAdpcmBlock({uniform(100, 0, 0x00000000), uniform(0, 0, 0x77777777)});
    size_t written = 0;
    auto out = decodeAll(block, 2, &written);
    ASSERT_EQ(written, 260u);
    auto left = decodeAll(rawAdpcmBlock({uniform(100, 0, 0x00000000)}), 1);
    auto right = decodeAll(rawAdpcmBlock({uniform(0, 0, 0x77777777)}), 1);
    for (size_t i = 0; i < 65; ++i) {
        EXPECT_EQ(out[2 * i], left[i]) << i;
        EXPECT_EQ(out[2 * i + 1], right[i]) << i;
    }
}

TEST(XboxAdpcm, EncodedToneDecodesCloseToTheSource) {
    auto pcm = testsupport::sineSamples16(440.0, 48000, 65 * 20, 12000);
    auto encoded = testsupport::encodeXboxAdpcm(pcm, 1);
    // 1300 samples fill exactly 20 mono blocks of 65.
    ASSERT_EQ(encoded.size(), 36u * 20);
    auto out = decodeAll(encoded, 1);
    ASSERT_EQ(out.size(), pcm.size());
    double err = 0, sig = 0;
    for (size_t i = 0; i < pcm.size(); ++i) {
        err += double(out[i] - pcm[i]) * (out[i] - pcm[i]);
        sig += double(pcm[i]) * pcm[i];
    }
    EXPECT_LT(err / sig, 1e-3);  // better than 30 dB SNR
}

// FFmpeg computes ((2d + 1) x step) >> 3 where this format adds shifted steps: each code
// may differ by up to 2, so sample k of a block (k codes in) lies within 2k.
TEST(XboxAdpcm, FfmpegRoundsTheSameCodesDifferently) {
    auto block = rawAdpcmBlock({uniform(0, 0, 0x77777777)});
    testsupport::FfmpegAdpcmDecoder ffmpeg(1);
    std::vector<int16_t> ref;
    ASSERT_TRUE(ffmpeg.decode(block.data(), block.size(), ref));
    ASSERT_EQ(ref.size(), 65u);
    // Under FFmpeg's rule code 7 at step 7 gives (15 * 7) >> 3 = 13, against 11 here; the later
    // differences agree, so the gap stays at 2.
    EXPECT_EQ(std::vector<int16_t>(ref.begin(), ref.begin() + 4),
              (std::vector<int16_t>{0, 13, 43, 106}));
}

TEST(XboxAdpcm, AgreesWithFfmpegWithinTheRoundingDrift) {
    std::mt19937 rng(1234);
    for (int channels : {1, 2}) {
        std::vector<std::vector<uint8_t>> streams;
        // random code bytes with headers FFmpeg accepts (index <= 88, reserved 0)
        std::vector<uint8_t> random(36 * size_t(channels) * 40);
        for (auto& b : random) b = uint8_t(rng());
        for (size_t blk = 0; blk < 40; ++blk)
            for (int c = 0; c < channels; ++c) {
                // Channel c's 4-byte header sits 4c bytes into the block; byte 2 is the step index
                // and byte 3 is the reserved byte.
                uint8_t* h = random.data() + blk * 36 * size_t(channels) + 4 * size_t(c);
                h[2] = uint8_t(rng() % 89);
                h[3] = 0;
            }
        streams.push_back(random);
        streams.push_back(testsupport::encodeXboxAdpcm(
            testsupport::sineSamples16(1000.0, 48000, 65 * 30, 20000, uint16_t(channels)), channels));

        testsupport::FfmpegAdpcmDecoder ffmpeg(channels);
        ASSERT_TRUE(ffmpeg.ok());
        for (const auto& s : streams) {
            std::vector<int16_t> ref;
            ASSERT_TRUE(ffmpeg.decode(s.data(), s.size(), ref));
            auto ours = decodeAll(s, channels);
            ASSERT_EQ(ours.size(), ref.size()) << channels << " channels";
            const size_t n = size_t(channels);
            int worst = 0;
            for (size_t i = 0; i < ours.size(); ++i) {
                const size_t k = (i / n) % 65;  // codes decoded so far in this block
                const int d = std::abs(int(ours[i]) - int(ref[i]));
                // Sample 0 of each block is the header and must match exactly; sample k may drift
                // by at most 2k.
                ASSERT_LE(d, int(2 * k)) << "sample " << i << ", " << channels << " channels";
                worst = std::max(worst, d);
            }
            EXPECT_GT(worst, 0);  // the two rules really differ; the bound is not vacuous
        }
    }
}
