// The loaded level's globals and the level name test.
#include "level/loaded_level.h"

#include "engine/disc/disc_reader.h"
#include "engine/lumps/lump_manager.h"
#include "play/play_state.h"

#include <cstring>

int32_t levelLoadingFlag = 0;
uint8_t* levelWorldRecord = nullptr;
int32_t levelWorldSize = 0;
uint8_t* domeModels[2] = {};
uint8_t* domeTextures[2] = {};
uint8_t* waterEnvTexture = nullptr;
LevelTeardown levelTeardownHook = nullptr;

namespace {

bool lumpNameFits(const char* base) {
    return std::strlen(base) + 4 < static_cast<size_t>(kLumpNameSize); // "%s.lmp"
}

} // namespace

bool levelNameAcceptable(const char* name) {
    if (!name || !name[0]) return false;
    const size_t n = strnlen(name, kLevelNameBytes);
    if (n >= static_cast<size_t>(kLevelNameBytes) || !lumpNameFits(name)) return false;
    // A leading '.' would name a file outside "res".
    if (name[0] == '.' || std::strpbrk(name, "/\\")) return false;
    return acceptableDataName(name);
}
