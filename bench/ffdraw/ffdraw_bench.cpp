// Per-draw cost of a fixed-function draw with nothing changed since the last one, against a
// bare glDrawArrays batch on the same context in the same run (ours over it):
// - the whole draw: the draw command through the executor (both state keys, the shader map
//   lookups, the link-pair check, the program found and its upload's early-out, the deferred
//   states) and its glDrawArrays; goal at most 2;
// - the draw set-up alone: prepareDraw without the command and without the GL draw; goal at
//   most 0.25 (about 0.12 in a release build).
// Both fail (skipped with the reason) when a draw generated a shader again or was dropped.
#include "bench/support/gl_bench.h"
#include "gfx/capabilities.h"
#include "gfx/capability_probe.h"
#include "gfx/command_ring.h"
#include "gfx/device_core.h"
#include "gfx/draw.h"
#include "gfx/executor.h"
#include "gfx/fixed/fixed_shaders.h"
#include "gfx/gl_device.h"
#include "gfx/shader/create_shader.h"
#include "gfx/vertex_buffer.h"
#include "gfx/vertex_shader_record.h"
#include "port/userfolder.h"
#include "tests/support/files.h"
#include "tests/support/shader_texts.h"

#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>

namespace {

constexpr int kFlushEvery = 256;
// Position already transformed (x, y, z, rhw) and one diffuse colour: 20 bytes a vertex.
constexpr uint32_t kFormat = 4 | 0x40;
constexpr uint32_t kStride = 20;

// Our include files in a temporary installation made the working folder; the generated
// shaders' cache files go to a per-user folder inside it.
void installIncludes() {
    std::error_code ec;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path(ec) / "krux-ffdraw-bench";
    for (auto& [path, text] : testsupport::dataIncludeFiles())
        testsupport::writeText(folder / path, text);
    for (auto& [path, text] : testsupport::dataShaderFiles())
        testsupport::writeText(folder / path, text);
    std::filesystem::create_directories(folder / "user", ec);
    std::filesystem::current_path(folder, ec);
    setUserFolder((folder / "user").string().c_str());
}

struct Rig {
    GlDevice* device = nullptr;
    const char* failure = nullptr;
};

// One hidden window, context and device for the program; a stream-0 buffer of one
// transformed triangle drawn with the fixed-function shaders of its format.
const Rig& rig() {
    static const Rig r = []() -> Rig {
        if (!benchsupport::openHiddenGlWindow("krux ffdraw")) return {nullptr, "no OpenGL context"};
        commandRingBytes = 1u << 20;
        auto* d = new GlDevice();
        setupDeviceCore(d, DeviceCoreParams{16, 16});
        d->ring.freeReader = true;
        installIncludes();
        const CapabilityResult caps = decideCapabilities(CapabilityInputs{});
        for (int row = 0; row < kCapabilityCount; ++row) d->caps[row] = caps.rows[row];
        d->fragmentSubPrecision = 24;
        setupShaderState(d);
        setupFixedShaders(d);
        VertexBufferHeader* vb = createVertexBuffer(3 * kStride);
        uint8_t bytes[3 * kStride] = {};
        const float corners[3][4] = {{0, 0, 0, 1}, {16, 0, 0, 1}, {0, 16, 0, 1}};
        for (int i = 0; i < 3; ++i) {
            std::memcpy(bytes + i * kStride, corners[i], 16);
            const uint32_t white = 0xFFFFFFFFu;
            std::memcpy(bytes + i * kStride + 16, &white, 4);
        }
        std::memcpy(lockVertexBuffer(vb, 0, sizeof bytes), bytes, sizeof bytes);
        unlockVertexBuffer(vb);
        setVertexShader(kFormat);
        setStreamSource(vb, kStride);
        drawArrays(5, 0, 3); // the first draw generates, links and binds everything
        CommandRing& ring = d->ring;
        while (ring.readPos.load() != ring.writePos.load()) executeCommand(d);
        glFinish();
        if (d->reportedFaults || fixedShadersGenerated(d) != 2 || !d->cache.program)
            return {nullptr, "the first fixed-function draw did not generate and bind its shaders"};
        return {d, nullptr};
    }();
    return r;
}

// Our draws against bare glDrawArrays; skipped when the device generated a shader or dropped
// a draw while timed.
template <class Draw>
void oursVsDrawArrays(benchmark::State& state, const char* ours, double goal, Draw&& draw) {
    const Rig& r = rig();
    if (!r.device) {
        state.SkipWithError(r.failure);
        return;
    }
    GlDevice* d = r.device;
    const uint32_t generated = fixedShadersGenerated(d);
    benchsupport::drawsVsDrawArrays(state, ours, goal, kFlushEvery, [&] { draw(d); });
    if (fixedShadersGenerated(d) != generated || d->reportedFaults)
        state.SkipWithError("a timed draw generated a shader or was dropped");
}

void BM_FixedFunctionDrawVsDrawArrays(benchmark::State& state) {
    oursVsDrawArrays(state, "draw", 2.0, [](GlDevice* d) {
        drawArrays(5, 0, 3);
        executeCommand(d);
    });
}
BENCHMARK(BM_FixedFunctionDrawVsDrawArrays)->Unit(benchmark::kMicrosecond);

void BM_FixedFunctionSetUpVsDrawArrays(benchmark::State& state) {
    oursVsDrawArrays(state, "prepareDraw", 0.25, [](GlDevice* d) {
        benchmark::DoNotOptimize(prepareDraw(d));
    });
}
BENCHMARK(BM_FixedFunctionSetUpVsDrawArrays)->Unit(benchmark::kMicrosecond);

} // namespace
