// Validation of fixed-function shader cache files: every reader's view must stay inside the
// file's bytes, and an accepted text must end at its zero byte.
#include "gfx/fixed/shader_cache_files.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    FixedShaderFile text;
    if (readVertexShaderFile(bytes.data(), bytes.size(), &text)) {
        if (text.length + 5 != bytes.size() || std::strlen(text.text) != text.length) __builtin_trap();
    }
    if (readPixelShaderFile(bytes.data(), bytes.size(), &text)) {
        if (text.length + 1 != bytes.size() || std::strlen(text.text) != text.length) __builtin_trap();
    }
    uint32_t a = 0, b = 0;
    readLinkFile(bytes.data(), bytes.size(), &a, &b);
    parseOpsFile(bytes.data(), bytes.size(), &a);
    // The same bytes as a listed file name.
    std::vector<char> name(data, data + size);
    name.push_back(0);
    for (int kind = kCacheVertex; kind <= kCacheLink; ++kind) parseCacheFileName(name.data(), kind, &a);
    return 0;
}
