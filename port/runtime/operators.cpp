// Global allocation operators: every C++ allocation goes through the port heap.
#include "port/mem/heap.h"

#include <cstddef>
#include <new>

namespace {

void* heapBlock(size_t size, size_t alignment) {
    if (size == 0) size = 1; // every new yields a distinct block
    if (alignment > (size_t(1) << 30)) return nullptr; // beyond what the heap's int unit holds
    return alignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__
               ? memAlloc(size)
               : memAllocAligned(size, 1, static_cast<int>(alignment));
}

// A throwing new never returns null: the new-handler gets its chances, then bad_alloc.
void* heapBlockOrThrow(size_t size, size_t alignment) {
    for (;;) {
        if (void* block = heapBlock(size, alignment)) return block;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) throw std::bad_alloc();
        handler();
    }
}

constexpr size_t kPlain = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

} // namespace

void* operator new(size_t size) { return heapBlockOrThrow(size, kPlain); }
void* operator new[](size_t size) { return heapBlockOrThrow(size, kPlain); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return heapBlock(size, kPlain); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return heapBlock(size, kPlain);
}
void* operator new(size_t size, std::align_val_t al) {
    return heapBlockOrThrow(size, static_cast<size_t>(al));
}
void* operator new[](size_t size, std::align_val_t al) {
    return heapBlockOrThrow(size, static_cast<size_t>(al));
}
void* operator new(size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    return heapBlock(size, static_cast<size_t>(al));
}
void* operator new[](size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    return heapBlock(size, static_cast<size_t>(al));
}

void operator delete(void* p) noexcept { memFree(p); }
void operator delete[](void* p) noexcept { memFree(p); }
void operator delete(void* p, size_t) noexcept { memFree(p); }
void operator delete[](void* p, size_t) noexcept { memFree(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { memFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { memFree(p); }
void operator delete(void* p, std::align_val_t) noexcept { memFree(p); }
void operator delete[](void* p, std::align_val_t) noexcept { memFree(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { memFree(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { memFree(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { memFree(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { memFree(p); }
