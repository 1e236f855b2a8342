#pragma once
// Interim: the shop and in-game menu flags the renderer reads, until the shop screen lands.
#include <cstdint>

// The shop covers the -x half (1), the +x half (2) or both halves (3) of the view.
extern uint8_t viewCoverMode;
extern int32_t shopOpen;
// 0, 1 or 2 panels.
extern int32_t shopLayout;
// Non-zero while an in-game full-screen menu (inventory, shop) hides the world.
extern int32_t gameMenuOpen;
