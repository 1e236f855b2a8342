#pragma once
// Armour models streamed on demand from "armor.yak": the file's index (its first 4,096
// bytes, read once at start-up) names for each armour row and hero class a piece (a model
// with its texture behind it); a piece is read into one of eight cache slots (a player's
// helmet, boots, gloves and body armour) when the disc reader is idle, one request at a
// time, and fixed up under the render lock when it has arrived.
#include <cstdint>

struct ItemInstance;
struct Player;

// The index: 12-byte entries (texture offset in the piece, file offset, size), entry
// row x 4 + class; 341 fit.
inline constexpr int32_t kEquipmentModelBytes = 4096;
inline constexpr int32_t kArmorIndexEntries = kEquipmentModelBytes / 12;
extern uint8_t equipmentModelBuffer[kEquipmentModelBytes];
extern uint8_t equipmentModelsRead;

struct ArmorStreamSlot {
    uint8_t* buffer;
    int32_t capacity;
    int16_t row;        // armour row held (or refused)
    int16_t heroClass;
    int16_t reading;    // the read of the pending request was issued
    int16_t valid;      // buffer holds a fixed-up model and texture for row and class
    int16_t refused;    // the index or the piece of row and class is damaged: never read
    int32_t textureOffset; // of the piece held
    uint8_t done;       // set by the disc reader when the read has arrived
};

// The slot kinds of each player: helmet 47,104 bytes, boots and gloves 51,200, body armour
// 296,960.
enum ArmorSlotKind : int { ArmorHelmet, ArmorBoots, ArmorGloves, ArmorBody, kArmorSlotKinds };
inline constexpr int32_t kArmorSlotCapacity[kArmorSlotKinds] = {47104, 51200, 51200, 296960};
ArmorStreamSlot* armorStreamSlot(int player, int kind);
// The slot kind of an item kind (body armour, gloves, boots, helmet), -1 for the others.
int armorSlotKindOf(int itemKind);

// The armour row of an item: its type's model number, one more when it is enchanted; -1
// without a type.
int armorRowOf(const ItemInstance& item);

// The model and texture of an armour piece, or both null while it is not loaded (the request
// is made or served). True when the piece is there or will never come (a damaged index entry
// or piece counts as absent but done).
bool streamArmorModel(int heroClass, const ItemInstance* item, ArmorStreamSlot* slot,
                      const uint8_t** model, const uint8_t** texture);
// Requests every armour piece the hero wears (the drawing's skips apply); true while any is
// still on its way. Weapon and shield models come from the equipment model table, loaded
// whole: a row that cannot resolve counts as absent.
bool streamEquippedArmor(Player* hero);
// Releases the pieces held and forgets every slot and the pending request (renderer
// shutdown, tests).
void resetArmorStreaming();
// Pieces refused so far (damaged index entries and pieces).
extern int32_t armorPiecesRefused;
