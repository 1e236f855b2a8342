#pragma once
// `WaveItem` fixtures: a 44-byte RIFF/WAVE header followed by the samples, as sound entries
// of lumps hold them.
#include <cstdint>
#include <optional>
#include <vector>

namespace testsupport {

struct WaveItemDesc {
    uint16_t channels = 1;
    uint32_t rate = 22050;
    uint16_t bits = 16;
    std::vector<uint8_t> data;
    // Overrides for damaged headers; by default they follow from the fields above.
    std::optional<uint32_t> byteRate;
    std::optional<uint16_t> blockAlign;
    std::optional<uint32_t> dataSize;
};

std::vector<uint8_t> buildWaveItem(const WaveItemDesc& desc);

// Interleaved 16-bit sine samples (every channel the same), little-endian bytes.
std::vector<uint8_t> sineBytes16(double hertz, uint32_t rate, uint32_t frames, int amplitude,
                                 uint16_t channels = 1);
// Unsigned 8-bit sine samples centred on 128.
std::vector<uint8_t> sineBytes8(double hertz, uint32_t rate, uint32_t frames, int amplitude,
                                uint16_t channels = 1);
// The same as 16-bit values (for encoders and comparisons).
std::vector<int16_t> sineSamples16(double hertz, uint32_t rate, uint32_t frames, int amplitude,
                                   uint16_t channels = 1);

// A 16-bit mono tone item: `seconds` long at `rate`.
std::vector<uint8_t> toneWaveItem(double hertz, uint32_t rate, double seconds,
                                  int amplitude = 12000);

} // namespace testsupport
