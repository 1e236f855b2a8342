/*
 * Registers texel seeds, each laid out as a six-byte header, an optional palette and then texel
 * memory. seed packs the header from the format, the width and height each minus one, a flag byte
 * and a little-endian 16-bit pitch. The formats are fed through the support encoders in swizzled,
 * linear, DXT and paletted groups.
 */
#include "tests/support/registry.h"
#include "tests/support/texel_builder.h"

#include <algorithm>
#include <iterator>

namespace {

std::vector<uint8_t> seed(uint32_t format, uint32_t width, uint32_t height, uint8_t flags,
                          uint16_t pitch, const std::vector<uint8_t>& palette,
                          const std::vector<uint8_t>& memory) {
    // Sized first and filled: g++ 12 misreads an insert after a short start as an overflow.
    std::vector<uint8_t> out(6 + palette.size() + memory.size());
    // Sides are stored minus one in one byte each, so 8 is written as 7 and sides 1 to 256 fit.
    // The pitch goes low byte first: 64 becomes 0x40, 0x00.
    const uint8_t header[6] = {uint8_t(format), uint8_t(width - 1), uint8_t(height - 1), flags,
                               uint8_t(pitch), uint8_t(pitch >> 8)};
    // std::copy returns the position past the last byte written, so the palette and then the
    // memory follow the header with no gap.
    auto at = std::copy(std::begin(header), std::end(header), out.begin());
    at = std::copy(palette.begin(), palette.end(), at);
    std::copy(memory.begin(), memory.end(), at);
    return out;
}

} // namespace

KRUX_FUZZ_SEEDS(texels) {
    using namespace testsupport;
    for (uint32_t format : {0u, 1u, 4u, 5u, 6u, 7u, 25u, 26u, 58u, 59u, 80u, 81u, 82u}) {
        const RgbaImage img = patternImage(8, 4, true, format);
        sink.add("swizzled_" + std::to_string(format),
                 seed(format, 8, 4, 0x10, 0, {}, encodeLevel(img, format)));
    }
    // The same pitch of 64 goes both into the header and into encodeLevel, so the memory rows are
    // laid out at that pitch.
    for (uint32_t format : {17u, 18u, 19u, 27u, 29u, 30u, 31u, 32u, 63u, 64u, 129u, 208u}) {
        const RgbaImage img = patternImage(12, 3, true, format);
        sink.add("linear_" + std::to_string(format),
                 seed(format, 12, 3, 0x10, 64, {}, encodeLevel(img, format, 64)));
    }
    for (uint32_t format : {12u, 14u, 15u}) {
        // Each DXT format gives two seeds from the same blocks that differ only in the flag byte,
        // 0x02 or 0x30.
        const RgbaImage img = dxtExactImage(8, 8, format, format == 12, format);
        const std::vector<uint8_t> blocks = encodeDxt(img, format);
        sink.add("dxt_" + std::to_string(format), seed(format, 8, 8, 0x02, 0, {}, blocks));
        sink.add("dxt_compressed_" + std::to_string(format), seed(format, 8, 8, 0x30, 0, {}, blocks));
    }
    const RgbaImage img = paletteExactImage(8, 8, 2);
    const PalettedImage p = encodePaletted(img, true);
    // One palette and one set of indices stored two ways: swizzled under format 11 with flag 0x04,
    // and linear under format 139 with rows padded to pitch 64.
    sink.add("p8_swizzled", seed(11, 8, 8, 0x04, 0, p.palette, swizzleTexels(p.indices, 8, 8, 1)));
    sink.add("p8_linear", seed(139, 8, 8, 0x00, 64, p.palette, padRows(p.indices, 8, 8, 64)));
    sink.add("png_rows", seed(6, 4, 4, 0x01, 0, {}, encodeTexels(patternImage(4, 4), 6)));
    // 640 bytes of value 7 sit under a 4 by 2 header with flag 0x08 and pitch 64.
    sink.add("bordered", seed(19, 4, 2, 0x08, 64, {}, std::vector<uint8_t>(640, 7)));
}
