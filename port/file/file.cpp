#include "port/file/file.h"

#include "port/file/console_path.h"
#include "port/file/folder_listing.h"
#include "port/file/host_path.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KOT {

const FileModeRow kFileModeTable[3] = {
    {0x80000000u, 1, 3, 0x01},
    {0x40000000u, 2, 2, 0x80},
    {0x40000000u, 2, 1, 0x80},
};

namespace {

constexpr uint32_t kAccessWrite = 0x40000000u;
constexpr uint32_t kCreateNew = 1, kCreateAlways = 2;

int flagsOf(const FileModeRow& row) {
    // O_NONBLOCK keeps a fifo from blocking the open; regular files ignore it.
    int flags = O_CLOEXEC | O_NONBLOCK;
    flags |= (row.access & kAccessWrite) ? O_WRONLY : O_RDONLY;
    if (row.creation == kCreateAlways) flags |= O_CREAT | O_TRUNC;
    if (row.creation == kCreateNew) flags |= O_CREAT | O_EXCL;
    return flags;
}

// Opens a regular file only: a directory or device is no file to the console calls. st
// receives the open file's stat.
int openRegular(const char* path, int flags, int& error, struct stat& st) {
    int fd = ::open(path, flags, 0666);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = EISDIR;
        return -1;
    }
    return fd;
}

// One candidate folder (null base = working directory).
int openIn(const char* base, const char* name, int flags, bool creating, int& error, struct stat& st) {
    char path[kHostPathSize];
    if (creating) {
        // Resolve first: creating the given spelling next to an existing one would make two.
        if (!resolvePathNoCase(path, sizeof path, base, name, true)) {
            error = ENOENT;
            return -1;
        }
        const int fd = openRegular(path, flags, error, st);
        if (fd >= 0) noteFolderChange(); // it may be a new file
        return fd;
    }
    if (!joinPath(path, sizeof path, base, name)) {
        error = ENAMETOOLONG;
        return -1;
    }
    int fd = openRegular(path, flags, error, st);
    if (fd >= 0 || (error != ENOENT && error != ENOTDIR)) return fd;
    char resolved[kHostPathSize];
    if (!resolvePathNoCase(resolved, sizeof resolved, base, name, false)) return -1;
    return openRegular(resolved, flags, error, st);
}

uint32_t readAll(int fd, void* buffer, uint32_t count) {
    if (fd == -1) return 0xFFFFFFFFu;
    auto* out = static_cast<unsigned char*>(buffer);
    uint32_t total = 0;
    while (total < count) {
        ssize_t r = ::read(fd, out + total, count - total);
        if (r < 0) {
            if (errno == EINTR) continue;
            return 0xFFFFFFFFu;
        }
        if (r == 0) break;
        total += uint32_t(r);
    }
    return total;
}

} // namespace

int32_t File::open(const char* name, int32_t mode) {
    release();
    size = 0;
    if (mode < 0 || mode > 2 || !isSafeDataPath(name, kRelativePathSize)) return 0;
    // Mode 0 asks the packs first; none is mounted in this system.
    const int flags = flagsOf(kFileModeTable[mode]);
    const bool creating = mode != kFileRead;
    int error = 0;
    int fd = -1;
    struct stat st;
    if (const char* user = userFolderOrNull()) fd = openIn(user, name, flags, creating, error, st);
    // A write-new of a file that exists in the per-user folder fails outright rather than
    // creating a second copy in the working directory.
    if (fd < 0 && !(creating && error == EEXIST))
        fd = openIn(nullptr, name, flags, creating, error, st);
    if (fd < 0) return 0;
    nativeHandle = fd;
    size = uint64_t(st.st_size);
    return 1;
}

uint32_t File::read(void* buffer, uint32_t count) {
    return readAll(nativeHandle, buffer, count);
}

int32_t File::seek(int32_t offset, int32_t origin) {
    if (nativeHandle == -1) return 1;
    switch (origin) {
    case 0:
        lseek(nativeHandle, offset, SEEK_SET);
        break;
    case 1:
        lseek(nativeHandle, offset, SEEK_CUR);
        break;
    case 2:
        lseek(nativeHandle, offset, SEEK_END);
        break;
    default:
        break;
    }
    return 1;
}

int32_t File::close() {
    if (nativeHandle == -1) return 0;
    int r = ::close(nativeHandle);
    nativeHandle = -1;
    return r == 0 ? 1 : 0;
}

void File::release() {
    if (nativeHandle == -1) return;
    ::close(nativeHandle);
    nativeHandle = -1;
}

int64_t File::tell() const {
    if (nativeHandle == -1) return -1;
    return int64_t(lseek(nativeHandle, 0, SEEK_CUR));
}

const void* findInPacks(const char*, uint32_t*) {
    return nullptr;
}

} // namespace KOT
