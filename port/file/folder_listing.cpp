#include "port/file/folder_listing.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace KOT {

namespace {

// Counts the file layer's creations, renames and removals; a listing read before the last one
// is stale.
std::atomic<uint64_t> g_folderChanges{0};

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

std::string lowered(const char* name, size_t n) {
    std::string key(name, n);
    for (char& c : key) c = asciiLower(c);
    return key;
}

bool equalsNoCase(const char* a, const char* b, size_t bLength) {
    for (size_t i = 0; i < bLength; ++i)
        if (a[i] == '\0' || asciiLower(a[i]) != asciiLower(b[i])) return false;
    return a[bLength] == '\0';
}

bool copyName(const char* name, char* best, size_t bestSize) {
    const size_t n = std::strlen(name);
    if (n + 1 > bestSize) return false;
    std::memcpy(best, name, n + 1);
    return true;
}

// One scan of the folder, as done without a scope.
bool scanFolder(const char* folder, const char* name, size_t n, char* best, size_t bestSize) {
    DIR* dir = opendir(folder);
    if (!dir) return false;
    std::string found;
    bool any = false;
    while (const dirent* e = readdir(dir)) {
        if (!equalsNoCase(e->d_name, name, n)) continue;
        if (!any || std::strcmp(e->d_name, found.c_str()) < 0) found = e->d_name;
        any = true;
    }
    closedir(dir);
    return any && copyName(found.c_str(), best, bestSize);
}

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

struct Listing {
    std::string folder;
    struct stat seen {};
    uint64_t changes = 0;
    // Lower-case name -> its smallest spelling in byte order.
    std::unordered_map<std::string, std::string> spellings;
    std::unordered_set<std::string> names;

    bool current(const struct stat& now) const {
        return changes == g_folderChanges.load(std::memory_order_acquire) && seen.st_dev == now.st_dev &&
               seen.st_ino == now.st_ino && seen.st_size == now.st_size &&
               sameTime(seen.st_mtim, now.st_mtim) && sameTime(seen.st_ctim, now.st_ctim);
    }
    // False when the folder cannot be read (nothing is kept then).
    bool read(const struct stat& now) {
        // Taken before the scan: a change during it makes the listing stale.
        changes = g_folderChanges.load(std::memory_order_acquire);
        seen = now;
        spellings.clear();
        names.clear();
        DIR* dir = opendir(folder.c_str());
        if (!dir) return false;
        while (const dirent* e = readdir(dir)) {
            auto [at, added] = spellings.try_emplace(lowered(e->d_name, std::strlen(e->d_name)), e->d_name);
            if (!added && std::strcmp(e->d_name, at->second.c_str()) < 0) at->second = e->d_name;
            names.emplace(e->d_name);
        }
        closedir(dir);
        return true;
    }
};

struct ListingMemory {
    std::vector<Listing> listings;

    Listing* find(const char* folder) {
        for (Listing& l : listings)
            if (l.folder == folder) return &l;
        return nullptr;
    }
};

thread_local int t_scopeDepth = 0;
thread_local ListingMemory* t_memory = nullptr;

// This thread's current listing of folder, read now when there is none or it is stale; null
// when the folder cannot be listed.
Listing* currentListing(const char* folder, const struct stat& folderStat) {
    Listing* listing = t_memory->find(folder);
    if (!listing) {
        listing = &t_memory->listings.emplace_back();
        listing->folder = folder;
    } else if (listing->current(folderStat)) {
        return listing;
    }
    if (!listing->read(folderStat)) {
        // Nothing kept: the next lookup tries again.
        t_memory->listings.erase(t_memory->listings.begin() + (listing - t_memory->listings.data()));
        return nullptr;
    }
    return listing;
}

} // namespace

FolderListingScope::FolderListingScope() {
    if (t_scopeDepth++ == 0) t_memory = new ListingMemory;
}

FolderListingScope::~FolderListingScope() {
    if (--t_scopeDepth == 0) {
        delete t_memory;
        t_memory = nullptr;
    }
}

void noteFolderChange() { g_folderChanges.fetch_add(1, std::memory_order_acq_rel); }

bool findSpellingNoCase(const char* folder, const struct stat* folderStat, const char* name,
                        size_t n, char* best, size_t bestSize) {
    if (!t_memory) return scanFolder(folder, name, n, best, bestSize);
    struct stat now;
    if (!folderStat) {
        if (stat(folder, &now) != 0) return scanFolder(folder, name, n, best, bestSize);
        folderStat = &now;
    }
    const Listing* listing = currentListing(folder, *folderStat);
    if (!listing) return false;
    const auto at = listing->spellings.find(lowered(name, n));
    return at != listing->spellings.end() && copyName(at->second.c_str(), best, bestSize);
}

int keptListingHasName(const char* folder, const struct stat& folderStat, const char* name, size_t n) {
    if (!t_memory) return -1;
    const Listing* listing = currentListing(folder, folderStat);
    if (!listing) return -1;
    return listing->names.count(std::string(name, n)) ? 1 : 0;
}

} // namespace KOT
