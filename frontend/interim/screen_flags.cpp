#include "frontend/interim/screen_flags.h"

int32_t fullScreenFlag = 0;
