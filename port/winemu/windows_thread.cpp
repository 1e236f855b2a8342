#include "port/winemu/windows_thread.h"

#include <cerrno>
#include <cstdlib>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <time.h>

namespace WINEMU {
namespace {

// The shared start event: auto-reset, not signalled, made before the main routine.
KOT::NativeHandle g_startEvent = KOT::kNoNativeHandle;

void closeStartEvent() { KOT::closeNativeHandle(&g_startEvent); }

KOT::NativeHandle makeStartEvent() {
    KOT::NativeHandle event = KOT::createNativeEvent();
    if (event == nullptr) return KOT::kNoNativeHandle;
    std::atexit(closeStartEvent);
    return event;
}
const bool g_startEventMade = (g_startEvent = makeStartEvent()) != KOT::kNoNativeHandle;

// The start event is shared, so two creators at once could take each other's signal.
pthread_mutex_t g_createLock = PTHREAD_MUTEX_INITIALIZER;

} // namespace

WindowsThread::WindowsThread(uint32_t stackSize_, ThreadRoutine routine_, void* argument_)
    : HANDLE(kHandleThread), KOT::Thread(stackSize_, nullptr), routine(routine_),
      argument(argument_) {}

WindowsThread::~WindowsThread() = default;

uint32_t WindowsThread::run() {
    const ThreadRoutine r = routine;
    void* const a = argument;
    KOT::setNativeEvent(g_startEvent);
    return r(a);
}

WindowsThread* createThread(void* /*security*/, uint32_t stackSize, ThreadRoutine routine,
                            void* argument) {
    auto* thread = new (std::nothrow) WindowsThread(stackSize, routine, argument);
    if (thread == nullptr) return nullptr;
    pthread_mutex_lock(&g_createLock);
    KOT::addToThreadList(thread);
    thread->nativeHandle = KOT::startNativeThread(thread, stackSize);
    if (thread->nativeHandle == nullptr) {
        pthread_mutex_unlock(&g_createLock);
        delete thread; // leaves the list again; there is no native handle to close
        return nullptr;
    }
    KOT::waitNativeEvent(g_startEvent);
    pthread_mutex_unlock(&g_createLock);
    return thread;
}

void Sleep(uint32_t milliseconds) {
    timespec left{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

bool runAsBackgroundThread() {
    sched_param param{};
    param.sched_priority = 0;
    return pthread_setschedparam(pthread_self(), SCHED_BATCH, &param) == 0;
}

} // namespace WINEMU
