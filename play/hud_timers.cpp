/*
 * Defines the HUD timers, zeroed so no flash or indicator shows at start.
 */
#include "play/hud_timers.h"

int32_t hudHitFlash[kHudPlayers] = {};
int32_t hudIndicatorTimers[kHudPlayers][kHudIndicatorCount] = {};
