#pragma once
// The large-data heap: one arena, first-fit allocation from its start, payloads on 256-byte
// boundaries (lump data keeps aligned device data in place), free blocks merged with free
// neighbours. Every block carries a 40-byte header. Main thread only.
#include <cstdint>

struct BlockHeader {
    uint16_t magic; // kBlockMagic
    uint16_t state; // kBlockFree, kBlockInUse or kBlockAbsorbed
    int32_t size;   // payload bytes, the header not counted
    const char* tag;
    BlockHeader* next;     // following block in memory; the last links to the first
    BlockHeader* previous; // block before it in memory; the first links to the last
    uint64_t reserved;     // keeps the header at its 40 bytes
};
static_assert(sizeof(BlockHeader) == 40, "block headers are 40 bytes");

inline constexpr uint16_t kBlockMagic = 0xABCD;
inline constexpr uint16_t kBlockFree = 0;
inline constexpr uint16_t kBlockInUse = 1;
inline constexpr uint16_t kBlockAbsorbed = 2; // merged into the block before it
inline constexpr int32_t kBlockHeaderSize = 40;
inline constexpr int32_t kBlockAlignment = 256;
inline constexpr int32_t kBlockHeapArenaSize = 0x4000000; // what the renderer carves
// A block is trimmed only when it has more than this many spare bytes.
inline constexpr int32_t kBlockTrimSlack = 128;

struct BlockHeap {
    BlockHeader* first; // the arena start: every search begins here
    uint8_t* arenaEnd;
    int32_t freeTotal;  // free payload bytes plus 40 per free block
    int32_t minimumSplit;
};

extern BlockHeap blockHeap;

// Makes one free block of the whole arena (at least 8-aligned, at least 48 + 40 bytes).
void initBlockHeap(void* arena, int32_t bytes);
// Carves the 64 MiB arena from the main heap (zero-filled) and makes the heap over it; false
// when the memory cannot be had. The renderer's start-up calls it once.
bool createBlockHeapArena();
// Null when no free block fits (or the heap has no arena).
void* heapAlloc(int32_t size, const char* tag);
// A pointer that does not lie in the arena or whose header is not an in-use block is
// reported and ignored. The handle registrations on fields inside the block go with it, and
// the sound samples registered in it (engineHooks.forgetSoundsIn).
void heapFree(void* payload);
// When the block's payload exceeds `used` by more than 128 bytes, splits off the tail from
// `used` rounded up to 8 and frees it (merging it with a free neighbour), with the handle
// registrations on fields and the sound samples inside it.
void heapShrink(void* payload, int32_t used);
// Payload size of an in-use block, or -1 for a pointer that is not one.
int32_t heapPayloadSize(const void* payload);
