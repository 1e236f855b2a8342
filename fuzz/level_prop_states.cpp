// Fuzz target: the saved state of a level prop of arbitrary bytes. The first byte picks the
// class (prop, item prop, container, chest, trigger, decoration, animated decoration); the
// rest is handed to its restore as exactly that many bytes, with no string area open. The
// object is then saved again; a refused state deletes it.
#include "game/object_hooks.h"
#include "objects/game_object.h"
#include "objects/membership.h"
#include "objects/object_grid.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"
#include "props/chest.h"
#include "props/container.h"
#include "props/cosmetic_prop.h"
#include "props/item_prop.h"
#include "props/prop.h"
#include "props/trigger.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

GameObject* bare(uint8_t which) {
    const Vec3 at{0, 0, 0};
    switch (which % 7) {
    case 0: return createPooledObject<Prop>(&at, int16_t(0));
    case 1: {
        void* block = allocPooledObject(itemPropBlockSize());
        static const char* const noItem[] = {"item=", nullptr};
        return block ? new (block) ItemProp(&at, int16_t(0), noItem) : nullptr;
    }
    case 2: return createPooledObject<Container>(&at, int16_t(0), nullptr);
    case 3: return createPooledObject<Trigger>(&at, nullptr);
    case 4: return createPooledObject<CosmeticProp>(&at, int16_t(0));
    case 5: return createPooledObject<CosmeticPropAnim>(&at, int16_t(0));
    default: return createPooledObject<Chest>(&at, int16_t(0), nullptr, 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    static bool ready =
        (installObjectHooks(), initObjectPools(), initLinkPool(), initObjectManager(), true);
    (void)ready;
    GameObject* object = bare(data[0]);
    if (!object) return 0;
    const size_t stateSize = size - 1;
    std::unique_ptr<uint8_t[]> exact(new uint8_t[stateSize ? stateSize : 1]);
    if (stateSize) std::memcpy(exact.get(), data + 1, stateSize);
    object->restoreState(exact.get(), stateSize);
    uint8_t out[256];
    object->saveState(out);
    destroyAllObjects();
    return 0;
}
