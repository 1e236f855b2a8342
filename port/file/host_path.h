#pragma once
// Host path helpers of the file layer: joining, case-insensitive lookup and the per-user
// folder first rule.
#include <cstddef>

namespace KOT {

// Relative names handed to the file layer (a mapped folder plus an entry name) fit this.
constexpr size_t kRelativePathSize = 544;
// Host paths built by the file layer (per-user folder + relative name) fit this buffer.
constexpr size_t kHostPathSize = 1024;

// "base/rel", or rel alone when base is empty. False when it does not fit (out left empty).
bool joinPath(char* out, size_t outSize, const char* base, const char* rel);

// Host file names are case-sensitive while console names are not: finds "base/rel" looking
// each component of rel up ignoring ASCII case when the exact name is missing. base is taken
// as it is (empty means the working directory). With lastMayBeMissing a missing last
// component keeps the given spelling (a file about to be created). Among several spellings
// the smallest in byte order wins, so the result does not depend on directory order.
bool resolvePathNoCase(char* out, size_t outSize, const char* base, const char* rel,
                       bool lastMayBeMissing);

// The per-user folder, or null while it is empty (start-up has not set it): joining an empty
// folder would name the file system root.
const char* userFolderOrNull();

} // namespace KOT
