// The level-state block: the snapshot of a level when the heroes leave it, the level start
// that restores it, and the act change that ends it.
#include "save/level_states.h"

#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "save/load_save_task.h"
#include "save/save_hooks.h"
#include "kot/system/bytes.h"
#include "level/level_markers.h"
#include "objects/object_block.h"
#include "play/play_state.h"
#include "render/floor_sprites.h"
#include "script/script_threads.h"

#include <algorithm>
#include <cmath>
#include <cstring>

uint8_t levelStateArea[kLevelStateAreaBytes] = {};
int32_t levelStateBlockSize = kLevelStateBlockBytes;
int32_t currentAct = -1;

namespace {

// The object block a restored level runs on: the object code keeps reading it until the
// level's objects are destroyed, so it outlives the level start. Room for the largest slot.
constexpr int32_t kLargestSlot = 38016;
alignas(8) uint8_t restoredObjects[kLargestSlot];

// At most 20 rows are walked (acts have at most 19 levels).
constexpr int32_t kWalkedRows = 20;
// The decal section stops this far inside the room the slot has left.
constexpr int32_t kDecalMargin = 256;
constexpr int32_t kNoDecalsBelow = 20;

uint8_t* rowAt(int32_t r) {
    return levelStateArea + r * kLevelDirectoryRowBytes;
}

int32_t slotSizeOf(const char* levelName) {
    const int32_t index = levelIndexInAct(currentAct, levelName);
    return index < 0 ? 0 : levelSlotSize(kActLevelTable[currentAct].levels[index].budget);
}

void putDecal(uint8_t* p, const DecalRecord& d) {
    KOT::storeU16LE(p, uint16_t(d.x));
    KOT::storeU16LE(p + 2, uint16_t(d.y));
    KOT::storeU16LE(p + 4, uint16_t(d.z));
    KOT::storeU16LE(p + 6, d.length);
    KOT::storeU16LE(p + 8, d.angle);
    p[10] = uint8_t(d.kind);
    p[11] = 0;
}

// The decal section at `section` with room for `room` bytes (head included): every decal of
// the store, entry index outer and cells row by row inner, stopping after the record that
// takes the section past the room less the margin. Returns the section's length.
int32_t writeDecals(uint8_t* section, int32_t room) {
    const int32_t limit = room - kDecalMargin;
    int32_t n = 0;
    if (limit > kNoDecalsBelow) {
        bool full = false;
        for (int32_t index = 0; index < kFloorSpritesPerBlock && !full; ++index) {
            for (const FloorSpriteBlock* block : floorSprites.cells) {
                if (!block || index >= block->count) continue;
                const FloorSpriteEntry& e = block->entries[index];
                putDecal(section + kDecalSectionHead + kDecalRecordBytes * n,
                         decalRecordOf(e.x, e.y, e.z, e.cornerA, e.cornerB, e.kind));
                ++n;
                if (kDecalSectionHead + kDecalRecordBytes * n > limit) {
                    full = true;
                    break;
                }
            }
        }
    }
    std::memset(section, 0, kDecalSectionHead);
    KOT::storeU32LE(section, uint32_t(8 + kDecalRecordBytes * n));
    KOT::storeU32LE(section + 8, uint32_t(n));
    return kDecalSectionHead + kDecalRecordBytes * n;
}

void restoreDecals(const uint8_t* section) {
    initFloorSprites();
    const int32_t n = int32_t(KOT::loadU32LE(section + 8));
    for (int32_t k = 0; k < n; ++k) {
        const uint8_t* p = section + kDecalSectionHead + kDecalRecordBytes * k;
        const Vec3 at{float(int16_t(KOT::loadU16LE(p))), float(int16_t(KOT::loadU16LE(p + 2))),
                      float(int16_t(KOT::loadU16LE(p + 4)))};
        addFloorSprite(at, Angle16(int16_t(KOT::loadU16LE(p + 8))),
                       float(KOT::loadU16LE(p + 6)) / 4.0f, int8_t(p[10]), 0);
    }
}

} // namespace

DecalRecord decalRecordOf(int16_t x, int16_t y, int16_t z, int16_t cornerA, int16_t cornerB,
                          int16_t kind) {
    DecalRecord d{x, y, z, 0, 0, int8_t(kind)};
    const double a = cornerA, b = cornerB;
    d.length = uint16_t(std::floor(std::sqrt(a * a + b * b) + 0.5));
    // Truncated toward zero; a negative angle wraps into the upper half of the turn.
    d.angle = uint16_t(wholeAngleUnits(std::atan2(b, a) * 65536.0 / (2.0 * M_PI)));
    return d;
}

void initLevelStates() {
    levelStateBlockSize = computeLevelStateBlockSize();
    clearLevelStates();
}

