// The party changer (kLoadSaveImport of the load/save task) and the party's application in the
// level change. Its screens are drawn in hero_import_draw.cpp.
#include "frontend/hero_import.h"

#include "engine/block_heap.h"
#include "engine/text_table.h"
#include "frontend/button_maps.h"
#include "frontend/hero_import_draw.h"
#include "save/load_save_task.h"
#include "save/save_browser.h"
#include "save/save_list.h"
#include "save/storage_devices.h"
#include "save/storage_message.h"
#include "level/level_markers.h"
#include "play/front_end_state.h"
#include "play/play_state.h"
#include "player/hero_stats.h"
#include "player/new_game.h"
#include "input/menu_buttons.h"
#include "input/pad_state.h"
#include "player/player.h"
#include "port/input/input_devices.h"
#include "port/file/windows_file.h"
#include "port/save/save_container.h"

#include <bit>
#include <cstdio>
#include <cstring>

// Shared with hero_import_draw.cpp, which reads it each frame to draw the changer's current
// screen.
PartyChanger partyChanger = {};

namespace {

constexpr uint32_t kLeft = 0x400040;
constexpr uint32_t kRight = 0x800080;
constexpr uint32_t kImportButton = 4;
constexpr size_t kPathBytes = 260;
// Offset and heading turn for a second hero placed beside the first when slot 1 has no player
// object. For example, a first hero at x 100, y 50 gives x 120, y 30.
constexpr float kSecondHeroOffset = 20.0f;
constexpr int16_t kSecondHeroTurn = 8000;

// pressed holds this frame's new presses. repeat also includes auto-repeat, so a held direction
// keeps moving the highlight.
struct Buttons {
    uint32_t pressed, repeat;
};

Buttons readButtons() {
    // An out-of-range requestingPlayer reads pad 0, but consume() then clears nothing.
    const int32_t p = requestingPlayer >= 0 && requestingPlayer < kPadCount ? requestingPlayer : 0;
    return {padStates[p].pressed, padStates[p].pressed | padStates[p].repeat};
}

void consume(uint32_t bits) {
    if (requestingPlayer >= 0 && requestingPlayer < kPadCount) padStates[requestingPlayer].pressed &= ~bits;
}

bool pressed(const Buttons& b, uint32_t mask) { return (b.pressed & mask) != 0; }

bool present(int32_t slot) { return partyChanger.status[slot] != kSlotEmpty; }

bool heroAlive(int32_t slot) { return playerRecords[slot].hitPoints > 0.0f; }

// True when at least two of the four low connected-pad bits are set.
bool otherControllerPresent() { return std::popcount(getConnectedPads() & 0xFu) >= 2; }

// Taken: the other slot is present with that class.
bool classTaken(int32_t heroClass) {
    // Classes are checked only against the slot that is not highlighted, so a hero may replace one
    // of its own class in the same slot.
    const int32_t other = 1 - partyChanger.highlighted;
    return present(other) && partyChanger.heroClass[other] == heroClass;
}

bool saveHeroTaken(int32_t hero) { return classTaken(partyChanger.records[hero].heroClass); }

void goIdle() {
    loadSaveState = kLoadSaveIdle;
    loadSaveStep = 0;
}

void start() {
    PartyChanger& c = partyChanger;
    for (int32_t i = 0; i < 2; ++i) {
        // A slot counts as present when it has a player object or the game runs with two players.
        const bool here = playerRecords[i].player != nullptr || playerCount == 2;
        c.status[i] = here ? kSlotPresent : kSlotEmpty;
        c.heroClass[i] = here ? playerRecords[i].heroClass : -1;
        c.strip[i] = 0;
    }
    c.changed = 0;
    c.highlighted = 0;
    c.pulse = 32;
    loadSaveStep = kImportParty;
}

void party(const Buttons& b) {
    PartyChanger& c = partyChanger;
    const int32_t other = 1 - c.highlighted;
    // Left always returns to slot 0. Right reaches slot 1 only while a second controller is
    // connected.
    if (b.repeat & kLeft) c.highlighted = 0;
    if ((b.repeat & kRight) && otherControllerPresent()) c.highlighted = 1;
    // Only one action is taken per frame, in this order: accept, back, import, new hero, remove.
    if (pressed(b, uint32_t(menuAcceptMask))) {
        consume(uint32_t(menuAcceptMask));
        loadSaveStep = kImportFinish;
    } else if (pressed(b, uint32_t(menuBackMask))) {
        consume(uint32_t(menuBackMask));
        loadSaveStep = kImportCancel;
    } else if (pressed(b, kImportButton)) {
        consume(kImportButton);
        browserDone = 0;
        loadSaveStep = kImportBrowse;
    } else if (pressed(b, kStorageNewHeroButton) && c.highlighted == 1 && !present(1) && playerCount == 1) {
        consume(kStorageNewHeroButton);
        c.chosenClass = -1;
        for (int32_t k = 0; k < 3 && c.chosenClass < 0; ++k)
            if (!classTaken(k)) c.chosenClass = k;
        loadSaveStep = kImportNewHero;
    } else if (pressed(b, kStorageDeleteButton) && present(0) && present(1) && heroAlive(other)) {
        consume(kStorageDeleteButton);
        loadSaveStep = kImportRemove;
    }
}

void browse() {
    if (!browserDone) {
        const int32_t r = saveBrowser(lookupText("MemcardChangePlayers"), 0, kListHardDisk);
        if (r == kBrowserCancelled) {
            loadSaveStep = kImportParty;
            return;
        }
        if (r != kBrowserChosen) return;
        browserDone = 1;
    }
    // Reset at once so every later return to kImportBrowse reopens the browser instead of reusing
    // this choice.
    browserDone = 0;
    const int32_t slot = saveBrowserState.selectedSlot;
    // On a bad slot or a failed mount, the step stays kImportBrowse with browserDone 0, so the
    // browser shows again on the next frame.
    if (!selectedDevice || slot < 0 || slot >= saveList.count || selectedDevice->mount() != 0) {
        // The device could not be opened: the browser again.
        if (selectedDevice) selectedDevice->unmount();
        return;
    }
    const bool read = readImportSave(saveList.entries[slot].folder.path);
    selectedDevice->unmount();
    if (!read) {
        loadSaveStep = kImportCantLoad;
        return;
    }
    PartyChanger& c = partyChanger;
    c.choice = 0;
    // When the save's first hero has a class the other slot already holds, the second hero is
    // preselected, if there is one and it is free.
    if (c.saveHeroCount == 2 && saveHeroTaken(0) && !saveHeroTaken(1)) c.choice = 1;
    loadSaveStep = kImportChooseHero;
}

void chooseHero(const Buttons& b) {
    PartyChanger& c = partyChanger;
    if ((b.repeat & kLeft) && c.choice == 1 && !saveHeroTaken(0)) c.choice = 0;
    if ((b.repeat & kRight) && c.choice == 0 && c.saveHeroCount == 2 && !saveHeroTaken(1)) c.choice = 1;
    if (pressed(b, uint32_t(menuAcceptMask)) && !saveHeroTaken(c.choice)) {
        consume(uint32_t(menuAcceptMask));
        // A hero brought into a difficulty-3 game from a save whose mode is not 3 loses its items.
        // This choice goes through the extra warning first.
        const bool strip = difficulty == 3 && c.saveGameMode != 3;
        c.strip[c.highlighted] = strip ? 1 : 0;
        loadSaveStep = strip ? kImportExtremeWarning : kImportConfirm;
    } else if (pressed(b, uint32_t(menuBackMask))) {
        consume(uint32_t(menuBackMask));
        loadSaveStep = kImportBrowse;
    }
}

// Accept on a warning (or none when the slot is empty) proceeds; back returns to `back`.
bool confirmed(const Buttons& b, int32_t back) {
    // An empty slot has nothing to overwrite, so no warning is shown and no press is needed.
    if (!present(partyChanger.highlighted)) return true;
    if (pressed(b, uint32_t(menuAcceptMask))) {
        consume(uint32_t(menuAcceptMask));
        return true;
    }
    if (pressed(b, uint32_t(menuBackMask))) {
        consume(uint32_t(menuBackMask));
        loadSaveStep = back;
    }
    return false;
}

void confirmImport(const Buttons& b) {
    if (!confirmed(b, kImportChooseHero)) return;
    PartyChanger& c = partyChanger;
    const int32_t slot = c.highlighted;
    // The record is only staged here. applyCharacterImport copies it into the live hero records at
    // the level change.
    characterImportRecords[slot] = c.records[c.choice];
    c.heroClass[slot] = c.records[c.choice].heroClass;
    c.status[slot] = kSlotImported;
    c.changed = 1;
    loadSaveStep = kImportParty;
}

void remove(const Buttons& b) {
    PartyChanger& c = partyChanger;
    if (pressed(b, uint32_t(menuAcceptMask))) {
        consume(uint32_t(menuAcceptMask));
        c.status[c.highlighted] = kSlotEmpty;
        c.heroClass[c.highlighted] = -1;
        c.changed = 1;
        loadSaveStep = kImportParty;
    } else if (pressed(b, uint32_t(menuBackMask))) {
        consume(uint32_t(menuBackMask));
        loadSaveStep = kImportParty;
    }
}

void newHero(const Buttons& b) {
    PartyChanger& c = partyChanger;
    // Left and right jump over taken classes to the nearest free one on that side. With none free
    // there, the choice stays as it is.
    if (b.repeat & kLeft)
        for (int32_t k = c.chosenClass - 1; k >= 0; --k)
            if (!classTaken(k)) {
                c.chosenClass = k;
                break;
            }
    if (b.repeat & kRight)
        for (int32_t k = c.chosenClass + 1; k < 3; ++k)
            if (!classTaken(k)) {
                c.chosenClass = k;
                break;
            }
    if (pressed(b, uint32_t(menuAcceptMask)) && c.chosenClass >= 0) {
        consume(uint32_t(menuAcceptMask));
        loadSaveStep = kImportConfirmNew;
    } else if (pressed(b, uint32_t(menuBackMask))) {
        consume(uint32_t(menuBackMask));
        loadSaveStep = kImportParty;
    }
}

void confirmNewHero(const Buttons& b) {
    if (!confirmed(b, kImportNewHero)) return;
    PartyChanger& c = partyChanger;
    c.heroClass[c.highlighted] = c.chosenClass;
    c.status[c.highlighted] = kSlotNewHero;
    c.changed = 1;
    loadSaveStep = kImportParty;
}

void finish() {
    // With nothing changed the task ends at once and no level is reloaded.
    if (!partyChanger.changed) return goIdle();
    selectSecondPlayerPad();
    loadedGameFlag = 1;
    // The name is kept so the wait can tell when the reload of this same level, requested through
    // nextLevelName, has finished.
    std::snprintf(partyChanger.levelName, sizeof partyChanger.levelName, "%s", currentLevelName);
    std::snprintf(nextLevelName, kLevelNameBytes, "%s", currentLevelName);
    loadSaveStep = kImportWaitForLevel;
}

void cantLoad(const Buttons& b) {
    showStorageMessageKeys("XLoadError", "MemcardCantLoad", "MemcardContinue");
    if (!pressed(b, uint32_t(menuAcceptMask))) return;
    consume(uint32_t(menuAcceptMask));
    browserDone = 0;
    loadSaveStep = kImportBrowse;
}

} // namespace

