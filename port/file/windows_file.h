#pragma once
// The console's CreateFile/ReadFile calls over KOT::File.
#include "port/file/file.h"
#include "port/winemu/handle.h"

#include <cstddef>
#include <cstdint>

namespace WINEMU {

constexpr uint32_t kGenericRead = 0x80000000u;
constexpr uint32_t kGenericWrite = 0x40000000u;
constexpr int32_t kErrorInvalidHandle = 6;
constexpr int32_t kErrorHandleEof = 38;

// Kind 0: closing (deleting) the handle closes the file first.
struct WindowsFile : HANDLE {
    WindowsFile() : HANDLE(kHandleFile) {}
    KOT::File file;
};

// The console's overlapped record: the read position is the 32-bit word at offset 16, the
// number of bytes read goes to the first 64-bit word.
struct OVERLAPPED {
    uint64_t internal;
    uint64_t internalHigh;
    uint32_t offset;
    uint32_t offsetHigh;
    void* event;
};
static_assert(offsetof(OVERLAPPED, offset) == 16);

// Last error of the emulated reads: 0 after a good read, 38 at end of file. One per thread,
// so a read on another thread cannot change what the reader sees.
extern thread_local int32_t emulatedLastError;

// Maps the console path and opens it: access with the write bit selects mode 1, any other
// mode 0. Only the path and access are used. Returns the handle or kInvalidHandle.
HANDLE* createFile(const char* path, uint32_t access, uint32_t share = 0, void* security = nullptr,
                   uint32_t creation = 0, uint32_t flags = 0, void* templateFile = nullptr);

// Reads count bytes at the overlapped offset when one is given, else at the file position.
// Returns 1 on a full read or a short read that reached the end of file (last error 38), 0
// otherwise (an offset at or past the end: 0 with last error 38).
int32_t readFile(HANDLE* handle, void* buffer, uint32_t count, uint32_t* bytesRead,
                 OVERLAPPED* overlapped);

} // namespace WINEMU
