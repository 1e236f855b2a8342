// The save file's layout: the act table and its sizing, the header writer and reader, and the
// one check every read of a save goes through.
#include "save/save_format.h"

#include "save/config_file.h"
#include "play/front_end_state.h"
#include "save/load_save_task.h"
#include "save/save_hooks.h"
#include "kot/system/bytes.h"
#include "level/loaded_level.h"
#include "level/level_markers.h"
#include "play/play_state.h"
#include "player/player.h"
#include "script/game_vars.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Optional callbacks: every use below checks a hook for null first, and a missing hook leaves the
// defaults (automap mode 0, camera at the origin with zero pitch and yaw) or skips the restore.
SaveGameHooks saveGameHooks;
// Both copies start as the record from playerRecordAtStart(); buildSaveHeader overwrites one per
// saved hero, and applySaveHeaderForContinue fills them from a checked header.
constinit PlayerRecord characterImportRecords[2] = {playerRecordAtStart(), playerRecordAtStart()};

namespace {

// Each act's levels with their state budgets; levelSlotSize turns a budget into the slot bytes the
// level gets in the level-state block, e.g. 7080 gives (7080 + 2104) / 128 * 128 = 9088.
constexpr ActLevel kAct0[] = {
    {"town", 7080},      {"tavern", 2670},   {"cellar1", 28600}, {"sewer1", 23560},
    {"sewer2", 18140},   {"crypt1", 18100},  {"crypt2", 12400},  {"thieves1", 12050},
    {"thieves2", 13100}, {"thieves3", 8750}, {"bthrone", 4300},
};
constexpr ActLevel kAct1[] = {
    {"windwalk", 7550}, {"minecamp", 6700},  {"burneye1", 16800}, {"burneye2", 10800},
    {"burneye3", 8550}, {"burneye4", 13700}, {"sigtower", 4200},  {"smlcave1", 1410},
    {"smlcave2", 1700}, {"smlcave3", 2600},  {"smlcave4", 1210},  {"mine1", 19580},
    {"mine2", 19170},   {"mine3", 13080},    {"snowpeak", 480},   {"burnfrst", 25500},
    {"icecave1", 2480}, {"icecave2", 6060},  {"icecave3", 1880},
};
constexpr ActLevel kAct2[] = {
    {"chapel", 5900},    {"swamp1", 4780},   {"swamp2", 36000},
    {"chelimb1", 22780}, {"chekeep1", 9580}, {"chekeep2", 15100},
    {"bog1", 14550},     {"temple1", 10346}, {"gauntlet", 10000},
};
constexpr ActLevel kAct3[] = {
    {"towerb", 18650}, {"tower1", 22270}, {"tower2", 21000}, {"tower3", 20150},
    {"tower4", 10900}, {"towerh", 6800},  {"towert", 600},
};

// 35,068 - 40 = 35,028 bytes: the header lanes cover everything after the two lane fields (bytes
// 0..39), so neither set of lanes covers itself.
constexpr int32_t kHeaderChecksummedBytes = kSaveHeaderBytes - SaveAt::checksummedFrom;

// Offsets are computed as size_t and narrowed here; every offset the checks pass lies below the
// file size, which fits an int32.
SaveCheck fault(SaveFault f, size_t at) {
    return {f, int32_t(at)};
}

// Fields are little-endian and unaligned, so they are read byte-wise and reinterpreted as signed.
int16_t i16At(const uint8_t* p) {
    return int16_t(KOT::loadU16LE(p));
}
int32_t i32At(const uint8_t* p) {
    return int32_t(KOT::loadU32LE(p));
}

// Recomputes the kLaneCount checksum lanes over the bytes and compares them byte for byte with the
// stored ones.
bool lanesMatch(const uint8_t* data, size_t size, const uint8_t* stored) {
    uint8_t lanes[kLaneCount];
    computeLaneChecksum(data, size, lanes);
    return std::memcmp(lanes, stored, kLaneCount) == 0;
}

// A string field counts as terminated only when a zero byte occurs within its first n bytes, so
// strcmp and similar reads that follow stay inside the field.
bool terminatedWithin(const uint8_t* p, size_t n) {
    return std::memchr(p, 0, n) != nullptr;
}

// The object whose heading and position a hero's entry stores: its own, else the other
// hero's, else none.
const GameObject* placementObject(int hero) {
    // May return null when neither hero has a live object; buildSaveHeader then leaves that
    // entry's heading and position zero.
    if (playerRecords[hero].player) return playerRecords[hero].player;
    return playerRecords[1 - hero].player;
}

// `at` is the slot's offset in the block, so each fault offset is block-relative. Order matters: e
// is validated before the decal head at slot + 8 + e is read, and the head's fit is checked before
// length and n are read.
SaveCheck checkSlot(const uint8_t* slot, int32_t slotSize, size_t at) {
    const int32_t e = i32At(slot);
    if (e < kSlotObjectsAt || e % 4 != 0) return fault(SaveFault::SlotLength, at);
    // The decal section's head must lie inside the slot before its fields are read.
    if (int64_t(kSlotObjectsAt) + e + kDecalSectionHead > slotSize)
        return fault(SaveFault::SlotOverflow, at);
    const uint8_t* section = slot + kSlotObjectsAt + e;
    // Both values are widened to int64 so that 12 * n and the sums below cannot overflow for any
    // int32 read from the file.
    const int64_t length = i32At(section);
    const int64_t n = i32At(section + 8);
    if (n < 0 || length != 8 + int64_t(kDecalRecordBytes) * n)
        return fault(SaveFault::DecalLength, at + kSlotObjectsAt + size_t(e));
    // 24 is the 8 bytes before the object block plus the 16-byte decal head. Example: e = 8, n = 2
    // needs 24 + 8 + 24 + 1104 = 1160 bytes, so a 2688-byte slot passes.
    if (24 + int64_t(e) + kDecalRecordBytes * n + kExploredAreaBytes > slotSize)
        return fault(SaveFault::SlotOverflow, at);
    const uint8_t* records = section + kDecalSectionHead;
    for (int64_t k = 0; k < n; ++k) {
        // The kind is the byte at offset 10 of each 12-byte record and must lie in 0..10.
        const int8_t kind = int8_t(records[kDecalRecordBytes * k + 10]);
        if (kind < 0 || kind >= kFloorDecalKinds)
            return fault(SaveFault::DecalKind,
                         at + size_t(records - slot) + size_t(kDecalRecordBytes * k) + 10);
    }
    return {};
}

} // namespace

