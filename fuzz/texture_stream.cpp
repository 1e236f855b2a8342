// Streamed-image decoding of arbitrary world texture data. Input: uint32 stream offset,
// uint16 width, uint16 height (both cut to 1..512), then the data the offsets count from.
#include "kot/system/bytes.h"
#include "render/texture_stream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    const uint32_t offset = KOT::loadU32LE(data);
    const int32_t width = 1 + KOT::loadU16LE(data + 4) % 512;
    const int32_t height = 1 + KOT::loadU16LE(data + 6) % 512;
    const int32_t pitch = streamStagingPitch(width);
    std::vector<uint8_t> staging(size_t(streamStagingSize(width, height)), 0);
    // A copy of exactly the data's size so that ASan sees every read past it.
    std::vector<uint8_t> world(data + 8, data + size);
    decodeTextureStream(world.data(), world.size(), offset, staging.data(), pitch,
                        int32_t(staging.size()) / pitch);
    return 0;
}
