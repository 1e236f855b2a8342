// Immediate text: the drawing state and the glyph quads, written as device commands.
#include "engine/flat_colour.h"
#include "engine/font/text_hooks.h"
#include "engine/font/text_state.h"
#include "gfx/device.h"
#include "kot/system/bytes.h"
#include "port/pointer_handle_map.h"

int32_t immediateTextMode = 0;
uint64_t textVertexShader = 0;

namespace textstate {
const uint8_t* font = nullptr;
} // namespace textstate

namespace {

using namespace textstate;

float scaleU = 1.0f, scaleV = 1.0f;
int32_t quadCount = 0;
bool clipSet = false;
bool drawOpen = false; // a primitive was begun by beginTextDraw

constexpr uint32_t kRegisterPosition = 0;
constexpr uint32_t kRegisterTexCoord = 1;
constexpr uint32_t kRegisterColour = 2;
constexpr uint32_t kStageColourOp = 4; // stage states set back to 2 around text
constexpr uint32_t kStageAlphaArg = 3;
constexpr StateValue kTextStageStates[] = {{kStageColourOp, 2}, {kStageAlphaArg, 2}};

// The smallest power of two at or above n, capped at 2^30; n of 1 or less gives 1. Example: a
// width of 200 gives 256, so scaleU becomes 1/256.
int32_t pow2(int32_t n) {
    int32_t p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

GlDevice* device() { return gDevice; }

// Without a device or a window this gives 640, so the clip shift is 0.
int32_t virtualScreenWidth() {
    GlDevice* d = device();
    return d && deviceHasWindow(d) ? getVirtualScreenSize().width : 640;
}

// One glyph's quad with its top-left corner at (x, y) in virtual units.
void emitGlyph(float x, int32_t y, const Glyph& g) {
    // Texel coordinates become 0..1 through the scales that beginTextDraw set. Font units are
    // thirds of a virtual unit, and subtracting 320 and 240 puts the origin at the screen centre.
    // Example: left 30, right 60 at x 100 spans -220 to -210.
    const float u0 = g.left * scaleU, u1 = g.right * scaleU;
    const float v0 = g.top * scaleV, v1 = g.bottom * scaleV;
    const int32_t top = y + g.verticalOffset / 3;
    const float left = x - 320.0f, right = left + (g.right - g.left) / 3.0f;
    const float y0 = float(top - 240), y1 = y0 + (g.bottom - g.top) / 3.0f;
    const float corners[4][4] = {{u0, v0, left, y0}, {u1, v0, right, y0},
                                 {u1, v1, right, y1}, {u0, v1, left, y1}};
    for (const auto& c : corners) {
        // Text counts 0x80 as full: the flat shader doubles its colour.
        setVertexData4f(kRegisterTexCoord, c[0], c[1], kFlatColourDoubled, 1.0f);
        setVertexData4f(kRegisterPosition, c[2], c[3], 400.0f, 1.0f);
    }
    ++quadCount;
}

// Rows outside this range are skipped whole, before any glyph is read.
bool drawableRow(int32_t y) { return y >= -100 && y <= 800; }

} // namespace

const uint8_t* currentTextFont() { return font; }

// Ignored while a primitive is open, so the font cannot change under a draw; a refused font
// becomes null.
void selectTextFont(const uint8_t* newFont) {
    if (!drawOpen) font = fontUsable(newFont) ? newFont : nullptr;
}

int32_t textQuadCount() { return quadCount; }

void beginTextDraw(const uint8_t* newFont, uint32_t colour, uint32_t depthWrite) {
    // The quad count and the open flag are reset even for a null font, so later draws do nothing.
    font = fontUsable(newFont) ? newFont : nullptr;
    quadCount = 0;
    drawOpen = false;
    if (!font) return;
    const uint8_t* texture = fontTexture(font);
    // The texture record starts with int16 width and height.
    scaleU = 1.0f / float(pow2(static_cast<int16_t>(KOT::loadU16LE(texture))));
    scaleV = 1.0f / float(pow2(static_cast<int16_t>(KOT::loadU16LE(texture + 2))));
    GlDevice* d = device();
    if (!d) return;
    if (textVertexShader) setVertexShader(textVertexShader);
    // The texture record's handles, as its fix-up left them, name resource headers; anything
    // else binds nothing.
    auto* header = static_cast<TextureHeader*>(resolveHandle(texture + 8, HandleKind::Texture));
    setTexture(0, header && resourceKind(&header->resource) == kResourceTexture ? header : nullptr);
    // The palette is bound only when its handle is non-zero; otherwise the palette bound before
    // stays.
    if (KOT::loadU32LE(texture + 16)) {
        auto* palette = static_cast<ResourceHeader*>(resolveHandle(texture + 16, HandleKind::Palette));
        setPalette(0, palette && resourceKind(palette) == kResourcePalette ? palette : nullptr);
    }
    // Alpha blending with the GL values for source alpha, one minus source alpha and add.
    recordRenderState(kRsBlendEnable, 1);
    recordRenderState(kRsBlendSrc, 0x302);
    recordRenderState(kRsBlendDst, 0x303);
    recordRenderState(kRsBlendEquation, 0x8006);
    recordRenderState(kRsDepthWrite, depthWrite);
    setTextureStageStates(0, kTextStageStates, 2);
    beginPrimitive(kPrimitiveQuads);
    // Must come before setTextColour, which does nothing while no draw is open.
    drawOpen = true;
    setTextColour(colour);
}

void setTextColour(uint32_t colour) {
    GlDevice* d = device();
    if (!d || !drawOpen) return;
    // Example: 0x80FFFFFF gives 1, 1, 1 and alpha 128/255.
    setVertexData4f(kRegisterColour, float(colour & 0xFF) / 255.0f,
                    float((colour >> 8) & 0xFF) / 255.0f, float((colour >> 16) & 0xFF) / 255.0f,
                    float(colour >> 24) / 255.0f);
}

void setTextClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    GlDevice* d = device();
    if (!d) return;
    // Moves the clip into the centred 640-wide area: a window 854 units wide gives a shift of 107.
    const int32_t shift = (virtualScreenWidth() - 640) / 2;
    setScissorRect(1, left + shift, top, right + shift, bottom);
    clipSet = true;
}

