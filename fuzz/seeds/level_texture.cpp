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
}
