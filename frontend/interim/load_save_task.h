#pragma once
// Interim stand-in for the load/save task until it lands: only the configuration write
// (state 6) and its request.
#include <cstdint>

constexpr int32_t kLoadSaveIdle = -1;
constexpr int32_t kLoadSaveWriteConfig = 6;
// The death menu (requested by the camera's death countdown), a game load, an import.
constexpr int32_t kLoadSaveDeathMenu = 2;
constexpr int32_t kLoadSaveLoadGame = 4;
constexpr int32_t kLoadSaveImportPending = 10;

extern int32_t loadSaveState;
extern int32_t loadSaveSubState;
// The slot the task works on (its second progress value beside the sub-state).
extern int32_t loadSaveSlot;
extern int32_t requestingPlayer;
extern int32_t configSaveEndsGame;
extern int32_t configSaveShowsConfirmation;
// Set when the last configuration write failed (an error is shown instead of the
// confirmation).
extern int32_t configSaveFailed;

void requestConfigSave(int32_t player, int32_t flagBits, int32_t endGame, int32_t showConfirmation);
// One step of the task.
void loadSaveTask();
void resetLoadSaveTask();
