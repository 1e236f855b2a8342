// A crate's saved state of arbitrary bytes: read, and when accepted applied to a crate that
// then runs awake for a few updates with no world. Nothing may be read outside the state,
// and an accepted state never leads to a division by a zero or non-finite size.
#include "game/object_hooks.h"
#include "objects/object_grid.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"
#include "objects/membership.h"
#include "props/push_physics_prop.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    static bool started = [] {
        initObjectPools();
        initLinkPool();
        installObjectHooks();
        initObjectManager();
        return true;
    }();
    (void)started;
    std::vector<uint8_t> bytes(data, data + size);
    CrateState state;
    if (!readCrateState(bytes.data(), size, &state)) return 0;
    if (!std::isfinite(state.halfSize) || !(state.halfSize > 0)) __builtin_trap();
    const Vec3 at{0, 0, 0};
    PushPhysicsProp* crate = createPooledObject<PushPhysicsProp>(&at);
    if (!crate) return 0;
    if (!crate->applyState(state, nullptr, nullptr, nullptr)) __builtin_trap();
    for (int i = 0; i < 3; ++i) {
        crate->awakeCountdown = kCrateAwakeFrames;
        crate->update();
    }
    std::vector<uint8_t> out(kCrateStateSize);
    writeCrateState(out.data(), crate->currentState());
    delete crate;
    return 0;
}
