// The load/save task's kLoadSaveSave, kLoadSaveLoad and kLoadSaveFreeSpace operations.
#include "save/save_flows.h"

#include "engine/block_heap.h"
#include "engine/text_table.h"
#include "save/level_states.h"
#include "save/load_save_task.h"
#include "save/save_browser.h"
#include "save/save_format.h"
#include "save/save_hooks.h"
#include "save/save_list.h"
#include "save/storage_devices.h"
#include "save/storage_message.h"
#include "input/menu_buttons.h"
#include "play/play_state.h"
#include "player/hero_report.h"
#include "input/pad_state.h"
#include "player/player_record.h"
#include "player/player_hooks.h"
#include "port/file/console_path.h"
#include "port/file/replace_file.h"
#include "port/userfolder.h"
#include "port/input/input_script_seam.h"
#include "port/file/windows_file.h"
#include "port/save/save_container.h"
#include "port/time/port_time.h"
#include "render/frame.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// A replaceable clock in milliseconds: the minimum save time is measured with it.
SaveTickSource saveTickSource = getTickCount;

namespace {

// A save shows its progress for at least this long, counted from savePrepare, before it is
// confirmed.
constexpr int32_t kMinimumSaveMs = 1000;
constexpr int32_t kSaveGoodFrames = 180;
constexpr int32_t kLoadBlackFrames = 10;
constexpr int32_t kLoadSettleFrames = 10;
// Folder numbers run from save0000 to save0063.
constexpr int32_t kFolderNumbers = 64;
constexpr size_t kSavePathBytes = 260;

enum SaveStep : int32_t {
    kSavePrepare = 0,
    kSaveBuild = 1,
    kSaveCommit = 2,
    kSaveRescan = 3,
    kSaveWait = 4,
    kSaveConfirm = 5,
    kSaveGauntlet = 6,
    kSaveError = 9,
};

enum LoadStep : int32_t { kLoadBlack = 0, kLoadRead = 1, kLoadWait = 2, kLoadError = 9 };

// The running save.
char savePath[kSavePathBytes];
// Both hold folder names as plain text. An empty name means none, so the commit deletes nothing
// for it.
char newFolder[WINEMU::kContainerNameSize];
char overwrittenFolder[WINEMU::kContainerNameSize];
int64_t saveStartMs = 0;
uint8_t saveHeader[kSaveHeaderBytes];

// The running load: the level and play time it goes back to.
char loadLevelName[kSaveLevelNameBytes + 1];
// Kept from the read until the loaded level is running, then given to playSeconds.
int32_t loadPlaySeconds = 0;

void toWide(const char* text, char16_t (&out)[WINEMU::kContainerNameSize]) {
    // Each byte is widened on its own. A name is cut to kContainerNameSize - 1 characters and is
    // always terminated.
    size_t n = 0;
    for (; text[n] && n + 1 < WINEMU::kContainerNameSize; ++n)
        out[n] = char16_t(uint8_t(text[n]));
    out[n] = 0;
}

void deleteFolder(const char* name) {
    char16_t wide[WINEMU::kContainerNameSize];
    toWide(name, wide);
    WINEMU::deleteSaveGame(wide);
}

bool mountSelected() {
    // Having no device counts as mounted. A failed mount is undone before returning false.
    if (!selectedDevice || selectedDevice->mount() == 0) return true;
    selectedDevice->unmount();
    return false;
}

void unmountSelected() {
    if (selectedDevice) selectedDevice->unmount();
}

// The number a listed folder name holds after the "save" prefix, -1 for none.
int32_t folderNumber(const char* name) {
    // Parses the digits after "save" and ignores anything after them. Examples: "save0012" gives
    // 12, "save12x" gives 12, and "save" with no digits gives -1. A 10th digit gives -1, so the
    // value fits int32_t.
    if (std::strncmp(name, "save", 4) != 0) return -1;
    const char* digits = name + 4;
    int64_t n = 0;
    int32_t count = 0;
    for (; digits[count] >= '0' && digits[count] <= '9'; ++count) {
        if (count == 9) return -1;
        n = n * 10 + (digits[count] - '0');
    }
    return count ? int32_t(n) : -1;
}

void saveFailed() {
    unmountSelected();
    loadSaveStep = kSaveError;
}

void savePrepare() {
    // The clock starts before the backup and the mount, so their time counts toward the minimum.
    saveStartMs = saveTickSource();
    backUpCurrentSave();
    overwrittenFolder[0] = newFolder[0] = '\0';
    if (!mountSelected()) return saveFailed();
    const int32_t slot = saveBrowserState.selectedSlot;
    // Only an existing save is overwritten. The new-save row's index equals the save count, so it
    // names none.
    if (slot >= 0 && slot < saveList.count)
        saveFolderName(saveList.entries[slot], overwrittenFolder);
    // The overwritten save stays until the new one is safely written, so its number is still
    // taken: with 64 saves an overwrite fails without deleting anything.
    if (!newSaveFolderName(savePath, newFolder)) return saveFailed();
    // createSaveGame wrote the folder path into savePath; the file name is appended within the
    // buffer.
    std::strncat(savePath, "krux.sav", sizeof savePath - std::strlen(savePath) - 1);
    loadSaveStep = kSaveBuild;
}

void saveBuild() {
    // The header is built first; then the current level's state is snapshotted into the block, so
    // the file holds the level as it is now.
    buildSaveImage();
    loadSaveStep = kSaveCommit;
}

// Where a console path lies on this machine, for messages: the per-user folder's files ("U:")
// in full.
std::string hostPath(const char* console) {
    // When mapping fails the console path is shown as it is. A relative mapping of a "U:" path
    // gets the user folder put in front.
    char mapped[KOT::kMappedPathSize];
    if (!KOT::mapConsolePath(console, mapped, sizeof mapped)) return console;
    if (mapped[0] != '/' && (console[0] == 'U' || console[0] == 'u') && userFolder()[0])
        return std::string(userFolder()) + "/" + mapped;
    return mapped;
}

void saveCommit() {
    // A failed write removes only the new folder, so the overwritten save survives.
    if (!commitSaveImage(savePath)) {
        deleteFolder(newFolder);
        return saveFailed();
    }
    // The new save is whole: the overwritten one may go. A failed delete leaves two valid
    // saves and the save still counts as done.
    if (overwrittenFolder[0]) deleteFolder(overwrittenFolder);
    unmountSelected();
    reportMilestone("game saved to \"%s\"", hostPath(savePath).c_str());
    for (int hero = 0; hero < playerCount; ++hero) reportHeroState(hero);
    loadSaveStep = kSaveRescan;
}

void saveRescan() {
    // The rescan picks up the new folder. If the folder is not found, currentSaveEntry keeps its
    // earlier value.
    scanSaves();
    // The folder just written, by name: clocks may disagree about which save is newest.
    const int32_t index = findListedSave(newFolder);
    if (index >= 0) currentSaveEntry = saveList.entries[index];
    loadSaveStep = kSaveWait;
}

void saveDone() {
    lastSaveSucceeded = 1;
    keepLevelStates = 0;
    endLoadSaveOperation(false);
}

} // namespace

