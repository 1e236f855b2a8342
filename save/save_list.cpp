// Scanning the save folders: each "krux.sav" read whole and checked, summarised, and the list
// sorted for display.
#include "save/save_list.h"

#include "save/storage_devices.h"
#include "kot/system/bytes.h"
#include "port/file/directory.h"
#include "port/file/file_time.h"
#include "port/file/find.h"
#include "port/file/windows_file.h"

#include <cstdio>
#include <cstring>

SaveList saveList = {};
SaveEntry currentSaveEntry = {};
SaveEntry currentSaveBackup = {};

namespace {

// What one folder of a scan gave, in the order found.
struct Found {
    SaveEntry entry;
    bool valid;
    SaveSummary summary;
    int32_t heroClasses[2];
};
Found found[kMaxListedSaves];

// The whole file is read here for the checks.
uint8_t scanImage[kSaveFileBytes + 1];

// Joins the two 32-bit halves into one 64-bit count, high half above, so the result orders as the
// full time does.
uint64_t timeOf(const WINEMU::FILETIME& t) {
    return uint64_t(t.high) << 32 | t.low;
}

// Whole seconds of local time, comparable as year, month, day, hour, minute, second.
uint64_t localSecondsKey(uint64_t fileTime) {
    WINEMU::CalendarTime c{};
    WINEMU::fileTimeToLocalTime(fileTime, &c);
    // Each multiplier exceeds its field's largest value (13 months, 32 days, 24 hours, 60 minutes
    // and seconds), so keys order like the fields read left to right; two writes in the same
    // second give equal keys and tie.
    return ((((uint64_t(c.year) * 13 + c.month) * 32 + c.day) * 24 + c.hour) * 60 + c.minute) * 60 +
           c.second;
}

// Reads the folder's "krux.sav" into the scan image and checks it; fills the file part of
// the entry (size and the folder's times).
bool checkFolderSave(Found& f) {
    char pattern[300];
    std::snprintf(pattern, sizeof pattern, "%skrux.sav", f.entry.folder.path);
    // Zeroed first so that, when the find fails, the size reads 0 and the size check below refuses
    // the folder.
    std::memset(&f.entry.file, 0, sizeof f.entry.file);
    // The find serves only to learn the file's size; its handle is closed at once.
    if (WINEMU::HANDLE* search = WINEMU::findFirstFile(pattern, &f.entry.file);
        WINEMU::isHandle(search))
        WINEMU::closeHandle(search);
    // The file's own times are replaced by the folder's, which is what display and ordering use.
    f.entry.file.creationTime = f.entry.folder.findData.creationTime;
    f.entry.file.lastAccessTime = f.entry.folder.findData.lastAccessTime;
    f.entry.file.lastWriteTime = f.entry.folder.findData.lastWriteTime;
    // A size other than exactly one save, including anything past 4 GiB (non-zero high half),
    // marks the folder damaged without opening the file.
    if (f.entry.file.sizeHigh != 0 || f.entry.file.sizeLow != uint32_t(kSaveFileBytes))
        return false;
    WINEMU::HANDLE* h = WINEMU::createFile(pattern, WINEMU::kGenericRead);
    if (!WINEMU::isHandle(h)) return false;
    // One byte more than a save is asked for, so a file that grew since the size check reads
    // kSaveFileBytes + 1 and fails the count test.
    const uint32_t got = readFileItems(scanImage, 1, sizeof scanImage, h);
    WINEMU::closeHandle(h);
    if (got != uint32_t(kSaveFileBytes) ||
        !checkSaveImage(scanImage, got, SaveCheckScope::Summary).ok())
        return false;
    readSaveSummary(scanImage, &f.summary);
    for (int32_t i = 0; i < 2; ++i)
        f.heroClasses[i] = int32_t(KOT::loadU32LE(scanImage + saveHeroClassOffset(i)));
    return true;
}

// Display order: valid saves newest first (by the folder's last write, in local time to the
// second; a tie puts the later-found first), then the damaged ones, the later-found first.
void sortFound(int32_t n, int32_t order[]) {
    // Insertion sort into order[], which holds indices into found; with at most 64 folders the
    // repeated key computation costs little.
    int32_t listed = 0;
    for (int32_t i = 0; i < n; ++i) {
        int32_t at = 0;
        if (found[i].valid) {
            const uint64_t key = localSecondsKey(saveWriteTime(found[i].entry));
            // A valid save passes only valid ones with a strictly newer key, so it lands before
            // equal keys. Example: A (valid, key 5), B (valid, 5), C (damaged), D (valid, 9) in
            // found order give [A], [B,A], [B,A,C], then [D,B,A,C].
            while (at < listed && found[order[at]].valid &&
                   localSecondsKey(saveWriteTime(found[order[at]].entry)) > key)
                ++at;
        } else {
            // A damaged save passes every valid one and lands before the damaged ones already
            // placed.
            while (at < listed && found[order[at]].valid)
                ++at;
        }
        for (int32_t k = listed; k > at; --k)
            order[k] = order[k - 1];
        order[at] = i;
        ++listed;
    }
}

} // namespace

