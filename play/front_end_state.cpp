/*
 * Defines the front end's shared state; each value starts at 0, so difficulty starts easy.
 */
#include "play/front_end_state.h"

int32_t difficulty = 0;
int32_t fullScreenFlag = 0;
int32_t inventoryActive = 0;
int32_t frontEndActive = 0;
uint8_t frontEndBusy = 0;
