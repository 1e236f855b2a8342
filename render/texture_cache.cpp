#include "render/texture_cache.h"

#include "play/play_state.h"
#include "engine/render_lock.h"
#include "gfx/device.h"
#include "port/file/tables.h"
#include "port/mem/heap.h"
#include "port/pointer_handle_map.h"
#include "render/tex_image.h"
#include "render/texture_hold.h"
#include "render/texture_stream.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

TextureHeader* (*textureCacheCreateTexture)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                            uint32_t) = &createTexture;
void (*textureCacheLockTexture)(TextureHeader*, uint32_t, LockedRect*) = &lockTexture;
void (*textureCacheUnlockTexture)(TextureHeader*) = &unlockTexture;
uint32_t (*textureCacheReleaseTexture)(ResourceHeader*) = &releaseResource;

namespace {

constexpr int32_t kRecentFrames = 3;
constexpr int32_t kMaxSide = 4096;

// A palette resource header: type-and-count word, device handle, 0.
struct PaletteRecord {
    ResourceHeader resource;
    uint32_t zero;
};
static_assert(sizeof(PaletteRecord) == kPaletteHeaderBytes);

struct CacheState {
    bool started = false;
    PaletteRecord slots[kStaticPaletteSlots] = {};
    uint8_t* arena = nullptr; // 400 x 1024 entry bytes, kept for the run
    uint8_t* cache[kTextureCacheSlots] = {};
    int32_t cursor = 0;
    uint8_t* ring[kUploadRingEntries] = {};
    int32_t writeIndex = 0, readIndex = 0;
    uint8_t* staging = nullptr;
    const uint8_t* worldData = nullptr;
    size_t worldSize = 0;
};

CacheState& cache() {
    static CacheState* s = new CacheState();
    return *s;
}

// The handle words of an image: the lump texture at 8, a streamed image's texture at 12 and
// the palette at 16. Each is read and given back only as what this cache registered there.
HandleKind kindAt(int32_t at) { return at == kTexPalette ? HandleKind::Palette : HandleKind::Texture; }

void* resolveAt(const uint8_t* image, int32_t at) { return resolveHandle(image + at, kindAt(at)); }

void registerAt(uint8_t* image, int32_t at, const void* pointer) {
    registerField(image + at, pointer, kindAt(at));
}

// The field's registration, dropped; what it named (null when the field holds nothing this
// cache registered).
void* releaseAt(uint8_t* image, int32_t at) { return erasePointerHandle(image + at, kindAt(at)); }

int32_t staticSlotOf(const ResourceHeader* p) {
    const CacheState& c = cache();
    const auto* record = reinterpret_cast<const PaletteRecord*>(p);
    if (record < c.slots || record >= c.slots + kStaticPaletteSlots) return -1;
    return int32_t(record - c.slots);
}

// A static slot is freed by clearing its handle word; its device handle goes back too, or
// every level load would drain the handle table.
void freePalette(ResourceHeader* p) {
    if (!p) return;
    if (staticSlotOf(p) >= 0) {
        if (gDevice && resourceHandle(p)) returnDeviceHandle(gDevice, resourceHandle(p));
        p->handle = 0;
        return;
    }
    releaseResource(p);
}

uint8_t* entriesOf(ResourceHeader* p) {
    const int32_t slot = staticSlotOf(p);
    if (slot >= 0) return cache().arena + size_t(slot) * kPaletteBytes;
    return reinterpret_cast<uint8_t*>(paletteEntries(p));
}

void convertPalette(ResourceHeader* p, const uint8_t* stored, bool keep) {
    uint8_t* out = entriesOf(p);
    for (int i = 0; i < 256; ++i)
        KOT::storeU32LE(out + 4 * i, convertPaletteEntry(stored + 4 * i, keep));
}

// A heap palette (header and entries in one block), or null when the device has no free
// handle left: then the image has no palette.
ResourceHeader* makeHeapPalette() {
    void* block = memAllocAligned(kPaletteResourceBytes, 0, 4, "unnamed_allocation");
    if (!block) return nullptr;
    ResourceHeader* p = makePaletteResource(block);
    if (resourceHandle(p) == 0) {
        memFree(block);
        return nullptr;
    }
    return p;
}

// The lowest free static slot, else a heap palette.
ResourceHeader* makeLumpPalette() {
    CacheState& c = cache();
    if (c.arena) {
        for (int32_t i = 0; i < kStaticPaletteSlots; ++i) {
            PaletteRecord& p = c.slots[i];
            if (p.resource.handle) continue;
            const int32_t h = gDevice ? takeFreeDeviceHandle(gDevice) : -1;
            if (h <= 0) return nullptr;
            setDeviceHandleObject(gDevice, uint32_t(h), c.arena + size_t(i) * kPaletteBytes);
            p.resource.word = kResourcePalette | 1;
            p.resource.handle = uint32_t(h);
            p.zero = 0;
            return &p.resource;
        }
    }
    return makeHeapPalette();
}

void reportOnce(bool& reported, const char* what) {
    if (reported) return;
    reported = true;
    std::fprintf(stderr, "krux: %s\n", what);
}

bool recent(const uint8_t* image) {
    return int32_t(texWord(image, kTexMarker)) > frameCounter - kRecentFrames;
}

// Drops the cached texture and palette of a streamed image.
void evictImage(uint8_t* image) {
    RenderLockScope lock;
    if (auto* t = static_cast<ResourceHeader*>(releaseAt(image, kTexStreamTexture)))
        textureCacheReleaseTexture(t);
    freePalette(static_cast<ResourceHeader*>(releaseAt(image, kTexPalette)));
}

// The room trial: a palette, a texture of the image's size and the staging memory, all
// given back at once.
bool roomFor(const uint8_t* image, int32_t staging) {
    RenderLockScope lock;
    ResourceHeader* p = makeHeapPalette();
    TextureHeader* t = textureCacheCreateTexture(uint32_t(pow2Ceil(texWidth(image))),
                                                 uint32_t(pow2Ceil(texHeight(image))), 0, 1, 0,
                                                 kTexFormatTrial);
    void* memory = memAlloc(size_t(staging) + kStagingSpare);
    const bool ok = t && memory;
    if (p) releaseResource(p);
    if (t) textureCacheReleaseTexture(&t->resource);
    memFree(memory);
    return ok;
}

bool makeRoom(const uint8_t* image) {
    CacheState& c = cache();
    const int32_t staging = streamStagingSize(texWidth(image), texHeight(image));
    bool tried = false;
    for (int32_t step = 0; step < kTextureCacheSlots; ++step) {
        const int32_t at = (c.cursor + step) % kTextureCacheSlots;
        if (uint8_t* occupant = c.cache[at]) {
            if (recent(occupant)) continue;
            evictImage(occupant);
            c.cache[at] = nullptr;
        } else if (tried) {
            continue;
        }
        tried = true;
        if (roomFor(image, staging)) return true;
    }
    return false;
}

// Copies an image's rows into the power-of-two texture made for it and repeats its last
// column and row into the rest, so that linear filtering at the image's right and bottom
// edges reads the image's own texels, not the unset padding: tiles drawn side by side then
// meet without a seam.
void copyPaddedToEdge(uint8_t* bits, uint32_t pitch, const uint8_t* rows, int32_t w, int32_t h,
                      int32_t texelBytes) {
    const size_t rowBytes = size_t(w) * size_t(texelBytes);
    const size_t paddedBytes = std::min<size_t>(pitch, size_t(pow2Ceil(w)) * size_t(texelBytes));
    for (int32_t y = 0; y < pow2Ceil(h); ++y) {
        uint8_t* out = bits + size_t(y) * pitch;
        std::memcpy(out, rows + size_t(std::min(y, h - 1)) * rowBytes, rowBytes);
        for (size_t at = rowBytes; at + size_t(texelBytes) <= paddedBytes; at += size_t(texelBytes))
            std::memcpy(out + at, out + rowBytes - size_t(texelBytes), size_t(texelBytes));
    }
}

bool decodableSize(const uint8_t* image) {
    const int32_t w = texWidth(image), h = texHeight(image);
    return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide;
}

void decodeAndUpload(uint8_t* image) {
    CacheState& c = cache();
    const int32_t w = texWidth(image), h = texHeight(image);
    const uint32_t streamAt = texWord(image, kTexData);
    const uint8_t* header = streamHeaderOf(c.worldData, c.worldSize, streamAt);
    if (!header) return; // nothing to decode: the entry is dropped, no texture
    {
        RenderLockScope lock;
        // A palette left by an upload the device refused goes first.
        freePalette(static_cast<ResourceHeader*>(releaseAt(image, kTexPalette)));
        if (ResourceHeader* p = makeHeapPalette()) {
            convertPalette(p, header, false);
            registerAt(image, kTexPalette, p);
        }
    }
    const int32_t size = streamStagingSize(w, h);
    memFree(c.staging);
    c.staging = static_cast<uint8_t*>(memAlloc(size_t(size) + kStagingSpare));
    if (!c.staging) return;
    std::memset(c.staging, 0, size_t(size));
    KOT::storeU16LE(image + kTexCacheSlot, uint16_t(c.cursor));
    c.cache[c.cursor] = image;
    c.cursor = (c.cursor + 1) % kTextureCacheSlots;
    const int32_t pitch = streamStagingPitch(w);
    decodeTextureStream(c.worldData, c.worldSize, streamAt, c.staging, pitch, size / pitch);

    RenderLockScope lock;
    TextureHeader* t = textureCacheCreateTexture(uint32_t(pow2Ceil(w)), uint32_t(pow2Ceil(h)), 0,
                                                 1, 0, kTexFormat8);
    if (!t) return;
    LockedRect r{};
    textureCacheLockTexture(t, 0, &r);
    // The device's 8-bit rows have the staging pitch (at least 64 bytes).
    if (r.bits) {
        if (r.pitch == uint32_t(pitch)) {
            std::memcpy(r.bits, c.staging, size_t(size));
        } else {
            const size_t row = std::min<size_t>(r.pitch, size_t(pitch));
            for (int32_t y = 0; y < size / pitch; ++y)
                std::memcpy(static_cast<uint8_t*>(r.bits) + size_t(y) * r.pitch,
                            c.staging + size_t(y) * pitch, row);
        }
    }
    textureCacheUnlockTexture(t);
    registerAt(image, kTexStreamTexture, t);
}

// Leaves a lump image without a texture: flag 0x4000 cleared, so release skips it.
int32_t leaveUntextured(uint8_t* image, bool& reported, const char* why) {
    reportOnce(reported, why);
    KOT::storeU16LE(image + kTexFlags, uint16_t(texFlags(image) & ~kTexHasTexture));
    setTexWord(image, kTexData, 0);
    setTexWord(image, kTexPalette, 0);
    return kTexKeptBytes;
}

} // namespace

