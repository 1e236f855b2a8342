// The death menu (kLoadSaveDeathMenu) and the continue in insane mode (kLoadSaveContinue).
#include "frontend/death_menu.h"
#include "port/input/input_script_seam.h"

#include "engine/block_heap.h"
#include "engine/font/text.h"
#include "engine/format_text.h"
#include "engine/lumps/lump_manager.h"
#include "engine/text_table.h"
#include "frontend/button_maps.h"
#include "frontend/front_end_flags.h"
#include "play/front_end_state.h"
#include "frontend/key_prompts.h"
#include "save/level_states.h"
#include "save/load_save_task.h"
#include "frontend/main_menu.h"
#include "save/save_browser.h"
#include "save/save_format.h"
#include "save/save_list.h"
#include "save/storage_devices.h"
#include "save/storage_message.h"
#include "play/pause.h"
#include "play/play_state.h"
#include "player/hero_stats.h"
#include "player/inventory.h"
#include "player/new_game.h"
#include "input/pad_state.h"
#include "player/player_record.h"
#include "port/file/windows_file.h"
#include "port/input/input_devices.h"
#include "render/draw2d.h"
#include "render/draw_list.h"
#include "render/frame.h"

#include <cstdio>
#include <cstring>

// Stays 0 until the insane-mode information screen sees the accept button; while it is 0 each call
// of continueInsaneOperation only draws that screen and polls accept and back, and nothing past it
// runs.
int32_t continueInfoConfirmed = 0;

