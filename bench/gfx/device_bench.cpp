// The command ring, measured apart: recording a frame's command mix alone (no reader), the
// executor's walk and dispatch of the same frame alone (handlers that touch no OpenGL), each
// against memcpy of the same bytes, and the dispatch also against the bare walk from header to
// header (the floor the command format sets); then the whole road (recording, the render thread's
// execution and the frame hand-off) as a figure of its own. Also setRenderState cache hits
// against a bare compare loop.
#include "bench/support/bench_timing.h"
#include "bench/support/gl_bench.h"
#include "gfx/command_opcode.h"
#include "gfx/command_ring.h"
#include "gfx/device.h"
#include "gfx/device_core.h"
#include "gfx/executor.h"
#include "gfx/gl_device.h"
#include "gfx/render_states.h"
#include "gfx/render_thread.h"
#include "port/thread/main_thread.h"
#include "port/window/platform_window.h"

#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRingBytes = 0x300000; // the game's ring size
constexpr int kDrawGroups = 143;          // 7 commands each: about 1000 commands a frame
constexpr double kFrameSeconds = 1.0 / 60.0;

const float kConstants[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// One frame as the game writes it, through the device's own writers (gDevice): per draw a
// texture with two stage states (a texture set with its samplers), a 4-register constant
// block, and three render states with the draw (a draw with its state). The writers that send
// several commands reserve once for their group, as in the game; the texture and the constant
// block are commands of their own. The states are ones whose handlers only store (blend
// factors are deferred to the draw), so the executor can run the frame without OpenGL.
void recordFrame() {
    for (int g = 0; g < kDrawGroups; ++g) {
        const uint32_t v = uint32_t(g);
        setStageDeviceTexture(0, nullptr);
        const StateValue samplers[] = {{1, v}, {2, v}};
        setTextureStageStates(0, samplers, 2);
        setVertexShaderConstants((v * 4) % 188, kConstants, 4);
        const StateValue states[] = {
            {kRsBlendSrc, 5 - (v & 1)}, {kRsBlendDst, 6 + (v & 1)}, {kRsAlphaRef, v & 0xFF}};
        drawArraysWithStates(states, 3, 5, 0, 3);
    }
}

// Makes a device the process's for the writers while it lives (the one before comes back).
class CurrentDevice {
public:
    explicit CurrentDevice(GlDevice* d) : saved_(gDevice) { gDevice = d; }
    ~CurrentDevice() { gDevice = saved_; }
    CurrentDevice(const CurrentDevice&) = delete;
    CurrentDevice& operator=(const CurrentDevice&) = delete;

private:
    GlDevice* saved_;
};

size_t frameBytes() {
    const size_t groupWords = 4 + 3 * 3 + 2 * 4 + (1 + 1 + blockWords(sizeof kConstants) + 1) + 4;
    return groupWords * kDrawGroups * 4;
}

// A device's ring with no render thread: after each frame the reader is taken to have caught
// up, so the writer never waits, and wraps as it would in the game.
struct QuietRing {
    QuietRing() {
        setupCommandRing(device->ring, kRingBytes);
        device->ring.freeReader = true;
    }
    ~QuietRing() { releaseCommandRing(device->ring); }
    void record() {
        CurrentDevice current(device.get());
        recordFrame();
    }
    void readerCaughtUp() {
        ring.readPos.store(ring.writePos.load());
        ring.readLap.store(ring.writeLap);
    }
    std::unique_ptr<GlDevice> device = std::make_unique<GlDevice>();
    CommandRing& ring = device->ring;
};

// A copy of one frame's bytes, and a destination as large as the ring written frame after
// frame the same way (so memcpy meets memory as warm or cold as the recording does).
struct CopyRing {
    CopyRing() : frame(frameBytes()), ring(kRingBytes) {
        QuietRing q;
        q.record();
        std::memcpy(frame.data(), q.ring.ringStart, frame.size());
    }
    void copyFrame() {
        if (at + frame.size() > ring.size()) at = 0;
        std::memcpy(ring.data() + at, frame.data(), frame.size());
        benchmark::DoNotOptimize(ring.data() + at);
        benchmark::ClobberMemory();
        at += frame.size();
    }
    std::vector<uint8_t> frame, ring;
    size_t at = 0;
};

void reportBandwidth(benchmark::State& state, const char* name, double seconds) {
    const double bytes = double(state.iterations()) * double(frameBytes());
    state.counters[name] = seconds > 0 ? bytes / seconds / 1e9 : 0;
}

// Recording alone. Goal: at most twice memcpy's time for the same bytes.
void BM_RecordingVsMemcpy(benchmark::State& state) {
    QuietRing quiet;
    CopyRing copy;
    CurrentDevice current(quiet.device.get());
    double record = 0, bare = 0;
    for (auto _ : state) {
        record += benchSeconds([&] {
            recordFrame();
            benchmark::ClobberMemory();
        });
        quiet.readerCaughtUp();
        bare += benchSeconds([&] { copy.copyFrame(); });
    }
    reportRatio(state, double(state.iterations()), PerUnit::Microseconds, "recording", record,
                "memcpy", bare, 2.0);
    reportBandwidth(state, "recording_GBps", record);
    reportBandwidth(state, "memcpy_GBps", bare);
}
BENCHMARK(BM_RecordingVsMemcpy);

// Reads its command's payload and touches nothing else: no device state, no OpenGL (the sum
// stays in a register, so no handler waits on the one before it).
void takePayload(GlDevice* d) {
    const uint32_t* end = currentCommandEnd(d);
    uint32_t sum = 0;
    while (d->ring.readCursor < end) sum += takeWord(d->ring);
    benchmark::DoNotOptimize(sum);
}

// Takes a draw's payload and touches no OpenGL.
void takeDrawArrays(GlDevice* d) {
    uint32_t sum = takeWord(d->ring);
    sum += takeWord(d->ring);
    sum += takeWord(d->ring);
    benchmark::DoNotOptimize(sum);
}

constexpr uint32_t kMixOpcodes[] = {CmdSetTexture, CmdSetRenderState, CmdSetTextureStageState,
                                    CmdSetVertexShaderConstants, CmdDrawArrays};

// Handlers swapped in for a benchmark and put back after it. The table is the process's: it
// is swapped only while no render thread runs (the end-to-end benchmark below drains its
// device at its end, and runs after these).
class SwappedHandlers {
public:
    void swap(uint32_t opcode, CommandHandler handler) {
        saved_.push_back({opcode, commandHandler(opcode), commandLeastPayload(opcode)});
        setCommandHandler(opcode, handler, saved_.back().leastPayload);
    }
    ~SwappedHandlers() {
        for (const Saved& s : saved_) setCommandHandler(s.opcode, s.handler, s.leastPayload);
    }

private:
    struct Saved {
        uint32_t opcode;
        CommandHandler handler;
        uint32_t leastPayload;
    };
    std::vector<Saved> saved_;
};

// The walk from header to header alone, across a wrap as the reader goes: every command's
// place comes from the header before it, so a reader can go no faster than one load and an
// add a command, one after another: the floor any reader of this frame has.
uint32_t* walkHeaders(const CommandRing& r, uint32_t* at, const uint32_t* end) {
    while (at != end) at = *at == kWrapMarker ? r.ringStart : at + (*at >> 8);
    return at;
}

enum class DispatchReference { Memcpy, HeaderWalk };

// Each iteration records one frame untimed, then times the render thread's own loop over it
// (the frame ends with CmdStop), memcpy of the frame's bytes out of the ring and the bare
// header walk over the same frame. The ratio is taken to the reference named; the other is
// printed beside it.
void timeDispatch(benchmark::State& state, const char* ours, DispatchReference reference,
                  double goal) {
    // The handlers' state and a ring of its own; never a running device.
    static GlDevice* device = [] {
        auto* d = new GlDevice();
        setupCommandRing(d->ring, kRingBytes);
        d->ring.freeReader = true;
        return d;
    }();
    std::vector<uint8_t> copy(frameBytes());
    CommandRing& r = device->ring;
    double dispatch = 0, bare = 0, walk = 0;
    for (auto _ : state) {
        uint32_t* start = r.writePos.load();
        {
            CurrentDevice current(device);
            recordFrame();
        }
        uint32_t* end = r.writePos.load();
        postCommand(r, CmdStop);
        device->running.store(1);
        dispatch += benchSeconds([&] { executeCommandsWhileRunning(device); });
        // The frame's bytes (a frame that wrapped is copied from the ring's start).
        const uint8_t* from = reinterpret_cast<const uint8_t*>(end > start ? start : r.ringStart);
        bare += benchSeconds([&] {
            std::memcpy(copy.data(), from, frameBytes());
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
        });
        walk += benchSeconds([&] {
            benchmark::DoNotOptimize(start);
            uint32_t* stop = walkHeaders(r, start, end);
            benchmark::DoNotOptimize(stop);
        });
    }
    const double frames = double(state.iterations());
    if (reference == DispatchReference::Memcpy) {
        reportRatio(state, frames, PerUnit::Microseconds, ours, dispatch, "memcpy", bare, goal);
        state.counters["headerWalk_us"] = walk * 1e6 / frames;
    } else {
        reportRatio(state, frames, PerUnit::Microseconds, ours, dispatch, "headerWalk", walk, goal);
        state.counters["memcpy_us"] = bare * 1e6 / frames;
    }
    reportBandwidth(state, (std::string(ours) + "_GBps").c_str(), dispatch);
    reportBandwidth(state, "memcpy_GBps", bare);
}

// The reader's side of the ring alone: the walk from header to header and the dispatch
// through the handler table, every handler only reading its payload. Goal: at most twice
// memcpy's time for the same bytes.
void BM_DispatchVsMemcpy(benchmark::State& state) {
    SwappedHandlers swapped;
    for (uint32_t opcode : kMixOpcodes) swapped.swap(opcode, takePayload);
    timeDispatch(state, "dispatch", DispatchReference::Memcpy, 2.0);
}
BENCHMARK(BM_DispatchVsMemcpy);

// The same dispatch against the bare header walk: what the executor's loop and the handler
// calls add to the floor the command format sets (each command's place comes from the header
// before it, so no reader of this frame goes faster than the walk). Goal: at most twice the
// walk's time (1.7-2.0 in a release build; on a shared virtual machine some runs take the
// dispatch half again as long while the walk holds steady, about 2.6, also with the same
// addresses every run: tools/run-benchmarks.sh then reruns this program pinned to one
// processor, which shows whether the code or the machine missed).
void BM_DispatchVsHeaderWalk(benchmark::State& state) {
    SwappedHandlers swapped;
    for (uint32_t opcode : kMixOpcodes) swapped.swap(opcode, takePayload);
    timeDispatch(state, "dispatch", DispatchReference::HeaderWalk, 2.0);
}
BENCHMARK(BM_DispatchVsHeaderWalk);

// The same walk with the device's own handlers for the states (stores into the render
// thread's state; the blend factors deferred to the draw), the draw's taking its payload
// only: what the state commands of a frame cost the render thread beyond the ring. Taken
// against the bare header walk, so that it shows the handlers' share rather than the format's
// floor again (memcpy's time is printed beside it). Goal: at most twice the walk's time, as
// for the dispatch alone.
void BM_StateHandlersVsHeaderWalk(benchmark::State& state) {
    SwappedHandlers swapped;
    swapped.swap(CmdDrawArrays, takeDrawArrays);
    timeDispatch(state, "stateHandlers", DispatchReference::HeaderWalk, 2.0);
}
BENCHMARK(BM_StateHandlersVsHeaderWalk);

// One hidden window and one running device for the whole program, as in the game: the render
// thread runs until the process ends.
GlDevice* runningDevice() {
    static GlDevice* device = []() -> GlDevice* {
        if (!MainThread::s_pInstance) createMainThread();
        benchsupport::turnOffDriverShaderCache(); // this program's first context
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return nullptr;
        // Never destroyed: the render thread holds its lock until the process ends.
        PlatformWindow& window = *new PlatformWindow();
        window.window =
            SDL_CreateWindow("krux bench", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window.window) return nullptr;
        window.context = SDL_GL_CreateContext(window.window);
        if (!window.context) return nullptr;
        SDL_GL_MakeCurrent(window.window, window.context);
        GLenum glew = glewInit();
        // EGL gives 4 with every entry point loaded all the same.
        if (glew != GLEW_OK && glew != 4) return nullptr;
        window.renderWidth = window.windowWidth = 64;
        window.renderHeight = window.windowHeight = 64;
        window.windowLock.enter();
        commandRingBytes = kRingBytes;
        auto* d = new GlDevice();
        startDeviceCore(d, &window, DeviceCoreParams{});
        return d;
    }();
    return device;
}

// Waits until the render thread has executed every handed-over frame and sits in its last
// present, waiting for the next kick.
void drain(GlDevice* d) {
    d->doneSemaphore->acquire();
    d->doneSemaphore->release();
}

// The whole road of a frame: recorded, handed over (a present without swap), executed by the
// render thread with OpenGL current (the draws find no program and stop before OpenGL). Time
// per frame and its share of a 16.7 ms frame; it holds a thread switch each way, so it is not
// a ratio to memcpy.
void BM_EndToEndFrame(benchmark::State& state) {
    GlDevice* d = runningDevice();
    if (!d) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        total += benchSeconds([&] {
            recordFrame();
            presentFrame(kPresentNoSwap | kPresentNoEvents);
        });
    }
    drain(d);
    const double perFrame = total / double(state.iterations());
    state.counters["endToEnd_us"] = perFrame * 1e6;
    state.counters["frame_share"] = perFrame / kFrameSeconds;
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
            // The index stays opaque through its address: g++ -O2 miscompiles the "+m,r"
            // operand that DoNotOptimize(s) uses for a non-const scalar (s came out garbage).
            benchmark::DoNotOptimize(&s);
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

// Both in one loop: setRenderState's time over the bare loop's (a call, the range check and
// the dispatch on the state around the same compare). Goal: at most 25 times.
void BM_SetRenderStateVsCompare(benchmark::State& state) {
    static GlDevice device;
    static uint32_t shadow[kRenderStateCount];
    double cached = 0, bare = 0;
    constexpr int kRounds = 100;
    for (auto _ : state) {
        cached += benchSeconds([&] {
            for (int k = 0; k < kRounds; ++k)
                for (uint32_t s : kHitStates) setRenderState(&device, s, 0);
            benchmark::ClobberMemory();
        });
        bare += benchSeconds([&] {
            for (int k = 0; k < kRounds; ++k)
                for (uint32_t s : kHitStates) {
                    benchmark::DoNotOptimize(&s); // as in BM_BareCompareLoop
                    if (shadow[s] != 0) shadow[s] = 0;
                }
            benchmark::ClobberMemory();
        });
    }
    const double calls = double(state.iterations()) * kRounds * double(std::size(kHitStates));
    reportRatio(state, calls, PerUnit::Nanoseconds, "setRenderState", cached, "compare", bare,
                25.0);
}

BENCHMARK(BM_EndToEndFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetRenderStateHits);
BENCHMARK(BM_BareCompareLoop);
BENCHMARK(BM_SetRenderStateVsCompare);

} // namespace
