// Per-draw overhead of a vertex-buffer draw with nothing changed since the last one (the
// draw command through the executor: prepareDraw with its cached layout, the program found
// in the cache and its upload's early-out, the deferred flush, then glDrawArrays) against a
// bare glDrawArrays batch on the same context in the same run. Goal: draw_vs_glDrawArrays at
// most 1.5 (the device adds at most half a bare draw).
#include "bench/support/gl_bench.h"
#include "gfx/command_opcode.h"
#include "gfx/command_ring.h"
#include "gfx/device_core.h"
#include "gfx/draw.h"
#include "gfx/executor.h"
#include "gfx/gl_device.h"
#include "gfx/shader/create_shader.h"
#include "gfx/vertex_buffer.h"
#include "gfx/vertex_declaration.h"
#include "tests/support/draw_shaders.h"
#include "tests/support/files.h"
#include "tests/support/shader_texts.h"

#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <bit>
#include <cstring>
#include <filesystem>

namespace {

constexpr int kFlushEvery = 256;

struct Rig {
    GlDevice* device = nullptr;
    testsupport::DrawShaders* shaders = nullptr;
    VertexDeclaration declaration{};
};

// Our include files in a temporary installation made the working folder.
void installIncludes() {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ec) / "krux-draw-bench";
    for (auto& [path, text] : testsupport::dataIncludeFiles())
        testsupport::writeText(folder / path, text);
    std::filesystem::current_path(folder, ec);
}

// One hidden window, context and device for the program; a stream-0 buffer of one triangle.
Rig* rig() {
    static Rig* r = []() -> Rig* {
        if (!benchsupport::openHiddenGlWindow("krux draws")) return nullptr;
        auto* rig = new Rig;
        commandRingBytes = 1u << 20;
        rig->device = new GlDevice();
        setupDeviceCore(rig->device, DeviceCoreParams{16, 16});
        rig->device->ring.freeReader = true;
        installIncludes();
        setupShaderState(rig->device);
        rig->shaders = new testsupport::DrawShaders(testsupport::dialectShader("position_colour_vs"),
                                                    testsupport::dialectShader("colour_ps"));
        clearDeclaration(rig->declaration);
        rig->declaration.registers[0] = {0, 0, 0x22, 0};
        VertexBufferHeader* vb = createVertexBuffer(24);
        const float tri[6] = {-1, -1, 1, -1, -1, 1};
        std::memcpy(lockVertexBuffer(vb, 0, 24), tri, 24);
        unlockVertexBuffer(vb);
        rig->shaders->use(&rig->declaration);
        setStreamSource(vb, 8);
        drawArrays(5, 0, 3); // the first draw binds everything
        CommandRing& ring = rig->device->ring;
        while (ring.readPos.load() != ring.writePos.load()) executeCommand(rig->device);
        glFinish();
        return rig;
    }();
    return r;
}

void BM_DeviceDrawVsDrawArrays(benchmark::State& state) {
    Rig* r = rig();
    if (!benchsupport::readyOrSkip(state, r != nullptr)) return;
    benchsupport::drawsVsDrawArrays(state, "draw", 1.5, kFlushEvery, [&] {
        drawArrays(5, 0, 3);
        executeCommand(r->device);
    });
}
BENCHMARK(BM_DeviceDrawVsDrawArrays)->Unit(benchmark::kMicrosecond);

} // namespace
