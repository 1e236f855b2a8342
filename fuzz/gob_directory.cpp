// A level archive of arbitrary bytes: its directory is parsed against the archive's size and
// each lump it names is checked; nothing may read outside the input.
#include "engine/lumps/lump_format.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The loader reads 2048 bytes into a cleared directory; a short archive leaves zeros.
    uint8_t directory[kGobDirectorySize] = {};
    std::memcpy(directory, data, size < sizeof directory ? size : sizeof directory);
    GobEntry rows[kGobMaxEntries];
    char why[160];
    int32_t n = parseGobDirectory(directory, static_cast<int64_t>(size), rows, why, sizeof why);
    for (int32_t i = 0; i < n; ++i) {
        if (rows[i].offset < 0 || rows[i].offset + rows[i].size > static_cast<int64_t>(size))
            __builtin_trap(); // a row the parser let through must lie inside the archive
        if (std::memchr(rows[i].name, 0, kGobNameSize) == nullptr) __builtin_trap();
        std::vector<uint8_t> lump(data + rows[i].offset, data + rows[i].offset + rows[i].size);
        validateLump(lump.data(), lump.size(), why, sizeof why);
    }
    return 0;
}
