/*
 * Tests the memory heaps through their public entry points. It covers the main heap backed by the
 * system allocator, ThinSysHeap arenas that hand out blocks in sequence, nested and overlaid
 * arenas that decide which heap owns an address, the global heap list, and the global operator new
 * and delete. Most tests check the same three things on each block: it is null only when the
 * request cannot be met, it has at least 16-byte (or the requested) alignment, and it reads zero
 * even when the memory was dirtied before reuse. Arena heaps made in a test are locals, so they
 * are destroyed when the test ends.
 */
#include "port/mem/heap.h"
#include "port/mem/heaps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <thread>
#include <vector>

namespace {

using KOT::Mem::Heap;
using KOT::Mem::ThinSysHeap;

// Checks byte by byte; for n == 0 the loop never runs and the result is true.
bool allZero(const void* p, size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i] != 0) return false;
    return true;
}

// Every caller passes a power of two of at least 16, so the modulo never divides by zero.
bool alignedTo(const void* p, size_t alignment) {
    return reinterpret_cast<uintptr_t>(p) % alignment == 0;
}

// More than any allocator here can give, without wrapping any size sum.
constexpr size_t kImpossible = std::numeric_limits<size_t>::max() / 4;

// A heap whose arena is a slice of another heap's arena, as nested heaps are.
struct NestedHeap : Heap {
    // Takes a size-byte block from the parent heap and writes it straight into the arena fields
    // without calling createArena. If the parent is out of room, m_arena stays null, which is why
    // the test asserts on arena().
    NestedHeap(const char* name, Heap& parent, size_t size) : Heap(name) {
        m_arena = static_cast<char*>(parent.allocate(size, 1, 4));
        m_arenaSize = size;
    }
};

// Static initialisers allocate before main runs.
const bool g_preMainBlockWasZero = [] {
    // Runs during static initialisation, before main and before any test. It shows that a zeroed
    // block can be allocated and freed with no explicit set-up; WorksBeforeMain only reads the
    // stored result.
    void* p = memAlloc(200, "pre-main");
    const bool zero = p != nullptr && allZero(p, 200);
    memFree(p);
    return zero;
}();

TEST(Heap, WorksBeforeMain) { EXPECT_TRUE(g_preMainBlockWasZero); }

TEST(Heap, BlocksReadZeroEvenWhenReusingDirtiedMemory) {
    // Three rounds of the same sizes, 16 blocks each. Every block is filled with 0xAB before it is
    // freed, so from the second round on, a block that reuses freed memory passes only if the heap
    // zeroed it again.
    const size_t sizes[] = {1, 16, 24, 100, 256, 4096, 70000};
    for (int round = 0; round < 3; ++round) {
        std::vector<void*> blocks;
        for (size_t size : sizes) {
            for (int i = 0; i < 16; ++i) {
                void* p = memAlloc(size);
                ASSERT_NE(p, nullptr);
                EXPECT_TRUE(allZero(p, size)) << "size " << size << " round " << round;
                EXPECT_TRUE(alignedTo(p, 16));
                // Dirties the block so a later round can detect memory that was reused without
                // being cleared.
                std::memset(p, 0xAB, size);
                blocks.push_back(p);
            }
        }
        // Freeing only at the end of the round keeps the 7 × 16 = 112 blocks of one round
        // distinct.
        for (void* p : blocks) memFree(p);
    }
}

TEST(Heap, AlignedEntryPointHonoursMultiplierAndUnit) {
    struct Case {
        int multiplier, unit;
        size_t alignment;
    };
    // The expected alignment is multiplier × unit, raised to at least 16 and up to a power of two.
    // So 0 × 4 and 1 × 4 give 16, 2 × 32 gives 64, and 3 × 16 = 48 becomes 64.
    const Case cases[] = {{0, 4, 16}, {1, 4, 16}, {4, 4, 16}, {1, 64, 64}, {2, 32, 64},
                          {1, 4096, 4096}, {3, 16, 64}};
    for (const Case& c : cases) {
        void* p = memAllocAligned(200, c.multiplier, c.unit);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(alignedTo(p, c.alignment)) << c.multiplier << " x " << c.unit;
        EXPECT_TRUE(allZero(p, 200));
        memFree(p);
    }
}

