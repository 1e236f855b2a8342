#pragma once
// A critical section: a recursive mutex, so the thread that holds it may enter it again.
#include <pthread.h>

namespace KOT {

class CriticalSection {
public:
    CriticalSection();
    ~CriticalSection();
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void enter();
    // Enters only when no other thread holds the section.
    bool tryEnter();
    void leave();

private:
    pthread_mutex_t m_mutex;
};

// Holds a critical section for one scope; leaving it is the console lock's leave operation.
class ScopedLock {
public:
    explicit ScopedLock(CriticalSection& section) : m_section(&section) { m_section->enter(); }
    ~ScopedLock() { m_section->leave(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    CriticalSection* m_section;
};

} // namespace KOT
