/*
 * Reads lumps into block heap blocks, checks and fixes each up in installLoadedLump, and lists it
 * in loadedLumps, a table kept in load order and unloaded from its end. Archives are read
 * synchronously, entry by entry. A lump file is read asynchronously and held in the pending
 * globals until pollDisc runs completePendingLump. Freeing advances lumpGeneration, which sends
 * each LumpEntryRef back to a fresh lookup.
 */
#include "engine/lumps/lump_manager.h"

#include "engine/block_heap.h"
#include "engine/disc/disc_reader.h"
#include "engine/engine_hooks.h"
#include "engine/lumps/lump_fixup.h"
#include "kot/system/assert.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Rows 0..count-1 are in install order, and removals shift later rows down, so the last row is the
// newest.
LoadedLumpTable loadedLumps;
int32_t lumpGeneration = 0;

namespace {

// Rounds up to whole sectors: 0 stays 0, and one sector plus one byte becomes two.
int64_t roundToSector(int64_t v) {
    return (v + kDiscSectorSize - 1) / kDiscSectorSize * kDiscSectorSize;
}

void readError(const char* lumpName, const char* what) {
    char message[sizeof discErrorMessage];
    std::snprintf(message, sizeof message, "lump \"%s\": %s", lumpName, what);
    discReadError(message);
}

void endArchive() {
    archiveReopen = 0;
    archiveOpen = 0;
}

} // namespace

// Any failure frees the block, so a caller must not touch it after false.
bool installLoadedLump(const char* name, uint8_t* block, int32_t size) {
    char why[160];
    if (!validateLump(block, static_cast<size_t>(size), why, sizeof why)) {
        heapFree(block);
        readError(name, why);
        return false;
    }
    KOT_ASSERT_TEXT(loadedLumps.count < kLoadedLumpCapacity, "loaded lump table full");
    if (loadedLumps.count >= kLoadedLumpCapacity) {
        heapFree(block);
        return false;
    }
    // The drop in the sound budget across fixUpLump is charged to this row as its soundMemory.
    int32_t soundBefore = engineHooks.soundMemoryLeft();
    lumpBeingFixedUp = name;
    int32_t freed = fixUpLump(block, size);
    lumpBeingFixedUp = nullptr;
    // Example: a size of 10000 with 3000 bytes freed keeps 7000 + 256 = 7256 bytes.
    int32_t used = size - freed + kLumpKeptSlack;
    heapShrink(block, used);
    LoadedLump& row = loadedLumps.rows[loadedLumps.count++];
    row = LoadedLump{};
    std::snprintf(row.name, sizeof row.name, "%s", name);
    row.data = block;
    row.keptSize = used;
    row.soundMemory = soundBefore - engineHooks.soundMemoryLeft();
    row.level = kLumpLevelLevel;
    // This is tested after the fix-up, because the fix-up is what can break the order;
    // findLumpEntry then scans such rows.
    row.unsorted = !lumpDirectorySorted(block);
    return true;
}

void completePendingLump() {
    if (!pendingLump || !pendingLumpDone) return;
    uint8_t* block = pendingLump;
    pendingLump = nullptr;
    pendingLumpDone = 0;
    installLoadedLump(pendingLumpName, block, pendingLumpSize);
}

void loadGobArchive(const char* name) {
    if (!loadGobArchiveIfPresent(name)) readError(name, "archive cannot be opened");
}

