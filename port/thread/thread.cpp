#include "port/thread/thread.h"

#include <new>

namespace KOT {
namespace {

pthread_mutex_t g_listLock = PTHREAD_MUTEX_INITIALIZER;
constinit LinkedList<ThreadPF> g_threads;

class ListLock {
public:
    ListLock() { pthread_mutex_lock(&g_listLock); }
    ~ListLock() { pthread_mutex_unlock(&g_listLock); }
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;
};

std::atomic<ThreadCreateFunction> g_createThread{pthread_create};

// Shared by the running thread and the record's handle; the last of the two frees it, so the
// thread never touches a record that was destroyed while it ran.
class NativeThread final : public NativeObject {
public:
    explicit NativeThread(Thread* record) : m_record(record) {
        pthread_mutex_init(&m_lock, nullptr);
        pthread_cond_init(&m_endedCond, nullptr);
    }

    // The record's owner lets go: the record is being destroyed.
    void close() override {
        pthread_mutex_lock(&m_lock);
        m_record = nullptr;
        pthread_mutex_unlock(&m_lock);
        release();
    }

    // On the new thread: takes the record and stores the thread's id in it.
    Thread* begin() {
        pthread_mutex_lock(&m_lock);
        Thread* record = m_record;
        if (record != nullptr) record->threadId = currentThreadId();
        pthread_mutex_unlock(&m_lock);
        return record;
    }

    // On the new thread after run: the id goes back to -1 and waiters are released.
    void finish() {
        pthread_mutex_lock(&m_lock);
        if (m_record != nullptr) m_record->threadId = -1;
        m_ended = true;
        pthread_cond_broadcast(&m_endedCond);
        pthread_mutex_unlock(&m_lock);
    }

    void waitEnded() {
        pthread_mutex_lock(&m_lock);
        while (!m_ended) pthread_cond_wait(&m_endedCond, &m_lock);
        pthread_mutex_unlock(&m_lock);
    }

    void release() {
        if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }

private:
    ~NativeThread() override {
        pthread_cond_destroy(&m_endedCond);
        pthread_mutex_destroy(&m_lock);
    }

    Thread* m_record;
    pthread_mutex_t m_lock;
    pthread_cond_t m_endedCond;
    bool m_ended = false;
    std::atomic<int> m_refs{2}; // the handle and the running thread
};

void* threadEntry(void* argument) {
    auto* native = static_cast<NativeThread*>(argument);
    if (Thread* record = native->begin()) record->run();
    native->finish();
    native->release();
    return nullptr;
}

} // namespace

Thread::Thread(uint32_t stackSize_, const char* name_) : stackSize(stackSize_), name(name_) {}

Thread::~Thread() {
    removeFromThreadList(this);
    closeNativeHandle(&nativeHandle);
}

void addToThreadList(Thread* record) {
    ListLock lock;
    if (record == nullptr || g_threads.contains(record)) return;
    g_threads.add(record);
}

void removeFromThreadList(Thread* record) {
    ListLock lock;
    g_threads.remove(record);
}

int threadListCount() {
    ListLock lock;
    int count = 0;
    for (const ThreadPF* n = g_threads.first(); n != nullptr; n = n->next()) ++count;
    return count;
}

Thread* currentThread() {
    const int32_t id = currentThreadId();
    ListLock lock;
    for (ThreadPF* n = g_threads.first(); n != nullptr; n = n->next()) {
        auto* record = static_cast<Thread*>(n);
        if (record->threadId.load(std::memory_order_relaxed) == id) return record;
    }
    return nullptr;
}

NativeHandle startNativeThread(Thread* record, uint32_t stackSize) {
    auto* native = new (std::nothrow) NativeThread(record);
    if (native == nullptr) return nullptr;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // A smaller request only sets what the console's platform commits up front; the thread
    // still gets the whole default reservation there, so it gets the default stack here.
    pthread_attr_t defaults;
    size_t defaultSize = 0;
    if (pthread_getattr_default_np(&defaults) == 0) {
        pthread_attr_getstacksize(&defaults, &defaultSize);
        pthread_attr_destroy(&defaults);
    }
    if (stackSize > defaultSize) pthread_attr_setstacksize(&attr, stackSize);

    pthread_t thread;
    const int rc = g_createThread.load()(&thread, &attr, threadEntry, native);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        native->release(); // neither the thread's reference ...
        native->release(); // ... nor the handle's is ever used
        return nullptr;
    }
    return native;
}

void waitNativeThread(NativeHandle thread) {
    if (!isNativeHandle(thread)) return;
    if (auto* native = dynamic_cast<NativeThread*>(thread)) native->waitEnded();
}

ThreadCreateFunction setThreadCreateFunction(ThreadCreateFunction create) {
    return g_createThread.exchange(create != nullptr ? create : pthread_create);
}

} // namespace KOT
