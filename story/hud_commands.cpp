// The level scripts' HUD texts and the leaving of a game (the native table,
// script/native_table.cpp, declares them).
#include "script/native_commands.h"

#include "engine/format_text.h"
#include "engine/text_table.h"
#include "play/play_state.h"
#include "player/item_prop_hooks.h"
#include "player/player_hooks.h"
#include "script/script_strings.h"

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
