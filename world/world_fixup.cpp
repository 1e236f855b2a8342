// The world entry's fix-up, release and the registry of accepted blocks.
#include "engine/engine_hooks.h"
#include "kot/system/assert.h"
#include "world/world_block.h"
#include "world/world_check.h"
#include "world/world_meshes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <unordered_set>
#include <vector>

uint8_t* currentWorld = nullptr;

namespace {

using namespace world;

// Blocks the fix-up accepted: only these are set up, reset and released. The fix-up runs on
// whichever thread fixes the lump up.
std::mutex registryLock;
std::vector<const uint8_t*> accepted;

void makeSelfRelative(uint8_t* block, int64_t field) {
    put32(block + field, static_cast<int32_t>(i32(block + field) - field));
}

// Bits whose neighbour lies off the grid: the rows before the first and after the last, and
// across the left and right edges (a bit at a row's end would otherwise lead to the next
// row's start).
void clipNavigationBits(uint8_t* block) {
    const int32_t w = header(block, WorldHeader::NavWidth), h = header(block, WorldHeader::NavHeight);
    uint8_t* cells = navCells(block);
    for (int32_t row = 0; row < h; ++row)
        for (int32_t col = 0; col < w; ++col) {
            uint16_t clear = 0xFF00; // the search marks start at 0
            if (row == 0) clear |= 0x01 | 0x02 | 0x04;
            if (row == h - 1) clear |= 0x10 | 0x20 | 0x40;
            if (col == 0) clear |= 0x01 | 0x40 | 0x80;
            if (col == w - 1) clear |= 0x04 | 0x08 | 0x10;
            uint8_t* cell = cells + (int64_t(row) * w + col) * 2;
            put16(cell, u16(cell) & ~clear);
        }
}

// A box corner that is not a number reads as 0: the culling, the lights, the automap and the
// world parts bound and place by these. Refusing the entry would lose the whole level for one
// field, so the object is kept.
void clearBoxesNotFinite(uint8_t* object) {
    for (int32_t k = 0; k < 6; ++k) {
        uint8_t* v = object + WorldObjectRecord::BoxMin + 4 * k;
        if (!std::isfinite(f32(v))) KOT::storeF32LE(v, 0.0f);
    }
}

// Images are fixed up once even when several objects share one.
std::vector<uint8_t*> distinctObjectImages(uint8_t* block) {
    std::vector<uint8_t*> images;
    for (int32_t i = 0; i < objectCount(block); ++i) {
        uint8_t* o = objectAt(block, i);
        if (i32(o + WorldObjectRecord::Image))
            images.push_back(follow(o + WorldObjectRecord::Image));
    }
    return images;
}

} // namespace

bool worldFixedUp(const uint8_t* block) {
    std::lock_guard<std::mutex> lock(registryLock);
    return std::find(accepted.begin(), accepted.end(), block) != accepted.end();
}

