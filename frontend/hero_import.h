#pragma once
// The party changer (the load/save task's kLoadSaveImport), started from the pause menu: bring a
// hero in from any save into a hero slot, make a new hero of a free class, or remove a hero. The
// change takes effect when the changer reloads the current level: the level change calls
// applyCharacterImport, which rebuilds the hero records. Main thread only.
#include "save/save_format.h"
#include "play/play_state.h"
#include "player/player_record.h"

#include <cstdint>

// The changer's steps.
enum ImportStep : int32_t {
    kImportStart = 0,
    kImportParty = 1,
    kImportBrowse = 3,
    kImportChooseHero = 4,
    kImportExtremeWarning = 5,
    kImportConfirm = 6,
    kImportRemove = 7,
    kImportNewHero = 8,
    kImportConfirmNew = 9,
    kImportCancel = 11,
    kImportFinish = 12,
    kImportWaitForLevel = 13,
    kImportCantLoad = 14,
};

// A hero slot's state in the changer.
enum ImportSlotStatus : int32_t { kSlotEmpty = 0, kSlotPresent = 1, kSlotNewHero = 2, kSlotImported = 3 };

struct PartyChanger {
    int32_t status[2];
    int32_t heroClass[2]; // -1: none
    uint8_t strip[2];     // the imported hero loses its items (into a game of mode 3)
    int32_t highlighted;
    int32_t pulse;
    int32_t changed;
    // The chosen save: its heroes and game mode, the hero chosen, the new hero's class.
    int32_t saveHeroCount;
    int32_t saveGameMode;
    int32_t choice;
    int32_t chosenClass;
    PlayerRecord records[2];
    char levelName[kLevelNameBytes]; // the level reloaded, whole: the wait ends on its name
};
extern PartyChanger partyChanger;

// kLoadSaveImport, one call per frame.
void importHeroes();
// Called by the level change every time; acts only while the task is in kLoadSaveImport. 1 when it
// rebuilt the heroes.
int32_t applyCharacterImport();

// Reads the save at a console folder path ("...\" + "krux.sav", bounded to 260) whole: exactly
// one save file that passes its check, its heroes' records read and checked. False leaves the
// changer's records untouched.
bool readImportSave(const char* folderPath);
