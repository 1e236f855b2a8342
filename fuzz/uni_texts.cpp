// A ".uni" entry of arbitrary bytes: its texts go into the table, are looked up and leave
// again; the walk must end at the entry's end.
#include "engine/text_table.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<uint8_t> entry(data, data + size);
    insertTexts(entry.data(), static_cast<int32_t>(size));
    // Look every stored key up again and read its text to the end.
    for (int32_t slot = 0; slot < kTextTableSlots; ++slot) {
        const char* key = textTable[slot];
        if (!key) continue;
        const char16_t* text = lookupText(key);
        size_t n = 0;
        while (text[n]) ++n;
        const auto* p = reinterpret_cast<const uint8_t*>(text + n);
        if (p < entry.data() || p + 2 > entry.data() + size) __builtin_trap();
    }
    lookupText("diskErrorMessage");
    removeTexts(entry.data(), static_cast<int32_t>(size));
    for (int32_t slot = 0; slot < kTextTableSlots; ++slot)
        if (textTable[slot]) __builtin_trap();
    return 0;
}