const Act kActLevelTable[kActCount] = {
    {kAct0, int32_t(std::size(kAct0))},
    {kAct1, int32_t(std::size(kAct1))},
    {kAct2, int32_t(std::size(kAct2))},
    {kAct3, int32_t(std::size(kAct3))},
};

// For each act, sums the slot sizes of all its levels, keeps the largest sum and adds the 336-byte
// directory, since the block holds the slots of one act only.
int32_t computeLevelStateBlockSize() {
    int32_t largest = 0;
    for (const Act& act : kActLevelTable) {
        int32_t sum = 0;
        for (int32_t i = 0; i < act.count; ++i)
            sum += levelSlotSize(act.levels[i].budget);
        largest = std::max(largest, sum);
    }
    return kLevelDirectoryBytes + largest;
}

// Searches the acts in order and returns the first act that lists the name; null gives -1.
int32_t findActOfLevel(const char* name) {
    if (!name) return -1;
    for (int32_t a = 0; a < kActCount; ++a)
        if (levelIndexInAct(a, name) >= 0) return a;
    return -1;
}

int32_t levelIndexInAct(int32_t act, const char* name) {
    if (act < 0 || act >= kActCount || !name) return -1;
    const Act& table = kActLevelTable[act];
    for (int32_t i = 0; i < table.count; ++i)
        if (std::strcmp(table.levels[i].name, name) == 0) return i;
    return -1;
}

