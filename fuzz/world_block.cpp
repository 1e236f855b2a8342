// A world entry of arbitrary bytes: checked and fixed up, and when accepted set up, reset,
// queried, searched, its water drawn (without a device), pushed and stepped, and released.
// Nothing may be read outside the entry.
#include "engine/block_heap.h"
#include "level/level_params.h"
#include "play/play_state.h"
#include "render/water.h"
#include "world/world_sweeps.h"
#include "world/collision_queries.h"
#include "objects/path_search.h"
#include "world/world_block.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 22)) return 0;
    // An exact heap copy so that ASan sees any stray access.
    std::vector<uint8_t> block(data, data + size);
    std::strcpy(currentLevelName, "fuzzworld"); // no level texture file: every list absent
    const int32_t kept = fixUpWorld(block.data(), static_cast<int32_t>(size));
    if (!worldFixedUp(block.data())) {
        if (kept != 0 || (size != 0 && std::memcmp(block.data(), data, size) != 0)) __builtin_trap();
        if (setUpWorld(block.data())) __builtin_trap();
        return 0;
    }
    if (kept < 0 || kept > static_cast<int32_t>(size)) __builtin_trap();
    currentWorld = block.data();
    setUpWorld(block.data());
    resetWorldGeometry();
    const int32_t tiles = world::tileCount(block.data());
    for (int32_t i = 0; i < tiles && i < 64; ++i) {
        const uint8_t* t = world::tileAt(block.data(), i);
        const Vec3 p{float(world::i16(t + FloorTile::OriginX)) + 6, float(world::i16(t + FloorTile::OriginY)) + 6, 10};
        sampleFloorHeight(&p);
        findFloorBelow(&p, 20);
        findHighestFloor(&p, 20);
        isNearWallSample(&p, 20);
        Vec3 normal;
        sweepAgainstWalls(&p, Vec3{40, -25, 3}, 12, 1, &normal);
        Vec3 from = p, dir{3, 2, -0.5f};
        sweepWorld(block.data(), &from, &dir, 400, i & 15);
        sampleShadowGrid(&p);
    }
    // Water: a small pool from a heap of its own, every water object (at most 64) takes a
    // patch, is pushed and probed at its box's centre; then two steps with drops.
    static std::vector<uint64_t> arena(size_t(1) << 16);
    static const bool heapMade = (initBlockHeap(arena.data(), int32_t(arena.size() * 8)), true);
    (void)heapMade;
    currentWater = WaterParams{};
    currentWater.dropStrength = 300.0f;
    currentWater.dropRadius = 4.0f;
    currentWater.dropInterval = 1;
    settleFrames = 0;
    allocWaterPatches(4);
    for (int32_t i = 0, drawn = 0; i < world::objectCount(block.data()) && drawn < 64; ++i) {
        uint8_t* o = world::objectAt(block.data(), i);
        if (!(world::u16(o + WorldObjectRecord::Flags) & WorldObjectRecord::Water)) continue;
        ++drawn;
        drawWaterObject(block.data(), o);
        const Vec3 c{(world::f32(o + WorldObjectRecord::BoxMin) + world::f32(o + WorldObjectRecord::BoxMax)) * 0.5f,
                     (world::f32(o + WorldObjectRecord::BoxMin + 4) + world::f32(o + WorldObjectRecord::BoxMax + 4)) * 0.5f,
                     world::f32(o + WorldObjectRecord::BoxMin + 8)};
        disturbWater(&c, -2000.0f, 40.0f);
        float surface = 0;
        probeWater(&c, 12.0f, &surface);
    }
    for (int step = 0; step < 2; ++step, ++gameTick) stepWaterPatches();
    const int32_t parts = world::partCount(block.data());
    for (int32_t i = 0; i < parts && i < 16; ++i) {
        Vec3 lo, hi, offset{4, -3, 2};
        getWorldPartBounds(i, &lo, &hi);
        setWorldPartHeight(i, 12.5f);
        markWorldPartUnlit(i);
        placeWorldPart(i, &offset, static_cast<int16_t>(i * 4096));
    }
    resetWorldGeometry();
    releaseWorld(block.data());
    if (worldFixedUp(block.data())) __builtin_trap();
    allocWaterPatches(0);
    currentWorld = nullptr;
    return 0;
}
