#include "player/armor_stream.h"

#include "engine/disc/disc_reader.h"
#include "engine/render_lock.h"
#include "kot/system/bytes.h"
#include "player/equipment_models.h"
#include "player/hero_world.h"
#include "player/items.h"
#include "player/player.h"
#include "player/player_record.h"
#include "port/pointer_handle_map.h"
#include "render/tex_image.h"
#include "render/texture_cache.h"
#include "render/vif_model.h"

#include <algorithm>

uint8_t equipmentModelBuffer[kEquipmentModelBytes] = {};
uint8_t equipmentModelsRead = 0;
int32_t armorPiecesRefused = 0;

namespace {

constexpr const char* kArmorFile = "armor.yak";

alignas(64) uint8_t helmetBuffers[2][kArmorSlotCapacity[ArmorHelmet]];
alignas(64) uint8_t bootBuffers[2][kArmorSlotCapacity[ArmorBoots]];
alignas(64) uint8_t gloveBuffers[2][kArmorSlotCapacity[ArmorGloves]];
alignas(64) uint8_t bodyBuffers[2][kArmorSlotCapacity[ArmorBody]];

ArmorStreamSlot slots[2][kArmorSlotKinds];
bool slotsReady = false;

// The one request served at a time.
struct Pending {
    ArmorStreamSlot* slot;
    int16_t row, heroClass;
    bool hadPiece;
};
Pending pending{};

void readySlots() {
    if (slotsReady) return;
    uint8_t* buffers[kArmorSlotKinds][2] = {{helmetBuffers[0], helmetBuffers[1]},
                                            {bootBuffers[0], bootBuffers[1]},
                                            {gloveBuffers[0], gloveBuffers[1]},
                                            {bodyBuffers[0], bodyBuffers[1]}};
    for (int p = 0; p < 2; ++p)
        for (int k = 0; k < kArmorSlotKinds; ++k) {
            slots[p][k] = ArmorStreamSlot{};
            slots[p][k].buffer = buffers[k][p];
            slots[p][k].capacity = kArmorSlotCapacity[k];
            slots[p][k].row = -1;
            slots[p][k].heroClass = -1;
        }
    slotsReady = true;
}

struct IndexEntry {
    int32_t textureOffset, fileOffset, size;
};

// The index entry of a row and class; false outside the 341 entries read.
bool indexEntry(int row, int heroClass, IndexEntry* out) {
    if (row < 0 || heroClass < 0 || heroClass > 3) return false;
    const int e = row * 4 + heroClass;
    if (e >= kArmorIndexEntries) return false;
    const uint8_t* p = equipmentModelBuffer + 12 * e;
    *out = {int32_t(KOT::loadU32LE(p)), int32_t(KOT::loadU32LE(p + 4)), int32_t(KOT::loadU32LE(p + 8))};
    return true;
}

int32_t roundToSector(int32_t size) { return (size + kDiscSectorSize - 1) / kDiscSectorSize * kDiscSectorSize; }

// A piece the slot can hold whole, with a model before its texture and room for the
// texture's record, lying inside the file.
bool pieceFits(const IndexEntry& e, const ArmorStreamSlot& slot, int32_t fileSize) {
    if (e.size <= 0 || e.fileOffset < 0 || e.size > slot.capacity) return false;
    if (roundToSector(e.size) > slot.capacity) return false;
    if (e.textureOffset <= 0 || e.textureOffset > e.size - kTexKeptBytes) return false;
    return int64_t(e.fileOffset) + e.size <= int64_t(fileSize);
}

void refuse(ArmorStreamSlot* slot, int row, int heroClass) {
    slot->row = int16_t(row);
    slot->heroClass = int16_t(heroClass);
    slot->valid = 0;
    slot->reading = 0;
    slot->refused = 1;
    ++armorPiecesRefused;
    if (pending.slot == slot) pending = Pending{};
}

// The texture of the piece a slot held, and its model's device buffers with it (they would
// be lost otherwise).
void releasePiece(ArmorStreamSlot* slot) {
    releaseTexture(slot->buffer + slot->textureOffset);
    releaseModel(slot->buffer, slot->textureOffset);
    slot->valid = 0;
}

// The slot's buffer is about to be read again or let go: the registrations on its words go
// with what it held, whatever the releases erased.
void forgetSlotFields(ArmorStreamSlot* slot) {
    pointerHandleMap().forgetFieldsIn(slot->buffer, size_t(slot->capacity));
}

// Starts the pending request's read when the disc reader is idle.
void startRead(ArmorStreamSlot* slot) {
    if (discBusy()) return;
    // The piece the slot held goes first, whatever comes of the new one.
    if (pending.hadPiece) {
        releasePiece(slot);
        pending.hadPiece = false;
    }
    forgetSlotFields(slot);
    IndexEntry e{};
    if (!indexEntry(pending.row, pending.heroClass, &e)) return refuse(slot, pending.row, pending.heroClass);
    claimDiscFile();
    if (!WINEMU::isHandle(openDiscFile(kArmorFile)) || !pieceFits(e, *slot, currentDiscSize))
        return refuse(slot, pending.row, pending.heroClass);
    slot->reading = 1;
    slot->done = 0;
    if (readDiscAsync(kArmorFile, slot->buffer, &slot->done, e.size, e.fileOffset) < 0)
        refuse(slot, pending.row, pending.heroClass);
}

// The read has arrived: the model and texture fixed up under the render lock.
void finishRead(ArmorStreamSlot* slot) {
    IndexEntry e{};
    indexEntry(pending.row, pending.heroClass, &e);
    const int32_t refusalsBefore = modelRefusals;
    {
        RenderLockScope lock;
        fixUpModel(slot->buffer, e.textureOffset);
        fixUpTexture(slot->buffer + e.textureOffset, e.size - e.textureOffset);
    }
    slot->reading = 0;
    slot->row = pending.row;
    slot->heroClass = pending.heroClass;
    slot->textureOffset = e.textureOffset;
    slot->refused = 0;
    slot->valid = 1;
    pending = Pending{};
    // A model the fix-up refused is never drawn: its piece counts as absent.
    if (modelRefusals != refusalsBefore) {
        releasePiece(slot);
        refuse(slot, slot->row, slot->heroClass);
    }
}

ItemInstance* wieldedWeapon(PlayerRecord& r) {
    return resolveWeaponSlot(itemRefAt(weaponSetsRef(&r), std::clamp<int>(r.currentWeaponSet, 0, 1)));
}

} // namespace

