#pragma once
// The level's bound script and its threads. A thread is an action string that the task
// "Script Demon" runs again every frame; the value it returns is its state and -1 ends it.
// Main thread only.
#include "engine/math/vector.h"
#include "objects/membership.h" // ObjectRef
#include "play/story_flags.h" // scriptOwnsCamera
#include "script/script_runtime.h"

#include <cstddef>
#include <cstdint>

class GameObject;

inline constexpr int kScriptThreadCapacity = 32;
inline constexpr size_t kScriptThreadNameBytes = 80;  // at most 79 characters
inline constexpr int kScriptThreadSlots = 50;

struct ScriptThread {
    char name[kScriptThreadNameBytes];      // the action string run every frame
    int32_t state;                          // what the last run returned; -1 before the first
    int32_t changed;                        // 1 when the last run changed the state
    int32_t timer;                          // completed runs, settable by the script
    // Monster slots: a weak reference each (empty once its object is deleted) and whether a
    // loader filled it, so that a slot whose object went away still counts as filled.
    ObjectRef slots[kScriptThreadSlots];
    uint8_t filled[kScriptThreadSlots];
    Vec3 targets[kScriptThreadSlots];       // target point per slot
};

extern ScriptRuntime* currentScript;
extern ScriptThread scriptThreads[kScriptThreadCapacity];
extern int32_t scriptThreadCount;
// The thread whose action runs, -1 outside the threads.
extern int32_t currentThreadIndex;

// Makes record (the "script.scr" entry of entrySize bytes, or null) the level's script: the
// thread table empties, the image is initialised once and its native stubs are bound by name
// to the native command table. An entry too small to hold the record binds no script; a
// refused image is bound but never runs.
void bindLevelScript(ScriptRuntime* record, size_t entrySize);
// How many field registrations the binding keeps to give back when another record is bound
// (each field once, however often the record is bound again).
size_t boundLevelScriptFields();

// The level start's binding: the entry "script.scr" of the level's loaded lump, or no script
// when the lump is null or has no such entry of non-zero size.
void bindLevelScriptFromLump(uint8_t* lump);

// Appends a thread. A 33rd thread, or a name over 79 characters, is refused (false).
bool startScriptThread(const char* action);

// Body of the task "Script Demon" (priority 125): one run of every thread.
void scriptDemon();

// Runs an action string at once with the bound script, outside any thread.
int32_t runActionNow(const char* action);

// The thread at currentThreadIndex, or null outside the threads.
ScriptThread* currentScriptThread();

// Fills a slot of the thread with the object; a reference refused for lack of link nodes
// leaves the slot filled and empty (reported once by the link pool).
void fillScriptSlot(ScriptThread& thread, int slot, GameObject* object);
