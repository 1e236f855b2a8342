#include "tests/support/config_file_builder.h"

#include "tests/support/byte_writer.h"

namespace testsupport {

std::vector<uint8_t> buildConfigImage(const ConfigImage& c) {
    ByteWriter w;
    w.zeros(20);
    w.i32(c.progressFlags).u32(c.brightnessBits).f32(c.musicVolume).f32(c.effectsVolume);
    w.i32(c.reservedOption).i32(c.vibration).i32(c.showDialog).i32(c.subtitles).i32(c.damageDisplay);
    for (const auto& map : c.padButtonMaps)
        for (int32_t m : map) w.i32(m);
    for (int32_t k : c.keyBindings) w.i32(k);
    std::vector<uint8_t> bytes = w.take();
    for (size_t i = 20; i < bytes.size(); ++i) bytes[(i - 20) % 20] = uint8_t(bytes[(i - 20) % 20] + bytes[i]);
    if (c.badChecksum) bytes[7] = uint8_t(bytes[7] + 1);
    return bytes;
}

} // namespace testsupport
