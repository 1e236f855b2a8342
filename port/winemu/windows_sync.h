#pragma once
// Console-style event and mutex handles.
#include "port/thread/critical_section.h"
#include "port/thread/native.h"
#include "port/winemu/handle.h"

namespace WINEMU {

// An auto-reset event, initially not signalled.
class WindowsEvent final : public HANDLE {
public:
    WindowsEvent();
    // Closes the native event.
    ~WindowsEvent() override;

    void set() { KOT::setNativeEvent(nativeEvent); }

    KOT::NativeHandle nativeEvent;
};

// A critical section behind a handle: the holder may enter it again.
class WindowsMutex final : public HANDLE {
public:
    WindowsMutex() : HANDLE(kHandleMutex) {}

    void release() { section.leave(); }

    KOT::CriticalSection section;
};

// Allocated from the main heap ("unnamed_allocation"); null when that fails.
WindowsEvent* createEvent();
WindowsMutex* createMutex();

} // namespace WINEMU