bool readImportSave(const char* folderPath) {
    char path[kPathBytes];
    // A path that would not fit in 260 bytes, or a formatting error, is refused before any file is
    // opened.
    const int n = std::snprintf(path, sizeof path, "%skrux.sav", folderPath ? folderPath : "");
    if (n < 0 || size_t(n) >= sizeof path) return false;
    // One byte more than a save: a longer file is seen as such.
    auto* image = static_cast<uint8_t*>(heapAlloc(kSaveFileBytes + 1, "MC Load buffer"));
    if (!image) return false;
    uint32_t got = 0;
    WINEMU::HANDLE* file = WINEMU::createFile(path, WINEMU::kGenericRead);
    if (WINEMU::isHandle(file)) {
        // Asks for one byte more than a save. Only a read of exactly kSaveFileBytes passes, so
        // both short and long files are refused.
        got = readFileItems(image, 1, kSaveFileBytes + 1, file);
        WINEMU::closeHandle(file);
    }
    bool ok = got == uint32_t(kSaveFileBytes) && checkSaveImage(image, got, SaveCheckScope::Whole).ok();
    SaveSummary summary{};
    PlayerRecord records[2] = {};
    if (ok) {
        readSaveSummary(image, &summary);
        // Each hero record up to the save's hero count must not be refused. The first refusal
        // stops the loop, and unread records stay zeroed.
        for (int32_t i = 0; i < summary.heroCount && ok; ++i)
            ok = readPlayerRecord(image + saveHeroRecordOffset(i), kPlayerRecordImageSize, &records[i]) !=
                 RecordCheck::Refused;
    }
    // The buffer is freed on every path once allocated, before the result is known to the caller.
    heapFree(image);
    if (!ok) return false;
    // Changer state is written only after the whole save and every record passed.
    PartyChanger& c = partyChanger;
    c.saveHeroCount = summary.heroCount;
    c.saveGameMode = summary.gameMode;
    c.records[0] = records[0];
    c.records[1] = records[1];
    return true;
}

