/*
 * Maps each colour and depth header pair to an OpenGL framebuffer, cached in FramebufferCache:
 * hash buckets of key-sorted lists, keyed by a Cantor pairing of the two header addresses.
 * bindRenderTargets looks the pair up, or makes, attaches and first-clears a framebuffer. It then
 * refreshes the target description and resets the viewport when the size or window-ness changed.
 * Viewports and scissors are scaled by the header's window scale pair. Caller-side functions post
 * commands that the handlers at the end decode on the render thread.
 */
#include "gfx/render_target.h"

#include "gfx/command_opcode.h"
#include "gfx/executor.h"
#include "gfx/gl.h"
#include "gfx/gl_device.h"
#include "gfx/render_states.h"
#include "gfx/texture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// The cache starts with eight buckets. framebufferBucket masks with bucketCount() - 1, which keeps
// the count a power of two.
FramebufferCache::FramebufferCache() : buckets_(8, nullptr) {}

FramebufferCache::~FramebufferCache() {
    for (FramebufferEntry* head : buckets_) {
        while (head) {
            FramebufferEntry* next = head->next;
            delete head;
            head = next;
        }
    }
}

FramebufferEntry* FramebufferCache::find(uint64_t key) const {
    // Each bucket list is sorted by ascending key, so the walk stops at the first larger key.
    for (FramebufferEntry* e = buckets_[framebufferBucket(key, bucketCount() - 1)]; e; e = e->next) {
        if (e->key == key) return e;
        if (e->key > key) break;
    }
    return nullptr;
}

FramebufferEntry* FramebufferCache::insert(uint64_t key, uint32_t framebuffer,
                                           DeviceObject* colour, DeviceObject* depth) {
    // Growth is triggered when the new entry would exceed two per bucket. For example, the 17th
    // entry in 8 buckets doubles them to 16 first.
    if (count_ + 1 > 2 * bucketCount()) grow();
    auto* entry = new FramebufferEntry{key, framebuffer, colour, depth, nullptr};
    FramebufferEntry** at = &buckets_[framebufferBucket(key, bucketCount() - 1)];
    while (*at && (*at)->key < key) at = &(*at)->next;
    entry->next = *at;
    *at = entry;
    ++count_;
    return entry;
}

void FramebufferCache::grow() {
    // The new, doubled vector is swapped in, and every entry of the old buckets is relinked in
    // sorted order. count_ is rebuilt while relinking.
    std::vector<FramebufferEntry*> old(bucketCount() * 2, nullptr);
    old.swap(buckets_);
    count_ = 0;
    for (FramebufferEntry* head : old) {
        while (head) {
            FramebufferEntry* next = head->next;
            FramebufferEntry** at = &buckets_[framebufferBucket(head->key, bucketCount() - 1)];
            while (*at && (*at)->key < head->key) at = &(*at)->next;
            head->next = *at;
            *at = head;
            ++count_;
            head = next;
        }
    }
}

// Every bucket is scanned, and the first entry that has the object as colour or depth is returned.
FramebufferEntry* FramebufferCache::findUsing(const DeviceObject* object) const {
    for (FramebufferEntry* head : buckets_)
        for (FramebufferEntry* e = head; e; e = e->next)
            if (e->colour == object || e->depth == object) return e;
    return nullptr;
}

// except lets a caller leave out one entry. bindRenderTargets passes null, and because it asks
// before inserting, the new entry is never counted.
bool FramebufferCache::usesColour(const DeviceObject* object, const FramebufferEntry* except) const {
    for (FramebufferEntry* head : buckets_)
        for (FramebufferEntry* e = head; e; e = e->next)
            if (e != except && e->colour == object) return true;
    return false;
}

bool FramebufferCache::usesDepth(const DeviceObject* object, const FramebufferEntry* except) const {
    for (FramebufferEntry* head : buckets_)
        for (FramebufferEntry* e = head; e; e = e->next)
            if (e != except && e->depth == object) return true;
    return false;
}

void FramebufferCache::remove(FramebufferEntry* entry) {
    FramebufferEntry** at = &buckets_[framebufferBucket(entry->key, bucketCount() - 1)];
    while (*at && *at != entry) at = &(*at)->next;
    // An entry that is not in its bucket is left alone.
    if (!*at) return;
    *at = entry->next;
    delete entry;
    --count_;
}