int32_t fixUpWorld(uint8_t* b, int32_t size) {
    WorldCheck check;
    char why[200];
    if (size < 0 || !checkWorldBlock(b, static_cast<size_t>(size), &check, why, sizeof why)) {
        char message[260];
        std::snprintf(message, sizeof message, "world entry refused: %s", why);
        KOT::assertFailed(message, __FILE__, __LINE__, nullptr);
        return 0;
    }
    const int32_t automapAt = header(b, WorldHeader::Automap);
    const int32_t listTableAt = header(b, WorldHeader::ListTable);

    for (int32_t field : {WorldHeader::TreeRoot, WorldHeader::CellTable, WorldHeader::Tiles, WorldHeader::Objects,
                          WorldHeader::NavCells, WorldHeader::ShadowBits, WorldHeader::Parts, WorldHeader::ListTable})
        makeSelfRelative(b, field);
    put32(b + WorldHeader::SetUpFlag, 0);

    const int64_t cellTable = follow(b + WorldHeader::CellTable) - b;
    const int64_t cells = int64_t(header(b, WorldHeader::GridWidth)) * header(b, WorldHeader::GridHeight);
    for (int64_t i = 0; i < cells; ++i) makeSelfRelative(b, cellTable + i * 4);

    for (int32_t i = 0; i < tileCount(b); ++i) {
        uint8_t* t = tileAt(b, i);
        makeSelfRelative(b, t + FloorTile::HeightField - b);
        put32(t + FloorTile::VisitStamp, 0);
    }

    std::unordered_set<uint8_t*> imagesDone;
    for (int32_t i = 0; i < objectCount(b); ++i) {
        uint8_t* o = objectAt(b, i);
        const uint16_t flags = u16(o + WorldObjectRecord::Flags);
        makeSelfRelative(b, o + WorldObjectRecord::Data - b);
        put32(o + WorldObjectRecord::AnimSlot, 0);
        clearBoxesNotFinite(o);
        if (i32(o + WorldObjectRecord::Image)) {
            makeSelfRelative(b, o + WorldObjectRecord::Image - b);
            uint8_t* image = follow(o + WorldObjectRecord::Image);
            if (imagesDone.insert(image).second)
                engineHooks.fixUpTexture(image, static_cast<int32_t>(b + size - image));
        }
        uint8_t* data = follow(o + WorldObjectRecord::Data);
        if (flags & WorldObjectRecord::Water) {
            std::fill(data + WaterRecord::Patch, data + WaterRecord::Size, 0);
        } else if (flags & WorldObjectRecord::Model) {
            std::fill(data + WorldModelRecord::Model, data + WorldModelRecord::Size, 0);
        } else if (i32(data + WorldMeshRecord::Marker) >= 0) {
            setUpWorldMesh(b, data);
        }
    }

    if (automapAt) {
        makeSelfRelative(b, WorldHeader::Automap);
        uint8_t* automap = automapOf(b);
        if (imagesDone.insert(automap).second)
            engineHooks.fixUpTexture(automap, static_cast<int32_t>(b + size - automap));
    }
    for (int32_t i = 0; i < partCount(b); ++i) {
        uint8_t* p = partAt(b, i);
        put16(p + WorldPartRecord::Flags, u16(p + WorldPartRecord::Flags) & ~WorldPartRecord::Claimed);
    }
    clipNavigationBits(b);
    {
        std::lock_guard<std::mutex> lock(registryLock);
        accepted.push_back(b);
    }

    if (!automapAt || automapAt <= listTableAt) return 0;
    const int64_t keep = int64_t(automapAt) + 512;
    // The automap need not lie last: whatever is still read beyond it keeps the whole entry.
    if (check.readEnd > keep || keep >= size) return 0;
    return static_cast<int32_t>(keep);
}

void releaseWorld(uint8_t* b) {
    {
        std::lock_guard<std::mutex> lock(registryLock);
        auto it = std::find(accepted.begin(), accepted.end(), b);
        if (it == accepted.end()) return; // refused at fix-up: nothing was made
        accepted.erase(it);
    }
    std::vector<uint8_t*> images = distinctObjectImages(b);
    std::sort(images.begin(), images.end());
    images.erase(std::unique(images.begin(), images.end()), images.end());
    for (uint8_t* image : images) engineHooks.releaseTexture(image);
    for (int32_t i = 0; i < objectCount(b); ++i) {
        uint8_t* o = objectAt(b, i);
        const uint16_t flags = u16(o + WorldObjectRecord::Flags);
        uint8_t* data = follow(o + WorldObjectRecord::Data);
        if (flags & WorldObjectRecord::Water) {
            releaseWaterPatchOf(data);
        } else if (!(flags & WorldObjectRecord::Model) &&
                   i32(data + WorldMeshRecord::Marker) <= 0) {
            releaseWorldMesh(data);
        }
    }
    if (uint8_t* automap = automapOf(b))
        if ((u16(automap + 4) & 0x4000) && !std::binary_search(images.begin(), images.end(), automap))
            engineHooks.releaseTexture(automap);
    releaseWorldTextureLists(b);
    put32(b + WorldHeader::SetUpFlag, 0);
    if (currentWorld == b) currentWorld = nullptr;
}

namespace {
int32_t fixUpWorldHook(uint8_t* block, int32_t size) { return fixUpWorld(block, size); }
void releaseWorldHook(uint8_t* block, int32_t) { releaseWorld(block); }
} // namespace

void installWorldHooks() {
    engineHooks.fixUpWorld = &fixUpWorldHook;
    engineHooks.releaseWorld = &releaseWorldHook;
}
