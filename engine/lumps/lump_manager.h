#pragma once
// The lump manager: loads level archives and lump files through the disc reader, fixes each
// lump up, keeps the loaded ones in a table with a persistence level, unloads them from the
// top down and finds entries by name. Main thread only.
#include "engine/lumps/lump_format.h"

#include <cstdint>

// LumpLevel values.
inline constexpr int8_t kLumpLevelLevel = 0;
inline constexpr int8_t kLumpLevelMenuIteration = 1;
inline constexpr int8_t kLumpLevelHero = 5;
inline constexpr int8_t kLumpLevelPlay = 10;
inline constexpr int8_t kLumpLevelPermanent = 100;

inline constexpr int32_t kLoadedLumpCapacity = 128;
// Slack kept after a lump's used bytes.
inline constexpr int32_t kLumpKeptSlack = 256;

struct LoadedLump {
    char name[kLumpNameSize];
    uint8_t* data;       // the lump's block heap block
    int32_t keptSize;    // bytes used after the fix-up plus 256
    int32_t soundMemory; // bytes of the sound budget its samples took
    int8_t level;
    bool unsorted; // the fix-up broke the name order ("ntsc_"): lookups fall back to a scan
};

struct LoadedLumpTable {
    LoadedLump rows[kLoadedLumpCapacity];
    int32_t count;
};

extern LoadedLumpTable loadedLumps;
// Advanced by every freeLumpsDownTo and hero lump switch; LumpEntryRefs re-resolve on change.
extern int32_t lumpGeneration;

// A cached reference to one entry, re-resolved whenever lumpGeneration changes.
struct LumpEntryRef {
    int32_t generation;
    const char* lumpName;
    const char* entryName;
    uint8_t* data;
};

// Reads a whole ".gob" archive: each lump is fixed up and added at level 0. A damaged archive
// or lump takes the read-error path and leaves nothing of the archive loaded.
void loadGobArchive(const char* name);
// loadGobArchive of an archive that may be absent: false (nothing reported) when it cannot be
// opened. The archive is opened once, for the read.
bool loadGobArchiveIfPresent(const char* name);
// Starts loading a lump file unless it is loaded; pollDisc completes it. A missing file is
// ignored.
void loadLumpFile(const char* name);
// Fixes up and adds a lump file whose read has completed; pollDisc runs it through
// discReadCompletion once loadLumpFile has started a read.
void completePendingLump();
// Checks, fixes up, trims and lists a lump whose `size` bytes have arrived in `block` (a block
// heap block of at least size + 256 bytes), at level 0. A damaged lump takes the read-error
// path and its block is freed: nothing of it stays. The archive and lump file loads end here.
bool installLoadedLump(const char* name, uint8_t* block, int32_t size);

uint8_t* requireLump(const char* name);
uint8_t* requireLumpEntry(const char* lumpName, const char* entryName);
// requireLump for a lump the game cannot show itself properly without (fonts, texts, effects,
// the legal screen's): a missing one is named on stderr, once a name, and the game runs on.
uint8_t* requireNeededLump(const char* name);
uint8_t* findLoadedLump(const char* name);
LoadedLump* findLoadedLumpRow(const uint8_t* data);
// Binary search in unsigned byte order; a lump whose fix-up broke that order is scanned.
LumpEntry findLumpEntry(uint8_t* lump, const char* name);
// The n-th entry (from 0) in directory order whose extension equals ext.
LumpEntry findLumpEntryByExt(uint8_t* lump, const char* ext, int32_t n);

void unloadLump(uint8_t* data);
// Unloads from the top of the table while the top lump's level is at most `level`.
void freeLumpsDownTo(int32_t level);
// Unloads every lump whatever its level (their texts, samples and textures leave with them)
// and advances lumpGeneration: for whoever frees the block heap the lumps live in.
void unloadAllLumps();
void raiseLumpLevels(int32_t level);

void initLumpEntryRef(LumpEntryRef& ref, const char* lumpName, const char* entryName);
uint8_t* resolveLumpEntryRef(LumpEntryRef& ref);
