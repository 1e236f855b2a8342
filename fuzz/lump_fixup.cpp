// A lump of arbitrary bytes (the first byte picks the language): checked, fixed up with the
// default owners, searched, released. The fix-up must stay inside the lump.
#include "engine/engine_state.h"
#include "engine/lumps/lump_fixup.h"
#include "engine/lumps/lump_format.h"
#include "engine/lumps/lump_manager.h"
#include "engine/text_table.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 24)) return 0;
    static const int8_t languages[] = {7, 9, 10, 12, 16, 17};
    currentLanguage = languages[data[0] % 6];
    size_t lumpSize = size - 1;
    // An exact heap copy (even address for the texts) so ASan sees any stray access.
    std::vector<uint8_t> lump(data + 1, data + size);
    char why[160];
    if (!validateLump(lump.data(), lumpSize, why, sizeof why)) {
        if (fixUpLump(lump.data(), static_cast<int32_t>(lumpSize)) != -1) __builtin_trap();
        return 0;
    }
    int32_t freed = fixUpLump(lump.data(), static_cast<int32_t>(lumpSize));
    if (freed < 0 || freed % 128 != 0 || freed > static_cast<int32_t>(lumpSize)) __builtin_trap();
    int32_t count = lumpEntryCount(lump.data());
    const uint8_t* end = lump.data() + lumpSize;
    for (int32_t i = 0; i < count; ++i) {
        LumpEntry e = lumpEntryAt(lump.data(), i);
        if (e.data() < lump.data() || e.data() > end) __builtin_trap();
        findLumpEntry(lump.data(), e.name());
        findLumpEntryByExt(lump.data(), lumpNameExtension(e.name()), 0);
    }
    releaseLumpContents(lump.data());
    for (int32_t slot = 0; slot < kTextTableSlots; ++slot)
        if (textTable[slot]) __builtin_trap(); // every text left with its lump
    environmentTexture = nullptr;
    return 0;
}
