// The port heap against the bare system allocator. memAlloc hands out zero-filled blocks from
// calloc with an allocation tag; the reference is malloc + memset of the same size (the
// same zero-filled block), so the ratio shows what the heap adds: its tag bookkeeping and
// calloc's own path. Goal: memAlloc + memFree at most 1.5 times malloc + memset + free.
#include "bench/support/bench_timing.h"
#include "port/mem/heap.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr int kBatch = 64;

void memAllocBatch(size_t size) {
    void* blocks[kBatch];
    for (void*& b : blocks) b = memAlloc(size);
    benchmark::DoNotOptimize(blocks);
    for (void* b : blocks) memFree(b);
}

void mallocMemsetBatch(size_t size) {
    void* blocks[kBatch];
    for (void*& b : blocks) {
        b = std::malloc(size);
        std::memset(b, 0, size);
    }
    benchmark::DoNotOptimize(blocks);
    for (void* b : blocks) std::free(b);
}

void BM_MemAlloc(benchmark::State& state) {
    for (auto _ : state) memAllocBatch(static_cast<size_t>(state.range(0)));
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_MallocMemset(benchmark::State& state) {
    for (auto _ : state) mallocMemsetBatch(static_cast<size_t>(state.range(0)));
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// Both in one loop, alternating batches so they see the same machine state.
void BM_MemAllocVsMallocMemset(benchmark::State& state) {
    const auto size = static_cast<size_t>(state.range(0));
    double heap = 0, system = 0;
    for (auto _ : state) {
        heap += benchSeconds([&] { memAllocBatch(size); });
        system += benchSeconds([&] { mallocMemsetBatch(size); });
    }
    reportRatio(state, double(state.iterations()) * kBatch, PerUnit::Nanoseconds, "memAlloc", heap,
                "mallocMemset", system, 1.5);
}

BENCHMARK(BM_MemAlloc)->RangeMultiplier(4)->Range(16, 4096);
BENCHMARK(BM_MallocMemset)->RangeMultiplier(4)->Range(16, 4096);
BENCHMARK(BM_MemAllocVsMallocMemset)->RangeMultiplier(4)->Range(16, 4096);

} // namespace
