#pragma once
// Singletons reached through one static instance pointer. Instances are heap blocks tagged
// "SINGLETON" and live until the process ends.
#include "kot/system/assert.h"
#include "kot/system/memory/alloc.h"

#include <new>
#include <utility>

namespace KOT {

template <class T> class Singleton {
public:
    static inline T* s_pInstance = nullptr;

    // Makes the instance. A second creation is reported and replaces the pointer; a failed
    // allocation leaves the pointer null (the next access reports it).
    template <class... Args> static T* create(Args&&... args) {
        static_assert(alignof(T) <= 16, "heap blocks are 16-byte aligned");
        KOT_ASSERT_TEXT(s_pInstance == nullptr, "!s_pInstance");
        void* block = memAlloc(sizeof(T), "SINGLETON");
        s_pInstance = block ? new (block) T(std::forward<Args>(args)...) : nullptr;
        return s_pInstance;
    }

    // The instance; null (after a report) before it is made.
    static T* instance() {
        KOT_ASSERT_TEXT(s_pInstance != nullptr, "s_pInstance");
        return s_pInstance;
    }
};

} // namespace KOT
