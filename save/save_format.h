#pragma once
// The saved game "krux.sav": exactly 237,516 bytes, the save header (35,068 bytes: the
// summary the save browser shows, the camera, one entry per hero with its record, the game
// variables) followed by the level-state block (202,448 bytes: the saved objects, floor
// decals and explored map cells of the visited levels of the current act). Each half is
// guarded by a lane checksum kept in the header. Little-endian, fields unaligned.
//
// Every file read is checked whole by checkSaveImage before anything of it is used: the
// checksums only detect damage, so a re-checksummed file could otherwise steer reads and
// writes out of bounds.
#include "engine/math/vector.h"
#include "player/player_record.h"

#include <cstddef>
#include <cstdint>

inline constexpr int32_t kSaveHeaderBytes = 35068;
inline constexpr int32_t kLevelStateBlockBytes = 202448;
inline constexpr int32_t kSaveFileBytes = kSaveHeaderBytes + kLevelStateBlockBytes;
static_assert(kSaveFileBytes == 237516);
// The first 68 bytes: both checksums, the level name, play time, record size, hero count and
// game mode.
inline constexpr int32_t kSaveSummaryBytes = 68;
inline constexpr int32_t kSaveLevelNameBytes = 12;
inline constexpr int32_t kSavePlayerEntryBytes = 14 + int32_t(kPlayerRecordImageSize);
static_assert(kSavePlayerEntryBytes == 14590);

// Offsets in the save header.
namespace SaveAt {
inline constexpr int32_t headerLanes = 0; // lanes of header bytes 40..35,067
inline constexpr int32_t blockLanes = 20; // lanes of the level-state block
inline constexpr int32_t checksummedFrom = 40;
inline constexpr int32_t levelName = 44;      // 12, zero-terminated
inline constexpr int32_t playSeconds = 56;    // int32
inline constexpr int32_t recordSize = 60;     // int16, 14,576
inline constexpr int32_t heroCount = 62;      // int16, 1 or 2
inline constexpr int32_t gameMode = 64;       // uint8, 0..3
inline constexpr int32_t automapMode = 68;    // int32, 0..2
inline constexpr int32_t cameraFocus = 72;    // three floats
inline constexpr int32_t cameraPitch = 84;    // uint16
inline constexpr int32_t cameraYaw = 86;      // uint16
inline constexpr int32_t heroCountAgain = 88; // int32, equal to heroCount
inline constexpr int32_t heroes = 92;         // one entry per hero
// In an entry: uint16 heading, three floats of position, then the record.
inline constexpr int32_t entryHeading = 0;
inline constexpr int32_t entryPosition = 2;
inline constexpr int32_t entryRecord = 14;
} // namespace SaveAt

// Where hero i's entry, record and class lie in the file.
constexpr int32_t saveHeroEntryOffset(int32_t hero) {
    return SaveAt::heroes + kSavePlayerEntryBytes * hero;
}
constexpr int32_t saveHeroRecordOffset(int32_t hero) {
    return saveHeroEntryOffset(hero) + SaveAt::entryRecord;
}
constexpr int32_t saveHeroClassOffset(int32_t hero) {
    return saveHeroRecordOffset(hero) + int32_t(offsetof(PlayerRecord, heroClass));
}
static_assert(saveHeroClassOffset(1) == 92 + 14590 + 94);
// The game variables start after the entries, at the next multiple of 4.
constexpr int32_t saveVariablesOffset(int32_t heroes) {
    return (saveHeroEntryOffset(heroes) + 3) / 4 * 4;
}
static_assert(saveVariablesOffset(1) == 14684 && saveVariablesOffset(2) == 29272);

// The level-state block: a directory of 21 rows {char name[12]; int32 slotSize} naming the
// slots back to back after it, in order of first visit; the first empty name ends the list.
inline constexpr int32_t kLevelDirectoryRows = 21;
inline constexpr int32_t kLevelDirectoryRowBytes = 16;
inline constexpr int32_t kLevelDirectoryBytes = kLevelDirectoryRows * kLevelDirectoryRowBytes;
// A slot: int32 e, reserved, the object block (e bytes), the decal section {int32 length =
// 8 + 12 n, reserved, int32 n, reserved, n records}, then the explored map cells (1,089 bytes
// and 15 of padding).
inline constexpr int32_t kSlotObjectsAt = 8;
inline constexpr int32_t kDecalSectionHead = 16;
inline constexpr int32_t kDecalRecordBytes = 12;
inline constexpr int32_t kExploredCellBytes = 1089;
inline constexpr int32_t kExploredAreaBytes = 1104;
inline constexpr int32_t kFloorDecalKinds = 11;
// Room a slot keeps beside its object block: the decal head, the explored cells and headroom.
inline constexpr int32_t kSlotObjectReserve = 1128;

