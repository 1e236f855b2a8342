#include "objects/object_pool.h"

#include "kot/system/assert.h"
#include "objects/membership.h"

#include <cstddef>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Blocks are multiples of 64 bytes: each object starts on a cache line, so its grid fields
// (flags, position, sizes) share one line.
alignas(64) uint8_t objectArena[kObjectArenaSize];
bool poolsCarved = false;

void* nextFree(void* block) {
    void* next;
    std::memcpy(&next, block, sizeof next);
    return next;
}

void setNextFree(void* block, void* next) { std::memcpy(block, &next, sizeof next); }

// Under AddressSanitizer a free block is poisoned past its link word, so that a deleted object
// used again (a field, or a virtual call through the link that now stands in its first word) is
// reported where it happens rather than corrupting the pool.
void poisonFreeBlock(void* block, int32_t blockSize) {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(static_cast<uint8_t*>(block) + sizeof(void*),
                              size_t(blockSize) - sizeof(void*));
#else
    (void)block;
    (void)blockSize;
#endif
}

void unpoisonBlock(void* block, int32_t blockSize) {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_UNPOISON_MEMORY_REGION(block, size_t(blockSize));
#else
    (void)block;
    (void)blockSize;
#endif
}

} // namespace

ObjectPool objectPools[kObjectPoolCount + 1] = {
    {512, 512, nullptr, nullptr},
    {1536, 384, nullptr, nullptr},
    {2048, 32, nullptr, nullptr},
    {2147483647, 0, nullptr, nullptr},
};

void initObjectPools() {
    uint8_t* cursor = objectArena;
    for (int p = 0; p < kObjectPoolCount; ++p) {
        ObjectPool& pool = objectPools[p];
        pool.base = cursor;
        for (int i = 0; i < pool.blockCount; ++i) {
            uint8_t* block = cursor + size_t(i) * size_t(pool.blockSize);
            unpoisonBlock(block, pool.blockSize);
            setNextFree(block, i + 1 < pool.blockCount ? block + pool.blockSize : nullptr);
            poisonFreeBlock(block, pool.blockSize);
        }
        pool.freeHead = pool.blockCount > 0 ? cursor : nullptr;
        cursor += size_t(pool.blockSize) * size_t(pool.blockCount);
    }
    // The sentinel: its base closes the last pool's range, its non-null head stops a search.
    objectPools[kObjectPoolCount].base = objectArena + kObjectArenaSize;
    objectPools[kObjectPoolCount].freeHead = objectArena;
    poolsCarved = true;
}

void* allocPooledObject(int size) {
    if (!poolsCarved) initObjectPools();
    // Every object needs its grid membership; without the nodes for it the object is not made.
    if (!membershipAvailable()) return nullptr;
    for (ObjectPool* pool = objectPools;; ++pool) {
        if (pool->blockSize >= size && pool->freeHead) {
            if (pool == &objectPools[kObjectPoolCount]) return nullptr;
            void* block = pool->freeHead;
            pool->freeHead = nextFree(block);
            unpoisonBlock(block, pool->blockSize);
            std::memset(block, 0, size_t(pool->blockSize));
            return block;
        }
    }
}

void freePooledObject(void* block) {
    uint8_t* p = static_cast<uint8_t*>(block);
    const bool inArena = poolsCarved && p >= objectArena && p < objectArena + kObjectArenaSize;
    KOT_ASSERT_TEXT(inArena, "freePooledObject: block outside the object arena");
    if (!inArena) return;
    for (int i = 0; i < kObjectPoolCount; ++i) {
        ObjectPool& pool = objectPools[i];
        if (objectPools[i + 1].base > p) {
            const bool aligned = (p - pool.base) % pool.blockSize == 0;
            KOT_ASSERT_TEXT(aligned, "freePooledObject: not the start of a block");
            if (!aligned) return;
            setNextFree(block, pool.freeHead);
            poisonFreeBlock(block, pool.blockSize);
            pool.freeHead = block;
            return;
        }
    }
}

int freeBlockCount(int pool) {
    if (pool < 0 || pool >= kObjectPoolCount) return 0;
    if (!poolsCarved) initObjectPools();
    int n = 0;
    for (void* b = objectPools[pool].freeHead; b; b = nextFree(b)) ++n;
    return n;
}
