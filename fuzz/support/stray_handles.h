#pragma once
// For the lump fuzz targets: live handles that no lump image registered, written into the
// fixed-up images before their release, which must leave those objects alone. Words 8, 12 and
// 16 of every ".tex" entry that owns its data, where the image holds no registration of the
// kind that word is read as (stored bytes, an offset, a stream texture not yet made), get, in
// turn, the handle of the emitter definition the game registers at start-up and the texture
// handle of the textured image before it (in this lump or one loaded before it). The release
// of an image may then give back no texture another image made, and the emitter keeps its
// registrations.
#include "engine/engine_hooks.h"
#include "engine/lumps/lump_format.h"
#include "port/pointer_handle_map.h"
#include "render/emitter_defs.h"
#include "render/particles.h"
#include "render/tex_image.h"
#include "tests/support/memory_textures.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace fuzzsupport {

struct StrayHandles {
    PointerHandle emitter = 0;
    uint32_t emitterRegistrations = 0;
    std::map<const testsupport::MemoryTexture*, const uint8_t*> madeFor; // texture -> its image
    void (*release)(uint8_t*) = nullptr;                                  // the game's release
    PointerHandle lastTexture = 0; // the texture of the last textured image planted
    uint32_t planted = 0;
};

inline StrayHandles& strayHandles() {
    static StrayHandles s;
    return s;
}

// The game's release of one image, with the textures it gave back checked against their images.
inline void checkedRelease(uint8_t* image) {
    StrayHandles& s = strayHandles();
    const std::vector<testsupport::MemoryTexture*> before = testsupport::memoryTexturesLive();
    s.release(image);
    const auto& after = testsupport::memoryTexturesLive();
    for (const testsupport::MemoryTexture* t : before) {
        if (std::find(after.begin(), after.end(), t) != after.end()) continue;
        const auto made = s.madeFor.find(t);
        if (made != s.madeFor.end() && made->second != image) __builtin_trap(); // another image's
    }
}

// After the game's hooks are installed: their texture release goes through the check.
inline void watchTextureReleases() {
    StrayHandles& s = strayHandles();
    if (engineHooks.releaseTexture == &checkedRelease) return;
    s.release = engineHooks.releaseTexture;
    engineHooks.releaseTexture = &checkedRelease;
}

// Before the lumps of one input are planted: the emitter registered as at start-up, and no
// image's texture remembered from the input before.
inline void resetStrayHandles() {
    StrayHandles& s = strayHandles();
    if (resolveHandle(PointerHandle(defaultEmitter.handle)) != &defaultEmitter)
        defaultEmitter.handle =
            int32_t(insertPointerHandle(pointerHandleOf(&defaultEmitter), &defaultEmitter).handle);
    s.emitter = PointerHandle(defaultEmitter.handle);
    s.emitterRegistrations = pointerHandleMap().registrations(s.emitter);
    s.madeFor.clear();
    s.lastTexture = 0;
    s.planted = 0;
}

// Writes the stray words into a fixed-up lump (before the bytes it gave back are poisoned).
inline void plantStrayHandles(uint8_t* lump) {
    StrayHandles& s = strayHandles();
    const int32_t count = lumpEntryCount(lump);
    const uint8_t* previous = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        LumpEntry e = lumpEntryAt(lump, i);
        uint8_t* data = e.data();
        if (previous && data <= previous) continue; // shares an entry's data
        previous = data;
        if (std::strcmp(lumpNameExtension(e.name()), "tex") != 0 || e.size() < kTexRecordBytes) continue;
        // A fixed-up image's own texture, as its fix-up left the handle at 8.
        const PointerHandle own = texWord(data, kTexData);
        const bool fixedUp = (texFlags(data) & (kTexStreamed | kTexHasTexture)) == kTexHasTexture &&
                             texWord(data, kTexMarker) == 0xFFFFFFFFu;
        testsupport::MemoryTexture* made = fixedUp ? testsupport::memoryTextureOf(resolveHandle(own)) : nullptr;
        for (const int32_t at : {kTexData, kTexStreamTexture, kTexPalette}) {
            const HandleKind kind = at == kTexPalette ? HandleKind::Palette : HandleKind::Texture;
            if (resolveHandle(data + at, kind)) continue; // the image's own registration
            setTexWord(data, at, (s.lastTexture && (s.planted++ & 1)) ? s.lastTexture : s.emitter);
        }
        if (made) {
            s.madeFor[made] = data;
            s.lastTexture = own;
        }
    }
}

// Traps when the release reached the emitter through a stray word.
inline void checkEmitterKept() {
    const StrayHandles& s = strayHandles();
    if (resolveHandle(s.emitter) != &defaultEmitter ||
        pointerHandleMap().registrations(s.emitter) != s.emitterRegistrations)
        __builtin_trap();
}

} // namespace fuzzsupport
