/*
 * Draws two-dimensional images, filled rectangles and window frames on a 640 x 480 game screen
 * that is centred in wider windows. Each immediate draw sets blending and depth writing, binds the
 * image to stage 0, writes one quad, then turns blending off and restores depth writing to 1.
 * Clipped draws turn game coordinates into window coordinates for the scissor and then restore it
 * through resetClipRect. While the shop runs, that reset narrows the scissor unless bucketDrawing
 * is set. A window frame is either queued as draw-list nodes fetched by tile name or drawn at once
 * from "inventry.lmp".
 */
#include "render/draw2d.h"

#include "engine/lumps/lump_manager.h"
#include "gfx/device.h"
#include "play/shop_state.h"
#include "play/player_count.h"
#include "port/pointer_handle_map.h"
#include "port/window/platform_window.h"
#include "render/draw_list.h"
#include "render/render_commands.h"
#include "render/renderer.h"
#include "render/tex_image.h"
#include "play/story_flags.h"

#include <algorithm>
#include <cmath>

// Read by resetClipRect: while it is nonzero, the shop layout is ignored and the full window is
// used.
int32_t bucketDrawing = 0;

namespace {

// Texture-stage state ids and the filter value that kLinearFilters writes for stage 0.
constexpr uint32_t kStageMinFilter = 4, kStageMagFilter = 3, kFilterLinear = 2;

// Half the extra width of a wide window: game x = 0 lies this far from its left edge.
int32_t sideMargin() { return (virtualScreenWidth() - 640) / 2; }

// Only a fixed-up image with a texture holds a handle at 8 (otherwise a data offset, which
// may happen to name another registered object); and only a texture header is taken.
const void* textureObject(const uint8_t* image) {
    if (!image || !gDevice || !(texFlags(image) & kTexHasTexture)) return nullptr;
    const bool streamed = texFlags(image) & kTexStreamed;
    if (!streamed && texWord(image, kTexMarker) == 0) return nullptr;
    const auto* header = static_cast<const ResourceHeader*>(
        resolveHandle(image + (streamed ? kTexStreamTexture : kTexData), HandleKind::Texture));
    if (!header || resourceKind(header) != kResourceTexture) return nullptr;
    return deviceObjectOf(gDevice, resourceHandle(header));
}

const ResourceHeader* paletteOf(const uint8_t* image) {
    return static_cast<const ResourceHeader*>(resolveHandle(image + kTexPalette, HandleKind::Palette));
}

// Turns blending on with fixed source, destination and equation words; every caller turns it off
// again after its quad.
void blendOn() {
    writeRenderState(kRsBlendEnable, 1);
    writeRenderState(kRsBlendSrc, 0x302);
    writeRenderState(kRsBlendDst, 0x303);
    writeRenderState(kRsBlendEquation, 0x8006);
}

constexpr StateValue kLinearFilters[] = {{kStageMinFilter, kFilterLinear},
                                         {kStageMagFilter, kFilterLinear}};

void linearFilters() { setTextureStageStates(0, kLinearFilters, 2); }

// The image on stage 0 with linear filters.
void bindImage(const uint8_t* image) {
    writeVertexShader(flatShader);
    writeStageImageAndStates(0, textureObject(image), paletteOf(image), kLinearFilters, 2);
}

// Extracts one 8-bit channel as a float: shift 16 of 0x80FF0000 gives 255.
float byteOf(uint32_t colour, int shift) { return float((colour >> shift) & 0xFF); }

void spriteColour(uint32_t colour) {
    writeVertexData(2, byteOf(colour, 0) / 255.0f, byteOf(colour, 8) / 255.0f,
                    byteOf(colour, 16) / 255.0f, byteOf(colour, 24) / 255.0f);
}

// Writes the texture coordinate slot before the position slot; x 320, y 240 lands on position (0,
// 0).
void vertex(float u, float v, int32_t x, int32_t y) {
    writeVertexData(1, u, v, kFlatColourDoubled, 1.0f); // sprites count 0x80 as full
    writeVertexData(0, float(x - 320), float(y - 240), 400.0f, 1.0f);
}

void quad(int32_t x, int32_t y, int32_t w, int32_t h, float u0, float v0, float u1, float v1) {
    vertex(u0, v0, x, y);
    vertex(u1, v0, x + w, y);
    vertex(u1, v1, x + w, y + h);
    vertex(u0, v1, x, y + h);
}

// Images sit in power-of-two textures: a width of 100 is stored in 128 texels, giving 0.78125, so
// only the used part is sampled.
float uMaxOf(const uint8_t* image) {
    const int32_t w = texWidth(image);
    return float(w) / float(pow2Ceil(w));
}
float vMaxOf(const uint8_t* image) {
    const int32_t h = texHeight(image);
    return float(h) / float(pow2Ceil(h));
}

} // namespace

