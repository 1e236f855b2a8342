/*
 * Runs every data read through one emulated file handle and one event. readDiscAsync and
 * readOpenDiscFileAsync issue a read whose done byte a later pollDisc sets. continueDiscRead reads
 * an archive in sequence and reopens it at archivePosition when claimDiscFile has let another open
 * take the handle. issueRead reads at once and signals the event, so readState only goes from
 * kReadOutstanding back to kReadIdle in pollDisc. Every failure ends in discReadError, which
 * raises the disk error screen at most once at a time.
 */
#include "engine/disc/disc_reader.h"

#include "engine/block_heap.h"
#include "engine/engine_hooks.h"
#include "engine/engine_state.h"
#include "port/winemu/handle.h"

#include <cstdio>
#include <cstring>

WINEMU::HANDLE* currentDiscFile = WINEMU::kInvalidHandle;
char currentDiscName[KOT::kMaxPath];
int32_t currentDiscSize = 0;
uint8_t readState = kReadIdle;
WINEMU::OVERLAPPED discReadOffset;
uint8_t archiveOpen = 0;
uint8_t archiveReopen = 0;
char archiveName[KOT::kMaxPath];
int32_t archivePosition = -1;
uint8_t* pendingLump = nullptr;
uint8_t pendingLumpDone = 0;
int32_t pendingLumpSize = 0;
char pendingLumpName[48];
void (*discReadCompletion)() = nullptr;
std::atomic<uint8_t> discErrorPending{0};
std::atomic<uint8_t> discErrorScreenUp{0};
char discErrorMessage[320];

namespace {

// In a failure report this code is shown as 0.
constexpr int32_t kErrorIoPending = 997;
// The done byte for continueDiscRead, which waits for its own read, so no caller reads it.
uint8_t sequentialDone = 0;
uint8_t* readDoneByte = nullptr;
WINEMU::WindowsEvent* discReadEvent = nullptr;

// Rounds up to a whole sector: 3000 gives 4096, 2048 stays 2048 and 0 stays 0.
int64_t roundToSector(int64_t v) {
    return (v + kDiscSectorSize - 1) / kDiscSectorSize * kDiscSectorSize;
}

} // namespace

bool acceptableDataName(const char* name) {
    if (!name || !*name) return false;
    size_t n = strnlen(name, KOT::kMaxPath);
    if (n >= KOT::kMaxPath - 8) return false; // room for "d:\res\"
    size_t start = 0;
    // Running on to i == n treats the end of the name as one more separator, so the last component
    // is checked too. Example: "maps/../x" fails at the second '/', where the component from index
    // 5 is exactly "..". Names such as "a..b" or "..." pass.
    for (size_t i = 0; i <= n; ++i) {
        char c = name[i];
        if (i < n && (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == ':'))
            return false;
        if (i == n || c == '/' || c == '\\') {
            if (i - start == 2 && name[start] == '.' && name[start + 1] == '.') return false;
            start = i + 1;
        }
    }
    return true;
}

namespace {

WINEMU::WindowsFile* discFile() {
    // Null for a closed handle or one of another kind, so the readers fail instead of using it.
    if (!WINEMU::isHandle(currentDiscFile) || currentDiscFile->kind != WINEMU::kHandleFile)
        return nullptr;
    return static_cast<WINEMU::WindowsFile*>(currentDiscFile);
}

void closeDiscFile() {
    WINEMU::closeHandle(currentDiscFile);
    currentDiscFile = WINEMU::kInvalidHandle;
}

// Issues one read at the offset; on success the event is signalled (no read stays pending
// on this platform, so every failure is a read error).
bool issueRead(void* buffer, int64_t count, int64_t offset, uint8_t* doneByte) {
    // Makes the event on first use, so a read that comes before the game main's initDiscReader is
    // still signalled.
    initDiscReader();
    discReadOffset = WINEMU::OVERLAPPED{};
    discReadOffset.offset = static_cast<uint32_t>(offset);
    uint32_t got = 0;
    int32_t ok = WINEMU::readFile(currentDiscFile, buffer, static_cast<uint32_t>(count), &got,
                                  &discReadOffset);
    int32_t error = WINEMU::emulatedLastError;
    // End-of-file counts as success, because a read rounded up to a whole sector can run past the
    // end of the file.
    if (ok && (error == 0 || error == WINEMU::kErrorHandleEof)) {
        readDoneByte = doneByte;
        readState = kReadOutstanding;
        if (discReadEvent) discReadEvent->set();
        return true;
    }
    char message[sizeof discErrorMessage];
    std::snprintf(message, sizeof message, "read error in \"%s\" at byte %lld (error %d)",
                  currentDiscName, static_cast<long long>(offset),
                  error == kErrorIoPending ? 0 : error);
    discReadError(message);
    return false;
}

} // namespace

void initDiscReader() {
    if (!discReadEvent) discReadEvent = WINEMU::createEvent();
}

void resetDiscReader() {
    closeDiscFile();
    currentDiscName[0] = 0;
    currentDiscSize = 0;
    readState = kReadIdle;
    readDoneByte = nullptr;
    archiveOpen = archiveReopen = 0;
    archiveName[0] = 0;
    archivePosition = -1;
    discErrorPending = 0;
    discErrorScreenUp = 0;
    discErrorMessage[0] = 0;
    // A lump still being read lives in the block heap and is given back along with the rest of the
    // reader's state.
    if (pendingLump) heapFree(pendingLump);
    pendingLump = nullptr;
    pendingLumpDone = 0;
    if (discReadEvent) WINEMU::waitHandle(discReadEvent, 0); // drop a stale signal
}

