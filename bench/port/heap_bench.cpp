// The port heap against the bare system allocator: memAlloc + memFree vs calloc + free.
#include "port/mem/heap.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {

constexpr int kBatch = 64;

void memAllocBatch(size_t size) {
    void* blocks[kBatch];
    for (void*& b : blocks) b = memAlloc(size);
    benchmark::DoNotOptimize(blocks);
    for (void* b : blocks) memFree(b);
}

void callocBatch(size_t size) {
    void* blocks[kBatch];
    for (void*& b : blocks) b = std::calloc(1, size);
    benchmark::DoNotOptimize(blocks);
    for (void* b : blocks) std::free(b);
}

void BM_MemAlloc(benchmark::State& state) {
    for (auto _ : state) memAllocBatch(static_cast<size_t>(state.range(0)));
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_Calloc(benchmark::State& state) {
    for (auto _ : state) callocBatch(static_cast<size_t>(state.range(0)));
    state.SetItemsProcessed(state.iterations() * kBatch);
}

template <class F> double seconds(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Both in one loop, alternating batches so they see the same machine state; the "ratio"
// counter is memAlloc's time over calloc's.
void BM_MemAllocOverCalloc(benchmark::State& state) {
    const auto size = static_cast<size_t>(state.range(0));
    double heap = 0, system = 0;
    for (auto _ : state) {
        heap += seconds([&] { memAllocBatch(size); });
        system += seconds([&] { callocBatch(size); });
    }
    const double pairs = static_cast<double>(state.iterations()) * kBatch;
    state.counters["memAlloc_ns"] = heap * 1e9 / pairs;
    state.counters["calloc_ns"] = system * 1e9 / pairs;
    state.counters["ratio"] = system > 0 ? heap / system : 0;
}

BENCHMARK(BM_MemAlloc)->RangeMultiplier(4)->Range(16, 4096);
BENCHMARK(BM_Calloc)->RangeMultiplier(4)->Range(16, 4096);
BENCHMARK(BM_MemAllocOverCalloc)->RangeMultiplier(4)->Range(16, 4096);

} // namespace
