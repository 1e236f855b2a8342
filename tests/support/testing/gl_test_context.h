#pragma once
// One hidden SDL window with an OpenGL context (no attributes set: the compatibility
// profile) for tests that need real OpenGL. Made once per test program and kept; the
// context is current on the calling thread after `acquire`.
#include <SDL2/SDL.h>

namespace testsupport {

struct GlTestContext {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    int width = 0;
    int height = 0;
};

// Opens the window on first use (64 x 64 unless a size was asked for first), makes the
// context current on the calling thread and returns it. Fails the calling test when SDL or
// GLEW cannot start.
GlTestContext& acquireGlTestContext(int width = 64, int height = 64);
// Gives the shared window a new size (tests that need a real screen size; put it back after)
// and records the drawable size in the context. True when the drawable has that size.
bool resizeGlTestWindow(int width, int height);
// The shared context as a new device expects it, whatever earlier tests left: no vertex
// attribute arrays enabled, no program or pipeline, the window's framebuffer, vertex array
// and buffer bindings 0, texture unit 0, blending, stencil, scissor, culling and polygon
// offset off with their default functions, depth function and range and line width at their
// defaults, all writes open. Device fixtures call it before
// the device is made.
void resetGlTestState();
// Makes no context current on the calling thread.
void releaseGlTestContext();

} // namespace testsupport
