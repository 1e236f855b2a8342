#pragma once
// The one window: SDL window with its OpenGL context, the splash image, the clear-colour
// stack and the window-size fields the renderer reads.
#include "kot/patterns/singleton.h"
#include "port/gl/glsl_compile.h"
#include "port/thread/critical_section.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdint>
#include <optional>

struct WindowParams {
    int32_t refreshRate = 60;
    int32_t width = 1280;
    int32_t height = 720;
    int32_t fullScreen = 1;
    int32_t flag = 0; // no effect
};

constexpr int32_t kClearColourStackSize = 3;

// Packed RGBA entries, red first; the top entry is the OpenGL clear colour.
struct ClearColourStack {
    int32_t depth = 0;
    uint8_t entries[kClearColourStackSize][4] = {};
};

// Refuses (reports, returns false) a push onto a full stack and a pop of an empty one.
bool pushClearColour(ClearColourStack& stack, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
bool popClearColour(ClearColourStack& stack);
// Sets the OpenGL clear colour to the top entry (bytes / 255) and the clear depth to 1.
void applyClearColour(const ClearColourStack& stack);

class PlatformWindow : public KOT::Singleton<PlatformWindow> {
public:
    ClearColourStack clearColours;
    float renderScale = 1.0f;
    int32_t fullScreen = 0;
    SDL_Window* window = nullptr;
    int32_t renderWidth = 0; // window size times the render scale
    int32_t renderHeight = 0;
    int32_t windowWidth = 0; // as SDL reports it
    int32_t windowHeight = 0;
    int32_t windowedX = 0; // position and size to restore when leaving full screen
    int32_t windowedY = 0;
    int32_t windowedWidth = 0;
    int32_t windowedHeight = 0;
    int32_t displayIndex = 0;
    int64_t lastFrameTime = 0; // microseconds since the time base
    // The requested refresh rate's period: a frame handed over sooner waits out the rest of
    // it (a desktop faster than that rate, a driver that ignores the swap interval, a virtual
    // display). 0: no wait, the swap interval alone paces frames.
    int64_t framePeriod = 0;
    std::chrono::steady_clock::time_point frameDeadline{}; // the next frame's earliest hand-over
    SDL_GLContext context = nullptr;
    KOT::CriticalSection windowLock; // held by the thread that has the context current
    GlProgramRecord blitProgram;
    int64_t swapCount = 0; // buffer swaps done through swapWindow
};

// The singleton accessor: reports "s_pInstance" when there is none.
PlatformWindow* platformWindowInstance();

// What createMainWindow failed on, for the caller's message. Null on success.
struct WindowError {
    const char* step = nullptr;    // "SDL video", "window", "OpenGL context", "GLEW"
    char message[256] = {};        // SDL's or GLEW's text
};

// Opens the window on the display under the mouse, makes the context current on the calling
// thread (holding the window lock), initialises GLEW, builds the blit program, shows the splash
// for refresh x 3 frames and leaves opaque black on the clear-colour stack. Returns false with
// the error filled when SDL video, the window, the context or GLEW fails.
bool createMainWindow(PlatformWindow& window, const WindowParams& params, WindowError& error);

// Index of the last display whose bounds contain (x, y); current when none does.
int32_t pickDisplayUnderPoint(const SDL_Rect* bounds, int32_t count, int32_t x, int32_t y,
                              int32_t current);
// Sets the window's display index from the displays SDL knows.
void displayUnderPoint(PlatformWindow& window, int32_t x, int32_t y);

// Whether the full-screen display mode must switch to the requested refresh rate.
// Defined here: the window code inlines it, and an unused out-of-line copy would look like a
// function only tests reach.
inline bool needsRefreshSwitch(int32_t requestedRate, int32_t desktopRate) {
    return requestedRate != 0 && desktopRate != requestedRate;
}

struct Viewport {
    int32_t x, y, width, height;
};
// The splash viewport: the image scaled to fill the window in one direction, centred.
Viewport splashViewport(int32_t imageWidth, int32_t imageHeight, int32_t renderWidth,
                        int32_t renderHeight, int32_t windowWidth, int32_t windowHeight);

// Swaps the window's buffers and counts the swap.
void swapWindow(PlatformWindow& window);
// The frame period in microseconds for a refresh rate (nearest); 0 for a rate of 0 (none).
int64_t framePeriodFor(int32_t refreshRate);
// One frame handed over at `now`: when it comes before `deadline`, returns the deadline to
// sleep until and moves it on by one period (the rate holds on average); when it comes on time
// or late, the next deadline is one period from now and there is nothing to wait for (a slower
// machine is not hurried afterwards). Never waits with a period of 0.
std::optional<std::chrono::steady_clock::time_point> nextFrameWake(
    int64_t periodMicroseconds, std::chrono::steady_clock::time_point& deadline,
    std::chrono::steady_clock::time_point now);
// Sleeps out the rest of the window's frame period, then records the current time as the last
// frame time and returns it.
int64_t waitFramePeriod(PlatformWindow& window);

// Switches between full screen and a window (Alt with Enter).
void toggleFullScreen(PlatformWindow& window);

// Applies a size change reported by SDL.
void onWindowSizeChanged(PlatformWindow& window, int32_t width, int32_t height);

// The textured-quad program: "position" at 0, "texUV" at 1, "sampler" on unit 0.
void buildBlitProgram(GlProgramRecord& program);
// Draws the texture bound to unit 0 into the viewport rectangle with the program.
void blitQuad(int32_t x, int32_t y, int32_t width, int32_t height, GlProgramRecord* program);

// The splash image, uploaded and ready to draw.
struct SplashImage {
    GLuint texture = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint8_t letterbox[3] = {}; // first pixel's colour
};

// Reads and decodes "Default.png" from the working directory, uploads it and pushes its
// letterbox colour. False (nothing pushed) when the file is missing or cannot be decoded.
bool loadSplashImage(PlatformWindow& window, SplashImage& splash);
// The same from bytes in memory.
bool loadSplashImageFromMemory(PlatformWindow& window, const uint8_t* data, size_t size,
                               SplashImage& splash);
// Clears and draws one splash frame (no swap).
void drawSplashFrame(PlatformWindow& window, const SplashImage& splash);
// Pops the letterbox colour and deletes the texture.
void releaseSplashImage(PlatformWindow& window, SplashImage& splash);
// Shows "Default.png" for that many frames; returns the number of frames shown.
int32_t showSplash(PlatformWindow& window, int32_t frames);

// Drains SDL's event queue: quit listeners, size changes, input; then the store callbacks.
void pumpEvents();
