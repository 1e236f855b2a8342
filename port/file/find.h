#pragma once
// The console's FindFirstFile/FindNextFile over KOT::Directory.
#include "port/file/directory.h"
#include "port/winemu/handle.h"

#include <cstddef>
#include <cstdint>

namespace WINEMU {

struct FILETIME {
    uint32_t low;
    uint32_t high;
};

// The find-data record (320 bytes, the console's layout). The search fills the name and the
// size low word; every other field stays 0.
struct FindData {
    uint32_t attributes;
    FILETIME creationTime;
    FILETIME lastAccessTime;
    FILETIME lastWriteTime;
    uint32_t sizeHigh;
    uint32_t sizeLow;
    uint32_t reserved0;
    uint32_t reserved1;
    char fileName[260];
    char alternateFileName[14];
    uint8_t padding[2];
};
static_assert(sizeof(FindData) == 320);
static_assert(offsetof(FindData, sizeLow) == 32);
static_assert(offsetof(FindData, fileName) == 44);

// Kind 4: a listing of files only, filtered by the name pattern. Deleting it closes a search
// that is still open.
struct WindowsFind : HANDLE {
    WindowsFind()
        : HANDLE(kHandleFind), iterator(&directory, nullptr, KOT::Directory::kWantFiles) {}
    // 1 with the record filled for the next matching file, 0 when none is left.
    int32_t next(FindData* data);

    KOT::Directory directory;
    KOT::Directory::Iterator iterator;
    char folder[260] = {};
    char pattern[264] = {};
    bool finished = false; // stays at the end rather than listing again
};

// Maps the console pattern ("d:\savedata\*.sav"): the part after the last '/' is the name
// pattern, the part before it the folder. Returns the search on its first match, or
// kInvalidHandle (no such folder, no match, or a refused path).
HANDLE* findFirstFile(const char* pattern, FindData* data);

} // namespace WINEMU
