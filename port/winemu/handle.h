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

} // namespace WINEMU
