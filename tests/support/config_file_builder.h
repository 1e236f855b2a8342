#pragma once
// "krux.cfg" images: 256 bytes, a 20-lane additive checksum of bytes 20..255 in front.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

struct ConfigImage {
    int32_t progressFlags = 0;
    uint32_t brightnessBits = 0x3F2872B0;  // 0.658
    float musicVolume = 1.0f;
    float effectsVolume = 1.0f;
    int32_t reservedOption = 1;
    int32_t vibration = 1;
    int32_t showDialog = 0;
    int32_t subtitles = 0;
    int32_t damageDisplay = 0;
    int32_t padButtonMaps[2][12] = {{8, 4, 32, 16, 1024, 2048, 2, 1, 512, 256, 64, 128},
                                    {8, 4, 32, 16, 1024, 2048, 2, 1, 512, 256, 64, 128}};
    int32_t keyBindings[26] = {128, 6,  49, 18, 19, 48,  56,  7,   125, 126, 123, 124, 34,
                               53,  13, 1,  0,  2,  15,  17,  126, 125, 123, 124, 36,  53};
    bool badChecksum = false;  // lane 7 off by one
};

std::vector<uint8_t> buildConfigImage(const ConfigImage& image = {});

// Any bytes as an image whose checksum holds: cut or zero-padded to 256 bytes, the lanes of
// bytes 20..255 written over bytes 0..19 (fuzzing gets past the checksum with it).
std::vector<uint8_t> configImageWithChecksum(std::vector<uint8_t> bytes);

// The 20-lane additive checksum of the configuration and save files: byte i of the data is
// added into lane i mod 20.
void laneChecksum(const uint8_t* data, size_t size, uint8_t out[20]);

} // namespace testsupport
