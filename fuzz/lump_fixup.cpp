// A lump of arbitrary bytes (the first byte picks the language): checked, fixed up, searched,
// released, with the owners the game installs at start-up (the renderer's textures, models
// and world device work, the world block's, the text table, the animation clips' sound
// binding) and textures of plain memory
// (models get no buffers without a device). The fix-up must stay inside the lump; the release
// must read nothing the fix-up gave back and give every texture, text, model and world back,
// each once, whatever kind the rows that share an entry's data claim to be. Before the
// release, word 12 of the images (never a handle of a lump image) gets live handles no image
// registered there (an emitter definition's, another image's texture's): the release must
// leave those objects alone.
#include "audio/anim_sounds.h"
#include "engine/engine_hooks.h"
#include "engine/engine_state.h"
#include "engine/lumps/lump_fixup.h"
#include "engine/lumps/lump_format.h"
#include "engine/lumps/lump_manager.h"
#include "engine/text_table.h"
#include "fuzz/support/stray_handles.h"
#include "play/play_state.h"
#include "render/renderer.h"
#include "render/texture_cache.h"
#include "render/vif_model.h"
#include "tests/support/memory_textures.h"
#include "world/world_block.h"

#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 24)) return 0;
    static const bool started = [] {
        testsupport::installMemoryTextures();
        initTextureCache();
        resetEngineHooks();
        installRendererHooks();
        installWorldHooks();
        installAnimationClipHooks();
        fuzzsupport::watchTextureReleases();
        std::strcpy(currentLevelName, "fuzzworld"); // no level texture file: every list absent
        return true;
    }();
    (void)started;
    static const int8_t languages[] = {7, 9, 10, 12, 16, 17};
    currentLanguage = languages[data[0] % 6];
    size_t lumpSize = size - 1;
    // An exact heap copy (even address for the texts) so ASan sees any stray access.
    std::vector<uint8_t> lump(data + 1, data + size);
    char why[160];
    if (!validateLump(lump.data(), lumpSize, why, sizeof why)) {
        if (fixUpLump(lump.data(), static_cast<int32_t>(lumpSize)) != -1) __builtin_trap();
        return 0;
    }
    int32_t freed = fixUpLump(lump.data(), static_cast<int32_t>(lumpSize));
    if (freed < 0 || freed % 128 != 0 || freed > static_cast<int32_t>(lumpSize)) __builtin_trap();
    // As the lump manager gives them back.
    const size_t used = lumpSize - size_t(freed);
    fuzzsupport::plantStrayHandles(lump.data());
    ASAN_POISON_MEMORY_REGION(lump.data() + used, lumpSize - used);
    int32_t count = lumpEntryCount(lump.data());
    const uint8_t* end = lump.data() + used;
    std::vector<uint8_t*> entries;
    for (int32_t i = 0; i < count; ++i) {
        LumpEntry e = lumpEntryAt(lump.data(), i);
        if (e.data() < lump.data() || e.data() > end) __builtin_trap();
        entries.push_back(e.data());
        findLumpEntry(lump.data(), e.name());
        findLumpEntryByExt(lump.data(), lumpNameExtension(e.name()), 0);
    }
    releaseLumpContents(lump.data());
    ASAN_UNPOISON_MEMORY_REGION(lump.data(), lumpSize);
    fuzzsupport::checkEmitterKept();
    pointerHandleMap().forgetFieldsIn(lump.data(), lumpSize); // as the lump manager frees it
    for (int32_t slot = 0; slot < kTextTableSlots; ++slot)
        if (textTable[slot]) __builtin_trap(); // every text left with its lump
    for (uint8_t* entry : entries)
        if (worldFixedUp(entry) || modelKeptBytes(entry) >= 0) __builtin_trap(); // and every world and model
    if (!testsupport::memoryTexturesLive().empty() || testsupport::memoryTextureFaults() != 0)
        __builtin_trap(); // and every texture, once
    environmentTexture = nullptr;
    return 0;
}
