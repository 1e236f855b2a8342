#pragma once
// The save list of the selected storage device: every "savedata" folder found, its
// "krux.sav" checked and summarised, sorted for display (valid saves newest first, then the
// damaged ones), and the entry of the save the game was last saved to or loaded from.
// Main thread only.
#include "save/save_format.h"
#include "port/save/save_container.h"

#include <cstdint>

inline constexpr int32_t kMaxListedSaves = 64;

// One save folder: the folder's find record and the find data of its "krux.sav" (its size,
// with the folder's three times).
struct SaveEntry {
    WINEMU::SaveGameFindData folder;
    WINEMU::FindData file;
};

struct SaveList {
    SaveEntry entries[kMaxListedSaves];
    uint8_t valid[kMaxListedSaves];
    SaveSummary summaries[kMaxListedSaves];
    int32_t heroClasses[kMaxListedSaves][2];
    int32_t count; // folders listed, valid or not
};
extern SaveList saveList;

// The current save (empty in a new game: no name) and its backup.
extern SaveEntry currentSaveEntry;
extern SaveEntry currentSaveBackup;
void clearCurrentSaveEntry();
void backUpCurrentSave();
void restoreCurrentSave();
// Same save name and same folder creation time as the current save.
bool isCurrentSave(const SaveEntry& entry);

// Rebuilds the list of the selected device. 1 when more than 64 folders exist (64 listed).
int32_t scanSaves();
// Takes the listed save at the index out of the list (later rows move up).
void removeListedSave(int32_t index);
// The listed save whose folder has that name, -1 when none.
int32_t findListedSave(const char* folderName);
// The folder name of an entry (its save name, narrowed).
void saveFolderName(const SaveEntry& entry, char (&out)[WINEMU::kContainerNameSize]);

// The last-modified time of the folder, for display and ordering.
uint64_t saveWriteTime(const SaveEntry& entry);
uint64_t saveCreationTime(const SaveEntry& entry);

// The families of level names: a save's place is shown by the text of its level's family.
inline constexpr const char* kLevelFamilies[] = {
    "tavern",   "cellar",   "sewer1",   "sewer2",   "town",     "crypt1",   "crypt2",   "thieves1",
    "thieves2", "thieves3", "bthrone",  "windwalk", "burneye1", "burneye2", "burneye3", "burneye4",
    "smlcave",  "burnfrst", "icecave1", "icecave2", "icecave3", "minecamp", "mine1",    "mine2",
    "mine3",    "sigtower", "snowpeak", "chapel",   "swamp1",   "swamp2",   "chelimb1", "chekeep1",
    "chekeep2", "bog",      "temple",   "gauntlet", "towerb",   "tower1",   "tower2",   "tower3",
    "tower4",   "towerh",   "towert",
};
// The text key of a level that belongs to no family.
inline constexpr const char* kUnknownLevelFamily = "shizniterror";
// The text key of the level's display name: the first family name that occurs in the level
// name ("smlcave" for "smlcave3"), kUnknownLevelFamily when none does.
const char* levelFamilyName(const char* levelName);

// The text keys of a saved hero's class (0..3) and of a save's difficulty (0..3), as the save
// browser and the party changer show them.
inline constexpr const char* kSavedClassKeys[4] = {"ImportHuman", "ImportElf", "ImportDwarf", "ImportMorvan"};
inline constexpr const char* kSavedDifficultyKeys[4] = {"MemcardDifficultyEasy", "MemcardDifficultyNormal",
                                                        "MemcardDifficultyHard", "MemcardDifficultyExtreme"};

// Reads up to count bytes of an open file into buffer and returns the bytes read; when fewer
// came, the last error is 38 at the end of the file.
uint32_t readFileItems(void* buffer, uint32_t count, uint32_t size, void* file);
