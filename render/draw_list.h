#pragma once
// The draw list: the two-dimensional items of a frame in 9 buckets, drawn in bucket order at
// frame end (buckets 0-5 at the next frame begin under a menu scene). Inside a bucket items
// of one texture or font stay together; a text batch is one unbroken chain in queue order.
// Main thread only.
#include <cstdint>

inline constexpr int kDrawBuckets = 9;
inline constexpr int kDrawNodePool = 1023; // the first 9 are the bucket heads
inline constexpr int kDrawTextUnits = 1024; // text build buffers, terminator included

enum DrawNodeType : int32_t {
    kNodeSprite = 0,
    kNodeClippedSprite = 1,
    kNodeTextBegin = 2,
    kNodeTextColour = 3,
    kNodeTextClip = 4,
    kNodeTextEnd = 5,
    kNodeText8 = 6,
    kNodeText16 = 7,
    kNodeFilledRect = 8,
};

inline constexpr int32_t kNodeNoGroup = 1; // do not group with earlier nodes of the key
inline constexpr int32_t kNodeChained = 2; // the next node belongs to the same chain

struct DrawNode {
    int32_t flags;
    DrawNode* next;
    int32_t type;
    int32_t x, y;
    const uint8_t* texture; // TexImage
    uint32_t colour;        // red in bits 0-7 ... alpha in 24-31
    char* text8;            // block-heap copy
    char16_t* text16;       // block-heap copy
    const uint8_t* font;
    int32_t x0, y0, x1, y1; // clip or rectangle; type 7: x0 = most glyphs
    uint8_t flipX, flipY;
    uint8_t depthWrite;
};

// The last node of the text chain being built.
extern DrawNode* currentTextNode;

DrawNode* addDrawNode(int32_t bucket, const uint8_t* key, DrawNode* chainAfter, int32_t flags);
DrawNode* queueSprite(const uint8_t* texture, int32_t x, int32_t y, int32_t bucket,
                      int32_t group, uint32_t colour);
DrawNode* queueSpriteClipped(const uint8_t* texture, int32_t x, int32_t y, int32_t bucket,
                             int32_t group, uint32_t colour, int32_t x0, int32_t y0, int32_t x1,
                             int32_t y1, uint8_t flipX, uint8_t flipY);
DrawNode* queueTextBegin(const uint8_t* font, int32_t bucket, int32_t group, uint32_t colour);
void queueTextColour(uint32_t colour);
void queueTextClip(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void queueTextEnd();
// Copied literally ("%%" becomes "%", nothing else is a conversion) and cut at 1023 bytes.
void queueText(int32_t x, int32_t y, const char* text);
// Key prompts expanded, cut at 1023 units.
void queueWideText(int32_t x, int32_t y, const char16_t* text, int32_t maxGlyphs);
DrawNode* queueFilledRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t bucket,
                          uint32_t colour);

// Executes buckets first..last inclusive; text copies are freed as they are drawn.
void drawBuckets(int32_t first, int32_t last);
// Empties every bucket; text copies of nodes never drawn are freed.
void resetDrawList();

// Inspection: the head of a bucket's list (its first item is head->next) and the node count.
const DrawNode* drawBucketHead(int32_t bucket);
int32_t drawNodeCount();
// The TexImage a font draws from (its texture record), or null.
const uint8_t* fontTexImage(const uint8_t* font);

// Points the text code's hooks (engine/font/text_hooks.h) at this draw list and the 2D
// scissor reset; renderer start-up calls it.
void installTextItemHooks();
