// The storage message box.
#include "save/storage_message.h"

#include "engine/font/text.h"
#include "engine/format_text.h"
#include "engine/lumps/lump_manager.h"
#include "engine/text_table.h"
#include "input/menu_buttons.h"
#include "play/front_end_state.h"
#include "render/draw2d.h"
#include "render/draw_list.h"

namespace {

constexpr int32_t kBucket = 6;
constexpr int32_t kDefaultWidth = 480;
constexpr int32_t kLineHeight = 16;
constexpr int32_t kPromptUnits = 256;
constexpr uint32_t kTitleColour = 0x801E6464;
constexpr uint32_t kBodyColour = 0x80464646;
constexpr uint32_t kPromptColour = 0x8A505050;
constexpr uint32_t kFrameColour = 0x80808080;

// Lines the text takes wrapped at the width, times the line height (nothing is drawn).
int32_t wrappedHeight(const char16_t* text, int32_t width) {
    if (!text || !text[0]) return 0;
    return drawWrappedCentredText16(320, 0, text, width, 100000, 100000, kLineHeight);
}

} // namespace

void showStorageMessage(const char16_t* title, const char16_t* body, const char16_t* prompt,
                        int32_t width, int32_t height) {
    const bool frontEnd = frontEndActive != 0;
    const uint8_t* font =
        requireLumpEntry(frontEnd ? "frontend.lmp" : "font.lmp", "gamefontsmall.fnt");
    selectTextFont(font);
    const int32_t w = width > 0 ? width : kDefaultWidth;
    const int32_t wrap = w - 50;
    const int32_t titleHeight = wrappedHeight(title, wrap);
    const int32_t bodyHeight = wrappedHeight(body, wrap);
    const int32_t h = height > 0 ? height : titleHeight + bodyHeight + (prompt ? 75 : 60);
    // The texts stand where they stand without the mouse: the prompt line is kept with the
    // mouse usable, so they need not move down into its place (which took a box of a given
    // height past its bottom edge).
    const int32_t top = 224 - h / 2;
    queueTextBegin(font, kBucket, 1, kTitleColour);
    if (title && title[0]) drawWrappedCentredText16(320, top, title, wrap, -100, 800, kLineHeight);
    if (body && body[0]) {
        queueTextColour(kBodyColour);
        drawWrappedCentredText16(320, top + titleHeight + 15, body, wrap, -100, 800, kLineHeight);
    }
    // The prompt names the keys that answer the box, with the mouse usable as without: the
    // mouse answers none.
    if (prompt) drawCentredText16(320, h / 2 + 192, prompt, kPromptUnits, kPromptColour);
    queueTextEnd();
    queueWindowFrame(320 - w / 2, 220 - h / 2, w, h, kBucket, kFrameColour,
                     frontEnd ? "frontend.lmp" : nullptr, 0, 0);
}

void showStorageMessageKeys(const char* titleKey, const char* bodyKey, const char* promptKey) {
    char16_t prompt[kPromptUnits] = {};
    if (promptKey)
        formatText(prompt, kPromptUnits, lookupText(promptKey), {char16_t(menuAcceptGlyph)});
    showStorageMessage(titleKey ? lookupText(titleKey) : nullptr,
                       bodyKey ? lookupText(bodyKey) : nullptr, promptKey ? prompt : nullptr, -1,
                       -1);
}
