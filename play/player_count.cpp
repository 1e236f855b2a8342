/*
 * Defines the player count, starting at one player.
 */
#include "play/player_count.h"

int32_t playerCount = 1;
