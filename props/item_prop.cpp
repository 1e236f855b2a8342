// Item props: construction from an item, from level data and from a settled throw; drawing
// with the offered highlight and the twinkle; the item-wrapped saved state; the pick-up.
#include "props/item_prop.h"

#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "objects/object_block.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_pool.h"
#include "play/play_state.h"
#include "player/equipment_models.h"
#include "player/item_values.h"
#include "props/ph_prop.h"
#include "render/glow_sprites.h"
#include "render/model_draw.h"

#include "kot/system/bytes.h"

#include <cmath>
#include <cstdio>
#include <typeinfo>
#include <new>

namespace {

// The smallest pool block an item prop gets, even when the class is smaller; itemPropMaker takes
// the larger of this and sizeof(ItemProp).
constexpr int kItemPropMinimumBlock = 240;
// Bit 54 of the item's modifiers marks an item that twinkles when drawn.
constexpr uint64_t kTwinkleBit = uint64_t(1) << 54;

// Both look up the item's equipment model row; an item with no row gives null names.
const char* rowModel(const ItemInstance& item) {
    const EquipmentModelRow* row = equipmentModelRow(itemEquipModelIndex(item));
    return row ? row->model : nullptr;
}
const char* rowTexture(const ItemInstance& item) {
    const EquipmentModelRow* row = equipmentModelRow(itemEquipModelIndex(item));
    return row ? row->texture : nullptr;
}

// What turns a prop into an item lying in the world.
void becomeItem(Prop& prop) {
    // Takes the prop off the prop grid and transient flags and marks it a leftover, usable object,
    // then relinks it in the object grid under the changed flags.
    prop.flags &= ~uint32_t(InPropGrid | Transient);
    prop.flags |= Leftover | Usable;
    relinkInGrid(&prop);
}

ItemProp* buildDropped(void* block, const Vec3& position, const ItemInstance& item) {
    return newItemProp(block, position, item);
}

// Only the first refusal in a run is printed, so many damaged records produce one line.
void reportRefusedItem() {
    static bool reported = false;
    if (reported) return;
    reported = true;
    std::fprintf(stderr, "object block: refused the saved state of an ItemProp\n");
}

} // namespace

// The block size, the builder and the type test for the object block. The test matches only an
// exact ItemProp type, not a derived class.
const ItemPropMaker itemPropMaker = {
    int32_t(sizeof(ItemProp)) > kItemPropMinimumBlock ? int32_t(sizeof(ItemProp))
                                                      : kItemPropMinimumBlock,
    buildDropped,
    [](const GameObject* object) { return object && typeid(*object) == typeid(ItemProp); }};

int itemPropBlockSize() { return itemPropMaker.blockSize; }

// The dropped-item form: the model and texture come from the item's equipment row, and every part
// bit is set.
ItemProp::ItemProp(const Vec3* position, const ItemInstance& itemInstance)
    : Prop(position, "equipmnt.lmp", rowModel(itemInstance), rowTexture(itemInstance), ~uint64_t(0),
           int32_t(0)),
      item(itemInstance) {
    becomeItem(*this);
}

// The level-data form. The assets are resolved only after the item is parsed, because the row they
// come from depends on the item.
ItemProp::ItemProp(const Vec3* position, int16_t headingIn, ObjectParams paramsIn)
    : Prop(position, headingIn) {
    params = paramsIn;
    const char* text = findParam(paramsIn, "item");
    parseItemDescriptor(text ? text : "healingpotion", &item);
    resolveAssets("equipmnt.lmp", rowModel(item), rowTexture(item));
    partMask = ~uint64_t(0);
    becomeItem(*this);
}

ItemProp::ItemProp(const Vec3* position, const char* modelEntry, const char* textureEntry,
                   const Matrix43* transformIn, const ItemInstance& itemInstance)
    : Prop(position, "equipmnt.lmp", modelEntry, textureEntry, ~uint64_t(0), int16_t(0), transformIn),
      item(itemInstance) {
    becomeItem(*this);
}

int itemHaloAlpha(int32_t tick) {
    // The angle advances 512 units per tick from tick 32. At tick 32 the angle is 0, |cos| is 1
    // and the alpha is 24; where the cosine is 0 the alpha falls to 12.
    const float pulse =
        std::fabs(cosAngle16(static_cast<Angle16>(static_cast<uint32_t>(tick - 32) * 512u)));
    return int((pulse * 12.0f) + 12.0f);
}

