/*
 * Turns console paths into relative host paths and matches names against search patterns.
 * mapConsolePath rewrites the text and then runs isSafeDataPath on the result, so every mapped
 * path is relative and has no ".." component. matchNamePattern and matchWildcard are separate
 * matchers: the first is case-sensitive over runs split at '*', the second ignores ASCII case and
 * back-tracks.
 */
#include "port/file/console_path.h"

#include <cstring>

namespace KOT {

namespace {
bool isSeparator(char c) {
    return c == '/' || c == '\\';
}
} // namespace

bool isSafeDataPath(const char* path, size_t bufferSize) {
    if (!path) return false;
    size_t n = strnlen(path, bufferSize);
    // n equal to bufferSize means the buffer holds no terminator. The scan runs up to i == n so
    // the last component is checked too. For "a/../b" the component from 2 to 4 is "..", so the
    // path is refused, while "." and "..." pass.
    if (n >= bufferSize) return false;
    if (isSeparator(path[0])) return false;
    size_t start = 0;
    for (size_t i = 0; i <= n; ++i) {
        if (i == n || isSeparator(path[i])) {
            if (i - start == 2 && path[start] == '.' && path[start + 1] == '.') return false;
            start = i + 1;
        }
    }
    return true;
}

bool mapConsolePath(const char* console, char* out, size_t outSize) {
    if (!out || outSize == 0) return false;
    out[0] = '\0';
    if (!console) return false;
    const char* p = console;
    // Any character followed by ':' counts as a drive. "d:\res\x.gob" loses "d:", then its leading
    // '\', and comes out as "res/x.gob".
    if (p[0] != '\0' && p[1] == ':') p += 2;
    while (isSeparator(*p))
        ++p;
    size_t n = 0;
    char previous = '\0';
    for (; *p; ++p) {
        char c = *p;
        if (c == '\\') {
            // A doubled backslash merges into the '/' already written.
            if (previous != '\\') {
                // n + 1 keeps a byte for the terminator. On overflow the output is emptied, so a
                // caller never receives a cut path.
                if (n + 1 >= outSize) {
                    out[0] = '\0';
                    return false;
                }
                out[n++] = '/';
            }
        } else {
            if (n + 1 >= outSize) {
                out[0] = '\0';
                return false;
            }
            out[n++] = c;
        }
        previous = c;
    }
    out[n] = '\0';
    if (!isSafeDataPath(out, outSize)) {
        out[0] = '\0';
        return false;
    }
    return true;
}

bool matchNamePattern(const char* name, const char* pattern) {
    if (!name) return false;
    if (!pattern) return true;
    const size_t nameLength = std::strlen(name);
    const size_t patternLength = std::strlen(pattern);
    const bool openEnd = patternLength == 0 || pattern[patternLength - 1] == '*';
    size_t cursor = 0; // where the previous run ended in the name
    size_t runStart = 0;
    size_t lastEnd = 0;
    bool anyRun = false;
    // The loop runs once past the last '*' so the run after it is searched too. For "*.sav"
    // against "a.sav.sav", the run ".sav" is first found at 1 and ends at 5, not at the name's end
    // (9), so the name is refused.
    while (runStart <= patternLength) {
        size_t runEnd = runStart;
        while (runEnd < patternLength && pattern[runEnd] != '*')
            ++runEnd;
        size_t runLength = runEnd - runStart;
        if (runLength > 0) {
            // First occurrence of the run at or after the cursor.
            const char* found = nullptr;
            for (size_t i = cursor; i + runLength <= nameLength; ++i) {
                if (std::memcmp(name + i, pattern + runStart, runLength) == 0) {
                    found = name + i;
                    break;
                }
            }
            if (!found) return false;
            cursor = size_t(found - name) + runLength;
            lastEnd = cursor;
            anyRun = true;
        }
        runStart = runEnd + 1;
    }
    if (!anyRun || openEnd) return true;
    return lastEnd == nameLength;
}

bool matchWildcard(const char* name, const char* pattern) {
    if (!name || !pattern) return false;
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    // Greedy with one back-track point: linear in practice, never recursive.
    const char* starPattern = nullptr;
    const char* starName = nullptr;
    while (*name) {
        if (*pattern == '*') {
            starPattern = ++pattern;
            starName = name;
        } else if (*pattern && (*pattern == '?' || lower(*pattern) == lower(*name))) {
            ++pattern;
            ++name;
        } else if (starPattern) {
            // After a mismatch, the pattern goes back to just after the '*', which now takes one
            // more name character. For "a*c" against "abcc", 'c' first pairs with index 2, then
            // back-tracks and pairs with index 3.
            pattern = starPattern;
            name = ++starName;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

} // namespace KOT
