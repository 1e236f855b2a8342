#include "port/thread/native.h"

#include "kot/system/assert.h"

#include <new>
#include <pthread.h>
#include <unistd.h>

namespace KOT {
namespace {

class NativeEvent final : public NativeObject {
public:
    NativeEvent() {
        pthread_mutex_init(&m_lock, nullptr);
        pthread_cond_init(&m_changed, nullptr);
    }
    ~NativeEvent() override {
        pthread_cond_destroy(&m_changed);
        pthread_mutex_destroy(&m_lock);
    }

    void set() {
        pthread_mutex_lock(&m_lock);
        m_signalled = true;
        pthread_cond_signal(&m_changed);
        pthread_mutex_unlock(&m_lock);
    }
    void wait() {
        pthread_mutex_lock(&m_lock);
        ++m_waiters;
        while (!m_signalled) pthread_cond_wait(&m_changed, &m_lock);
        --m_waiters;
        m_signalled = false;
        pthread_mutex_unlock(&m_lock);
    }
    bool tryWait() {
        pthread_mutex_lock(&m_lock);
        bool was = m_signalled;
        m_signalled = false;
        pthread_mutex_unlock(&m_lock);
        return was;
    }
    bool signalled() {
        pthread_mutex_lock(&m_lock);
        bool is = m_signalled;
        pthread_mutex_unlock(&m_lock);
        return is;
    }
    int waiters() {
        pthread_mutex_lock(&m_lock);
        int n = m_waiters;
        pthread_mutex_unlock(&m_lock);
        return n;
    }

private:
    pthread_mutex_t m_lock;
    pthread_cond_t m_changed;
    bool m_signalled = false;
    int m_waiters = 0;
};

NativeEvent* asEvent(NativeHandle handle) {
    NativeEvent* event = isNativeHandle(handle) ? dynamic_cast<NativeEvent*>(handle) : nullptr;
    KOT_ASSERT(event != nullptr);
    return event;
}

} // namespace

void NativeObject::close() { delete this; }

bool isNativeHandle(NativeHandle handle) {
    return handle != nullptr && handle != kNoNativeHandle && handle != kCurrentThreadHandle;
}

NativeHandle createNativeEvent() { return new (std::nothrow) NativeEvent(); }

void setNativeEvent(NativeHandle event) {
    if (NativeEvent* e = asEvent(event)) e->set();
}

void waitNativeEvent(NativeHandle event) {
    if (NativeEvent* e = asEvent(event)) e->wait();
}

bool tryWaitNativeEvent(NativeHandle event) {
    NativeEvent* e = asEvent(event);
    return e != nullptr && e->tryWait();
}

// Reads the state under the event's lock: the same answer as consuming and signalling again,
// without the moment in which another waiter could miss the signal.
int peekEvent(NativeHandle event) {
    NativeEvent* e = asEvent(event);
    return e != nullptr && e->signalled() ? 1 : 0;
}

int nativeEventWaiters(NativeHandle event) {
    NativeEvent* e = asEvent(event);
    return e != nullptr ? e->waiters() : 0;
}

void closeNativeHandle(NativeHandle* field) {
    if (field == nullptr || !isNativeHandle(*field)) return;
    NativeHandle handle = *field;
    *field = kNoNativeHandle;
    handle->close();
}

namespace {

// The calling thread's kernel id, asked of the kernel once per thread (a system call on every
// render-lock scope showed in the frame); 0 until asked. A forked child asks again: its one
// thread has a new id but the forking thread's cached value.
thread_local int32_t t_cachedThreadId = 0;

void forgetCachedThreadId() { t_cachedThreadId = 0; }

} // namespace

int32_t currentThreadId() {
    if (t_cachedThreadId != 0) return t_cachedThreadId;
    static const bool forkHandled = pthread_atfork(nullptr, nullptr, forgetCachedThreadId) == 0;
    (void)forkHandled;
    t_cachedThreadId = static_cast<int32_t>(gettid());
    return t_cachedThreadId;
}

} // namespace KOT
