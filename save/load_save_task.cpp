// The load/save task: its variables, requests, pause stack, the play-time count, the
// configuration write and the no-save zones. The save, load and free-space flows are in
// save_flows.cpp.
#include "save/load_save_task.h"

#include "engine/demon.h"
#include "save/config_file.h"
#include "play/front_end_state.h"
#include "play/pause.h"
#include "save/level_states.h"
#include "save/save_flows.h"
#include "save/save_hooks.h"
#include "save/save_list.h"
#include "save/storage_message.h"
#include "input/menu_buttons.h"
#include "kot/system/assert.h"
#include "play/play_state.h"
#include "input/pad_state.h"
#include "player/player.h"
#include "player/player_record.h"

#include <cstdio>
#include <cstring>

// Holds the running operation as an index into loadSaveHandlers; idle (-1) lies outside the table,
// so loadSaveTask runs no handler while idle.
int32_t loadSaveState = kLoadSaveIdle;
int32_t loadSaveStep = 0;
int32_t requestingPlayer = 0;
int32_t playSeconds = 0;
int32_t playSecondFrames = 0;
int32_t exportCooldown = 0;
int32_t browserDone = 0;
int32_t keepLevelStates = 0;
int32_t loadedGameFlag = 0;
int32_t lastSaveSucceeded = 0;
int32_t freeSpaceChecked = 0;
int32_t operationInFrontEnd = 0;
// Each request pushes one value and each end of an operation pops one. The save browser pushes and
// pops its own pair too, so a save nests two entries at most while its browser runs.
MenuPauseStack menuPauseStack = {};

namespace {

// Play time counts unpaused frames only: 60 of them make one second.
constexpr int32_t kFramesPerSecond = 60;
constexpr int32_t kInputLockFrames = 60;

// The configuration write's options and outcome.
int32_t configEndsGame = 0;
// Set by requestConfigSave and read by writeConfiguration across frames. resetLoadSaveTask zeroes
// all three.
int32_t configShowsConfirmation = 0;
int32_t configWriteFailed = 0;

// The screen's mouse zones belong to the screen that pushed or popped.
void clearScreenHotZones() {
    if (saveScreenHooks.clearHotZones) saveScreenHooks.clearHotZones();
}

void setPause(int32_t value) { setMenuPaused(value); }

// Takes neither the pause nor browserDone: the request or the direct start that calls it handles
// those.
void startOperation(int32_t state, int32_t player) {
    requestingPlayer = player;
    loadSaveState = state;
    loadSaveStep = 0;
}

// kLoadSaveWriteConfig: the file written, then (with a confirmation, or when the write failed) a
// message until the serving pad answers.
void writeConfiguration() {
    // Step 0 writes the file exactly once. Every later frame lands on step 1 and only shows the
    // message and polls the pads.
    if (loadSaveStep == 0) {
        configWriteFailed = saveConfig() ? 0 : 1;
        // The end code is set even when the write failed, so the play still ends as completed.
        if (configEndsGame) playEndCode = kPlayEndGameFinished;
        loadSaveStep = 1;
        return;
    }
    // With no confirmation and a good write, the operation ends on the frame after the write and
    // shows nothing.
    if (!configShowsConfirmation && !configWriteFailed) {
        endLoadSaveOperation(false);
        return;
    }
    if (configWriteFailed)
        showStorageMessageKeys("XSaveError", "XSaveErrorAll", "MemcardContinue");
    else
        showStorageMessageKeys("XSaveConfigTitle", "XSaveConfigBody", "MemcardContinue");
    // Either accept or back answers. In the front end any pad may answer, otherwise only the
    // requesting player's pad.
    const int32_t pad = answeringPad(uint32_t(menuAcceptMask | menuBackMask), frontEndActive != 0);
    if (pad < 0) return;
    // Only the accept bit is taken out of the answering pad's pressed word, so it does not reach
    // the next screen; a back press stays in the word.
    padStates[pad].pressed &= ~uint32_t(menuAcceptMask);
    endLoadSaveOperation(false);
}

} // namespace

// The death menu, the continue, hero export and import are the front end's: the game's
// start-up installs them (installSaveScreenHooks).
LoadSaveHandler loadSaveHandlers[kLoadSaveHandlerCount] = {
    freeSpaceCheck,     nullptr, nullptr, writeSaveGame, loadGame, nullptr,
    writeConfiguration, nullptr, nullptr, nullptr,       nullptr,
};

// Pads are tried from 0 upward and the first match wins. Example: requestingPlayer 2 and anyPad
// false: only pad 2 is checked, so a press on pad 0 gives -1.
int32_t answeringPad(uint32_t mask, bool anyPad) {
    for (int32_t p = 0; p < kPadCount; ++p) {
        if (!anyPad && p != requestingPlayer) continue;
        if (padStates[p].pressed & mask) return p;
    }
    return -1;
}

// The hot zones are cleared before the depth test, so a refused sixth push still clears them.
void pushMenuPause() {
    clearScreenHotZones();
    if (menuPauseStack.count >= kMenuPauseDepth) {
        KOT::assertFailed("menu pause stack full", __FILE__, __LINE__, nullptr);
        return;
    }
    // Stores the current menuPaused before pausing, so the matching pop restores it. A push made
    // while already paused stores 1, and its pop keeps play paused.
    menuPauseStack.values[menuPauseStack.count++] = menuPaused;
    setPause(1);
}

void popMenuPause(bool forceRun) {
    // An empty stack yields 0, so an extra pop lets play run.
    int32_t value = menuPauseStack.count > 0 ? menuPauseStack.values[--menuPauseStack.count] : 0;
    if (forceRun) value = 0;
    setPause(value);
    // The heroes' input lock starts only when play actually resumes, not when an outer pause stays
    // on.
    if (value == 0) inputLockFrames = kInputLockFrames;
    clearScreenHotZones();
}

