// A lump entry played as a lump movie: the packet walker and the memory reads bounded by
// the entry, and the movie decoder over them (sound enabled too, to reach its decoders).
// At most 48 frames are decoded, into a buffer of the movie's size when it is small.
#include "movies/movie_sources.h"
#include "port/xmv/xmv_decoder.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {
void dropSound(void*, const void*, uint32_t bytes) {
    if (bytes > (64u << 20)) std::abort();
}
float noTime(void*) { return 0.0f; }
int32_t playing(void*) { return 1; }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The entry alone on the heap: a read past it is seen.
    std::vector<uint8_t> entry(data, data + size);
    entry.shrink_to_fit();
    startMoviePackets(entry.data(), int32_t(entry.size()));
    XMVMem* source = newMemoryMovieSource();
    XMVDecoder* decoder = nullptr;
    if (XMVCreateDecoder(&decoder, xmvMemRead, nullptr, source) != 0) {
        delete source;
        return 0;
    }
    XMVEnableAudioStream(decoder, 0, 0, dropSound, noTime, playing, &entry);
    uint32_t width = 0, height = 0;
    XMVGetVideoDescriptor(decoder, &width, &height, nullptr, nullptr);
    const bool small = width > 0 && height > 0 && width <= 512 && height <= 512;
    std::vector<uint8_t> pixels(small ? size_t(width) * height * 4 : 0);
    for (int i = 0; i < 48; ++i)
        if (XMVGetNextFrame(decoder, small ? pixels.data() : nullptr, int32_t(width * 4)) != 0) break;
    void* back = nullptr;
    void* stream = nullptr;
    XMVCloseDecoder(decoder, &back, &stream);
    if (back != source || stream != &entry) std::abort();
    delete source;
    return 0;
}
