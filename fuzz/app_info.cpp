// The title reader over arbitrary bytes: the title always fits its 128-byte buffer.
#include "port/startup/app_info.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AppInfoTitleReader reader;
    for (size_t i = 0; i < size; ++i) reader.feed(data[i]);
    if (strnlen(reader.title(), kAppTitleSize) >= kAppTitleSize) std::abort();
    return 0;
}
