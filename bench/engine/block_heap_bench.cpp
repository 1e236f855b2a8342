// The block heap against malloc/free on the same mix: allocate 64 blocks of varied sizes,
// free every other one, refill the holes, free everything. The reference keeps its arena:
// malloc is told not to give memory back to the system nor to map large blocks apart (the
// block heap works in its own arena too), and both sides are warmed once before timing.
// Goal: the block heap's time at most 3 times malloc's. Its first fit walks every block of
// the arena, in use or free, from the first one; the headers of large blocks lie pages apart,
// so the walk is a chain of cache misses that malloc's size-sorted bins do not have.
#include "bench/support/bench_timing.h"
#include "engine/block_heap.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <malloc.h>

namespace {

constexpr int kBlocks = 64;
const int32_t kSizes[8] = {96, 2048, 300, 65536, 7000, 128, 40000, 1024};

struct Arena {
    Arena() {
        memory = static_cast<uint8_t*>(std::aligned_alloc(256, kBlockHeapArenaSize));
        initBlockHeap(memory, kBlockHeapArenaSize);
    }
    ~Arena() {
        blockHeap = BlockHeap{};
        std::free(memory);
    }
    uint8_t* memory;
};

template <class Alloc, class Free> void mix(Alloc alloc, Free release) {
    void* blocks[kBlocks];
    for (int i = 0; i < kBlocks; ++i) blocks[i] = alloc(kSizes[i % 8]);
    for (int i = 0; i < kBlocks; i += 2) release(blocks[i]);
    for (int i = 0; i < kBlocks; i += 2) blocks[i] = alloc(kSizes[(i + 3) % 8]);
    benchmark::DoNotOptimize(blocks);
    for (void* b : blocks) release(b);
}

void heapMix() {
    mix([](int32_t n) { return heapAlloc(n, "bench"); }, [](void* p) { heapFree(p); });
}
void mallocMix() {
    mix([](int32_t n) { return std::malloc(static_cast<size_t>(n)); }, [](void* p) { std::free(p); });
}

// malloc keeps what it got from the system for the whole program.
void keepMallocArena() {
    static const bool kept = [] {
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TOP_PAD, 16 << 20);
        return true;
    }();
    benchmark::DoNotOptimize(kept);
}

void BM_BlockHeapMix(benchmark::State& state) {
    Arena arena;
    for (auto _ : state) heapMix();
}

void BM_BlockHeapVsMalloc(benchmark::State& state) {
    keepMallocArena();
    Arena arena;
    heapMix();
    mallocMix();
    double heap = 0, system = 0;
    for (auto _ : state) {
        heap += benchSeconds(heapMix);
        system += benchSeconds(mallocMix);
    }
    reportRatio(state, double(state.iterations()), PerUnit::Nanoseconds, "blockHeap", heap,
                "malloc", system, 3.0);
}

BENCHMARK(BM_BlockHeapMix);
BENCHMARK(BM_BlockHeapVsMalloc);

} // namespace
