// The device core against bare copies: a typical mix of commands recorded and executed through
// the real render thread versus memcpy of the same bytes, and setRenderState cache hits versus
// a bare compare loop.
#include "bench/support/gl_bench.h"
#include "gfx/command_opcode.h"
#include "gfx/device_core.h"
#include "gfx/gl_device.h"
#include "gfx/render_states.h"
#include "gfx/render_thread.h"
#include "port/thread/main_thread.h"
#include "port/window/platform_window.h"

#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

constexpr int kFrameCommands = 1000;

// One hidden window and one running device for the whole program, as in the game: the render
// thread runs until the process ends.
GlDevice* runningDevice() {
    static GlDevice* device = [] () -> GlDevice* {
        if (!MainThread::s_pInstance) createMainThread();
        benchsupport::turnOffDriverShaderCache(); // this program's first context
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return nullptr;
        // Never destroyed: the render thread holds its lock until the process ends.
        PlatformWindow& window = *new PlatformWindow();
        window.window = SDL_CreateWindow("krux bench", 0, 0, 64, 64,
                                         SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window.window) return nullptr;
        window.context = SDL_GL_CreateContext(window.window);
        if (!window.context) return nullptr;
        SDL_GL_MakeCurrent(window.window, window.context);
        GLenum glew = glewInit();
        if (glew != GLEW_OK && glew != 4 /* EGL: entry points loaded all the same */) return nullptr;
        window.renderWidth = window.windowWidth = 64;
        window.renderHeight = window.windowHeight = 64;
        window.windowLock.enter();
        commandRingBytes = 0x300000;
        auto* d = new GlDevice();
        startDeviceCore(d, &window, DeviceCoreParams{});
        return d;
    }();
    return device;
}

const float kConstants[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Render states, stage states and constant blocks in the proportions of a frame of play.
void recordMix(GlDevice* d) {
    CommandRing& r = d->ring;
    for (int i = 0; i < kFrameCommands; ++i) {
        const int kind = i % 20;
        if (kind < 12) {
            reserveCommand(r, CmdSetRenderState, 2);
            putWord(r, 100 + uint32_t(kind));
            putWord(r, uint32_t(i));
        } else if (kind < 17) {
            reserveCommand(r, CmdSetTextureStageState, 3);
            putWord(r, uint32_t(kind & 3));
            putWord(r, 10);
            putWord(r, uint32_t(i));
        } else {
            reserveCommand(r, CmdSetVertexShaderConstants, 4 * 4 + 3);
            putWord(r, uint32_t(kind) * 4);
            writeCommandBytes(r, kConstants, sizeof(kConstants));
            putWord(r, 4);
        }
        commitCommand(r);
    }
}

// Bytes of one recorded mix, for the copy it is compared with.
size_t mixBytes() {
    size_t words = 0;
    for (int i = 0; i < kFrameCommands; ++i) {
        const int kind = i % 20;
        words += kind < 12 ? 3 : kind < 17 ? 4 : 4 * 4 + 4;
    }
    return words * 4;
}

template <class F> double seconds(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RecordAndExecute(benchmark::State& state) {
    GlDevice* d = runningDevice();
    if (!d) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    for (auto _ : state) {
        recordMix(d);
        presentFrame(kPresentNoSwap | kPresentNoEvents);
    }
    state.counters["commands/s"] =
        benchmark::Counter(double(state.iterations()) * kFrameCommands, benchmark::Counter::kIsRate);
}

// Frames through the ring and copies of the same bytes, alternating in one loop; "ratio" is
// the ring's time over memcpy's.
void BM_RingOverMemcpy(benchmark::State& state) {
    GlDevice* d = runningDevice();
    if (!d) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    const size_t bytes = mixBytes();
    std::vector<uint8_t> source(bytes, 0x5A), target(bytes);
    double ring = 0, copy = 0;
    for (auto _ : state) {
        ring += seconds([&] {
            recordMix(d);
            presentFrame(kPresentNoSwap | kPresentNoEvents);
        });
        copy += seconds([&] {
            std::memcpy(target.data(), source.data(), bytes);
            benchmark::DoNotOptimize(target.data());
            benchmark::ClobberMemory();
        });
    }
    const double commands = double(state.iterations()) * kFrameCommands;
    state.counters["ring_commands/s"] = ring > 0 ? commands / ring : 0;
    state.counters["memcpy_commands/s"] = copy > 0 ? commands / copy : 0;
    state.counters["ratio"] = copy > 0 ? ring / copy : 0;
}

// States whose value equals what the cache holds: every call is a compare and a store.
constexpr uint32_t kHitStates[] = {57, 59, 64, 67, 143, 144, 147, 100, 120, 81};

void BM_SetRenderStateHits(benchmark::State& state) {
    static GlDevice device; // zero cache and shadow: every value below is a hit, no OpenGL
    for (auto _ : state) {
        for (uint32_t s : kHitStates) setRenderState(&device, s, 0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(std::size(kHitStates)));
}

void BM_BareCompareLoop(benchmark::State& state) {
    static uint32_t shadow[kRenderStateCount];
    uint32_t changes = 0;
    for (auto _ : state) {
        for (uint32_t s : kHitStates) {
            benchmark::DoNotOptimize(s);
            if (shadow[s] != 0) {
                shadow[s] = 0;
                ++changes;
            }
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(changes);
    state.SetItemsProcessed(state.iterations() * int64_t(std::size(kHitStates)));
}

// Both in one loop; "ratio" is setRenderState's time over the bare loop's.
void BM_SetRenderStateOverCompare(benchmark::State& state) {
    static GlDevice device;
    static uint32_t shadow[kRenderStateCount];
    double cached = 0, bare = 0;
    constexpr int kRounds = 100;
    for (auto _ : state) {
        cached += seconds([&] {
            for (int k = 0; k < kRounds; ++k)
                for (uint32_t s : kHitStates) setRenderState(&device, s, 0);
            benchmark::ClobberMemory();
        });
        bare += seconds([&] {
            for (int k = 0; k < kRounds; ++k)
                for (uint32_t s : kHitStates) {
                    benchmark::DoNotOptimize(s);
                    if (shadow[s] != 0) shadow[s] = 0;
                }
            benchmark::ClobberMemory();
        });
    }
    const double calls = double(state.iterations()) * kRounds * double(std::size(kHitStates));
    state.counters["setRenderState_ns"] = cached * 1e9 / calls;
    state.counters["compare_ns"] = bare * 1e9 / calls;
    state.counters["ratio"] = bare > 0 ? cached / bare : 0;
}

BENCHMARK(BM_RecordAndExecute)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RingOverMemcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetRenderStateHits);
BENCHMARK(BM_BareCompareLoop);
BENCHMARK(BM_SetRenderStateOverCompare);

} // namespace