void importHeroes() {
    PartyChanger& c = partyChanger;
    // The pulse rises while bit 0x20 of the frame counter is set and falls otherwise, so it turns
    // around every 32 frames. The draw code clamps it to 0..255.
    c.pulse += (frameCounter & 0x20) ? 1 : -1;
    const Buttons b = readButtons();
    switch (loadSaveStep) {
    case kImportStart: start(); break;
    case kImportParty: party(b); break;
    case kImportBrowse: browse(); break;
    case kImportChooseHero: chooseHero(b); break;
    case kImportExtremeWarning:
        if (pressed(b, uint32_t(menuAcceptMask))) {
            consume(uint32_t(menuAcceptMask));
            loadSaveStep = kImportConfirm;
        } else if (pressed(b, uint32_t(menuBackMask))) {
            consume(uint32_t(menuBackMask));
            loadSaveStep = kImportChooseHero;
        }
        break;
    case kImportConfirm: confirmImport(b); break;
    case kImportRemove: remove(b); break;
    case kImportNewHero: newHero(b); break;
    case kImportConfirmNew: confirmNewHero(b); break;
    // Cancel ends the task without drawing this frame.
    case kImportCancel: goIdle(); return;
    case kImportFinish: finish(); break;
    case kImportWaitForLevel:
        // The reload is complete when the current level carries the saved name and no further
        // level change is pending.
        if (std::strcmp(currentLevelName, c.levelName) == 0 && !nextLevelName[0]) goIdle();
        return;
    case kImportCantLoad: cantLoad(b); return;
    default: break;
    }
    // Browsing is drawn by the save browser, and nothing is drawn while waiting for the level.
    if (loadSaveState == kLoadSaveImport && loadSaveStep != kImportBrowse && loadSaveStep != kImportWaitForLevel)
        drawPartyChanger(loadSaveStep);
}

