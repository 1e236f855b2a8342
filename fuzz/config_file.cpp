// The configuration reader on arbitrary bytes: accepted records carry only usable key codes
// and finite volumes, and encode back to a file the reader accepts again. Each input is read
// as it is (nearly always refused at the checksum) and once more with its checksum made right,
// which the reader must accept, so the mutations reach the field decoding.
#include "save/config_file.h"
#include "tests/support/config_file_builder.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Returns whether the reader accepted the bytes.
bool readAndCheck(const uint8_t* data, size_t size) {
    ConfigFile record{};
    if (!decodeConfigFile(data, size, record)) return false;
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
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    readAndCheck(data, size);
    const std::vector<uint8_t> fixed =
        testsupport::configImageWithChecksum(std::vector<uint8_t>(data, data + size));
    if (!readAndCheck(fixed.data(), fixed.size())) std::abort();
    return 0;
}
