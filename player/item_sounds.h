#pragma once
// Item and panel sounds: sound-event entries of "fx.lmp", played unattached at volume 1.
#include "player/items.h"

enum class ItemSoundAction { Equip, Unequip, Drop };

// The sound-event entry of an item action, chosen by the item's sound bits and kind.
const char* itemSoundName(const ItemInstance& item, ItemSoundAction action);

constexpr const char* kRefusalSound = "game_butn_cantdo.anm";

// Plays an entry of "fx.lmp" (the lump is loaded and waited for when missing).
void playFxSound(const char* entryName);
