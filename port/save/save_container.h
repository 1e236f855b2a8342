#pragma once
// Save containers: one folder per saved game under "savedata" in the per-user folder, handed
// to the game as "U:\savedata\<name>\".
#include "port/file/directory.h"
#include "port/file/find.h"

#include <cstddef>
#include <cstdint>

namespace WINEMU {

constexpr size_t kContainerNameSize = 128;
constexpr uint32_t kErrorCannotMake = 82;
constexpr uint32_t kAttributeReadOnly = 0x01;
constexpr uint32_t kAttributeDirectory = 0x10;
constexpr uint32_t kAttributeNormal = 0x80;

// Keeps the low byte of each character (names are plain ASCII). False (out empty) when the
// name is null or longer than 127 characters: nothing is cut.
bool narrowContainerName(const char16_t* name, char (&out)[kContainerNameSize]);
// A narrowed name may become a folder: not empty, ".", ".." nor longer than 127, and free of
// '/', '\', ':' and control characters.
bool isValidContainerName(const char* name);

// Creates savedata/<name> in the per-user folder and writes its console path into path (260
// bytes). root, disposition, flags and size are not used. 0, or 82 when the name is refused,
// "savedata" cannot be made, the container exists or cannot be created.
uint32_t createSaveGame(const char* root, const char16_t* name, uint32_t disposition,
                        uint32_t flags, char* path, uint32_t size);

// Removes the container's regular files and then its folder from the per-user folder,
// following no link. Always 0: a refused name or a missing container touches nothing, and a
// delete that failed shows as the container still there (saveGameExists).
uint32_t deleteSaveGame(const char16_t* name);
// The container is a real folder in the per-user folder (a link to one is not).
bool saveGameExists(const char16_t* name);

// Writes "U:\savedata\<name>\" into path (at most size bytes). A refused name gives an empty
// path and false.
bool formatSavePath(char* path, size_t size, const char16_t* name);

// The console's save-game find data: a find-data record, the container's console path and
// its display name.
struct SaveGameFindData {
    FindData findData;
    char path[260];
    char16_t displayName[128];
};
static_assert(sizeof(SaveGameFindData) == 320 + 260 + 256);

// One enumeration of the containers: "savedata" opened, real folders only (links skipped).
struct SaveGameFind {
    SaveGameFind();
    // 1 with data filled for the next container, 0 when none is left. Folders whose names
    // could not be containers are passed over.
    int32_t next(SaveGameFindData* data);

    KOT::Directory directory;
    KOT::Directory::Iterator iterator;
    bool finished = false; // stays at the end rather than listing again
};

} // namespace WINEMU
