/*
 * Builds the record for the thread that runs start-up; it holds the calling-thread marker rather
 * than a native handle it owns, and it is linked into the thread list.
 */
#include "port/thread/main_thread.h"

MainThread::MainThread() : KOT::Thread(0, "MainThread") {
    nativeHandle = KOT::kCurrentThreadHandle;
    threadId = KOT::currentThreadId();
}

MainThread::~MainThread() {
    if (s_pInstance == this) s_pInstance = nullptr;
    nativeHandle = KOT::kNoNativeHandle;
    threadId = -1;
}

MainThread* createMainThread() {
    MainThread::create();
    MainThread* instance = MainThread::instance(); // reports a failed allocation
    KOT::addToThreadList(instance);
    return instance;
}