int32_t virtualScreenWidth() {
    const PlatformWindow* w = PlatformWindow::s_pInstance;
    if (!w || w->windowHeight <= 0 || w->windowWidth <= 0) return 640;
    // For a 1920 x 1080 window, 1920 / 1080 x 480 is about 853.33, which rounds up to 854.
    return int32_t(std::ceil(float(w->windowWidth) / float(w->windowHeight) * 480.0f));
}

void drawTexture2D(const uint8_t* image, int32_t x, int32_t y, uint32_t colour,
                   uint8_t depthWrite) {
    // A null image, or one without a texture, draws nothing.
    if (!image || !(texFlags(image) & kTexHasTexture)) return;
    const bool blended = texFlags(image) & kTexBlended;
    if (blended) blendOn();
    writeRenderState(kRsDepthWrite, depthWrite);
    bindImage(image);
    writeBegin(kPrimQuads);
    spriteColour(colour);
    quad(x, y, texWidth(image), texHeight(image), 0.0f, 0.0f, uMaxOf(image), vMaxOf(image));
    writeEnd();
    linearFilters();
    if (blended) writeRenderState(kRsBlendEnable, 0);
    // Depth writing always returns to 1, whatever was requested, so later draws start from the
    // default.
    writeRenderState(kRsDepthWrite, 1);
}

void drawClippedSprite(const uint8_t* image, int32_t x, int32_t y, uint32_t colour, int32_t x0,
                       int32_t y0, int32_t x1, int32_t y1, uint8_t flipX, uint8_t flipY,
                       uint8_t depthWrite) {
    if (!image || !(texFlags(image) & kTexHasTexture)) return;
    // Clamps the clip box to the visible window: at width 854 the margin is 107, so x runs from
    // -107 to 746. The y range is moved up by twice letterboxExtra and kept within 0 to 479.
    const int32_t margin = sideMargin();
    x0 = std::max(x0, -margin);
    x1 = std::min(x1, margin + 639);
    y0 = std::max(y0 - 2 * letterboxExtra, 0);
    y1 = std::min(y1 - 2 * letterboxExtra, 479);
    // An empty or inverted clip box draws nothing and leaves all state untouched.
    if (x0 >= x1 || y0 >= y1) return;
    const bool blended = texFlags(image) & kTexBlended;
    if (blended) blendOn();
    writeRenderState(kRsDepthWrite, depthWrite);
    // Adds the margin back for window coordinates: a game x0 of -107 becomes scissor x 0.
    const int32_t rect[4] = {x0 + margin, y0, x1 + margin, y1};
    writeScissor(rect);
    bindImage(image);
    const float um = uMaxOf(image), vm = vMaxOf(image);
    writeBegin(kPrimQuads);
    spriteColour(colour);
    // Mirroring swaps the ends of a texture range: flipX runs u from the used maximum down to 0.
    quad(x, y, texWidth(image), texHeight(image), flipX ? um : 0.0f, flipY ? vm : 0.0f,
         flipX ? 0.0f : um, flipY ? 0.0f : vm);
    writeEnd();
    linearFilters();
    if (blended) writeRenderState(kRsBlendEnable, 0);
    // Puts back the usual scissor, including the shop's half-screen rule.
    resetClipRect();
    writeRenderState(kRsDepthWrite, 1);
}

