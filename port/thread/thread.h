#pragma once
// The port's thread records. Every record sits in one process-wide list so that any code can
// find the record of the thread it runs on; one lock guards every add, remove and walk.
#include "kot/templates/linkedlist.h"
#include "port/thread/native.h"

#include <atomic>
#include <cstdint>
#include <pthread.h>

namespace KOT {

// The thread list's node.
class ThreadPF : public LinkedList<ThreadPF>::Node {};

class Thread : public ThreadPF {
public:
    Thread(uint32_t stackSize, const char* name);
    // Leaves the thread list and closes the native handle; a running thread is not stopped.
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    virtual uint32_t run() = 0;

    NativeHandle nativeHandle = kNoNativeHandle;
    // -1 while the thread is not running.
    std::atomic<int32_t> threadId{-1};
    uint32_t stackSize;
    const char* name;
};

// Appends the record to the thread list; a record already listed is not added again.
void addToThreadList(Thread* record);
// Takes the record out of the thread list; a record that is not listed changes nothing.
void removeFromThreadList(Thread* record);
// Records in the thread list right now.
int threadListCount();

// The record of the calling thread, or null for a thread that has none.
Thread* currentThread();

// Starts a detached native thread that stores its id in the record, runs it and stores -1
// again when run returns (unless the record was destroyed meanwhile). Returns the native
// thread handle, or null when the thread could not be started.
NativeHandle startNativeThread(Thread* record, uint32_t stackSize);
// Waits without time-out until the native thread's run has returned.
void waitNativeThread(NativeHandle thread);

// How native threads are created (pthread_create by default); returns the previous function.
// Lets a test make thread creation fail.
using ThreadCreateFunction = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
ThreadCreateFunction setThreadCreateFunction(ThreadCreateFunction create);

} // namespace KOT