// The levels of the four acts with their state budgets in bytes.
struct ActLevel {
    const char* name;
    int32_t budget;
};
struct Act {
    const ActLevel* levels;
    int32_t count;
};
inline constexpr int32_t kActCount = 4;
extern const Act kActLevelTable[kActCount];

// A level's slot: its budget plus 2,104 (the explored cells and 1,000 of headroom), rounded
// down to a multiple of 128.
constexpr int32_t levelSlotSize(int32_t budget) {
    return (budget + 2104) / 128 * 128;
}
static_assert(levelSlotSize(600) == 2688);
// 336 plus the largest sum of one act's slot sizes.
int32_t computeLevelStateBlockSize();
// The act (0..3) whose table lists the level, -1 for a level in none ("tutor", "cuttown").
int32_t findActOfLevel(const char* name);
// The level's index in the act's table, -1 when absent.
int32_t levelIndexInAct(int32_t act, const char* name);

// The summary of a save as the list keeps it.
struct SaveSummary {
    uint8_t bytes[kSaveSummaryBytes];
    char levelName[kSaveLevelNameBytes + 1];
    int32_t playSeconds;
    int16_t recordSize;
    int16_t heroCount;
    uint8_t gameMode;
};
// Decodes the first 68 bytes (no check: see checkSaveImage).
void readSaveSummary(const uint8_t* image, SaveSummary* out);

// How much of an image to check: the summary and the hero classes (the save list), the
// whole header (a continue reads only the header), or the whole file (a load).
enum class SaveCheckScope { Summary, Header, Whole };
enum class SaveFault {
    None,
    Size, // not a whole file (or, for the header scopes, not even a header)
    HeaderChecksum,
    BlockChecksum,
    RecordSize, // offset 60 is not 14,576
    HeroCount,  // the counts at 62 and 88 differ or lie outside 1..2
    GameMode,
    AutomapMode,
    PlaySeconds, // negative
    LevelName,   // unterminated or refused
    HeaderFloat, // a camera or hero position that is not finite
    HeroClass,
    HeroRecord,   // a record the record check refuses
    VariableName, // unterminated within its 32 bytes
    VariableList, // no empty record before the header's end
    Directory,    // a row unterminated, refused, repeated, of another act or size
    SlotLength,   // e below 8 or not a multiple of 4
    DecalLength,  // the section length is not 8 + 12 n (or n is negative)
    SlotOverflow, // the slot's contents do not fit its size
    DecalKind,
};
struct SaveCheck {
    SaveFault fault = SaveFault::None;
    int32_t offset = 0; // file offset of the first field at fault
    bool ok() const { return fault == SaveFault::None; }
};
const char* saveFaultName(SaveFault fault);
// Checks an image before anything of it is applied. Whole wants exactly 237,516 bytes; the
// header scopes also take a header read alone (35,068 bytes).
SaveCheck checkSaveImage(const uint8_t* image, size_t size, SaveCheckScope scope);
// Checks the level-state block on its own (the directory and every slot it names).
SaveCheck checkLevelStateBlock(const uint8_t* block, size_t size);

// The heroes' last-saved copies: every save copies the live records here and writes the
// entries from them; a continue and an import read them.
extern PlayerRecord characterImportRecords[2];

// Builds the save header in `header` (35,068 bytes) from the running game: level name, play
// time, game mode, record size, automap mode, camera, hero count, the hero entries (the live
// records copied into the last-saved copies first), padding, the game variables. Checksums
// and the level-state snapshot are not part of it.
void buildSaveHeader(uint8_t* header);
// Computes the header's lanes (bytes 0..19) and the block's lanes (20..39).
void sealSaveImage(uint8_t* header, const uint8_t* block, size_t blockSize);

// Applies a checked header to the running game: automap mode, camera, hero count, each
// hero's placement (into the start points) and record (live object cleared), the game
// variables and the game mode. The level name and play time are the caller's.
void applySaveHeader(const uint8_t* header);
// The continue in insane mode's reading of a checked header: automap mode, camera, hero
// count, each hero's placement, and its record into the last-saved copies (not the live
// records); the game variables and the game mode are not used.
void applySaveHeaderForContinue(const uint8_t* header);
