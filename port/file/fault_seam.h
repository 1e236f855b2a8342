#pragma once
// The file layer's own calls that change the disk (create, write, fsync, rename, unlink,
// rmdir) go through these wrappers, so a test can make the k-th call of a kind fail, or end
// the process (_exit) just before it, and check what the disk is left with. With no fault
// set they are the plain system calls.
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace KOT {

enum class FileOp : int32_t { Create, Write, Sync, Rename, Unlink, Rmdir, Count };

enum class FaultAction : int32_t {
    Fail, // the call fails without doing anything (errno EIO)
    Exit, // the process ends with _exit(kFaultExitStatus) instead of the call
    NoSpace, // the call fails without doing anything as on a full disk (errno ENOSPC)
};
inline constexpr int kFaultExitStatus = 86;

// From now on the nth call (1 = the next) of that kind faults; the counts start again.
void setFileFault(FileOp op, int32_t nth, FaultAction action);
void clearFileFault();
// Calls of that kind made since the counts were last started (fault set or cleared).
int32_t fileOpCount(FileOp op);

// open() that may create a file (O_CREAT): counted as Create.
int faultOpen(const char* path, int flags, mode_t mode);
// mkdir(): counted as Create.
int faultMkdir(const char* path, mode_t mode);
ssize_t faultWrite(int fd, const void* data, size_t count);
int faultFsync(int fd);
int faultRename(const char* from, const char* to);
int faultUnlink(const char* path);
int faultUnlinkAt(int dirFd, const char* name);
int faultRmdir(const char* path);

} // namespace KOT