// This is the Cantor pairing of the two addresses, so swapped pairs get different keys. For
// example, colour 2 with depth 3 gives s = 5, half = 15 and key 18, while colour 3 with depth 2
// gives 17.
uint64_t framebufferPairKey(const TextureHeader* colour, const TextureHeader* depth) {
    const uint64_t c = uint64_t(reinterpret_cast<uintptr_t>(colour));
    const uint64_t d = uint64_t(reinterpret_cast<uintptr_t>(depth));
    const uint64_t s = c + d;
    // s (s + 1) / 2 modulo 2^64: halve the even factor first.
    const uint64_t half = (s & 1) ? s * ((s + 1) / 2) : (s / 2) * (s + 1);
    return half + d;
}

// Only the key's low 32 bits are used. They are XORed with a fixed mask and cut to 31 bits. Then
// 16807 * x is reduced modulo 0x7FFFFFFF using the 127773 and 2836 split, and the mask picks the
// bucket. For example, x = 1 gives 16807, which is bucket 7 of 8.
uint32_t framebufferBucket(uint64_t key, uint32_t mask) {
    const int64_t x = int64_t((uint32_t(key) ^ 0xDEADBEEFu) & 0x7FFFFFFFu);
    int64_t t = 16807 * (x % 127773) - 2836 * (x / 127773);
    if (t < 0) t += 0x7FFFFFFF;
    return uint32_t(t) & mask;
}

// kHeaderScaleA is tested first. A header with neither bit, or no header at all, has no scale.
const float* surfaceScale(const GlDevice* d, const TextureHeader* h) {
    if (!h) return nullptr;
    const uint32_t word = resourceWord(&h->resource);
    if (word & kHeaderScaleA) return d->targetScaleA;
    if (word & kHeaderScaleB) return d->targetScaleB;
    return nullptr;
}

namespace {

DeviceObject* objectOf(GlDevice* d, TextureHeader* surface) {
    return surface ? static_cast<DeviceObject*>(deviceObjectOf(d, resourceHandle(&surface->resource)))
                   : nullptr;
}

// The OpenGL texture behind a surface: the device texture of the header it belongs to.
const DeviceTexture* textureBehind(GlDevice* d, const DeviceObject* surface) {
    // This resolves the surface's owning header. An owner that is itself a surface proxy has no
    // texture of its own.
    if (!surface || !surface->header) return nullptr;
    auto* owner = static_cast<DeviceObject*>(deviceObjectOf(d, resourceHandle(&surface->header->resource)));
    if (!owner || owner->surfaceProxy) return nullptr;
    return static_cast<const DeviceTexture*>(owner);
}

void attachColour(GlDevice* d, TextureHeader* colour, DeviceSurface* object) {
    const DeviceTexture* texture = textureBehind(d, object);
    // The texture is attached only for a surface without a renderbuffer that is not the window
    // surface and has a texture behind it. Otherwise the renderbuffer is attached, where 0 means
    // none for a null object. A non-zero sampleCount selects the multisample target.
    if (object && !object->renderbuffer && colour != &d->windowColourSurface && texture) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                               texture->sampleCount ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D,
                               texture->glName, 0);
    } else {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  object ? object->renderbuffer : 0);
    }
}

void attachDepth(GlDevice* d, TextureHeader* depth, DeviceSurface* object) {
    // The format code is bits 8 to 15 of the header's format. Codes 0x2A and 0x2E also get a
    // stencil attachment.
    const uint32_t format = (depth->format >> 8) & 0xFF;
    const bool withStencil = format == 0x2A || format == 0x2E;
    const DeviceTexture* texture = textureBehind(d, object);
    if (object && !object->renderbuffer && depth != &d->windowDepthSurface && texture) {
        const uint32_t target = texture->sampleCount ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, target, texture->glName, 0);
        if (withStencil) {
            // A separate stencil renderbuffer is preferred. Without one, the depth texture is
            // attached as stencil as well.
            if (object->stencilRenderbuffer)
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                          object->stencilRenderbuffer);
            else
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, target,
                                       texture->glName, 0);
        }
    } else {
        const uint32_t rb = object ? object->renderbuffer : 0;
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb);
        if (withStencil)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      object && object->stencilRenderbuffer
                                          ? object->stencilRenderbuffer
                                          : rb);
    }
}

