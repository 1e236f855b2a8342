// Texel kernels on a 512 x 512 level, each timed back to back with a memcpy of as many bytes
// as the kernel's larger side moves (its output for an expansion, its input for a reduction)
// in the same run: the kernel's time over memcpy's. The software DXT path's own work, the
// 16-bit packing after libsquish has decoded the blocks, is timed against a plain loop that
// writes the same bytes (two of every four, in place) without the bit packing. Each goal
// follows from what the kernel does per texel (named with it).
#include "bench/support/bench_timing.h"
#include "gfx/texel_convert.h"
#include "gfx/texture_levels.h"
#include "tests/support/texel_builder.h"

#include <benchmark/benchmark.h>
#include <squish.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr uint32_t kSide = 512;
constexpr int kRounds = 4;

// Times `kernel` against a memcpy of `referenceBytes`; reports both, kernel_vs_memcpy and the
// goal.
void kernelVsMemcpy(benchmark::State& state, size_t referenceBytes, double goal,
                    const std::function<void()>& kernel) {
    std::vector<uint8_t> from(referenceBytes, 0x5A), to(referenceBytes);
    double mine = 0, copy = 0;
    for (auto _ : state) {
        mine += benchSeconds([&] {
            for (int i = 0; i < kRounds; ++i) kernel();
        });
        copy += benchSeconds([&] {
            for (int i = 0; i < kRounds; ++i) {
                std::memcpy(to.data(), from.data(), referenceBytes);
                benchmark::DoNotOptimize(to.data());
            }
        });
    }
    const double rounds = double(state.iterations()) * kRounds;
    state.counters["kernel_MBps"] = double(referenceBytes) * rounds / 1e6 / mine;
    state.counters["memcpy_MBps"] = double(referenceBytes) * rounds / 1e6 / copy;
    reportRatio(state, rounds, PerUnit::Microseconds, "kernel", mine, "memcpy", copy, goal);
}

void BM_Unswizzle32VsMemcpy(benchmark::State& state) {
    const std::vector<uint8_t> src(kSide * kSide * 4, 7);
    std::vector<uint8_t> dst(src.size());
    // About 2 in a release build: a 4 x 4 tile's rows are eight 8-byte copies.
    kernelVsMemcpy(state, src.size(), 4.0, [&] {
        unswizzle(src.data(), kSide, kSide, dst.data(), kSide * 4, 4);
        benchmark::DoNotOptimize(dst.data());
    });
}
BENCHMARK(BM_Unswizzle32VsMemcpy);

void BM_Unswizzle8VsMemcpy(benchmark::State& state) {
    const std::vector<uint8_t> src(kSide * kSide, 7);
    std::vector<uint8_t> dst(src.size());
    // About 7 in a release build: eight 2-byte copies a tile against memcpy's wide moves.
    kernelVsMemcpy(state, src.size(), 12.0, [&] {
        unswizzle(src.data(), kSide, kSide, dst.data(), kSide, 1);
        benchmark::DoNotOptimize(dst.data());
    });
}
BENCHMARK(BM_Unswizzle8VsMemcpy);

void BM_ExpandAL44VsMemcpy(benchmark::State& state) {
    const std::vector<uint8_t> src(kSide * kSide, 0x3C);
    std::vector<uint8_t> dst(src.size() * 2);
    kernelVsMemcpy(state, dst.size(), 3.0, [&] {
        expandAL44(src.data(), src.size(), dst.data());
        benchmark::DoNotOptimize(dst.data());
    });
}
BENCHMARK(BM_ExpandAL44VsMemcpy);

void BM_Rotate4444VsMemcpy(benchmark::State& state) {
    const std::vector<uint8_t> src(kSide * kSide * 2, 0x31);
    std::vector<uint8_t> dst(src.size());
    kernelVsMemcpy(state, dst.size(), 2.0, [&] {
        rotate4444(src.data(), kSide * kSide, dst.data());
        benchmark::DoNotOptimize(dst.data());
    });
}
BENCHMARK(BM_Rotate4444VsMemcpy);

void BM_ExpandPaletteVsMemcpy(benchmark::State& state) {
    std::vector<uint8_t> src(kSide * kSide);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 13);
    const std::vector<uint8_t> palette(1024, 0x42);
    std::vector<uint8_t> dst(src.size() * 4);
    // Eight indexes read at once, two colours a store: about 3.8 (goal 5).
    kernelVsMemcpy(state, dst.size(), 5.0, [&] {
        expandPalette(src.data(), src.size(), palette.data(), dst.data());
        benchmark::DoNotOptimize(dst.data());
    });
}
BENCHMARK(BM_ExpandPaletteVsMemcpy);

