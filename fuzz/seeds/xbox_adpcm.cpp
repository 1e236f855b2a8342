/*
 * Registers Xbox ADPCM seeds, each led by one channel-count byte added by withChannels. They are
 * encoded mono and stereo tones, one hand-built block with extreme start values followed by one
 * extra byte, and 35 bytes of 0xAB.
 */
#include "tests/support/registry.h"
#include "tests/support/wave_item_builder.h"
#include "tests/support/xbox_adpcm_builder.h"

namespace {
std::vector<uint8_t> withChannels(uint8_t channels, std::vector<uint8_t> stream) {
    stream.insert(stream.begin(), channels);
    return stream;
}
} // namespace

KRUX_FUZZ_SEEDS(xbox_adpcm) {
    using namespace testsupport;
    sink.add("mono_tone", withChannels(1, encodeXboxAdpcm(sineSamples16(440, 48000, 650, 9000), 1)));
    sink.add("stereo_tone",
             withChannels(2, encodeXboxAdpcm(sineSamples16(1000, 48000, 650, 20000, 2), 2)));
    AdpcmChannelBlock loud;
    loud.sample = 32760;
    loud.index = 100;
    // Each word 0x77777777 makes every 4-bit code in the block 7.
    for (auto& c : loud.codes) c = 0x77777777;
    auto block = rawAdpcmBlock({loud});
    block.push_back(0x12);  // a trailing partial block
    sink.add("saturating_partial", withChannels(1, block));
    sink.add("short", withChannels(1, std::vector<uint8_t>(35, 0xAB)));
}
