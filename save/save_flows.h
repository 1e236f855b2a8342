#pragma once
// The save, load and free-space operations of the load/save task (kLoadSaveSave,
// kLoadSaveLoad and kLoadSaveFreeSpace): what the player sees each frame, when files are
// made, written and read, what is restored and what each failure shows. A save is committed
// so that no failure loses a save: the new save is written into a new folder ("krux.sav.tmp",
// read back and compared, renamed to "krux.sav", folders flushed), and an overwritten save is
// deleted only after that. Main thread only.
#include <cstdint>

// kLoadSaveFreeSpace: the storage always has room (the need is 17 blocks of a fixed 65,536).
void freeSpaceCheck();
// kLoadSaveSave.
void writeSaveGame();
// kLoadSaveLoad.
void loadGame();

// Makes the lowest free folder "save0000".."save0063" not used by a listed save (damaged
// ones included) and writes its console path (260 bytes); its name goes to `name` when given.
// 1 on success, 0 when all 64 are used or the folder cannot be made.
int32_t newSaveFolderName(char* path, char* name = nullptr);

// The save image of the running game: the header built and the current level's state
// brought up to date.
void buildSaveImage();
// Checksums the image and commits it as the file at the console path: the temporary file,
// its read-back and compare, the rename, then the file's folder and that folder's parent
// flushed. False at the first step that fails (the old file, if any, untouched before the
// rename).
bool commitSaveImage(const char* consolePath);

// The milliseconds the save flow times its minimum length with (replaceable by tests).
using SaveTickSource = int64_t (*)();
extern SaveTickSource saveTickSource;
