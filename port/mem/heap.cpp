/*
 * Hands out zero-filled blocks from named heaps, each either carving from one arena block or
 * passing through to the system allocator. Heaps join one process-wide list under a mutex, and an
 * atomic count of listed heaps lets memFree skip the list while it is empty. memFree sends a block
 * to the listed heap with the smallest arena holding it, otherwise to the main heap, which gives
 * it back to the system.
 */
#include "port/mem/heap.h"

#include "port/mem/heaps.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace KOT::Mem {
namespace {

// Constant-initialised, so the allocator works before any constructor has run.
constinit KOT::LinkedList<Heap> g_heapList;
constinit std::mutex g_heapListLock;
constinit std::atomic<int> g_listedHeaps{0};

// glibc's calloc already aligns to 16 bytes.
constexpr size_t kSystemAlignment = 16;

// Multiplier 0 takes the default, and the product is rounded up to a power of two: 3 x 4 gives 16,
// and 0 x 4 with default 1 gives 4. A factor at or below zero gives alignment 1.
size_t requestedAlignment(int multiplier, int unit, int defaultMultiplier) {
    const int m = multiplier != 0 ? multiplier : defaultMultiplier;
    if (m <= 0 || unit <= 0) return 1;
    return std::bit_ceil(static_cast<size_t>(m) * static_cast<size_t>(unit));
}

// Up to 16 bytes calloc is enough; a larger alignment rounds the size up to a multiple of it, as
// aligned_alloc requires, and a rounding that wraps returns null.
void* systemBlock(size_t size, size_t alignment) {
    if (alignment <= kSystemAlignment) return std::calloc(1, size);
    const size_t rounded = (size + alignment - 1) & ~(alignment - 1);
    if (rounded < size) return nullptr;
    void* block = std::aligned_alloc(alignment, std::max(rounded, alignment));
    if (block != nullptr) std::memset(block, 0, rounded);
    return block;
}

} // namespace

Heap::Heap(const char* name, bool listed) : m_name(name) {
    if (listed) list();
}

Heap::~Heap() { retire(); }

// The contains checks here and in retire keep the counter equal to the list length when a heap is
// listed or retired twice.
void Heap::list() {
    std::lock_guard<std::mutex> guard(g_heapListLock);
    if (g_heapList.contains(this)) return;
    g_heapList.add(this);
    g_listedHeaps.fetch_add(1, std::memory_order_release);
}

void Heap::retire() {
    std::lock_guard<std::mutex> guard(g_heapListLock);
    if (!g_heapList.contains(this)) return;
    g_heapList.remove(this);
    g_listedHeaps.fetch_sub(1, std::memory_order_release);
}

bool Heap::listed() const {
    std::lock_guard<std::mutex> guard(g_heapListLock);
    return g_heapList.contains(this);
}

// Compares a - base with the size instead of forming base + size, which could wrap.
bool Heap::arenaContains(const void* address) const {
    const auto a = reinterpret_cast<uintptr_t>(address);
    const auto base = reinterpret_cast<uintptr_t>(m_arena);
    return m_arena != nullptr && a >= base && a - base < m_arenaSize;
}

namespace {
thread_local uint64_t t_allocations = 0;
} // namespace

void* Heap::allocate(size_t size, int multiplier, int unit) {
    // Counted before any failure, so a null return still counts.
    ++t_allocations;
    const size_t alignment = requestedAlignment(multiplier, unit, m_defaultAlignment);
    // The arena pointer changes only while the heap is being set up, never under allocation.
    if (m_arena == nullptr) return systemBlock(size, alignment);

    std::lock_guard<std::mutex> guard(m_lock);
    const size_t align = std::max(alignment, kSystemAlignment);
    const auto base = reinterpret_cast<uintptr_t>(m_arena);
    // Rounds the carve position up: base 0x1000 with 5 bytes used and alignment 16 gives offset
    // 16.
    const uintptr_t at = (base + m_arenaUsed + align - 1) & ~(uintptr_t(align) - 1);
    const size_t offset = at - base;
    const size_t need = std::max<size_t>(size, 1); // distinct blocks even for size 0
    // Two comparisons, so offset + need is never formed and cannot wrap.
    if (offset > m_arenaSize || need > m_arenaSize - offset) return nullptr;
    m_arenaUsed = offset + need;
    // Arena space is zero from its creation and never handed out twice.
    return m_arena + offset;
}

