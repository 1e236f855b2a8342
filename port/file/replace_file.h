#pragma once
// Replacing a whole file so that a failure never leaves it half written.
#include <cstdint>

namespace KOT {

// Writes `count` bytes as the new contents of the console path (per-user folder when one is
// set, else the working directory): into "<name>.tmp" beside it, every byte checked, flushed
// to disk, renamed over the old file, and the folder flushed. On any failure the temporary
// file is removed, the old file is left as it was and false is returned.
bool replaceFileContents(const char* consolePath, const void* data, uint32_t count);

} // namespace KOT
