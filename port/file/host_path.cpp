#include "port/file/host_path.h"

#include "port/file/folder_listing.h"
#include "port/userfolder.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace KOT {

namespace {


// Appends "/component" (or just the component when out is empty) at out[length].
bool append(char* out, size_t outSize, size_t& length, const char* component, size_t n) {
    size_t need = length + (length ? 1 : 0) + n;
    if (need + 1 > outSize) return false;
    if (length) out[length++] = '/';
    std::memcpy(out + length, component, n);
    length += n;
    out[length] = '\0';
    return true;
}

} // namespace

bool joinPath(char* out, size_t outSize, const char* base, const char* rel) {
    if (!out || outSize == 0) return false;
    int n = (base && base[0]) ? std::snprintf(out, outSize, "%s/%s", base, rel)
                              : std::snprintf(out, outSize, "%s", rel);
    if (n < 0 || size_t(n) >= outSize) {
        out[0] = '\0';
        return false;
    }
    return true;
}

bool resolvePathNoCase(char* out, size_t outSize, const char* base, const char* rel,
                       bool lastMayBeMissing) {
    if (!out || outSize == 0) return false;
    out[0] = '\0';
    size_t length = 0;
    if (base && base[0]) {
        length = std::strlen(base);
        if (length + 1 > outSize) return false;
        std::memcpy(out, base, length + 1);
    }
    // The stat of the folder the next component lies in, when one was taken.
    struct stat folder;
    bool haveFolder = false;
    const char* p = rel;
    while (*p) {
        const char* end = std::strchr(p, '/');
        size_t n = end ? size_t(end - p) : std::strlen(p);
        const bool last = end == nullptr || end[1] == '\0';
        if (n == 0) { // an empty component ("a//b") names the same folder
            p = end + 1;
            continue;
        }
        size_t before = length;
        // A kept listing without this exact name spares the stat that would fail.
        const bool listedMissing = haveFolder && keptListingHasName(length ? out : ".", folder, p, n) == 0;
        if (!append(out, outSize, length, p, n)) return false;
        struct stat st;
        if (!listedMissing && stat(out, &st) == 0) {
            folder = st;
            haveFolder = true;
        } else {
            out[before] = '\0';
            length = before;
            // Look the component up in its folder ignoring case.
            char best[256];
            if (findSpellingNoCase(length ? out : ".", haveFolder ? &folder : nullptr, p, n, best, sizeof best)) {
                if (!append(out, outSize, length, best, std::strlen(best))) return false;
            } else if (last && lastMayBeMissing) {
                if (!append(out, outSize, length, p, n)) return false;
            } else {
                out[0] = '\0';
                return false;
            }
            haveFolder = false;
        }
        if (!end) break;
        p = end + 1;
    }
    if (length == 0) { // nothing named: the working directory
        if (outSize < 2) return false;
        out[0] = '.';
        out[1] = '\0';
    }
    return true;
}

const char* userFolderOrNull() {
    const char* folder = userFolder();
    return (folder && folder[0]) ? folder : nullptr;
}

} // namespace KOT
