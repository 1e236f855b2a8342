// Streamed-image decoding against a memcpy of the decoded bytes, and draw-list queueing plus
// execution of 1014 items against a vector push loop; each ratio is the renderer's time over
// the reference's, both measured in the same loop. The goals guard against a slower path:
// the decoder works texel by texel through its code and successor tables (at most 600 times
// the copy), and an item is a block from the block heap put in its bucket, then walked (at
// most 30 times a push_back).
//
// The copy of 64 KiB takes about a microsecond, and timed once after each decode it moved by
// half between runs: its two buffers came from the heap 16 bytes past a multiple of 4 KiB
// apart (loads and stores alias, up to 1.6 times slower, and where the heap puts them depends
// on what was allocated before), and the first copy after a decode finds its target evicted.
// So both buffers start on a page, and the reference is the mean of four copies in a row: the
// fastest copy of those bytes, the same in every run.
#include "bench/support/bench_timing.h"
#include "engine/block_heap.h"
#include "render/draw_list.h"
#include "render/texture_stream.h"
#include "tests/support/texture_stream_builder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace testsupport;

// Bytes that start on a page.
struct PageBuffer {
    explicit PageBuffer(size_t n)
        : bytes(static_cast<uint8_t*>(std::aligned_alloc(4096, (n + 4095) / 4096 * 4096))),
          count(n) {
        std::memset(bytes, 0, n);
    }
    ~PageBuffer() { std::free(bytes); }
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;
    uint8_t* data() { return bytes; }
    size_t size() const { return count; }
    uint8_t* bytes;
    size_t count;
};

constexpr int kCopiesPerTiming = 4;

// A 256 x 256 image of 256 blocks with runs, repeats and successor pairs.
struct Stream {
    BuiltStream built;
    PageBuffer staging{size_t(streamStagingSize(256, 256))};
    PageBuffer copy{staging.size()};
    Stream() {
        TextureStreamDesc s;
        for (int i = 0; i < 2048; ++i) s.successors[i] = uint8_t(i * 7 + 3);
        StreamRun run{0, 0, 15, 15, {}};
        uint32_t r = 1;
        for (int b = 0; b < 256; ++b) {
            uint8_t t[256];
            for (int i = 0; i < 256; ++i) {
                r = r * 1664525u + 1013904223u;
                const int pick = (r >> 24) % 4;
                t[i] = (i > 0 && pick < 2) ? t[i - 1]
                       : (i > 0 && pick == 2) ? s.successors[t[i - 1] * 8 + (r >> 8) % 8]
                                              : uint8_t(r >> 16);
            }
            run.blocks.push_back(encodeBlockTexels(t, s.successors));
        }
        s.runs.push_back(run);
        built = buildTextureStream(s);
    }
    void decode() {
        decodeTextureStream(built.data.data(), built.data.size(), built.streamOffset,
                            staging.data(), 256, 256);
        benchmark::DoNotOptimize(staging.data());
    }
    void reference() {
        for (int k = 0; k < kCopiesPerTiming; ++k) {
            std::memcpy(copy.data(), staging.data(), copy.size());
            benchmark::DoNotOptimize(copy.data());
        }
    }
};

void BM_StreamDecodeVsMemcpy(benchmark::State& state) {
    Stream s;
    double decode = 0, copy = 0;
    for (auto _ : state) {
        decode += benchSeconds([&] { s.decode(); });
        copy += benchSeconds([&] { s.reference(); }) / kCopiesPerTiming;
    }
    const double bytes = double(s.staging.size()) * double(state.iterations());
    state.counters["decode_MBps"] = decode > 0 ? bytes / decode / 1e6 : 0;
    state.counters["memcpy_MBps"] = copy > 0 ? bytes / copy / 1e6 : 0;
    reportRatio(state, double(state.iterations()), PerUnit::Microseconds, "decode", decode,
                "memcpy", copy, 600.0);
}

struct Item {
    int32_t x, y, bucket;
    const uint8_t* texture;
};

void BM_DrawListVsVector(benchmark::State& state) {
    static uint8_t images[16][64] = {};
    std::vector<uint8_t> arena(1 << 20);
    const BlockHeap saved = blockHeap;
    initBlockHeap(arena.data(), int32_t(arena.size()));
    std::vector<Item> items;
    items.reserve(1014);
    double list = 0, vector = 0;
    for (auto _ : state) {
        list += benchSeconds([&] {
            resetDrawList();
            for (int i = 0; i < 1014; ++i) queueSprite(images[i % 16], i, i, i % 9, 1, 0);
            // No device: execution walks the buckets and skips the device writes.
            drawBuckets(0, 8);
        });
        vector += benchSeconds([&] {
            items.clear();
            for (int i = 0; i < 1014; ++i) items.push_back({i, i, i % 9, images[i % 16]});
            benchmark::DoNotOptimize(items.data());
        });
    }
    resetDrawList();
    blockHeap = saved;
    reportRatio(state, 1014.0 * double(state.iterations()), PerUnit::Nanoseconds, "drawList", list,
                "vector", vector, 30.0);
}

BENCHMARK(BM_StreamDecodeVsMemcpy);
BENCHMARK(BM_DrawListVsVector);

} // namespace
