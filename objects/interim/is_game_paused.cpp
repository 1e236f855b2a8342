/*
 * Gives 1 while the menu pause flag is nonzero, otherwise 0.
 */
#include "objects/interim/is_game_paused.h"

#include "frontend/interim/menu_pause.h"

int32_t isGamePaused() { return menuPaused != 0 ? 1 : 0; }
