/*
 * Counts every disk-changing call by kind and makes one chosen call fault. setFileFault and
 * clearFileFault zero all counts. proceed raises the count before comparing, so nth 1 is the very
 * next call, and the fault fires once because later counts pass faultAt.
 */
#include "port/file/fault_seam.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KOT {

namespace {

constexpr int kKinds = int(FileOp::Count);

int32_t counts[kKinds] = {};
// FileOp::Count means no fault is set, because no real operation ever equals it.
FileOp faultOp = FileOp::Count;
int32_t faultAt = 0;
FaultAction faultAction = FaultAction::Fail;

// Counts the call; false when it is the one to fail.
bool proceed(FileOp op) {
    const int32_t n = ++counts[int(op)];
    if (op != faultOp || n != faultAt) return true;
    // _exit ends the process without running exit handlers or flushing stdio, so the disk stays as
    // it was just before the call.
    if (faultAction == FaultAction::Exit) _exit(kFaultExitStatus);
    errno = faultAction == FaultAction::NoSpace ? ENOSPC : EIO;
    return false;
}

void restartCounts() {
    for (int32_t& c : counts)
        c = 0;
}

} // namespace

void setFileFault(FileOp op, int32_t nth, FaultAction action) {
    restartCounts();
    faultOp = op;
    faultAt = nth;
    faultAction = action;
}

void clearFileFault() {
    restartCounts();
    faultOp = FileOp::Count;
    faultAt = 0;
}

int32_t fileOpCount(FileOp op) {
    return op < FileOp::Count ? counts[int(op)] : 0;
}

int faultOpen(const char* path, int flags, mode_t mode) {
    // Opens without O_CREAT are neither counted nor faulted.
    if ((flags & O_CREAT) && !proceed(FileOp::Create)) return -1;
    return ::open(path, flags, mode);
}

int faultMkdir(const char* path, mode_t mode) {
    return proceed(FileOp::Create) ? ::mkdir(path, mode) : -1;
}

ssize_t faultWrite(int fd, const void* data, size_t count) {
    return proceed(FileOp::Write) ? ::write(fd, data, count) : -1;
}

int faultFsync(int fd) {
    return proceed(FileOp::Sync) ? ::fsync(fd) : -1;
}

int faultRename(const char* from, const char* to) {
    return proceed(FileOp::Rename) ? ::rename(from, to) : -1;
}

int faultUnlink(const char* path) {
    return proceed(FileOp::Unlink) ? ::unlink(path) : -1;
}

int faultUnlinkAt(int dirFd, const char* name) {
    return proceed(FileOp::Unlink) ? ::unlinkat(dirFd, name, 0) : -1;
}

int faultRmdir(const char* path) {
    return proceed(FileOp::Rmdir) ? ::rmdir(path) : -1;
}

} // namespace KOT