void describeTarget(GlDevice* d, TextureHeader* surface) {
    TargetDescription& t = d->target;
    uint32_t width = 1, height = 1;
    // A null surface is described as 1 x 1.
    if (surface) textureSize(surface, width, height);
    t.width = width;
    t.height = height;
    // This is the offset and scale from pixels to clip space. For example, 640 x 480 gives -320,
    // -240, 1/320 and -1/240.
    float* c = d->screenConstant;
    c[0] = -float(width) / 2;
    c[1] = -float(height) / 2;
    c[2] = 1.0f / (float(width) / 2);
    c[3] = -1.0f / (float(height) / 2);
    d->viewportRecord = {0, 0, int32_t(width), int32_t(height), 0.0f, 1.0f};
    const float* scale = surfaceScale(d, surface);
    float* s = d->renderTargetScale;
    s[0] = scale ? scale[0] : 1.0f;
    s[1] = scale ? scale[1] : 1.0f;
    // s[2] and s[3] hold the smaller and larger of the two scales.
    s[2] = s[0] < s[1] ? s[0] : s[1];
    s[3] = s[0] > s[1] ? s[0] : s[1];
    // Both stamps get the same new stamp value.
    d->screenConstantStamp = d->renderTargetScaleStamp = bumpChangeStamp(d);
}

} // namespace

void bindRenderTargets(GlDevice* d, TextureHeader* colour, TextureHeader* depth) {
    d->currentDepth = depth;
    const bool wasWindow = d->currentColour == &d->windowColourSurface;
    d->currentColour = colour;

    const uint64_t key = framebufferPairKey(colour, depth);
    FramebufferEntry* entry = d->framebufferCache.find(key);
    if (entry) {
        // Binding the current pair again returns here, before describeTarget and the scissor reset
        // below.
        if (entry == d->currentFramebuffer) return;
        d->currentFramebuffer = entry;
        glBindFramebuffer(GL_FRAMEBUFFER, entry->framebuffer);
    } else {
        GLuint name = 0;
        glGenFramebuffers(1, &name);
        glBindFramebuffer(GL_FRAMEBUFFER, name);
        auto* colourObject = static_cast<DeviceSurface*>(objectOf(d, colour));
        auto* depthObject = static_cast<DeviceSurface*>(objectOf(d, depth));
        uint32_t clearMask = 0;
        // A depth-only framebuffer has no colour buffer to draw or read.
        if (!colour) {
            glDrawBuffer(GL_NONE);
            glReadBuffer(GL_NONE);
        } else {
            attachColour(d, colour, colourObject);
            // A colour object that no cached framebuffer uses yet is cleared on its first bind
            // (mask 0xF0).
            if (!d->framebufferCache.usesColour(colourObject, nullptr)) clearMask |= 0xF0;
        }
        if (depth) {
            attachDepth(d, depth, depthObject);
            const uint32_t format = (depth->format >> 8) & 0xFF;
            if (!d->framebufferCache.usesDepth(depthObject, nullptr))
                clearMask |= (format == 0x2A || format == 0x2E) ? 3 : 1;
        }
        if (clearMask) {
            // A scissor left on from the last target must not clip the first clear.
            clearCap(d->cache, GL_SCISSOR_TEST);
            // The first clear uses colour 0xFF000000, depth 1.0 and stencil 0.
            clearNow(d, clearMask, 0xFF000000u, 1.0f, 0);
        }
        entry = d->framebufferCache.insert(key, name, colourObject, depthObject);
        d->currentFramebuffer = entry;
    }

    const uint32_t oldSizeWord = d->target.sizeWord;
    // Without a colour target, the depth surface gives the size.
    describeTarget(d, colour ? colour : depth);
    TargetDescription& t = d->target;
    // Width and height are packed into one word. For example, 640 x 480 gives 0x028001E0.
    t.sizeWord = t.width << 16 | (t.height & 0xFFFF);
    const bool isWindow = colour == &d->windowColourSurface;
    // The viewport is reset to the whole scaled target only when the size or window-ness changed.
    if (t.sizeWord != oldSizeWord || isWindow != wasWindow) {
        setViewportCached(d->cache, 0, 0, int32_t(float(t.width) * d->renderTargetScale[0]),
                          int32_t(float(t.height) * d->renderTargetScale[1]));
        bumpChangeStamp(d);
    }
    // A new target starts with no scissor.
    clearCap(d->cache, GL_SCISSOR_TEST);
}

