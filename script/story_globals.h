#pragma once
// Story state that script commands set and the hero code reads.
#include <cstdint>

// The player whose deed caused the current signal (0 or 1): the active player of the native
// commands and the talking player of a conversation. Level teardown sets it to 0.
extern int32_t activePlayer;
// While non-zero no hero is drawn (the command hidePlayers); level teardown clears it.
extern int32_t hidePlayersFlag;
// Scale of the hero lights, moved by scripts; a new game sets 1.0.
extern float playerLightFactor;