void drawRect2D(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour,
                uint8_t depthWrite) {
    // Rectangles use the untextured pixel shader and an empty stage 0; the normal shader is set
    // again at the end.
    writePixelShader(pixelShaderRecord(notexturePixelShader));
    blendOn();
    writeRenderState(kRsDepthWrite, depthWrite);
    writeVertexShader(flatShader);
    writeStageTexture(0, nullptr);
    writeBegin(kPrimQuads);
    // Alpha is divided by 128 rather than 255, so 0x80 gives 1.0 and 0xFF gives about 1.99.
    writeVertexData(2, byteOf(colour, 0) / 255.0f, byteOf(colour, 8) / 255.0f,
                    byteOf(colour, 16) / 255.0f, byteOf(colour, 24) / 128.0f);
    const int32_t xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    for (int i = 0; i < 4; ++i)
        writeVertexData(0, float(xs[i] - 320), float(ys[i] - 240), 400.0f, 1.0f);
    writeEnd();
    writeRenderState(kRsBlendEnable, 0);
    writeRenderState(kRsDepthWrite, 1);
    writePixelShader(pixelShaderRecord(normalPixelShader));
}

void resetClipRect() {
    const int32_t w = virtualScreenWidth();
    int32_t rect[4] = {0, 0, w, 480};
    // During the shop, outside bucket drawing, the scissor starts at margin + 320, the right half
    // of the game screen; with two players, layout 0 uses the left 320 columns instead.
    if (shopRunning && !bucketDrawing) {
        rect[0] = (w - 640) / 2 + 320;
        if (playerCount == 2) {
            if (shopLayout == 2) {
                rect[0] = 638;
                rect[1] = 479;
                rect[2] = w;
                rect[3] = 480;
            } else if (shopLayout == 0) {
                rect[0] = 0;
                rect[1] = 0;
                rect[2] = 320;
                rect[3] = 480;
            }
        }
    }
    writeScissor(rect);
}

namespace {

// Queues frame tiles with one source, bucket and colour, and remembers the newest node it queued.
struct FrameQueue {
    WindowTileSource source;
    void* context;
    int32_t bucket;
    uint32_t colour;
    DrawNode* last = nullptr;

    const uint8_t* tile(const char* name) const { return source(context, name); }
    void sprite(const char* name, int32_t x, int32_t y) {
        const uint8_t* t = tile(name);
        if (!t) return; // a missing tile leaves a gap
        // A refused node keeps last at the node queued before it.
        if (DrawNode* n = queueSprite(t, x, y, bucket, 0, colour)) last = n;
    }
    void clipped(const char* name, int32_t x, int32_t y, int32_t x0, int32_t y0, int32_t x1,
                 int32_t y1) {
        const uint8_t* t = tile(name);
        if (!t) return;
        if (DrawNode* n = queueSpriteClipped(t, x, y, bucket, 0, colour, x0, y0, x1, y1, 0, 0))
            last = n;
    }
};


// Adapts a lump to the tile-source signature: an entry missing from the lump yields null.
const uint8_t* lumpTile(void* lump, const char* name) {
    LumpEntry e = findLumpEntry(static_cast<uint8_t*>(lump), name);
    return e ? e.data() : nullptr;
}

} // namespace

DrawNode* queueWindowFrame(int32_t x, int32_t y, int32_t width, int32_t height, int32_t bucket,
                           uint32_t colour, const char* lumpName, int32_t noCentre,
                           int32_t noBorder) {
    uint8_t* lump = requireLump(lumpName ? lumpName : "inventry.lmp");
    // Without the lump, nothing is queued and null is returned.
    if (!lump) return nullptr;
    return queueWindowFrameFrom(lumpTile, lump, x, y, width, height, bucket, colour, noCentre,
                                noBorder);
}

