// The save browser's steps, cursor and input; its drawing is in save_browser_draw.cpp.
#include "save/save_browser.h"

#include "audio/sound_effects.h"
#include "engine/lumps/lump_manager.h"
#include "input/menu_buttons.h"
#include "save/config_file.h"
#include "play/front_end_state.h"
#include "save/load_save_task.h"
#include "save/save_hooks.h"
#include "save/save_list.h"
#include "save/storage_devices.h"
#include "input/pad_state.h"
#include "player/player_record.h"
#include "port/input/input_devices.h"
#include "port/save/save_container.h"
#include "port/time/port_time.h"
#include "render/draw_list.h"

#include <bit>

// Zero-initialized, so the first call starts at kBrowseStart.
SaveBrowserState saveBrowserState = {};
// Every hook is optional: each use tests it first.
SaveScreenHooks saveScreenHooks;

namespace {

// Down moves are allowed only while the selected index is below 63, so the cursor can reach
// indices 0 to 63 and no further.
constexpr int32_t kLastSelectableIndex = 63;
// The bar moves this much each frame. At 0.15 a move takes 7 frames (6 steps reach 0.9, the 7th
// passes 1.0); at 0.30 in the front end it takes 4 frames.
constexpr float kSlideStep = 0.15f;
constexpr float kFrontEndSlideStep = 0.30f;
constexpr uint32_t kUpBits = 0x100100;
constexpr uint32_t kDownBits = 0x200200;
// Frames placed in exportCountdown when the new-save row is chosen.
constexpr int32_t kNewSaveCountdown = 60;

bool inFrontEnd() {
    return frontEndActive != 0;
}

// The operation the browser serves.
bool creating() {
    // A save or an export adds a trailing new-save row to the list and allows overwrite and
    // delete.
    return loadSaveState == kLoadSaveSave || loadSaveState == kLoadSaveExport;
}

int32_t presentControllers() {
    // Only the low four bits of the connected mask count, one per pad 0 to 3.
    return std::popcount(getConnectedPads() & 0xF);
}

// Sets scrollTop, cursorRow, targetRow and targetScrollTop to 0 and stops the bar, so the next
// list starts at its top.
void resetCursor(SaveBrowserState& s) {
    s.scrollTop = s.cursorRow = s.targetRow = s.targetScrollTop = 0;
    s.slide = 0;
}

// The frame's buttons: the serving player's words, every present pad's in the front end.
BrowserButtons readButtons() {
    BrowserButtons b{};
    for (int32_t p = 0; p < kPadCount; ++p) {
        // Outside the front end only the requesting player's pad counts. In the front end every
        // pad with presence set is added too.
        if (p != requestingPlayer && !(inFrontEnd() && padStates[p].presence)) continue;
        b.pressed |= padStates[p].pressed;
        b.repeat |= padStates[p].repeat;
    }
    return b;
}

// Takes bits the browser acted on out of the pads' newly pressed words.
void consume(uint32_t bits) {
    // In the front end the bits are cleared on all four pads, present or not, matching the pads
    // readButtons may have merged.
    for (int32_t p = 0; p < kPadCount; ++p)
        if (p == requestingPlayer || inFrontEnd()) padStates[p].pressed &= ~bits;
}

bool accepted(const BrowserButtons& b) {
    return (b.pressed & uint32_t(menuAcceptMask)) != 0;
}
bool backed(const BrowserButtons& b) {
    return (b.pressed & uint32_t(menuBackMask)) != 0;
}

// The save at the cursor is one the game cannot take (the gauntlet's hero before the game was
// completed in game mode 3), or what else stands in the way of choosing it.
int32_t stepForChosenSave(int32_t index) {
    // The checks run in order: the hero-class rule, then the controller count, then the hero
    // count, then the load confirmation. The first that applies picks the step.
    const SaveSummary& summary = saveList.summaries[index];
    const int32_t* classes = saveList.heroClasses[index];
    // Class 3 is the gauntlet's hero.
    const bool morvan =
        classes[0] == HeroDrow || (summary.heroCount == 2 && classes[1] == HeroDrow);
    // Refused unless the progress flag is set.
    if (!(configRecord.progressFlags & kProgressInsaneCompleted) && morvan) return kBrowseNoMorvan;
    const bool continuing = loadSaveState == kLoadSaveDeathMenu || loadSaveState == kLoadSaveLoad ||
                            loadSaveState == kLoadSaveContinue;
    // A two-hero save being loaded or continued needs two connected pads; the wait step re-checks
    // this each frame.
    if (continuing && summary.heroCount == 2 && presentControllers() < 2)
        return kBrowseNeedController;
    // A continue must keep the number of heroes now in play.
    if (loadSaveState == kLoadSaveContinue && summary.heroCount != playerCount)
        return kBrowseWrongHeroCount;
    // In the front end, or for any operation other than a load, a valid save is taken at once. A
    // load during play asks first, since it replaces the running game.
    if (inFrontEnd() || loadSaveState != kLoadSaveLoad) return kBrowseChosen;
    return kBrowseConfirmLoad;
}

void deleteHighlighted(SaveBrowserState& s) {
    // The flag is set at the very start, so it is already raised on every failure path that
    // follows.
    s.deleting = 1;
    const int32_t index = s.selectedSlot;
    // Any failure to reach the entry (no device, index out of range, mount failing) ends in the
    // delete error. Once a device is selected it is unmounted first.
    if (!selectedDevice || index < 0 || index >= saveList.count || selectedDevice->mount() != 0) {
        if (selectedDevice) selectedDevice->unmount();
        s.step = kBrowseDeleteError;
        return;
    }
    // Copied by value before removeListedSave changes the list, so the current-save test still
    // sees the deleted entry.
    const SaveEntry entry = saveList.entries[index];
    WINEMU::deleteSaveGame(entry.folder.displayName);
    // A delete that did not take shows as the folder still there.
    if (WINEMU::saveGameExists(entry.folder.displayName)) {
        selectedDevice->unmount();
        s.step = kBrowseDeleteError;
        return;
    }
    selectedDevice->unmount();
    selectedDevice->refreshFreeSpace();
    // The list is updated in memory, and the current save is forgotten if it was the one deleted.
    // Going back to kBrowseScanStart rescans the device.
    removeListedSave(index);
    if (isCurrentSave(entry)) clearCurrentSaveEntry();
    s.step = kBrowseScanStart;
}

// Pops the pause pushed at kBrowseStart and rewinds both step fields, so the next call starts a
// fresh browse.
int32_t finish(SaveBrowserState& s, int32_t result) {
    queueTextEnd();
    popMenuPause(false);
    s.step = kBrowseStart;
    s.lastStep = kBrowseStart;
    return result;
}

} // namespace

