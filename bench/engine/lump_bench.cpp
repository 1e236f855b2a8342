// Fixing up a 1 MiB lump of textures (every entry compacted) against one pass over the same
// bytes (a memmove of the lump by 128 bytes, what the compaction moves at least). Each side
// starts from a clean copy made outside its timing. Goal: the fix-up at most 1.5 times the
// pass (its rows, offsets and per-type work around the moves).
#include "bench/support/bench_timing.h"
#include "engine/engine_hooks.h"
#include "engine/lumps/lump_fixup.h"
#include "tests/support/lump_builder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> textureLump() {
    testsupport::LumpBuilder b;
    for (int i = 0; i < 256; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "t%d.tex", 1000 + i);
        b.add(name, std::vector<uint8_t>(4096, static_cast<uint8_t>(i)));
    }
    return b.build();
}

void BM_FixUpLumpVsMemmove(benchmark::State& state) {
    resetEngineHooks();
    const std::vector<uint8_t> clean = textureLump();
    std::vector<uint8_t> work(clean.size() + 256);
    double fix = 0, move = 0;
    for (auto _ : state) {
        std::memcpy(work.data(), clean.data(), clean.size());
        fix += benchSeconds([&] {
            benchmark::DoNotOptimize(fixUpLump(work.data(), static_cast<int32_t>(clean.size())));
        });
        std::memcpy(work.data(), clean.data(), clean.size());
        move += benchSeconds([&] {
            std::memmove(work.data(), work.data() + 128, clean.size() - 128);
            benchmark::ClobberMemory();
        });
    }
    reportRatio(state, double(state.iterations()), PerUnit::Microseconds, "fixUp", fix, "memmove",
                move, 1.5);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * clean.size()));
}

BENCHMARK(BM_FixUpLumpVsMemmove);

} // namespace
