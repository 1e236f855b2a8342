#include "tests/render/started_renderer.h"

#include "gfx/executor.h"
#include "gfx/gl.h"
#include "gfx/render_thread.h"
#include "port/window/platform_window.h"
#include "render/draw2d.h"
#include "render/renderer.h"
#include "tests/gfx/device_fixture.h"
#include "tests/support/shader_texts.h"
#include "tests/support/testing/gl_test_context.h"
#include "tests/support/testing/test_window.h"

#include <filesystem>

namespace rendertest {

void StartedRenderer::SetUp() {
    install = std::make_unique<testsupport::TempInstall>();
    testsupport::writeShaderFiles(install->install());
    testsupport::GlTestContext& ctx = testsupport::acquireGlTestContext();
    if (windowSize[0]) {
        restoreSize[0] = ctx.width;
        restoreSize[1] = ctx.height;
        ASSERT_TRUE(testsupport::resizeGlTestWindow(windowSize[0], windowSize[1]))
            << ctx.width << " x " << ctx.height;
    }
    window = std::make_unique<testsupport::TestPlatformWindow>();
    savedHeap = blockHeap;
}

void StartedRenderer::TearDown() {
    shutDownRenderer();
    window.reset();
    if (restoreSize[0]) testsupport::resizeGlTestWindow(restoreSize[0], restoreSize[1]);
    blockHeap = savedHeap;
    install.reset();
}

void StartedRenderer::removeText(const char* name) {
    std::filesystem::remove(install->install() / name);
}

void readFramePixels(void* data) {
    auto* f = static_cast<FramePixels*>(data);
    GLint vp[4] = {};
    glGetIntegerv(GL_VIEWPORT, vp);
    for (size_t i = 0; i < f->points.size(); ++i) {
        // The pixel holding the centre of the virtual unit.
        const double x = (f->points[i][0] - 320 + f->width / 2 + 0.5) / f->width;
        const double y = (f->points[i][1] + 0.5) / 480.0;
        glReadPixels(vp[0] + GLint(x * vp[2]), vp[1] + vp[3] - 1 - GLint(y * vp[3]), 1, 1,
                     GL_RGBA, GL_UNSIGNED_BYTE, f->rgba[i].data());
    }
}

void readBack(FramePixels& f) {
    f.width = virtualScreenWidth();
    f.rgba.assign(f.points.size(), {});
    runOnRenderThread(0, readFramePixels, &f);
    presentFrame(0x08 | 0x10);
    presentFrame(0x08 | 0x10);
}

} // namespace rendertest
