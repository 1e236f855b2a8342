#pragma once
// The save browser's drawing (after each frame's logic) and the bottom prompt band it shares.
#include <cstdint>

void drawSaveBrowser(const char16_t* title);
// A prompt formatted with the accept and back glyphs (or accept, delete and back), its glyphs
// named by their keys, on a dark band at the bottom of the screen.
void drawBottomPrompt(const char* key);
void drawBottomDeletePrompt(const char* key);

// The details' texts: the play time ("MemcardBrowseHours" or "MemcardBrowseMinutes"; a minute
// part of 0 shows as 1) and the heroes of the listed save at the index (":  2 (a, b)").
void formatPlayTime(int32_t seconds, char16_t* out, int32_t units);
void formatHeroes(int32_t index, char16_t* out, int32_t units);
