// Particles: emission and retirement of 10,000 particles a frame for 60 frames against a
// memcpy of the same 16-byte records, and the per-frame upload of the 576 KiB particle buffer
// through the device (unlock command executed, glFinish) against a memcpy of the same bytes.
// Both timed back to back in the same run; each ratio is ours over the memcpy. Goals: a
// particle's emission and retirement at most 60 times the copy of its record (a regression
// guard: both walk the emitter's pages), the upload at most 4 times the copy (the driver's
// copy into its buffer and the wait for it).
#include "bench/support/bench_timing.h"
#include "bench/support/gl_bench.h"
#include "gfx/command_ring.h"
#include "gfx/device_core.h"
#include "gfx/executor.h"
#include "gfx/gl_device.h"
#include "gfx/vertex_buffer.h"
#include "render/particles.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kPerFrame = 10000;
constexpr int kFrames = 60;

EmitterDef benchSpark;

void BM_EmitAndRetireVsMemcpy(benchmark::State& state) {
    initParticleStore();
    initEmitterDef(&benchSpark, 255, 200, 100, 255, 0, 0, 0, 0, 8, 2, -5, 0, 1, 0, nullptr);
    std::vector<uint8_t> source(size_t(kPerFrame) * sizeof(ParticleRecord), 1);
    std::vector<uint8_t> target(source.size());
    double ours = 0, reference = 0;
    int32_t emitted = 0;
    for (auto _ : state) {
        for (int frame = 0; frame < kFrames; ++frame) {
            ours += benchSeconds([&] {
                // Emitted 12 ticks old: the next update retires every one of them.
                for (int i = 0; i < kPerFrame; ++i)
                    emitParticle(&benchSpark, Vec3{float(i & 255), float(frame), 50},
                                 Vec3{1, 2, 3}, 0.2f);
                emitted += benchSpark.liveCount;
                updateParticles();
            });
            reference += benchSeconds([&] {
                std::memcpy(target.data(), source.data(), source.size());
                benchmark::DoNotOptimize(target.data());
            });
        }
    }
    if (emitted != int32_t(state.iterations()) * kFrames * kPerFrame)
        state.SkipWithError("particles were dropped");
    reportRatio(state, double(state.iterations()) * kFrames * kPerFrame, PerUnit::Nanoseconds,
                "particle", ours, "memcpy", reference, 60.0);
    shutDownParticles();
}
BENCHMARK(BM_EmitAndRetireVsMemcpy)->Unit(benchmark::kMillisecond);

struct UploadRig {
    GlDevice* device = nullptr;
    VertexBufferHeader* buffer = nullptr;
};

void runCommands(GlDevice* d) {
    CommandRing& ring = d->ring;
    while (ring.readPos.load() != ring.writePos.load()) executeCommand(d);
}

UploadRig* uploadRig() {
    static UploadRig* r = []() -> UploadRig* {
        if (!benchsupport::openHiddenGlWindow("krux particles")) return nullptr;
        auto* rig = new UploadRig;
        commandRingBytes = 1u << 20;
        rig->device = new GlDevice();
        setupDeviceCore(rig->device, DeviceCoreParams{16, 16});
        rig->device->ring.freeReader = true;
        rig->buffer = createVertexBuffer(kParticleBufferBytes);
        lockVertexBuffer(rig->buffer, 0, kParticleBufferBytes);
        unlockVertexBuffer(rig->buffer);
        runCommands(rig->device);
        glFinish();
        return rig;
    }();
    return r;
}

void BM_BufferUploadVsMemcpy(benchmark::State& state) {
    UploadRig* r = uploadRig();
    if (!benchsupport::readyOrSkip(state, r != nullptr)) return;
    std::vector<uint8_t> target(kParticleBufferBytes);
    double ours = 0, reference = 0;
    for (auto _ : state) {
        ours += benchSeconds([&] {
            uint8_t* records = lockVertexBuffer(r->buffer, 0, kParticleBufferBytes);
            records[0] ^= 1; // the frame's records changed
            unlockVertexBuffer(r->buffer);
            runCommands(r->device);
            glFinish();
        });
        reference += benchSeconds([&] {
            std::memcpy(target.data(), vertexData(r->buffer), kParticleBufferBytes);
            benchmark::DoNotOptimize(target.data());
        });
    }
    reportRatio(state, double(state.iterations()), PerUnit::Microseconds, "upload", ours, "memcpy",
                reference, 4.0);
}
BENCHMARK(BM_BufferUploadVsMemcpy)->Unit(benchmark::kMicrosecond);

} // namespace
