// Fuzz target: an object block from a level lump or a saved game, read into objects of test
// classes (a creature with its saved state among them, the game's creature classes and the
// placed level props, traps, dressing and lights) and the markers, written back and read again.
#include "creatures/creature.h"
#include "creatures/creature_rows.h"
#include "creatures/town_rows.h"
#include "creatures/trap_rows.h"
#include "game/object_hooks.h"
#include "level/level_markers.h"
#include "objects/game_object.h"
#include "objects/membership.h"
#include "objects/object_block.h"
#include "objects/object_factory.h"
#include "objects/object_grid.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"
#include "props/level_logic_rows.h"
#include "props/light_prop_rows.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// Saves and restores a string offset through the block's checked lookup.
class FuzzThing : public GameObject {
public:
    FuzzThing(const Vec3* p, int16_t h, ObjectParams params) : GameObject(p, nullptr, params) {
        heading = h;
    }
    const char* className() const override { return "Thing"; }
    int restoreState(const void*, size_t) override {
        if (params && params[0]) text = blockString(int32_t(std::strlen(params[0])));
        return 0;
    }
    int saveState(void* record) override {
        const int32_t at = internSaveString(text);
        std::memcpy(record, &at, 4);
        return 4;
    }
    const char* text = nullptr;
};

// A creature whose asset rows name a death animation, so that a corpse's name is looked up.
AssetTable beastAssets[] = {assetLumpRow("beast.lmp"), {"beast.vif", {nullptr}},
                            {"beast_death.anm", {nullptr}}, {nullptr, {nullptr}}};

class FuzzBeast : public Creature {
public:
    FuzzBeast(const Vec3* p, int16_t h, ObjectParams params)
        : Creature(p, h, beastAssets, 10, params) {}
    const char* className() const override { return "Beast"; }
};

ObjectClassRegistry& fuzzRegistry() {
    static ObjectClassRegistry* registry = [] {
        auto* r = new ObjectClassRegistry;
        r->add("Thing", [](const Vec3& p, int16_t h, ObjectParams params) -> GameObject* {
            return createPooledObject<FuzzThing>(&p, h, params);
        });
        r->add("Beast", [](const Vec3& p, int16_t h, ObjectParams params) -> GameObject* {
            return createPooledObject<FuzzBeast>(&p, h, params);
        });
        registerMarkerRows(*r);
        registerCreatureRows(*r);
        registerLevelLogicRows(*r);
        registerTrapRows(*r);
        registerTownRows(*r);
        registerLightPropRows(*r);
        return r;
    }();
    return *registry;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready =
        (installObjectHooks(), initObjectPools(), initLinkPool(), initObjectManager(), true);
    (void)ready;
    // An exact-size heap copy (heap blocks are 8-byte aligned) keeps reads past the end
    // visible; the reader also writes its flag bit into it.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(exact.get(), data, size);
    loadObjectBlock(fuzzRegistry(), exact.get(), size);

    constexpr int32_t kLimit = 1 << 16;
    std::unique_ptr<uint8_t[]> saved(new uint8_t[kLimit]);
    recordBudget = kLimit - 256;
    const int written = saveObjectBlock(saved.get(), kLimit);
    destroyAllObjects();
    if (written > 0) {
        loadObjectBlock(fuzzRegistry(), saved.get(), size_t(written));
        destroyAllObjects();
    }
    return 0;
}
