// Level set-up of a fixed-up world block: texture lists, run-time reset, list release.
#include "world/world_anim_slots.h"
#include "world/world_block.h"
#include "world/world_lists.h"
#include "world/world_meshes.h"

using namespace world;

// Returns false for no block or one not fixed up. The header flag is set before the lists load, so
// every later call returns true at once, even when the texture file could not be read.
bool setUpWorld(uint8_t* b) {
    if (!b || !worldFixedUp(b)) return false;
    if (i32(b + WorldHeader::SetUpFlag)) return true;
    put32(b + WorldHeader::SetUpFlag, 1);
    loadWorldTextureLists(b);
    return true;
}

// Puts the current world back to its start state: each part is unclaimed, its objects return to
// the rest pose and its tile is no longer ignored. Water patches are handed back, model anim slots
// are zeroed and the slot table is emptied.
void resetWorldGeometry() {
    uint8_t* b = currentWorld;
    if (!b || !worldFixedUp(b)) return;
    uint8_t* cells = navCells(b);
    // Keeps the low byte of each 16-bit nav cell: 0x1234 becomes 0x0034.
    for (int32_t i = 0, n = navCellCount(b); i < n; ++i) put16(cells + i * 2, u16(cells + i * 2) & 0x00FF);
    for (int32_t i = 0; i < partCount(b); ++i) {
        uint8_t* p = partAt(b, i);
        put16(p + WorldPartRecord::Flags, u16(p + WorldPartRecord::Flags) & ~WorldPartRecord::Claimed);
        const int32_t first = i32(p + WorldPartRecord::FirstObject);
        const int32_t count = i16(p + WorldPartRecord::ObjectCount);
        for (int32_t k = 0; k < count; ++k) {
            uint8_t* o = objectAt(b, first + k);
            for (int32_t axis = 0; axis < 3; ++axis)
                put16(o + WorldObjectRecord::Position + axis * 2,
                      i16(p + WorldPartRecord::RestPosition + axis * 2));
            put16(o + WorldObjectRecord::Cos, i16(p + WorldPartRecord::RestCos));
            put16(o + WorldObjectRecord::Sin, i16(p + WorldPartRecord::RestSin));
        }
        uint8_t* tile = tileAt(b, i16(p + WorldPartRecord::Tile));
        put16(tile + FloorTile::Flags, u16(tile + FloorTile::Flags) & ~FloorTile::Ignored);
    }
    for (int32_t i = 0; i < objectCount(b); ++i) {
        uint8_t* o = objectAt(b, i);
        const uint16_t flags = u16(o + WorldObjectRecord::Flags);
        if (flags & WorldObjectRecord::Water)
            releaseWaterPatchOf(follow(o + WorldObjectRecord::Data));
        if (flags & WorldObjectRecord::Model) put32(o + WorldObjectRecord::AnimSlot, 0);
    }
    emptyWorldAnimSlots();
}
