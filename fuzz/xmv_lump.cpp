// A lump entry played as a lump movie: the packet walker and the memory reads bounded by
// the entry, and the movie decoder over them (sound enabled too, to reach its decoders); then
// the same bytes as a file the decoder may seek in. At most 48 frames are decoded each time,
// into a buffer of the movie's size when it is small.
#include "movies/movie_sources.h"
#include "port/xmv/xmv_decoder.h"
#include "tests/support/memory_movie_source.h"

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

// Plays the decoder to its end (48 frames at most); aborts when it hands back other objects.
void play(XMVDecoder* decoder, void* source, void* stream) {
    XMVEnableAudioStream(decoder, 0, 0, dropSound, noTime, playing, stream);
    uint32_t width = 0, height = 0;
    XMVGetVideoDescriptor(decoder, &width, &height, nullptr, nullptr);
    const bool small = width > 0 && height > 0 && width <= 512 && height <= 512;
    std::vector<uint8_t> pixels(small ? size_t(width) * height * 4 : 0);
    for (int i = 0; i < 48; ++i)
        if (XMVGetNextFrame(decoder, small ? pixels.data() : nullptr, int32_t(width * 4)) != 0) break;
    void* back = nullptr;
    void* backStream = nullptr;
    XMVCloseDecoder(decoder, &back, &backStream);
    if (back != source || backStream != stream) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The entry alone on the heap: a read past it is seen.
    std::vector<uint8_t> entry(data, data + size);
    entry.shrink_to_fit();
    startMoviePackets(entry.data(), int32_t(entry.size()));
    XMVMem* source = newMemoryMovieSource();
    XMVDecoder* decoder = nullptr;
    if (XMVCreateDecoder(&decoder, xmvMemRead, nullptr, source) == 0) play(decoder, source, &entry);
    delete source;

    testsupport::MemoryMovieSource file;
    file.bytes = entry;
    if (XMVCreateDecoder(&decoder, testsupport::MemoryMovieSource::read,
                         testsupport::MemoryMovieSource::seek, &file) == 0)
        play(decoder, &file, &entry);
    return 0;
}
