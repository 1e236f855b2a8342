#pragma once
// The executable's exported aligned-allocation functions (C linkage, exported by name).
#include <cstddef>

extern "C" {
void* _aligned_malloc(size_t size, size_t alignment);
void _aligned_free(void* block);
void* _aligned_realloc(void* block, size_t size, size_t alignment);
}
