// The block heap against malloc/free on the same mix: allocate 64 blocks of varied sizes,
// free every other one, refill the holes, free everything. The "ratio" counter is the block
// heap's time over malloc's, both measured in the same loop.
#include "bench/support/bench_timing.h"
#include "engine/block_heap.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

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

void BM_BlockHeapMix(benchmark::State& state) {
    Arena arena;
    for (auto _ : state) heapMix();
}

void BM_BlockHeapOverMalloc(benchmark::State& state) {
    Arena arena;
    double heap = 0, system = 0;
    for (auto _ : state) {
        heap += benchSeconds(heapMix);
        system += benchSeconds(mallocMix);
    }
    state.counters["heap_ns"] = heap * 1e9 / static_cast<double>(state.iterations());
    state.counters["malloc_ns"] = system * 1e9 / static_cast<double>(state.iterations());
    state.counters["ratio"] = system > 0 ? heap / system : 0;
}

BENCHMARK(BM_BlockHeapMix);
BENCHMARK(BM_BlockHeapOverMalloc);

} // namespace
