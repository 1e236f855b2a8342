#include "port/runtime/aligned_exports.h"

#include "port/mem/aligned.h"

extern "C" {
void* _aligned_malloc(size_t size, size_t alignment) {
    return KOT::Mem::alignedMalloc(size, alignment);
}
void _aligned_free(void* block) { KOT::Mem::alignedFree(block); }
void* _aligned_realloc(void* block, size_t size, size_t alignment) {
    return KOT::Mem::alignedRealloc(block, size, alignment);
}
}
