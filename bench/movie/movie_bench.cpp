// XMVGetNextFrame on a 640 x 480 writer movie (30 frames, 4 a packet) against libavcodec's
// WMV2 decode plus swscale to the same 32-bit pixels of the same packets, in the same run.
// Reports milliseconds per frame of each and xmv_vs_libavcodecSws, ours over libavcodec's
// (goal 1.25; a frame should also take under 8 ms on 2 cores). Opening the decoder is not
// timed.
#include "bench/support/bench_timing.h"
#include "port/xmv/xmv_decoder.h"
#include "tests/support/memory_movie_source.h"
#include "tests/support/movie_pictures.h"
#include "tests/support/xmv_writer.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 480, kFrames = 30;
constexpr int32_t kPitch = 1024 * 4; // the movie texture's row pitch

const testsupport::EncodedVideo& video() {
    static const testsupport::EncodedVideo v =
        testsupport::encodePatternMovie(kWidth, kHeight, kFrames);
    return v;
}

const std::vector<uint8_t>& movieBytes() {
    static const std::vector<uint8_t> bytes = testsupport::XmvWriter(video()).build();
    return bytes;
}

// Seconds for every frame of the movie through our decoder; -1 when it fails.
double oursSeconds(std::vector<uint8_t>& pixels) {
    testsupport::MemoryMovieSource source;
    source.bytes = movieBytes();
    XMVDecoder* decoder = nullptr;
    if (XMVCreateDecoder(&decoder, testsupport::MemoryMovieSource::read,
                         testsupport::MemoryMovieSource::seek, &source) != 0)
        return -1;
    int frames = 0;
    const double seconds = benchSeconds([&] {
        while (XMVGetNextFrame(decoder, pixels.data(), kPitch) == 0) ++frames;
    });
    XMVCloseDecoder(decoder, nullptr, nullptr);
    return frames == kFrames ? seconds : -1;
}

double referenceSeconds(std::vector<uint8_t>& pixels) {
    testsupport::Wmv2Reference reference(video());
    int frames = 0;
    const double seconds = benchSeconds([&] {
        for (const auto& packet : video().packets) frames += reference.decode(packet, pixels);
    });
    return frames == kFrames ? seconds : -1;
}

void BM_MovieFrames(benchmark::State& state) {
    std::vector<uint8_t> pixels(size_t(kPitch) * kHeight);
    std::vector<uint8_t> tight;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const double a = oursSeconds(pixels);
        const double b = referenceSeconds(tight);
        if (a < 0 || b < 0) {
            state.SkipWithError("a movie frame did not decode");
            return;
        }
        ours += a;
        theirs += b;
        benchmark::DoNotOptimize(pixels.data());
    }
    reportRatio(state, double(state.iterations()) * kFrames, PerUnit::Milliseconds, "xmv", ours,
                "libavcodecSws", theirs, 1.25);
}
BENCHMARK(BM_MovieFrames)->Unit(benchmark::kMillisecond);

} // namespace
