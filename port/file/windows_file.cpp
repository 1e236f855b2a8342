/*
 * Emulates the console's file handle calls. createFile maps the console path and opens a KOT::File
 * inside a heap-allocated handle, and readFile reads through that handle and sets a per-thread
 * last error.
 */
#include "port/file/windows_file.h"

#include "port/file/console_path.h"

#include <new>
#include <unistd.h>

namespace WINEMU {

thread_local int32_t emulatedLastError = 0;

HANDLE* createFile(const char* path, uint32_t access, uint32_t, void*, uint32_t, uint32_t, void*) {
    char mapped[KOT::kMappedPathSize];
    if (!KOT::mapConsolePath(path, mapped, sizeof mapped)) return kInvalidHandle;
    const int32_t mode = (access & kGenericWrite) ? KOT::kFileWrite : KOT::kFileRead;
    auto* handle = new (std::nothrow) WindowsFile;
    if (!handle) return kInvalidHandle;
    if (!handle->file.open(mapped, mode)) {
        delete handle;
        return kInvalidHandle;
    }
    return handle;
}

int32_t readFile(HANDLE* handle, void* buffer, uint32_t count, uint32_t* bytesRead,
                 OVERLAPPED* overlapped) {
    // Cleared first, so a successful read leaves no earlier error behind.
    emulatedLastError = 0;
    if (!isHandle(handle) || handle->kind != kHandleFile) {
        emulatedLastError = kErrorInvalidHandle;
        return 0;
    }
    KOT::File& file = static_cast<WindowsFile*>(handle)->file;
    if (overlapped) {
        // An offset at or past the size reads nothing and sets the end-of-file error.
        if (overlapped->offset >= file.size) {
            emulatedLastError = kErrorHandleEof;
            return 0;
        }
        // The whole unsigned 32-bit offset counts (KOT::File::seek takes a signed one).
        lseek(file.nativeHandle, off_t(overlapped->offset), SEEK_SET);
    }
    uint32_t got = file.read(buffer, count);
    // A failed platform read reports no bytes, never the failure marker as a count.
    const uint32_t reported = got == 0xFFFFFFFFu ? 0 : got;
    if (bytesRead) *bytesRead = reported;
    if (overlapped) overlapped->internal = reported;
    if (got == 0xFFFFFFFFu) return 0;
    // A short read that ends exactly at the file size counts as success: with size 100, offset 90
    // and count 20, 10 bytes come back, tell is 100, and 1 is returned with last error 38.
    if (got < count && file.tell() == int64_t(file.size)) {
        emulatedLastError = kErrorHandleEof;
        return 1;
    }
    return got == count ? 1 : 0;
}

} // namespace WINEMU
