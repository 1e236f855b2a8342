#include "port/thread/main_thread.h"
#include "port/winemu/windows_sync.h"
#include "port/winemu/windows_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace WINEMU;

namespace {

constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// What a test routine sees and does: it waits for `go` (when given), then records.
struct RoutineState {
    WindowsEvent* go = nullptr;
    WindowsEvent* done = nullptr;
    std::atomic<int32_t> idAtStart{-2};
    std::atomic<bool> finished{false};
    std::atomic<KOT::Thread*> seenAfterGo{nullptr};
    std::atomic<size_t> stackSize{0};
};

uint32_t blockingRoutine(void* p) {
    auto* s = static_cast<RoutineState*>(p);
    s->idAtStart = KOT::currentThreadId();
    if (s->go != nullptr) waitHandle(s->go, kInfinite);
    s->seenAfterGo = KOT::currentThread();
    s->finished = true;
    if (s->done != nullptr) s->done->set();
    return 7;
}

uint32_t stackRoutine(void* p) {
    auto* s = static_cast<RoutineState*>(p);
    pthread_attr_t attr;
    size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstacksize(&attr, &size);
        pthread_attr_destroy(&attr);
    }
    s->stackSize = size;
    return 0;
}

uint32_t emptyRoutine(void*) { return 0; }

int failingCreate(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; }

size_t defaultStackSize() {
    pthread_attr_t attr;
    size_t size = 0;
    pthread_getattr_default_np(&attr);
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
    return size;
}

} // namespace

TEST(CreateThread, ReturnsWithTheThreadStartedEvenWhenTheRoutineBlocksAtOnce) {
    RoutineState state;
    state.go = createEvent();
    const int listedBefore = KOT::threadListCount();

    WindowsThread* thread = createThread(nullptr, 0, blockingRoutine, &state);
    ASSERT_NE(thread, nullptr);
    // The new thread stored its id before the creator was let go, and the routine is still
    // blocked: the creator went on anyway.
    const int32_t id = thread->threadId;
    EXPECT_NE(id, -1);
    EXPECT_FALSE(state.finished);
    EXPECT_EQ(thread->kind, kHandleThread);
    EXPECT_EQ(thread->stackSize, 0u);
    EXPECT_EQ(thread->name, nullptr);
    EXPECT_EQ(thread->routine, &blockingRoutine);
    EXPECT_EQ(thread->argument, &state);
    EXPECT_EQ(KOT::threadListCount(), listedBefore + 1);

    state.go->set();
    EXPECT_EQ(waitHandle(thread, 5), kWaitObject0);
    // Waiting for a thread returns once its routine has returned; the id is none again.
    EXPECT_TRUE(state.finished);
    EXPECT_EQ(state.idAtStart, id);
    EXPECT_EQ(thread->threadId, -1);
    EXPECT_EQ(waitHandle(thread, 0), kWaitObject0);

    closeHandle(thread);
    EXPECT_EQ(KOT::threadListCount(), listedBefore);
    closeHandle(state.go);
}

// A native start that dawdles before the thread record runs: the creator must still wait for
// the new thread's signal, which only holds while the shared start event starts unsignalled
// and no signal is left over.
namespace {

struct SlowStart {
    void* (*start)(void*) = nullptr;
    void* argument = nullptr;
    std::atomic<bool> entered{false};
};
SlowStart slowStart;

void* slowTrampoline(void*) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // widens the window, no check
    slowStart.entered = true;
    return slowStart.start(slowStart.argument);
}

int slowCreate(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* argument) {
    slowStart.start = start;
    slowStart.argument = argument;
    return pthread_create(thread, attr, slowTrampoline, nullptr);
}

} // namespace

