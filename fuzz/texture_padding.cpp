// Images of a lump or of a world entry of arbitrary bytes (the first byte's low bit picks the
// world) fixed up through the game's own fix-ups into textures of plain memory: each texture
// the fix-up makes must hold the image's rows with its last column and row repeated into the
// power-of-two padding, the image must name it, and releasing the lump or the world must give
// every texture back, each once. A lump is loaded as the lump manager loads it, beside lumps of
// other sizes, and unloaded through unloadLump from the middle of the table
// (fuzz/support/loaded_lumps.h): each unload takes its own field registrations and no other
// lump's, and leaves no registration or sample row in memory given back. A world lies in a
// block heap block of its own, as in its lump: after its release the block's free takes what
// is left registered in it. Before the unloads, words 8, 12 and 16 of a lump's images where
// nothing is registered get live handles no image registered there (an emitter definition's,
// another image's texture's): the release must leave those objects alone. The hooks are the
// ones the game installs at start-up (the renderer's textures, models and world device work,
// the world block's, the sound registry, the animation clips' sound binding); models get no
// buffers without a device. Nothing may be read or written outside the entry or a texture,
// nor in the bytes the lump's fix-up gave back.
#include "audio/anim_sounds.h"
#include "audio/sound_hooks.h"
#include "engine/block_heap.h"
#include "engine/engine_hooks.h"
#include "engine/engine_state.h"
#include "engine/lumps/lump_fixup.h"
#include "engine/lumps/lump_format.h"
#include "engine/lumps/lump_manager.h"
#include "fuzz/support/live_registrations.h"
#include "fuzz/support/loaded_lumps.h"
#include "fuzz/support/stray_handles.h"
#include "play/play_state.h"
#include "port/pointer_handle_map.h"
#include "render/renderer.h"
#include "render/tex_image.h"
#include "render/texture_cache.h"
#include "tests/support/memory_textures.h"

#include <sanitizer/asan_interface.h>
#include "world/world_block.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using testsupport::MemoryTexture;
using testsupport::memoryTexturesLive;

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
    const size_t before = testsupport::memoryTexturesMade();
    const uint32_t stored = image && size >= kTexRecordBytes ? texWord(image, kTexData) : 0;
    const int32_t kept = fixUpTexture(image, size);
    if (testsupport::memoryTexturesMade() == before) return kept;
    const auto& live = memoryTexturesLive();
    const MemoryTexture* t = live.empty() ? nullptr : live.back();
    if (!t || testsupport::memoryTexturesMade() != before + 1) __builtin_trap();
    if (resolveHandle(image + kTexData, HandleKind::Texture) != &t->header) __builtin_trap();
    const bool deep = texFlags(image) & kTex32Bit;
    checkPadding(*t, image + stored + (deep ? 0 : kPaletteBytes), texWidth(image), texHeight(image));
    return kept;
}

// Loaded as the lump manager loads lumps, beside lumps of other sizes, and unloaded from the
// middle of the table.
void lumpImages(const std::vector<uint8_t>& lump) {
    char why[160];
    if (!validateLump(lump.data(), lump.size(), why, sizeof why)) return;
    fuzzsupport::resetStrayHandles();
    fuzzsupport::loadAndUnload(lump.data(), lump.size(), [](uint8_t* loaded, size_t) { fuzzsupport::plantStrayHandles(loaded); });
    fuzzsupport::checkEmitterKept();
    environmentTexture = nullptr;
}

// Poisoned bytes on both sides of the world in its block, so ASan sees a stray access there.
constexpr size_t kWorldRedZone = 64;

void worldImages(const std::vector<uint8_t>& bytes) {
    fuzzsupport::ensureBlockHeap();
    const size_t size = bytes.size();
    const int64_t wanted = int64_t(size) + 2 * int64_t(kWorldRedZone);
    auto* block = wanted <= INT32_MAX ? static_cast<uint8_t*>(heapAlloc(int32_t(wanted), "world")) : nullptr;
    if (!block) return;
    const size_t payload = size_t(heapPayloadSize(block));
    uint8_t* world = block + kWorldRedZone;
    if (size > 0) std::memcpy(world, bytes.data(), size);
    ASAN_POISON_MEMORY_REGION(block, kWorldRedZone);
    ASAN_POISON_MEMORY_REGION(world + size, payload - kWorldRedZone - size);
    fixUpWorld(world, static_cast<int32_t>(size));
    releaseWorld(world);
    ASAN_UNPOISON_MEMORY_REGION(block, payload);
    const std::vector<fuzzsupport::FieldRegistration> before = fuzzsupport::fieldRegistrations();
    heapFree(block); // takes what the release left registered in the world, as its lump's free does
    fuzzsupport::checkOnlyItsOwnGone(before, block, payload);
    fuzzsupport::checkRegistrationsLive();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 22)) return 0;
    static const bool started = [] {
        testsupport::installMemoryTextures();
        initTextureCache(); // the static palette slots (the device-less ones give no palette)
        resetEngineHooks();
        installRendererHooks();
        installWorldHooks();
        installSoundHooks(); // the lumps' samples are registered
        installAnimationClipHooks();
        engineHooks.fixUpTexture = fixUpAndCheck;
        fuzzsupport::watchTextureReleases();
        currentLanguage = kLanguageEnglish;
        std::strcpy(currentLevelName, "fuzzworld"); // no level texture file: every list absent
        return true;
    }();
    (void)started;
    // An exact heap copy so that ASan sees any stray access.
    const std::vector<uint8_t> bytes(data + 1, data + size);
    if (data[0] & 1)
        worldImages(bytes);
    else
        lumpImages(bytes);
    // Every texture went back with its lump or world, and none twice.
    if (!memoryTexturesLive().empty() || testsupport::memoryTextureFaults() != 0) __builtin_trap();
    return 0;
}