TEST(Heap, FreeOfNullDoesNothing) {
    // Both the free function and Heap::free accept null. The main heap has no arena, so arena()
    // stays null.
    memFree(nullptr);
    mainHeap().free(nullptr);
    EXPECT_EQ(mainHeap().arena(), nullptr);
    // On an arena heap the carving goes on as if nothing had been freed.
    ThinSysHeap heap("null free", false);
    ASSERT_TRUE(heap.createArena(256));
    auto* a = static_cast<char*>(heap.allocate(16, 1, 16));
    heap.free(nullptr);
    auto* b = static_cast<char*>(heap.allocate(16, 1, 16));
    ASSERT_NE(a, nullptr);
    // Arena blocks are handed out in order, so if free(nullptr) had released or moved anything,
    // the second 16-byte block would not start exactly 16 bytes after the first.
    EXPECT_EQ(b, a + 16);
}

TEST(Heap, ZeroSizeRequestIsServed) {
    // A block of its own, from the system and from an arena alike.
    void* p = memAlloc(0);
    void* q = memAlloc(0);
    EXPECT_NE(p, nullptr);
    // Two zero-size requests still get two different addresses.
    EXPECT_NE(p, q);
    memFree(p);
    memFree(q);
    ThinSysHeap heap("zero size", false);
    ASSERT_TRUE(heap.createArena(64));
    void* a = heap.allocate(0, 1, 16);
    void* b = heap.allocate(0, 1, 16);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(a, b);
    // Both zero-size blocks come from inside the 64-byte arena rather than from the system.
    EXPECT_TRUE(heap.arenaContains(a) && heap.arenaContains(b));
}

TEST(Heap, ImpossibleRequestsGiveNull) {
    // Each entry point, including allocFromHeap with a null heap, reports the failure by returning
    // null instead of aborting.
    EXPECT_EQ(memAlloc(kImpossible), nullptr);
    EXPECT_EQ(memAllocAligned(kImpossible, 1, 64), nullptr);
    EXPECT_EQ(allocFromHeap(kImpossible, nullptr), nullptr);
}

TEST(Heap, StartUpLeavesMainMemArenaLessAndUnlisted) {
    // Calling initMainHeap again after start-up must return the existing main heap, not build a
    // new one. The main heap has default alignment 1 and stays off the heap list, yet memAlloc
    // still returns zeroed blocks.
    KOT::Mem::MainHeap& heap = initMainHeap();
    EXPECT_EQ(&heap, &mainHeap());
    EXPECT_STREQ(heap.name(), "MainMem");
    EXPECT_EQ(heap.arena(), nullptr);
    EXPECT_EQ(heap.defaultAlignment(), 1);
    EXPECT_FALSE(heap.listed());
    EXPECT_FALSE(KOT::Mem::heapList().contains(&heap));
    void* p = memAlloc(64);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(allZero(p, 64));
    memFree(p);
}

TEST(Heap, ArenaHeapCarvesZeroedBlocksAndTakesThemBack) {
    ThinSysHeap heap("arena");
    ASSERT_TRUE(heap.createArena(1024));
    EXPECT_TRUE(heap.listed());
    std::vector<void*> blocks;
    // Allocates until the 1024-byte arena runs out. Each 100-byte block takes 112 bytes once
    // rounded up to 16, so 1024 / 112 = 9 blocks fit (1008 bytes). The tenth request returns null
    // rather than falling back to system memory.
    for (;;) {
        void* p = allocFromHeap(100, &heap);
        if (p == nullptr) break;
        EXPECT_TRUE(heap.arenaContains(p));
        EXPECT_TRUE(alignedTo(p, 16));
        EXPECT_TRUE(allZero(p, 100));
        std::memset(p, 0x5A, 100);
        blocks.push_back(p);
    }
    EXPECT_EQ(blocks.size(), 1024u / 112u); // 100 bytes rounded up to 16
    // memFree routes arena blocks to their heap; the system allocator never sees them.
    for (void* p : blocks) memFree(p);
}

