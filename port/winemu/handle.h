#pragma once
// Console-style kernel handles: one small class family over POSIX threads, events and files.
#include <cstdint>

namespace WINEMU {

enum HandleKind : int32_t {
    kHandleFile = 0,
    kHandleThread = 1,
    kHandleEvent = 2,
    kHandleMutex = 3,
    kHandleFind = 4,
};

struct HANDLE {
    explicit HANDLE(int32_t k) : kind(k) {}
    virtual ~HANDLE() = default;
    HANDLE(const HANDLE&) = delete;
    HANDLE& operator=(const HANDLE&) = delete;
    int32_t kind;
};

// The value the console calls return for a failed open or search.
inline HANDLE* const kInvalidHandle = reinterpret_cast<HANDLE*>(~uintptr_t(0));

inline bool isHandle(const HANDLE* h) { return h != nullptr && h != kInvalidHandle; }

// Closes a kernel handle: null and the invalid value are ignored (result 0); otherwise the
// handle's destructor runs (a file handle's destructor closes its file first), the object is
// freed and the result is 1.
int32_t closeHandle(HANDLE* handle);

// Results of waitHandle.
constexpr uint32_t kWaitObject0 = 0;
constexpr uint32_t kWaitTimeout = 258;
constexpr uint32_t kWaitFailed = 0xFFFFFFFFu; // not a handle

// Waits on a handle. Thread: until its routine has returned. Event: timeout 0 polls (258 when
// not signalled, which leaves it so); any other timeout waits without limit; a signal that
// ends the wait is consumed. Mutex: enters its critical section. Other kinds: 0 at once.
uint32_t waitHandle(HANDLE* handle, uint32_t timeout);

} // namespace WINEMU
