#include "port/startup/user_folder_rule.h"

#include "port/file/folder_listing.h"
#include "port/userfolder.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool copyText(char* out, size_t outSize, const char* text, size_t length) {
    if (length >= outSize) return false;
    std::memcpy(out, text, length);
    out[length] = '\0';
    return true;
}

bool isFolder(const char* path) {
    struct stat st{};
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

const char* homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    const passwd* pw = getpwuid(getuid());
    return pw && pw->pw_dir && *pw->pw_dir ? pw->pw_dir : nullptr;
}

} // namespace

bool programFolderName(const char* programPath, char* out, size_t outSize) {
    if (!programPath || !out || outSize == 0) return false;
    const char* slash = std::strrchr(programPath, '/');
    const char* name = slash ? slash + 1 : programPath;
    const char* exe = std::strstr(name, ".exe");
    size_t length = exe ? size_t(exe - name) : std::strlen(name);
    return copyText(out, outSize, name, length);
}

bool userFolderBase(char* out, size_t outSize) {
    if (const char* local = std::getenv("LOCALAPPDATA"); local && *local)
        return copyText(out, outSize, local, std::strlen(local));
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return copyText(out, outSize, xdg, std::strlen(xdg));
    const char* home = homeFolder();
    if (!home) return false;
    int n = std::snprintf(out, outSize, "%s/.local/share", home);
    return n > 0 && size_t(n) < outSize;
}

bool createFolderWithParents(const char* path) {
    char partial[PATH_MAX];
    size_t length = std::strlen(path);
    if (length == 0 || length >= sizeof partial) return false;
    std::memcpy(partial, path, length + 1);
    // Parents first: a fresh account may not have ~/.local/share yet.
    for (size_t i = 1; i <= length; ++i) {
        if (partial[i] != '/' && partial[i] != '\0') continue;
        char kept = partial[i];
        partial[i] = '\0';
        if (!isFolder(partial)) {
            if (mkdir(partial, 0700) != 0 && errno != EEXIST) return false;
            KOT::noteFolderChange();
        }
        partial[i] = kept;
    }
    return isFolder(path);
}

bool setupUserFolder() {
    char programPath[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", programPath, sizeof programPath - 1);
    if (n <= 0) return false;
    programPath[n] = '\0';
    char name[kUserFolderSize];
    char base[kUserFolderSize];
    char folder[kUserFolderSize];
    if (!programFolderName(programPath, name, sizeof name) || !userFolderBase(base, sizeof base)) {
        std::fprintf(stderr, "krux: no per-user folder: nothing will be saved\n");
        return false;
    }
    int written = std::snprintf(folder, sizeof folder, "%s/%s", base, name);
    if (written <= 0 || size_t(written) >= sizeof folder) {
        std::fprintf(stderr, "krux: per-user folder path too long: nothing will be saved\n");
        return false;
    }
    // The game runs on without one: settings and saves then fail where they are written.
    if (!isFolder(folder) && !createFolderWithParents(folder))
        std::fprintf(stderr, "krux: cannot create the per-user folder \"%s\" (%s): nothing will be saved\n",
                     folder, std::strerror(errno));
    else if (access(folder, W_OK | X_OK) != 0)
        std::fprintf(stderr, "krux: the per-user folder \"%s\" is not writable (%s): nothing will be saved\n",
                     folder, std::strerror(errno));
    return setUserFolder(folder);
}
