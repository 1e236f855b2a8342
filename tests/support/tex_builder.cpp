#include "tests/support/tex_builder.h"

#include "tests/support/byte_writer.h"

namespace testsupport {

std::vector<uint8_t> buildTexImage(const TexSpec& spec) {
    ByteWriter w;
    w.i16(spec.width).i16(spec.height).u16(spec.flags).i16(0).i32(int32_t(kTexHeaderBytes));
    w.zeros(kTexHeaderBytes - w.size());
    if (spec.flags & kTex32Bit) {
        w.bytes(spec.rgba);
    } else {
        w.bytes(spec.palette);
        w.bytes(spec.indexes);
    }
    return w.data();
}

std::vector<uint8_t> solidTexImage(int16_t width, int16_t height, uint32_t rgba) {
    TexSpec spec;
    spec.width = width;
    spec.height = height;
    for (int i = 0; i < width * height; ++i)
        for (int k = 0; k < 4; ++k) spec.rgba.push_back(uint8_t(rgba >> (8 * k)));
    return buildTexImage(spec);
}

} // namespace testsupport