void buildSaveImage() {
    buildSaveHeader(saveHeader);
    snapshotLevelState();
}

bool commitSaveImage(const char* consolePath) {
    // The image is sealed over both parts, header and level-state block, before either is written.
    sealSaveImage(saveHeader, levelStateArea, size_t(levelStateBlockSize));
    const KOT::FilePart parts[2] = {{saveHeader, uint32_t(kSaveHeaderBytes)},
                                    {levelStateArea, uint32_t(levelStateBlockSize)}};
    KOT::PendingFile pending;
    // Written to a temporary file, checked byte for byte, then renamed over the target. A failed
    // check or rename discards the temporary file; a failed folder sync returns false without
    // deleting.
    if (!KOT::writeTemporaryFile(consolePath, parts, 2, pending)) return false;
    if (!KOT::temporaryFileMatches(pending, parts, 2) || !KOT::renameTemporaryFile(pending)) {
        KOT::discardTemporaryFile(pending);
        return false;
    }
    if (!KOT::syncTargetFolder(pending)) return false;
    // The new folder's own entry in its parent ("savedata").
    for (int up = 0; up < 2; ++up)
        if (char* slash = std::strrchr(pending.target, '/')) *slash = '\0';
    return KOT::syncFolder(pending.target);
}

int32_t newSaveFolderName(char* path, char* name) {
    // Numbers taken by listed folders are marked; names outside save0000 to save0063 are ignored.
    bool used[kFolderNumbers] = {};
    for (int32_t k = 0; k < saveList.count; ++k) {
        char folder[WINEMU::kContainerNameSize];
        saveFolderName(saveList.entries[k], folder);
        const int32_t n = folderNumber(folder);
        if (n >= 0 && n < kFolderNumbers) used[n] = true;
    }
    int32_t number = 0;
    // The lowest free number is used. Example: save0000, save0001 and save0003 listed gives
    // save0002.
    while (number < kFolderNumbers && used[number])
        ++number;
    // All 64 numbers taken: no folder is created.
    if (number == kFolderNumbers) return 0;
    char folder[16];
    std::snprintf(folder, sizeof folder, "save%04d", number);
    char16_t wide[WINEMU::kContainerNameSize];
    toWide(folder, wide);
    if (WINEMU::createSaveGame(nullptr, wide, 0, 0, path, uint32_t(kSavePathBytes)) != 0) return 0;
    if (name) std::snprintf(name, WINEMU::kContainerNameSize, "%s", folder);
    return 1;
}

