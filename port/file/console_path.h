#pragma once
// Console drive paths ("d:\res\x.gob", "U:\krux.cfg") turned into relative host paths, and the
// check every host path built from outside names must pass.
#include <cstddef>

namespace KOT {

// Console paths are held in buffers of this many bytes (at most 259 characters).
constexpr size_t kMaxPath = 260;
// A mapped path is held in a buffer of this many bytes.
constexpr size_t kMappedPathSize = 272;

// True when path fits a buffer of bufferSize bytes (terminator included), is not absolute
// (no leading '/' or '\') and has no ".." component ('/' and '\' both separate components).
// Names that come from data must pass this before they touch the file system.
bool isSafeDataPath(const char* path, size_t bufferSize = kMappedPathSize);

// Drops a drive prefix ("x:"), skips leading separators and turns '\' into '/' (a run of
// '\' becomes one '/'; '/' is copied as it is). Case is kept. Returns false and leaves out
// empty when the result does not fit outSize bytes or fails isSafeDataPath: nothing is cut.
bool mapConsolePath(const char* console, char* out, size_t outSize = kMappedPathSize);

// The name pattern of a directory search: literal runs split at '*', each found (first
// occurrence) after the previous one; without a trailing '*' the last run's first occurrence
// must end the name. An empty pattern or one of only '*' matches every name. Case-sensitive.
bool matchNamePattern(const char* name, const char* pattern);

// The host directory search's own filter: '*' any run, '?' any one character, the rest
// compared ignoring ASCII case; the whole name must match.
bool matchWildcard(const char* name, const char* pattern);

} // namespace KOT
