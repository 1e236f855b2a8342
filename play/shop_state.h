#pragma once
// What the renderer, the hero drawing and the script read of the shop while it runs: whether
// it is open, which halves of the view its panels cover, who shops with two players, and the
// tick of the last panel frame. The shop (frontend/shop.cpp) writes them. Main thread only.
#include <cstdint>

// 1 while the shop is open (the script command storeRunning reads it).
extern int32_t shopRunning;
// The gameTick of the last frame a shop panel ran: the heroes stay hidden around it.
extern int32_t shopPanelTick;
// True while the stamp lies in (gameTick - 4, gameTick + 4].
bool shopPanelRecent();
// The view's covered halves (bit 0 the first player's panel is open, bit 1 the second's);
// 0 when the shop is closed.
extern uint8_t viewMode;
// With two players, who shops: 2 both, 0 only the second (the first has left), 1 only the
// first; the 2D clip rule reads it.
extern int32_t shopLayout;
