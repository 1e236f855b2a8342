#include "port/mem/aligned.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

namespace KOT::Mem {
namespace {

constinit std::mutex g_liveLock;

// Live results -> their system blocks. Looking a block up here, rather than trusting the
// word in front of it, keeps a plain system block from being read outside its allocation.
std::unordered_map<void*, void*>& liveBlocks() {
    static auto* live = new std::unordered_map<void*, void*>(); // outlives exit handlers
    return *live;
}

} // namespace

void* alignedMalloc(size_t size, size_t alignment) {
    if (alignment == 0) alignment = 8;
    size_t total = 0;
    if (__builtin_add_overflow(size, alignment, &total) ||
        __builtin_add_overflow(total, size_t(16), &total))
        return nullptr;
    void* system = std::malloc(total);
    if (system == nullptr) return nullptr;

    const uintptr_t end = reinterpret_cast<uintptr_t>(system) + alignment + 16;
    auto* result = reinterpret_cast<unsigned char*>(end - end % alignment);
    // Alignments below 8 leave these words misaligned: copy, never cast.
    const uint64_t tag = kAlignedTag;
    std::memcpy(result - 16, &tag, sizeof tag);
    std::memcpy(result - 8, &system, sizeof system);
    try {
        std::lock_guard<std::mutex> guard(g_liveLock);
        liveBlocks().emplace(result, system);
    } catch (const std::bad_alloc&) {
        std::free(system);
        return nullptr;
    }
    return result;
}

void alignedFree(void* block) {
    if (block == nullptr) return;
    void* system = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_liveLock);
        auto found = liveBlocks().find(block);
        if (found != liveBlocks().end()) {
            system = found->second;
            liveBlocks().erase(found);
        }
    }
    if (system == nullptr) {
        std::free(block);
        return;
    }
    const uint64_t freed = kAlignedFreedTag;
    std::memcpy(static_cast<unsigned char*>(block) - 16, &freed, sizeof freed);
    std::free(system);
}

void* alignedRealloc(void* /*block*/, size_t /*size*/, size_t /*alignment*/) { return nullptr; }

} // namespace KOT::Mem