DrawNode* queueWindowFrameFrom(WindowTileSource source, void* context, int32_t x, int32_t y,
                               int32_t width, int32_t height, int32_t bucket, uint32_t colour,
                               int32_t noCentre, int32_t noBorder) {
    FrameQueue q{source, context, bucket, colour};
    // Corners are clipped to the top or bottom half of the frame, so on a short frame they meet at
    // the middle without overlapping.
    if (!noBorder) {
        const int32_t mid = y + height / 2;
        q.clipped("tiletopleft.tex", x - 3, y - 3, 0, 0, 640, mid);
        q.clipped("tiletopright.tex", x + width - 29, y - 3, 0, 0, 640, mid);
        q.clipped("tilebotleft.tex", x - 3, y + height - 29, 0, mid, 640, 640);
        q.clipped("tilebotright.tex", x + width - 29, y + height - 29, 0, mid, 640, 640);
        // Edges start 29 past the corner and step by 32: at width 200 the offsets 0, 32, 64, 96
        // and 128 (all below 142) give five pieces.
        for (int32_t off = 0; off < width - 58; off += 32) {
            q.sprite("tiletop.tex", x + 29 + off, y - 3);
            q.sprite("tilebot.tex", x + 29 + off, y + height - 29);
        }
        for (int32_t off = 0; off < height - 58; off += 32) {
            q.sprite("tileleft.tex", x - 3, y + 29 + off);
            q.sprite("tileright.tex", x + width - 29, y + 29 + off);
        }
    }
    // The centre is queued up to four times, shifted by 320 and by 224 and each clipped to the
    // frame; a larger frame gets no further copies.
    if (!noCentre) {
        const int32_t cx1 = x + width, cy1 = y + height;
        q.clipped("tilecenter.tex", x, y, x, y, cx1, cy1);
        if (height > 224) q.clipped("tilecenter.tex", x, y + 224, x, y, cx1, cy1);
        if (width > 320) {
            q.clipped("tilecenter.tex", x + 320, y, x, y, cx1, cy1);
            if (height > 224) q.clipped("tilecenter.tex", x + 320, y + 224, x, y, cx1, cy1);
        }
    }
    // Null when every tile was missing or refused.
    return q.last;
}

void drawWindowFrame(int32_t x, int32_t y, int32_t height, uint32_t colour) {
    uint8_t* lump = requireLump("inventry.lmp");
    if (!lump) return;
    auto tile = [&](const char* name) -> const uint8_t* {
        LumpEntry e = findLumpEntry(lump, name);
        return e ? e.data() : nullptr;
    };
    // Depth written: the stage hero drawn after the frame stays behind it, and the texts queued
    // onto it pass the device's less-or-equal test at the same depth.
    constexpr int32_t width = 292;
    // The fixed width of 292 puts the right pieces at x + 263, which is 292 - 29, and the top and
    // bottom loop runs while off is below 234, which is 292 - 58.
    const int32_t mid = y + height / 2;
    drawClippedSprite(tile("tilecenter.tex"), x, y, colour, x, y, x + width, y + height, 0, 0, 1);
    drawClippedSprite(tile("tiletopleft.tex"), x - 3, y - 3, colour, 0, 0, 640, mid, 0, 0, 1);
    drawClippedSprite(tile("tiletopright.tex"), x + 263, y - 3, colour, 0, 0, 640, mid, 0, 0, 1);
    drawClippedSprite(tile("tilebotleft.tex"), x - 3, y + height - 29, colour, 0, mid, 640, 640,
                      0, 0, 1);
    drawClippedSprite(tile("tilebotright.tex"), x + 263, y + height - 29, colour, 0, mid, 640,
                      640, 0, 0, 1);
    for (int32_t off = 0; off < 234; off += 32) {
        drawTexture2D(tile("tiletop.tex"), x + 29 + off, y - 3, colour, 1);
        drawTexture2D(tile("tilebot.tex"), x + 29 + off, y + height - 29, colour, 1);
    }
    if (height >= 59)
        for (int32_t off = 0; off < height - 58; off += 32) {
            drawTexture2D(tile("tileleft.tex"), x - 3, y + 29 + off, colour, 1);
            drawTexture2D(tile("tileright.tex"), x + 263, y + 29 + off, colour, 1);
        }
}

RenderTargetScale getRenderTargetScale() {
    RenderTargetScale s{};
    // Without a device window, the scale is the computed virtual width by 480; otherwise it is the
    // device's virtual screen size.
    if (!gDevice || !deviceHasWindow(gDevice)) {
        s.x = virtualScreenWidth();
        s.y = 480;
        return s;
    }
    const VirtualScreenSize v = getVirtualScreenSize();
    s.x = v.width;
    s.y = v.height;
    return s;
}
