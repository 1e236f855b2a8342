/*
 * Refuses every inventory opening and only counts the character preview's draws and updates,
 * beside each player's preview stack.
 */
#include "frontend/interim/inventory_screen.h"

AnimChannelStack inventoryPreviewStacks[2];
int32_t inventoryCharacterDraws = 0;
int32_t inventoryCharacterUpdates = 0;

int32_t openInventory(int32_t) { return -1; }

void drawInventoryCharacter(int32_t, int32_t, AnimChannelStack*) { ++inventoryCharacterDraws; }

void updateInventoryCharacter(int32_t) { ++inventoryCharacterUpdates; }
