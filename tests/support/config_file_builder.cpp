/*
 * Builds 256-byte configuration images: twenty checksum bytes, then the settings as little-endian
 * 32-bit fields, then a checksum computed over bytes 20..255. buildConfigImage writes the fields
 * with ByteWriter and passes the bytes to configImageWithChecksum, which pads or cuts them to 256
 * bytes and fills in the lanes.
 */
#include "tests/support/config_file_builder.h"

#include "tests/support/byte_writer.h"

namespace testsupport {

void laneChecksum(const uint8_t* data, size_t size, uint8_t out[20]) {
    for (size_t i = 0; i < 20; ++i) out[i] = 0;
    // Each sum wraps modulo 256 through the uint8_t cast.
    for (size_t i = 0; i < size; ++i) out[i % 20] = uint8_t(out[i % 20] + data[i]);
}

std::vector<uint8_t> buildConfigImage(const ConfigImage& c) {
    ByteWriter w;
    w.zeros(20);
    w.i32(c.progressFlags).u32(c.brightnessBits).f32(c.musicVolume).f32(c.effectsVolume);
    w.i32(c.reservedOption).i32(c.vibration).i32(c.showDialog).i32(c.subtitles).i32(c.damageDisplay);
    for (const auto& map : c.padButtonMaps)
        for (int32_t m : map) w.i32(m);
    for (int32_t k : c.keyBindings) w.i32(k);
    // The 20 zero bytes, nine option fields, 24 pad map entries and 26 key bindings come to
    // exactly 256 bytes, so the checksum step pads nothing here.
    std::vector<uint8_t> bytes = configImageWithChecksum(w.take());
    // Byte 7 is changed after the checksum was written, so lane 7 disagrees by one.
    if (c.badChecksum) bytes[7] = uint8_t(bytes[7] + 1);
    return bytes;
}

std::vector<uint8_t> configImageWithChecksum(std::vector<uint8_t> bytes) {
    constexpr size_t kSize = 256, kLanes = 20;
    bytes.resize(kSize, 0);
    // Data byte j is file byte 20 + j and goes into lane j mod 20, which equals the file offset
    // mod 20: file byte 27 adds into lane 7.
    laneChecksum(bytes.data() + kLanes, kSize - kLanes, bytes.data());
    return bytes;
}

} // namespace testsupport
