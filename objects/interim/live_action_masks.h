#pragma once
// Interim stand-in for the live controller action masks until the play tasks provide them:
// per player, 14 action slots; twelve follow the player's saved button map.
#include <cstdint>

constexpr int kLiveActionSlots = 14;
extern int32_t liveActionMasks[2][kLiveActionSlots];
// The live slot of each PadButtonMap entry.
extern const int8_t kPadMapLiveSlot[12];
