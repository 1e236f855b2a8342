// Interim: the level loader's flag until the level loader lands.
#include "engine/interim/level_loading.h"

int32_t levelLoadingFlag = 0;
