/*
 * Counts calls to start the level-up screen and keeps the last player asked for.
 */
#include "player/interim/level_up.h"

int32_t levelUpStarts = 0;
int32_t levelUpLastPlayer = -1;

void startLevelUp(int32_t player) {
    ++levelUpStarts;
    levelUpLastPlayer = player;
}
