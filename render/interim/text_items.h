#pragma once
// Interim: the draw list's text and sprite items are recorded here, not drawn, and the
// scissor reset is the whole virtual screen, until the draw list lands.
#include <cstdint>
#include <string>
#include <vector>

enum class QueuedItemKind { Text8, Text16, TextColour, Sprite };

struct QueuedItem {
    QueuedItemKind kind = QueuedItemKind::Text8;
    int32_t x = 0, y = 0;
    std::string text8;
    std::u16string text16; // up to the terminator, as the draw list copies it
    int32_t maxGlyphs = 0;
    uint32_t colour = 0;
    const uint8_t* texture = nullptr;
    int32_t bucket = 0;
    int32_t group = 0;
};

void queueText(int32_t x, int32_t y, const char* text);
void queueWideText(int32_t x, int32_t y, const char16_t* text, int32_t maxGlyphs);
void queueTextColour(uint32_t colour);
void* queueSprite(const uint8_t* texture, int32_t x, int32_t y, int32_t bucket, int32_t group,
                  uint32_t colour);
// Scissor (opcode 30) over (0, 0, virtual screen width, 480).
void resetClipRect();

// What was queued since the last clear.
const std::vector<QueuedItem>& queuedItems();
void clearQueuedItems();
// Points the text code's hooks at these.
void installTextItemHooks();
