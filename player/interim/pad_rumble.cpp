// Interim: each pad's rumble entry until the pad update lands.
#include "player/interim/pad_rumble.h"

PadRumble padRumble[4] = {};
