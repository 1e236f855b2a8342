#include "render/fx_images.h"

#include "engine/engine_state.h"
#include "engine/lumps/lump_manager.h"

namespace {

LumpEntryRef fxRefs[] = {{-1, "fx.lmp", "trail.tex", nullptr},
                         {-1, "fx.lmp", "floorsprite.tex", nullptr}};

} // namespace

uint8_t* fxImage(FxImage which) {
    LumpEntryRef& ref = fxRefs[int(which)];
    // While the loading screen runs the main thread loads lumps: the loading-screen thread
    // keeps what was resolved before ("fx.lmp" stays loaded), and the first frame after the
    // load resolves again.
    if (ref.generation == lumpGeneration || loadingScreenActive.load()) return ref.data;
    return resolveLumpEntryRef(ref);
}
