#pragma once
// Xbox ADPCM: 4-bit IMA ADPCM in 36-byte blocks per channel (format tag 105). Every block
// carries its own predictor and step index, so decoding keeps no state between calls.
#include <cstddef>
#include <cstdint>

constexpr uint16_t kXboxAdpcmFormatTag = 105;
constexpr size_t kXboxAdpcmBlockBytes = 36;   // per channel
constexpr size_t kXboxAdpcmBlockFrames = 65;  // header sample + 64 codes
constexpr size_t kXboxAdpcmBlockOutBytes = kXboxAdpcmBlockFrames * 2;  // per channel

extern const int16_t adpcmStepTable[89];
extern const int8_t adpcmIndexTable[16];

// Decodes the whole blocks of `sourceBytes` bytes (36 x channels each) into interleaved
// 16-bit samples; trailing bytes that do not fill a block are ignored. Returns the bytes
// written: whole blocks x channels x 130. The destination needs room for that many bytes
// (sourceBytes x 130 / 36 always suffices). Channels below 1 decode nothing.
size_t decodeXboxAdpcm(const uint8_t* source, size_t sourceBytes, int16_t* destination,
                       int channels);

// Bytes that decodeXboxAdpcm writes for `sourceBytes` bytes of `channels` channels.
size_t xboxAdpcmDecodedBytes(size_t sourceBytes, int channels);
