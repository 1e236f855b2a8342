// Measuring and glyph codes.
#include "engine/font/text_hooks.h"
#include "engine/font/text_state.h"

namespace {

// Sums are kept in sixteenths of a font unit. Shifting by 4 and dividing by 3 truncates them to
// virtual units: an advance of 30 is 480 sixteenths, then 30, then 10.
int32_t toVirtualUnits(int64_t sixteenths) {
    return static_cast<int32_t>((sixteenths >> 4) / 3);
}

} // namespace

int32_t textWidth8(const char* text) { return textWidth8(textstate::font, text); }

int32_t textWidth8(const uint8_t* f, const char* text) {
    if (!f || !text || !fontUsable(f)) return 0;
    // Kerning counts in full during a play and half in the movie-loop menus.
    const int32_t kerningScale = textHooks.kerningInFull() ? 16 : 8;
    int64_t sum = 0;
    int32_t previous = -1;
    for (const char* p = text; *p; ++p) {
        const int32_t index = fontMapIndex(f, static_cast<uint8_t>(*p));
        // Unmapped codes count glyph 0's advance and reset the kerning chain.
        if (index <= 0) {
            sum += 16 * fontGlyph(f, 0).advance;
            previous = -1;
            continue;
        }
        sum += 16 * fontGlyph(f, index).advance + kerningScale * fontKerning(f, index, previous);
        previous = index;
    }
    return toVirtualUnits(sum);
}

char16_t* toGlyphCodes16(char16_t* text) {
    const uint8_t* f = textstate::font;
    // A first unit at or above 0xF800 means the text is converted already, so a second call
    // changes nothing.
    if (!text || !f || text[0] >= kGlyphCodeBase) return text;
    const int32_t count = fontGlyphCount(f);
    for (char16_t* p = text; *p; ++p) {
        if (*p == u'\n') {
            *p = kGlyphLineBreak;
            continue;
        }
        int32_t index = 0;
        // Finds the first glyph with this character by a linear search; unknown characters become
        // glyph 0.
        for (int32_t g = 0; g < count; ++g)
            if (fontGlyph(f, g).character == *p) {
                index = g;
                break;
            }
        *p = static_cast<char16_t>(kGlyphCodeBase | index);
    }
    return text;
}

int32_t textWidth16(char16_t* text, int32_t count) {
    const uint8_t* f = textstate::font;
    if (!f || !text) return 0;
    // Converts the caller's buffer in place before measuring.
    toGlyphCodes16(text);
    int64_t sum = 0;
    int32_t previous = -1;
    for (int32_t i = 0; i < count && text[i]; ++i) {
        if (textstate::isLineBreak(text[i])) continue;
        const int32_t index = textstate::indexOfCode(f, text[i]);
        // Kerning counts in full here, whatever kerningInFull says.
        sum += 16 * fontGlyph(f, index).advance + 16 * fontKerning(f, index, previous);
        previous = index;
    }
    return toVirtualUnits(sum);
}
