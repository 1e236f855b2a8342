// Hero export (kLoadSaveExport of the load/save task).
#include "frontend/hero_export.h"

#include "engine/font/text.h"
#include "engine/format_text.h"
#include "engine/lumps/lump_manager.h"
#include "engine/text_table.h"
#include "frontend/button_maps.h"
#include "save/load_save_task.h"
#include "save/save_browser.h"
#include "save/save_flows.h"
#include "save/save_list.h"
#include "save/storage_devices.h"
#include "save/storage_message.h"
#include "input/pad_state.h"
#include "port/save/save_container.h"
#include "render/draw2d.h"
#include "render/draw_list.h"

#include <cstdio>
#include <cstring>

namespace {

// Bytes in the export path buffer. The file name is appended to the folder path with strncat,
// bounded to the room that is left, so the path can never grow past this size.
constexpr size_t kPathBytes = 260;
constexpr int32_t kTextUnits = 512;
constexpr int32_t kBucket = 6;
constexpr uint32_t kTitleColour = 0x801E6464;
constexpr uint32_t kTextColour = 0x80464646;
constexpr uint32_t kFrameColour = 0x80808080;

// Filled by newSaveFolderName in prepare() with the new folder's path, then gets "krux.sav"
// appended. commitSaveImage writes to it.
char exportPath[kPathBytes];
// Name of the new folder. A failed commit deletes it, so no half-written export stays on the
// device.
char exportFolder[WINEMU::kContainerNameSize];
// Folder of the browser slot being replaced, or empty when no slot in range was chosen. It is
// deleted only after the new export has committed.
char overwrittenExport[WINEMU::kContainerNameSize];
// Set only when prepare() could not name a new folder. kExportError then shows the "can't make"
// texts instead of the general error. Cleared at the start of each prepare().
int32_t folderCreationFailed = 0;

// Widens each byte to one UTF-16 unit and stops at kContainerNameSize - 1 units so the terminator
// always fits, then deletes the container by that wide name.
void deleteFolder(const char* name) {
    char16_t wide[WINEMU::kContainerNameSize];
    size_t n = 0;
    for (; name[n] && n + 1 < WINEMU::kContainerNameSize; ++n) wide[n] = char16_t(uint8_t(name[n]));
    wide[n] = 0;
    WINEMU::deleteSaveGame(wide);
}

void unmount() {
    if (selectedDevice) selectedDevice->unmount();
}

// Unmounts before the error step so the device is not left mounted while the message waits for a
// press.
void fail() {
    unmount();
    loadSaveStep = kExportError;
}

// A key's text, the device's name and a second key's text joined.
void joinWithDevice(const char* first, const char* second, char16_t (&out)[kTextUnits]) {
    // n counts the units written. append stops at kTextUnits - 1, so the terminator always fits. A
    // null part, such as a missing key or no device, adds nothing. If the first text fills 511
    // units, the device name and second text are cut off.
    int32_t n = 0;
    auto append = [&](const char16_t* part) {
        for (int32_t i = 0; part && part[i] && n < kTextUnits - 1; ++i) out[n++] = part[i];
    };
    append(lookupText(first));
    append(selectedDevice ? selectedDevice->displayName : u"");
    append(lookupText(second));
    out[n] = 0;
}

bool accepted() {
    // Clearing the accept bits after a press is found consumes the press, so the same press is not
    // also read by another screen in this frame. No answering pad (-1) means not accepted.
    const int32_t pad = answeringPad(uint32_t(menuAcceptMask), false);
    if (pad < 0) return false;
    padStates[pad].pressed &= ~uint32_t(menuAcceptMask);
    return true;
}

// kExportPrepare: the new folder for the export; an overwritten export stays until the new one is
// whole.
void prepare() {
    folderCreationFailed = 0;
    backUpCurrentSave();
    // Both names are cleared before mounting, so an early failure can never delete a folder left
    // over from an earlier attempt.
    overwrittenExport[0] = exportFolder[0] = '\0';
    if (!selectedDevice || selectedDevice->mount() != 0) return fail();
    const int32_t slot = saveBrowserState.selectedSlot;
    // A replaced export is recorded only when the browser's slot lies inside the save list. A slot
    // of -1, or one at or past count, leaves the name empty.
    if (slot >= 0 && slot < saveList.count) saveFolderName(saveList.entries[slot], overwrittenExport);
    if (!newSaveFolderName(exportPath, exportFolder)) {
        folderCreationFailed = 1;
        return fail();
    }
    std::strncat(exportPath, "krux.sav", sizeof exportPath - std::strlen(exportPath) - 1);
    loadSaveStep = kExportWrite;
}

// kExportWrite, with the commit in the same frame: the image built and committed.
void write() {
    buildSaveImage();
    // On a failed commit only the new folder is removed. The overwritten export is still whole.
    if (!commitSaveImage(exportPath)) {
        deleteFolder(exportFolder);
        return fail();
    }
    // The old export goes only now, after the new file is committed.
    if (overwrittenExport[0]) deleteFolder(overwrittenExport);
    unmount();
    // kExportWait holds the writing message until the browser's countdown reaches 0.
    loadSaveStep = kExportWait;
}

void drawDone() {
    const uint8_t* font = requireLumpEntry("font.lmp", "gamefontsmall.fnt");
    selectTextFont(font);
    queueTextBegin(font, kBucket, 1, kTitleColour);
    drawCentredText16(320, 140, lookupText("MemcardExport"), kTextUnits, kTitleColour);
    queueTextColour(kTextColour);
    drawCentredText16(320, 177, lookupText("MemcardExportComplete"), kTextUnits, kTextColour);
    char16_t prompt[kTextUnits];
    formatText(prompt, kTextUnits, lookupText("MemcardContinue"), {char16_t(menuAcceptGlyph)});
    drawCentredText16(320, 216, prompt, kTextUnits, kTextColour);
    queueTextEnd();
    queueWindowFrame(95, 138, 450, 110, kBucket, kFrameColour, nullptr, 0, 0);
}

} // namespace