namespace {

// Size in UTF-16 units of every text buffer in this file, and the bound passed to formatText,
// expandKeyPrompts and drawCentredText16.
constexpr int32_t kTextUnits = 256;
constexpr int32_t kEnterKey = 36;
constexpr int32_t kEscKey = 53;
// The hero class value that the gauntlet restart forces on its single hero and that, in
// startContinuedGame, sends the continue to "tavern" instead of "cuttown".
constexpr int32_t kMorvan = 3;

// The level name is compared whole, so only a level named exactly "gauntlet" switches the death
// menu to its restart prompt and accept path.
bool inGauntlet() { return std::strcmp(currentLevelName, "gauntlet") == 0; }

// The key went down this frame (the port's first slot).
bool keyWentDown(int32_t key) {
    // With no input devices instance the key counts as not pressed, so in that frame the mouse
    // path of deathChoice neither leaves nor accepts.
    InputDevices* devices = InputDevices::s_pInstance;
    return devices && keyJustPressed(devices->slots.data()[0], key);
}

// A text-table entry formatted with its arguments into a temporary, then with its key prompts
// expanded into units; both steps are given kTextUnits as their bound.
struct Text {
    char16_t units[kTextUnits];
    Text(const char* key, std::initializer_list<TextArg> args = {}) {
        char16_t formatted[kTextUnits];
        formatText(formatted, kTextUnits, lookupText(key), args);
        expandKeyPrompts(formatted, units, kTextUnits);
    }
};

// The menu's accept and back glyphs, narrowed to one UTF-16 unit to fill the glyph arguments of
// the prompt texts.
char16_t acceptGlyph() { return char16_t(menuAcceptGlyph); }
char16_t backGlyph() { return char16_t(menuBackGlyph); }

void drawDeathMenu() {
    // In the gauntlet the Morvan prompt with glyphs is used whatever the input; elsewhere a usable
    // mouse picks the prompt without glyph arguments, otherwise the glyph prompt.
    const Text prompt = inGauntlet() ? Text("MemcardDeathMorvan", {acceptGlyph(), backGlyph()})
                        : mouseUsable() ? Text("MemcardDeath1Post2")
                                        : Text("MemcardDeath1Post", {acceptGlyph(), backGlyph()});
    // The frame's pictures come from "frontend.lmp" only while the front end is active; in play a
    // null lump is passed.
    queueWindowFrame(70, 170, 500, 100, 6, 0x80808080u, frontEndActive ? "frontend.lmp" : nullptr, 0, 0);
    const uint8_t* font = requireLumpEntry("font.lmp", "gamefonta.fnt");
    queueTextBegin(font, 7, 1, 0x80464646u);
    selectTextFont(font);
    drawCentredText16(320, 180, lookupText("MemcardDeath"), kTextUnits, 0x80464646u);
    drawCentredText16(320, 230, prompt.units, kTextUnits, 0x80464650u);
    queueTextEnd();
}

// kDeathMenuChoice: the menu; each hero's pad (or Enter and Esc while the mouse is usable).
void deathChoice() {
    // While a menu scene is active nothing is drawn or read, so presses in that frame are ignored.
    if (menuSceneActive()) return;
    drawDeathMenu();
    const bool mouse = mouseUsable();
    // Heroes are tried from 0 up, capped at kPadCount, and the first whose back or accept counts
    // decides; with two pads, back on pad 0 wins over accept on pad 1 in the same frame.
    for (int32_t i = 0; i < playerCount && i < kPadCount; ++i) {
        const uint32_t pressed = padStates[i].pressed;
        const bool backNow = mouse ? keyWentDown(kEscKey) : (pressed & uint32_t(menuBackMask)) != 0;
        if (backNow) {
            // Back leaves the death menu: playEndCode 1 and the task goes idle at step 0.
            playEndCode = 1;
            loadSaveState = kLoadSaveIdle;
            loadSaveStep = 0;
            return;
        }
        // In the gauntlet only a pad's accept bit counts, even when the mouse is usable, and
        // accept restarts the level without browsing a save.
        if (inGauntlet()) {
            if (pressed & uint32_t(menuAcceptMask)) {
                loadSaveStep = kDeathMenuGauntlet;
                return;
            }
            continue;
        }
        const bool acceptNow = mouse ? keyWentDown(kEnterKey) : (pressed & uint32_t(menuAcceptMask)) != 0;
        if (acceptNow) {
            // The accepting hero is recorded, and browserDone is cleared so that deathBrowse runs
            // the save browser from the start.
            requestingPlayer = i;
            loadSaveStep = kDeathMenuBrowse;
            browserDone = 0;
            return;
        }
    }
}

// kDeathMenuBrowse: the save to continue from; the load then reads it at once.
void deathBrowse() {
    // Called each frame; any result other than chosen or cancelled keeps this step for the next
    // frame, and cancel returns to the choice.
    const int32_t r = saveBrowser(lookupText("MemcardLoad"), 0, kListHardDisk);
    if (r == kBrowserCancelled) {
        loadSaveStep = kDeathMenuChoice;
        return;
    }
    if (r != kBrowserChosen) return;
    // The current save entry is backed up before the chosen one replaces it; restoreCurrentSave in
    // continueError is the matching call.
    backUpCurrentSave();
    const int32_t slot = saveBrowserState.selectedSlot;
    // A slot outside the list leaves currentSaveEntry unchanged, yet the load below still starts.
    if (slot >= 0 && slot < saveList.count) currentSaveEntry = saveList.entries[slot];
    operationInFrontEnd = 0;
    pushMenuPause();
    // The task switches to the load operation at its first step, under a pushed menu pause.
    loadSaveState = kLoadSaveLoad;
    loadSaveStep = 0;
    browserDone = 1;
}

// The new-game reset shared by the gauntlet restart and the continue.
void resetPlay(int32_t class0, int32_t class1) {
    // The optional hook runs before the players are reset; playSeconds is zeroed and the current
    // save entry cleared, so the new game starts with no play time and no save.
    if (newGameResetHook) newGameResetHook();
    resetPlayersForNewGame(class0, class1, -1);
    playSeconds = 0;
    clearCurrentSaveEntry();
}

// kDeathMenuGauntlet: the gauntlet again with one Morvan.
void restartGauntlet() {
    // One player with class kMorvan at difficulty 1; chosenClasses[1] is passed as the second
    // class although playerCount is 1.
    playerCount = 1;
    frontEndActive = 0;
    setMenuPaused(0);
    difficulty = 1;
    resetPlay(kMorvan, chosenClasses[1]);
    // Level states survive only while keepLevelStates is set.
    if (!keepLevelStates) clearLevelStates();
    std::snprintf(nextLevelName, kLevelNameBytes, "%s", "gauntlet");
    currentAct = 0;
    loadSaveState = kLoadSaveIdle;
    loadSaveStep = 0;
}

void drawContinueInfo() {
    const uint8_t* font = requireLumpEntry("frontend.lmp", "gamefontsmall.fnt");
    queueWindowFrame(70, 160, 500, 120, 6, 0x80808080u, frontEndActive ? "frontend.lmp" : nullptr, 0, 0);
    queueTextBegin(font, 7, 1, 0x801E6464u);
    selectTextFont(font);
    drawCentredText16(320, 162, lookupText("MemcardInsaneMode"), kTextUnits, 0x801E6464u);
    drawCentredText16(320, 188, lookupText("InsaneInfo1"), kTextUnits, 0x80464650u);
    drawCentredText16(320, 204, lookupText("InsaneInfo2"), kTextUnits, 0x80464650u);
    const Text prompt("MemcardContinueBack", {acceptGlyph(), backGlyph()});
    drawCentredText16(320, 244, prompt.units, kTextUnits, 0x8A505050u);
    queueTextEnd();
}

// kContinueRead: the chosen save's header, checked whole before any of it is used.
bool readContinueHeader() {
    // A failed allocation returns false, which sends the continue to kContinueError.
    auto* header = static_cast<uint8_t*>(heapAlloc(kSaveHeaderBytes, "continue header"));
    if (!header) return false;
    char path[sizeof currentSaveEntry.folder.path + 16];
    // The path buffer is the folder field's size plus 16, leaving room for the 8 characters of
    // "krux.sav" and the terminator.
    std::snprintf(path, sizeof path, "%skrux.sav", currentSaveEntry.folder.path);
    uint32_t got = 0;
    WINEMU::HANDLE* file = WINEMU::createFile(path, WINEMU::kGenericRead);
    // If the file cannot be opened, got stays 0 and the check below fails.
    if (WINEMU::isHandle(file)) {
        got = readFileItems(header, 1, kSaveHeaderBytes, file);
        WINEMU::closeHandle(file);
    }
    // A short read is rejected before checkSaveImage sees it; the header is applied only when the
    // full length was read and passed the check, and the buffer is freed either way.
    const bool ok = got == uint32_t(kSaveHeaderBytes) &&
                    checkSaveImage(header, got, SaveCheckScope::Header).ok();
    if (ok) applySaveHeaderForContinue(header);
    heapFree(header);
    return ok;
}

void startContinuedGame() {
    // The menu pause is popped; heroes 0 and 1 take their classes from characterImportRecords, and
    // with one player the second class comes from chosenClasses[1].
    popMenuPause(true);
    difficulty = 3;
    const int32_t class0 = characterImportRecords[0].heroClass;
    const int32_t class1 = playerCount == 2 ? characterImportRecords[1].heroClass : chosenClasses[1];
    resetPlay(class0, class1);
    clearLevelStates();
    currentAct = 0;
    // Examples: one player of class 3 gives "tavern"; two players of classes 1 and 3 give
    // "tavern"; classes 1 and 2 give "cuttown". With one player, the second class is never
    // checked.
    const bool morvan = class0 == kMorvan || (playerCount == 2 && class1 == kMorvan);
    std::snprintf(nextLevelName, kLevelNameBytes, "%s", morvan ? "tavern" : "cuttown");
    keepLevelStates = 0;
    // The continue now waits for the level change, where finishContinue ends it.
    loadSaveStep = kContinueWaitForLevel;
    reportMilestone("new game: players %d, difficulty %d, classes %d %d, level %s", playerCount,
                 difficulty, class0, class1, nextLevelName);
}

// The error message shows each frame until a pad answers with accept; the accept bit is then
// cleared so that later readers in this frame miss the press.
void continueError() {
    showStorageMessageKeys("XLoadError", "MemcardCantLoad", "MemcardContinue");
    const int32_t pad = answeringPad(uint32_t(menuAcceptMask), false);
    if (pad < 0) return;
    padStates[pad].pressed &= ~uint32_t(menuAcceptMask);
    keepLevelStates = 0;
    operationInFrontEnd = 0;
    // With no current level (a continue started from the main menu), playEndCode 1 ends play.
    if (!currentLevelName[0]) playEndCode = 1;
    // The save entry backed up before browsing is put back before the operation ends as failed.
    restoreCurrentSave();
    endLoadSaveOperation(false);
}

} // namespace

