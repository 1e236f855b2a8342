#pragma once
// Interim: the spell scroll that ends each player's HUD, until it lands: nothing is drawn.
#include <cstdint>

void drawSpellScroll(int32_t player);
