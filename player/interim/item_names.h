#pragma once
// Interim: item display names until the item names land.
#include "player/items.h"

// The display name of an item: here its type name, widened (in a buffer valid until the
// next call). An unknown type gives an empty text.
const char16_t* formatItemName(const ItemInstance& item);