void BM_BoxFilter32VsMemcpy(benchmark::State& state) {
    const std::vector<uint8_t> src(kSide * kSide * 4, 9);
    std::vector<uint8_t> dst(src.size() / 4);
    // Whole texel words averaged in vector code: about 1.7 (goal 3).
    kernelVsMemcpy(state, src.size(), 3.0, [&] {
        boxFilter32(src.data(), kSide, kSide, dst.data(), kSide / 2, kSide / 2);
        benchmark::DoNotOptimize(dst.data());
    });
}
BENCHMARK(BM_BoxFilter32VsMemcpy);

void BM_BoxFilter565VsMemcpy(benchmark::State& state) {
    const std::vector<uint8_t> src(kSide * kSide * 2, 9);
    std::vector<uint8_t> dst(src.size() / 4);
    // The same on 16-bit words, fields spread apart first: about 3.6 (goal 6).
    kernelVsMemcpy(state, src.size(), 6.0, [&] {
        boxFilter565(src.data(), kSide, kSide, dst.data(), kSide / 2, kSide / 2);
        benchmark::DoNotOptimize(dst.data());
    });
}
BENCHMARK(BM_BoxFilter565VsMemcpy);

void BM_AlphaRangeVsMemcpy(benchmark::State& state) {
    const std::vector<uint8_t> src(kSide * kSide * 4, 0x80);
    kernelVsMemcpy(state, src.size(), 1.0, [&] {
        uint32_t lo, hi;
        alphaRange(src.data(), 6, kSide, kSide, lo, hi);
        benchmark::DoNotOptimize(lo + hi);
    });
}
BENCHMARK(BM_AlphaRangeVsMemcpy);

// A decoded DXT1 level, as libsquish leaves it for the packing.
const std::vector<uint8_t>& decodedLevel() {
    static const std::vector<uint8_t> rgba = [] {
        const std::vector<uint8_t> blocks = testsupport::encodeDxt(
            testsupport::dxtExactImage(kSide, kSide, 12, false, 3), 12);
        std::vector<uint8_t> out(size_t(kSide) * kSide * 4);
        squish::DecompressImage(out.data(), kSide, kSide, blocks.data(), squish::kDxt1);
        return out;
    }();
    return rgba;
}

// The reference of the packing: the same in-place pass, two bytes of every four texel bytes
// kept as they are.
void keepTwoOfFour(uint8_t* data, size_t count) {
    for (size_t i = 0; i < count; ++i) std::memcpy(data + 2 * i, data + 4 * i, 2);
}

// One of the 16-bit packings over a fresh copy of the decoded level (copied untimed) against
// the plain pass. Goal: at most twice the pass (a few shifts per texel).
void packVsPlainLoop(benchmark::State& state, void (*pack)(uint8_t*, size_t)) {
    const std::vector<uint8_t>& level = decodedLevel();
    const size_t count = size_t(kSide) * kSide;
    std::vector<uint8_t> work(level.size());
    double mine = 0, plain = 0;
    for (auto _ : state) {
        std::copy(level.begin(), level.end(), work.begin());
        mine += benchSeconds([&] {
            pack(work.data(), count);
            benchmark::DoNotOptimize(work.data());
        });
        std::copy(level.begin(), level.end(), work.begin());
        plain += benchSeconds([&] {
            keepTwoOfFour(work.data(), count);
            benchmark::DoNotOptimize(work.data());
        });
    }
    reportRatio(state, double(state.iterations()), PerUnit::Microseconds, "pack", mine,
                "plainLoop", plain, 2.0);
}

void BM_PackDxt565VsPlainLoop(benchmark::State& state) { packVsPlainLoop(state, rgbaTo565); }
BENCHMARK(BM_PackDxt565VsPlainLoop);
void BM_PackDxt5551VsPlainLoop(benchmark::State& state) { packVsPlainLoop(state, rgbaTo5551); }
BENCHMARK(BM_PackDxt5551VsPlainLoop);
void BM_PackDxt4444VsPlainLoop(benchmark::State& state) { packVsPlainLoop(state, rgbaTo4444); }
BENCHMARK(BM_PackDxt4444VsPlainLoop);

} // namespace
