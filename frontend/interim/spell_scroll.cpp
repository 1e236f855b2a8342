/*
 * Takes a player number and draws nothing, returning at once.
 */
#include "frontend/interim/spell_scroll.h"

void drawSpellScroll(int32_t) {}
