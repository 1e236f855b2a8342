#include "port/file/folder_listing.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace KOT {

namespace {

// Counts the file layer's creations, renames and removals; a listing read before the last one
// is stale.
std::atomic<uint64_t> g_folderChanges{0};

thread_local uint64_t t_listingReads = 0;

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

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Whether a folder time lies more than kTimestampGranularitySeconds before now. Folder times
// are kept in steps of up to two seconds (FAT; one second on older file systems, a clock tick
// on the usual ones), so a change after `now` gets a time that differs from such a one.
constexpr time_t kTimestampGranularitySeconds = 2;
bool olderThanGranularity(const timespec& folderTime, const timespec& now) {
    return folderTime.tv_sec + kTimestampGranularitySeconds < now.tv_sec;
}

// Calls f(name, length) for every entry of the folder; false when it cannot be read.
template <class F> bool forEachName(const char* folder, F&& f) {
    DIR* dir = opendir(folder);
    if (!dir) return false;
    while (const dirent* e = readdir(dir)) f(e->d_name, std::strlen(e->d_name));
    closedir(dir);
    return true;
}

// One scan of the folder, as done without a scope.
bool scanFolder(const char* folder, const char* name, size_t n, char* best, size_t bestSize) {
    std::string found;
    bool any = false;
    forEachName(folder, [&](const char* entry, size_t) {
        if (!equalsNoCase(entry, name, n)) return;
        if (!any || std::strcmp(entry, found.c_str()) < 0) found = entry;
        any = true;
    });
    return any && copyName(found.c_str(), best, bestSize);
}

struct Listing {
    struct Entry {
        std::string lower, name;
        bool operator<(const Entry& o) const {
            const int c = lower.compare(o.lower);
            return c != 0 ? c < 0 : std::strcmp(name.c_str(), o.name.c_str()) < 0;
        }
    };

    std::string folder;
    struct stat seen {};
    uint64_t changes = 0;
    // The folder's times were older than the read by more than any timestamp granularity:
    // every later change of its entries moves them, so the listing may outlive its scope.
    bool settled = false;
    // Sorted by lower-case name, then by spelling in byte order: each lower-case name's first
    // entry is its smallest spelling.
    std::vector<Entry> entries;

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
        ++t_listingReads;
        timespec readAt{};
        clock_gettime(CLOCK_REALTIME, &readAt);
        settled = olderThanGranularity(now.st_mtim, readAt) &&
                  olderThanGranularity(now.st_ctim, readAt);
        entries.clear();
        if (!forEachName(folder.c_str(), [&](const char* name, size_t n) {
                entries.push_back({lowered(name, n), std::string(name, n)});
            }))
            return false;
        std::sort(entries.begin(), entries.end());
        return true;
    }
    // The first entry of the lower-case name, or end.
    std::vector<Entry>::const_iterator firstOf(const std::string& lower) const {
        const auto at = std::lower_bound(entries.begin(), entries.end(), lower,
                                         [](const Entry& e, const std::string& key) { return e.lower < key; });
        return at != entries.end() && at->lower == lower ? at : entries.end();
    }
    bool has(const char* name, size_t n) const {
        const std::string lower = lowered(name, n);
        for (auto at = firstOf(lower); at != entries.end() && at->lower == lower; ++at)
            if (at->name.size() == n && std::memcmp(at->name.data(), name, n) == 0) return true;
        return false;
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

// The most listings a thread keeps between scopes (a level load lists a handful of folders).
constexpr size_t kKeptListings = 16;

// Listings are kept and looked up only while a scope is open on the thread.
thread_local int t_scopeDepth = 0;
thread_local ListingMemory t_listings;

// This thread's current listing of folder, read now when there is none or it is stale; null
// when the folder cannot be listed.
Listing* currentListing(const char* folder, const struct stat& folderStat) {
    Listing* listing = t_listings.find(folder);
    if (!listing) {
        listing = &t_listings.listings.emplace_back();
        listing->folder = folder;
    } else if (listing->current(folderStat)) {
        return listing;
    }
    if (!listing->read(folderStat)) {
        // Nothing kept: the next lookup tries again.
        std::vector<Listing>& kept = t_listings.listings;
        kept.erase(kept.begin() + (listing - kept.data()));
        return nullptr;
    }
    return listing;
}

} // namespace

FolderListingScope::FolderListingScope() { ++t_scopeDepth; }

FolderListingScope::~FolderListingScope() {
    if (--t_scopeDepth == 0) {
        // Only settled listings stay for the next scope: a change another program makes to a
        // folder that changed moments ago may leave its times as they were.
        std::vector<Listing>& kept = t_listings.listings;
        std::erase_if(kept, [](const Listing& l) { return !l.settled; });
        if (kept.size() > kKeptListings) kept.clear();
    }
}

uint64_t folderListingReads() { return t_listingReads; }

void noteFolderChange() { g_folderChanges.fetch_add(1, std::memory_order_acq_rel); }

bool findSpellingNoCase(const char* folder, const struct stat* folderStat, const char* name,
                        size_t n, char* best, size_t bestSize) {
    if (t_scopeDepth == 0) return scanFolder(folder, name, n, best, bestSize);
    struct stat now;
    if (!folderStat) {
        if (stat(folder, &now) != 0) return scanFolder(folder, name, n, best, bestSize);
        folderStat = &now;
    }
    const Listing* listing = currentListing(folder, *folderStat);
    if (!listing) return false;
    const auto at = listing->firstOf(lowered(name, n));
    return at != listing->entries.end() && copyName(at->name.c_str(), best, bestSize);
}

int keptListingHasName(const char* folder, const struct stat& folderStat, const char* name, size_t n) {
    if (t_scopeDepth == 0) return -1;
    const Listing* listing = currentListing(folder, folderStat);
    if (!listing) return -1;
    return listing->has(name, n) ? 1 : 0;
}

} // namespace KOT