bool loadGobArchiveIfPresent(const char* name) {
    claimDiscFile();
    if (!WINEMU::isHandle(openDiscFile(name))) return false;
    int64_t archiveSize = currentDiscSize;
    archiveOpen = 1;
    archiveReopen = 0;
    archivePosition = 0;
    std::snprintf(archiveName, sizeof archiveName, "%s", name);

    uint8_t directory[kGobDirectorySize] = {}; // a short archive leaves the rest empty
    // An unreadable directory ends the archive and still returns true, so loadGobArchive reports
    // nothing more.
    if (!continueDiscRead(directory, kGobDirectorySize)) {
        endArchive();
        return true;
    }
    GobEntry rows[kGobMaxEntries];
    char why[160];
    int32_t n = parseGobDirectory(directory, archiveSize, rows, why, sizeof why);
    if (n < 0) {
        readError(name, why);
        endArchive();
        return true;
    }
    // On a failure, the table is unwound back to this count.
    const int32_t firstRow = loadedLumps.count;
    for (int32_t i = 0; i < n; ++i) {
        if (loadedLumps.count >= kLoadedLumpCapacity) {
            KOT_ASSERT_TEXT(false, "loaded lump table full");
            break;
        }
        // Whole sectors are read, which is more than the lump's size, into a block with 256 bytes
        // of slack; only size bytes are checked and kept.
        int64_t rounded = roundToSector(rows[i].size);
        auto* block = static_cast<uint8_t*>(
            heapAlloc(static_cast<int32_t>(rounded + kLumpKeptSlack), "lump from gob"));
        bool ok = block != nullptr;
        if (!ok) {
            char what[96];
            std::snprintf(what, sizeof what, "no block heap room for %d bytes", rows[i].size);
            readError(rows[i].name, what);
        } else if (!continueDiscRead(block, static_cast<int32_t>(rounded))) {
            heapFree(block);
            ok = false;
        } else {
            ok = installLoadedLump(rows[i].name, block, rows[i].size);
        }
        // Each unload removes the newest row, so the loop stops exactly at the rows loaded before
        // this archive.
        if (!ok) {
            // Nothing of a damaged archive stays loaded.
            while (loadedLumps.count > firstRow)
                unloadLump(loadedLumps.rows[loadedLumps.count - 1].data);
            break;
        }
    }
    endArchive();
    return true;
}

void loadLumpFile(const char* name) {
    if (!name || findLoadedLump(name)) return;
    if (discErrorScreenUp.load()) return; // the disk error screen draws with what is loaded
    // Keeps the name within LoadedLump::name with its terminator: 47 characters pass and 48 are
    // refused.
    if (std::strlen(name) >= static_cast<size_t>(kLumpNameSize)) {
        readError(name, "name too long");
        return;
    }
    claimDiscFile();
    // The claim completes a read still in flight, which may be this very lump: one read, one row.
    if (findLoadedLump(name)) return;
    if (!WINEMU::isHandle(openDiscFile(name))) return;
    int32_t size = currentDiscSize;
    auto* block = static_cast<uint8_t*>(heapAlloc(
        static_cast<int32_t>(roundToSector(size) + kLumpKeptSlack), "lump not from gob"));
    if (!block) {
        readError(name, "no block heap room");
        return;
    }
    // The hook and pending state are set before the read starts, so they are in place whenever
    // pollDisc finds the read done.
    discReadCompletion = &completePendingLump;
    pendingLump = block;
    pendingLumpSize = size;
    std::snprintf(pendingLumpName, sizeof pendingLumpName, "%s", name);
    // The file just opened for its size is the one read, whole, into the block made for it.
    if (readOpenDiscFileAsync(block, &pendingLumpDone, size, 0) < 0) {
        pendingLump = nullptr;
        pendingLumpDone = 0;
        heapFree(block);
    }
}

// Polls until the disc is idle, so a read started here has been completed or dropped before the
// second lookup.
uint8_t* requireLump(const char* name) {
    if (uint8_t* lump = findLoadedLump(name)) return lump;
    loadLumpFile(name);
    while (discBusy())
        pollDisc(0);
    return findLoadedLump(name);
}

uint8_t* requireNeededLump(const char* name) {
    uint8_t* lump = requireLump(name);
    // A damaged one has taken the read-error path already.
    if (lump || !name || discErrorScreenUp.load()) return lump;
    // Each missing name is kept for the life of the program and printed only the first time it is
    // asked for.
    static std::vector<std::string> reported;
    if (std::find(reported.begin(), reported.end(), name) == reported.end()) {
        reported.emplace_back(name);
        std::fprintf(stderr, "krux: needed file \"res/%s\" is missing: the game runs without it\n", name);
    }
    return nullptr;
}

uint8_t* requireLumpEntry(const char* lumpName, const char* entryName) {
    uint8_t* lump = requireLump(lumpName);
    if (!lump) return nullptr;
    LumpEntry entry = findLumpEntry(lump, entryName);
    return entry ? entry.data() : nullptr;
}

uint8_t* findLoadedLump(const char* name) {
    if (!name) return nullptr;
    for (int32_t i = 0; i < loadedLumps.count; ++i)
        if (std::strcmp(loadedLumps.rows[i].name, name) == 0) return loadedLumps.rows[i].data;
    return nullptr;
}

