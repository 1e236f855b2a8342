// Text per glyph: drawWrappedCentredText16 of a 1000-unit text into a text batch of the draw
// list and drawText16 of the same text into the command ring, each against a measuring loop
// that does the same per-glyph lookups (the unit's glyph in the font, its record, its
// advance) and sums the advances; the text path's time over the loop's. Goals: wrapping and
// centring (a measuring pass per line, then the glyphs queued) at most 60 times the
// measuring loop, drawing into the ring (a quad of commands per glyph) at most 60 times.
#include "bench/support/bench_timing.h"
#include "engine/block_heap.h"
#include "engine/font/font_format.h"
#include "engine/font/text.h"
#include "engine/font/text_hooks.h"
#include "engine/font/text_state.h"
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
    }
    // The measuring loop: per unit the glyph it names, that glyph's record and its advance.
    int64_t measure() const {
        int64_t sum = 0;
        for (char16_t unit : text) sum += fontGlyph(font.data(), textstate::indexOfCode(font.data(), unit)).advance;
        return sum;
    }

    std::vector<uint8_t> font;
    std::u16string text;
    std::unique_ptr<GlDevice> device;
    std::vector<uint8_t> arena;
    BlockHeap savedHeap{};
};

void report(benchmark::State& state, double text, double plain, double goal) {
    reportRatio(state, static_cast<double>(state.iterations()) * kUnits, PerUnit::Nanoseconds, "text",
                text, "measuringLoop", plain, goal);
}

void BM_WrappedCentredTextVsMeasuringLoop(benchmark::State& state) {
    TextBench bench;
    double text = 0, plain = 0;
    for (auto _ : state) {
        text += benchSeconds([&] {
            benchmark::DoNotOptimize(
                drawWrappedCentredText16(320, 0, bench.text.c_str(), 400, -1, 100000, 20));
        });
        bench.clearDrawList();
        plain += benchSeconds([&] { benchmark::DoNotOptimize(bench.measure()); });
    }
    report(state, text, plain, 60.0);
}

void BM_DrawText16VsMeasuringLoop(benchmark::State& state) {
    TextBench bench;
    double text = 0, plain = 0;
    for (auto _ : state) {
        bench.rewindRing();
        text += benchSeconds([&] { drawText16(0, 0, bench.text.c_str(), kUnits); });
        plain += benchSeconds([&] { benchmark::DoNotOptimize(bench.measure()); });
    }
    report(state, text, plain, 60.0);
}

BENCHMARK(BM_WrappedCentredTextVsMeasuringLoop);
BENCHMARK(BM_DrawText16VsMeasuringLoop);

} // namespace