uint32_t convertPaletteEntry(const uint8_t* rgba, bool keep) {
    uint32_t r = rgba[0], g = rgba[1], b = rgba[2];
    const uint32_t a = rgba[3];
    if (!keep) {
        const float mean = float(r + g + b) * 0.33333334f;
        auto boost = [mean](uint32_t c) {
            const float v = (float(c) - mean) * 1.3f + mean + 0.5f;
            return uint32_t(v <= 0.0f ? 0 : v >= 255.0f ? 255 : int32_t(v));
        };
        r = boost(r);
        g = boost(g);
        b = boost(b);
    }
    return a << 24 | r << 16 | g << 8 | b;
}

int32_t fixUpTexture(uint8_t* image, int32_t size) {
    static bool shortReported = false, fitReported = false, deviceReported = false;
    if (!image || size < kTexRecordBytes) {
        reportOnce(shortReported, "texture record shorter than its header: left as it is");
        return size < 0 ? 0 : size;
    }
    // A streamed image's offset 8 names its stream: it is never texel data.
    if (texFlags(image) & kTexStreamed) return size;
    const bool hasTexture = texFlags(image) & kTexHasTexture;
    if (texWord(image, kTexMarker) != 0) return hasTexture ? kTexKeptBytes : size;
    setTexWord(image, kTexMarker, 0xFFFFFFFFu);
    const int32_t stored = int32_t(texWord(image, kTexData));
    setTexWord(image, kTexData, uint32_t(stored) - 8u); // the 32-bit word wraps, as any stored value may
    if (!hasTexture) return size; // plain data keeps its texels

    const int32_t w = texWidth(image), h = texHeight(image);
    const bool deep = texFlags(image) & kTex32Bit;
    const int64_t texels = int64_t(w) * h * (deep ? 4 : 1) + (deep ? 0 : kPaletteBytes);
    if (!decodableSize(image) || stored < kTexRecordBytes || int64_t(stored) + texels > size)
        return leaveUntextured(image, fitReported,
                               "texture texels do not fit their entry: image left without a texture");
    const uint8_t* source = image + stored;
    TextureHeader* t = nullptr;
    while (!(t = textureCacheCreateTexture(uint32_t(pow2Ceil(w)), uint32_t(pow2Ceil(h)), 0, 1, 0,
                                           deep ? kTexFormat32 : kTexFormat8)))
        if (!evictTexture()) break;
    if (!t)
        return leaveUntextured(image, deviceReported,
                               "the device refused a texture: image left without a texture");
    LockedRect r{};
    textureCacheLockTexture(t, 0, &r);
    const uint8_t* rows = deep ? source : source + kPaletteBytes;
    if (r.bits) copyPaddedToEdge(static_cast<uint8_t*>(r.bits), r.pitch, rows, w, h, deep ? 4 : 1);
    textureCacheUnlockTexture(t);
    registerAt(image, kTexData, t);
    setTexWord(image, kTexPalette, 0); // stored bytes: never a registered handle
    if (!deep) {
        if (ResourceHeader* p = makeLumpPalette()) {
            convertPalette(p, source, texFlags(image) & kTexKeepPalette);
            registerAt(image, kTexPalette, p);
        }
    }
    return kTexKeptBytes;
}