uint32_t readFileItems(void* buffer, uint32_t count, uint32_t size, void* file) {
    auto* handle = static_cast<WINEMU::HANDLE*>(file);
    if (!WINEMU::isHandle(handle) || handle->kind != WINEMU::kHandleFile) return 0;
    auto& f = static_cast<WINEMU::WindowsFile*>(handle)->file;
    // The product is formed in 64 bits, so count times size cannot wrap.
    const uint64_t want = uint64_t(count) * size;
    // 0xFFFFFFFF is the read's failure value, so a request that large or larger is refused with 0.
    if (want > 0xFFFFFFFEu) return 0;
    const uint32_t got = f.read(buffer, uint32_t(want));
    if (got == 0xFFFFFFFFu) return 0;
    // A short read that reached the end of the file sets the emulated last error; a short read
    // elsewhere leaves it as it was.
    if (got < want && f.tell() >= int64_t(f.size))
        WINEMU::emulatedLastError = WINEMU::kErrorHandleEof;
    return got;
}

uint64_t saveWriteTime(const SaveEntry& entry) {
    return timeOf(entry.folder.findData.lastWriteTime);
}
uint64_t saveCreationTime(const SaveEntry& entry) {
    return timeOf(entry.folder.findData.creationTime);
}

void saveFolderName(const SaveEntry& entry, char (&out)[WINEMU::kContainerNameSize]) {
    // A name that cannot be narrowed gives an empty string.
    if (!WINEMU::narrowContainerName(entry.folder.displayName, out)) out[0] = 0;
}

void clearCurrentSaveEntry() {
    std::memset(&currentSaveEntry, 0, sizeof currentSaveEntry);
}
void backUpCurrentSave() {
    currentSaveBackup = currentSaveEntry;
}
void restoreCurrentSave() {
    currentSaveEntry = currentSaveBackup;
}

bool isCurrentSave(const SaveEntry& entry) {
    // With no current name (a new game) nothing matches, not even an entry whose name is empty
    // too.
    if (!currentSaveEntry.folder.displayName[0]) return false;
    // The whole name array is compared, bytes past the terminator included; a folder of the same
    // name but another creation time is not the current save.
    return std::memcmp(entry.folder.displayName, currentSaveEntry.folder.displayName,
                       sizeof entry.folder.displayName) == 0 &&
           saveCreationTime(entry) == saveCreationTime(currentSaveEntry);
}

int32_t scanSaves() {
    // Emptied first, so a device that fails to mount leaves an empty list and returns 0.
    saveList.count = 0;
    StorageDevice* device = selectedDevice;
    if (device && device->mount() != 0) {
        device->unmount();
        return 0;
    }
    int32_t n = 0, tooMany = 0;
    // "savedata" in the per-user folder first, else the installation's.
    if (KOT::isDirectory("savedata")) {
        WINEMU::SaveGameFind find;
        WINEMU::SaveGameFindData data;
        while (find.next(&data)) {
            // The 65th folder found stops the scan; only then is 1 returned.
            if (n == kMaxListedSaves) {
                tooMany = 1;
                break;
            }
            Found& f = found[n++];
            // Reset so that a damaged folder leaves its summary and hero classes zeroed.
            f = Found{};
            f.entry.folder = data;
            f.valid = checkFolderSave(f);
        }
    }
    if (device) device->unmount();
    int32_t order[kMaxListedSaves];
    sortFound(n, order);
    for (int32_t k = 0; k < n; ++k) {
        const Found& f = found[order[k]];
        saveList.entries[k] = f.entry;
        saveList.valid[k] = f.valid ? 1 : 0;
        saveList.summaries[k] = f.summary;
        saveList.heroClasses[k][0] = f.heroClasses[0];
        saveList.heroClasses[k][1] = f.heroClasses[1];
    }
    saveList.count = n;
    return tooMany;
}

void removeListedSave(int32_t index) {
    // An index outside the list does nothing.
    if (index < 0 || index >= saveList.count) return;
    // Each later row moves up one; the old last row stays in its slot past the new count.
    for (int32_t k = index; k + 1 < saveList.count; ++k) {
        saveList.entries[k] = saveList.entries[k + 1];
        saveList.valid[k] = saveList.valid[k + 1];
        saveList.summaries[k] = saveList.summaries[k + 1];
        saveList.heroClasses[k][0] = saveList.heroClasses[k + 1][0];
        saveList.heroClasses[k][1] = saveList.heroClasses[k + 1][1];
    }
    --saveList.count;
}

int32_t findListedSave(const char* folderName) {
    for (int32_t k = 0; k < saveList.count; ++k) {
        char name[WINEMU::kContainerNameSize];
        saveFolderName(saveList.entries[k], name);
        // The first row whose narrowed folder name equals the given one wins.
        if (std::strcmp(name, folderName) == 0) return k;
    }
    return -1;
}

const char* levelFamilyName(const char* levelName) {
    if (levelName)
        for (const char* family : kLevelFamilies)
            if (std::strstr(levelName, family)) return family;
    return kUnknownLevelFamily;
}
