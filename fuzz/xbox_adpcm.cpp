// decodeXboxAdpcm over arbitrary bytes: the first byte picks the channel count (0..3), the
// rest is the stream. The destination is sized exactly as callers size it.
#include "audio/xbox_adpcm.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int channels = data[0] & 3;
    const uint8_t* src = data + 1;
    const size_t bytes = size - 1;
    const size_t room = bytes * 130 / 36;
    std::vector<int16_t> out(room / 2 + 1);
    size_t written = decodeXboxAdpcm(src, bytes, out.data(), channels);
    if (written != xboxAdpcmDecodedBytes(bytes, channels) || written > room) std::abort();
    return 0;
}
