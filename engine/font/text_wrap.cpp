// Word-wrapped text: words end after a separator (glyph 0, such as a space) or a line break;
// in Japanese every character is a word. A line ends before the word that would reach the
// width limit.
#include "engine/engine_state.h"
#include "engine/font/text_hooks.h"
#include "engine/font/text_state.h"

namespace {

// This is added to the running width after a word that ends in a line break. Whatever the limit,
// the next word then reaches past it and starts a new line.
constexpr int32_t kLineBreakWidth = 1000000; // forces a break before the next word

enum class LineDraw { Queued, Centred, Immediate, CentredImmediate };

struct WrapRule {
    int32_t limit;
    bool breakWhenAbove; // the narrow variant breaks only past the limit
    int32_t lineHeight;
    LineDraw draw;
    uint32_t colour;
    // Drawn when clipTop < y < clipBottom (or, with bottomInclusive, y <= clipBottom).
    int32_t clipTop, clipBottom;
    bool bottomInclusive;
};

void drawLine(const WrapRule& rule, int32_t x, int32_t y, char16_t* line, int32_t count) {
    // With bottomInclusive set, only the bottom edge is tested and clipTop plays no part.
    const bool inside = rule.bottomInclusive ? y <= rule.clipBottom
                                             : rule.clipTop < y && y < rule.clipBottom;
    if (!inside) return;
    switch (rule.draw) {
    case LineDraw::Queued:
        if (rule.colour != 0) textHooks.queueTextColour(rule.colour);
        textHooks.queueWideText(x, y, line, count);
        break;
    case LineDraw::Centred:
        drawCentredText16(x, y, line, count, 0);
        break;
    case LineDraw::Immediate:
        drawText16(x, y, line, count);
        break;
    case LineDraw::CentredImmediate:
        drawCentredText16Immediate(x, y, line, count);
        break;
    }
}

// Units of the word starting at `at`.
int32_t wordLength(const uint8_t* font, const char16_t* text, int32_t at) {
    // Each unit counts as one word, so a line may break between any two characters.
    if (currentLanguage == kLanguageJapanese) return 1;
    int32_t i = at;
    while (text[i]) {
        const char16_t unit = text[i++];
        // The unit is counted before the test, so the separator or line break belongs to the word
        // it ends and adds to that word's width.
        if (textstate::isLineBreak(unit) || textstate::indexOfCode(font, unit) == 0) break;
    }
    return i - at;
}

int32_t wrap(const WrapRule& rule, int32_t x, int32_t y, const char16_t* text) {
    const uint8_t* font = textstate::font;
    if (!font || !text) return 0;
    char16_t copy[kTextCopyUnits];
    textHooks.expandKeyPrompts(text, copy, kTextCopyUnits);
    copy[kTextCopyUnits - 1] = 0;
    // The copy is turned into glyph codes in place before anything is measured, so wordLength
    // classifies glyph codes rather than the original characters.
    toGlyphCodes16(copy);

    int64_t running = 0;
    int32_t lineStart = 0, lines = 0, lineY = y;
    int32_t at = 0;
    while (copy[at]) {
        const int32_t length = wordLength(font, copy, at);
        const int32_t width = textWidth16(copy + at, length);
        const int64_t reach = running + width;
        // A line breaks before the word whose end would reach the limit. With a limit of 265, a
        // running width of 245 plus a word of 20 gives exactly 265: the narrow variant keeps the
        // word, the default breaks. A first word that is already at or over the limit produces an
        // empty line before it.
        if (rule.breakWhenAbove ? reach > rule.limit : reach >= rule.limit) {
            drawLine(rule, x, lineY, copy + lineStart, at - lineStart);
            ++lines;
            lineY += rule.lineHeight;
            lineStart = at;
            running = 0;
        }
        running += width;
        // The word's last unit decides this. Forcing the break here means the text after a line
        // break always starts a new line.
        if (textstate::isLineBreak(copy[at + length - 1])) running += kLineBreakWidth;
        at += length;
    }
    // The last line is always drawn, even when empty. Empty text therefore draws one empty line
    // and returns one lineHeight.
    drawLine(rule, x, lineY, copy + lineStart, at - lineStart);
    ++lines;
    // The height covers every line, including lines that drawLine clipped away.
    return lines * rule.lineHeight;
}

} // namespace

int32_t drawWrappedText16(int32_t x, int32_t y, const char16_t* text, int32_t width,
                          int32_t clipTop, int32_t clipBottom, int32_t lineHeight, uint32_t colour) {
    return wrap({width, false, lineHeight, LineDraw::Queued, colour, clipTop, clipBottom, false}, x,
                y, text);
}

int32_t drawWrappedCentredText16(int32_t x, int32_t y, const char16_t* text, int32_t width,
                                 int32_t clipTop, int32_t clipBottom, int32_t lineHeight) {
    return wrap({width, false, lineHeight, LineDraw::Centred, 0, clipTop, clipBottom, false}, x, y,
                text);
}

int32_t drawWrappedText16Narrow(int32_t x, int32_t y, const char16_t* text, int32_t clipTop,
                                int32_t clipBottom) {
    // The narrow variant has fixed values: a 265 limit, a 21 line height, and immediate drawing.
    return wrap({265, true, 21, LineDraw::Immediate, 0, clipTop, clipBottom, false}, x, y, text);
}

int32_t drawBottomText16(int32_t x, const char16_t* text) {
    // Bottom text is centred at fixed y 429 with a 640 limit. Only lines at y 579 or above are
    // drawn, and no top clip applies.
    return wrap({640, false, 21, LineDraw::CentredImmediate, 0, 0, 579, true}, x, 429, text);
}