WINEMU::HANDLE* openDiscFile(const char* name) {
    // Closing first means a refused or missing name leaves no file open.
    closeDiscFile();
    if (!acceptableDataName(name)) return WINEMU::kInvalidHandle;
    char path[KOT::kMaxPath];
    bool host = name[0] == '.' || name[0] == '/';
    std::snprintf(path, sizeof path, host ? "d:\\%s" : "d:\\res\\%s", name);
    WINEMU::HANDLE* h = WINEMU::createFile(path, WINEMU::kGenericRead);
    if (!WINEMU::isHandle(h)) return WINEMU::kInvalidHandle;
    currentDiscFile = h;
    std::snprintf(currentDiscName, sizeof currentDiscName, "%s", name);
    uint64_t size = static_cast<WINEMU::WindowsFile*>(h)->file.size;
    currentDiscSize = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(size);
    return h;
}

int32_t readDiscAsync(const char* name, void* buffer, uint8_t* doneByte, int32_t size,
                      int32_t offset) {
    // Waits for any outstanding read and takes the handle away from an archive read before this
    // open replaces it.
    claimDiscFile();
    if (!WINEMU::isHandle(openDiscFile(name))) return -1;
    return readOpenDiscFileAsync(buffer, doneByte, size, offset);
}

int32_t readOpenDiscFileAsync(void* buffer, uint8_t* doneByte, int32_t size, int32_t offset) {
    if (!discFile()) return -1;
    // Cleared before the checks, so a caller polling it after a -2 sees 0.
    if (doneByte) *doneByte = 0;
    if (size < 0 || offset < 0) {
        discReadError("read request with a negative size or offset");
        return -2;
    }
    // Size 0 reads the whole file: a 5000-byte file gives a 6144-byte read.
    int64_t count = roundToSector(size != 0 ? size : currentDiscSize);
    return issueRead(buffer, count, offset, doneByte) ? 0 : -2;
}

bool continueDiscRead(void* buffer, int32_t size) {
    // Any other open in between closed the archive, marked or not.
    if (archiveOpen && std::strcmp(currentDiscName, archiveName) != 0) archiveReopen = 1;
    if (archiveReopen && archivePosition >= 0) {
        archiveReopen = 0;
        if (!WINEMU::isHandle(openDiscFile(archiveName))) {
            char message[sizeof discErrorMessage];
            std::snprintf(message, sizeof message, "cannot reopen archive \"%s\"", archiveName);
            discReadError(message);
            return false;
        }
        archiveOpen = 1;
    }
    if (!archiveOpen || !discFile() || size < 0) {
        discReadError("sequential read with no archive open");
        return false;
    }
    // A sequential read is not rounded to a sector, and the position moves on only once the read
    // has been issued.
    if (!issueRead(buffer, size, archivePosition, &sequentialDone)) return false;
    archivePosition += size;
    // Blocks until pollDisc completes the read, so the data is in the buffer when this returns.
    while (readState != kReadIdle)
        pollDisc(1);
    return true;
}

void pollDisc(int32_t block) {
    if (readState == kReadOutstanding) {
        // Any result other than a timeout completes the read, whether or not the call blocked.
        uint32_t r = WINEMU::waitHandle(discReadEvent, block ? 0xFFFFFFFFu : 0);
        if (r != WINEMU::kWaitTimeout) {
            readState = kReadIdle;
            if (readDoneByte) *readDoneByte = 1;
        }
    }
    // Runs on every poll, even when no read was outstanding.
    if (discReadCompletion) discReadCompletion();
}

int32_t discBusy() { return readState != kReadIdle || archiveOpen ? 1 : 0; }

void waitForDiscIdle() {
    while (readState != kReadIdle)
        pollDisc(1);
}

void claimDiscFile() {
    waitForDiscIdle();
    if (archiveOpen) {
        archiveOpen = 0;
        archiveReopen = 1;
    }
}

int32_t readSharedFile(void* buffer, int32_t n) {
    WINEMU::emulatedLastError = 0;
    WINEMU::WindowsFile* f = discFile();
    if (!f || n < 0) return 0;
    uint32_t got = f->file.read(buffer, static_cast<uint32_t>(n));
    if (got == static_cast<uint32_t>(n)) return n;
    int64_t position = f->file.tell();
    // The end-of-file error is set only when the position has reached the file's size.
    if (position >= 0 && static_cast<uint64_t>(position) == f->file.size)
        WINEMU::emulatedLastError = WINEMU::kErrorHandleEof;
    // A short read returns the position after it, not the number of bytes read.
    return static_cast<int32_t>(position);
}

void discReadError(const char* message) {
    // A read that fails while the screen stands (it reads nothing, but a caller may still ask)
    // neither stacks a second screen nor repeats the report every frame.
    if (discErrorScreenUp.exchange(1) != 0) return;
    std::snprintf(discErrorMessage, sizeof discErrorMessage, "%s", message ? message : "");
    std::fprintf(stderr, "krux: disc read error: %s\n", discErrorMessage);
    if (!loadingScreenActive) {
        engineHooks.runDiskErrorScreen();
    } else {
        // The loading-screen thread shows the error at the end of its frame.
        discErrorPending = 1;
        engineHooks.waitAfterDiscError();
    }
    // Only a test's hooks come back here.
    discErrorScreenUp = 0;
}
