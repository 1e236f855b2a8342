/*
 * Lists one directory for the file layer. open resolves the name, trying the per-user folder
 * first, and stores the host path in resolvedPath. Iterator::next opens the search on that path on
 * first use, filters entries by kind and wildcard, and closes the search at the end. The open DIR*
 * is held by the Directory, not the iterator, so iterators on one Directory share a single
 * position, and count or a new open restarts it. createDirectory changes the disk through the
 * fault seam and then calls noteFolderChange.
 */
#include "port/file/directory.h"

#include "port/file/console_path.h"
#include "port/file/fault_seam.h"
#include "port/file/folder_listing.h"
#include "port/file/host_path.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace KOT {

namespace {

bool isDirectoryPath(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Resolves rel in base (null = working directory) as an existing directory.
bool resolveDirectory(char* out, size_t outSize, const char* base, const char* rel) {
    return resolvePathNoCase(out, outSize, base, rel, false) && isDirectoryPath(out);
}

bool copyInto(char* out, size_t outSize, const char* text) {
    int n = std::snprintf(out, outSize, "%s", text);
    if (n < 0 || size_t(n) >= outSize) {
        out[0] = '\0';
        return false;
    }
    return true;
}

// 1 file, 2 directory, 0 anything else (devices, sockets, dangling links, and every link
// when links are not followed).
int32_t kindOf(DIR* search, const dirent* e, bool followLinks) {
    unsigned char type = e->d_type;
    if (type == DT_LNK && !followLinks) return 0;
    // When the entry type is unknown, or a link is to be followed, fstatat on the open directory's
    // descriptor decides the kind. When links are followed, a dangling link fails the stat and
    // counts as 0.
    if (type == DT_UNKNOWN || type == DT_LNK) {
        struct stat st;
        const int how = followLinks ? 0 : AT_SYMLINK_NOFOLLOW;
        if (fstatat(dirfd(search), e->d_name, &st, how) != 0) return 0;
        if (S_ISDIR(st.st_mode)) return Directory::kEntryDirectory;
        return S_ISREG(st.st_mode) ? Directory::kEntryFile : 0;
    }
    if (type == DT_DIR) return Directory::kEntryDirectory;
    return type == DT_REG ? Directory::kEntryFile : 0;
}

} // namespace

int32_t Directory::open(const char* path) {
    // The previous path's search is closed first, so the next listing starts on the new path.
    closeSearch();
    resolvedPath[0] = '\0';
    if (!isSafeDataPath(path, kRelativePathSize)) return 0;
    char buffer[kHostPathSize];
    const char* user = userFolderOrNull();
    if (user && resolveDirectory(buffer, sizeof buffer, user, path))
        return copyInto(resolvedPath, sizeof resolvedPath, buffer) ? 1 : 0;
    if (resolveDirectory(buffer, sizeof buffer, nullptr, path))
        return copyInto(resolvedPath, sizeof resolvedPath, buffer) ? 1 : 0;
    // Not there yet: keep the given name so a later search sees it if it appears.
    if (!copyInto(resolvedPath, sizeof resolvedPath, path[0] ? path : ".")) return 0;
    return 1;
}

int32_t Directory::count() {
    // Closing first makes the count start from the first entry, not from where an earlier
    // iteration stopped. The iterator closes the search again when it runs out.
    closeSearch();
    Iterator it(this, nullptr, kWantFiles | kWantDirectories);
    Entry entry;
    int32_t n = 0;
    while (it.next(&entry))
        ++n;
    return n;
}

void Directory::closeSearch() {
    if (search) closedir(search);
    search = nullptr;
}

int32_t Directory::Iterator::next(Entry* entry) {
    if (!directory || !entry) return 0;
    if (!directory->search) {
        if (directory->resolvedPath[0] == '\0') return 0;
        directory->search = opendir(directory->resolvedPath);
        if (!directory->search) return 0;
    }
    while (const dirent* e = readdir(directory->search)) {
        const int32_t kind = kindOf(directory->search, e, !(wanted & kNoLinks));
        if (kind == kEntryDirectory) {
            if (!(wanted & kWantDirectories)) continue;
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        } else if (kind == kEntryFile) {
            if (!(wanted & kWantFiles)) continue;
        } else {
            continue;
        }
        if (pattern && !matchWildcard(e->d_name, pattern)) continue;
        // A name too long for Entry::name is skipped rather than cut.
        if (!copyInto(entry->name, sizeof entry->name, e->d_name)) continue;
        entry->kind = kind;
        return 1;
    }
    directory->closeSearch();
    return 0;
}

bool isDirectory(const char* path) {
    if (!isSafeDataPath(path, kRelativePathSize)) return false;
    char buffer[kHostPathSize];
    const char* user = userFolderOrNull();
    if (user && resolveDirectory(buffer, sizeof buffer, user, path)) return true;
    return resolveDirectory(buffer, sizeof buffer, nullptr, path);
}

int32_t createDirectory(const char* path) {
    const char* user = userFolderOrNull();
    if (!user || !isSafeDataPath(path, kRelativePathSize)) return 0;
    char buffer[kHostPathSize];
    if (!resolvePathNoCase(buffer, sizeof buffer, user, path, true)) return 0;
    if (faultMkdir(buffer, 0777) != 0) return 0;
    noteFolderChange();
    return 1;
}

} // namespace KOT
