/*
 * Produces RIFF/WAVE sound items and the sine data that fills them. buildWaveItem writes the
 * 44-byte PCM header from a WaveItemDesc, derives block align, byte rate and data size unless the
 * desc overrides them, and then appends the sample bytes. toneWaveItem passes a 16-bit mono sine
 * through it.
 */
#include "tests/support/wave_item_builder.h"

#include "tests/support/byte_writer.h"

#include <cmath>

namespace testsupport {

std::vector<uint8_t> buildWaveItem(const WaveItemDesc& desc) {
    // Defaults follow the format: mono 16-bit at 22050 gives block align 2 and byte rate 44100.
    const uint16_t align = desc.blockAlign.value_or(uint16_t(desc.channels * desc.bits / 8));
    const uint32_t byteRate = desc.byteRate.value_or(desc.rate * align);
    const uint32_t dataSize = desc.dataSize.value_or(uint32_t(desc.data.size()));
    ByteWriter w;
    // The RIFF size always follows the real data length, even when dataSize overrides the data
    // chunk's size.
    w.text("RIFF").u32(uint32_t(36 + desc.data.size())).text("WAVE");
    w.text("fmt ").u32(16).u16(1).u16(desc.channels).u32(desc.rate).u32(byteRate);
    w.u16(align).u16(desc.bits);
    w.text("data").u32(dataSize);
    w.bytes(desc.data);
    return w.take();
}

std::vector<int16_t> sineSamples16(double hertz, uint32_t rate, uint32_t frames, int amplitude,
                                   uint16_t channels) {
    std::vector<int16_t> out;
    out.reserve(size_t(frames) * channels);
    for (uint32_t i = 0; i < frames; ++i) {
        // Sample i is amplitude × sin(2π f i / rate), rounded and repeated once per channel.
        double v = amplitude * std::sin(2.0 * M_PI * hertz * double(i) / double(rate));
        for (uint16_t c = 0; c < channels; ++c) out.push_back(int16_t(std::lround(v)));
    }
    return out;
}

std::vector<uint8_t> sineBytes16(double hertz, uint32_t rate, uint32_t frames, int amplitude,
                                 uint16_t channels) {
    ByteWriter w;
    for (int16_t s : sineSamples16(hertz, rate, frames, amplitude, channels)) w.i16(s);
    return w.take();
}

std::vector<uint8_t> sineBytes8(double hertz, uint32_t rate, uint32_t frames, int amplitude,
                                uint16_t channels) {
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < frames; ++i) {
        double v = amplitude * std::sin(2.0 * M_PI * hertz * double(i) / double(rate));
        // Unsigned samples: amplitude 100 spans 28..228 around 128.
        for (uint16_t c = 0; c < channels; ++c) out.push_back(uint8_t(128 + std::lround(v)));
    }
    return out;
}

std::vector<uint8_t> toneWaveItem(double hertz, uint32_t rate, double seconds, int amplitude) {
    WaveItemDesc desc;
    desc.rate = rate;
    // Frame count is seconds × rate rounded: 0.5 s at 22050 gives 11025 frames, or 22050 bytes.
    desc.data = sineBytes16(hertz, rate, uint32_t(std::lround(seconds * rate)), amplitude);
    return buildWaveItem(desc);
}

} // namespace testsupport