// Empties the stack without calling setPause, so menuPaused keeps whatever value it had.
void resetLoadSaveTask() {
    loadSaveState = kLoadSaveIdle;
    loadSaveStep = 0;
    requestingPlayer = 0;
    menuPauseStack = MenuPauseStack{};
    browserDone = 0;
    keepLevelStates = 0;
    loadedGameFlag = 0;
    playSeconds = 0;
    playSecondFrames = 0;
    exportCooldown = 0;
    lastSaveSucceeded = 0;
    freeSpaceChecked = 0;
    operationInFrontEnd = 0;
    configEndsGame = configShowsConfirmation = configWriteFailed = 0;
}

// Order: the configuration is read before anything else, and the task is registered last, so its
// first frame sees reset variables and a cleared block.
void initSaveSystem() {
    readConfigAtStartup();
    resetLoadSaveTask();
    clearCurrentSaveEntry();
    initLevelStates();
    addDemon(loadSaveTask, kDrawPassPriority, "Async Load/Save Daemon");
}

// A save asked for while any operation runs is dropped, and no pause is pushed for it.
void requestSave(int32_t player) {
    if (loadSaveState != kLoadSaveIdle) return;
    pushMenuPause();
    browserDone = 0;
    lastSaveSucceeded = 0;
    startOperation(kLoadSaveSave, player);
}

// Not guarded by the idle test: a load replaces whatever state was running, and its pause push
// stacks on top of that state's.
void requestLoad(int32_t player) {
    pushMenuPause();
    freeSpaceChecked = 0;
    browserDone = 0;
    keepLevelStates = 0;
    // Captured at the request, so leaving the front end later does not change who may answer the
    // load's messages.
    operationInFrontEnd = frontEndActive;
    startOperation(kLoadSaveLoad, player);
}

void requestConfigSave(int32_t player, int32_t flagBits, int32_t endGame,
                       int32_t showConfirmation) {
    // The bits are ORed in, so sending the same flag again changes nothing.
    configRecord.progressFlags |= flagBits;
    // Gauntlet completion reports 4. Otherwise, ending the game reports every difficulty from the
    // current one down to 0. Example: difficulty 2 reports 2, 1, 0.
    if (flagBits == kProgressGauntletCompleted)
        notifyPlatformProgress(4);
    else if (endGame)
        for (int32_t mode = difficulty; mode >= 0; --mode)
            notifyPlatformProgress(mode);
    configEndsGame = endGame;
    configShowsConfirmation = showConfirmation;
    configWriteFailed = 0;
    pushMenuPause();
    startOperation(kLoadSaveWriteConfig, player);
}

// Reuses the last requesting player. freeSpaceChecked at 0 makes freeSpaceCheck push the pause on
// its first frame.
void startFreeSpaceCheck() {
    freeSpaceChecked = 0;
    startLoadSaveOperation(kLoadSaveFreeSpace, requestingPlayer);
}

void startLoadSaveOperation(int32_t state, int32_t player) {
    browserDone = 0;
    startOperation(state, player);
}

// Pops exactly one pause entry. forceRun makes play run even when the popped value was a pause.
void endLoadSaveOperation(bool forceRun) {
    loadSaveState = kLoadSaveIdle;
    loadSaveStep = 0;
    popMenuPause(forceRun);
    // The operation's last screen closes: the button that answered it reaches nothing.
    padClearFrames = kPadClearOnCloseFrames;
}

void notifyPlatformProgress(int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
}

void loadSaveTask() {
    // The && skips the frame count entirely while a menu pauses play; at 60 frames the count wraps
    // to 0 and one second is added.
    if (menuPaused == 0 && ++playSecondFrames >= kFramesPerSecond) {
        ++playSeconds;
        playSecondFrames = 0;
    }
    // The export cooldown runs down every frame, paused or not.
    if (exportCooldown > 0) --exportCooldown;
    if (loadSaveState < 0 || loadSaveState >= kLoadSaveHandlerCount) return;
    // States with no handler (1, 7, 9 until installed) stay set but do nothing each frame.
    if (LoadSaveHandler handler = loadSaveHandlers[loadSaveState]) handler();
}

bool noSaveZone(const SaveZone& zone) {
    // Only a zone named exactly "noSaveZone" counts; a zone with no name never does.
    if (!zone.text || std::strcmp(zone.text, "noSaveZone") != 0) return false;
    // Only the first two player records are tested, even when playerCount is higher.
    for (int32_t i = 0; i < playerCount && i < 2; ++i) {
        const PlayerRecord& record = playerRecords[i];
        if (!(record.hitPoints > 0) || !record.player) continue;
        const Vec3& p = record.player->position;
        // Bounds are inclusive on x and y; the hero's z is not tested.
        if (p.x >= zone.minX && p.x <= zone.maxX && p.y >= zone.minY && p.y <= zone.maxY)
            return true;
    }
    return false;
}

bool inNoSaveZone() {
    // A running combat lock refuses saving before any zone is looked at.
    if (combatLockFrames != 0) return true;
    bool refused = false;
    // Without the trigger-zone hook, no zone can refuse saving.
    if (saveGameHooks.forEachTriggerZone)
        saveGameHooks.forEachTriggerZone(
            [](const SaveZone& zone, void* context) {
                // The lambda captures nothing, so it converts to a plain function pointer; the
                // refusal flag comes back through the context pointer.
                if (noSaveZone(zone)) *static_cast<bool*>(context) = true;
            },
            &refused);
    return refused;
}
