/*
 * Builds PNG decoder seeds. It makes one valid 7 by 5 pattern image for each listed color type,
 * bit depth and flag mix. It then makes damaged copies of one 16 by 16 type-2 image, with a bad
 * signature, truncation, bad chunk CRCs, oversized declared dimensions and an oversized iTXt
 * chunk. Last comes a title text file.
 */
#include "tests/support/app_info_builder.h"
#include "tests/support/png_builder.h"
#include "tests/support/registry.h"

#include <string>

using namespace testsupport;

KRUX_FUZZ_SEEDS(png_decode) {
    // PNG color types 0, 2, 3, 4 and 6 are grayscale, truecolor, palette, grayscale with alpha and
    // truecolor with alpha. Only three entries are interlaced and only the 4-bit palette entry has
    // trns set.
    struct { int type, depth; bool interlaced, trns; } kinds[] = {
        {0, 1, false, false}, {0, 2, false, false}, {0, 4, true, false}, {0, 8, false, false},
        {0, 16, false, false}, {2, 8, false, false}, {2, 16, true, false}, {3, 8, false, false},
        {3, 4, false, true}, {4, 8, false, false}, {4, 16, false, false}, {6, 8, true, false},
        {6, 16, false, false},
    };
    int n = 0;
    for (auto k : kinds) {
        std::vector<uint8_t> png = buildPng(patternPng(k.type, k.depth, 7, 5, k.interlaced, k.trns));
        // n counts entries so names stay unique, so the fourth entry becomes type0_8_3.png.
        std::string name = "type" + std::to_string(k.type) + "_" + std::to_string(k.depth) + "_" +
                           std::to_string(n++);
        sink.add(name + ".png", png);
    }
    std::vector<uint8_t> base = buildPng(patternPng(2, 8, 16, 16));
    sink.add("bad_signature.png", pngWithBadSignature(base));
    sink.add("truncated_header.png", pngTruncated(base, 20));
    // Keeps base.size() - 20 bytes.
    sink.add("truncated_data.png", pngTruncated(base, base.size() - 20));
    sink.add("bad_crc_ihdr.png", pngWithBadCrc(base, "IHDR"));
    sink.add("bad_crc_idat.png", pngWithBadCrc(base, "IDAT"));
    sink.add("huge.png", pngWithDeclaredSize(base, 100000, 100000));
    sink.add("just_over.png", pngWithDeclaredSize(base, 8193, 16));
    sink.add("itxt_declaring_1_4_gb.png", pngWithOversizedChunk(base, "iTXt", 0x524E53FFu, 20));
    sink.add("title_file", appInfoFile("first", {"My Title"}, LineEnd::CrLf)); // text, not PNG
}
