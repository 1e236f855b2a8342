#pragma once
// Two-dimensional drawing on the 640 x 480 virtual screen, centred on wider windows: texture
// images, clipped and mirrored images, filled rectangles, the scissor rule and the window
// frames of "inventry.lmp". Positions go to the flat shader as (x - 320, y - 240, 400, 1).
#include <cstdint>

struct DrawNode;

// ceil(window width / window height x 480) in single precision; 640 without a window.
int32_t virtualScreenWidth();

void drawTexture2D(const uint8_t* image, int32_t x, int32_t y, uint32_t colour,
                   uint8_t depthWrite);
void drawClippedSprite(const uint8_t* image, int32_t x, int32_t y, uint32_t colour, int32_t x0,
                       int32_t y0, int32_t x1, int32_t y1, uint8_t flipX, uint8_t flipY,
                       uint8_t depthWrite);
// Alpha 0x80 is opaque.
void drawRect2D(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour,
                uint8_t depthWrite);
void resetClipRect();

// Nine-piece frame from the tiles of lumpName (null: "inventry.lmp"); returns the last node
// queued, null when the lump or a tile is missing.
DrawNode* queueWindowFrame(int32_t x, int32_t y, int32_t width, int32_t height, int32_t bucket,
                           uint32_t colour, const char* lumpName, int32_t noCentre,
                           int32_t noBorder);
// The same over any source of the nine tiles by entry name (null: the tile is left out).
using WindowTileSource = const uint8_t* (*)(void* context, const char* name);
DrawNode* queueWindowFrameFrom(WindowTileSource source, void* context, int32_t x, int32_t y,
                               int32_t width, int32_t height, int32_t bucket, uint32_t colour,
                               int32_t noCentre, int32_t noBorder);
// The frame of width 292 drawn at once.
void drawWindowFrame(int32_t x, int32_t y, int32_t height, uint32_t colour);

struct RenderTargetScale {
    int32_t x, y;
    int32_t reserved[2];
};
RenderTargetScale getRenderTargetScale();

// 1 while frame begin or end executes draw-list buckets.
extern int32_t bucketDrawing;
