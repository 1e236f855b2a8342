/*
 * Replaces a file's contents through a temporary file beside it: writeTemporaryFile resolves the
 * target and writes and flushes "<target>.tmp", temporaryFileMatches reads it back against the
 * parts, renameTemporaryFile moves it over the target and syncTargetFolder flushes the folder.
 * Each step that can create, rename or remove an entry calls noteFolderChange, so folder listings
 * kept from before count as stale. replaceFileContents runs these steps in that order for a single
 * part.
 */
#include "port/file/replace_file.h"

#include "port/file/console_path.h"
#include "port/file/fault_seam.h"
#include "port/file/folder_listing.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace KOT {

namespace {

// Loops until every byte is written and retries calls interrupted by a signal. A write that
// returns 0 counts as a failure, so the loop cannot spin without making progress.
bool writeAll(int fd, const uint8_t* p, uint32_t count) {
    while (count > 0) {
        ssize_t n = faultWrite(fd, p, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        count -= uint32_t(n);
    }
    return true;
}

bool readAll(int fd, uint8_t* p, uint32_t count) {
    while (count > 0) {
        ssize_t n = ::read(fd, p, count);
        if (n < 0 && errno == EINTR) continue;
        // A return of 0 is end of file before count bytes, so a temporary file shorter than the
        // parts fails the comparison.
        if (n <= 0) return false;
        p += n;
        count -= uint32_t(n);
    }
    return true;
}

} // namespace

bool syncFolder(const char* path) {
    int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = faultFsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool writeTemporaryFile(const char* consolePath, const FilePart* parts, int32_t partCount,
                        PendingFile& pending) {
    pending.target[0] = pending.temp[0] = '\0';
    char mapped[kMappedPathSize];
    if (!consolePath || !mapConsolePath(consolePath, mapped, sizeof mapped) || !mapped[0])
        return false;
    if (!resolvePathNoCase(pending.target, sizeof pending.target, userFolderOrNull(), mapped, true))
        return false;
    if (std::snprintf(pending.temp, sizeof pending.temp, "%s.tmp", pending.target) >=
        int(sizeof pending.temp)) {
        pending.temp[0] = '\0';
        return false;
    }
    int fd = faultOpen(pending.temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    // Reported whether or not the open succeeded, so kept listings are treated as stale in either
    // case.
    noteFolderChange();
    if (fd < 0) return false;
    bool ok = true;
    for (int32_t i = 0; ok && i < partCount; ++i)
        ok = writeAll(fd, static_cast<const uint8_t*>(parts[i].data), parts[i].count);
    ok = ok && faultFsync(fd) == 0;
    // close runs even after a failed write or flush, and its own failure also fails the whole
    // write.
    ok = (::close(fd) == 0) && ok;
    if (!ok) discardTemporaryFile(pending);
    return ok;
}

bool temporaryFileMatches(const PendingFile& pending, const FilePart* parts, int32_t partCount) {
    int fd = ::open(pending.temp, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool same = true;
    uint8_t chunk[8192];
    for (int32_t i = 0; same && i < partCount; ++i) {
        const uint8_t* expected = static_cast<const uint8_t*>(parts[i].data);
        // Compares in chunks of at most 8192 bytes: a 20000-byte part takes reads of 8192, 8192
        // and 3616 bytes.
        for (uint32_t done = 0; same && done < parts[i].count;) {
            const uint32_t n = std::min<uint32_t>(sizeof chunk, parts[i].count - done);
            same = readAll(fd, chunk, n) && std::memcmp(chunk, expected + done, n) == 0;
            done += n;
        }
    }
    // Nothing may follow the parts.
    if (same) {
        ssize_t extra;
        do
            extra = ::read(fd, chunk, 1);
        while (extra < 0 && errno == EINTR);
        same = extra == 0;
    }
    ::close(fd);
    return same;
}

bool renameTemporaryFile(const PendingFile& pending) {
    // An empty temp path means writeTemporaryFile never built one, so no rename is tried.
    const bool ok = pending.temp[0] && faultRename(pending.temp, pending.target) == 0;
    noteFolderChange();
    return ok;
}

bool syncTargetFolder(const PendingFile& pending) {
    char folder[kHostPathSize];
    std::snprintf(folder, sizeof folder, "%s", pending.target);
    // The folder is the target up to its last slash: "/save" gives "/", "data/save" gives "data",
    // and a bare "save" gives ".".
    char* slash = std::strrchr(folder, '/');
    if (slash == folder)
        folder[1] = '\0';
    else if (slash)
        *slash = '\0';
    else
        std::snprintf(folder, sizeof folder, ".");
    return syncFolder(folder);
}

void discardTemporaryFile(const PendingFile& pending) {
    if (pending.temp[0]) faultUnlink(pending.temp);
    noteFolderChange();
}

bool replaceFileContents(const char* consolePath, const void* data, uint32_t count) {
    PendingFile pending;
    const FilePart part{data, count};
    if (!writeTemporaryFile(consolePath, &part, 1, pending)) return false;
    if (!temporaryFileMatches(pending, &part, 1) || !renameTemporaryFile(pending)) {
        discardTemporaryFile(pending);
        return false;
    }
    syncTargetFolder(pending);
    return true;
}

} // namespace KOT
