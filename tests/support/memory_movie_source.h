#pragma once
// Movie bytes in memory behind the movie decoder's read and seek callbacks, for tests and
// benchmarks of the decoder itself (the game's own sources are the movie player's).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace testsupport {

struct MemoryMovieSource {
    std::vector<uint8_t> bytes;
    int64_t position = 0;
    int32_t reads = 0;
    int32_t seeks = 0;
    uint32_t largestRead = 0; // the most bytes one read asked for

    static int32_t read(void* self, void* buffer, uint32_t count) {
        auto* s = static_cast<MemoryMovieSource*>(self);
        ++s->reads;
        s->largestRead = std::max(s->largestRead, count);
        const int64_t left = int64_t(s->bytes.size()) - s->position;
        const uint32_t n = uint32_t(std::clamp<int64_t>(left, 0, count));
        if (n) std::memcpy(buffer, s->bytes.data() + s->position, n);
        s->position += n;
        return int32_t(n);
    }
    // Origins 0, 1, 2 and the size query, the force bit ignored.
    static int32_t seek(void* self, int32_t offset, int32_t origin) {
        auto* s = static_cast<MemoryMovieSource*>(self);
        ++s->seeks;
        if (origin & 0x10000) return int32_t(s->bytes.size());
        const int64_t base = (origin & 3) == 0   ? 0
                             : (origin & 3) == 1 ? s->position
                                                 : int64_t(s->bytes.size());
        const int64_t at = base + offset;
        if (at < 0 || at > int64_t(s->bytes.size())) return -1;
        s->position = at;
        return int32_t(at);
    }
};

} // namespace testsupport
