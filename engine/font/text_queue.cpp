// Centred and queued text, and sprites for the draw list.
#include "engine/font/text_hooks.h"
#include "engine/font/text_state.h"

#include <cstdarg>
#include <cstdio>

void drawCentredText8(int32_t x, int32_t y, const char* text) {
    if (!text) return;
    // Moves x left by half the measured width so the middle of the text lands on the given x. For
    // example, a width of 40 at x 100 starts drawing at 80.
    x -= textWidth8(text) / 2;
    // The global mode decides whether the text is drawn now or handed to the queue hook to be
    // drawn later.
    if (immediateTextMode)
        drawText8(x, y, text);
    else
        textHooks.queueText(x, y, text);
}

namespace {

void drawCentred16(int32_t x, int32_t y, const char16_t* text, int32_t count, uint32_t colour,
                   bool immediate) {
    if (!text) return;
    char16_t copy[kTextCopyUnits];
    textHooks.expandKeyPrompts(text, copy, kTextCopyUnits);
    // The copy is forced to end in 0, so it stays terminated even when the prompt expansion fills
    // the whole buffer.
    copy[kTextCopyUnits - 1] = 0;
    x -= textWidth16(copy, count) / 2;
    if (immediate) {
        drawText16(x, y, copy, count);
        return;
    }
    // A colour of 0 queues no colour change, so the text keeps whatever colour was queued before
    // it.
    if (colour != 0) textHooks.queueTextColour(colour);
    textHooks.queueWideText(x, y, copy, count);
}

} // namespace

void drawCentredText16(int32_t x, int32_t y, const char16_t* text, int32_t count, uint32_t colour) {
    drawCentred16(x, y, text, count, colour, immediateTextMode != 0);
}

void drawCentredText16Immediate(int32_t x, int32_t y, const char16_t* text, int32_t count) {
    drawCentred16(x, y, text, count, 0, true);
}

void printText(int32_t x, int32_t y, const char* format, ...) {
    if (!format) return;
    char buffer[kPrintTextBytes];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments); // cut to fit
    va_end(arguments);
    // The text is always queued, whatever immediateTextMode says.
    textHooks.queueText(x, y, buffer);
}

void* addSprite2D(const uint8_t* texture, int32_t x, int32_t y, int32_t bucket) {
    // Returns whatever the queue hook gives back for the sprite, passing its fixed arguments 1 and
    // 0x80808080u along with the caller's values.
    return textHooks.queueSprite(texture, x, y, bucket, 1, 0x80808080u);
}
