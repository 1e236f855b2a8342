#include "kot/system/assert.h"
#include "port/time/port_time.h"
#include "port/startup/app_info.h"
#include "port/window/platform_window.h"

#include <cstdio>

PlatformWindow* platformWindowInstance() { return PlatformWindow::instance(); }

namespace {

bool failWith(WindowError& error, const char* step, const char* message) {
    error.step = step;
    std::snprintf(error.message, sizeof error.message, "%s",
                  message && *message ? message : "unknown error");
    return false;
}

} // namespace

int32_t pickDisplayUnderPoint(const SDL_Rect* bounds, int32_t count, int32_t x, int32_t y,
                              int32_t current) {
    for (int32_t i = 0; i < count; ++i) {
        const SDL_Rect& r = bounds[i];
        // Inclusive on both ends: [left, left + width - 1].
        if (x >= r.x && x <= r.x + r.w - 1 && y >= r.y && y <= r.y + r.h - 1) current = i;
    }
    return current;
}

void displayUnderPoint(PlatformWindow& window, int32_t x, int32_t y) {
    int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect r{};
        if (SDL_GetDisplayBounds(i, &r) == 0 && pickDisplayUnderPoint(&r, 1, x, y, -1) == 0)
            window.displayIndex = i;
    }
}

bool createMainWindow(PlatformWindow& w, const WindowParams& params, WindowError& error) {
    w.renderScale = 1.0f;
    w.fullScreen = 0;
    w.windowedX = w.windowedY = int32_t(SDL_WINDOWPOS_CENTERED);
    w.displayIndex = 0;
    w.framePeriod = 0;
    w.frameDeadline = {};
    w.blitProgram = GlProgramRecord{};
    w.windowedWidth = params.width;
    w.windowedHeight = params.height;

    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return failWith(error, "SDL video", SDL_GetError());
    int mouseX = 0, mouseY = 0;
    SDL_GetGlobalMouseState(&mouseX, &mouseY);
    displayUnderPoint(w, mouseX, mouseY);
    w.windowedX = w.windowedY = int32_t(SDL_WINDOWPOS_CENTERED_DISPLAY(w.displayIndex));

    SDL_DisplayMode desktop{};
    SDL_GetDesktopDisplayMode(w.displayIndex, &desktop);
    int width = params.width, height = params.height;
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
    if (params.fullScreen) {
        width = desktop.w;
        height = desktop.h;
        w.fullScreen = 1;
        flags |= SDL_WINDOW_FULLSCREEN;
    }

    w.window = SDL_CreateWindow(appTitle(), w.windowedX, w.windowedY, width, height, flags);
    if (!w.window) return failWith(error, "window", SDL_GetError());
    // Without a window manager (a kiosk, a bare X server) nothing hands the new window the
    // keyboard, and no key would reach the game until the window is clicked.
    SDL_RaiseWindow(w.window);
    SDL_SetWindowInputFocus(w.window);
    SDL_GetWindowSize(w.window, &w.windowWidth, &w.windowHeight);
    w.renderWidth = w.windowWidth;
    w.renderHeight = w.windowHeight;
    if (!w.fullScreen) SDL_GetWindowPosition(w.window, &w.windowedX, &w.windowedY);

    w.context = SDL_GL_CreateContext(w.window);
    if (!w.context) return failWith(error, "OpenGL context", SDL_GetError());
    w.windowLock.enter();
    if (SDL_GL_MakeCurrent(w.window, w.context) != 0)
        return failWith(error, "OpenGL context", SDL_GetError());

    if (params.refreshRate != 0) {
        SDL_GL_SetSwapInterval(1);
        // The swap interval alone lets frames come faster than the rate on a faster desktop,
        // with a driver that ignores it or on a virtual display, and game time is frames.
        w.framePeriod = framePeriodFor(params.refreshRate);
        if (needsRefreshSwitch(params.refreshRate, desktop.refresh_rate)) {
            SDL_DisplayMode mode = desktop;
            mode.refresh_rate = params.refreshRate;
            SDL_SetWindowDisplayMode(w.window, &mode);
        }
    }

    w.lastFrameTime = portMicroseconds();
    // glewExperimental stays off: with it GLEW reports extensions the driver lacks.
    GLenum glew = glewInit();
    // An EGL context under a GLX-built GLEW loads every entry point and still says "no GLX".
    if (glew != GLEW_OK && glew != GLEW_ERROR_NO_GLX_DISPLAY)
        return failWith(error, "GLEW", reinterpret_cast<const char*>(glewGetErrorString(glew)));

    // Linux programs carry no icon resource: the window keeps SDL's default icon.

    buildBlitProgram(w.blitProgram);
    showSplash(w, params.refreshRate * 3);
    pushClearColour(w.clearColours, 0, 0, 0, 255);
    applyClearColour(w.clearColours);
    return true;
}

void swapWindow(PlatformWindow& window) {
    SDL_GL_SwapWindow(window.window);
    ++window.swapCount;
}

void toggleFullScreen(PlatformWindow& w) {
    if (!w.window) return;
    if (!w.fullScreen) {
        w.fullScreen = 1;
        SDL_GetWindowPosition(w.window, &w.windowedX, &w.windowedY);
        displayUnderPoint(w, w.windowedX, w.windowedY);
        SDL_DisplayMode mode{};
        SDL_GetCurrentDisplayMode(w.displayIndex, &mode);
        SDL_SetWindowFullscreen(w.window, SDL_WINDOW_FULLSCREEN);
        SDL_SetWindowSize(w.window, mode.w, mode.h);
    } else {
        w.fullScreen = 0;
        SDL_SetWindowFullscreen(w.window, 0);
        SDL_SetWindowSize(w.window, w.windowedWidth, w.windowedHeight);
        SDL_SetWindowPosition(w.window, w.windowedX, w.windowedY);
    }
}

void onWindowSizeChanged(PlatformWindow& w, int32_t width, int32_t height) {
    w.windowWidth = width;
    w.windowHeight = height;
    if (!w.fullScreen) {
        w.windowedWidth = width;
        w.windowedHeight = height;
    }
    w.renderWidth = int32_t(float(width) * w.renderScale);
    w.renderHeight = int32_t(float(height) * w.renderScale);
}
