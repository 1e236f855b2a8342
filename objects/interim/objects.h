#pragma once
// Interim: item props until the item prop class lands: a resting Prop plus its item, whose
// prompt and use are the physics prop's pick-up.
#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "player/items.h"
#include "props/prop.h"

// An item lying in the world.
class ItemProp : public Prop {
public:
    // A dropped item: the item's equipment model tumbling with no creation flags.
    ItemProp(const Vec3* position, const ItemInstance& item);
    // A settled item: resting with the given transform.
    ItemProp(const Vec3* position, const char* modelName, const char* textureName,
             const Matrix43* transform, const ItemInstance& item);
    const char* className() const override { return "ItemProp"; }
    int interactPrompt(uint16_t* text) override;
    void interact(int player) override;

    ItemInstance item;
};
// Builds the dropped item prop in a block from allocPooledObject.
ItemProp* newItemProp(void* block, const Vec3& position, const ItemInstance& item);
// A settled item prop in a new pool block; null when no block is free.
ItemProp* makeRestingItemProp(const Vec3& position, const char* modelName,
                              const char* textureName, const Matrix43& transform,
                              const ItemInstance& item);
