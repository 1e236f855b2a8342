/*
 * Checks the Windows-style waits built on native events. An event is a single signal that one wait
 * takes away: setting it twice still frees only one wait, and each set frees one waiter. A mutex
 * can be taken again by the thread that holds it, and other threads get it only after as many
 * releases as takes. waitHandle returns at once for other handle kinds and fails for null or
 * invalid handles, and closeHandle runs the handle's own destructor. The helpers run waits and
 * mutex probes on threads made by createThread and spin until the native event counts its waiters,
 * so a set never lands before a wait has started.
 */
#include "port/winemu/windows_sync.h"
#include "port/winemu/windows_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace WINEMU;

namespace {

// The all-ones timeout means waiting without a limit.
constexpr uint32_t kInfinite = 0xFFFFFFFFu;

struct Waiter {
    WindowsEvent* event = nullptr;
    uint32_t timeout = kInfinite;
    // 0xDEAD marks a wait that has not returned yet; none of the results the tests expect takes
    // that value.
    std::atomic<uint32_t> result{0xDEADu};
};

uint32_t waitRoutine(void* p) {
    auto* w = static_cast<Waiter*>(p);
    w->result = waitHandle(w->event, w->timeout);
    return 0;
}

struct MutexProbe {
    WindowsMutex* mutex = nullptr;
    std::atomic<bool> entered{false};
};

// From another thread: can the mutex be taken right now? Leaves it free again.
uint32_t probeRoutine(void* p) {
    auto* probe = static_cast<MutexProbe*>(p);
    // The probe uses tryEnter so it never blocks, and releases at once when it succeeds, leaving
    // the mutex as it found it.
    probe->entered = probe->mutex->section.tryEnter();
    if (probe->entered) probe->mutex->release();
    return 0;
}

// The probe must run on a different thread, because the holding thread could always enter again.
// Waiting on the thread handle lets it finish before probe.entered is read.
bool takenByOtherThread(WindowsMutex* mutex) {
    MutexProbe probe;
    probe.mutex = mutex;
    WindowsThread* thread = createThread(nullptr, 0, probeRoutine, &probe);
    waitHandle(thread, kInfinite);
    closeHandle(thread);
    return probe.entered;
}

// Without this, a set could come before the thread starts waiting, and the signal would just sit
// there unconsumed, so the test would not exercise a blocked waiter.
void waitUntilWaiting(WindowsEvent* event, int waiters) {
    while (KOT::nativeEventWaiters(event->nativeEvent) < waiters) std::this_thread::yield();
}

} // namespace

TEST(WindowsEvent, PollOfUnsignalledEventTimesOutAndLeavesItUnsignalled) {
    WindowsEvent* event = createEvent();
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->kind, kHandleEvent);
    EXPECT_EQ(waitHandle(event, 0), kWaitTimeout);
    EXPECT_EQ(KOT::peekEvent(event->nativeEvent), 0);
    // kWaitTimeout has the value 258.
    EXPECT_EQ(waitHandle(event, 0), 258u);
    closeHandle(event);
}

TEST(WindowsEvent, SignalIsConsumedByOneWait) {
    WindowsEvent* event = createEvent();
    event->set();
    // Peeking leaves the signal in place.
    EXPECT_EQ(KOT::peekEvent(event->nativeEvent), 1);
    EXPECT_EQ(KOT::peekEvent(event->nativeEvent), 1);
    EXPECT_EQ(waitHandle(event, 0), kWaitObject0);
    EXPECT_EQ(KOT::peekEvent(event->nativeEvent), 0);
    EXPECT_EQ(waitHandle(event, 0), kWaitTimeout);

    // Signals do not add up.
    event->set();
    event->set();
    EXPECT_EQ(waitHandle(event, 0), kWaitObject0);
    EXPECT_EQ(waitHandle(event, 0), kWaitTimeout);

    // A non-zero timeout on a signalled event returns at once and consumes it too.
    event->set();
    EXPECT_EQ(waitHandle(event, 5), kWaitObject0);
    EXPECT_EQ(waitHandle(event, 0), kWaitTimeout);
    closeHandle(event);
}

TEST(WindowsEvent, NonZeroTimeoutWaitsUntilSet) {
    Waiter waiter;
    waiter.event = createEvent();
    waiter.timeout = 5;
    WindowsThread* thread = createThread(nullptr, 0, waitRoutine, &waiter);
    ASSERT_NE(thread, nullptr);
    waitUntilWaiting(waiter.event, 1);
    // Gives a wait that wrongly honoured 5 ms the time to give up; the checks below hold
    // however long this takes.
    Sleep(20);
    // An unchanged result and one counted waiter after 20 ms show that the 5 ms wait is still
    // blocked.
    EXPECT_EQ(waiter.result, 0xDEADu);
    EXPECT_EQ(KOT::nativeEventWaiters(waiter.event->nativeEvent), 1);

    waiter.event->set();
    waitHandle(thread, kInfinite);
    EXPECT_EQ(waiter.result, kWaitObject0);
    EXPECT_EQ(waitHandle(waiter.event, 0), kWaitTimeout); // the signal went to the waiter
    closeHandle(thread);
    closeHandle(waiter.event);
}

