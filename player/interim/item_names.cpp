// Interim: item names from the type table.
#include "player/interim/item_names.h"

const char16_t* formatItemName(const ItemInstance& item) {
    static char16_t buffer[64];
    const ItemType* type = itemTypeOf(&item);
    int i = 0;
    if (type)
        for (; type->name[i] && i < 63; ++i) buffer[i] = static_cast<unsigned char>(type->name[i]);
    buffer[i] = 0;
    return buffer;
}
