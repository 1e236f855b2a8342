#pragma once
// Story state that script commands set and the hero code reads.
#include <cstdint>

// While non-zero no hero is drawn (the command hidePlayers); level teardown clears it.
extern int32_t hidePlayersFlag;
// Scale of the hero lights, moved by scripts; a new game sets 1.0.
extern float playerLightFactor;
