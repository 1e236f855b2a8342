#include "port/file/host_path.h"

#include "port/userfolder.h"

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace KOT {

namespace {

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool equalsNoCase(const char* a, const char* b, size_t bLength) {
    for (size_t i = 0; i < bLength; ++i)
        if (a[i] == '\0' || asciiLower(a[i]) != asciiLower(b[i])) return false;
    return a[bLength] == '\0';
}

bool exists(const char* path) {
    struct stat st;
    return stat(path, &st) == 0;
}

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
        if (!append(out, outSize, length, p, n)) return false;
        if (!exists(out)) {
            out[before] = '\0';
            length = before;
            // Look the component up in its folder ignoring case.
            DIR* dir = opendir(length ? out : ".");
            char best[256] = {};
            bool found = false;
            if (dir) {
                while (struct dirent* e = readdir(dir)) {
                    if (!equalsNoCase(e->d_name, p, n)) continue;
                    if (!found || std::strcmp(e->d_name, best) < 0) {
                        std::snprintf(best, sizeof best, "%s", e->d_name);
                        found = true;
                    }
                }
                closedir(dir);
            }
            if (found) {
                if (!append(out, outSize, length, best, std::strlen(best))) return false;
            } else if (last && lastMayBeMissing) {
                if (!append(out, outSize, length, p, n)) return false;
            } else {
                out[0] = '\0';
                return false;
            }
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
