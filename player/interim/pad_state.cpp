#include "player/interim/pad_state.h"

PadState padStates[kPadCount];
