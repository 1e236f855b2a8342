#pragma once
// The HUD over play: each player's status frame with health, experience and mana bars, the
// indicator icons and potion and arrow counters, the level-up offer, the flying gold amounts
// and gold counters (task "HUD"), the info band at the top and the boss meter at the bottom
// (drawInfoBox, once per frame from the play loop). Positions are in the 640 x 480 virtual
// screen; each player's HUD hugs its edge of a wider window. Main thread only.
#include "engine/math/vector.h"
#include "play/hud_timers.h"

#include <cstdint>

extern int32_t hudCounterAlphas[kHudPlayers][3];
extern int32_t levelUpIconAlpha[kHudPlayers];
// Potions the hero carries (kept by the hero code).
extern int32_t healthPotionCount[kHudPlayers];
extern int32_t manaPotionCount[kHudPlayers];

// A gold amount flying from its pickup to its player's counter.
struct CoinSprite {
    float x, y, z;
    float vx, vy, vz;
    int32_t amount; // 0: the slot is free
    int32_t player;
};
inline constexpr int kCoinSlots = 8;
extern CoinSprite coinSprites[kCoinSlots];
extern int32_t pendingGold[kHudPlayers];
extern int32_t goldCounterTimer[kHudPlayers];
extern int32_t goldCounterAlpha[kHudPlayers];

// What the boss meter keeps of its own; the boss writes the name and health (play/boss_meter.h).
struct BossMeterState {
    int16_t maximum;
    int32_t alpha;
    int16_t previousHealth;
    uint8_t shownLastFrame;
};
extern BossMeterState bossMeter;
// The level state reset: no boss (health, maximum and name cleared).
void resetBossMeter();

// The info band: a writer copies a text and sets the frames it shows.
inline constexpr int32_t kInfoTextUnits = 256;
extern char16_t infoText[kInfoTextUnits];
extern int16_t infoTimer;
extern int32_t infoAlpha;
// Copies the text (cut to fit) and shows it for that many frames.
void setInfoText(const char16_t* text, int32_t frames);

// Task "HUD" (50).
// The key that opens the level-up screen once a level is gained: read as it is, bound to no
// action ("L").
inline constexpr int32_t kLevelUpKey = 37;
void hudTask();
void drawPlayerHud(int32_t player);
// The coins and gold counters (from hudTask).
void drawGoldCoins();
// The current view's transform of a world point: x', y' and the depth (installed by the
// camera at start-up; without it every amount is paid at once).
using HudViewTransform = void (*)(const Vec3& point, float& x, float& y, float& depth);
extern HudViewTransform hudViewTransform;
// Gives gold with a flying amount; at once when no coin is free or the point is off screen.
void addGoldWithCoinEffect(int32_t player, Vec3 position, int32_t amount);
// The info band and the boss meter (the play loop, once per frame).
void drawInfoBox();

// The centring offset of the 640-wide area: (virtual screen width - 640) / 2.
int32_t hudCentringOffset();
// Bar lengths: 0 when the divisor is not positive or the result is not finite; else the whole
// part of full x value / maximum, kept within 0..full.
int32_t barLength(float value, float maximum, int32_t full);
// Digits grouped by threes from the right, separated by commas ("1,234,567").
void formatGold(int32_t gold, char* out, int32_t size);
