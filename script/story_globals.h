#pragma once
// Story state that script commands set and the hero code reads.
#include <cstdint>

// While non-zero no hero is drawn (the command hidePlayers); level teardown clears it.
extern int32_t hidePlayersFlag;
// Scale of the hero lights, moved by scripts; a new game sets 1.0.
extern float playerLightFactor;
// Serialises conversations, the inventory screen and save-crystal use: set by whoever starts
// one, cleared by its end, by the script commands releaseCamera and forceMutexRelease.
extern int32_t interactionMutex;
