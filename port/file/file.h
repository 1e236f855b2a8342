#pragma once
// The port's file object over a native file descriptor, with the per-user folder first lookup.
#include <cstdint>

namespace KOT {

enum FileMode : int32_t {
    kFileRead = 0,     // open existing, read
    kFileWrite = 1,    // create always (truncate), write
    kFileWriteNew = 2, // create new (fails when the file exists), write
};

// One row per mode, in the console's access/sharing/creation/attribute words.
struct FileModeRow {
    uint32_t access;
    uint32_t sharing;
    uint32_t creation;
    uint32_t attributes;
};
extern const FileModeRow kFileModeTable[3];

struct FilePF {
    int nativeHandle = -1; // -1 when closed
    uint64_t size = 0;     // taken at open
};

class File : public FilePF {
  public:
    File() = default;
    ~File() { release(); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Looks for name in the per-user folder, then relative to the working directory (for
    // reads a missing name is also looked up ignoring case). Writes never fall back to the
    // working directory when the per-user file exists. name must pass isSafeDataPath.
    // Returns 1 with the handle and size stored, else 0 with size 0.
    int32_t open(const char* name, int32_t mode);
    // The number of bytes read (fewer at end of file), or 0xFFFFFFFF on failure.
    uint32_t read(void* buffer, uint32_t count);
    // origin 0 start, 1 current, 2 end; other origins do nothing. Always 1.
    int32_t seek(int32_t offset, int32_t origin);
    // 1 when an open handle was closed cleanly, 0 when nothing was open or closing failed.
    int32_t close();
    void release();
    // Current position from the start, -1 when closed.
    int64_t tell() const;
    bool isOpen() const { return nativeHandle != -1; }
};

// In-memory packs: none is ever mounted, so every lookup misses (size left untouched).
const void* findInPacks(const char* path, uint32_t* size);

} // namespace KOT
