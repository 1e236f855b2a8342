#pragma once
// The saved states of the visited levels of the current act (the level-state block of a save,
// layout in save_format.h): a level's objects, floor decals and explored map cells are
// snapshot into its slot when the heroes leave it or a save is written, and the level start
// restores them instead of the level's "objects.ob". Saved states live only within one act.
// Main thread only.
#include "save/save_format.h"

#include <cstdint>

// The block's memory: room for 203,100 bytes; start-up and a new game clear it whole.
inline constexpr int32_t kLevelStateAreaBytes = 203100;
extern uint8_t levelStateArea[kLevelStateAreaBytes];
// The block's size, 336 plus the largest act's slots (computed at start-up: 202,448).
extern int32_t levelStateBlockSize;
// The act whose levels the block holds, -1 before any.
extern int32_t currentAct;

// Start-up: the size computed and the area cleared.
void initLevelStates();
void clearLevelStates();

// A level's slot in the directory: its row, its offset from the block start and its size;
// row -1 when the level has none (and no free row is left).
struct LevelSlot {
    int32_t row;
    int32_t offset;
    int32_t size;
    bool used; // the row names the level (false: the first empty row)
};
LevelSlot findLevelSlot(const char* levelName);

// Brings the current level's slot up to date (claiming a row on the first visit). Nothing
// while a load runs or when the level is not in the current act. Objects that do not fit
// are thinned by the object block writer; when even that fails the slot keeps its earlier
// contents (a row claimed in this call is released again). Returns 0.
int32_t snapshotLevelState();

// The level start of the loader: binds the lump's "script.scr", sets the hero placement
// (3 after a load), runs "preStart", makes the objects from the level's saved state or from
// the lump's "objects.ob", and starts the script thread "start".
void startLevelScripts(uint8_t* levelLump);

// The act change of a level change: entering a level of another act clears the block unless
// a kept save is being loaded; then that act is current. Levels in no act change nothing.
void enterActOfLevel(const char* nextLevel);

// One floor decal of a slot.
struct DecalRecord {
    int16_t x, y, z;
    uint16_t length; // of the size vector: 4 x size, rounded half up
    uint16_t angle;  // Angle16 of the vector
    int8_t kind;
};
// A decal as the store keeps it (corner vector a, b) in its saved form.
DecalRecord decalRecordOf(int16_t x, int16_t y, int16_t z, int16_t cornerA, int16_t cornerB,
                          int16_t kind);
