#include "port/save/save_container.h"

#include "port/file/fault_seam.h"
#include "port/file/folder_listing.h"
#include "port/file/host_path.h"

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace WINEMU {

namespace {

constexpr const char* kSaveFolder = "savedata";
constexpr size_t kMaxPath = 260;

// Narrowed and checked; false for any refused name.
bool containerName(const char16_t* name, char (&out)[kContainerNameSize]) {
    return narrowContainerName(name, out) && isValidContainerName(out);
}

bool containerFolder(const char* name, char* out, size_t outSize) {
    int n = std::snprintf(out, outSize, "%s/%s", kSaveFolder, name);
    return n > 0 && size_t(n) < outSize;
}

void writeConsolePath(char* path, size_t size, const char* name) {
    if (!path || size == 0) return;
    // A name too long for the buffer leaves the path cut short, as the buffer allows.
    if (std::snprintf(path, size, "U:\\%s\\%s\\", kSaveFolder, name) < 0) path[0] = 0;
}

uint64_t fileTimeOf(int64_t seconds) {
    return uint64_t(seconds * 10000000);
}

void storeTime(FILETIME& out, uint64_t value) {
    out.low = uint32_t(value);
    out.high = uint32_t(value >> 32);
}

// Status of one container folder: creation time is the birth time when the file system
// keeps one, else the last write time.
void fillStatus(FindData& data, const char* path) {
    struct statx sx;
    if (statx(AT_FDCWD, path, 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return;
    const bool isDir = S_ISDIR(sx.stx_mode);
    const bool readOnly = !(sx.stx_mode & S_IWUSR);
    uint32_t attributes = 0;
    if (isDir) attributes |= kAttributeDirectory;
    if (readOnly) attributes |= kAttributeReadOnly;
    data.attributes = attributes ? attributes : kAttributeNormal;
    const int64_t birth = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_mtime.tv_sec;
    storeTime(data.creationTime, fileTimeOf(birth));
    storeTime(data.lastAccessTime, fileTimeOf(sx.stx_atime.tv_sec));
    storeTime(data.lastWriteTime, fileTimeOf(sx.stx_mtime.tv_sec));
    data.sizeLow = uint32_t(sx.stx_size);
    data.sizeHigh = uint32_t(sx.stx_size >> 32);
}

} // namespace

bool narrowContainerName(const char16_t* name, char (&out)[kContainerNameSize]) {
    out[0] = '\0';
    if (!name) return false;
    size_t n = 0;
    for (; name[n]; ++n) {
        if (n + 1 >= kContainerNameSize) {
            out[0] = '\0';
            return false;
        }
        out[n] = char(name[n] & 0xFF);
    }
    out[n] = '\0';
    return true;
}

bool isValidContainerName(const char* name) {
    if (!name || name[0] == '\0') return false;
    const size_t n = strnlen(name, kContainerNameSize);
    if (n >= kContainerNameSize) return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    for (size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c == '/' || c == '\\' || c == ':' || c < 0x20 || c == 0x7F) return false;
    }
    return true;
}

uint32_t createSaveGame(const char*, const char16_t* name, uint32_t, uint32_t, char* path,
                        uint32_t) {
    char narrowed[kContainerNameSize];
    if (!containerName(name, narrowed)) return kErrorCannotMake;
    char folder[kContainerNameSize + 16];
    if (!containerFolder(narrowed, folder, sizeof folder)) return kErrorCannotMake;
    if (!KOT::isDirectory(kSaveFolder) && !KOT::createDirectory(kSaveFolder))
        return kErrorCannotMake;
    if (KOT::isDirectory(folder)) return kErrorCannotMake;
    if (!KOT::createDirectory(folder)) return kErrorCannotMake;
    writeConsolePath(path, kMaxPath, narrowed);
    return 0;
}

// The container's folder in the per-user folder as a host path, when it is a real folder (a
// symbolic link, even to a folder, is not one).
static bool userContainerFolder(const char16_t* name, char (&out)[KOT::kHostPathSize]) {
    char narrowed[kContainerNameSize];
    if (!containerName(name, narrowed)) return false;
    char folder[kContainerNameSize + 16];
    if (!containerFolder(narrowed, folder, sizeof folder)) return false;
    const char* user = KOT::userFolderOrNull();
    if (!user || !KOT::resolvePathNoCase(out, sizeof out, user, folder, false)) return false;
    struct stat st;
    return lstat(out, &st) == 0 && S_ISDIR(st.st_mode);
}

uint32_t deleteSaveGame(const char16_t* name) {
    // Only the per-user copy is removed; one under the working directory stays.
    char path[KOT::kHostPathSize];
    if (!userContainerFolder(name, path)) return 0;
    const int folder = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return 0;
    // Regular files only, no link followed: whatever else the folder holds stays, and so does
    // the folder (the caller sees it still there).
    if (DIR* listing = fdopendir(folder)) {
        while (const dirent* e = readdir(listing)) {
            struct stat st;
            if (fstatat(folder, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
                KOT::faultUnlinkAt(folder, e->d_name);
        }
        closedir(listing);
    } else {
        close(folder);
    }
    KOT::faultRmdir(path);
    KOT::noteFolderChange();
    return 0;
}

bool saveGameExists(const char16_t* name) {
    char path[KOT::kHostPathSize];
    return userContainerFolder(name, path);
}

bool formatSavePath(char* path, size_t size, const char16_t* name) {
    char narrowed[kContainerNameSize];
    if (!containerName(name, narrowed)) {
        if (path && size) path[0] = '\0';
        return false;
    }
    writeConsolePath(path, size, narrowed);
    return true;
}

SaveGameFind::SaveGameFind()
    : iterator(&directory, nullptr, KOT::Directory::kWantDirectories | KOT::Directory::kNoLinks) {
    directory.open(kSaveFolder);
}

int32_t SaveGameFind::next(SaveGameFindData* data) {
    if (!data || finished) return 0;
    KOT::Directory::Entry entry;
    while (iterator.next(&entry)) {
        if (!isValidContainerName(entry.name)) continue;
        std::memset(&data->findData, 0, sizeof data->findData);
        std::memset(data->displayName, 0, sizeof data->displayName);
        for (size_t i = 0; entry.name[i] && i < 127; ++i)
            data->displayName[i] = char16_t(static_cast<unsigned char>(entry.name[i]));
        char status[KOT::kHostPathSize];
        if (KOT::joinPath(status, sizeof status, directory.resolvedPath, entry.name))
            fillStatus(data->findData, status);
        writeConsolePath(data->path, sizeof data->path, entry.name);
        return 1;
    }
    finished = true;
    return 0;
}

} // namespace WINEMU
