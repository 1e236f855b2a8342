#include "port/mem/heap.h"

#include <cstdlib>

void* memAlloc(size_t size, const char* /*tag*/) { return std::calloc(1, size ? size : 1); }

void memFree(void* block) { std::free(block); }
