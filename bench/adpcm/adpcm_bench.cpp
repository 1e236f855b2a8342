// decodeXboxAdpcm against FFmpeg's IMA ADPCM decoder on the same 73,728-byte stereo chunk:
// FFmpeg gets the chunk as one packet and writes into an output made once, its planar output
// interleaved as ours is. Reports MB/s of input for each and our time over FFmpeg's. Goal: at
// most 1.0 (a decoder of this one format should not be slower than the general one).
#include "audio/xbox_adpcm.h"
#include "bench/support/bench_timing.h"
#include "tests/support/ffmpeg_adpcm_reference.h"
#include "tests/support/wave_item_builder.h"
#include "tests/support/xbox_adpcm_builder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

const std::vector<uint8_t>& chunk() {
    static const std::vector<uint8_t> c = [] {
        // 1024 stereo blocks of 72 bytes = 73,728 bytes
        auto pcm = testsupport::sineSamples16(997.0, 48000, 65 * 1024, 18000, 2);
        return testsupport::encodeXboxAdpcm(pcm, 2);
    }();
    return c;
}

// Seconds per call of fn over `reps` calls into `out`, which the caller keeps (made once).
double secondsPer(int reps, void (*fn)(const std::vector<uint8_t>&, std::vector<int16_t>&),
                  std::vector<int16_t>& out) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; ++i) fn(chunk(), out);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / reps;
}

void ours(const std::vector<uint8_t>& c, std::vector<int16_t>& out) {
    out.resize(c.size() * 130 / 36 / 2);
    benchmark::DoNotOptimize(decodeXboxAdpcm(c.data(), c.size(), out.data(), 2));
}

void ffmpeg(const std::vector<uint8_t>& c, std::vector<int16_t>& out) {
    static testsupport::FfmpegAdpcmDecoder dec(2);
    dec.decode(c.data(), c.size(), out);
    benchmark::DoNotOptimize(out.data());
}

void BM_DecodeXboxAdpcm(benchmark::State& state) {
    std::vector<int16_t> out;
    for (auto _ : state) ours(chunk(), out);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(chunk().size()));
}
BENCHMARK(BM_DecodeXboxAdpcm);

void BM_FfmpegImaWav(benchmark::State& state) {
    std::vector<int16_t> out;
    for (auto _ : state) ffmpeg(chunk(), out);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(chunk().size()));
}
BENCHMARK(BM_FfmpegImaWav);

// Both decoders timed back to back in one run.
void BM_DecodeVsFfmpeg(benchmark::State& state) {
    std::vector<int16_t> ourOut, theirOut;
    ours(chunk(), ourOut);
    ffmpeg(chunk(), theirOut);
    double mine = 0, theirs = 0;
    for (auto _ : state) {
        mine += secondsPer(8, ours, ourOut);
        theirs += secondsPer(8, ffmpeg, theirOut);
    }
    const double mb = double(chunk().size()) / 1e6 * double(state.iterations());
    state.counters["ours_MBps"] = mb / mine;
    state.counters["ffmpeg_MBps"] = mb / theirs;
    reportRatio(state, double(state.iterations()), PerUnit::Microseconds, "decode", mine, "ffmpeg",
                theirs, 1.0);
}
BENCHMARK(BM_DecodeVsFfmpeg)->Iterations(20);

} // namespace
