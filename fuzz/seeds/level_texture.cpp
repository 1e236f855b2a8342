// Seeds for the level texture file target: files of the level texture builder whose lead-in
// names their lists.
#include "tests/support/level_texture_builder.h"
#include "tests/support/registry.h"

using namespace testsupport;

namespace {

std::vector<uint8_t> withOffsets(std::vector<uint8_t> file, const std::vector<int32_t>& offsets) {
    for (size_t k = 0; k < offsets.size() && k < 4; ++k)
        for (int b = 0; b < 4; ++b) file[k * 4 + size_t(b)] = uint8_t(uint32_t(offsets[k]) >> (8 * b));
    return file;
}

} // namespace

KRUX_FUZZ_SEEDS(level_texture) {
    LevelTextureBuilder two;
    const int32_t a = two.addList({patternImage(100, 30), patternImage(16, 16, 5)});
    const int32_t b = two.addList({patternImage(40, 24, 9)});
    sink.add("two_lists", withOffsets(two.build(), {a, b, a, 0}));
    LevelTextureBuilder one;
    const int32_t c = one.addList({patternImage(8, 8)});
    sink.add("one_small", withOffsets(one.build(), {c, 0, 0, 0}));
    sink.add("empty_lead_in", std::vector<uint8_t>(16, 0));
    // Many records of the largest image whose streams lie outside the file.
    std::vector<uint8_t> large(16 + 64 + 56 * 8, 0);
    large[0] = 16;
    large[16] = 8;
    for (size_t k = 0; k < 8; ++k) {
        uint8_t* r = large.data() + 16 + 64 + 56 * k;
        r[1] = 0x10; // 4096 x 4096
        r[3] = 0x10;
        r[8] = 0xF0, r[9] = 0xFF, r[10] = 0xFF, r[11] = 0x7F;
    }
    sink.add("large_images_without_streams", large);
}
