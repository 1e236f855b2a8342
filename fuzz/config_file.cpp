// The configuration reader on arbitrary bytes: accepted records carry only usable key codes
// and finite volumes, and encode back to a file the reader accepts again.
#include "frontend/config_file.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ConfigFile record{};
    if (!decodeConfigFile(data, size, record)) return 0;
    if (size != kConfigFileSize) std::abort();
    for (int32_t k : record.keyBindings)
        if (k < 0 || k >= kKeyCodeCount) std::abort();
    if (!std::isfinite(record.brightness) || !std::isfinite(record.musicVolume) ||
        !std::isfinite(record.effectsVolume))
        std::abort();
    uint8_t image[kConfigFileSize];
    encodeConfigFile(record, image);
    ConfigFile again{};
    if (!decodeConfigFile(image, sizeof image, again)) std::abort();
    return 0;
}
