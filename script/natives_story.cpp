// Story and game-flow commands.
#include "script/native_commands.h"

#include "engine/math/gamerandom.h"
#include "play/pause.h"
#include "play/play_state.h"
#include "level/loaded_level.h"
#include "script/script_strings.h"
#include "script/story_globals.h"

#include <cstring>

int32_t nativePrint(ScriptRuntime* record, const int32_t* params) {
    char text[kScriptStringBuffer];
    readScriptString(record, params[1], text);
    return 0;
}

int32_t nativeNewWorld(ScriptRuntime* record, const int32_t* params) {
    char name[kScriptStringBuffer];
    readScriptString(record, params[1], name);
    // A name that does not fit the level name buffer is ignored.
    if (std::strlen(name) < sizeof nextLevelName) std::strcpy(nextLevelName, name);
    return 0;
}

int32_t nativeGetScaledTime(ScriptRuntime*, const int32_t* params) {
    // Multiplying by 60 and dividing by 60 leaves the value as its float rounding. Inputs above
    // 2^24 can shift: 16777217 comes back as 16777216.
    const float scaled = float(params[1]) * 60.0f / 60.0f;
    // 2147483647 rounds up to 2147483648.0f, and casting that to int32_t would overflow, so the
    // result is clamped to INT32_MAX.
    if (scaled >= 2147483648.0f) return INT32_MAX;
    if (scaled < -2147483648.0f) return INT32_MIN;
    return int32_t(scaled);
}

// The generator's value is narrowed to a 32-bit cell.
int32_t nativeGetRand(ScriptRuntime*, const int32_t*) { return int32_t(gameRandom()); }

int32_t nativeHidePlayers(ScriptRuntime*, const int32_t* params) {
    hidePlayersFlag = params[1];
    return 0;
}

int32_t nativeGamePaused(ScriptRuntime*, const int32_t*) { return menuPaused; }

int32_t nativeLevelLoading(ScriptRuntime*, const int32_t*) { return levelLoadingFlag; }
