/*
 * Records text, wide text, text colour and sprite requests as QueuedItem values in one
 * process-wide list rather than drawing them; queuedItems reads that list and clearQueuedItems
 * empties it. The text code reaches the four queue functions and resetClipRect only after
 * installTextItemHooks has pointed its hooks at them. resetClipRect is the one function here that
 * touches the device: it writes a scissor command into the command ring.
 */
#include "render/interim/text_items.h"

#include "engine/font/text_hooks.h"
#include "gfx/command_opcode.h"
#include "gfx/gl_device.h"
#include "gfx/render_thread.h"

namespace {

std::vector<QueuedItem>& items() {
    // The list is created on first use and never deleted, so calls made during static teardown
    // still find it.
    static std::vector<QueuedItem>* list = new std::vector<QueuedItem>();
    return *list;
}

} // namespace

void queueText(int32_t x, int32_t y, const char* text) {
    QueuedItem item;
    item.kind = QueuedItemKind::Text8;
    item.x = x;
    item.y = y;
    // A null text is stored as an empty string, and the characters are copied into the item, so
    // the caller's buffer need not outlive the call.
    item.text8 = text ? text : "";
    items().push_back(std::move(item));
}

void queueWideText(int32_t x, int32_t y, const char16_t* text, int32_t maxGlyphs) {
    QueuedItem item;
    item.kind = QueuedItemKind::Text16;
    item.x = x;
    item.y = y;
    item.text16 = text ? text : u"";
    item.maxGlyphs = maxGlyphs;
    items().push_back(std::move(item));
}

void queueTextColour(uint32_t colour) {
    QueuedItem item;
    item.kind = QueuedItemKind::TextColour;
    item.colour = colour;
    items().push_back(std::move(item));
}

void* queueSprite(const uint8_t* texture, int32_t x, int32_t y, int32_t bucket, int32_t group,
                  uint32_t colour) {
    QueuedItem item;
    item.kind = QueuedItemKind::Sprite;
    item.texture = texture;
    item.x = x;
    item.y = y;
    item.bucket = bucket;
    item.group = group;
    item.colour = colour;
    items().push_back(std::move(item));
    // The returned pointer refers to the copy held in the list, not to the local item.
    return &items().back();
}

void resetClipRect() {
    GlDevice* d = gDevice;
    if (!d) return;
    // Without a window on the device the width falls back to 640; the height is always 480.
    const int32_t width = d->window ? getVirtualScreenSize().width : 640;
    const int32_t rect[4] = {0, 0, width, 480};
    // Reserves room for the two leading words plus the rect's 16 bytes as counted by blockWords,
    // then writes them and commits.
    reserveCommand(d, CmdSetScissor, 2 + blockWords(sizeof rect));
    putWord(d->ring, 1);
    putWord(d->ring, 0);
    writeCommandBytes(d->ring, rect, sizeof rect);
    commitCommand(d);
}

const std::vector<QueuedItem>& queuedItems() { return items(); }
void clearQueuedItems() { items().clear(); }

void installTextItemHooks() {
    textHooks.queueText = &queueText;
    textHooks.queueWideText = &queueWideText;
    textHooks.queueTextColour = &queueTextColour;
    textHooks.queueSprite = &queueSprite;
    textHooks.resetClipRect = &resetClipRect;
}
