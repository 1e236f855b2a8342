#pragma once
// Native kernel objects under the console handles: auto-reset events (mutex + condition
// variable) and threads. A native handle is a pointer to one of them, or a marker value.
#include <cstdint>

namespace KOT {

class NativeObject {
public:
    NativeObject() = default;
    NativeObject(const NativeObject&) = delete;
    NativeObject& operator=(const NativeObject&) = delete;
    // Gives up the holder's reference; the default frees the object at once.
    virtual void close();

protected:
    virtual ~NativeObject() = default;
};

using NativeHandle = NativeObject*;

// "No handle" (a thread record that has no native thread).
inline NativeHandle const kNoNativeHandle = reinterpret_cast<NativeHandle>(~uintptr_t(0));
// Stands for the calling thread; closing it does nothing.
inline NativeHandle const kCurrentThreadHandle = reinterpret_cast<NativeHandle>(~uintptr_t(1));

// True for a pointer to a live native object (not null, not one of the markers).
bool isNativeHandle(NativeHandle handle);

// An auto-reset event, initially not signalled; null when it cannot be made.
NativeHandle createNativeEvent();
// Signals the event: one waiter is released and the signal is consumed, or the event stays
// signalled until the next wait.
void setNativeEvent(NativeHandle event);
// Waits without time-out until the event is signalled and consumes the signal.
void waitNativeEvent(NativeHandle event);
// Consumes the signal when the event is signalled; false (and no change) otherwise.
bool tryWaitNativeEvent(NativeHandle event);
// 1 when the event is signalled (it stays signalled), else 0.
int peekEvent(NativeHandle event);
// Threads blocked in a wait on the event right now.
int nativeEventWaiters(NativeHandle event);

// Closes the native handle held in the field and leaves "no handle" there. Null, "no handle"
// and the calling-thread marker are left alone.
void closeNativeHandle(NativeHandle* field);

// The kernel id of the calling thread.
int32_t currentThreadId();

} // namespace KOT