// A block for a whole-file read: counted, aligned, freed by memFree, and from an arena as
// zeroed as any other arena block.
TEST(Heap, ForOverwriteBlocksAreCountedAlignedAndFreed) {
    // Each size, from 0 up to 600000, must raise this thread's allocation count by exactly one and
    // return a 16-byte-aligned block that memFree accepts.
    const size_t sizes[] = {0, 1, 100, 70000, 600000};
    for (size_t size : sizes) {
        const uint64_t before = threadAllocationCount();
        void* p = memAllocForOverwrite(size);
        ASSERT_NE(p, nullptr) << size;
        EXPECT_EQ(threadAllocationCount(), before + 1);
        EXPECT_TRUE(alignedTo(p, 16));
        // Blocks served by the system are not checked for zero here; only the arena case below is.
        std::memset(p, 0xC3, size);
        memFree(p);
    }
    EXPECT_EQ(memAllocForOverwrite(kImpossible), nullptr);
    ThinSysHeap heap("arena");
    ASSERT_TRUE(heap.createArena(1024));
    // The overwrite entry point on an arena heap still takes its block from the arena.
    void* p = heap.allocateForOverwrite(100);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(heap.arenaContains(p));
    EXPECT_TRUE(allZero(p, 100));
    memFree(p);
}

TEST(Heap, FindOwningHeapPrefersTheSmallestArena) {
    ThinSysHeap outer("outer");
    // The two 512-byte slices are the first blocks taken from outer's fresh arena. An address
    // inside a slice therefore lies in two arenas and must resolve to the slice's own heap, while
    // offset 4000 lies only in outer's arena.
    ASSERT_TRUE(outer.createArena(4096));
    NestedHeap inner("inner", outer, 512);
    NestedHeap twin("twin", outer, 512);
    ASSERT_NE(inner.arena(), nullptr);
    ThinSysHeap other("other");
    ASSERT_TRUE(other.createArena(256));

    const auto* innerBase = static_cast<const char*>(inner.arena());
    EXPECT_EQ(KOT::Mem::findOwningHeap(innerBase + 10), &inner);
    EXPECT_EQ(KOT::Mem::findOwningHeap(static_cast<const char*>(twin.arena()) + 10), &twin);
    EXPECT_EQ(KOT::Mem::findOwningHeap(static_cast<const char*>(outer.arena()) + 4000), &outer);
    // An arena's range is half-open: offset 255 is its last byte, and offset 256 is one past the
    // end, owned by no heap.
    EXPECT_EQ(KOT::Mem::findOwningHeap(static_cast<const char*>(other.arena()) + 255), &other);
    EXPECT_EQ(KOT::Mem::findOwningHeap(static_cast<const char*>(other.arena()) + 256), nullptr);

    void* system = memAlloc(32);
    EXPECT_EQ(KOT::Mem::findOwningHeap(system), nullptr);
    memFree(system); // not in any arena: back to the system allocator
}

TEST(Heap, EqualArenasKeepTheEarlierHeap) {
    ThinSysHeap outer("outer");
    ASSERT_TRUE(outer.createArena(1024));
    auto* base = static_cast<const char*>(outer.arena());
    struct Overlay : Heap {
        Overlay(const void* arena, size_t size) : Heap("overlay") {
            m_arena = static_cast<char*>(const_cast<void*>(arena));
            m_arenaSize = size;
        }
    };
    // Both overlays claim the same first 128 bytes of outer's arena without allocating. Each is
    // smaller than outer, so one of them wins, and because their sizes tie, the one constructed
    // first wins.
    Overlay first(base, 128), second(base, 128);
    EXPECT_EQ(KOT::Mem::findOwningHeap(base + 5), &first);
}

// createArena(0) drops the arena and takes the heap off the list but leaves the object usable;
// blocks it hands out afterwards still read zero.
TEST(Heap, ArenaSizeZeroRetiresTheHeapInPlace) {
    ThinSysHeap heap("retiring");
    ASSERT_TRUE(heap.createArena(512));
    EXPECT_TRUE(KOT::Mem::heapList().contains(&heap));
    ASSERT_TRUE(heap.createArena(0));
    EXPECT_FALSE(heap.listed());
    EXPECT_EQ(heap.arena(), nullptr);
    void* p = allocFromHeap(40, &heap); // still usable, now from the system allocator
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(allZero(p, 40));
    memFree(p);
}

