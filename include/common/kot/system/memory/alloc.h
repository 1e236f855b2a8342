#pragma once
// The allocation entry points shared by every layer; the port's heap implements them
// (port/mem/heap.h holds the rest of its interface). Every block comes back zero-filled;
// tags name the purpose of a block for reports and are not stored.
#include <cstddef>

// From the main heap, 16-byte aligned; null when the system is out of memory.
void* memAlloc(size_t size, const char* tag = "unnamed_allocation");
// Null is ignored. Blocks inside a listed heap's arena go back to that heap.
void memFree(void* block);
