/*
 * Defines the shop state; shopPanelRecent compares the panel stamp with gameTick.
 */
#include "play/shop_state.h"

#include "play/play_state.h"

#include <climits>

int32_t shopRunning = 0;
// INT32_MIN keeps the stamp outside the window at start.
int32_t shopPanelTick = INT32_MIN;
uint8_t viewMode = 0;
int32_t shopLayout = 0;

bool shopPanelRecent() {
    // Widened to 64 bits so the window edges cannot overflow; for example, stamp 10 is recent at
    // tick 13 but not at tick 14.
    const int64_t stamp = shopPanelTick, now = gameTick;
    return stamp > now - 4 && stamp <= now + 4;
}