TEST(WindowsEvent, EachSetReleasesOneWaiter) {
    WindowsEvent* event = createEvent();
    Waiter a, b;
    a.event = b.event = event;
    WindowsThread* ta = createThread(nullptr, 0, waitRoutine, &a);
    WindowsThread* tb = createThread(nullptr, 0, waitRoutine, &b);
    waitUntilWaiting(event, 2);

    event->set();
    while (a.result == 0xDEADu && b.result == 0xDEADu) std::this_thread::yield();
    // The other one stays blocked until the next set: the signal went to one waiter only.
    EXPECT_TRUE(a.result == 0xDEADu || b.result == 0xDEADu);
    EXPECT_EQ(KOT::peekEvent(event->nativeEvent), 0);

    event->set();
    waitHandle(ta, kInfinite);
    waitHandle(tb, kInfinite);
    EXPECT_EQ(a.result, kWaitObject0);
    EXPECT_EQ(b.result, kWaitObject0);
    EXPECT_EQ(waitHandle(event, 0), kWaitTimeout);
    closeHandle(ta);
    closeHandle(tb);
    closeHandle(event);
}

TEST(WindowsMutex, HolderMayEnterAgainAndOthersWaitForTheLastRelease) {
    WindowsMutex* mutex = createMutex();
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(mutex->kind, kHandleMutex);
    EXPECT_TRUE(takenByOtherThread(mutex));

    // The first wait takes the mutex, and the second, on the same thread, enters it again. Other
    // threads are kept out until both releases are done.
    EXPECT_EQ(waitHandle(mutex, 0), kWaitObject0);
    EXPECT_EQ(waitHandle(mutex, kInfinite), kWaitObject0); // again, on the same thread
    EXPECT_FALSE(takenByOtherThread(mutex));
    mutex->release();
    EXPECT_FALSE(takenByOtherThread(mutex));
    mutex->release();
    EXPECT_TRUE(takenByOtherThread(mutex));
    closeHandle(mutex);
}

TEST(WaitHandle, OtherKindsAndNonHandles) {
    // Find, file and an unknown kind such as 99 are not waitable here, and waiting on them returns
    // kWaitObject0 at once.
    struct Other final : HANDLE {
        explicit Other(int32_t k) : HANDLE(k) {}
    };
    Other find(kHandleFind), file(kHandleFile), odd(99);
    EXPECT_EQ(waitHandle(&find, kInfinite), kWaitObject0);
    EXPECT_EQ(waitHandle(&file, kInfinite), kWaitObject0);
    EXPECT_EQ(waitHandle(&odd, kInfinite), kWaitObject0);
    EXPECT_EQ(waitHandle(nullptr, 0), kWaitFailed);
    EXPECT_EQ(waitHandle(kInvalidHandle, 0), kWaitFailed);
}

TEST(CloseHandle, IgnoresNonHandlesAndRunsTheWholeDestructorChain) {
    EXPECT_EQ(closeHandle(nullptr), 0);
    EXPECT_EQ(closeHandle(kInvalidHandle), 0);

    // A file handle closes its file in its destructor, before the handle is freed.
    int destroyed = 0;
    struct FileLike final : HANDLE {
        explicit FileLike(int* count) : HANDLE(kHandleFile), destroyed(count) {}
        ~FileLike() override { ++*destroyed; }
        int* destroyed;
    };
    // A real handle closes with result 1, and null or invalid ones with 0. Deleting through the
    // base class runs FileLike's destructor, so the count reaches 1.
    EXPECT_EQ(closeHandle(new FileLike(&destroyed)), 1);
    EXPECT_EQ(destroyed, 1);
}

TEST(NativeHandle, CloseLeavesNoHandleBehindAndIgnoresMarkers) {
    KOT::NativeHandle event = KOT::createNativeEvent();
    ASSERT_TRUE(KOT::isNativeHandle(event));
    KOT::closeNativeHandle(&event);
    EXPECT_EQ(event, KOT::kNoNativeHandle);
    KOT::closeNativeHandle(&event); // second close: nothing left to close

    // Null, kNoNativeHandle and kCurrentThreadHandle are markers, not handles: closing leaves each
    // field as it was, and none counts as a native handle.
    KOT::NativeHandle markers[] = {nullptr, KOT::kNoNativeHandle, KOT::kCurrentThreadHandle};
    for (KOT::NativeHandle m : markers) {
        KOT::NativeHandle field = m;
        KOT::closeNativeHandle(&field);
        EXPECT_EQ(field, m);
        EXPECT_FALSE(KOT::isNativeHandle(m));
    }
}
