#pragma once
// The object block: the one binary form of a level's objects ("objects.ob" and the saved
// state of a visited level). Little-endian; an 8-byte header {int16 count, uint16 flags,
// int32 string area offset}, records from offset 8 and a string area of NUL-terminated texts.
// The reader checks every count, length and offset against the block it is given.
#include "engine/math/vector.h"

#include <cstddef>
#include <cstdint>

inline constexpr uint16_t kBlockHasState = 0x1;  // every record carries saved state
inline constexpr uint16_t kBlockRead = 0x2;      // set in memory by the reader
inline constexpr int kObjectBlockHeaderSize = 8;
inline constexpr int kRecordFixedSize = 24;      // up to the parameter offsets
inline constexpr int kParamPoolSlots = 1024;
inline constexpr int kSaveStringAreaSize = 20000;
inline constexpr int kRecordScratchSize = 8192;

// The parameter lists of every object read since the last level unload, each ended by a
// null slot; `destroyAllObjects` sets the fill index back to 0.
struct ObjectParamPool {
    const char* slots[kParamPoolSlots];
    int32_t nextFree;
};
extern ObjectParamPool objectParamPool;

// The character light settings a block read leaves in force: colours 0..255 per channel.
struct CharacterLightSettings {
    int32_t ambient[3];
    int32_t directional[3];
    Vec3 direction;
};
extern CharacterLightSettings characterLight;
void resetCharacterLight();
// The scene light a block read sets from the character light settings: the direction
// (normalised in place) and the directional and ambient colours. Installed at start-up
// (installObjectHooks); null sets none.
extern void (*setSceneLightHook)(Vec3* direction, uint8_t directionalRed,
                                 uint8_t directionalGreen, uint8_t directionalBlue,
                                 uint8_t ambientRed, uint8_t ambientGreen, uint8_t ambientBlue);

// The string area of the block being read (its first byte), and its size in bytes.
extern const char* blockStringBase;
extern int32_t blockStringSize;
// The string at an offset of the area being read, or null for a negative offset, one outside
// the area or a string not ended inside it. Every saved-state restore resolves offsets here.
const char* blockString(int32_t offset);

class ObjectClassRegistry;

// Makes the objects of a block of `size` bytes (kept unchanged in memory until the level's
// objects are destroyed; header bit 1 is set in it). At the first bad record reading stops,
// the objects made so far stay and one report is made. Then the kill list is flushed and the
// character light settings are applied through setSceneLightHook. Returns the number of records
// read completely, or -1 when the header itself is bad.
int loadObjectBlock(uint8_t* block, size_t size);
int loadObjectBlock(const ObjectClassRegistry& registry, uint8_t* block, size_t size);

// Bytes a write pass may spend on records; the caller sets it before saveObjectBlock (the
// save system: the size limit less 256).
extern int32_t recordBudget;

// Writes every saved object of the level into the block: the size written (a multiple of
// 4), -1 when the objects do not fit into `limit` bytes even after thinning, -2 when the
// strings or one record overflow their space. On -1 and -2 the block is left untouched.
int saveObjectBlock(uint8_t* block, int32_t limit);

struct RecordPassResult {
    int32_t length;      // bytes of records
    int32_t count;       // records written
    int32_t thinnable;   // thinnable objects met
    int32_t dropped;     // thinnable objects dropped
    bool stoppedEarly;   // the budget was reached before the walk ended
    bool overflow;       // a record did not fit the measuring scratch or the limit
};
// One pass over the level's objects at a thinning level: measuring (records laid out in a
// scratch area) or writing (records from `records` on, never past `end`).
RecordPassResult writeObjectRecords(bool measuring, uint8_t* records, const uint8_t* end,
                                    int thinning);

// The offset of the text in the string area being written, adding it when new; -1 for a
// null text or when no string area is open, -2 when it does not fit the area.
int32_t internSaveString(const char* text);
