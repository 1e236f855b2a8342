#pragma once
// The spell scroll at the bottom of each player's HUD: seven spell boxes that slide by one box
// when the hero code asks for the next or previous spell (the record's spellBarScroll), and,
// while the scroll shows, the selected spell's name, energy cost and damage or healing from
// the hero's feats. It shows on a request, stays 300 frames after the last one and fades
// out. The scroll state lives in the player record (saved with it); the alphas here.
// Main thread only.
#include <cstdint>

struct PlayerRecord;
struct SpellSlot;

inline constexpr int32_t kSpellIconCount = 24;
inline constexpr int32_t kSpellScrollSlotUnits = 62;
inline constexpr int32_t kSpellScrollShowFrames = 300;

// Each player's scroll alpha (0..128).
extern int32_t spellScrollAlpha[2];

// One frame of player p's scroll (the end of drawPlayerHud).
void drawSpellScroll(int32_t player);

// The icon of a spell kind ("icons.lmp"), null for a kind outside 0..23.
const uint8_t* spellIcon(int32_t kind);
// Resolves the icon table and the box (loadInventoryTextures).
void resolveSpellScrollTextures();

// The damage line of a slot: its text key and the two numbers it is formatted with.
struct SpellDamageLine {
    const char* key;
    int32_t m, n;
};
SpellDamageLine spellDamageLine(int32_t player, const SpellSlot& slot);

// Brings a record's scroll fields into the ranges the scroll works in: a selected slot outside
// 0..14 counts as 0, and a base index beyond +-1,000,000 is reduced modulo 15 together with
// its position (the same slots show).
void normaliseSpellScroll(PlayerRecord& record);
