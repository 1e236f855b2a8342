// Story and game-flow commands.
#include "script/native_commands.h"

#include "engine/math/gamerandom.h"
#include "play/pause.h"
#include "play/play_state.h"
#include "level/level_loader.h"
#include "engine/format_text.h"
#include "engine/text_table.h"
#include "player/item_prop_hooks.h"
#include "player/player_hooks.h"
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
    const float scaled = float(params[1]) * 60.0f / 60.0f;
    if (scaled >= 2147483648.0f) return INT32_MAX;
    if (scaled < -2147483648.0f) return INT32_MIN;
    return int32_t(scaled);
}

int32_t nativeGetRand(ScriptRuntime*, const int32_t*) { return int32_t(gameRandom()); }

int32_t nativeHidePlayers(ScriptRuntime*, const int32_t* params) {
    hidePlayersFlag = params[1];
    return 0;
}

int32_t nativeGamePaused(ScriptRuntime*, const int32_t*) { return menuPaused; }

int32_t nativeLevelLoading(ScriptRuntime*, const int32_t*) { return levelLoadingFlag; }

int32_t nativeLeaveGame(ScriptRuntime*, const int32_t*) {
    playEndCode = 1;
    daggerPickupAnnounced = 0; // the next game announces its first dagger again
    return 0;
}

int32_t nativeSetInfo(ScriptRuntime* record, const int32_t* params) {
    char key[kScriptStringBuffer];
    readScriptString(record, params[1], key);
    char16_t text[256];
    formatText(text, 256, lookupText(key), {double(params[2])});
    showInfoText(text, 180);
    return 0;
}

int32_t nativeAddHelpMessage(ScriptRuntime* record, const int32_t* params) {
    char title[kScriptStringBuffer], body[kScriptStringBuffer];
    readScriptString(record, params[1], title);
    readScriptString(record, params[2], body);
    showHudMessage(title, body); // looked up as they stand: no keyboard swap here
    return 0;
}
