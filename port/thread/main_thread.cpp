#include "port/thread/main_thread.h"

#include "kot/system/assert.h"
#include "port/mem/heap.h"

#include <new>

MainThread* MainThread::s_pInstance = nullptr;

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
    KOT_ASSERT_TEXT(!MainThread::s_pInstance, "!s_pInstance");
    void* block = memAlloc(sizeof(MainThread), "SINGLETON");
    MainThread* instance = block != nullptr ? new (block) MainThread() : nullptr;
    MainThread::s_pInstance = instance;
    KOT_ASSERT_TEXT(MainThread::s_pInstance, "s_pInstance");
    KOT::addToThreadList(instance);
    return instance;
}
