#pragma once
// The heroes' reactions: shouts (events 0-8) on voice stream channel 1, two sample events
// (9 whirlwind and special hits, 10 spell cast) and the class lump's clips (11 hit, 12 jump,
// 13-17 attack swings by weapon style, 18 death).
#include <cstddef>
#include <cstdint>

// The last reaction that chose a clip or nothing (the HUD's debug line and tests read it).
struct HeroReactionLog {
    int32_t count;
    int32_t player;
    int32_t event;
    char clip[64]; // empty when the event plays nothing for the class
};
extern HeroReactionLog heroReactionLog;

// Nothing for a dead hero, nor a shout while channel 1 is busy.
void playHeroReaction(int player, int event);
// The clip an event picks for a class (stepping the game generator as the choice does), or
// null when it plays nothing.
const char* chooseHeroReactionClip(int heroClass, int event, char* out, size_t size);