// Decodes without checking; the name is copied as 12 raw bytes and terminated at index 12, so
// `levelName` is a C string even when the file's name is not terminated.
void readSaveSummary(const uint8_t* image, SaveSummary* out) {
    std::memcpy(out->bytes, image, kSaveSummaryBytes);
    std::memcpy(out->levelName, image + SaveAt::levelName, kSaveLevelNameBytes);
    out->levelName[kSaveLevelNameBytes] = 0;
    out->playSeconds = i32At(image + SaveAt::playSeconds);
    out->recordSize = i16At(image + SaveAt::recordSize);
    out->heroCount = i16At(image + SaveAt::heroCount);
    out->gameMode = image[SaveAt::gameMode];
}

// A value outside the enum yields "?".
const char* saveFaultName(SaveFault f) {
    switch (f) {
    case SaveFault::None:
        return "none";
    case SaveFault::Size:
        return "size";
    case SaveFault::HeaderChecksum:
        return "header checksum";
    case SaveFault::BlockChecksum:
        return "block checksum";
    case SaveFault::RecordSize:
        return "record size";
    case SaveFault::HeroCount:
        return "hero count";
    case SaveFault::GameMode:
        return "game mode";
    case SaveFault::AutomapMode:
        return "automap mode";
    case SaveFault::PlaySeconds:
        return "play seconds";
    case SaveFault::LevelName:
        return "level name";
    case SaveFault::HeaderFloat:
        return "header float";
    case SaveFault::HeroClass:
        return "hero class";
    case SaveFault::HeroRecord:
        return "hero record";
    case SaveFault::VariableName:
        return "variable name";
    case SaveFault::VariableList:
        return "variable list";
    case SaveFault::Directory:
        return "directory";
    case SaveFault::SlotLength:
        return "slot length";
    case SaveFault::DecalLength:
        return "decal length";
    case SaveFault::SlotOverflow:
        return "slot overflow";
    case SaveFault::DecalKind:
        return "decal kind";
    }
    return "?";
}

