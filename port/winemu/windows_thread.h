#pragma once
// Console-style threads: a thread handle that is also a thread record.
#include "port/thread/thread.h"
#include "port/winemu/handle.h"

#include <cstdint>

namespace WINEMU {

using ThreadRoutine = uint32_t (*)(void* argument);

class WindowsThread final : public HANDLE, public KOT::Thread {
public:
    WindowsThread(uint32_t stackSize, ThreadRoutine routine, void* argument);
    // Leaves the thread list and closes the native handle; the thread itself runs on.
    ~WindowsThread() override;

    // Signals the start event, then runs the routine. Nothing of the record is read after the
    // signal: the creator may destroy it from then on.
    uint32_t run() override;

    ThreadRoutine routine;
    void* argument;
};

// Makes a thread record, lists it and starts its thread; returns once the new thread has
// signalled the shared start event (so its thread id is set). The first argument is ignored;
// a stack size of 0 means the platform default. Null when the record cannot be allocated or
// the thread cannot be started (then nothing waits and nothing stays listed).
WindowsThread* createThread(void* security, uint32_t stackSize, ThreadRoutine routine,
                            void* argument);

// Console-style sleep.
void Sleep(uint32_t milliseconds);

// For a helper thread that another thread wakes in the middle of its work: the calling
// thread keeps the normal priority and its share of the processors, but its wake-ups no
// longer preempt a running thread (Linux's batch policy), so waking it does not take the
// waker's processor away. False when the platform refuses (the thread runs on as it was).
bool runAsBackgroundThread();

} // namespace WINEMU
