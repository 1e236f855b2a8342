#pragma once
// Items lying in the world are props (props/item_prop.h). The inventory's drop, the script's
// floor drop and leaving a game reach them through these, which props/ defines.
#include "engine/math/vector.h"
#include "player/items.h"

#include <cstdint>

class GameObject;
class ItemProp;

struct ItemPropMaker {
    int32_t blockSize; // bytes of the pool block an item prop needs
    // Builds an item prop resting at the point in a block of blockSize bytes.
    ItemProp* (*build)(void* block, const Vec3& position, const ItemInstance& item);
    // True when the object's dynamic type is exactly ItemProp (the panels' drop count).
    bool (*isItemProp)(const GameObject* object);
};
extern const ItemPropMaker itemPropMaker;

// Set once the first dagger picked up in a game has run "*gotItemNotify"; leaving the game
// clears it.
extern int32_t daggerPickupAnnounced;