void freeSpaceCheck() {
    // The pause is pushed only on the first frame; setting the flag stops a second push, and the
    // end of the operation pops it.
    if (!freeSpaceChecked) pushMenuPause();
    // The need (17 blocks) always fits the fixed space offered.
    freeSpaceChecked = 1;
    // Run under another state, the check only sets its flag and leaves that operation running.
    if (loadSaveState == kLoadSaveFreeSpace) endLoadSaveOperation(false);
}

void writeSaveGame() {
    // The browser runs one frame per call until it returns a choice. Only then do the save steps
    // begin, one per frame.
    if (!browserDone) {
        const int32_t r = saveBrowser(lookupText("MemcardSave"), 0, kListHardDisk);
        if (r == kBrowserCancelled) return endLoadSaveOperation(false);
        if (r != kBrowserChosen) return;
        browserDone = 1;
        // A pending act change keeps the block while the save runs; saveDone clears this.
        keepLevelStates = 1;
        loadSaveStep = kSavePrepare;
    }
    bool finished = false;
    switch (loadSaveStep) {
    case kSavePrepare:
        savePrepare();
        break;
    case kSaveBuild:
        saveBuild();
        break;
    case kSaveCommit:
        saveCommit();
        break;
    case kSaveRescan:
        saveRescan();
        break;
    case kSaveWait:
        // Holds the progress message until at least 1000 ms have passed since the save started.
        if (saveTickSource() - saveStartMs >= kMinimumSaveMs) loadSaveStep = kSaveConfirm;
        break;
    case kSaveConfirm:
        // Saving on the gauntlet level shows its own message and waits for the serving pad's
        // accept.
        if (std::strcmp(currentLevelName, "gauntlet") == 0) {
            loadSaveStep = kSaveGauntlet;
            break;
        }
        showInfoBox("MemcardSaveGood", kSaveGoodFrames);
        saveDone();
        finished = true;
        break;
    case kSaveGauntlet:
        showStorageMessageKeys("XGauntletSaveTitle", "XGauntletSaveBody", "MemcardContinue");
        if (answeringPad(uint32_t(menuAcceptMask), false) >= 0) {
            saveDone();
            finished = true;
        }
        break;
    case kSaveError:
        showStorageMessageKeys("XSaveError", "XSaveErrorAll", "MemcardContinue");
        if (answeringPad(uint32_t(menuAcceptMask), false) >= 0) {
            // After an error the operation returns to the browser, which starts again and pushes
            // its own pause.
            loadSaveStep = kSavePrepare;
            browserDone = 0;
        }
        break;
    default:
        break;
    }
    // The progress message is shown on every frame of the steps before confirmation, and on the
    // error step too, unless this frame finished the save.
    if (!finished && browserDone && loadSaveState == kLoadSaveSave && loadSaveStep < kSaveConfirm)
        showStorageMessage(nullptr, lookupText("MemcardProgress1"), nullptr, 200, 70);
}