void playBrowseSound() {
    playEffectOnObject(requireLumpEntry("fx.lmp", "game_butn_browse.anm"), nullptr, 1.0f);
}

// Input is read only while the bar stands still. Moving within the five visible rows slides the
// bar, while scrolling at an edge changes scrollTop at once with no slide.
float stepBrowserCursor(int32_t rowCount, bool allowDown, uint32_t buttons) {
    SaveBrowserState& s = saveBrowserState;
    if (s.slide == 0) {
        if (buttons & kUpBits) {
            if (s.cursorRow > 0) {
                s.targetRow = s.cursorRow - 1;
                playBrowseSound();
            } else if (s.scrollTop > 0) {
                --s.scrollTop;
                playBrowseSound();
            }
        } else if ((buttons & kDownBits) && s.scrollTop + s.cursorRow < rowCount - 1 && allowDown) {
            if (s.cursorRow < kBrowserVisibleRows - 1) {
                s.targetRow = s.cursorRow + 1;
            } else {
                ++s.scrollTop;
            }
            playBrowseSound();
        }
    }
    // The slide advances only while a move is pending. When it reaches 1 the cursor lands on the
    // target and the slide drops back to 0.
    if (s.targetRow != s.cursorRow) {
        s.slide += inFrontEnd() ? kFrontEndSlideStep : kSlideStep;
        if (s.slide >= 1.0f) {
            s.cursorRow = s.targetRow;
            s.slide = 0;
        }
    }
    s.targetScrollTop = s.scrollTop;
    return s.slide;
}

