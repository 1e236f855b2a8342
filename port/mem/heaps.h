#pragma once
// Named heaps. In this system the main heap never holds an arena: it hands out zero-filled
// system blocks. Heaps with an arena carve blocks from it and take them back only as a whole.
#include "kot/templates/linkedlist.h"
#include "port/mem/heap.h"

#include <cstddef>
#include <mutex>

namespace KOT::Mem {

class Heap : public KOT::LinkedList<Heap>::Node {
public:
    // A listed heap joins the heap list at once.
    explicit Heap(const char* name, bool listed = true);
    virtual ~Heap();
    Heap(const Heap&) = delete;
    Heap& operator=(const Heap&) = delete;

    // Zero-filled block aligned to (multiplier or the default) x unit bytes; null on failure.
    void* allocate(size_t size, int multiplier, int unit);
    // A 16-byte aligned block its caller fills whole: not zero-filled where the system
    // allocator serves it (an arena's blocks are zero all the same); null on failure.
    void* allocateForOverwrite(size_t size);
    // Arena blocks stay in the arena; anything else goes back to the system allocator.
    void free(void* block);

    const char* name() const { return m_name; }
    int defaultAlignment() const { return m_defaultAlignment; }
    const void* arena() const { return m_arena; }
    size_t arenaSize() const { return m_arenaSize; }
    bool arenaContains(const void* address) const;
    bool listed() const;

protected:
    void list();
    // What the destructor does, callable on a heap that stays in use: leave the heap list.
    void retire();

    int m_defaultAlignment = 1;
    char* m_arena = nullptr;
    size_t m_arenaSize = 0;
    size_t m_arenaUsed = 0;
    const char* m_name;
    std::mutex m_lock; // guards the arena's carve position
};

// A heap whose arena, when it has one, is one block of the system allocator.
class ThinSysHeap : public Heap {
public:
    using Heap::Heap;
    ~ThinSysHeap() override;

    // Size 0 retires the heap in place (unlisted, arena released) and leaves it usable as an
    // arena-less heap; any other size replaces the arena with a zero-filled one of that size.
    // Returns false when the system cannot give the arena.
    virtual bool createArena(size_t size);
    virtual void releaseArena();
};

template <class Derived> class SysHeap : public ThinSysHeap {
public:
    using ThinSysHeap::ThinSysHeap;
};

class MainHeap : public SysHeap<MainHeap> {
public:
    MainHeap();
    // Start-up: list the heap, then give it arena size 0.
    void startUp();
};

// The process-wide heap list (empty once start-up has run).
KOT::LinkedList<Heap>& heapList();
// Among the listed heaps whose arena holds the address, the one with the smallest arena
// (the earlier one on a tie); null when none does.
Heap* findOwningHeap(const void* address);

} // namespace KOT::Mem
