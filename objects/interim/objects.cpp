// Interim: item props built in a pool block.
#include "objects/interim/objects.h"

#include "play/play_state.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "player/equipment_models.h"
#include "props/ph_prop.h"

#include <new>

namespace {

// Looks up the item's equipment model row; with no row the model name is null.
const char* rowModel(const ItemInstance& item) {
    const EquipmentModelRow* row = equipmentModelRow(itemEquipModelIndex(item));
    return row ? row->model : nullptr;
}
// As rowModel, but for the texture name.
const char* rowTexture(const ItemInstance& item) {
    const EquipmentModelRow* row = equipmentModelRow(itemEquipModelIndex(item));
    return row ? row->texture : nullptr;
}

// What turns a prop into an item lying in the world.
void becomeItem(Prop& prop) {
    // Clears the grid and transient bits and sets leftover and usable. The relink that follows
    // updates the prop's place in the grid to match the changed flags.
    prop.flags &= ~uint32_t(InPropGrid | Transient);
    prop.flags |= Leftover | Usable;
    relinkInGrid(&prop);
}

} // namespace

// Both constructors load from "equipmnt.lmp" with every bit of the 64-bit argument set. Here a
// 32-bit zero is passed; the resting form passes a 16-bit zero and a transform. The argument types
// decide which Prop constructor runs.
ItemProp::ItemProp(const Vec3* position, const ItemInstance& itemInstance)
    : Prop(position, "equipmnt.lmp", rowModel(itemInstance), rowTexture(itemInstance), ~uint64_t(0),
           int32_t(0)),
      item(itemInstance) {
    becomeItem(*this);
}

ItemProp::ItemProp(const Vec3* position, const char* modelEntry, const char* textureEntry,
                   const Matrix43* transformIn, const ItemInstance& itemInstance)
    : Prop(position, "equipmnt.lmp", modelEntry, textureEntry, ~uint64_t(0), int16_t(0), transformIn),
      item(itemInstance) {
    becomeItem(*this);
}

// Records the current game tick as the prompt's last showing, appends the pick-up text for the
// item and returns 1.
int ItemProp::interactPrompt(uint16_t* text) {
    lastPromptTick = gameTick;
    appendPickUpPrompt(text, item);
    return 1;
}

void ItemProp::interact(int player) {
    // The prop deletes itself only when pickUpItem returns 1, and nothing may touch it after that.
    // Any other result leaves the item lying in the world.
    if (pickUpItem(player, &item) == 1) delete this;
}

// Placement construction only: the caller supplies the block and owns its source.
ItemProp* newItemProp(void* block, const Vec3& position, const ItemInstance& item) {
    return new (block) ItemProp(&position, item);
}

ItemProp* makeRestingItemProp(const Vec3& position, const char* modelEntry,
                              const char* textureEntry, const Matrix43& transform,
                              const ItemInstance& item) {
    // The block comes from the object pool; when none is free, null goes back and no prop is
    // built.
    void* block = allocPooledObject(int(sizeof(ItemProp)));
    if (!block) return nullptr;
    return new (block) ItemProp(&position, modelEntry, textureEntry, &transform, item);
}
