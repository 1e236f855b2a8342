/*
 * Keeps a bounded stack of RGBA byte colours. Push and pop assert and return false rather than
 * overrun or underrun the stack. Apply sends only the top entry to GL, scaled to 0..1 (255 becomes
 * 1.0), and sets the clear depth to 1.
 */
#include "kot/system/assert.h"
#include "port/window/platform_window.h"

bool pushClearColour(ClearColourStack& stack, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    bool room = stack.depth >= 0 && stack.depth < kClearColourStackSize;
    KOT_ASSERT_TEXT(room, "depth < kClearColourStackSize");
    if (!room) return false;
    uint8_t* e = stack.entries[stack.depth++];
    e[0] = r;
    e[1] = g;
    e[2] = b;
    e[3] = a;
    return true;
}

bool popClearColour(ClearColourStack& stack) {
    bool any = stack.depth > 0;
    KOT_ASSERT_TEXT(any, "depth > 0");
    if (!any) return false;
    --stack.depth;
    return true;
}

void applyClearColour(const ClearColourStack& stack) {
    // An empty stack or an out-of-range depth leaves GL's clear colour as it was.
    if (stack.depth <= 0 || stack.depth > kClearColourStackSize) return;
    const uint8_t* e = stack.entries[stack.depth - 1];
    constexpr float kScale = 1.0f / 255.0f;
    glClearColor(e[0] * kScale, e[1] * kScale, e[2] * kScale, e[3] * kScale);
    glClearDepth(1.0);
}
