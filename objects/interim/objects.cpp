// Interim: plain item props built in a pool block.
#include "objects/interim/objects.h"

#include "objects/object_flags.h"

#include <new>

ItemProp::ItemProp(const Vec3* position, const ItemInstance& itemInstance)
    : GameObject(position, nullptr, nullptr), item(itemInstance) {
    flags |= Leftover | Usable;
}

ItemProp* newItemProp(void* block, const Vec3& position, const ItemInstance& item) {
    return new (block) ItemProp(&position, item);
}
