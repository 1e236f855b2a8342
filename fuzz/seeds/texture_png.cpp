/*
 * Registers PNG seeds: a 9 by 3 pattern for each listed colour type and bit depth, some interlaced
 * and one with transparency. Damaged forms of one 5 by 5 type-6 image follow: cut at half its
 * size, an IDAT chunk with a bad CRC, and a header declaring 5000 by 5. A 4097-pixel-wide image is
 * also added.
 */
#include "tests/support/png_builder.h"
#include "tests/support/registry.h"

#include <string>

using namespace testsupport;

KRUX_FUZZ_SEEDS(texture_png) {
    struct { int type, depth; bool interlaced, trns; } kinds[] = {
        {0, 1, false, false}, {0, 4, true, false},  {0, 16, false, false}, {2, 8, false, false},
        {2, 16, true, false}, {3, 2, false, true},  {3, 8, false, false},  {4, 8, false, false},
        {4, 16, false, false}, {6, 8, true, false}, {6, 16, false, false},
    };
    for (auto k : kinds)
        sink.add("type" + std::to_string(k.type) + "_" + std::to_string(k.depth) + ".png",
                 buildPng(patternPng(k.type, k.depth, 9, 3, k.interlaced, k.trns)));
    const std::vector<uint8_t> base = buildPng(patternPng(6, 8, 5, 5));
    sink.add("truncated.png", pngTruncated(base, base.size() / 2));
    sink.add("bad_crc.png", pngWithBadCrc(base, "IDAT"));
    sink.add("over_side.png", buildPng(patternPng(0, 1, 4097, 1)));
    sink.add("declared_large.png", pngWithDeclaredSize(base, 5000, 5));
}
