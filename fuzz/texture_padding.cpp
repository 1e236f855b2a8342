// Images of a lump or of a world entry of arbitrary bytes (the first byte's low bit picks the
// world) fixed up through the game's own fix-ups into textures of plain memory: each texture
// the fix-up makes must hold the image's rows with its last column and row repeated into the
// power-of-two padding, the image must name it, and releasing the lump or the world must give
// every texture back. Nothing may be read or written outside the entry or a texture.
#include "engine/engine_hooks.h"
#include "engine/engine_state.h"
#include "engine/lumps/lump_fixup.h"
#include "engine/lumps/lump_format.h"
#include "engine/lumps/lump_manager.h"
#include "gfx/device.h"
#include "play/play_state.h"
#include "port/pointer_handle_map.h"
#include "render/tex_image.h"
#include "render/texture_cache.h"
#include "world/world_block.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The largest texture the memory device grants; a larger one is refused as a full device
// refuses it.
constexpr size_t kMostTextureBytes = size_t(16) << 20;

// A texture of plain memory: the header the cache holds, then the rows it locks.
struct MemoryTexture {
    TextureHeader header{};
    uint32_t width = 0, height = 0, texelBytes = 0, pitch = 0;
    std::vector<uint8_t> bits;
};
std::vector<MemoryTexture*> live;
size_t made = 0;

TextureHeader* createMemoryTexture(uint32_t width, uint32_t height, uint32_t, uint32_t, uint32_t,
                                   uint32_t format) {
    const uint32_t texelBytes = format == kTexFormat32 ? 4 : 1;
    // Rows of whole 64-byte steps, as the device's linear textures have them.
    const uint32_t pitch = (width * texelBytes + 63) / 64 * 64;
    if (size_t(pitch) * height > kMostTextureBytes) return nullptr;
    auto* t = new MemoryTexture;
    t->width = width;
    t->height = height;
    t->texelBytes = texelBytes;
    t->pitch = pitch;
    t->bits.assign(size_t(pitch) * height, 0xA5);
    live.push_back(t);
    ++made;
    return &t->header;
}

MemoryTexture* memoryTextureOf(const void* header) {
    for (MemoryTexture* t : live)
        if (&t->header == header || &t->header.resource == header) return t;
    return nullptr;
}

void lockMemoryTexture(TextureHeader* header, uint32_t, LockedRect* out) {
    MemoryTexture* t = memoryTextureOf(header);
    if (!t) __builtin_trap(); // only textures the memory device made are locked
    out->pitch = t->pitch;
    out->bits = t->bits.data();
}

void unlockMemoryTexture(TextureHeader* header) {
    if (!memoryTextureOf(header)) __builtin_trap();
}

uint32_t releaseMemoryTexture(ResourceHeader* header) {
    MemoryTexture* t = memoryTextureOf(header);
    if (!t) __builtin_trap(); // a texture released twice, or one the device never made
    live.erase(std::find(live.begin(), live.end(), t));
    delete t;
    return 0;
}

// Each texel of the padded texture is the image's texel at the nearest column and row.
void checkPadding(const MemoryTexture& t, const uint8_t* rows, int32_t w, int32_t h) {
    const size_t b = t.texelBytes;
    if (t.width != uint32_t(pow2Ceil(w)) || t.height != uint32_t(pow2Ceil(h))) __builtin_trap();
    for (uint32_t y = 0; y < t.height; ++y) {
        const uint8_t* source = rows + size_t(std::min<int32_t>(int32_t(y), h - 1)) * size_t(w) * b;
        const uint8_t* row = t.bits.data() + size_t(y) * t.pitch;
        for (uint32_t x = 0; x < t.width; ++x)
            if (std::memcmp(row + x * b, source + size_t(std::min<int32_t>(int32_t(x), w - 1)) * b, b) != 0)
                __builtin_trap();
    }
}

// The game's texture fix-up, then the check of the texture it made.
int32_t fixUpAndCheck(uint8_t* image, int32_t size) {
    const size_t before = made;
    const uint32_t stored = image && size >= kTexRecordBytes ? texWord(image, kTexData) : 0;
    const int32_t kept = fixUpTexture(image, size);
    if (made == before) return kept;
    const MemoryTexture* t = live.empty() ? nullptr : live.back();
    if (!t || made != before + 1) __builtin_trap();
    if (resolveHandle(texWord(image, kTexData)) != &t->header) __builtin_trap();
    const bool deep = texFlags(image) & kTex32Bit;
    checkPadding(*t, image + stored + (deep ? 0 : kPaletteBytes), texWidth(image), texHeight(image));
    return kept;
}

void lumpImages(std::vector<uint8_t>& lump) {
    char why[160];
    if (!validateLump(lump.data(), lump.size(), why, sizeof why)) return;
    if (fixUpLump(lump.data(), static_cast<int32_t>(lump.size())) < 0) __builtin_trap();
    releaseLumpContents(lump.data());
    environmentTexture = nullptr;
}

void worldImages(std::vector<uint8_t>& block) {
    std::strcpy(currentLevelName, "fuzzworld"); // no level texture file: every list absent
    fixUpWorld(block.data(), static_cast<int32_t>(block.size()));
    releaseWorld(block.data());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 22)) return 0;
    static const bool started = [] {
        textureCacheCreateTexture = createMemoryTexture;
        textureCacheLockTexture = lockMemoryTexture;
        textureCacheUnlockTexture = unlockMemoryTexture;
        textureCacheReleaseTexture = releaseMemoryTexture;
        initTextureCache(); // the static palette slots (the device-less ones give no palette)
        resetEngineHooks();
        engineHooks.fixUpTexture = fixUpAndCheck;
        engineHooks.releaseTexture = releaseTexture;
        currentLanguage = kLanguageEnglish;
        return true;
    }();
    (void)started;
    // An exact heap copy so that ASan sees any stray access.
    std::vector<uint8_t> bytes(data + 1, data + size);
    if (data[0] & 1)
        worldImages(bytes);
    else
        lumpImages(bytes);
    if (!live.empty()) __builtin_trap(); // every texture went back with its lump or world
    return 0;
}
