// The script commands of the save system.
#include "save/config_file.h"
#include "play/front_end_state.h"
#include "save/load_save_task.h"
#include "play/play_state.h"
#include "script/native_commands.h"

// A save for the first player (refused while the task runs).
int32_t nativeSaveGame(ScriptRuntime*, const int32_t*) {
    requestSave(0);
    return 0;
}

// 1 while the task is idle.
int32_t nativeSaveDone(ScriptRuntime*, const int32_t*) {
    return loadSaveState == kLoadSaveIdle ? 1 : 0;
}

// The game completed (in game mode 3 also completed in that mode): the flags written, then
// the play ends with the ending.
int32_t nativeEndGame(ScriptRuntime*, const int32_t*) {
    const int32_t flags = difficulty == 3 ? kProgressGameCompleted | kProgressInsaneCompleted
                                          : kProgressGameCompleted;
    requestConfigSave(0, flags, 1, 0);
    return 0;
}

// The gauntlet completed: its flag written, then the play ends back to the menus.
int32_t nativeEndGauntlet(ScriptRuntime*, const int32_t*) {
    requestConfigSave(0, kProgressGauntletCompleted, 0, 0);
    playEndCode = 1;
    return 0;
}