TEST(CreateThread, WaitsForTheNewThreadEvenWhenItStartsLate) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        RoutineState state;
        state.go = createEvent(); // holds the routine, so the id stays set
        slowStart.entered = false;
        KOT::ThreadCreateFunction previous = KOT::setThreadCreateFunction(slowCreate);
        WindowsThread* thread = createThread(nullptr, 0, blockingRoutine, &state);
        KOT::setThreadCreateFunction(previous);
        ASSERT_NE(thread, nullptr);
        EXPECT_TRUE(slowStart.entered);
        EXPECT_NE(thread->threadId, -1);
        state.go->set();
        waitHandle(thread, kInfinite);
        closeHandle(thread);
        closeHandle(state.go);
    }
}

TEST(CreateThread, StackIsAtLeastTheRequestedSize) {
    const size_t platformDefault = defaultStackSize();
    const struct {
        uint32_t requested;
        size_t atLeast;
    } cases[] = {
        {0, platformDefault},
        {0xF000, 0xF000},
        {static_cast<uint32_t>(platformDefault + (8u << 20)), platformDefault + (8u << 20)},
    };
    for (const auto& c : cases) {
        RoutineState state;
        WindowsThread* thread = createThread(nullptr, c.requested, stackRoutine, &state);
        ASSERT_NE(thread, nullptr) << c.requested;
        EXPECT_EQ(thread->stackSize, c.requested);
        waitHandle(thread, kInfinite);
        EXPECT_GE(state.stackSize.load(), c.atLeast) << c.requested;
        closeHandle(thread);
    }
}

TEST(CreateThread, NativeStartFailureReturnsNullWithoutWaitingOrListing) {
    RoutineState state;
    const int listedBefore = KOT::threadListCount();
    KOT::ThreadCreateFunction previous = KOT::setThreadCreateFunction(failingCreate);
    // Would block forever on the start event if it waited for a thread that never ran.
    WindowsThread* thread = createThread(nullptr, 0, blockingRoutine, &state);
    KOT::setThreadCreateFunction(previous);

    EXPECT_EQ(thread, nullptr);
    EXPECT_EQ(KOT::threadListCount(), listedBefore);
    EXPECT_EQ(state.idAtStart, -2);

    // The start event was left unsignalled: the next creation still waits for its thread.
    state.go = createEvent();
    thread = createThread(nullptr, 0, blockingRoutine, &state);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(thread->threadId, -1);
    state.go->set();
    waitHandle(thread, kInfinite);
    closeHandle(thread);
    closeHandle(state.go);
}

TEST(CurrentThread, GivesMainThreadTheNewRecordOrNull) {
    ASSERT_EQ(MainThread::s_pInstance, nullptr);
    MainThread* main = createMainThread();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(MainThread::s_pInstance, main);
    EXPECT_STREQ(main->name, "MainThread");
    EXPECT_EQ(main->stackSize, 0u);
    EXPECT_EQ(main->threadId, KOT::currentThreadId());
    EXPECT_EQ(KOT::currentThread(), main);

    RoutineState state;
    WindowsThread* thread = createThread(nullptr, 0, blockingRoutine, &state);
    ASSERT_NE(thread, nullptr);
    waitHandle(thread, kInfinite);
    EXPECT_EQ(state.seenAfterGo.load(), static_cast<KOT::Thread*>(thread));
    EXPECT_EQ(KOT::currentThread(), main); // still the main thread's record here

    KOT::Thread* seenOutside = main;
    std::thread outside([&] { seenOutside = KOT::currentThread(); });
    outside.join();
    EXPECT_EQ(seenOutside, nullptr);

    closeHandle(thread);
    delete main;
    EXPECT_EQ(MainThread::s_pInstance, nullptr);
    EXPECT_EQ(KOT::currentThread(), nullptr);
}