void loadGame() {
    if (!browserDone) {
        const int32_t r = saveBrowser(lookupText("MemcardLoad"), 0, kListHardDisk);
        if (r == kBrowserCancelled) return endLoadSaveOperation(false);
        if (r != kBrowserChosen) return;
        browserDone = 1;
        loadSaveStep = kLoadBlack;
        // The current save is backed up before it is replaced, so a failed load can bring it back
        // with restoreCurrentSave.
        backUpCurrentSave();
        const int32_t slot = saveBrowserState.selectedSlot;
        if (slot >= 0 && slot < saveList.count) currentSaveEntry = saveList.entries[slot];
    }
    // Set every frame, so the act change made by loading the saved level keeps the block just
    // read.
    keepLevelStates = 1;
    switch (loadSaveStep) {
    case kLoadBlack:
        // The screen is held black for 10 frames while the read happens on the next step.
        blackFrames = kLoadBlackFrames;
        loadSaveStep = kLoadRead;
        break;
    case kLoadRead: {
        // One byte more than a save: a longer file is seen as such.
        auto* image = static_cast<uint8_t*>(heapAlloc(kSaveFileBytes + 1, "MC Load buffer"));
        uint32_t got = 0;
        if (image) {
            char path[kSavePathBytes + 16];
            std::snprintf(path, sizeof path, "%skrux.sav", currentSaveEntry.folder.path);
            WINEMU::HANDLE* file = WINEMU::createFile(path, WINEMU::kGenericRead);
            if (WINEMU::isHandle(file)) {
                // Up to one byte beyond a save's size is read, so an oversized file reports a size
                // that checkSaveImage can refuse.
                got = readFileItems(image, 1, kSaveFileBytes + 1, file);
                WINEMU::closeHandle(file);
            }
        }
        // Nothing is applied unless the whole file passes.
        const SaveCheck check = image ? checkSaveImage(image, got, SaveCheckScope::Whole) : SaveCheck{SaveFault::Size, 0};
        if (!check.ok()) {
            char path[kSavePathBytes + 16];
            std::snprintf(path, sizeof path, "%skrux.sav", currentSaveEntry.folder.path);
            std::fprintf(stderr, "krux: save \"%s\" refused (%s at byte %d)\n", hostPath(path).c_str(),
                         saveFaultName(check.fault), int(check.offset));
            if (image) heapFree(image);
            settleFrames = kLoadSettleFrames;
            loadSaveStep = kLoadError;
            break;
        }
        // The whole area is cleared before the saved block is copied in, so bytes beyond the block
        // start at zero.
        std::memset(levelStateArea, 0, sizeof levelStateArea);
        std::memcpy(levelStateArea, image + kSaveHeaderBytes, size_t(kLevelStateBlockBytes));
        // The automap is initialized before the header is applied.
        if (saveGameHooks.initAutomap) saveGameHooks.initAutomap(1);
        applySaveHeader(image);
        SaveSummary summary;
        readSaveSummary(image, &summary);
        heapFree(image);
        std::snprintf(loadLevelName, sizeof loadLevelName, "%s", summary.levelName);
        loadPlaySeconds = summary.playSeconds;
        loadedGameFlag = 1;
        // Setting the next level name starts the level change. kLoadWait then follows it until it
        // completes.
        std::snprintf(nextLevelName, kLevelNameBytes, "%s", loadLevelName);
        loadSaveStep = kLoadWait;
        break;
    }
    case kLoadWait:
        // Done once the saved level is current and no change is pending. forceRun makes play run
        // even if the load was requested while paused.
        if (std::strcmp(currentLevelName, loadLevelName) == 0 && !nextLevelName[0]) {
            endLoadSaveOperation(true);
            // Play time is restored only after success, so a failed load leaves the running count
            // alone.
            playSeconds = loadPlaySeconds;
            playSecondFrames = 0;
            keepLevelStates = 0;
            if (operationInFrontEnd) {
                // A load from the front end moves the answering player's pad state into slot 0
                // before the second player's pad is chosen.
                swapPadStates(requestingPlayer, 0);
                selectSecondPlayerPad();
            }
        } else if (playEndCode != 0 || !nextLevelName[0]) {
            // The level change refused the saved level: the play ends without it.
            loadedGameFlag = 0;
            loadSaveStep = kLoadError;
        }
        break;
    case kLoadError:
        showStorageMessageKeys("XLoadError", "MemcardCantLoad", "MemcardContinue");
        if (answeringPad(uint32_t(menuAcceptMask), operationInFrontEnd != 0) >= 0) {
            keepLevelStates = 0;
            // If no level is running after the error, the play ends with end code 1.
            if (!currentLevelName[0]) playEndCode = 1;
            restoreCurrentSave();
            endLoadSaveOperation(false);
        }
        break;
    default:
        break;
    }
}
