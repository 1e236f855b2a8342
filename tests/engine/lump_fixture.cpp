/*
 * Sets up the lump fixture. Each engine hook becomes a recorder that appends "hook:size" or
 * "hook:name" to the running test's `HookLog` and returns the keep counts the test set there.
 * `SetUp` points `hookLog` at the fixture's log before installing the hooks, carves a fresh block
 * heap arena, and clears the loaded-lump table, text table, generation, language and disc reader.
 * `TearDown` undoes this in roughly reverse order, so no test sees another's lumps, heap or hooks.
 * The free helpers build byte patterns and texture headers that tests compare with entry data
 * after fix-up has moved it.
 */
#include "tests/engine/lump_fixture.h"

#include "tests/support/files.h"

#include <cstdlib>
#include <cstring>

namespace lumptest {

// Non-null only between `SetUp` and `TearDown`. The hook functions below dereference it without
// checking.
HookLog* hookLog = nullptr;

// Counts calls that start with `prefix`: `rfind` at position 0 is a starts-with test. So
// "fixUpTexture" counts "fixUpTexture:1000" and "fixUpTexture:56" alike.
size_t HookLog::count(const std::string& prefix) const {
    size_t n = 0;
    for (auto& c : calls)
        if (c.rfind(prefix, 0) == 0) ++n;
    return n;
}

namespace {
void add(const std::string& s) { hookLog->calls.push_back(s); }
std::string sized(const char* hook, int32_t size) { return std::string(hook) + ":" + std::to_string(size); }

// Records the record's address, so tests can check where a texture lives. The return value is how
// many bytes the fix-up keeps of the entry.
int32_t fixUpTexture(uint8_t* record, int32_t size) {
    hookLog->textures.push_back(record);
    add(sized("fixUpTexture", size));
    return kTextureRecordKeptBytes;
}
void releaseTexture(uint8_t*) { add("releaseTexture"); }
int32_t fixUpModel(uint8_t*, int32_t size) {
    add(sized("fixUpModel", size));
    return hookLog->keepModelBytes;
}
void releaseModel(uint8_t*, int32_t size) { add(sized("releaseModel", size)); }
void fixUpAnimation(uint8_t*, int32_t size) { add(sized("fixUpAnimation", size)); }
void bindAnimationSounds(uint8_t*, int32_t size) { add(sized("bindAnimationSounds", size)); }
int32_t fixUpWorld(uint8_t*, int32_t size) {
    add(sized("fixUpWorld", size));
    return hookLog->keepWorldBytes;
}
void releaseWorld(uint8_t*, int32_t size) { add(sized("releaseWorld", size)); }
// Takes the kept bytes from the sound budget, or the whole size when keep is 0 or below. A
// 400-byte sample with keep 0 takes 400.
int32_t registerSoundSample(char* name, uint8_t*, int32_t size) {
    add(std::string("registerSoundSample:") + name);
    int32_t keep = hookLog->keepSampleBytes;
    hookLog->soundLeft -= keep > 0 ? keep : size;
    return keep;
}
int32_t soundMemoryLeft() { return hookLog->soundLeft; }
void stopAllSounds(int32_t level) { add("stopAllSounds:" + std::to_string(level)); }
void raiseSoundMemoryLevels(int32_t level) { add("raiseSoundMemoryLevels:" + std::to_string(level)); }
void forgetSoundsIn(const uint8_t* begin, size_t bytes) { hookLog->soundRangesForgotten.push_back({begin, bytes}); }
void forgetConversationLump() { add("forgetConversationLump"); }
void recordDrawingThread() { add("recordDrawingThread"); }
void runDiskErrorScreen() { ++hookLog->diskErrorScreens; }
void waitAfterDiscError() { ++hookLog->endlessWaits; }
} // namespace

void LumpTest::SetUp() {
    install = std::make_unique<testsupport::TempInstall>();
    hookLog = &log;
    engineHooks = EngineHooks{fixUpTexture,        releaseTexture,  fixUpModel,
                              releaseModel,        fixUpAnimation,  bindAnimationSounds,
                              fixUpWorld,          releaseWorld,    registerSoundSample,
                              soundMemoryLeft,     stopAllSounds,   raiseSoundMemoryLevels,
                              forgetSoundsIn,      forgetConversationLump, recordDrawingThread,
                              runDiskErrorScreen,  waitAfterDiscError};
    // 256 extra bytes let the arena start 8 bytes in and still hold `kArenaBytes`.
    storage = static_cast<uint8_t*>(std::aligned_alloc(256, kArenaBytes + 256));
    // The first payload lands off a 256-byte boundary.
    initBlockHeap(storage + 8, kArenaBytes);
    // The engine tables are globals, so each one is reset here or a previous test's lumps and
    // texts would leak in.
    clearTextTable();
    loadedLumps = LoadedLumpTable{};
    lumpGeneration = 0;
    environmentTexture = nullptr;
    currentLanguage = kLanguageEnglish;
    loadingScreenActive = 0;
    resetDiscReader();
}

void LumpTest::TearDown() {
    // The disc reader is reset before the lump table and heap are cleared, so no pending read is
    // left pointing into freed storage.
    resetDiscReader();
    loadedLumps = LoadedLumpTable{};
    clearTextTable();
    // The heap header is cleared before its storage is freed.
    blockHeap = BlockHeap{};
    std::free(storage);
    resetEngineHooks();
    hookLog = nullptr;
    install.reset();
}

void LumpTest::writeRes(const std::string& name, const std::vector<uint8_t>& bytes) {
    install->writeInstall("res/" + name, bytes);
}

std::vector<uint8_t> bytesAt(const uint8_t* p, size_t n) { return std::vector<uint8_t>(p, p + n); }

std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    // Each byte depends on its index and on its 256-byte page, so shifted or truncated data shows.
    // With seed 1, index 2 gives 1 + 14 = 15.
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    return v;
}

std::vector<uint8_t> texture(size_t extra, uint16_t flags) {
    std::vector<uint8_t> v = pattern(56 + extra, 0x40);
    // Bytes 4 and 5 hold the flag word, little-endian.
    v[4] = static_cast<uint8_t>(flags);
    v[5] = static_cast<uint8_t>(flags >> 8);
    return v;
}

} // namespace lumptest