SaveCheck checkSaveImage(const uint8_t* image, size_t size, SaveCheckScope scope) {
    // Whole wants exactly the file size; Summary and Header also take a header read alone. A null
    // image fails as Size at offset 0.
    const bool whole = size == size_t(kSaveFileBytes);
    if (!image ||
        (scope == SaveCheckScope::Whole ? !whole : !(whole || size == size_t(kSaveHeaderBytes))))
        return fault(SaveFault::Size, 0);
    // The header checksum is verified before any other field is interpreted, so later faults mean
    // a consistently checksummed but invalid header.
    if (!lanesMatch(image + SaveAt::checksummedFrom, kHeaderChecksummedBytes,
                    image + SaveAt::headerLanes))
        return fault(SaveFault::HeaderChecksum, SaveAt::headerLanes);
    if (i16At(image + SaveAt::recordSize) != int16_t(kPlayerRecordImageSize))
        return fault(SaveFault::RecordSize, SaveAt::recordSize);
    // The int16 count must be 1 or 2 and equal the int32 copy at offset 88; the hero loops below
    // rely on it to stay within the two entries.
    const int32_t heroes = i16At(image + SaveAt::heroCount);
    if (heroes < 1 || heroes > 2) return fault(SaveFault::HeroCount, SaveAt::heroCount);
    if (i32At(image + SaveAt::heroCountAgain) != heroes)
        return fault(SaveFault::HeroCount, SaveAt::heroCountAgain);
    if (image[SaveAt::gameMode] > 3) return fault(SaveFault::GameMode, SaveAt::gameMode);
    if (i32At(image + SaveAt::playSeconds) < 0)
        return fault(SaveFault::PlaySeconds, SaveAt::playSeconds);
    const uint8_t* name = image + SaveAt::levelName;
    // The terminator check comes first so that levelNameAcceptable reads a string that ends inside
    // the 12 bytes.
    if (!terminatedWithin(name, kSaveLevelNameBytes) ||
        !levelNameAcceptable(reinterpret_cast<const char*>(name)))
        return fault(SaveFault::LevelName, SaveAt::levelName);
    for (int32_t i = 0; i < heroes; ++i) {
        const int32_t heroClass = i32At(image + saveHeroClassOffset(i));
        if (heroClass < 0 || heroClass >= kHeroClasses)
            return fault(SaveFault::HeroClass, saveHeroClassOffset(i));
    }
    // The save list needs no more than this; the remaining header checks run only for Header and
    // Whole.
    if (scope == SaveCheckScope::Summary) return {};

    const int32_t automap = i32At(image + SaveAt::automapMode);
    if (automap < 0 || automap > 2) return fault(SaveFault::AutomapMode, SaveAt::automapMode);
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(KOT::loadF32LE(image + SaveAt::cameraFocus + 4 * k)))
            return fault(SaveFault::HeaderFloat, SaveAt::cameraFocus + 4 * k);
    for (int32_t i = 0; i < heroes; ++i) {
        const int32_t entry = saveHeroEntryOffset(i);
        for (int k = 0; k < 3; ++k)
            if (!std::isfinite(KOT::loadF32LE(image + entry + SaveAt::entryPosition + 4 * k)))
                return fault(SaveFault::HeaderFloat, entry + SaveAt::entryPosition + 4 * k);
        // The record is decoded into a scratch copy only to learn whether readPlayerRecord refuses
        // it; nothing of the running game changes.
        PlayerRecord scratch;
        if (readPlayerRecord(image + saveHeroRecordOffset(i), kPlayerRecordImageSize, &scratch) ==
            RecordCheck::Refused)
            return fault(SaveFault::HeroRecord, saveHeroRecordOffset(i));
    }
    int32_t at = saveVariablesOffset(heroes);
    // Walks fixed-size variable records from the aligned start; the list must end with a record
    // whose first byte is 0, and a record that would cross the header's end is a fault, so an
    // unterminated list cannot run past 35,068 bytes.
    for (;; at += int32_t(kGameVarRecordBytes)) {
        if (at + int32_t(kGameVarRecordBytes) > kSaveHeaderBytes)
            return fault(SaveFault::VariableList, at);
        if (image[at] == 0) break;
        if (!terminatedWithin(image + at, kGameVarNameBytes))
            return fault(SaveFault::VariableName, at);
    }
    // A header read alone (35,068 bytes) stops here; the block checksum and contents exist only in
    // a whole image.
    if (scope == SaveCheckScope::Header) return {};

    const uint8_t* block = image + kSaveHeaderBytes;
    if (!lanesMatch(block, kLevelStateBlockBytes, image + SaveAt::blockLanes))
        return fault(SaveFault::BlockChecksum, SaveAt::blockLanes);
    SaveCheck blockCheck = checkLevelStateBlock(block, kLevelStateBlockBytes);
    // checkLevelStateBlock reports block-relative offsets; adding the header size makes them file
    // offsets like every other fault.
    if (!blockCheck.ok()) blockCheck.offset += kSaveHeaderBytes;
    return blockCheck;
}

