#pragma once
// Case-insensitive name lookups in one folder, with an optional per-thread memory of folder
// listings: a level load opens a FolderListingScope so that its many lookups of missing names
// read each folder once instead of scanning it per name.
#include <cstddef>
#include <cstdint>

struct stat;

namespace KOT {

// While one is open on a thread, that thread's lookups keep each folder's listing. A kept
// listing is read again when, since it was read, the file layer created, renamed or removed
// anything (from any thread: noteFolderChange), or the folder's device, inode, size or times
// differ. A change made by another program within the folder's timestamp granularity can go
// unseen until the outermost scope closes; the listings go with it, except those of folders
// whose times were more than two seconds old when they were read (coarser than any file
// system's steps, so every later change moves them): those serve the thread's next scope,
// checked as above. Scopes nest; outside them every lookup reads its folder.
class FolderListingScope {
public:
    FolderListingScope();
    ~FolderListingScope();
    FolderListingScope(const FolderListingScope&) = delete;
    FolderListingScope& operator=(const FolderListingScope&) = delete;
};

// How many folder listings this thread has read within scopes.
uint64_t folderListingReads();

// Every file layer call that creates, renames or removes a file or folder reports it here.
void noteFolderChange();

// The spelling of name[0, n) in folder ignoring ASCII case into best (NUL-terminated);
// among several the smallest in byte order. folderStat is the folder's stat when the caller
// has one at hand (else null). False when no entry matches or best is too small.
bool findSpellingNoCase(const char* folder, const struct stat* folderStat, const char* name,
                        size_t n, char* best, size_t bestSize);

// Within a scope, whether folder holds an entry spelled exactly name[0, n), from its kept
// listing (read now when there is none or it is stale): 1 yes, 0 no. -1 outside a scope or
// when the folder cannot be listed. folderStat is the folder's stat, taken by the caller.
int keptListingHasName(const char* folder, const struct stat& folderStat, const char* name, size_t n);

} // namespace KOT
