// The warm-up's text work per cache file (validation, preprocessing, vertex scan) against
// glCompileShader of the same text (goal: at most an eighth of it; about 0.06 in a release
// build), and a fixed-function draw's key work (both CRC keys and the map lookups) against a
// bare glDrawArrays (goal: at most an eighth of one; about 0.05).
#include "bench/support/gl_bench.h"
#include "gfx/fixed/fixed_shaders.h"
#include "gfx/fixed/fixed_state.h"
#include "gfx/fixed/generate_fixed_shader.h"
#include "gfx/fixed/shader_cache_files.h"
#include "gfx/gl.h"
#include "gfx/gl_device.h"
#include "gfx/shader/preprocess.h"
#include "gfx/shader/translate.h"
#include "port/gl/glsl_compile.h"
#include "tests/support/shader_cache_builder.h"
#include "tests/support/shader_texts.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <unordered_map>

namespace {

// A lit, textured, fogged state: one of the larger texts a game state gives.
struct State {
    // Every entry starts at zero; the constructor sets only the few it needs.
    uint32_t renderStates[kRenderStateCount] = {};
    TextureStage stages[kTextureStages] = {};
    LightRecord lights[kLights] = {};
    // Sets a handful of render states and two texture stages, and enables lights 0 to 2 with types
    // 1, 2 and 3. Everything else stays zero.
    State() {
        renderStates[102] = 1;
        renderStates[92] = 1;
        renderStates[93] = 3;
        for (uint32_t slot = 0; slot < 3; ++slot) {
            lights[slot].type = slot + 1;
            lights[slot].enable = 1;
        }
        stages[0].states[12] = 4;
        stages[0].states[14] = 2;
        stages[0].states[16] = 2;
        stages[0].states[17] = 2;
        stages[1].states[12] = stages[1].states[16] = 1;
    }
    // Builds the FixedFunctionState that the generator and both key functions read.
    FixedFunctionState view() const { return {renderStates, stages, lights}; }
};

// The same format value feeds the generated vertex shader and the vertex key, so both benchmarks
// describe one vertex layout.
constexpr uint32_t kFormat = 8 | 0x10 | 0x40 | (1u << 8);

void BM_WarmUpFileTextVsGlCompile(benchmark::State& state) {
    // Both benchmarks need a current GL context. Without one the helper skips the run, and the
    // body returns before any GL call.
    if (!benchsupport::hiddenGlWindowOrSkip(state)) return;
    const State s;
    const GenerateFixedVS generator(0, kFormat, s.view(), true);
    const uint32_t mask = generator.outputMask();
    const std::string text = generator.text();
    // The cache file is written once, outside the timed work, so each pass measures only reading
    // it back.
    const std::vector<uint8_t> file = testsupport::vertexShaderFile(text, mask);
    testsupport::TestShaderContext shaders;
    ShaderTextContext& context = shaders.context;
    // The lambda is the text side of the ratio, and 0.125 is the goal against glCompileShader of
    // the same vertex text. It hands the preprocessed text back to the helper.
    benchsupport::textVsGlCompile(state, GL_VERTEX_SHADER, 0.125, [&] {
        FixedShaderFile cached;
        readVertexShaderFile(file.data(), file.size(), &cached);
        char* pre = preprocessShaderSource(cached.text, kVertexStage, kShaderFixedFunctionFlag, true, context);
        VertexShaderInterface face;
        scanVertexShaderText(pre, context.caps, face, nullptr);
        // Released on every pass, so its cost counts as part of the per-file work.
        releaseVertexInterface(face);
        return pre;
    });
}
BENCHMARK(BM_WarmUpFileTextVsGlCompile)->Unit(benchmark::kMicrosecond);

void BM_FixedDrawKeysVsDrawArrays(benchmark::State& state) {
    if (!benchsupport::hiddenGlWindowOrSkip(state)) return;
    const State s;
    // Each map holds exactly the key the loop computes, so every find hits, as on a draw whose
    // shaders are already cached.
    std::unordered_map<uint32_t, int> vertexMap{{fixedVertexShaderKey(s.view(), kFormat), 1}};
    std::unordered_map<uint32_t, int> pixelMap{{fixedPixelShaderKey(s.view(), 0x140), 2}};
    // Three vertices of four floats each, read from client memory because buffer 0 is bound next.
    const float quad[] = {-1, -1, 0, 1, 1, -1, 0, 1, 1, 1, 0, 1};
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, quad);
    glEnableVertexAttribArray(0);
    // Timing runs in batches of 256. The ratio is reported per draw: 1000 iterations become 256000
    // units.
    constexpr int kDraws = 256;
    double keys = 0, draws = 0;
    for (auto _ : state) {
        keys += benchSeconds([&] {
            for (int i = 0; i < kDraws; ++i) {
                const uint32_t v = fixedVertexShaderKey(s.view(), kFormat);
                const uint32_t p = fixedPixelShaderKey(s.view(), 0x140);
                benchmark::DoNotOptimize(vertexMap.find(v));
                benchmark::DoNotOptimize(pixelMap.find(p));
            }
        });
        // The bare draws are timed in the same iteration as the keys, so both sides of the ratio
        // see the same conditions.
        draws += benchsupport::bareDrawArraysSeconds(kDraws);
    }
    // Undoes the attribute enable from before the loop.
    glDisableVertexAttribArray(0);
    reportRatio(state, double(state.iterations()) * kDraws, PerUnit::Nanoseconds, "keys", keys,
                "glDrawArrays", draws, 0.125);
}
BENCHMARK(BM_FixedDrawKeysVsDrawArrays)->Unit(benchmark::kMicrosecond);

} // namespace
