#include "port/file/replace_file.h"

#include "port/file/console_path.h"
#include "port/file/folder_listing.h"
#include "port/file/host_path.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace KOT {

namespace {

bool writeAll(int fd, const uint8_t* p, uint32_t count) {
    while (count > 0) {
        ssize_t n = ::write(fd, p, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        count -= uint32_t(n);
    }
    return true;
}

bool syncFolder(const char* path) {
    int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

bool replaceFileContents(const char* consolePath, const void* data, uint32_t count) {
    char mapped[kMappedPathSize];
    if (!consolePath || !mapConsolePath(consolePath, mapped, sizeof mapped) || !mapped[0])
        return false;
    const char* base = userFolderOrNull();
    char target[kHostPathSize];
    // An existing file of another case is the one replaced (console names ignore case).
    if (!resolvePathNoCase(target, sizeof target, base, mapped, true)) return false;
    char temp[kHostPathSize];
    if (std::snprintf(temp, sizeof temp, "%s.tmp", target) >= int(sizeof temp)) return false;

    int fd = ::open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = writeAll(fd, static_cast<const uint8_t*>(data), count);
    ok = ok && fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp, target) == 0;
    if (!ok) ::unlink(temp);
    noteFolderChange(); // the temporary file came and went, the target may be new
    if (!ok) return false;
    // The rename is durable once its folder is flushed.
    char folder[kHostPathSize];
    std::snprintf(folder, sizeof folder, "%s", target);
    char* slash = std::strrchr(folder, '/');
    if (slash)
        *slash = '\0';
    else
        std::snprintf(folder, sizeof folder, ".");
    syncFolder(folder[0] ? folder : "/");
    return true;
}

} // namespace KOT
