#pragma once
// Interim: item props until the prop classes land: a plain game object holding the item.
#include "engine/math/vector.h"
#include "objects/game_object.h"
#include "player/items.h"

// An item lying in the world.
class ItemProp : public GameObject {
public:
    ItemProp(const Vec3* position, const ItemInstance& item);
    ItemInstance item;
};
// Builds the item prop in a block from allocPooledObject.
ItemProp* newItemProp(void* block, const Vec3& position, const ItemInstance& item);
