// Text per glyph: drawWrappedCentredText16 of a 1000-unit text into a text batch of
// the draw list and drawText16 of the same text into the command ring, each against a
// plain loop summing the same glyphs' advances; "ratio" is the text path's time over the
// loop's.
#include "bench/support/bench_timing.h"
#include "engine/block_heap.h"
#include "engine/font/font_format.h"
#include "engine/font/text.h"
#include "engine/font/text_hooks.h"
#include "gfx/gl_device.h"
#include "render/draw_list.h"
#include "tests/support/font_builder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kUnits = 1000;

struct TextBench {
    TextBench() {
        font = testsupport::buildSampleFont();
        fixUpFont(font.data(), int32_t(font.size()));
        for (int i = 0; i < kUnits / 5; ++i) text += u"ABCD ";
        device = std::make_unique<GlDevice>();
        setupCommandRing(device->ring, 8u << 20);
        device->ring.freeReader = true;
        gDevice = device.get();
        savedHeap = blockHeap;
        arena.assign(4u << 20, 0);
        initBlockHeap(arena.data(), int32_t(arena.size()));
        installTextItemHooks();
        clearDrawList();
        beginTextDraw(font.data(), 0xFFFFFFFF, 0);
        // The plain loop's input: each unit's advance.
        for (char16_t c : text) advances.push_back(fontGlyph(font.data(), testsupport::sampleFontGlyph(char(c))).advance);
    }
    ~TextBench() {
        endTextDraw();
        beginTextDraw(nullptr, 0, 0);
        gDevice = nullptr;
        releaseCommandRing(device->ring);
        resetTextHooks();
        resetDrawList();
        blockHeap = savedHeap;
    }
    // An empty draw list with one text batch open.
    void clearDrawList() {
        resetDrawList();
        queueTextBegin(font.data(), 0, 0, 0xFFFFFFFF);
    }
    void rewindRing() {
        device->ring.writePos.store(device->ring.ringStart);
        device->ring.writeCursor = device->ring.ringStart;
    }
    int64_t plainSum() const {
        int64_t sum = 0;
        for (int16_t a : advances) sum += 16 * a;
        return sum;
    }

    std::vector<uint8_t> font;
    std::u16string text;
    std::vector<int16_t> advances;
    std::unique_ptr<GlDevice> device;
    std::vector<uint8_t> arena;
    BlockHeap savedHeap{};
};

void report(benchmark::State& state, double text, double plain) {
    const double glyphs = static_cast<double>(state.iterations()) * kUnits;
    state.counters["text_ns_per_glyph"] = text * 1e9 / glyphs;
    state.counters["loop_ns_per_glyph"] = plain * 1e9 / glyphs;
    state.counters["ratio"] = plain > 0 ? text / plain : 0;
}

void BM_WrappedCentredTextOverAdvanceLoop(benchmark::State& state) {
    TextBench bench;
    double text = 0, plain = 0;
    for (auto _ : state) {
        text += benchSeconds([&] {
            benchmark::DoNotOptimize(
                drawWrappedCentredText16(320, 0, bench.text.c_str(), 400, -1, 100000, 20));
        });
        bench.clearDrawList();
        plain += benchSeconds([&] { benchmark::DoNotOptimize(bench.plainSum()); });
    }
    report(state, text, plain);
}

void BM_DrawText16OverAdvanceLoop(benchmark::State& state) {
    TextBench bench;
    double text = 0, plain = 0;
    for (auto _ : state) {
        bench.rewindRing();
        text += benchSeconds([&] { drawText16(0, 0, bench.text.c_str(), kUnits); });
        plain += benchSeconds([&] { benchmark::DoNotOptimize(bench.plainSum()); });
    }
    report(state, text, plain);
}

BENCHMARK(BM_WrappedCentredTextOverAdvanceLoop);
BENCHMARK(BM_DrawText16OverAdvanceLoop);

} // namespace
