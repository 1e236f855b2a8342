/*
 * Builds a PlatformWindow around the shared GL test context and installs it as
 * PlatformWindow::s_pInstance, holding its window lock for the object's lifetime.
 */
#include "tests/support/testing/test_window.h"

#include "port/thread/main_thread.h"
#include "port/window/platform_window.h"
#include "tests/support/testing/gl_test_context.h"

namespace testsupport {

void ensureMainThreadRecord() {
    // A thread record is created only when none exists, so repeated calls keep the first one.
    if (!MainThread::s_pInstance) createMainThread();
}

TestPlatformWindow::TestPlatformWindow() {
    ensureMainThreadRecord();
    GlTestContext& ctx = acquireGlTestContext();
    window_ = new PlatformWindow();
    window_->window = ctx.window;
    window_->context = ctx.context;
    window_->renderWidth = window_->windowWidth = ctx.width;
    window_->renderHeight = window_->windowHeight = ctx.height;
    // The lock stays held until the destructor, which leaves it before putting the previous
    // instance back and deleting the window.
    window_->windowLock.enter();
    previous_ = PlatformWindow::s_pInstance;
    PlatformWindow::s_pInstance = window_;
}

TestPlatformWindow::~TestPlatformWindow() {
    window_->windowLock.leave();
    PlatformWindow::s_pInstance = previous_;
    delete window_;
}

} // namespace testsupport
