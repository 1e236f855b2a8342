// A lump of arbitrary bytes (the first byte picks the language): checked, fixed up, searched,
// released, with the owners the game installs at start-up (the renderer's textures, models
// and world device work, the world block's, the text table, the sound registry, the animation
// clips' sound binding) and textures of plain memory (models get no buffers without a device).
// The lump is loaded as the lump manager loads it, beside lumps of other sizes (among them one
// whose clips play its own sound), and unloaded through unloadLump from the middle of the table
// (fuzz/support/loaded_lumps.h). The fix-up must stay inside the lump; the release must read
// nothing the fix-up gave back and give every texture, text, model and world back, each once,
// whatever kind the rows that share an entry's data claim to be; each unload must take its own
// field registrations and no other lump's, and leave no registration or sample row in memory
// given back. Before the unloads, words 8, 12 and 16 of the images where nothing is
// registered get live handles no image registered there (an emitter definition's, another
// image's texture's): the release must leave those objects alone.
#include "audio/anim_sounds.h"
#include "audio/sound_hooks.h"
#include "engine/engine_hooks.h"
#include "engine/engine_state.h"
#include "engine/lumps/lump_fixup.h"
#include "engine/lumps/lump_format.h"
#include "engine/lumps/lump_manager.h"
#include "engine/text_table.h"
#include "fuzz/support/loaded_lumps.h"
#include "fuzz/support/stray_handles.h"
#include "play/play_state.h"
#include "render/renderer.h"
#include "render/texture_cache.h"
#include "render/vif_model.h"
#include "tests/support/memory_textures.h"
#include "world/world_block.h"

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
        installSoundHooks(); // the lumps' samples are registered
        installAnimationClipHooks();
        fuzzsupport::watchTextureReleases();
        std::strcpy(currentLevelName, "fuzzworld"); // no level texture file: every list absent
        return true;
    }();
    (void)started;
    static const int8_t languages[] = {7, 9, 10, 12, 16, 17};
    currentLanguage = languages[data[0] % 6];
    const size_t lumpSize = size - 1;
    char why[160];
    if (!validateLump(data + 1, lumpSize, why, sizeof why)) {
        // An exact heap copy (even address for the texts) so ASan sees any stray access.
        std::vector<uint8_t> lump(data + 1, data + size);
        if (fixUpLump(lump.data(), static_cast<int32_t>(lumpSize)) != -1) __builtin_trap();
        return 0;
    }
    std::vector<uint8_t*> entries;
    fuzzsupport::resetStrayHandles();
    fuzzsupport::loadAndUnload(data + 1, lumpSize, [&](uint8_t* lump, size_t size) {
        const LoadedLump* row = findLoadedLumpRow(lump);
        const int32_t used = row->keptSize - kLumpKeptSlack;
        if (used < 0 || used > static_cast<int32_t>(size) || (static_cast<int32_t>(size) - used) % 128 != 0)
            __builtin_trap(); // the fix-up gives back whole steps of 128 bytes, at most the lump
        fuzzsupport::plantStrayHandles(lump);
        const int32_t count = lumpEntryCount(lump);
        const uint8_t* end = lump + used;
        for (int32_t i = 0; i < count; ++i) {
            LumpEntry e = lumpEntryAt(lump, i);
            if (e.data() < lump || e.data() > end) __builtin_trap();
            entries.push_back(e.data());
            findLumpEntry(lump, e.name());
            findLumpEntryByExt(lump, lumpNameExtension(e.name()), 0);
        }
    });
    fuzzsupport::checkEmitterKept();
    for (int32_t slot = 0; slot < kTextTableSlots; ++slot)
        if (textTable[slot]) __builtin_trap(); // every text left with its lump
    for (uint8_t* entry : entries)
        if (worldFixedUp(entry) || modelKeptBytes(entry) >= 0) __builtin_trap(); // and every world and model
    if (!testsupport::memoryTexturesLive().empty() || testsupport::memoryTextureFaults() != 0)
        __builtin_trap(); // and every texture, once
    environmentTexture = nullptr;
    return 0;
}
