/*
 * Keeps the folder in a zero-initialised static buffer, so userFolder returns an empty string
 * until setUserFolder succeeds.
 */
#include "port/userfolder.h"

#include <cstring>

namespace {
char g_userFolder[kUserFolderSize];
}

const char* userFolder() { return g_userFolder; }

bool setUserFolder(const char* path) {
    size_t n = path ? std::strlen(path) : 0;
    if (n >= kUserFolderSize) return false;
    std::memcpy(g_userFolder, path ? path : "", n);
    g_userFolder[n] = '\0';
    return true;
}
