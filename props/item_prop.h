#pragma once
// Items lying in the world: an item dropped from the bags, left at the hero by the script, or
// placed by the level. Drawn with a pulsing highlight while offered and a twinkle for items
// that carry it; picked up with the physics prop's pick-up. Its saved state is the item
// followed by the prop's record.
#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "objects/game_object.h"
#include "player/item_prop_hooks.h"
#include "player/items.h"
#include "props/prop.h"

#include <cstdint>

class ItemProp : public Prop {
public:
    // An item dropped at a point: the item's equipment model, all parts, tumbling.
    ItemProp(const Vec3* position, const ItemInstance& item);
    // Level data: "item" is an item text (default "healingpotion"); starts at rest.
    ItemProp(const Vec3* position, int16_t heading, ObjectParams params);
    // A thrown item that has settled: resting with its last transform.
    ItemProp(const Vec3* position, const char* modelName, const char* textureName,
             const Matrix43* transform, const ItemInstance& item);

    const char* className() const override { return "ItemProp"; }
    void draw() override;
    int saveState(void* record) override;
    int restoreState(const void* record, size_t size) override;
    int interactPrompt(uint16_t* text, int player) override;
    void interact(int player) override;

    ItemInstance item{};
};

// The pool block size of an item prop (at least 240 bytes, the size level data counts on).
int itemPropBlockSize();
// Builds the dropped item prop in a block of itemPropBlockSize bytes.
ItemProp* newItemProp(void* block, const Vec3& position, const ItemInstance& item);
// A settled item prop in a new pool block; null when no block is free.
ItemProp* makeRestingItemProp(const Vec3& position, const char* modelName,
                              const char* textureName, const Matrix43& transform,
                              const ItemInstance& item);
// The halo alpha of an offered item at a tick: pulses between 12 and 24.
int itemHaloAlpha(int32_t tick);