int32_t saveBrowser(const char16_t* title, int32_t chooseDevice, int32_t deviceFlags) {
    SaveBrowserState& s = saveBrowserState;
    const SaveScreenHooks& screen = saveScreenHooks;
    // A step change clears the mouse zones once, so the new screen can lay out its own.
    if (s.step != s.lastStep) {
        if (screen.clearHotZones) screen.clearHotZones();
        s.lastStep = s.step;
    }
    BrowserButtons b = readButtons();
    const bool mouse = screen.mouseUsable && screen.mouseUsable();
    // The mouse hook may add bits to the frame's buttons before any step reads them.
    if (mouse && screen.addBrowserMouseButtons) screen.addBrowserMouseButtons(b);

    switch (s.step) {
    case kBrowseStart:
        // Paired with the pop in finish, whatever result ends the browse.
        pushMenuPause();
        s.deleting = 0;
        s.highlightedDevice = 0;
        selectedDevice = nullptr;
        // Browsing from the front end forgets the current save.
        if (inFrontEnd()) clearCurrentSaveEntry();
        s.step = kBrowseDevices;
        [[fallthrough]];
    case kBrowseDevices:
        buildStorageDeviceList(deviceFlags);
        resetCursor(s);
        s.cameThroughDevices = chooseDevice ? 1 : 0;
        if (chooseDevice) {
            s.step = kBrowseDeviceChoice;
        } else {
            // Without a device choice the first listed device is used, or none when the list is
            // empty.
            selectedDevice = storageDeviceCount > 0 ? storageDevices[0] : nullptr;
            s.step = kBrowseScanStart;
        }
        break;
    case kBrowseDeviceChoice:
        stepBrowserCursor(storageDeviceCount, true, b.repeat);
        s.highlightedDevice = s.scrollTop + s.cursorRow;
        // Accept counts only once the bar has stopped on a listed device. An unusable device uses
        // up the press but keeps the step.
        if (s.slide == 0 && accepted(b) && s.highlightedDevice < storageDeviceCount) {
            consume(uint32_t(menuAcceptMask));
            StorageDevice* device = storageDevices[s.highlightedDevice];
            if (device->usable) {
                selectedDevice = device;
                resetCursor(s);
                s.step = kBrowseScanStart;
            }
        } else if (backed(b)) {
            consume(uint32_t(menuBackMask));
            s.step = kBrowseCancelled;
        }
        break;
    case kBrowseScanStart:
        // A memory unit waits one frame in kBrowseScan with its start time kept; any other device
        // falls through and scans in this frame.
        if (selectedDevice && selectedDevice->isMemoryUnit()) {
            s.unitWaitStart = getTickCount();
            s.step = kBrowseScan;
            break;
        }
        [[fallthrough]];
    case kBrowseScan:
        resetCursor(s);
        s.deleting = 0;
        // A nonzero result from scanSaves shows the too-many message before the list.
        s.step = scanSaves() ? kBrowseTooMany : kBrowseList;
        break;
    case kBrowseList: {
        // One row per listed save, plus the new-save row while creating.
        const int32_t rows = saveList.count + (creating() ? 1 : 0);
        if (mouse && screen.browserMouseSelect) screen.browserMouseSelect(b.pressed, rows);
        stepBrowserCursor(rows, s.selectedSlot < kLastSelectableIndex, b.repeat);
        s.selectedSlot = s.scrollTop + s.cursorRow;
        const int32_t index = s.selectedSlot;
        const bool onSave = index < saveList.count;
        if (s.slide == 0 && accepted(b)) {
            consume(uint32_t(menuAcceptMask));
            // Accept on an invalid save does nothing. On the new-save row it starts the free-space
            // wait. On a valid save it asks to overwrite when creating, or else goes through the
            // loading checks.
            if (onSave && saveList.valid[index]) {
                s.step = creating() ? kBrowseConfirmOverwrite : stepForChosenSave(index);
            } else if (!onSave && creating()) {
                s.exportCountdown = kNewSaveCountdown;
                s.step = kBrowseNewSave;
            }
        } else if ((b.pressed & kStorageDeleteButton) && onSave &&
                   (!saveList.valid[index] || creating())) {
            consume(kStorageDeleteButton);
            s.step = kBrowseConfirmDelete;
        } else if (backed(b)) {
            consume(uint32_t(menuBackMask));
            // Back returns to the device list only if the browse came through it; otherwise it
            // cancels.
            s.step = s.cameThroughDevices ? kBrowseDevices : kBrowseCancelled;
        }
        break;
    }
    case kBrowseConfirmOverwrite:
    case kBrowseConfirmLoad:
    case kBrowseWrongHeroCount:
        // All three wait for one answer: accept takes the save, back returns to the list.
        if (accepted(b)) {
            consume(uint32_t(menuAcceptMask));
            s.step = kBrowseChosen;
        } else if (backed(b)) {
            consume(uint32_t(menuBackMask));
            s.step = kBrowseList;
        }
        break;
    case kBrowseNoMorvan:
    case kBrowseNeedController:
        // The controller wait also ends by itself once a second pad is connected. Taking out a
        // back press that was not there changes nothing.
        if (backed(b) || (s.step == kBrowseNeedController && presentControllers() >= 2)) {
            consume(uint32_t(menuBackMask));
            s.step = kBrowseList;
        }
        break;
    case kBrowseNewSave:
        // Checked every frame: with enough free blocks the new save is taken at once; otherwise
        // accept dismisses the message back to the list.
        if (selectedDevice && selectedDevice->freeBlocks >= kSaveBlocksNeeded) {
            s.step = kBrowseChosen;
        } else if (accepted(b)) {
            consume(uint32_t(menuAcceptMask));
            s.step = kBrowseList;
        }
        break;
    case kBrowseBack:
        if (backed(b)) {
            consume(uint32_t(menuBackMask));
            s.step = kBrowseCancelled;
        }
        break;
    case kBrowseConfirmDelete:
        if (accepted(b)) {
            consume(uint32_t(menuAcceptMask));
            deleteHighlighted(s);
        } else if (backed(b)) {
            consume(uint32_t(menuBackMask));
            s.step = kBrowseList;
        }
        break;
    case kBrowseTooMany:
        if (accepted(b)) {
            consume(uint32_t(menuAcceptMask));
            s.step = kBrowseList;
        }
        break;
    case kBrowseDeleteError:
        // After a failed delete no device stays selected and the current save is forgotten; the
        // browse then ends with kBrowserDeleteFailed.
        if (accepted(b)) {
            consume(uint32_t(menuAcceptMask));
            clearCurrentSaveEntry();
            s.deleting = 0;
            selectedDevice = nullptr;
            s.step = kBrowseDeleteFailedEnd;
        }
        break;
    default:
        break;
    }

    // The screen is drawn every frame, including the one that ends the browse.
    if (screen.drawBrowser) screen.drawBrowser(title);
    if (s.step == kBrowseChosen) return finish(s, kBrowserChosen);
    if (s.step == kBrowseDeleteFailedEnd) return finish(s, kBrowserDeleteFailed);
    // Steps from kBrowseCancelled up end the browse as cancelled, except kBrowseDeleteError, which
    // waits for its accept.
    if (s.step >= kBrowseCancelled && s.step != kBrowseDeleteError)
        return finish(s, kBrowserCancelled);
    return kBrowserRunning;
}
