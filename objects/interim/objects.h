#pragma once
// Interim: item props until the prop classes land.
#include "engine/math/vector.h"
#include "player/items.h"

// An item lying in the world.
struct ItemProp {
    Vec3 position;
    ItemInstance item;
};
ItemProp* newItemProp(void* block, const Vec3& position, const ItemInstance& item);