// The id is the kernel's for every thread, asked once: a second thread gets its own, and a
// forked child (whose one thread has a new id) does not keep the id its parent asked for.
TEST(CurrentThreadId, IsTheKernelsIdOnEveryThreadAndInAForkedChild) {
    const int32_t here = KOT::currentThreadId();
    EXPECT_EQ(here, int32_t(gettid()));
    EXPECT_EQ(KOT::currentThreadId(), here);

    int32_t other = 0, otherKernel = -1;
    std::thread([&] {
        other = KOT::currentThreadId();
        otherKernel = int32_t(gettid());
    }).join();
    EXPECT_EQ(other, otherKernel);
    EXPECT_NE(other, here);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(KOT::currentThreadId() == int32_t(gettid()) ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child saw its parent's thread id";
    EXPECT_EQ(KOT::currentThreadId(), here);
}

TEST(CurrentThread, MainThreadIsListedAheadOfLaterThreads) {
    MainThread* main = createMainThread();
    ASSERT_NE(main, nullptr);
    const int listed = KOT::threadListCount();
    RoutineState state;
    WindowsThread* thread = createThread(nullptr, 0, blockingRoutine, &state);
    ASSERT_NE(thread, nullptr);
    waitHandle(thread, kInfinite);
    EXPECT_EQ(main->next(), static_cast<KOT::ThreadPF*>(thread));
    EXPECT_EQ(KOT::threadListCount(), listed + 1);
    closeHandle(thread);
    EXPECT_EQ(main->next(), nullptr);
    delete main;
    EXPECT_EQ(KOT::threadListCount(), listed - 1);
}

TEST(WindowsThread, DestroyedWhileRunningLeavesTheListAndRunsOn) {
    RoutineState state;
    state.go = createEvent();
    state.done = createEvent();
    const int listedBefore = KOT::threadListCount();

    WindowsThread* thread = createThread(nullptr, 0, blockingRoutine, &state);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(KOT::threadListCount(), listedBefore + 1);
    closeHandle(thread); // the routine is blocked on `go`
    EXPECT_EQ(KOT::threadListCount(), listedBefore);

    state.go->set();
    EXPECT_EQ(waitHandle(state.done, kInfinite), kWaitObject0);
    EXPECT_TRUE(state.finished);
    EXPECT_EQ(state.seenAfterGo.load(), nullptr); // its record is gone from the list
    closeHandle(state.go);
    closeHandle(state.done);
}

// Walkers on other threads read the list while records are added and destroyed.
TEST(ThreadList, WalksStayValidWhileThreadsComeAndGo) {
    std::atomic<bool> stop{false};
    std::atomic<int> found{0};
    std::atomic<long> walks{0};
    std::vector<std::thread> walkers;
    for (int i = 0; i < 4; ++i)
        walkers.emplace_back([&] {
            while (!stop) {
                if (KOT::currentThread() != nullptr) ++found;
                ++walks;
            }
        });
    while (walks == 0) std::this_thread::yield();
    for (int i = 0; i < 100; ++i) {
        WindowsThread* thread = createThread(nullptr, 0, emptyRoutine, nullptr);
        EXPECT_NE(thread, nullptr);
        if (thread == nullptr) break;
        if (i % 2 == 0) waitHandle(thread, kInfinite); // half are destroyed while running
        closeHandle(thread);
    }
    stop = true;
    for (auto& w : walkers) w.join();
    EXPECT_EQ(found, 0);
}

// A background thread keeps the normal priority (nice value) and share of the processors;
// only the wake-up rule changes (the batch policy), and only for that thread.
TEST(BackgroundThread, KeepsItsPriorityAndLeavesOtherThreadsAsTheyWere) {
    const int mainPolicy = sched_getscheduler(0);
    errno = 0;
    const int niceBefore = getpriority(PRIO_PROCESS, 0);
    ASSERT_EQ(errno, 0);
    int policy = -1, nice = -100, niceErrno = -1;
    bool accepted = false;
    std::thread helper([&] {
        accepted = runAsBackgroundThread();
        policy = sched_getscheduler(0);
        errno = 0;
        nice = getpriority(PRIO_PROCESS, 0); // a Linux thread's own nice value
        niceErrno = errno;
    });
    helper.join();
    EXPECT_TRUE(accepted);
    EXPECT_EQ(policy, SCHED_BATCH);
    EXPECT_EQ(niceErrno, 0);
    EXPECT_EQ(nice, niceBefore);
    EXPECT_EQ(sched_getscheduler(0), mainPolicy) << "the calling thread only";
}
