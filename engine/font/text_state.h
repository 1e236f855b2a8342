#pragma once
// Shared by the text files: the drawing state and glyph-code helpers.
#include "engine/font/font_format.h"
#include "engine/font/text.h"

namespace textstate {

extern const uint8_t* font; // null, or a usable font

inline bool isLineBreak(char16_t unit) { return unit == kGlyphLineBreak; }
// The glyph index of a code; 0 (the fallback) for a unit that names no glyph of the font.
inline int32_t indexOfCode(const uint8_t* f, char16_t unit) {
    const int32_t index = unit & 0x7FF;
    return unit >= kGlyphCodeBase && index < fontGlyphCount(f) ? index : 0;
}

} // namespace textstate