int32_t applyCharacterImport() {
    if (loadSaveState != kLoadSaveImport) return 0;
    PartyChanger& c = partyChanger;
    // The heroes keep their places; without a live hero they start where the level's start
    // marker puts them.
    const Player* first = playerRecords[0].player ? playerRecords[0].player : playerRecords[1].player;
    if (first) {
        playerStart[0] = PlayerStart{first->position, first->heading};
    } else {
        loadedGameFlag = 0;
    }
    // two is decided from the changer's slots, not from the old player count.
    const bool two = present(0) && present(1);
    if (two) {
        if (const Player* second = playerRecords[1].player) {
            playerStart[1] = PlayerStart{second->position, second->heading};
        } else if (first) {
            const Vec3 at{first->position.x + kSecondHeroOffset, first->position.y - kSecondHeroOffset,
                          first->position.z};
            playerStart[1] = PlayerStart{at, int16_t(first->heading + kSecondHeroTurn)};
        }
    } else if (first) {
        // With one hero, slot 1's start simply repeats slot 0's.
        playerStart[1] = playerStart[0];
    }
    playerCount = two ? 2 : 1;
    // Both rows are copied before the loop overwrites them. hero0 supplies the quests and recall
    // point for every rebuilt row, and hero1 supplies slot 1's hero when it moves to row 0.
    const PlayerRecord hero0 = playerRecords[0];
    const PlayerRecord hero1 = playerRecords[1];
    for (int32_t i = 0; i < 2; ++i) {
        // In a one-hero party, slot 1's entry is written into row 0. With slot 0 empty and slot 1
        // present, row 0 becomes the old row 1 hero.
        const int32_t row = i == 1 && !two ? 0 : i;
        PlayerRecord& r = playerRecords[row];
        Player* object = r.player;
        switch (c.status[i]) {
        case kSlotImported:
            r = characterImportRecords[i];
            // An imported record arrives without a player object. The player pointer is cleared so
            // a pointer stored in the import record is not reused.
            r.player = nullptr;
            object = nullptr;
            if (c.strip[i]) {
                // Stripping empties every bag and equipment slot and both weapon sets, then
                // recomputes the carried weight before starting equipment is given.
                for (InventoryBag& bag : r.bags) {
                    for (ItemInstance& item : bag.items) item = ItemInstance{-1, 0, {}, 0};
                    bag.count = 0;
                }
                for (int32_t& e : r.equipment) e = -1;
                r.weaponSets[0] = r.weaponSets[1] = -1;
                updateCarriedWeight(row);
                giveStartingEquipment(1 - row);
            }
            break;
        case kSlotNewHero: {
            // A new hero sets this row's class and keeps the other row's current class for the
            // reset.
            const int32_t class0 = row == 0 ? c.heroClass[i] : playerRecords[0].heroClass;
            const int32_t class1 = row == 1 ? c.heroClass[i] : playerRecords[1].heroClass;
            resetPlayersForNewGame(class0, class1, 1 - row);
            break;
        }
        case kSlotPresent:
            if (i == 1 && !two) {
                r = hero1;
                object = hero1.player;
            }
            break;
        default:
            // An empty slot skips the shared quest and recall copy below.
            continue;
        }
        std::memcpy(r.quests, hero0.quests, sizeof r.quests);
        r.questCount = hero0.questCount;
        std::memcpy(r.recallLevelName, hero0.recallLevelName, sizeof r.recallLevelName);
        r.recallPosition = hero0.recallPosition;
        r.player = object;
    }
    return 1;
}
