/*
 * One pause flag, 0 at start, that other code sets and reads.
 */
#include "frontend/interim/menu_pause.h"

int32_t menuPaused = 0;
