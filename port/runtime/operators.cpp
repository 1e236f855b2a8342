// Global allocation operators: every C++ allocation goes through the port heap.
#include "port/mem/heap.h"

#include <new>

void* operator new(size_t size) {
    if (void* p = memAlloc(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return memAlloc(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return memAlloc(size); }
void operator delete(void* p) noexcept { memFree(p); }
void operator delete[](void* p) noexcept { memFree(p); }
void operator delete(void* p, size_t) noexcept { memFree(p); }
void operator delete[](void* p, size_t) noexcept { memFree(p); }