void deathMenuOperation() {
    switch (loadSaveStep) {
    // Any other step, including unset ones, does nothing.
    case kDeathMenuChoice: deathChoice(); break;
    case kDeathMenuBrowse: deathBrowse(); break;
    case kDeathMenuGauntlet: restartGauntlet(); break;
    default: break;
    }
}

void continueInsaneOperation() {
    // A requestingPlayer outside 0 to kPadCount - 1 (for example -1) falls back to pad 0.
    const int32_t player = requestingPlayer >= 0 && requestingPlayer < kPadCount ? requestingPlayer : 0;
    PadState& pad = padStates[player];
    if (!continueInfoConfirmed) {
        drawContinueInfo();
        if (pad.pressed & uint32_t(menuAcceptMask)) {
            // Each button's bit is cleared once acted on, so later readers in this frame miss the
            // same press.
            pad.pressed &= ~uint32_t(menuAcceptMask);
            continueInfoConfirmed = 1;
        } else if (pad.pressed & uint32_t(menuBackMask)) {
            pad.pressed &= ~uint32_t(menuBackMask);
            endLoadSaveOperation(false);
        }
        return;
    }
    if (!browserDone) {
        char16_t title[kTextUnits];
        formatText(title, kTextUnits, lookupText("MemcardInsaneModeFormatted"), {playerCount});
        const int32_t r = saveBrowser(title, 0, kListHardDisk);
        // Cancel ends the whole operation; any result other than chosen or cancelled waits for the
        // next frame.
        if (r == kBrowserCancelled) return endLoadSaveOperation(false);
        if (r != kBrowserChosen) return;
        browserDone = 1;
        backUpCurrentSave();
        const int32_t slot = saveBrowserState.selectedSlot;
        if (slot >= 0 && slot < saveList.count) currentSaveEntry = saveList.entries[slot];
    }
    // Set on every frame past the browser, whatever the step.
    keepLevelStates = 1;
    switch (loadSaveStep) {
    case kContinuePads:
        // The requesting player's pad state is swapped into slot 0 before a second player's pad is
        // chosen.
        swapPadStates(player, 0);
        selectSecondPlayerPad();
        loadSaveStep = kContinueRead;
        break;
    case kContinueRead:
        // A missing, short or rejected header goes to kContinueError instead of starting play.
        loadSaveStep = readContinueHeader() ? kContinueStart : kContinueError;
        break;
    case kContinueStart:
        startContinuedGame();
        break;
    case kContinueError:
        continueError();
        break;
    default:
        break;
    }
}

