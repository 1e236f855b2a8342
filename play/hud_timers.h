#pragma once
// The HUD's per-player flash and indicator timers: the hero code sets them when it is hurt or
// runs low on potions or arrows, the HUD (frontend/hud.h) counts them down and draws by them.
// Main thread only.
#include <cstdint>

inline constexpr int kHudPlayers = 2;

// Bit 0 is set when the hero takes damage: the health bar flashes for a frame.
extern int32_t hudHitFlash[kHudPlayers];
// Frames left to show each indicator; the game sets 120.
enum HudIndicator : int32_t {
    kIndicatorNoCamera = 0,
    kIndicatorNoHealthPotions = 1,
    kIndicatorNoManaPotions = 2,
    kIndicatorNoArrows = 3,
    kIndicatorHealthPotionCount = 4,
    kIndicatorManaPotionCount = 5,
    kIndicatorArrowCount = 6,
    kHudIndicatorCount = 7,
};
extern int32_t hudIndicatorTimers[kHudPlayers][kHudIndicatorCount];
