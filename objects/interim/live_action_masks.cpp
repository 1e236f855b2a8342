/*
 * Holds each player's action masks per live slot, and the live slot of each button-map entry.
 */
#include "objects/interim/live_action_masks.h"

int32_t liveActionMasks[2][kLiveActionSlots] = {
    {256, 8, 32, 16, 126, 128, 64, 2, 1024, 1, 4, 4, 2048, 512},
    {256, 8, 32, 16, 0, 128, 64, 2, 1024, 1, 124, 4, 2048, 512}};
const int8_t kPadMapLiveSlot[12] = {1, 11, 2, 3, 8, 12, 7, 9, 13, 0, 6, 5};