// Rows are read in order until the first empty name; slots lie back to back after the 336-byte
// directory, in row order, and `slotAt` tracks where the next one starts.
SaveCheck checkLevelStateBlock(const uint8_t* block, size_t size) {
    if (!block || size < size_t(kLevelDirectoryBytes)) return fault(SaveFault::Size, 0);
    int32_t act = -1;
    size_t slotAt = kLevelDirectoryBytes;
    for (int32_t r = 0; r < kLevelDirectoryRows; ++r) {
        const uint8_t* row = block + r * kLevelDirectoryRowBytes;
        if (row[0] == 0) break;
        const size_t rowAt = size_t(r * kLevelDirectoryRowBytes);
        const char* name = reinterpret_cast<const char*>(row);
        if (!terminatedWithin(row, kSaveLevelNameBytes) || !levelNameAcceptable(name))
            return fault(SaveFault::Directory, rowAt);
        const int32_t a = findActOfLevel(name);
        // Every listed level must belong to one act, the same act as all earlier rows.
        if (a < 0 || (act >= 0 && a != act)) return fault(SaveFault::Directory, rowAt);
        act = a;
        // Rejects a name already listed in an earlier row, so each level has at most one slot.
        for (int32_t q = 0; q < r; ++q)
            if (std::strcmp(
                    name, reinterpret_cast<const char*>(block + q * kLevelDirectoryRowBytes)) == 0)
                return fault(SaveFault::Directory, rowAt);
        // The stored size must equal the size the act table derives from the level's budget, so
        // the slot boundaries are fixed by the table rather than by the file.
        const int32_t slotSize = i32At(row + kSaveLevelNameBytes);
        const ActLevel& level = kActLevelTable[a].levels[levelIndexInAct(a, name)];
        if (slotSize != levelSlotSize(level.budget))
            return fault(SaveFault::Directory, rowAt + kSaveLevelNameBytes);
        // Checks that the slot ends within the block before checkSlot reads it.
        if (slotAt + size_t(slotSize) > size) return fault(SaveFault::SlotOverflow, slotAt);
        const SaveCheck slot = checkSlot(block + slotAt, slotSize, slotAt);
        if (!slot.ok()) return slot;
        slotAt += size_t(slotSize);
    }
    return {};
}

void buildSaveHeader(uint8_t* header) {
    // Zero-filling first leaves padding, unused hero entries, absent placements and the bytes
    // after the variables as zero; the checksum lanes stay zero until sealSaveImage.
    std::memset(header, 0, kSaveHeaderBytes);
    // At most 11 bytes are copied, so the zeroed twelfth byte always terminates the name.
    const size_t nameLength = strnlen(currentLevelName, kSaveLevelNameBytes - 1);
    std::memcpy(header + SaveAt::levelName, currentLevelName, nameLength);
    KOT::storeU32LE(header + SaveAt::playSeconds, uint32_t(playSeconds));
    header[SaveAt::gameMode] = uint8_t(difficulty);
    KOT::storeU16LE(header + SaveAt::recordSize, uint16_t(kPlayerRecordImageSize));
    KOT::storeU32LE(header + SaveAt::automapMode,
                    uint32_t(saveGameHooks.automapMode ? saveGameHooks.automapMode() : 0));
    Vec3 focus{0, 0, 0};
    uint16_t pitch = 0, yaw = 0;
    if (saveGameHooks.readCamera) saveGameHooks.readCamera(focus, pitch, yaw);
    KOT::storeF32LE(header + SaveAt::cameraFocus, focus.x);
    KOT::storeF32LE(header + SaveAt::cameraFocus + 4, focus.y);
    KOT::storeF32LE(header + SaveAt::cameraFocus + 8, focus.z);
    KOT::storeU16LE(header + SaveAt::cameraPitch, pitch);
    KOT::storeU16LE(header + SaveAt::cameraYaw, yaw);
    // The count is clamped to 1..2 so that the header always satisfies the hero-count check.
    const int32_t heroes = std::clamp<int32_t>(playerCount, 1, 2);
    KOT::storeU16LE(header + SaveAt::heroCount, uint16_t(heroes));
    KOT::storeU32LE(header + SaveAt::heroCountAgain, uint32_t(heroes));
    for (int32_t i = 0; i < heroes; ++i) {
        // The live record is copied into the last-saved copy first and the entry is written from
        // that copy, so the file and characterImportRecords hold the same data.
        characterImportRecords[i] = playerRecords[i];
        uint8_t* entry = header + saveHeroEntryOffset(i);
        if (const GameObject* object = placementObject(i)) {
            KOT::storeU16LE(entry + SaveAt::entryHeading, uint16_t(object->heading));
            KOT::storeF32LE(entry + SaveAt::entryPosition, object->position.x);
            KOT::storeF32LE(entry + SaveAt::entryPosition + 4, object->position.y);
            KOT::storeF32LE(entry + SaveAt::entryPosition + 8, object->position.z);
        }
        writePlayerRecord(characterImportRecords[i], entry + SaveAt::entryRecord,
                          kPlayerRecordImageSize);
    }
    const int32_t variables = saveVariablesOffset(heroes);
    // The variables take whatever room is left after the aligned start, e.g. 35,068 - 14,684 =
    // 20,384 bytes for one hero.
    saveGameVarRecords(header + variables, size_t(kSaveHeaderBytes - variables));
}

