#pragma once
// Xbox ADPCM fixtures: an encoder from 16-bit PCM and raw blocks for edge cases.
#include <cstdint>
#include <vector>

namespace testsupport {

// Encodes interleaved 16-bit PCM of `channels` channels into 36 x channels byte blocks of
// 65 frames each (the block's first frame is stored raw in its header). A last partial
// block is padded with silence.
std::vector<uint8_t> encodeXboxAdpcm(const std::vector<int16_t>& pcm, int channels);

// A sine tone as Xbox ADPCM (every channel the same): `seconds` at `rate`, whole blocks, as
// voice banks and streamed ambience hold it.
std::vector<uint8_t> adpcmTone(double hertz, uint32_t rate, double seconds, int channels,
                               int amplitude = 12000);

// One channel's part of a raw block: header sample, index byte, reserved byte, 8 code words.
struct AdpcmChannelBlock {
    int16_t sample = 0;
    uint8_t index = 0;
    uint8_t reserved = 0;
    uint32_t codes[8] = {};
};

// A block laid out as the decoder reads it: the headers in channel order, then 8 groups of
// one code word per channel.
std::vector<uint8_t> rawAdpcmBlock(const std::vector<AdpcmChannelBlock>& channels);

} // namespace testsupport
