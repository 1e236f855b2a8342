#pragma once
// Interim: the inventory screen until it lands: its opening is refused, and the character
// preview the shop and the level-up screen stage is only counted.
#include "anim/anim_channels.h"

#include <cstdint>

// 0 when the screen opened, -1 when refused.
int32_t openInventory(int32_t player);

// Each player's character preview animation stack (static objects, made at start-up).
extern AnimChannelStack inventoryPreviewStacks[2];
// Draws the player's character on the stage (counted), and one frame of the stage torch's
// flames (counted).
void drawInventoryCharacter(int32_t player, int32_t staged, AnimChannelStack* stack);
void updateInventoryCharacter(int32_t mode);
extern int32_t inventoryCharacterDraws;
extern int32_t inventoryCharacterUpdates;