void enterWindowFramebuffer(GlDevice* d) {
    // The window framebuffer is filed under the window surfaces' pair key. It is made current only
    // when that pair is the one bound.
    FramebufferEntry* entry = d->framebufferCache.insert(
        framebufferPairKey(&d->windowColourSurface, &d->windowDepthSurface), d->windowFramebuffer,
        &d->windowColourObject, &d->windowDepthObject);
    if (d->currentColour == &d->windowColourSurface && d->currentDepth == &d->windowDepthSurface)
        d->currentFramebuffer = entry;
}

void dropFramebuffersOf(GlDevice* d, const DeviceObject* object) {
    if (!object) return;
    // The search repeats until no entry uses the object, since one object can sit in several
    // framebuffers.
    while (FramebufferEntry* e = d->framebufferCache.findUsing(object)) {
        // The window framebuffer's name is kept and only its cache entry goes.
        if (e->framebuffer != d->windowFramebuffer) {
            GLuint name = e->framebuffer;
            glDeleteFramebuffers(1, &name);
        }
        if (d->currentFramebuffer == e) d->currentFramebuffer = nullptr;
        d->framebufferCache.remove(e);
    }
}

void forgetCurrentFramebuffer(void* device) {
    // With no current entry, the next bindRenderTargets binds its framebuffer even when the pair
    // is unchanged.
    static_cast<GlDevice*>(device)->currentFramebuffer = nullptr;
}

void setViewport(GlDevice* d, const ViewportRecord& v) {
    // The record keeps the unscaled values the caller gave.
    d->viewportRecord = v;
    int32_t x = v.x, y = v.y, w = v.width, h = v.height;
    const float* scale = surfaceScale(d, d->currentColour ? d->currentColour : d->currentDepth);
    // For example, at scale 2, (10, 20, 100, 50) becomes (20, 40, 200, 100).
    if (scale) {
        x = int32_t(float(x) * scale[0]);
        y = int32_t(float(y) * scale[1]);
        w = int32_t(float(w) * scale[0]);
        h = int32_t(float(h) * scale[1]);
    }
    setViewportCached(d->cache, x, y, w, h);
    setDepthRange(d->cache, v.nearZ, v.farZ);
}

