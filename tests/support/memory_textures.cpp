/*
 * Points the texture cache's four device calls at functions that keep each texture in a heap
 * MemoryTexture listed in `live`, and installMemoryTextures and restoreDeviceTextures switch
 * between these and the graphics device's calls. Lock, unlock and release find their texture by
 * searching `live` for the header's address, so a header not in the list is counted as a fault and
 * never dereferenced. The `made` and `faults` counters are reset only by installMemoryTextures.
 */
#include "tests/support/memory_textures.h"

#include "render/texture_cache.h"

#include <algorithm>

namespace testsupport {

namespace {

// The largest texture the memory device grants; a larger one is refused as a full device
// refuses it.
constexpr size_t kMostTextureBytes = size_t(16) << 20;

// Owns every texture made and not yet released, in creation order.
std::vector<MemoryTexture*> live;
size_t made = 0;
size_t faults = 0;

TextureHeader* createMemoryTexture(uint32_t width, uint32_t height, uint32_t, uint32_t, uint32_t,
                                   uint32_t format) {
    const uint32_t texelBytes = format == kTexFormat32 ? 4 : 1;
    // Rows round up to 64 bytes: width 10 at 32 bits is 40 bytes, pitch 64; width 17 is 68 bytes,
    // pitch 128.
    const uint32_t pitch = (width * texelBytes + 63) / 64 * 64;
    // The size is taken in size_t so the product does not wrap at 32 bits; null is the refusal.
    if (size_t(pitch) * height > kMostTextureBytes) return nullptr;
    auto* t = new MemoryTexture;
    t->width = width;
    t->height = height;
    t->texelBytes = texelBytes;
    t->pitch = pitch;
    // The fill is nonzero, so texels nothing wrote do not read as zero.
    t->bits.assign(size_t(pitch) * height, 0xA5);
    live.push_back(t);
    ++made;
    return &t->header;
}

void lockMemoryTexture(TextureHeader* header, uint32_t, LockedRect* out) {
    MemoryTexture* t = memoryTextureOf(header);
    if (!t) {
        ++faults;
        *out = LockedRect{};
        return;
    }
    out->pitch = t->pitch;
    out->bits = t->bits.data();
}

void unlockMemoryTexture(TextureHeader* header) {
    if (!memoryTextureOf(header)) ++faults;
}

uint32_t releaseMemoryTexture(ResourceHeader* header) {
    MemoryTexture* t = memoryTextureOf(header);
    if (!t) { // released twice, or never made here
        ++faults;
        return 0;
    }
    // The find cannot miss: memoryTextureOf just found t in `live`.
    live.erase(std::find(live.begin(), live.end(), t));
    delete t;
    return 0;
}

} // namespace

void installMemoryTextures() {
    // Drops textures left over from an earlier case before the counters restart.
    freeMemoryTextures();
    made = 0;
    faults = 0;
    textureCacheCreateTexture = createMemoryTexture;
    textureCacheLockTexture = lockMemoryTexture;
    textureCacheUnlockTexture = unlockMemoryTexture;
    textureCacheReleaseTexture = releaseMemoryTexture;
}

void restoreDeviceTextures() {
    textureCacheCreateTexture = &createTexture;
    textureCacheLockTexture = &lockTexture;
    textureCacheUnlockTexture = &unlockTexture;
    textureCacheReleaseTexture = &releaseResource;
}

const std::vector<MemoryTexture*>& memoryTexturesLive() { return live; }
size_t memoryTexturesMade() { return made; }
size_t memoryTextureFaults() { return faults; }

// Release passes the embedded resource header, lock and unlock the texture header, so either
// address matches.
MemoryTexture* memoryTextureOf(const void* header) {
    for (MemoryTexture* t : live)
        if (&t->header == header || &t->header.resource == header) return t;
    return nullptr;
}

void freeMemoryTextures() {
    for (MemoryTexture* t : live) delete t;
    live.clear();
}

} // namespace testsupport
