#pragma once
// The inventory screen: the scene that replaces the world while the players manage their
// heroes' equipment. The HUD opens it when a living hero's player presses the inventory
// button; the game pauses; a marble backdrop, each player's inventory panel (player/
// item_panel) and a stage lit by a flickering torch on which a hero stands in its idle pose.
// In a two-player game each player owns one half: a player who left the panel sees the other
// hero on a stage in that half and may come back with accept. The screen closes when every
// panel has been left. Task "inventory" (70, draw pass). Main thread only.
#include <cstdint>

struct AnimChannelStack;
struct Matrix43;

// 0 when the screen opened, -1 when refused (a recall counts down, or it is open already).
int32_t openInventory(int32_t player);
// Body of the task "inventory".
void inventoryTask();
// One player's part of a frame (from the task).
void updateInventoryPanel(int32_t player);
// One frame of a stage's torch: its glow, a flame and every eighth frame a smoke particle
// (side 0 the right stage, 1 the left).
void updateStageTorch(int32_t side);
// The hero's model on stage 1 (right half) or 2 (left half), posed by the stack.
void drawInventoryCharacter(int32_t hero, int32_t stage, AnimChannelStack* stack);
// Where a stage stands its hero: the model's transform on stage 1 or 2 (from the tweak values).
void stageHeroTransform(int32_t stage, Matrix43& out);
// The idle clip of the hero's class and weapon stance onto the stack.
void playInventoryIdle(int32_t hero, AnimChannelStack* stack);
// Loads the lumps of the screens' and the HUD's pictures and resolves the spell icons (once
// when play starts).
void loadInventoryTextures();

// The idle clip's entry name for a class and a weapon stance; null for a class outside 0..3.
const char* inventoryIdleClip(int32_t heroClass, int32_t stance);
// The class's preview lump, model and texture; false for a class outside 0..3.
struct PreviewModel {
    const char* lump;
    const char* model;
    const char* texture;
};
bool inventoryPreviewModel(int32_t heroClass, PreviewModel& out);
// The weapon stance of a hero's active weapon slot: its item type's category, 5 when the
// slot is empty, out of range or its item has no type.
int32_t activeWeaponStance(int32_t hero);
