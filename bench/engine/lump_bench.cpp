// Fixing up a 1 MiB lump of textures (every entry compacted) against one memmove of it.
// Both restore the lump from a clean copy first; "ratio" is fix-up over memmove.
#include "bench/support/bench_timing.h"
#include "engine/engine_hooks.h"
#include "engine/lumps/lump_fixup.h"
#include "tests/support/lump_builder.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> textureLump() {
    testsupport::LumpBuilder b;
    for (int i = 0; i < 256; ++i) {
        std::vector<uint8_t> tex(4096, static_cast<uint8_t>(i));
        b.add("t" + std::to_string(1000 + i) + ".tex", tex);
    }
    return b.build();
}

void BM_FixUpLumpOverMemmove(benchmark::State& state) {
    resetEngineHooks();
    const std::vector<uint8_t> clean = textureLump();
    std::vector<uint8_t> work(clean.size() + 256);
    double fix = 0, move = 0;
    for (auto _ : state) {
        fix += benchSeconds([&] {
            std::memcpy(work.data(), clean.data(), clean.size());
            benchmark::DoNotOptimize(fixUpLump(work.data(), static_cast<int32_t>(clean.size())));
        });
        move += benchSeconds([&] {
            std::memcpy(work.data(), clean.data(), clean.size());
            std::memmove(work.data(), work.data() + 128, clean.size() - 128);
            benchmark::ClobberMemory();
        });
    }
    state.counters["fixUp_us"] = fix * 1e6 / static_cast<double>(state.iterations());
    state.counters["memmove_us"] = move * 1e6 / static_cast<double>(state.iterations());
    state.counters["ratio"] = move > 0 ? fix / move : 0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * clean.size()));
}

BENCHMARK(BM_FixUpLumpOverMemmove);

} // namespace
