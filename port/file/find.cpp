/*
 * Implements a find handle as a WindowsFind that holds a files-only directory listing.
 * findFirstFile splits the mapped pattern into folder and name pattern, opens the folder, and
 * returns the handle only when there is a first match. next filters the listing with
 * matchNamePattern and fills the record.
 */
#include "port/file/find.h"

#include "port/file/console_path.h"
#include "port/file/file.h"
#include "port/file/host_path.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace WINEMU {

int32_t WindowsFind::next(FindData* data) {
    if (!data || finished) return 0;
    KOT::Directory::Entry entry;
    while (iterator.next(&entry)) {
        // The iterator was built without a wildcard, so this case-sensitive run match is the only
        // name filter.
        if (!KOT::matchNamePattern(entry.name, pattern)) continue;
        std::memset(data, 0, sizeof *data);
        std::snprintf(data->fileName, sizeof data->fileName, "%s", entry.name);
        char path[KOT::kRelativePathSize];
        KOT::File file;
        if (KOT::joinPath(path, sizeof path, folder, entry.name) &&
            file.open(path, KOT::kFileRead)) {
            data->sizeLow = uint32_t(file.size);
            file.close();
        }
        return 1;
    }
    // Without this flag, a later call would reopen the search, because the iterator restarts once
    // its search is closed.
    finished = true;
    return 0;
}

HANDLE* findFirstFile(const char* pattern, FindData* data) {
    char mapped[KOT::kMappedPathSize];
    if (!data || !KOT::mapConsolePath(pattern, mapped, sizeof mapped)) return kInvalidHandle;
    const char* slash = std::strrchr(mapped, '/');
    const size_t folderLength = slash ? size_t(slash - mapped) : 0;
    const char* namePattern = slash ? slash + 1 : mapped;
    const size_t patternLength = std::strlen(namePattern);
    if (folderLength >= sizeof(WindowsFind::folder) ||
        patternLength >= sizeof(WindowsFind::pattern))
        return kInvalidHandle;
    char folder[sizeof(WindowsFind::folder)];
    std::memcpy(folder, mapped, folderLength);
    folder[folderLength] = '\0';
    // No folder check of its own: a folder that is missing or not a folder gives no listing,
    // and so no first match, below.
    auto* find = new (std::nothrow) WindowsFind;
    if (!find) return kInvalidHandle;
    std::memcpy(find->folder, folder, folderLength + 1);
    std::memcpy(find->pattern, namePattern, patternLength + 1);
    find->directory.open(folder);
    if (!find->next(data)) {
        delete find;
        return kInvalidHandle;
    }
    return find;
}

} // namespace WINEMU
