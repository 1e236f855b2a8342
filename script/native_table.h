#pragma once
// The native command table: every command a level script may call, by name. Binding a script
// fills its native stubs from it by exact name, so the order only matters to this file. A stub
// whose name is no command stays 0 and calling it ends the run with 10.
#include "script/script_runtime.h"

struct ScriptNative {
    const char* name;
    ScriptNativeHandler handler;
};

inline constexpr int kScriptNativeCount = 83;

// The rows in table order, ended by a row of two nulls.
extern const ScriptNative scriptNativeTable[kScriptNativeCount + 1];

// The handler of the row whose name matches exactly (first from the top), or null.
ScriptNativeHandler findScriptNative(const char* name);
