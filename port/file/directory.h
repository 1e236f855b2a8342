#pragma once
// Directory listing (per-user folder first) and the directory tests of the file layer.
#include <cstdint>
#include <dirent.h>

namespace KOT {

constexpr size_t kDirectoryPathSize = 512;

struct DirectoryPF {
    char resolvedPath[kDirectoryPathSize] = {};
    DIR* search = nullptr; // null when no search is open
};

class Directory : public DirectoryPF {
  public:
    enum EntryKind : int32_t { kEntryFile = 1, kEntryDirectory = 2 };
    // kNoLinks lists only real files and folders: a symbolic link is passed over, whatever it
    // points at.
    enum WantedKinds : int32_t { kWantFiles = 1, kWantDirectories = 2, kNoLinks = 4 };

    struct Entry {
        int32_t kind;
        char name[260];
    };

    class Iterator {
      public:
        // pattern (matchWildcard) null means every name; wanted is a mask of WantedKinds.
        Iterator(Directory* directory, const char* pattern, int32_t wanted)
            : pattern(pattern), wanted(wanted), directory(directory) {}
        // Starts the search on first use; 1 with the next wanted entry ("." and ".." are
        // skipped), 0 at the end (the search is closed then).
        int32_t next(Entry* entry);

        const char* pattern;
        int32_t wanted;
        Directory* directory;
    };

    Directory() = default;
    ~Directory() { closeSearch(); }
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;

    // Resolves path in the per-user folder when it is a directory there, else relative to the
    // working directory (case is ignored when the exact name is missing). A path that fails
    // isSafeDataPath or does not fit is refused: 0, and the directory lists nothing.
    int32_t open(const char* path);
    // Number of files and directories ("." and ".." skipped); closes any open search.
    int32_t count();
    void closeSearch();
};

// True when path names a directory in the per-user folder or else relative to the working
// directory.
bool isDirectory(const char* path);
// Creates one directory level in the per-user folder; 1 on success. Fails while the per-user
// folder is unset.
int32_t createDirectory(const char* path);

} // namespace KOT
