/*
 * Lets the pixel tests drive the started renderer. It places the camera, projecting world points
 * onto the 640 x 480 virtual screen through the same viewProjection the renderer draws with. It
 * opens and closes the renderer around the shared GL test window, keeping the block heap and
 * window size to put back. Each reader is queued with runOnRenderThread, since its GL calls run
 * against the render thread's context, and its result is used only after the two presentFrame
 * calls that follow have returned.
 */
#include "tests/render/started_renderer.h"

#include "render/view.h"
#include "engine/math/matrix.h"
#include "gfx/executor.h"
#include "gfx/gl.h"
#include "gfx/render_thread.h"
#include "port/window/platform_window.h"
#include "render/draw2d.h"
#include "render/renderer.h"
#include "render/view_frustum.h"
#include "tests/gfx/device_fixture.h"
#include "tests/support/png_builder.h"
#include "tests/support/shader_texts.h"
#include "tests/support/testing/gl_test_context.h"
#include "tests/support/testing/test_window.h"

#include <filesystem>

namespace rendertest {

void placeCamera(const Vec3& eye, const float rows[3][3]) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) cameraMatrix.m[r][c] = rows[r][c];
    // The translation row is minus the eye in the camera's axes: for eye (0, 0, 300) looking
    // straight down, column 2 gives -(300 x -1) = 300.
    for (int c = 0; c < 3; ++c)
        cameraMatrix.m[3][c] = -(eye.x * rows[0][c] + eye.y * rows[1][c] + eye.z * rows[2][c]);
    // Built from projectionMatrix as it stands now, so the projection has to be set before the
    // camera is placed.
    mulMatrix43by44(viewProjection, cameraMatrix, projectionMatrix);
    cameraEye = eye;
}

void lookStraightDown(const Vec3& eye) {
    // World x stays screen right, world y becomes screen up (screen down is -y), and depth runs
    // along -z, so a point at z = 20 under an eye at 300 has depth 280.
    const float rows[3][3] = {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
    placeCamera(eye, rows);
    viewProjectionCopy = viewProjection;
    // Every plane gets a zero normal and a constant of 1, so a plane test gives the same value
    // whatever the point.
    for (int i = 0; i < 6; ++i) setViewPlane(i, 0, 0, 0, 1);
}

std::array<float, 3> virtualScreenOf(const Vec3& p) {
    const auto& m = viewProjection.m;
    float v[4];
    for (int c = 0; c < 4; ++c) v[c] = p.x * m[0][c] + p.y * m[1][c] + p.z * m[2][c] + m[3][c];
    // Divides by w and moves the origin to the top-left corner, so a point that projects to x = y
    // = 0 lands at (320, 240).
    return {v[0] / v[3] + 320.0f, v[1] / v[3] + 240.0f, v[3]};
}

std::array<int32_t, 2> virtualPixelOf(const Vec3& p) {
    const std::array<float, 3> at = virtualScreenOf(p);
    // The cast truncates toward zero: 319.7 becomes 319 and -0.5 becomes 0, not -1.
    return {int32_t(at[0]), int32_t(at[1])};
}

bool RendererWindow::open(const std::filesystem::path& installFolder, int width, int height) {
    // Closing first makes a second open shut the earlier renderer down and put back the earlier
    // size and heap before anything new is set.
    close();
    testsupport::writeShaderFiles(installFolder);
    testsupport::GlTestContext& ctx = testsupport::acquireGlTestContext();
    open_ = true;
    savedHeap_ = blockHeap;
    if (width) {
        // Recorded before the resize and after open_ is set, so close() restores the old size and
        // heap even when the resize is refused.
        restoreSize_[0] = ctx.width;
        restoreSize_[1] = ctx.height;
        if (!testsupport::resizeGlTestWindow(width, height)) return false;
    }
    window_ = std::make_unique<testsupport::TestPlatformWindow>();
    return true;
}

void RendererWindow::close() {
    // Makes close() a no-op before any open and in the destructor after an explicit close.
    if (!open_) return;
    open_ = false;
    shutDownRenderer();
    window_.reset();
    // Non-zero only when open was given a size.
    if (restoreSize_[0]) testsupport::resizeGlTestWindow(restoreSize_[0], restoreSize_[1]);
    restoreSize_[0] = restoreSize_[1] = 0;
    // Last, once the renderer has shut down, the heap's state saved at open is put back.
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
    // The name is relative to the installation folder; std::filesystem::remove returns false for a
    // missing file rather than failing.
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
        // GL counts rows from the bottom, so the row is flipped: in a 960-row viewport, virtual y
        // = 0 gives y x 960 = 1 and reads row 958 from the bottom.
        glReadPixels(vp[0] + GLint(x * vp[2]), vp[1] + vp[3] - 1 - GLint(y * vp[3]), 1, 1,
                     GL_RGBA, GL_UNSIGNED_BYTE, f->rgba[i].data());
    }
}

