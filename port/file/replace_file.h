#pragma once
// Replacing a whole file so that a failure never leaves it half written: the new contents go
// to "<name>.tmp" beside it (every byte checked, flushed to disk), are read back and compared,
// and only then renamed over the old file, whose folder is flushed after. The steps are
// callable one by one for callers that do more between them (the save commit).
#include "port/file/host_path.h"

#include <cstdint>

namespace KOT {

// One piece of the new contents; the pieces are written in order.
struct FilePart {
    const void* data;
    uint32_t count;
};

// The target file and its temporary twin as host paths.
struct PendingFile {
    char target[kHostPathSize];
    char temp[kHostPathSize];
};

// Resolves the console path (per-user folder when one is set, else the working directory; an
// existing file of another case is the one replaced) and writes the parts into the temporary
// file, flushed and closed. False on any failure, the temporary file removed.
bool writeTemporaryFile(const char* consolePath, const FilePart* parts, int32_t partCount,
                        PendingFile& pending);
// True when the temporary file holds exactly the parts, no more, no less.
bool temporaryFileMatches(const PendingFile& pending, const FilePart* parts, int32_t partCount);
// Renames the temporary file over the target.
bool renameTemporaryFile(const PendingFile& pending);
// Flushes the folder holding the target, so the rename is durable.
bool syncTargetFolder(const PendingFile& pending);
// Removes the temporary file (after a failure).
void discardTemporaryFile(const PendingFile& pending);

// Every step in turn for `count` bytes. On any failure before the rename the temporary file is
// removed, the old file is left as it was and false is returned; a failed folder flush after
// the rename is not reported.
bool replaceFileContents(const char* consolePath, const void* data, uint32_t count);

// Flushes a folder given as a host path.
bool syncFolder(const char* hostPath);

} // namespace KOT
