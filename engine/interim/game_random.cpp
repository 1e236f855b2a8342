// Interim: the shared game random seed until the engine math lands.
#include "engine/interim/game_random.h"

uint32_t gameSeed = 0;
