#include "tests/support/tex_builder.h"

#include "tests/support/byte_writer.h"

namespace testsupport {

std::vector<uint8_t> buildTexImage(const TexDesc& desc) {
    ByteWriter w;
    w.i16(desc.width).i16(desc.height).u16(desc.flags).i16(0).i32(int32_t(kTexHeaderBytes));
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

} // namespace testsupport
