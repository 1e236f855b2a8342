#pragma once
// The operations that change a hero's bags and the references into them: add, remove,
// drop, equip, unequip, learning from scrolls, and the in-use test. Also the per-player item
// list panel record that the panels run and these operations keep valid.
#include "player/player_record.h"

class ItemProp;

struct ItemPanel {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t bottom;
    uint8_t panelFlag;
    int32_t motion;          // 0 idle, -1/+1 moving a row, 2/3 tab change right/left
    int32_t cursorRow;
    int32_t scrollOffset;    // row height * cursorRow whenever idle
    float motionPhase;
    int32_t panelState;
    int32_t tab;             // 0 weapons, 1 armour, 2 magic; 3 sheet, 4 quests, 5 level-up
    int32_t menuChoice;
    InventoryBag stock[kBagCount];
    ItemInstance* selectedItem;
    int32_t selectedRow;
    int32_t topRow;
};

extern ItemPanel inventoryPanels[2];
extern ItemPanel shopPanels[2];
extern ItemPanel statsPanels[2];
// Row height of the item tabs 0..2 (virtual pixels).
extern const int32_t rowHeights[3];

// Potion units in each player's magic bag, read by the HUD.
extern int32_t healingPotionCount[2];
extern int32_t rejuvPotionCount[2];

// The spells scrolls teach: eight rows, then a row keyed "END".
extern const SpellSlot ScrollSpellTable[9];

// A stack never grows past this; the rest goes into a new entry.
constexpr int16_t kMaxStackCount = 32767;

// Entry index used, or -1 when the bag cannot take the item.
int32_t addItemToInventory(int player, const ItemInstance* item);
void removeInventoryItem(int player, int entry, int bag);
// Drops units of the panel's selected item; returns the prop made, or none when the drop was
// refused (the drow's swords, or no free object record: then nothing changes).
ItemProp* dropInventoryItem(int player, ItemInstance* item, int entry);
void equipItem(int player, ItemInstance* item, int silent);
void unequipItem(int player, ItemInstance* item);
int32_t learnSpellFromScroll(const ItemInstance* item, int player);
bool isItemInUse(int player, const ItemInstance* item);
// Recounts the potion counters of a player from its magic bag.
void recountPotions(int player);
