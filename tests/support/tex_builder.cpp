/*
 * Writes ".tex" texture records: a 64-byte header followed by either 32-bit RGBA texels or a
 * palette and indexes. The helpers fill a TexDesc with solid, patterned or atlas texels and hand
 * it to buildTexImage.
 */
#include "tests/support/tex_builder.h"

#include "tests/support/byte_writer.h"

namespace testsupport {

std::vector<uint8_t> buildTexImage(const TexDesc& desc) {
    ByteWriter w;
    // The fields are written as width, height, flags, a cache slot of 0, and a data offset equal
    // to the header size.
    w.i16(desc.width).i16(desc.height).u16(desc.flags).i16(0).i32(int32_t(kTexHeaderBytes));
    // Zero-fills the remaining header words up to 64 bytes.
    w.zeros(kTexHeaderBytes - w.size());
    if (desc.flags & kTex32Bit) {
        w.bytes(desc.rgba);
    } else {
        w.bytes(desc.palette);
        w.bytes(desc.indexes);
    }
    return w.data();
}

std::vector<uint8_t> solidTexImage(int16_t width, int16_t height, uint32_t rgba) {
    TexDesc desc;
    desc.width = width;
    desc.height = height;
    for (int i = 0; i < width * height; ++i)
        for (int k = 0; k < 4; ++k) desc.rgba.push_back(uint8_t(rgba >> (8 * k)));
    return buildTexImage(desc);
}

std::vector<uint8_t> patternTexImage(int16_t width, int16_t height) {
    TexDesc desc;
    desc.width = width;
    desc.height = height;
    for (int i = 0; i < width * height; ++i)
        for (int k = 0; k < 4; ++k) desc.rgba.push_back(uint8_t(i * 7 + k * 61 + 1));
    return buildTexImage(desc);
}

std::vector<uint8_t> patternIndexedTexImage(int16_t width, int16_t height) {
    TexDesc desc;
    desc.width = width;
    desc.height = height;
    desc.flags = kTexHasTexture;
    // Each byte is i * 3 truncated to 8 bits, so the values repeat after 256 entries.
    for (int i = 0; i < 1024; ++i) desc.palette.push_back(uint8_t(i * 3));
    for (int i = 0; i < width * height; ++i) desc.indexes.push_back(uint8_t(i * 5 + 2));
    return buildTexImage(desc);
}

std::vector<uint8_t> colourAtlasImage(const std::vector<uint32_t>& colours) {
    TexDesc desc;
    desc.width = desc.height = 16;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Cells run row by row: the texel x 5, y 9 lies in cell 9 / 4 * 4 + 5 / 4 = 9.
            const size_t cell = size_t(y / 4 * 4 + x / 4);
            const uint32_t c = cell < colours.size() ? colours[cell] : 0xFF000000u;
            for (int k = 0; k < 4; ++k) desc.rgba.push_back(uint8_t(c >> (8 * k)));
        }
    return buildTexImage(desc);
}

std::array<int16_t, 2> atlasCellUv(int cell) {
    // Out-of-range cells clamp to 0 or 15. Cell 6 gives u = 32767 * 10 / 16 = 20479 and v = 32767
    // * 6 / 16 = 12287.
    const int c = cell < 0 ? 0 : cell >= kAtlasCells ? kAtlasCells - 1 : cell;
    // The middle of a cell falls between its second and third texels: both of its colour.
    return {int16_t(32767 * (4 * (c % 4) + 2) / 16), int16_t(32767 * (4 * (c / 4) + 2) / 16)};
}

} // namespace testsupport
