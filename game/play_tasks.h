#pragma once
// The small services that start a play and that many game parts share: registration of the
// world tasks with the saved options and button maps, the new-game reset and footsteps. The
// living-player count is player/player_record.h, the pause test play/pause.h, the button
// maps frontend/button_maps.h.
#include "engine/math/vector.h"
#include "frontend/button_maps.h"
#include "play/pause.h"

#include <cstddef>
#include <cstdint>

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
