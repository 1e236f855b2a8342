#pragma once
// Interim: the level-up screen's start until the level-up period lands: the call is counted.
#include <cstdint>

// Starts player's level-up screen (the HUD's offer calls it).
void startLevelUp(int32_t player);
// Calls since start-up, and the last player asked for.
extern int32_t levelUpStarts;
extern int32_t levelUpLastPlayer;
