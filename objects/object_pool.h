#pragma once
// The three pools that hold every game object, carved once from one static arena. Blocks
// come out zero-filled; a free block's first eight bytes link the pool's free list.
#include <cstdint>

struct ObjectPool {
    int32_t blockSize;  // bytes
    int32_t blockCount;
    uint8_t* base;      // first block
    void* freeHead;     // first free block, null when the pool is empty
};

inline constexpr int kObjectPoolCount = 3;
inline constexpr int32_t kObjectArenaSize = 917504;
inline constexpr int32_t kLargestObjectSize = 2048;

// Pools 0..2 in search order, then the sentinel row that ends every search.
extern ObjectPool objectPools[kObjectPoolCount + 1];

// Carves the arena into the pools with every block free. Run by the game start-up and again
// by anything that wants every block back; objects still living in the arena are forgotten.
void initObjectPools();

// The first pool whose blocks hold the size and whose free list is not empty gives its first
// free block, zero-filled; a small object spills into a larger pool. Null when none can, and
// also when the link pool could not give the new object its grid membership.
void* allocPooledObject(int size);
// Pushes the block at the front of its pool's free list (not cleared). A block outside the
// arena is reported and ignored.
void freePooledObject(void* block);

// The number of free blocks of a pool (0..2).
int freeBlockCount(int pool);
