#pragma once
// The tweak registry: one named row beside each tuning value's `float` global. Rows are added
// by static registrations before the main routine; start-up applies the built-in table and
// the optional "tweekvalues.h" override file by name. Code that uses a value reads its
// variable directly, never through the registry.
#include <cstddef>
#include <cstdint>

// Descriptive only: every loader treats every value as a real number.
enum TweakKind : int32_t {
    kTweakReal = 0,
    kTweakWhole = 1,
    kTweakOnOff = 2,
};

struct TweakValue {
    const char* name;     // matched exactly
    int32_t kind;         // TweakKind
    float* value;         // backing variable of a static row; null in game-variable rows
    int32_t* gameVar;     // game-variable rows: the variable's value (nothing reads it)
    float defaultValue;   // compiled default, then the built-in table's value
};

struct TweakDefault {
    const char* name; // null ends a table
    float value;
};

inline constexpr int32_t kTweakCapacity = 1024;

// Zero in the image, so registrations may run in any static initialiser.
extern TweakValue tweakRegistry[kTweakCapacity];
extern int32_t tweakCount;

// Appends {name, kind, value, null, compiledDefault}; does not write the variable or look for
// an earlier row of the name. A registration past the 1024th row is refused with a message on
// stderr (false).
bool registerTweak(const char* name, int32_t kind, float* value, float compiledDefault);
// The first row whose name equals `name` byte for byte, or null.
TweakValue* findTweak(const char* name);

// Start-up: the built-in table, then "d:\tweekvalues.h" (per-user copy first, then the
// installation) when present. The disc reader must be idle or pollable; the text is read
// into the block heap.
void loadTweakOverrides();
// The first thing loadTweakOverrides does: each row's value goes into its variable and its
// defaultValue.
void applyTweakDefaults(const TweakDefault* table);
// The parse step of the loader over `length` bytes of override text (a NUL also ends it):
// "#define name value" lines set variables; defaultValue is not changed. Returns the lines
// that set a variable.
int32_t applyTweakOverrideText(const char* text, size_t length);

// A row for one game variable: "gamestate_" + name, kind whole, no float, default 0. The game
// main adds one per GameVarTable row after loadTweakOverrides.
bool addGameVarTweak(const char* variableName, int32_t* value);
