// Interim: plain HUD flags (see the header).
#include "frontend/interim/hud_flags.h"

uint8_t hudHiddenFlag = 0;
uint8_t panelOpenFlag = 0;
uint8_t modalPauseFlag = 0;
int32_t hudHintTimers[2][kHudHintTimers] = {};

void helpMessageTask() {}
