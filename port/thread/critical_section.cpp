/*
 * Wraps one pthread mutex, made recursive through a temporary attribute object that is destroyed
 * once the mutex is initialised.
 */
#include "port/thread/critical_section.h"

namespace KOT {

CriticalSection::CriticalSection() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // Each enter by the holding thread needs its own leave before another thread can take the
    // mutex.
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

CriticalSection::~CriticalSection() { pthread_mutex_destroy(&m_mutex); }

void CriticalSection::enter() { pthread_mutex_lock(&m_mutex); }

bool CriticalSection::tryEnter() { return pthread_mutex_trylock(&m_mutex) == 0; }

void CriticalSection::leave() { pthread_mutex_unlock(&m_mutex); }

} // namespace KOT