// Three heaps join the list without arenas and are deleted out of order. Removing the last must
// move the list's last entry back to b, and removing a then b must leave neither behind.
TEST(Heap, DestroyedHeapsLeaveTheList) {
    auto* a = new ThinSysHeap("a");
    auto* b = new ThinSysHeap("b");
    auto* c = new ThinSysHeap("c");
    delete c; // the last: its predecessor becomes the last
    EXPECT_TRUE(KOT::Mem::heapList().contains(b));
    auto& list = KOT::Mem::heapList();
    EXPECT_EQ(list.last(), b);
    delete a;
    delete b;
    EXPECT_FALSE(list.contains(a));
    EXPECT_FALSE(list.contains(b));
}

TEST(Heap, ThreadsAllocateAndFreeWhileArenaHeapsAreListed) {
    ThinSysHeap listed("listed");
    ASSERT_TRUE(listed.createArena(64 * 1024));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&listed, t] {
            std::vector<void*> mine;
            for (int i = 0; i < 2000; ++i) {
                // Each thread sends only the iterations with i % 8 == t to the arena, so the four
                // threads share it. The rest go to the system with sizes from 16 to 215.
                // Even-numbered blocks are freed at once, so allocations and frees from different
                // threads overlap.
                void* p = (i % 8 == t) ? allocFromHeap(16, &listed) : memAlloc(16 + i % 200);
                if (p == nullptr) continue; // the arena runs out; that is fine here
                EXPECT_TRUE(allZero(p, 16));
                std::memset(p, 0xEE, 16);
                mine.push_back(p);
                if (i % 2 == 0) {
                    memFree(mine.back());
                    mine.pop_back();
                }
            }
            for (void* p : mine) memFree(p);
        });
    }
    for (auto& th : threads) th.join();
}

TEST(Operators, ThrowingNewThrowsInsteadOfReturningNull) {
    // Reading the size through volatile keeps it from being a compile-time constant. Throwing
    // forms report failure with std::bad_alloc whether aligned or not; nothrow forms return null.
    volatile size_t huge = kImpossible;
    EXPECT_THROW(::operator delete(::operator new(huge)), std::bad_alloc);
    EXPECT_THROW(::operator delete[](::operator new[](huge)), std::bad_alloc);
    EXPECT_THROW(::operator delete(::operator new(huge, std::align_val_t(64))), std::bad_alloc);
    EXPECT_EQ(::operator new(huge, std::nothrow), nullptr);
    EXPECT_EQ(::operator new(huge, std::align_val_t(64), std::nothrow), nullptr);
}

TEST(Operators, NewHandlerGetsItsChanceFirst) {
    static int calls = 0;
    calls = 0;
    // The handler runs before each retry and uninstalls itself on its second call, so operator new
    // calls it exactly twice and then throws. calls is static so the lambda, having no captures,
    // can convert to std::new_handler.
    std::new_handler previous = std::set_new_handler([] {
        if (++calls == 2) std::set_new_handler(nullptr);
    });
    volatile size_t huge = kImpossible;
    EXPECT_THROW(::operator delete(::operator new(huge)), std::bad_alloc);
    EXPECT_EQ(calls, 2);
    std::set_new_handler(previous);
}

TEST(Operators, NewGoesThroughTheHeapZeroFilledAndAligned) {
    struct alignas(64) Wide {
        unsigned char bytes[100];
    };
    // The bytes are read as the allocation function hands them over: a default-initialised
    // object's bytes are indeterminate whatever the allocator left there (clang -O2 folds
    // such a read away).
    void* block = ::operator new(sizeof(Wide), std::align_val_t(alignof(Wide)));
    EXPECT_TRUE(alignedTo(block, 64));
    EXPECT_TRUE(allZero(block, sizeof(Wide)));
    ::operator delete(block, sizeof(Wide), std::align_val_t(alignof(Wide)));

    auto* wide = new Wide; // an over-aligned new-expression takes the aligned operator
    EXPECT_TRUE(alignedTo(wide, 64));
    delete wide;

    // The array form must align the first element to 64 as well.
    auto* many = new Wide[3];
    EXPECT_TRUE(alignedTo(many, 64));
    delete[] many;

    // Plain, unaligned operator new also returns zeroed bytes; it is paired here with the sized
    // delete.
    auto* raw = static_cast<unsigned char*>(::operator new(48));
    EXPECT_TRUE(allZero(raw, 48));
    ::operator delete(raw, size_t(48));

    // A zero-byte request must still yield a non-null pointer.
    void* zero = ::operator new(0);
    EXPECT_NE(zero, nullptr);
    ::operator delete(zero);
}

} // namespace