void releaseTexture(uint8_t* image) {
    if (!image || !(texFlags(image) & kTexHasTexture)) return;
    const bool streamed = texFlags(image) & kTexStreamed;
    // A lump image never fixed up still holds its data offset at 8 and stored bytes at 16.
    if (!streamed && texWord(image, kTexMarker) == 0) return;
    CacheState& c = cache();
    // A queued upload must not read the image once its owner has let it go.
    if (streamed)
        for (uint8_t*& queued : c.ring)
            if (queued == image) queued = nullptr;
    if (auto* t = static_cast<ResourceHeader*>(releaseAt(image, kTexStreamTexture))) {
        textureCacheReleaseTexture(t);
        const int16_t slot = int16_t(KOT::loadU16LE(image + kTexCacheSlot));
        if (slot >= 0 && slot < kTextureCacheSlots && c.cache[slot] == image) c.cache[slot] = nullptr;
    }
    // Words this cache never registered on the image (stored bytes, or a damaged entry's
    // values that equal some live handle) release nothing.
    if (auto* p = static_cast<ResourceHeader*>(releaseAt(image, kTexPalette))) freePalette(p);
    if (!streamed)
        if (auto* t = static_cast<ResourceHeader*>(releaseAt(image, kTexData)))
            textureCacheReleaseTexture(t);
}