// The block lanes lie at 20..39, outside the header's checksummed range, so the two computations
// can run in either order; both must run after the header and block are final.
void sealSaveImage(uint8_t* header, const uint8_t* block, size_t blockSize) {
    computeLaneChecksum(header + SaveAt::checksummedFrom, kHeaderChecksummedBytes,
                        header + SaveAt::headerLanes);
    computeLaneChecksum(block, blockSize, header + SaveAt::blockLanes);
}

namespace {

// What both readings of a header apply: automap mode, camera, hero count and each hero's
// placement (into the start points) and record (into `records`, live object cleared).
// Returns the hero count.
int32_t applyHeaderHeroes(const uint8_t* header, PlayerRecord* records) {
    if (saveGameHooks.setAutomapMode)
        saveGameHooks.setAutomapMode(i32At(header + SaveAt::automapMode));
    const Vec3 focus{KOT::loadF32LE(header + SaveAt::cameraFocus),
                     KOT::loadF32LE(header + SaveAt::cameraFocus + 4),
                     KOT::loadF32LE(header + SaveAt::cameraFocus + 8)};
    if (saveGameHooks.restoreCamera)
        saveGameHooks.restoreCamera(focus, KOT::loadU16LE(header + SaveAt::cameraPitch),
                                    KOT::loadU16LE(header + SaveAt::cameraYaw));
    // Clamped again, so even an unchecked header never indexes past the two hero entries.
    const int32_t heroes = std::clamp<int32_t>(i16At(header + SaveAt::heroCount), 1, 2);
    playerCount = heroes;
    for (int32_t i = 0; i < heroes; ++i) {
        const uint8_t* entry = header + saveHeroEntryOffset(i);
        playerStart[i].heading = i16At(entry + SaveAt::entryHeading);
        playerStart[i].position = Vec3{KOT::loadF32LE(entry + SaveAt::entryPosition),
                                       KOT::loadF32LE(entry + SaveAt::entryPosition + 4),
                                       KOT::loadF32LE(entry + SaveAt::entryPosition + 8)};
        // The record's `player` pointer is cleared after decoding, since an object pointer from
        // the file means nothing in the running game.
        readPlayerRecord(entry + SaveAt::entryRecord, kPlayerRecordImageSize, &records[i]);
        records[i].player = nullptr;
    }
    return heroes;
}

} // namespace

void applySaveHeader(const uint8_t* header) {
    // Writes the heroes' records into the live playerRecords, then loads the variables from the
    // offset that follows their entries, then the game mode.
    const int32_t heroes = applyHeaderHeroes(header, playerRecords);
    const int32_t variables = saveVariablesOffset(heroes);
    loadGameVarRecords(header + variables, size_t(kSaveHeaderBytes - variables));
    difficulty = header[SaveAt::gameMode];
}

// The hero count returned is not needed; the variables and game mode are left as they are.
void applySaveHeaderForContinue(const uint8_t* header) {
    applyHeaderHeroes(header, characterImportRecords);
}
