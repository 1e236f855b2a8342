#pragma once
// The load/save task "Async Load/Save Daemon" (priority 20, draw pass): every storage
// operation (saving, loading, the configuration write, the death menu, the continue, hero
// export and import) runs in it as a state machine that advances one step per frame, so
// screens keep drawing while files are read and written. Other code starts an operation by a
// request, which records the player served, pauses play through the pause stack and sets the
// state; the operation ends by popping the pause and returning the task to idle. The task also
// counts the play time and answers whether saving is refused where the heroes stand.
// Main thread only.
#include <cstdint>

// The task's states (the operation running).
enum LoadSaveState : int32_t {
    kLoadSaveIdle = -1,
    kLoadSaveFreeSpace = 0,
    kLoadSaveDeathMenu = 2,
    kLoadSaveSave = 3,
    kLoadSaveLoad = 4,
    kLoadSaveContinue = 5,
    kLoadSaveWriteConfig = 6,
    kLoadSaveExport = 8,
    kLoadSaveImport = 10,
};

extern int32_t loadSaveState;
// The running operation's step counter; every request sets it to 0.
extern int32_t loadSaveStep;
// The player (pad 0..3) served; its pad answers the messages unless any pad may (front end).
extern int32_t requestingPlayer;
// Play time of the current game in seconds, and the unpaused frames toward the next second.
extern int32_t playSeconds;
extern int32_t playSecondFrames;
// Frames before the pause menu may start another export.
extern int32_t exportCooldown;
// Set once the save browser has returned a choice for the running operation.
extern int32_t browserDone;
// While set, an act change keeps the level-state block (a loaded save brings its own act).
extern int32_t keepLevelStates;
// Raised by a load (and an import); the next level start keeps the heroes where the save
// put them and clears it.
extern int32_t loadedGameFlag;
// Set when a requested save has been written; cleared when a save or an export starts.
extern int32_t lastSaveSucceeded;
// The free-space check's step flag (set once it ran).
extern int32_t freeSpaceChecked;
// The load's and the continue's copy of the front-end flag: any pad answers their messages.
extern int32_t operationInFrontEnd;

// The pause stack: up to five saved values of menuPaused.
inline constexpr int32_t kMenuPauseDepth = 5;
struct MenuPauseStack {
    int32_t values[kMenuPauseDepth];
    int32_t count;
};
extern MenuPauseStack menuPauseStack;
// Saves menuPaused and pauses (the screen's hot zones cleared); a sixth push is refused with
// a report and changes nothing.
void pushMenuPause();
// Restores the saved value (0 with forceRun, and 0 from an empty stack); when play runs
// again the heroes ignore their buttons until released (inputLockFrames 60).
void popMenuPause(bool forceRun);

// The save system's start-up: the configuration, the task at rest, the level-state block
// cleared and sized, and the task registered. The game's start-up then runs the free-space
// check (startFreeSpaceCheck).
void initSaveSystem();
// The task's variables at rest (idle, nothing pushed, no play time, no flags).
void resetLoadSaveTask();

// Saving: refused (nothing changes) unless the task is idle.
void requestSave(int32_t player);
// Loading: always accepted.
void requestLoad(int32_t player);
// The configuration write: progressFlags gain flagBits; with endGame the play ends as
// completed once the file is written; with showConfirmation the written message waits for a
// button.
void requestConfigSave(int32_t player, int32_t flagBits, int32_t endGame, int32_t showConfirmation);
// The main menu's direct start of the free-space check (pushes the pause itself).
void startFreeSpaceCheck();

// A direct start by another part of the game (the death countdown, the menus): the state at
// step 0 for the player, the browser not yet done; pushes no pause.
void startLoadSaveOperation(int32_t state, int32_t player);

// Ends the running operation: idle, step 0, one pause popped, and the pad buttons cleared for
// the next 15 builds (its last screen closes).
void endLoadSaveOperation(bool forceRun);

// Body of the task.
void loadSaveTask();

// The handler of each state (null: the state does nothing). The operations other parts of
// the game build (the death menu, the continue, hero export and import) install theirs.
using LoadSaveHandler = void (*)();
inline constexpr int32_t kLoadSaveHandlerCount = 11;
extern LoadSaveHandler loadSaveHandlers[kLoadSaveHandlerCount];

// The first pad (0..3) whose newly pressed word holds a bit of the mask: only the serving
// player's unless any pad may answer; -1 when none.
int32_t answeringPad(uint32_t mask, bool anyPad);

// The achievement hook of the platform: nothing on this one.
void notifyPlatformProgress(int32_t value);

struct SaveZone;

// Saving is refused here: the combat lock runs, or a living hero stands in a "noSaveZone"
// trigger (bounds included, height not tested).
bool inNoSaveZone();
// The test of one trigger's zone: it is named "noSaveZone" and a hero with hit points above 0
// and a live object stands in it.
bool noSaveZone(const SaveZone& zone);
