// Shader text work against the driver's compile of its result (goal: at most half of it), and
// the per-draw uniform upload early-out against one glUniform4fv (goal: at most half of one).
#include "bench/support/gl_bench.h"
#include "gfx/device_core.h"
#include "gfx/gl.h"
#include "gfx/gl_device.h"
#include "gfx/shader/create_shader.h"
#include "gfx/shader/preprocess.h"
#include "gfx/shader/program_cache.h"
#include "gfx/shader/shader_caps.h"
#include "gfx/shader/stage_shader.h"
#include "gfx/shader/translate.h"
#include "port/thread/main_thread.h"
#include "tests/support/shader_texts.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

namespace {

// A pixel text of about 8 KB, the size of the largest generated text: the combiner shader
// with a long run of conditional statements (on its two constants: the text must compile).
std::string largeText() {
    std::string body;
    // Appends conditional blocks until the body reaches at least 7000 characters; i % 2 makes each
    // block alternate between c[0] and c[1], so it only names the shader's two constants and the
    // text still compiles.
    for (int i = 0; body.size() < 7000; ++i)
        body += "#ifdef D3DCAP_S3TC\n    r0 += c[" + std::to_string(i % 2) +
                "] * 0.5; // compressed\n#else\n    r0 -= c[" + std::to_string(i % 2) + "];\n#endif\n";
    std::string text = testsupport::dialectShader("combiner_ps");
    // The body goes in just before the "    XPS_PROD_SET" line; std::string::insert throws
    // std::out_of_range if find returns npos, so the combiner text must contain that line.
    text.insert(text.find("    XPS_PROD_SET"), body);
    return text;
}

void BM_ShaderTextVsGlCompile(benchmark::State& state) {
    if (!benchsupport::hiddenGlWindowOrSkip(state)) return;
    testsupport::TestShaderContext shaders;
    ShaderTextContext& context = shaders.context;
    const std::string source = largeText();

    benchsupport::textVsGlCompile(state, GL_FRAGMENT_SHADER, 0.5, [&] {
        // Only this lambda is timed against the driver's compile. Each step takes the one before
        // it: the preprocessed text is rewritten, and the rewritten text is scanned.
        char* pre = preprocessShaderSource(source.c_str(), kPixelStage, 0, true, context);
        PixelRewrite rewrite = rewritePixelShaderText(pre, context.caps, nullptr);
        PixelShaderInterface face;
        scanPixelShaderText(rewrite.text, face, nullptr);
        releasePixelInterface(face);
        // The rewritten text is detached before releasePixelRewrite so it can be returned to
        // textVsGlCompile, while the scanned interface and the preprocessed text are freed here.
        char* rewritten = rewrite.text;
        rewrite.text = nullptr;
        releasePixelRewrite(rewrite);
        freeShaderText(pre);
        return rewritten;
    });
}
BENCHMARK(BM_ShaderTextVsGlCompile)->Unit(benchmark::kMicrosecond);

void BM_UploadEarlyOutVsOneUniform(benchmark::State& state) {
    if (!benchsupport::hiddenGlWindowOrSkip(state)) return;
    // A main thread is created only if none exists yet, because another benchmark in the same
    // program may already have made one.
    if (!MainThread::s_pInstance) createMainThread();
    GlDevice* d = new GlDevice();
    commandRingBytes = 1u << 16;
    setupDeviceCore(d, DeviceCoreParams{});
    setupShaderState(d);
    testsupport::TestShaderContext shaders;
    ShaderTextContext& context = shaders.context;
    context.caps = shaderCapsOf(d);
    const std::string vsText = testsupport::dialectShader("macro_vs");
    char* vsPre = preprocessShaderSource(vsText.c_str(), kVertexStage, 0, true, context);
    auto* vs = new VertexStageShader(vsPre, context.caps, nullptr);
    compileStage(vs, vsPre, int32_t(std::strlen(vsPre)) + 1);
    const std::string psText = testsupport::dialectShader("combiner_ps");
    char* psPre = preprocessShaderSource(psText.c_str(), kPixelStage, 0, true, context);
    PixelRewrite rewrite = rewritePixelShaderText(psPre, context.caps, nullptr);
    PixelStageShader* ps = createPixelStage(rewrite.text, false);
    PixelShaderRecord record{};
    record.mainStage = ps;
    ProgramEntry* entry = findOrLinkProgram(d, vs, ps);
    // This first upload is untimed, so that every timed upload below sees the same record and
    // shaders again and takes the early-out.
    entry->upload(entry, &record, vs, ps);
    const GLint location = entry->vertexData->constantsLocation;
    const float value[4] = {1, 2, 3, 4};

    constexpr int kDraws = 1000;
    double early = 0, uniform = 0;
    // For example, if 1000 uploads take 20 µs and 1000 glUniform4fv calls take 50 µs, the ratio is
    // 0.4, within the 0.5 goal; the counters are per draw in ns.
    for (auto _ : state) {
        early += benchSeconds([&] {
            for (int i = 0; i < kDraws; ++i) entry->upload(entry, &record, vs, ps);
        });
        uniform += benchSeconds([&] {
            for (int i = 0; i < kDraws; ++i) glUniform4fv(location, 1, value);
        });
    }
    reportRatio(state, double(state.iterations()) * kDraws, PerUnit::Nanoseconds, "upload", early,
                "glUniform4fv", uniform, 0.5);

    // Teardown runs in the reverse order of setup, with the device core released just before the
    // device is deleted.
    releaseShaderState(d);
    releasePixelRewrite(rewrite);
    freeShaderText(psPre);
    freeShaderText(vsPre);
    delete ps;
    delete vs;
    releaseDeviceCore(d);
    delete d;
}
BENCHMARK(BM_UploadEarlyOutVsOneUniform);

} // namespace