ArmorStreamSlot* armorStreamSlot(int player, int kind) {
    if (player < 0 || player > 1 || kind < 0 || kind >= kArmorSlotKinds) return nullptr;
    readySlots();
    return &slots[player][kind];
}

int armorSlotKindOf(int itemKind) {
    switch (itemKind) {
    case KindBodyArmor: return ArmorBody;
    case KindGloves: return ArmorGloves;
    case KindBoots: return ArmorBoots;
    case KindHelmet: return ArmorHelmet;
    default: return -1;
    }
}

int armorRowOf(const ItemInstance& item) {
    const ItemType* t = itemTypeOf(&item);
    if (!t) return -1;
    return t->model + ((item.modifiers & ItemMod::Level) != 0 ? 1 : 0);
}

bool streamArmorModel(int heroClass, const ItemInstance* item, ArmorStreamSlot* slot,
                      const uint8_t** model, const uint8_t** texture) {
    *model = nullptr;
    *texture = nullptr;
    if (!item || !slot) return true;
    const int row = armorRowOf(*item);
    if (slot->valid && slot->row == row && slot->heroClass == heroClass) {
        *model = slot->buffer;
        *texture = slot->buffer + slot->textureOffset;
        return true;
    }
    if (slot->refused && slot->row == row && slot->heroClass == heroClass) return true;
    IndexEntry e{};
    // An armour row beyond the index never arrives.
    if (!indexEntry(row, heroClass, &e)) return true;
    if (!pending.slot) {
        pending = {slot, int16_t(row), int16_t(heroClass), slot->valid != 0};
        slot->reading = 0;
        slot->valid = 0;
    }
    if (pending.slot != slot) return false;
    if (!slot->reading) {
        startRead(slot);
    } else if (slot->done) {
        finishRead(slot);
    } else if (!discBusy()) {
        // The reader forgot the read (a reset): ask again.
        slot->reading = 0;
    }
    if (slot->valid && slot->row == row && slot->heroClass == heroClass) {
        *model = slot->buffer;
        *texture = slot->buffer + slot->textureOffset;
        return true;
    }
    return slot->refused && slot->row == row && slot->heroClass == heroClass;
}

bool streamEquippedArmor(Player* hero) {
    if (!hero) return false;
    const int p = std::clamp(hero->playerIndex, 0, 1);
    PlayerRecord& r = playerRecords[p];
    const HeroWorldHooks& w = heroWorld();
    const bool peaceful = w.levelFlags && (w.levelFlags() & kLevelPeaceful);
    const ItemInstance* weapon = wieldedWeapon(r);
    const ItemType* weaponType = weapon ? itemTypeOf(weapon) : nullptr;
    const bool bow = weaponType && weaponType->category == 4;
    bool missing = false;
    for (int s = kEquipSlots - 1; s >= 0; --s) {
        const ItemInstance* item = resolveItemRef(&r, r.equipment[s]);
        const ItemType* t = item ? itemTypeOf(item) : nullptr;
        if (!t) continue;
        if (s == KindShield && bow) continue;
        if (t->kind == KindQuiver || t->kind == KindRing || t->kind == KindSecondRing || t->kind == KindAmulet)
            continue;
        if (peaceful && t->kind <= KindShield) continue;
        const int kind = armorSlotKindOf(t->kind);
        if (kind >= 0) {
            const uint8_t *model, *texture;
            missing |= !streamArmorModel(r.heroClass, item, armorStreamSlot(p, kind), &model, &texture);
        }
        // Weapons and shields come from the equipment model lump, loaded whole with the play:
        // a row that does not resolve never will.
    }
    return missing;
}

void resetArmorStreaming() {
    readySlots();
    for (auto& player : slots)
        for (ArmorStreamSlot& slot : player) {
            if (slot.valid) releasePiece(&slot);
            if (slot.buffer) forgetSlotFields(&slot);
            uint8_t* buffer = slot.buffer;
            const int32_t capacity = slot.capacity;
            slot = ArmorStreamSlot{};
            slot.buffer = buffer;
            slot.capacity = capacity;
            slot.row = slot.heroClass = -1;
        }
    pending = Pending{};
}