void setScissor(GlDevice* d, uint32_t enable, const int32_t r[4]) {
    GlStateCache& c = d->cache;
    if (!enable) {
        clearCap(c, GL_SCISSOR_TEST);
        // The cached box is zeroed when the scissor is turned off.
        for (int32_t& v : c.scissor) v = 0;
        return;
    }
    // The rectangle is left, top, right, bottom in target pixels, turned into a bottom-up box. For
    // example, at height 480, (10, 20, 110, 70) gives x 10, y 410, w 100 and h 50.
    int32_t x = r[0], y = int32_t(d->target.height) - r[3], w = r[2] - r[0], h = r[3] - r[1];
    const float* scale = surfaceScale(d, d->currentColour ? d->currentColour : d->currentDepth);
    if (scale) {
        // The origin is floored and the size rounded up, so the scaled box covers the whole
        // unscaled one.
        x = int32_t(std::floor(float(x) * scale[0]));
        y = int32_t(std::floor(float(y) * scale[1]));
        w = int32_t(std::ceil(float(w) * scale[0]));
        h = int32_t(std::ceil(float(h) * scale[1]));
    }
    // An inverted rectangle clips everything: OpenGL refuses a negative size and would keep
    // clipping to the box it held before. Counted: a screen that sends one has drawn what it
    // meant to leave out (the clamp only hides it).
    if (w < 0 || h < 0) d->invertedScissors.fetch_add(1, std::memory_order_relaxed);
    w = std::max(w, 0);
    h = std::max(h, 0);
    const int32_t box[4] = {x, y, w, h};
    auto same = [&](const int32_t* other) {
        return other[0] == x && other[1] == y && other[2] == w && other[3] == h;
    };
    // If the box is already in GL, only the enable bit is settled, and it is left off when the box
    // equals the viewport.
    if (same(c.scissor)) {
        if (!same(c.viewport)) setCap(c, GL_SCISSOR_TEST);
        return;
    }
    // A box equal to the viewport clips nothing, so the test is turned off without calling
    // glScissor.
    if (same(c.viewport)) {
        clearCap(c, GL_SCISSOR_TEST);
        return;
    }
    setCap(c, GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
    for (int i = 0; i < 4; ++i) c.scissor[i] = box[i];
}

uint32_t invertedScissorCount(const GlDevice* d) {
    // A game that ended before its device was made (no display, a driver without OpenGL) clamped none.
    return d ? d->invertedScissors.load(std::memory_order_relaxed) : 0;
}

void printInvertedScissorCount(const GlDevice* d) {
    std::fprintf(stderr, "krux: device: inverted scissors clamped %u\n", invertedScissorCount(d));
}

void setDepthParams(GlDevice* d, float a, float b, uint32_t mode) {
    float* p = d->depthParams;
    // Mode 5 changes only the depth range, computing the far value from the stored parameters and
    // b, and leaves them unchanged.
    if (mode == 5) {
        setDepthRange(d->cache, a, -(p[0] / b - p[1]) / p[2]);
        return;
    }
    p[0] = a;
    p[1] = b;
    // Otherwise a, b and b - a are stored. For example, a 1 and b 3 store 1, 3 and 2, and the
    // stamp is raised.
    p[2] = b - a;
    d->depthParamsStamp = bumpChangeStamp(d);
}

void handleSetRenderTarget(GlDevice* d) {
    auto* colour = takePointer<TextureHeader>(d->ring);
    auto* depth = takePointer<TextureHeader>(d->ring);
    bindRenderTargets(d, colour, depth);
}

void handleSetScissor(GlDevice* d) {
    const uint32_t enable = takeWord(d->ring);
    // This word is the 0 that setScissorRect writes after the enable word.
    takeWord(d->ring); // not read
    uint32_t words = 0;
    const uint32_t* block = takeBlock(d, &words);
    if (!block) return;
    // Four words are needed: left, top, right, bottom.
    if (words < 4) {
        abandonCommand(d, kFaultBlockSize, "scissor rectangle of four words");
        return;
    }
    const int32_t rect[4] = {int32_t(block[0]), int32_t(block[1]), int32_t(block[2]),
                             int32_t(block[3])};
    setScissor(d, enable, rect);
}

void handleSetDepthParams(GlDevice* d) {
    const float a = takeFloat(d->ring);
    const float b = takeFloat(d->ring);
    setDepthParams(d, a, b, takeWord(d->ring));
}

void handleSetViewport(GlDevice* d) {
    ViewportRecord v;
    // The payload order is x, y, width, height, near, far.
    v.x = takeInt(d->ring);
    v.y = takeInt(d->ring);
    v.width = takeInt(d->ring);
    v.height = takeInt(d->ring);
    v.nearZ = takeFloat(d->ring);
    v.farZ = takeFloat(d->ring);
    setViewport(d, v);
}

void setRenderTarget(TextureHeader* colour, TextureHeader* depth) {
    GlDevice* d = gDevice;
    // The pair is recorded on the caller side before posting, so getRenderTargets answers without
    // waiting for the render thread.
    d->drawColour = colour;
    d->drawDepth = depth;
    postCommand(d, CmdSetRenderTarget, colour, depth);
}

void getRenderTargets(TextureHeader** colour, TextureHeader** depth) {
    *colour = gDevice ? gDevice->drawColour : nullptr;
    *depth = gDevice ? gDevice->drawDepth : nullptr;
}

TextureHeader* textureSurface(TextureHeader* texture) {
    DeviceTexture* t = deviceTextureOf(texture);
    // The surface header lives inside the device texture. A texture without one gives null.
    return t ? &t->surfaceHeader : nullptr;
}

void setScissorRect(uint32_t enable, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    GlDevice* d = gDevice;
    // The command holds two words plus a 16-byte block, which is the layout handleSetScissor reads
    // back.
    uint32_t* command = reserveCommand(d, CmdSetScissor, 2 + blockWords(16));
    putWord(d->ring, enable);
    putWord(d->ring, 0);
    const int32_t rect[4] = {left, top, right, bottom};
    writeCommandBytes(d, rect, sizeof rect);
    commitCommand(d, command);
}

void setDepthParameters(float a, float b, uint32_t mode) {
    postCommand(gDevice, CmdSetDepthParams, a, b, mode);
}
