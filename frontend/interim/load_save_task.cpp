/*
 * Runs a configuration write in two steps. requestConfigSave merges the flag bits into the record
 * and switches to the write state. The next loadSaveTask call writes and records success or
 * failure, and a later call returns to idle only when neither a confirmation nor an error must be
 * shown. resetLoadSaveTask clears the state and the failure.
 */
#include "frontend/interim/load_save_task.h"

#include "frontend/config_file.h"
#include "play/play_state.h"

int32_t loadSaveState = kLoadSaveIdle;
int32_t loadSaveSubState = 0;
int32_t loadSaveSlot = 0;
int32_t requestingPlayer = 0;
int32_t configSaveEndsGame = 0;
int32_t configSaveShowsConfirmation = 0;
int32_t configSaveFailed = 0;

void requestConfigSave(int32_t player, int32_t flagBits, int32_t endGame, int32_t showConfirmation) {
    configRecord.progressFlags |= flagBits;
    requestingPlayer = player;
    configSaveEndsGame = endGame;
    configSaveShowsConfirmation = showConfirmation;
    loadSaveState = kLoadSaveWriteConfig;
    loadSaveSubState = 0;
}

void loadSaveTask() {
    if (loadSaveState != kLoadSaveWriteConfig) return;
    if (loadSaveSubState == 0) {
        configSaveFailed = saveConfig() ? 0 : 1;
        // A write that ends the game sets end code 101 whether or not it succeeded.
        if (configSaveEndsGame) playEndCode = 101;
        loadSaveSubState = 1;
    } else if (!configSaveShowsConfirmation && !configSaveFailed) {
        loadSaveState = kLoadSaveIdle;
        loadSaveSubState = 0;
    }
    // With a confirmation or an error the message stays until the storage screens answer.
}

void resetLoadSaveTask() {
    loadSaveState = kLoadSaveIdle;
    loadSaveSubState = 0;
    configSaveFailed = 0;
}
