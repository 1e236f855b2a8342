#pragma once
// The small services that start a play and that many game parts share: registration of the
// world tasks with the saved options and button maps, the new-game reset, footsteps, the
// living-player count, the shared pause test and the button glyph lookup.
#include "engine/math/vector.h"

#include <cstddef>
#include <cstdint>

// Live controller action masks: per player, 14 action slots; the hero code tests a player's
// pressed buttons against them. Twelve slots follow the player's PadButtonMap.
inline constexpr int kLiveActionSlots = 14;
extern int32_t liveActionMasks[2][kLiveActionSlots];
// The live slot of each PadButtonMap entry.
extern const int8_t kPadMapLiveSlot[12];
// Slots with a fixed meaning.
inline constexpr int kLiveSlotJump = 11;
inline constexpr int kLiveSlotAutomap = 12;

// Fixed menu button values, set by every registerWorldTasks.
extern int32_t menuAcceptMask;         // 0x1008
extern int32_t inventoryAcceptMask;    // 0x1008, the inventory panel's copy
extern int32_t menuBackMask;           // 0x2002
extern int32_t inventorySecondMask;    // 4, the inventory's second-player mask
extern int32_t menuAcceptGlyph;        // 126
extern int32_t helpBarAcceptGlyph;     // 126
extern int32_t menuBackGlyph;          // 123
extern int32_t helpBarMask4Glyph;      // 124

// Footstep patterns of "fx.lmp" by surface kind (5 is water).
inline constexpr int kSurfaceKinds = 6;
extern const char* const kFootstepPatterns[kSurfaceKinds];

// Adds the world tasks (once), applies the fixed menu values, the live masks and options of
// the configuration record, makes sure "globsnd.lmp" is loaded, adds "HelpMessage" and ends
// with resetNewGame.
void registerWorldTasks();
// The new-game reset: flags, level names, automap mode, quests, feats and game variables.
void resetNewGame();
// One of four footstep sounds at the position: the water pattern when inWater is non-zero,
// else the level's surface kind. Advances the game random seed once.
void playFootstepSound(const Vec3* position, int32_t inWater);
// Clip sound events that play a random effect animation play a footstep from now on (the
// kind they pass is the in-water flag: 0).
void installRandomEffectAnim();
// The entry name of the next footstep (advances the seed once).
void footstepEntryName(int32_t inWater, char* out, size_t size);
// Players (up to the player count) whose record has hit points above 0.
int32_t countLivingPlayers();
// 1 while a menu pauses the game, or while the modal pause holds outside conversations and
// cut scenes.
int32_t isGamePaused();
// The glyph code of a button mask (123 for 2 ... 134 for 16); 0 for a mask outside the list.
int32_t lookupButtonRemap(int32_t mask);
