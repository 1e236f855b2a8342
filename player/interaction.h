#pragma once
// The use prompt of the usable object beside a hero (its text, fade and use); a use sets
// activePlayer (script/action_signals.h).
#include <cstdint>

inline constexpr int kPromptUnits = 256;
// Per player: the prompt shown (UTF-16, button glyph first) and its fade 0..128.
extern char16_t promptText[2][kPromptUnits];
extern int32_t promptAlpha[2];
