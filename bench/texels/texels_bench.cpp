// Texel kernels on a 512 x 512 level, each timed back to back with a memcpy of the same
// bytes (the kernel's input) in the same run: the "ratio" counter is kernel time / memcpy
// time. The software DXT path (decode and 16-bit packing) is also compared with libsquish's
// decoder alone ("vs_squish" = our path time / libsquish time).
#include "gfx/texel_convert.h"
#include "gfx/texture_levels.h"
#include "tests/support/texel_builder.h"

#include <benchmark/benchmark.h>
#include <squish.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr uint32_t kSide = 512;

template <typename Fn> double secondsPer(int reps, Fn&& fn) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; ++i) fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / reps;
}

// Times `kernel` against a memcpy of `inputBytes` and reports both and their ratio.
void ratioToMemcpy(benchmark::State& state, size_t inputBytes, const std::function<void()>& kernel) {
    std::vector<uint8_t> from(inputBytes, 0x5A), to(inputBytes);
    double mine = 0, copy = 0;
    for (auto _ : state) {
        mine = secondsPer(4, kernel);
        copy = secondsPer(4, [&] {
            std::memcpy(to.data(), from.data(), inputBytes);
            benchmark::DoNotOptimize(to.data());
        });
    }
    state.counters["kernel_MBps"] = double(inputBytes) / 1e6 / mine;
    state.counters["memcpy_MBps"] = double(inputBytes) / 1e6 / copy;
    state.counters["ratio"] = mine / copy;
}

void BM_Unswizzle32(benchmark::State& state) {
    const std::vector<uint8_t> src(kSide * kSide * 4, 7);
    std::vector<uint8_t> dst(src.size());
    ratioToMemcpy(state, src.size(), [&] {
        unswizzle(src.data(), kSide, kSide, dst.data(), kSide * 4, 4);
        benchmark::DoNotOptimize(dst.data());
    });
}
BENCHMARK(BM_Unswizzle32)->Iterations(3);

void BM_Unswizzle8(benchmark::State& state) {
    const std::vector<uint8_t> src(kSide * kSide, 7);
    std::vector<uint8_t> dst(src.size());
    ratioToMemcpy(state, src.size(), [&] {
        unswizzle(src.data(), kSide, kSide, dst.data(), kSide, 1);
        benchmark::DoNotOptimize(dst.data());
    });
}
BENCHMARK(BM_Unswizzle8)->Iterations(3);

void BM_ExpandAL44(benchmark::State& state) {
    const std::vector<uint8_t> src(kSide * kSide, 0x3C);
    std::vector<uint8_t> dst(src.size() * 2);
    ratioToMemcpy(state, src.size(), [&] {
        expandAL44(src.data(), src.size(), dst.data());
        benchmark::DoNotOptimize(dst.data());
    });
}
BENCHMARK(BM_ExpandAL44)->Iterations(3);

void BM_Rotate4444(benchmark::State& state) {
    const std::vector<uint8_t> src(kSide * kSide * 2, 0x31);
    std::vector<uint8_t> dst(src.size());
    ratioToMemcpy(state, src.size(), [&] {
        rotate4444(src.data(), kSide * kSide, dst.data());
        benchmark::DoNotOptimize(dst.data());
    });
}
BENCHMARK(BM_Rotate4444)->Iterations(3);

void BM_ExpandPalette(benchmark::State& state) {
    std::vector<uint8_t> src(kSide * kSide);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 13);
    const std::vector<uint8_t> palette(1024, 0x42);
    std::vector<uint8_t> dst(src.size() * 4);
    ratioToMemcpy(state, src.size(), [&] {
        expandPalette(src.data(), src.size(), palette.data(), dst.data());
        benchmark::DoNotOptimize(dst.data());
    });
}
BENCHMARK(BM_ExpandPalette)->Iterations(3);

void BM_BoxFilter32(benchmark::State& state) {
    const std::vector<uint8_t> src(kSide * kSide * 4, 9);
    std::vector<uint8_t> dst(src.size() / 4);
    ratioToMemcpy(state, src.size(), [&] {
        boxFilter32(src.data(), kSide, kSide, dst.data(), kSide / 2, kSide / 2);
        benchmark::DoNotOptimize(dst.data());
    });
}
BENCHMARK(BM_BoxFilter32)->Iterations(3);

void BM_BoxFilter565(benchmark::State& state) {
    const std::vector<uint8_t> src(kSide * kSide * 2, 9);
    std::vector<uint8_t> dst(src.size() / 4);
    ratioToMemcpy(state, src.size(), [&] {
        boxFilter565(src.data(), kSide, kSide, dst.data(), kSide / 2, kSide / 2);
        benchmark::DoNotOptimize(dst.data());
    });
}
BENCHMARK(BM_BoxFilter565)->Iterations(3);

void BM_AlphaRange(benchmark::State& state) {
    const std::vector<uint8_t> src(kSide * kSide * 4, 0x80);
    ratioToMemcpy(state, src.size(), [&] {
        uint32_t lo, hi;
        alphaRange(src.data(), 6, kSide, kSide, lo, hi);
        benchmark::DoNotOptimize(lo + hi);
    });
}
BENCHMARK(BM_AlphaRange)->Iterations(3);

const std::vector<uint8_t>& dxt1Blocks() {
    static const std::vector<uint8_t> blocks = testsupport::encodeDxt(
        testsupport::dxtExactImage(kSide, kSide, 12, false, 3), 12);
    return blocks;
}

void softwareDxt1() {
    PackLevelInput in;
    in.data = dxt1Blocks().data();
    in.available = dxt1Blocks().size();
    in.format = 12;
    in.layout = firstLevelLayout(12, kSide, kSide, 0);
    in.softwareDxt = true;
    TextureAlpha alpha;
    PackedLevel level;
    packLevel(in, alpha, level);
    benchmark::DoNotOptimize(level.texels);
    releasePackedLevel(level);
}

void BM_SoftwareDxt1(benchmark::State& state) {
    ratioToMemcpy(state, dxt1Blocks().size(), softwareDxt1);
}
BENCHMARK(BM_SoftwareDxt1)->Iterations(3);

void BM_SoftwareDxt1VsSquish(benchmark::State& state) {
    std::vector<uint8_t> rgba(kSide * kSide * 4);
    double mine = 0, squishOnly = 0;
    for (auto _ : state) {
        mine = secondsPer(4, softwareDxt1);
        squishOnly = secondsPer(4, [&] {
            squish::DecompressImage(rgba.data(), kSide, kSide, dxt1Blocks().data(), squish::kDxt1);
            benchmark::DoNotOptimize(rgba.data());
        });
    }
    state.counters["vs_squish"] = mine / squishOnly;
}
BENCHMARK(BM_SoftwareDxt1VsSquish)->Iterations(3);

} // namespace
