// Interim: the difficulty global until the front end lands.
#include "frontend/interim/difficulty.h"

int32_t difficulty = 0;