bool requestHeroExport(int32_t player) {
    // A second request while any load/save operation runs, or during the cool-down, is refused and
    // changes nothing.
    if (loadSaveState != kLoadSaveIdle || exportCooldown != 0) return false;
    requestingPlayer = player;
    pushMenuPause();
    // browserDone 0 makes the first exportHero call open the save browser before any step runs.
    browserDone = 0;
    lastSaveSucceeded = 0;
    loadSaveState = kLoadSaveExport;
    loadSaveStep = kExportPrepare;
    return true;
}

void exportHero() {
    if (!browserDone) {
        // The browser is called every frame until it reports chosen or cancelled. Any other result
        // returns before the step switch.
        const int32_t r = saveBrowser(lookupText("MemcardExport"), 1, kListMemoryUnits);
        if (r == kBrowserCancelled) return endLoadSaveOperation(false);
        if (r != kBrowserChosen) return;
        browserDone = 1;
        keepLevelStates = 1;
        // The step restarts at prepare on each choice, including a return to the browser after an
        // error.
        loadSaveStep = kExportPrepare;
    }
    // The browser's countdown of a new save runs every frame.
    if (saveBrowserState.exportCountdown > 0) --saveBrowserState.exportCountdown;
    switch (loadSaveStep) {
    case kExportPrepare:
        prepare();
        break;
    case kExportWrite:
        write();
        break;
    case kExportWait:
        // The countdown is decremented above every frame, so the wait lasts until it has run out.
        if (saveBrowserState.exportCountdown <= 0) loadSaveStep = kExportDone;
        break;
    case kExportDone:
        drawDone();
        if (accepted()) {
            endLoadSaveOperation(false);
            // requestHeroExport refuses new exports until exportCooldown is back at 0.
            exportCooldown = kExportCooldownFrames;
            keepLevelStates = 0;
        }
        return;
    case kExportError: {
        char16_t body[kTextUnits];
        if (folderCreationFailed)
            joinWithDevice("XCantMakePlayer1", "XCantMakePlayer2", body);
        else
            joinWithDevice("XError1", "XError2", body);
        char16_t prompt[kTextUnits];
        formatText(prompt, kTextUnits, lookupText("MemcardContinue"), {char16_t(menuAcceptGlyph)});
        showStorageMessage(lookupText("MemcardError"), body, prompt, -1, -1);
        // On accept, browserDone 0 reopens the save browser on the next frame, and the device is
        // unmounted first.
        if (accepted()) {
            unmount();
            browserDone = 0;
            loadSaveStep = kExportBrowseAgain;
        }
        return;
    }
    case kExportBrowseAgain:
        loadSaveStep = kExportPrepare;
        return;
    default:
        return;
    }
    // Reached only after the prepare, write and wait steps. Their values 0, 1 and 4 are at or
    // below kExportWait, while a prepare or write that failed has moved to kExportError (9), so
    // the writing message is skipped on that frame.
    if (loadSaveState == kLoadSaveExport && loadSaveStep <= kExportWait) {
        char16_t body[kTextUnits];
        joinWithDevice("XWrite1", "XWrite2", body);
        showStorageMessage(nullptr, body, nullptr, -1, -1);
    }
}
