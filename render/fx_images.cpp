#include "render/fx_images.h"

#include "engine/engine_state.h"
#include "engine/lumps/lump_manager.h"

namespace {

LumpEntryRef fxRefs[] = {{-1, "fx.lmp", "trail.tex", nullptr},
                         {-1, "fx.lmp", "floorsprite.tex", nullptr}};

} // namespace

uint8_t* fxImage(FxImage which) {
    LumpEntryRef& ref = fxRefs[int(which)];
    if (ref.generation == lumpGeneration) return ref.data;
    if (loadingScreenActive.load()) {
        // The main thread is loading: no disc work from here, and the reference stays stale
        // so the first frame after the load resolves it properly.
        uint8_t* lump = findLoadedLump(ref.lumpName);
        const LumpEntry entry = lump ? findLumpEntry(lump, ref.entryName) : LumpEntry();
        return entry ? entry.data() : nullptr;
    }
    return resolveLumpEntryRef(ref);
}