LoadedLump* findLoadedLumpRow(const uint8_t* data) {
    for (int32_t i = 0; i < loadedLumps.count; ++i)
        if (loadedLumps.rows[i].data == data) return &loadedLumps.rows[i];
    return nullptr;
}

// strcmp orders by unsigned bytes, the same order the directory is sorted in; a count of 0 gives
// high = -1 and skips the search.
LumpEntry findLumpEntry(uint8_t* lump, const char* name) {
    if (!lump || !name) return LumpEntry();
    int32_t count = lumpEntryCount(lump);
    int32_t low = 0, high = count - 1;
    while (low <= high) {
        int32_t mid = low + (high - low) / 2;
        LumpEntry e = lumpEntryAt(lump, mid);
        int c = std::strcmp(e.name(), name);
        if (c == 0) return e;
        if (c < 0)
            low = mid + 1;
        else
            high = mid - 1;
    }
    // Only rows flagged unsorted get the scan; a miss in a sorted lump, or in a block not in the
    // table, returns empty.
    const LoadedLump* row = findLoadedLumpRow(lump);
    if (row && row->unsorted) {
        for (int32_t i = 0; i < count; ++i)
            if (std::strcmp(lumpEntryAt(lump, i).name(), name) == 0) return lumpEntryAt(lump, i);
    }
    return LumpEntry();
}

// Example: with n = 1, the first match takes n to 0 and the second match is returned; other
// extensions stop the && before n-- and leave n alone.
LumpEntry findLumpEntryByExt(uint8_t* lump, const char* ext, int32_t n) {
    if (!lump || !ext) return LumpEntry();
    int32_t count = lumpEntryCount(lump);
    for (int32_t i = 0; i < count; ++i) {
        LumpEntry e = lumpEntryAt(lump, i);
        if (std::strcmp(lumpNameExtension(e.name()), ext) == 0 && n-- == 0) return e;
    }
    return LumpEntry();
}

// Releasing runs while the lump is still listed and its memory intact; the row goes and the block
// is freed only after that.
void unloadLump(uint8_t* data) {
    if (!data || !findLoadedLumpRow(data)) return;
    releaseLumpContents(data);
    // Releasing may have loaded a lump (the environment texture's), so find the row again.
    LoadedLump* row = findLoadedLumpRow(data);
    if (!row) return;
    int32_t index = static_cast<int32_t>(row - loadedLumps.rows);
    // Shifting keeps load order for freeLumpsDownTo.
    for (int32_t i = index; i + 1 < loadedLumps.count; ++i)
        loadedLumps.rows[i] = loadedLumps.rows[i + 1];
    loadedLumps.rows[--loadedLumps.count] = LoadedLump{};
    // Handles registered on fields of the lump that no release above dropped (animation
    // sounds, the level script's) go with its memory as the block heap takes it back.
    heapFree(data);
}

// Stops at the first top row with a higher level, even if rows beneath it would qualify;
// lumpGeneration advances even when nothing was unloaded.
void freeLumpsDownTo(int32_t level) {
    engineHooks.forgetConversationLump();
    engineHooks.stopAllSounds(level);
    while (loadedLumps.count > 0 && loadedLumps.rows[loadedLumps.count - 1].level <= level)
        unloadLump(loadedLumps.rows[loadedLumps.count - 1].data);
    ++lumpGeneration;
}

void unloadAllLumps() { freeLumpsDownTo(INT8_MAX); }

// Example: raising to 5 turns levels 0 and 1 into 5 and leaves 10 and 100 as they are.
void raiseLumpLevels(int32_t level) {
    for (int32_t i = 0; i < loadedLumps.count; ++i)
        if (loadedLumps.rows[i].level < level) loadedLumps.rows[i].level = static_cast<int8_t>(level);
    engineHooks.raiseSoundMemoryLevels(level);
}

// lumpGeneration starts at 0, so a generation of -1 makes the first resolve look the entry up.
void initLumpEntryRef(LumpEntryRef& ref, const char* lumpName, const char* entryName) {
    ref.generation = -1;
    ref.lumpName = lumpName;
    ref.entryName = entryName;
    ref.data = nullptr;
}

// A null result is cached too: a missing entry is not searched for again until the generation
// changes.
uint8_t* resolveLumpEntryRef(LumpEntryRef& ref) {
    if (ref.generation != lumpGeneration) {
        ref.data = requireLumpEntry(ref.lumpName, ref.entryName);
        ref.generation = lumpGeneration;
    }
    return ref.data;
}