// Ends the primitive, restores the scissor only if a clip was set, then turns blending off and
// depth writes back on.
void endTextDraw() {
    GlDevice* d = device();
    if (!d || !drawOpen) return;
    drawOpen = false;
    endPrimitive();
    if (clipSet) {
        textHooks.resetClipRect();
        clipSet = false;
    }
    recordRenderState(kRsBlendEnable, 0);
    recordRenderState(kRsDepthWrite, 1);
    setTextureStageStates(0, kTextStageStates, 2);
}

void drawText8(int32_t x, int32_t y, const char* text) {
    GlDevice* d = device();
    if (!d || !font || !drawOpen || !text || !drawableRow(y)) return;
    float pen = float(x);
    int32_t previous = -1;
    for (const char* p = text; *p; ++p) {
        const int32_t index = fontMapIndex(font, static_cast<uint8_t>(*p));
        // Unmapped codes move the pen by glyph 0's advance without drawing, and they break the
        // kerning chain.
        if (index <= 0) {
            pen += fontGlyph(font, 0).advance / 3.0f;
            previous = -1;
            continue;
        }
        const Glyph g = fontGlyph(font, index);
        // Kerning counts in full here.
        pen += fontKerning(font, index, previous) / 3.0f;
        emitGlyph(pen, y, g);
        pen += g.advance / 3.0f;
        previous = index;
    }
}

void drawText16(int32_t x, int32_t y, const char16_t* text, int32_t count) {
    GlDevice* d = device();
    if (!d || !font || !drawOpen || !text || !drawableRow(y)) return;
    char16_t copy[kTextCopyUnits];
    // The copy leaves the caller's text unchanged, and the last unit is forced to 0 so the
    // conversion always stops inside the buffer.
    textHooks.expandKeyPrompts(text, copy, kTextCopyUnits);
    copy[kTextCopyUnits - 1] = 0;
    toGlyphCodes16(copy);
    float pen = float(x);
    int32_t previous = -1;
    for (int32_t i = 0; i < count && copy[i]; ++i) {
        // Line breaks are skipped without moving the pen.
        if (isLineBreak(copy[i])) continue;
        const int32_t index = indexOfCode(font, copy[i]);
        const Glyph g = fontGlyph(font, index);
        if (index != 0) {
            // Kerning is halved here by an arithmetic shift, so -3 becomes -2.
            pen += (fontKerning(font, index, previous) >> 1) / 3.0f;
            emitGlyph(pen, y, g);
        }
        pen += g.advance / 3.0f;
        previous = index;
    }
}
