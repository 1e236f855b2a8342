/*
 * Opens the real SDL window and its OpenGL context for a test, and reads the drawn frame back for
 * pixel checks. openWindow starts from a cleared PlatformWindow singleton, and closeWindow, which
 * TearDown calls, undoes the opening in reverse. readBack fills frame from the current window
 * size, and pixel reads only that copy, so it needs a readBack after drawing.
 */
#include "tests/port/window_fixture.h"

#include "port/mem/heap.h"

#include <ostream>

namespace testsupport {

void WindowTest::openWindow(const WindowParams& params) {
    PlatformWindow::s_pInstance = nullptr;
    window = PlatformWindow::create();
    WindowError error;
    ASSERT_TRUE(createMainWindow(*window, params, error)) << error.step << ": " << error.message;
}

// Returns at once when no window is open. The program is deleted and its record reset while the
// context is still current; only then is the context released and the window lock left.
void WindowTest::closeWindow() {
    if (!window) return;
    if (window->context) {
        glDeleteProgram(window->blitProgram.program);
        resetCurrentProgramRecord();
        SDL_GL_MakeCurrent(window->window, nullptr);
        SDL_GL_DeleteContext(window->context);
        window->windowLock.leave();
    }
    if (window->window) SDL_DestroyWindow(window->window);
    memFree(window->blitProgram.uniformLocations);
    // Video stays initialised: quitting it unloads the GL driver, whose globals still hold
    // blocks that LeakSanitizer would then report.
    PlatformWindow::s_pInstance = nullptr;
    window->~PlatformWindow();
    memFree(window);
    window = nullptr;
}

void WindowTest::readBack() {
    width = window->windowWidth;
    height = window->windowHeight;
    frame.assign(size_t(width) * height * 4, 0);
    // A pack alignment of 1 keeps each row exactly width × 4 bytes, matching the size of frame.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
}

// GL rows run bottom up: with height 1024, rowFromTop 0 is GL row 1023, at byte (1023 × width + x)
// × 4.
std::array<int, 3> WindowTest::pixel(int x, int rowFromTop) const {
    size_t at = (size_t(height - 1 - rowFromTop) * width + x) * 4;
    return {frame[at], frame[at + 1], frame[at + 2]};
}

WindowSizes WindowTest::sizes() const {
    return {window->windowWidth,  window->windowHeight,   window->renderWidth,
            window->renderHeight, window->windowedWidth, window->windowedHeight};
}

std::ostream& operator<<(std::ostream& out, const WindowSizes& s) {
    return out << "window " << s.windowWidth << "x" << s.windowHeight << ", render " << s.renderWidth
               << "x" << s.renderHeight << ", windowed " << s.windowedWidth << "x" << s.windowedHeight;
}

} // namespace testsupport