uint8_t textureCacheReady = 0;

void initTextureCache() {
    CacheState& c = cache();
    if (!c.arena)
        c.arena = static_cast<uint8_t*>(
            memAllocAligned(size_t(kStaticPaletteSlots) * kPaletteBytes, 0, 8, "unnamed_allocation"));
    for (auto& s : c.cache) s = nullptr;
    c.cursor = 0;
    c.started = true;
    textureCacheReady = 1;
}

void resetTextureCache() {
    CacheState& c = cache();
    for (uint8_t*& s : c.cache) {
        if (!s) continue;
        uint8_t* image = s;
        s = nullptr;
        releaseTexture(image);
    }
    c.cursor = 0;
    c.writeIndex = c.readIndex = 0;
    initTextureCache();
    textureUploadHold = 0;
}

void queueTextureUpload(uint8_t* image) {
    CacheState& c = cache();
    const int32_t next = (c.writeIndex + 1) & (kUploadRingEntries - 1);
    if (next == c.readIndex) return; // full: the drawer asks again later
    c.ring[c.writeIndex] = image;
    c.writeIndex = next;
}

void processTextureUploads() {
    CacheState& c = cache();
    if (textureUploadHold) return;
    while (c.readIndex != c.writeIndex) {
        uint8_t* image = c.ring[c.readIndex];
        if (!image || resolveAt(image, kTexStreamTexture) || !decodableSize(image)) {
            c.readIndex = (c.readIndex + 1) & (kUploadRingEntries - 1);
            continue;
        }
        setTexWord(image, kTexMarker, uint32_t(frameCounter));
        if (!makeRoom(image)) return; // waits at the read index for the next frame
        decodeAndUpload(image);
        // Refused or undecodable images are dropped too (a retry here would never end): the
        // drawer queues them again when it next draws them.
        c.readIndex = (c.readIndex + 1) & (kUploadRingEntries - 1);
    }
}

int32_t textureUploadsPending() {
    const CacheState& c = cache();
    return (!c.started || c.readIndex != c.writeIndex) ? 1 : 0;
}

bool evictTexture() {
    CacheState& c = cache();
    int32_t empties = 0;
    // One lap for an old image; once 512 empty slots are passed, any image. Two laps at most.
    for (int32_t step = 0; step < 2 * kTextureCacheSlots; ++step) {
        const int32_t at = (c.cursor + step) % kTextureCacheSlots;
        uint8_t* image = c.cache[at];
        if (!image) {
            ++empties;
            continue;
        }
        if (recent(image) && empties < kTextureCacheSlots) continue;
        evictImage(image);
        c.cache[at] = nullptr;
        return true;
    }
    return false;
}

void setWorldTextureData(const uint8_t* data, size_t size) {
    cache().worldData = data;
    cache().worldSize = data ? size : 0;
}

const uint8_t* textureCacheSlot(int32_t slot) {
    return slot >= 0 && slot < kTextureCacheSlots ? cache().cache[slot] : nullptr;
}
int32_t textureCacheCursor() { return cache().cursor; }
int32_t uploadRingWaiting() {
    const CacheState& c = cache();
    return (c.writeIndex - c.readIndex) & (kUploadRingEntries - 1);
}
int32_t staticPalettesTaken() {
    int32_t n = 0;
    for (const auto& p : cache().slots) n += p.resource.handle != 0;
    return n;
}
