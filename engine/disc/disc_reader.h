#pragma once
// The disc reader: the game's one path to its data files. One file open at a time, at most
// one read outstanding, completion signalled through one shared event and seen only in
// pollDisc. Reads here are synchronous underneath; the event is signalled at once and the
// completion still happens in pollDisc. A read error is final: it ends in the disk error
// screen. Main thread only, but for discErrorPending.
#include "port/file/console_path.h"
#include "port/file/windows_file.h"
#include "port/winemu/windows_sync.h"

#include <atomic>
#include <cstdint>

inline constexpr int32_t kDiscSectorSize = 2048;

inline constexpr uint8_t kReadIdle = 0;
inline constexpr uint8_t kReadBusy = 1;        // busy without a read
inline constexpr uint8_t kReadOutstanding = 2; // a read waits for pollDisc

extern WINEMU::HANDLE* currentDiscFile; // the one open file (also the shared open file)
extern char currentDiscName[KOT::kMaxPath];
extern int32_t currentDiscSize;
extern uint8_t readState;
extern WINEMU::OVERLAPPED discReadOffset;
extern uint8_t archiveOpen;   // an archive is being read sequentially
extern uint8_t archiveReopen; // another open closed it; the next sequential read reopens it
extern char archiveName[KOT::kMaxPath];
extern int32_t archivePosition; // -1 before any archive was opened
// A lump file being read whole (loadLumpFile), completed by pollDisc.
extern uint8_t* pendingLump;
extern uint8_t pendingLumpDone;
extern int32_t pendingLumpSize;
extern char pendingLumpName[48];
// Run by every pollDisc once the read state is up to date: the lump manager sets it when it
// starts a lump file read, to complete the lump that arrived. Null: nothing to complete.
extern void (*discReadCompletion)();
// A read error while the loading screen owns the display (read by the loading-screen thread).
extern std::atomic<uint8_t> discErrorPending;
// The last read error's message.
extern char discErrorMessage[320];
// Set while the disk error screen stands for a read error: nothing more is read from then on
// (the screen's own font or frame lump may be the damaged one, and a read of it would fail
// again inside the screen).
extern std::atomic<uint8_t> discErrorScreenUp;

// Names come from data (level, sub-lump and conversation names): false for anything that
// could leave the data folder or name a device (empty, too long, a control character or ':',
// a ".." component). Mapping then refuses absolute forms.
bool acceptableDataName(const char* name);

// Makes the read event (the game main does this once; the reader makes it on first use too).
void initDiscReader();
// Closes the open file and forgets every read (level teardown and tests).
void resetDiscReader();

// Closes the current file and opens `name`: names beginning with '.' or '/' are host paths
// ("d:\%s"), all others "d:\res\%s". Names with a ".." component, a ':', a control character
// or an absolute form fail like missing files. Returns the handle or kInvalidHandle.
WINEMU::HANDLE* openDiscFile(const char* name);
// Starts reading `size` bytes (the whole file when 0) rounded up to 2048 at `offset` into
// `buffer` (which must hold the rounded size); `doneByte` is cleared now and set to 1 by the
// pollDisc that completes the read. Returns 0, -1 when the file cannot be opened (the done
// byte untouched), or -2 after a read error.
int32_t readDiscAsync(const char* name, void* buffer, uint8_t* doneByte, int32_t size,
                      int32_t offset);
// The same read from the file openDiscFile left open (-1 when none is), for a caller that has
// just opened it to learn its size: the file is not opened a second time.
int32_t readOpenDiscFileAsync(void* buffer, uint8_t* doneByte, int32_t size, int32_t offset);
// Reads the next `size` bytes of the archive being read, reopening it at its position when
// another open closed it. False after a read error (no archive, a failed reopen or read).
bool continueDiscRead(void* buffer, int32_t size);
// Completes a finished read (block: wait for it) and fixes up a lump file that arrived.
void pollDisc(int32_t block);
// 1 while a read is outstanding or an archive is being read.
int32_t discBusy();
// Waits until no read is outstanding.
void waitForDiscIdle();
// Waits until no read is outstanding, then takes the open file away from a sequential archive
// read (the archive's next read reopens it at its position); for every other open.
void claimDiscFile();
// Reads n bytes from the shared open file: n when all came, else the file's position (last
// error 38 when that is its end).
int32_t readSharedFile(void* buffer, int32_t n);

// The read-error path: reports `message`, then shows the disk error screen (or, while the
// loading screen is up, sets discErrorPending and waits forever). Callers continue safely
// when the hooks return.
void discReadError(const char* message);
