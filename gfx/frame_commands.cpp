// Handlers of the clear, the render-thread callback and the push-buffer replay.
#include "gfx/draw.h"
#include "gfx/executor.h"
#include "gfx/gl.h"
#include "gfx/handlers.h"
#include "gfx/render_states.h"

void clearNow(GlDevice* d, uint32_t flags, uint32_t colour, float depth, uint32_t stencil) {
    // The low byte selects the buffers: 0xF0 colour, 0x01 depth, 0x02 stencil. On a tiled GPU the
    // second byte is merged in too, so flags 0x0100 there clear depth only.
    uint32_t selected = flags & 0xFF;
    if (d->tiledGpu) selected |= (flags >> 8) & 0xFF;
    if (selected == 0) return;
    GlStateCache& c = d->cache;
    GLbitfield mask = 0;
    // The write masks are judged by what OpenGL holds (the cache), then put back.
    uint32_t restoreKey = 0xFF;
    bool restoreDepthWrite = false;
    bool restoreStencilMask = false;
    if (selected & 0xF0) {
        if (colour != d->clearColourCache) {
            // k is 1/255. The word unpacks as ARGB bytes, so 0x80FF0000 gives red 1.0 and alpha
            // about 0.502.
            constexpr float k = 0.003921569f;
            glClearColor(float((colour >> 16) & 0xFF) * k, float((colour >> 8) & 0xFF) * k,
                         float(colour & 0xFF) * k, float(colour >> 24) * k);
            d->clearColourCache = colour;
        }
        // glClear honours the colour write mask, so all four channels are opened for the clear and
        // the previous key is put back afterwards.
        if (c.colourWriteKey != 0xF) {
            restoreKey = c.colourWriteKey;
            setColourWriteKeyCached(c, 0xF);
        }
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (selected & 0x01) {
        if (depth != d->clearDepthCache) {
            glClearDepth(depth);
            d->clearDepthCache = depth;
        }
        if (!c.depthWrite) {
            restoreDepthWrite = true;
            setDepthWriteCached(c, 1);
        }
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (selected & 0x02) {
        if (stencil != d->clearStencilCache) {
            glClearStencil(GLint(stencil));
            d->clearStencilCache = stencil;
        }
        // The stencil mask is judged by the render-state shadow rather than the cache, and is
        // restored from that same shadow word.
        if (d->renderStateShadow[kRsStencilWriteMask] != 0xFFFFFFFFu) {
            restoreStencilMask = true;
            glStencilMask(0xFFFFFFFFu);
        }
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    glClear(mask);
    if (restoreKey != 0xFF) setColourWriteKeyCached(c, restoreKey);
    if (restoreDepthWrite) setDepthWriteCached(c, 0);
    if (restoreStencilMask) glStencilMask(d->renderStateShadow[kRsStencilWriteMask]);
}

void handleClear(GlDevice* d) {
    // Every field is taken in payload order, the unused ones too, so that the read cursor reaches
    // the words that follow.
    takeWord(d->ring);          // rectangle count: ignored
    takePointer<void>(d->ring); // rectangles: ignored
    const uint32_t flags = takeWord(d->ring);
    const uint32_t colour = takeWord(d->ring);
    const float depth = takeFloat(d->ring);
    const uint32_t stencil = takeWord(d->ring);
    clearNow(d, flags, colour, depth, stencil);
}

void handleCallback(GlDevice* d) {
    takeWord(d->ring); // flags: not used
    auto function = reinterpret_cast<RenderThreadFunction>(takePointer<void>(d->ring));
    void* data = takePointer<void>(d->ring);
    // A null function is skipped. Its pointer and data were taken from the ring all the same.
    if (function) function(data);
}

void handlePushBuffer(GlDevice* d) {
    CommandRing& r = d->ring;
    const uint32_t n = takeWord(r);
    const uint32_t* words = r.readCursor;
    const uint32_t* end = currentCommandEnd(d);
    // The payload must hold the n method words plus two more words for the end pointer; for n = 3,
    // five words are needed. The first test keeps the subtraction from wrapping.
    if (n > uint32_t(end - words) || uint32_t(end - words) - n < 2) {
        abandonCommand(d, kFaultShortPayload, "command payload fits its layout");
        return;
    }
    r.readCursor += n;
    const uint32_t* last = takePointer<const uint32_t>(r);
    // The end pointer is consumed even for an empty buffer, so the cursor still ends past the
    // command.
    if (n == 0) return;
    // The end address must lie within the command's own method words.
    if (last < words || last > words + n) {
        reportCommandFault(d, kFaultPushBufferEnd, "push-buffer end inside its command");
        return;
    }
    replayPushBuffer(d, words, last);
}

void replayPushBuffer(GlDevice* d, const uint32_t* p, const uint32_t* end) {
    int32_t reg = 0;
    uint32_t primitive = 0;
    while (p < end) {
        const uint32_t h = *p++;
        // The low 13 bits give the method and the upper 19 bits the word count; header 0x8B80 is
        // method 0xB80 with 4 words.
        const uint32_t method = h & 0x1FFF;
        const uint32_t count = h >> 13;
        // A zero method or a zero count ends the replay quietly.
        if (method == 0 || count == 0) return;
        // The count is checked against the remaining words before any data word is read.
        if (count > uint32_t(end - p)) {
            reportCommandFault(d, kFaultPushBufferEnd, "push-buffer method inside its command");
            return;
        }
        const uint32_t* data = p;
        p += count;
        switch (method) {
        case 0xB80:
            // Four words make one register, and leftover words are dropped: six words load one
            // register. Advancing reg lets consecutive loads fill consecutive registers. A failed
            // store stops the whole replay.
            if (!storeVertexShaderConstants(d, reg, data, int32_t(count / 4))) return;
            reg += int32_t(count / 4);
            break;
        case 0x100D:
            return;
        case 0x17FC:
            primitive = data[0];
            // A zero primitive ends the replay.
            if (primitive == 0) return;
            break;
        case 0x1818: {
            const uint32_t stride = d->streams[0].stride;
            if (stride == 0) {
                reportCommandFault(d, kFaultPushBufferStride, "stream 0 stride for inline vertices");
                return;
            }
            // The vertex count is payload bytes divided by the stride: 12 words with stride 16
            // give 3 vertices.
            drawInlineVertices(d, primitive, count * 4 / stride, data, stride);
            break;
        }
        case 0x1EA4:
            // The load base is the global constantLoadBase plus the method's value. Methods not
            // listed are skipped together with their words.
            reg = constantLoadBase + int32_t(data[0]);
            break;
        default:
            break;
        }
    }
}