void readBack(FramePixels& f) {
    f.width = virtualScreenWidth();
    // One zeroed colour for each point, sized before the render thread writes into it.
    f.rgba.assign(f.points.size(), {});
    runOnRenderThread(0, readFramePixels, &f);
    presentFrame(0x08 | 0x10);
    presentFrame(0x08 | 0x10);
}

std::array<int, 3> WholeFrame::at(int x, int y) const {
    // Integer scaling, then a flip from the virtual screen's top-down rows to the bottom-up
    // target: in a 1280 x 960 target, (100, 0) reads pixel (200, 959).
    const int px = x * width / 640, py = height - 1 - y * height / 480;
    if (px < 0 || py < 0 || px >= width || py >= height) return {0, 0, 0};
    const uint8_t* p = &rgba[(size_t(py) * size_t(width) + size_t(px)) * 4];
    return {p[0], p[1], p[2]};
}

namespace {
void readTarget(void* data) {
    auto* f = static_cast<WholeFrame*>(data);
    GLint vp[4] = {};
    glGetIntegerv(GL_VIEWPORT, vp);
    f->width = vp[2];
    f->height = vp[3];
    // Four bytes a pixel with no row padding, since an RGBA row is always a multiple of the
    // default pack alignment of four.
    f->rgba.assign(size_t(vp[2]) * size_t(vp[3]) * 4, 0);
    glReadPixels(vp[0], vp[1], vp[2], vp[3], GL_RGBA, GL_UNSIGNED_BYTE, f->rgba.data());
}
} // namespace

void keepVirtualPicture(const WholeFrame& f, const std::filesystem::path& file) {
    std::vector<uint8_t> rgb;
    rgb.reserve(640 * 480 * 3);
    for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x) {
            const std::array<int, 3> p = f.at(x, y);
            // Rows go out top down at 640 x 480 whatever the target's size, each pixel sampled
            // through WholeFrame::at.
            rgb.insert(rgb.end(), {uint8_t(p[0]), uint8_t(p[1]), uint8_t(p[2])});
        }
    testsupport::keepRgbPicture(file, 640, 480, rgb.data(), 3);
}

WholeFrame readWholeFrame() {
    WholeFrame f;
    runOnRenderThread(0, readTarget, &f);
    presentFrame(0x08 | 0x10);
    presentFrame(0x08 | 0x10);
    return f;
}

namespace {
void drainGlErrors(void* data) {
    auto* errors = static_cast<std::vector<unsigned>*>(data);
    // Bounded: a lost context reports an error on every call.
    for (int n = 0; n < 64; ++n) {
        const GLenum e = glGetError();
        if (e == GL_NO_ERROR) break;
        errors->push_back(e);
    }
}
} // namespace

std::vector<unsigned> takeGlErrors() {
    std::vector<unsigned> errors;
    runOnRenderThread(0, drainGlErrors, &errors);
    presentFrame(0x08 | 0x10);
    presentFrame(0x08 | 0x10);
    return errors;
}

} // namespace rendertest