void finishContinue() {
    // Hero 0's fresh record is copied before the loop overwrites it, because hero 1 also takes
    // hero 0's quest list; with two players both end with the same quests.
    const PlayerRecord fresh0 = playerRecords[0];
    for (int32_t i = 0; i < playerCount && i < 2; ++i) {
        PlayerRecord& r = playerRecords[i];
        // Each hero's fresh record is kept so that its own recall level and position survive the
        // overwrite with the imported copy.
        const PlayerRecord fresh = r;
        r = characterImportRecords[i];
        std::memcpy(r.quests, fresh0.quests, sizeof r.quests);
        r.questCount = fresh0.questCount;
        std::memcpy(r.recallLevelName, fresh.recallLevelName, sizeof r.recallLevelName);
        r.recallPosition = fresh.recallPosition;
        // The imported copy's player pointer is not kept.
        r.player = nullptr;
    }
    // The task goes idle before the bags are rebuilt.
    loadSaveState = kLoadSaveIdle;
    loadSaveStep = 0;
    for (int32_t i = 0; i < playerCount && i < 2; ++i) {
        for (int32_t bag = 0; bag < kBagCount; ++bag) {
            // One item at a time from the top, as the inventory removes them.
            for (int32_t guard = kBagCapacity; playerRecords[i].bags[bag].count > 0 && guard > 0; --guard)
                removeInventoryItem(i, playerRecords[i].bags[bag].count - 1, bag);
            // The guard stops the loop after kBagCapacity removals even if the count has not
            // reached 0, and the count is then set to 0 either way.
            playerRecords[i].bags[bag].count = 0;
        }
        // The carried weight is recomputed after the bags are emptied, before the starting
        // equipment is handed out.
        updateCarriedWeight(i);
    }
    giveStartingEquipment(-1);
}
