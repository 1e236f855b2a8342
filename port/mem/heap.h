#pragma once
// The port's allocation entry points. Every block comes back zero-filled; tags name the
// purpose of a block for reports and are not stored. They work before main: static
// initialisers allocate.
#include "kot/system/memory/alloc.h"

#include <cstddef>
#include <cstdint>

namespace KOT::Mem {
class Heap;
class MainHeap;
} // namespace KOT::Mem

// memAlloc and memFree are declared in kot/system/memory/alloc.h.

// From the given heap (the main heap when null).
void* allocFromHeap(size_t size, KOT::Mem::Heap* heap, const char* tag = "unnamed_allocation");
// Aligned to multiplier x unit bytes; multiplier 0 takes the heap's default (1).
void* memAllocAligned(size_t size, int multiplier, int unit,
                      const char* tag = "unnamed_allocation");

// From the main heap, 16-byte aligned, for a caller that fills the whole block at once (a file
// read whole): the one entry point whose block may come back not zero-filled. memFree frees it.
void* memAllocForOverwrite(size_t size, const char* tag = "unnamed_allocation");

// Blocks every heap has handed out to the calling thread so far (every C++ new and every
// memAlloc comes through here): read before and after a stretch of work to see whether it
// allocates.
uint64_t threadAllocationCount();

// The main heap object, built on first use and never destroyed.
KOT::Mem::MainHeap& mainHeap();
// Start-up step: names the main heap "MainMem", lists it, then gives it arena size 0, which
// leaves it arena-less and unlisted: from then on every block comes from the system allocator.
KOT::Mem::MainHeap& initMainHeap();