void ItemProp::draw() {
    // A resting item keeps its transform, such as a settled throw's; any other item has it rebuilt
    // from heading and position at every draw.
    if (!(propFlags & PropFlag::AtRest)) headingTransform(transform, heading, position);
    // Static, so one layer is shared by every item prop; only its alpha is rewritten before the
    // prop points at it.
    static HaloLayer offered{{255, 255, 255, 12}, 409.0f};
    // Offered while a prompt was asked within the last three ticks (gameTick minus lastPromptTick
    // of 0 to 2); otherwise the item's own glow is set.
    if (lastPromptTick > gameTick - 3) {
        offered.colour[3] = uint8_t(itemHaloAlpha(gameTick));
        haloLayers = &offered;
        haloLayerCount = 1;
    } else {
        setItemGlow(item, 5.0f);
    }
    // The twinkle runs in the first 30 of every 256 ticks.
    const int32_t phase = gameTick & 255;
    if ((item.modifiers & kTwinkleBit) && phase < 30) {
        // The value rises from 0 to 1 at phase 15 and falls back. Phase 15 gives alpha 64 and size
        // 7200; phase 5 gives a = 1/3, alpha int(64/9) = 7 and size 800.
        const float a = float(15 - std::abs(phase - 15)) / 15.0f;
        GlowSprite g{};
        g.x = position.x;
        g.y = position.y;
        g.z = position.z;
        g.depthBias = 10.0f;
        g.red = g.green = g.blue = 128;
        g.alpha = uint8_t(int(a * a * 64.0f));
        g.size = a * a * 7200.0f;
        g.texture = requireLumpEntry("fx.lmp", "halo1.tex");
        // Spins 1024 angle units per tick, wrapping in 16 bits.
        g.angle = int16_t(uint32_t(gameTick) * 1024u);
        g.flags = 3;
        if (g.texture) queueGlowSprite(g);
    }
    drawModel(model, texture, &position, &transform, nullptr, partMask);
    resetModelDrawSettings();
}

// The layout: the type (4 bytes, little-endian), the count (2), two reserved bytes, then the
// modifiers as low and high 32-bit halves. The Prop's record starts at byte 16.
int ItemProp::saveState(void* record) {
    uint8_t* p = static_cast<uint8_t*>(record);
    KOT::storeU32LE(p, uint32_t(item.type));
    KOT::storeU16LE(p + 4, uint16_t(item.count));
    p[6] = item.reserved[0];
    p[7] = item.reserved[1];
    KOT::storeU32LE(p + 8, uint32_t(item.modifiers));
    KOT::storeU32LE(p + 12, uint32_t(item.modifiers >> 32));
    return 16 + Prop::saveState(p + 16);
}

int ItemProp::restoreState(const void* record, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(record);
    // The flags change before the record is checked, so they are set even for a record that is
    // then refused.
    flags &= ~uint32_t(InPropGrid);
    flags |= Usable;
    ItemInstance saved{};
    if (!p || size < 16) {
        reportRefusedItem();
        deleteLater();
        // A missing or short record is consumed whole: the full size is returned.
        return int(size);
    }
    saved.type = int32_t(KOT::loadU32LE(p));
    saved.count = int16_t(KOT::loadU16LE(p + 4));
    saved.reserved[0] = p[6];
    saved.reserved[1] = p[7];
    saved.modifiers = uint64_t(KOT::loadU32LE(p + 8)) | (uint64_t(KOT::loadU32LE(p + 12)) << 32);
    // An item the item table does not know, or no units, is damaged.
    if (!itemTypeOf(&saved) || saved.count < 1) {
        reportRefusedItem();
        deleteLater();
        // Only the item's 16 bytes count as read; the Prop record after them is not read.
        return 16;
    }
    item = saved;
    // The Prop's record is read from the remaining bytes, and its length is added to the item's
    // 16.
    return 16 + Prop::restoreState(p + 16, size - 16);
}

int ItemProp::interactPrompt(uint16_t* text, int) {
    // Marks the prop as offered; draw turns this into the pulsing halo.
    lastPromptTick = gameTick;
    appendPickUpPrompt(text, item);
    return 1;
}

void ItemProp::interact(int player) {
    // The pick-up's weapon notice may already have deleted the prop.
    ObjectRef self(this);
    // Deleted only on a full pick-up (1) and only while it still exists; a refused pick-up leaves
    // the item lying.
    if (pickUpItem(player, &item) == 1 && self.get() == this) delete this;
}

ItemProp* newItemProp(void* block, const Vec3& position, const ItemInstance& item) {
    // Placement new: the block must hold at least itemPropBlockSize bytes.
    return new (block) ItemProp(&position, item);
}

ItemProp* makeRestingItemProp(const Vec3& position, const char* modelEntry,
                              const char* textureEntry, const Matrix43& transform,
                              const ItemInstance& item) {
    void* block = allocPooledObject(itemPropBlockSize());
    if (!block) return nullptr;
    return new (block) ItemProp(&position, modelEntry, textureEntry, &transform, item);
}
