// createGlDevice on the test window: capability rows from the driver, built-in shaders, the
// render thread owning the context, and the warm-up of an earlier run's shader cache.
#include "gfx/builtin_shaders.h"
#include "gfx/capability_probe.h"
#include "gfx/executor.h"
#include "gfx/fixed/fixed_shaders.h"
#include "gfx/fixed/fixed_state.h"
#include "gfx/fixed/shader_cache_files.h"
#include "gfx/gl.h"
#include "gfx/gl_device.h"
#include "gfx/render_thread.h"
#include "gfx/shader/create_shader.h"
#include "gfx/shader/stage_shader.h"
#include "tests/gfx/data_install.h"
#include "tests/gfx/device_fixture.h"
#include "tests/support/shader_cache_builder.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <string>

using namespace testsupport;

namespace {

// What `look` records on the render thread for the test thread to check after `finish`; it is a
// global because the test hands `look` a null argument.
struct RenderThreadView {
    bool hasContext = false;
    std::string extensions;
    std::array<uint8_t, 4> pixel{};
    bool builtinCompiled = false;
    GlDevice* device = nullptr;
};
RenderThreadView g_view;

// Runs on the render thread through runOnRenderThread, so the context and GL state it reads are
// the render thread's. A missing built-in stage or a zero GL name leaves `ok` at GL_FALSE, so
// builtinCompiled reads false without querying name 0.
void look(void*) {
    g_view.hasContext = SDL_GL_GetCurrentContext() != nullptr;
    const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // A null extension string is stored as empty, so the c_str handed to decideCapabilities later
    // is never null.
    g_view.extensions = ext ? ext : "";
    // The clear queued before this call has already run, since the ring executes in order; its
    // colour 0xFF3366CC reads back in RGBA as 0x33, 0x66, 0xCC, 0xFF.
    glReadPixels(2, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, g_view.pixel.data());
    VertexStageShader* stage = builtinVertexStage(g_view.device->posUvVertexShader);
    GLint ok = GL_FALSE;
    if (stage && stage->glName) glGetShaderiv(stage->glName, GL_COMPILE_STATUS, &ok);
    g_view.builtinCompiled = ok == GL_TRUE;
}

TEST(DeviceCreation, RenderThreadOwnsTheContextAndClearsReadBack) {
    DataInstall install;
    CreatedDevice device;
    GlDevice* d = device.get();
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr); // given up by the creating thread
    EXPECT_TRUE(renderThreadRunning(d));
    EXPECT_EQ(d->fragmentSubPrecision, 24u);
    EXPECT_EQ(d->driverVersion, 0x7FFFFFFFu);
    EXPECT_EQ(d->caps[20], 1u);
    EXPECT_EQ(d->caps[25], 0u);
    EXPECT_EQ(d->caps[21], 0u);
    EXPECT_NE(d->posUvVertexShader, nullptr);
    EXPECT_NE(d->texPixelShader, nullptr);
    EXPECT_NE(d->gammaPixelShader, nullptr);
    // Frame-buffer fetch rows (Mesa's "..._fetch_non_coherent" matches by substring).
    EXPECT_EQ(d->posVertexShader != nullptr, d->caps[22] || d->caps[23]);
    EXPECT_EQ(d->gammaFetchPixelShader != nullptr, d->caps[22] || d->caps[23]);

    // The global outlives each test, so it is reset here, and `device` must be set before `look`
    // runs because `look` dereferences it.
    g_view = RenderThreadView{};
    g_view.device = d;
    clearTarget(0, nullptr, 0xF0, 0xFF3366CCu, 1.0f);
    runOnRenderThread(0, look, nullptr);
    // Returns only after the queued `look` ran, so reading g_view before this would race the
    // render thread.
    device.finish();
    EXPECT_TRUE(g_view.hasContext);
    EXPECT_TRUE(g_view.builtinCompiled);
    EXPECT_EQ(g_view.pixel, (std::array<uint8_t, 4>{0x33, 0x66, 0xCC, 0xFF}));

    // The driver's real string, probed end to end, gives the rows the device holds.
    CapabilityInputs in;
    // Points into g_view.extensions, which must stay alive while decideCapabilities reads it.
    in.extensions = g_view.extensions.c_str();
    const CapabilityResult expected = decideCapabilities(in);
    // The streamed row index names the failing row.
    for (int row = 0; row < kCapabilityRows; ++row) EXPECT_EQ(d->caps[row], expected.rows[row]) << row;
    EXPECT_EQ(d->tiledGpu, expected.tiledGpu);
}

// The cache files must be in the user cache folder before CreatedDevice is built, since they are
// expected compiled during creation. The cut-short file under key 0x9999 yields no shader, yet
// creation still succeeds and the valid pair is found linked.
TEST(DeviceCreation, AnEarlierRunsCacheIsCompiledAtCreation) {
    DataInstall install;
    // A cache of one vertex and one pixel text, and their link, from an earlier run.
    const std::string vs = "ATTRIBUTE_v0(highp vec4);\nVARYING_oD0(lowp vec4);\nXVS_MAIN()\n{\n\toPos = v0;\n\toD0 = vec4(1.0);\n}\n";
    const std::string ps = "VARYING_oD0(lowp vec4);\nXPS_MAIN()\n{\n\toCol = oD0;\n}\n";
    const auto folder = install.user() / kUserCacheFolder;
    writeCacheFile(folder, cacheFileName(0x1234, "xvu"), vertexShaderFile(vs, 0x40));
    writeCacheFile(folder, cacheFileName(0x5678, "xpu"), pixelShaderFile(ps));
    // The link file is named by fixedPairKey of the two shader keys, the same key
    // isFixedPairLinked is asked for below.
    writeCacheFile(folder, cacheFileName(fixedPairKey(0x1234, 0x5678), "lnk"), shaderLinkFile(0x1234, 0x5678));
    writeCacheFile(folder, cacheFileName(0x9999, "xvu"), damagedCacheFile("xvu", CacheDamage::CutShort));
    CreatedDevice device;
    GlDevice* d = device.get();
    EXPECT_NE(findFixedVertexShader(d, 0x1234), nullptr);
    EXPECT_NE(findFixedPixelShader(d, 0x5678), nullptr);
    EXPECT_EQ(findFixedVertexShader(d, 0x9999), nullptr);
    EXPECT_TRUE(isFixedPairLinked(d, fixedPairKey(0x1234, 0x5678)));
    EXPECT_EQ(d->warmUpStop, 0u);
}

} // namespace
