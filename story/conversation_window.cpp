// The conversation window: the layout of a node's text and choices, and one frame of drawing
// in the dialog bucket (text with its scroll, the choices with the cursor, the more prompt and
// the speaker's name).
#include "story/conversation.h"

#include "engine/font/text.h"
#include "engine/lumps/lump_manager.h"
#include "engine/text_table.h"
#include "frontend/button_maps.h"
#include "frontend/front_end_flags.h"
#include "play/live_options.h"
#include "render/draw_list.h"
#include "script/conversation.h"
#include "story/dialog_item.h"

#include <algorithm>

namespace {

constexpr int32_t kLineHeight = 18;
constexpr int32_t kTextX = 35;
constexpr int32_t kTextTop = 289;
constexpr int32_t kTextWidth = 580;
constexpr int32_t kTextClipTop = 271;
constexpr int32_t kTextClipBottom = 379;
constexpr int32_t kChoiceX = 75;
constexpr int32_t kChoiceWidth = 540;
constexpr int32_t kChoicesBottom = 415;
// Choices taller than this share the window with no text: they follow a more prompt.
constexpr int32_t kChoicesTallest = 117;
constexpr int32_t kPromptY = 397;
constexpr int32_t kNameY = 286;
constexpr uint32_t kTextColour = 0x8049616au;
constexpr uint32_t kSelectedColour = 0x80426b53u;
constexpr uint32_t kChoiceColour = 0x802e3a3fu;
constexpr uint32_t kCursorColour = 0x8a505050u;

const uint8_t* dialogFont() { return requireLumpEntry(kDialogFontLump, kDialogFontEntry); }

// The height of a text wrapped at `width` (no line lies between equal clip lines).
int32_t measure(const char16_t* text, int32_t width) {
    return drawWrappedText16(0, 0, text, width, 0, 0, kLineHeight, 0);
}

const char16_t* choiceText(const DialogNodeView& node, int32_t visibleIndex) {
    return lookupText(node.choices[conversation.visible[visibleIndex]].key);
}

// The cursor: the accept button's glyph (a key name in keyboard prompt mode).
void queueCursor(int32_t x, int32_t y) {
    const char glyph[2] = {char(menuAcceptGlyph), 0};
    queueTextColour(kCursorColour);
    queueText(x, y, glyph);
}

// The cursor's ease from the selected choice to the target: h(f) = 6f^2 - 4f^3 - f.
float cursorEase(float f) { return 6.0f * f * f - 4.0f * f * f * f - f; }

} // namespace

void layoutConversationWindow() {
    Conversation& c = conversation;
    selectTextFont(dialogFont());
    const int32_t textHeight = measure(c.text, kTextWidth);
    DialogNodeView node;
    if (!DialogItem(c.item, c.itemSize).node(c.currentNode, &node)) c.visibleCount = 0;
    int32_t below = 0;
    for (int32_t i = c.visibleCount - 1; i >= 0; --i) {
        below += measure(choiceText(node, i), kChoiceWidth);
        c.visibleY[i] = kChoicesBottom - below;
    }
    c.choicesTooTall = below > kChoicesTallest;
    c.scrollMax = std::max(0, c.choicesTooTall ? textHeight - 90 : textHeight + below - 108);
}

void drawConversationWindow(bool inputTaken) {
    Conversation& c = conversation;
    const uint8_t* font = dialogFont();
    selectTextFont(font);
    const bool keyMode = keyPromptsActive();

    if (!(c.choicesShown && c.choicesTooTall)) {
        queueTextBegin(font, kDialogBucket, 1, kTextColour);
        queueTextClip(0, 295, 640, kPromptY);
        // With the option off no line lies between the clip lines: the text is not shown.
        drawWrappedText16(kTextX, kTextTop - c.scroll, c.text, kTextWidth, kTextClipTop,
                          showDialog ? kTextClipBottom : kTextClipTop, kLineHeight, kTextColour);
        queueTextEnd();
    }

    if (c.choicesShown && inputTaken) {
        queueTextBegin(font, kDialogBucket, 1, kSelectedColour);
        DialogNodeView node;
        const bool haveNode = DialogItem(c.item, c.itemSize).node(c.currentNode, &node);
        float y = float(kPromptY);
        if (c.visibleCount == 0 || !haveNode) {
            queueWideText(kChoiceX, kPromptY, lookupText("Affirmation"), kConversationTextUnits - 1);
        } else {
            for (int32_t i = 0; i < c.visibleCount; ++i)
                drawWrappedText16(kChoiceX, c.visibleY[i], choiceText(node, i), kChoiceWidth, -100,
                                  580, kLineHeight, i == c.selected ? kSelectedColour : kChoiceColour);
            const float from = float(c.visibleY[c.selected]), to = float(c.visibleY[c.target]);
            y = from + (to - from) * cursorEase(c.travel);
        }
        queueCursor(keyMode ? 5 : kTextX, int32_t(y) - 2);
        queueTextEnd();
        c.choicesDrawn = true;
    }

    if (c.morePrompt) {
        queueTextBegin(font, kDialogBucket, 1, kSelectedColour);
        queueCursor(keyMode ? 1 : kTextX, kPromptY - 2);
        queueTextColour(kSelectedColour);
        queueWideText(65, kPromptY, lookupText("dialogMore"), kConversationTextUnits - 1);
        queueTextEnd();
    }

    if (showDialog) {
        const int32_t y = c.choicesShown && c.visibleCount > 0 ? std::min(c.visibleY[0], kNameY) : kNameY;
        queueTextBegin(font, kDialogBucket, 1, kSelectedColour);
        queueText(50, y - 24, c.speakerName);
        queueTextEnd();
    }
}
