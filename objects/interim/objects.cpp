// Interim: plain item props built in a pool block.
#include "objects/interim/objects.h"

#include <new>

ItemProp* newItemProp(void* block, const Vec3& position, const ItemInstance& item) {
    return new (block) ItemProp{position, item};
}
