// Fuzz target: item descriptors from level data, scripts and shop tables.
#include "player/item_values.h"
#include "player/items.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    ItemInstance item{};
    parseItemDescriptor(text, &item);
    int low = 0, high = 0;
    itemDamageRange(item, &low, &high);
    itemElementalDamageRange(item, &low, &high);
    computeItemValue(item);
    setItemGlow(item, 5.0f);
    itemEquipModelIndex(item);
    // The same text as a C string: reading stops at its terminator or the length limit.
    std::string terminated(text);
    parseItemDescriptor(terminated.c_str(), &item);
    computeItemValue(item);
    return 0;
}
