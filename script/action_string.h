#pragma once
// Action strings: the one-line commands of level data, triggers, conversations, cut scenes and
// scripts. "!" toggles negation; then '#name' sets a game variable, '@name' reads one, '*name'
// triggers named objects, '+level' changes the level, '=name' starts a cut scene, '%title,text'
// shows a help message, and any other text calls the script's public function of that name.
// Text after the first ':' is deferred. Main thread only.
#include "script/script_runtime.h"

#include <cstddef>
#include <cstdint>

inline constexpr size_t kActionBufferBytes = 208;   // an action keeps 207 characters
inline constexpr size_t kDeferredActionBytes = 200; // a deferral keeps 199
inline constexpr int kActionTriggerLimit = 32;

// The pending deferred action; empty when its first byte is 0. A new deferral replaces it.
extern char deferredAction[kDeferredActionBytes];

// Runs one action string against script (may be null) with the argument cells for a public
// call. Returns the value of the action: -1 for the forms that only act, the variable for '@',
// the function's result for a public call (0 when its run failed, -1 when there is no such
// function or no script).
int32_t runActionString(ScriptRuntime* script, const char* text, int32_t argCount = 0,
                        const int32_t* args = nullptr);

// Runs and clears the deferred action (through runActionNow).
void runDeferredAction();

// The cut scene start, owned by the cut scene player: receives the ".cut" item of the current
// level (its data and its entry's size) once it is found and a hero lives. Returns the
// previous hook; null does nothing.
using CutSceneStartHook = void (*)(const void* cutItem, size_t size);
CutSceneStartHook setCutSceneStartHook(CutSceneStartHook hook);

// What the action strings ask of the heroes' records and the HUD, which sit above the scripts:
// the game's start-up installs it (installScriptGameHooks, game/script_game_hooks.h). Null
// members: no hero lives (no cut scene starts), no help message shows, the pad is the first
// player's input.
struct ScriptGameHooks {
    // Players (up to the player count) whose record has hit points above 0.
    int32_t (*livingPlayers)() = nullptr;
    // The titled HUD box for 90 frames, from looked-up keys.
    void (*showHudMessage)(const char* titleKey, const char* bodyKey) = nullptr;
    // Keyboard and mouse are the first player's active input.
    bool (*keyboardMouseActive)() = nullptr;
};
extern ScriptGameHooks scriptGameHooks;
