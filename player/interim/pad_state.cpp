#include "player/interim/pad_state.h"

PadState padStates[kPadCount];
int32_t padLockFlag = 0;
