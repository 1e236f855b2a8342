#pragma once
// Interim: object pools, free spots and item props until the object model lands.
#include "engine/math/vector.h"
#include "player/items.h"

#include <cstddef>

// A zero-filled pool block of at least the size, or none when every pool is full.
void* allocPooledObject(size_t size);
void freePooledObject(void* block);

// A spot near the start point clear of walls and solid objects within the radius.
Vec3 findFreeSpot(const Vec3& start, float spread, float radius);

// An item lying in the world.
struct ItemProp {
    Vec3 position;
    ItemInstance item;
};
ItemProp* newItemProp(void* block, const Vec3& position, const ItemInstance& item);
