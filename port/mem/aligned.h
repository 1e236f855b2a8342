#pragma once
// Aligned blocks for modules that import _aligned_malloc and friends from the executable.
// Each block keeps the system block's address in the 8 bytes before it and the tag
// kAlignedTag in the 8 bytes before that.
#include <cstddef>
#include <cstdint>

namespace KOT::Mem {

constexpr uint64_t kAlignedTag = 0x57334132;
constexpr uint64_t kAlignedFreedTag = 0xdeadbeef;

// Alignment 0 means 8. Null when the system allocator fails or the request wraps.
void* alignedMalloc(size_t size, size_t alignment);
// Null is ignored; a block this module did not hand out goes straight to the system allocator.
void alignedFree(void* block);
// Not supported: returns null and leaves the block alone.
void* alignedRealloc(void* block, size_t size, size_t alignment);

} // namespace KOT::Mem