void* Heap::allocateForOverwrite(size_t size) {
    // allocate counts this call itself.
    if (m_arena != nullptr) return allocate(size, 1, 4);
    ++t_allocations;
    return std::malloc(std::max<size_t>(size, 1));
}

void Heap::free(void* block) {
    // Arena blocks come back only when the whole arena is released.
    if (block == nullptr || arenaContains(block)) return;
    std::free(block);
}

ThinSysHeap::~ThinSysHeap() {
    retire();
    releaseArena();
}

bool ThinSysHeap::createArena(size_t size) {
    if (size == 0) {
        retire();
        releaseArena();
        return true;
    }
    // The old arena goes first, so a failed calloc leaves the heap arena-less.
    releaseArena();
    void* arena = std::calloc(1, size);
    if (arena == nullptr) return false;
    std::lock_guard<std::mutex> guard(m_lock);
    m_arena = static_cast<char*>(arena);
    m_arenaSize = size;
    m_arenaUsed = 0;
    return true;
}

void ThinSysHeap::releaseArena() {
    std::lock_guard<std::mutex> guard(m_lock);
    std::free(m_arena);
    m_arena = nullptr;
    m_arenaSize = 0;
    m_arenaUsed = 0;
}

MainHeap::MainHeap() : SysHeap("MainMem", false) {}

void MainHeap::startUp() {
    list();
    createArena(0);
}

KOT::LinkedList<Heap>& heapList() { return g_heapList; }

Heap* findOwningHeap(const void* address) {
    std::lock_guard<std::mutex> guard(g_heapListLock);
    Heap* best = nullptr;
    // Strict < keeps the earlier heap when sizes are equal.
    for (Heap* h = g_heapList.first(); h != nullptr; h = h->next()) {
        if (h->arenaContains(address) && (best == nullptr || h->arenaSize() < best->arenaSize()))
            best = h;
    }
    return best;
}

} // namespace KOT::Mem

KOT::Mem::MainHeap& mainHeap() {
    // Built in static storage on first use and never destroyed: blocks are freed after exit
    // handlers have run.
    alignas(KOT::Mem::MainHeap) static unsigned char storage[sizeof(KOT::Mem::MainHeap)];
    // Placement new registers no destructor to run at exit.
    static KOT::Mem::MainHeap* heap = new (storage) KOT::Mem::MainHeap();
    return *heap;
}

KOT::Mem::MainHeap& initMainHeap() {
    KOT::Mem::MainHeap& heap = mainHeap();
    heap.startUp();
    return heap;
}

uint64_t threadAllocationCount() { return KOT::Mem::t_allocations; }

void* memAlloc(size_t size, const char* /*tag*/) { return mainHeap().allocate(size, 1, 4); }

void* memAllocForOverwrite(size_t size, const char* /*tag*/) {
    return mainHeap().allocateForOverwrite(size);
}

void* allocFromHeap(size_t size, KOT::Mem::Heap* heap, const char* /*tag*/) {
    return (heap != nullptr ? *heap : mainHeap()).allocate(size, 1, 4);
}

void* memAllocAligned(size_t size, int multiplier, int unit, const char* /*tag*/) {
    return mainHeap().allocate(size, multiplier, unit);
}

void memFree(void* block) {
    if (block == nullptr) return;
    // Acquire pairs with the release in list and retire; with no listed heap the lock is never
    // taken.
    if (KOT::Mem::g_listedHeaps.load(std::memory_order_acquire) != 0) {
        if (KOT::Mem::Heap* owner = KOT::Mem::findOwningHeap(block)) {
            owner->free(block);
            return;
        }
    }
    mainHeap().free(block);
}
