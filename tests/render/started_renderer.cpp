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

bool RendererWindow::open(const std::filesystem::path& installFolder, int width, int height) {
    close();
    testsupport::writeShaderFiles(installFolder);
    testsupport::GlTestContext& ctx = testsupport::acquireGlTestContext();
    open_ = true;
    savedHeap_ = blockHeap;
    if (width) {
        restoreSize_[0] = ctx.width;
        restoreSize_[1] = ctx.height;
        if (!testsupport::resizeGlTestWindow(width, height)) return false;
    }
    window_ = std::make_unique<testsupport::TestPlatformWindow>();
    return true;
}

void RendererWindow::close() {
    if (!open_) return;
    open_ = false;
    shutDownRenderer();
    window_.reset();
    if (restoreSize_[0]) testsupport::resizeGlTestWindow(restoreSize_[0], restoreSize_[1]);
    restoreSize_[0] = restoreSize_[1] = 0;
    blockHeap = savedHeap_;
}

void StartedRenderer::SetUp() {
    install = std::make_unique<testsupport::TempInstall>();
    ASSERT_TRUE(rendererWindow.open(install->install(), windowSize[0], windowSize[1]))
        << windowSize[0] << " x " << windowSize[1];
}

void StartedRenderer::TearDown() {
    rendererWindow.close();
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