void clearLevelStates() {
    std::memset(levelStateArea, 0, sizeof levelStateArea);
}

LevelSlot findLevelSlot(const char* levelName) {
    int32_t offset = kLevelDirectoryBytes;
    for (int32_t r = 0; r < kWalkedRows; ++r) {
        const uint8_t* row = rowAt(r);
        const int32_t size = int32_t(KOT::loadU32LE(row + kSaveLevelNameBytes));
        if (row[0] == 0) return {r, offset, size, false};
        if (strncmp(reinterpret_cast<const char*>(row), levelName, kSaveLevelNameBytes) == 0)
            return {r, offset, size, true};
        offset += size;
    }
    return {-1, 0, 0, false};
}

int32_t snapshotLevelState() {
    if (loadSaveState == kLoadSaveLoad) return 0;
    const int32_t size = slotSizeOf(currentLevelName);
    if (size <= 0) return 0;
    const LevelSlot slot = findLevelSlot(currentLevelName);
    if (slot.row < 0 || slot.offset + size > levelStateBlockSize) return 0;
    uint8_t* row = rowAt(slot.row);
    const bool claimed = !slot.used;
    if (claimed) {
        std::memset(row, 0, kLevelDirectoryRowBytes);
        std::memcpy(row, currentLevelName, strnlen(currentLevelName, kSaveLevelNameBytes - 1));
        KOT::storeU32LE(row + kSaveLevelNameBytes, uint32_t(size));
    }
    uint8_t* base = levelStateArea + slot.offset;
    recordBudget = size - kSlotObjectReserve - kDecalMargin;
    const int e = saveObjectBlock(base + kSlotObjectsAt, size - kSlotObjectReserve);
    if (e < 0) {
        // The writer left the slot as it was; a row claimed just now names nothing.
        if (claimed) std::memset(row, 0, kLevelDirectoryRowBytes);
        return 0;
    }
    KOT::storeU32LE(base, uint32_t(e));
    KOT::storeU32LE(base + 4, 0);
    uint8_t* section = base + kSlotObjectsAt + e;
    const int32_t room = size - (kSlotObjectsAt + e) - kExploredAreaBytes;
    uint8_t* explored = section + writeDecals(section, room);
    std::memset(explored, 0, kExploredAreaBytes);
    if (const uint8_t* cells =
            saveGameHooks.exploredCells ? saveGameHooks.exploredCells() : nullptr)
        std::memcpy(explored, cells, kExploredCellBytes);
    // The slot's unused tail stays zero.
    uint8_t* end = explored + kExploredAreaBytes;
    std::memset(end, 0, size_t(base + size - end));
    return 0;
}

void startLevelScripts(uint8_t* levelLump) {
    const LevelSlot slot = findLevelSlot(currentLevelName);
    bindLevelScriptFromLump(levelLump);
    if (loadedGameFlag) {
        startPointState = 3;
        loadedGameFlag = 0;
    } else {
        startPointState = 0;
        playerStart[0] = playerStart[1] = PlayerStart{Vec3{0, 0, 0}, 0};
    }
    if (currentScript) runActionNow("preStart");
    // A slot that does not hold a whole object block is not restored (the block was checked
    // when it came from a file; this guards the block of the running game the same way).
    const bool saved = slot.used && slot.offset + slot.size <= levelStateBlockSize &&
                       checkLevelStateBlock(levelStateArea, size_t(levelStateBlockSize)).ok();
    if (saved) {
        const uint8_t* base = levelStateArea + slot.offset;
        const int32_t e = int32_t(KOT::loadU32LE(base));
        const uint8_t* section = base + kSlotObjectsAt + e;
        const int32_t decals = int32_t(KOT::loadU32LE(section + 8));
        const uint8_t* explored = section + kDecalSectionHead + kDecalRecordBytes * decals;
        std::memcpy(restoredObjects, base + kSlotObjectsAt, size_t(e));
        if (uint8_t* cells = saveGameHooks.exploredCells ? saveGameHooks.exploredCells() : nullptr)
            std::memcpy(cells, explored, kExploredCellBytes);
        loadObjectBlock(restoredObjects, size_t(e));
        restoreDecals(section);
    } else if (levelLump) {
        if (const LumpEntry objects = findLumpEntry(levelLump, "objects.ob"))
            loadObjectBlock(objects.data(), size_t(objects.size()));
    }
    if (currentScript) startScriptThread("start");
}

void enterActOfLevel(const char* nextLevel) {
    const int32_t act = findActOfLevel(nextLevel);
    if (act < 0 || act == currentAct) return;
    if (!(keepLevelStates && loadSaveState != kLoadSaveContinue)) clearLevelStates();
    currentAct = act;
}
