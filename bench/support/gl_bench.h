#pragma once
// Shared by the OpenGL benchmarks: one hidden window with its OpenGL context for the program,
// and the bare OpenGL work (glDrawArrays loop, a waited-for glCompileShader) our costs are
// compared with.
#include "bench/engine/bench_timing.h"
#include "port/gl/glsl_compile.h"
#include "port/thread/main_thread.h"

#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

namespace benchsupport {

// Makes the context current on this thread; false when there is no display or GL.
inline bool openHiddenGlWindow(const char* title) {
    if (!MainThread::s_pInstance) createMainThread();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    SDL_Window* window =
        SDL_CreateWindow(title, 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) return false;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) return false;
    SDL_GL_MakeCurrent(window, context);
    const GLenum glew = glewInit();
    return glew == GLEW_OK || glew == 4; // EGL: entry points loaded all the same
}

// The window opened on the first call, kept for the whole program.
inline bool hiddenGlWindowOnce() {
    static const bool ready = openHiddenGlWindow("krux bench");
    return ready;
}

// Seconds glCompileShader takes on text, waiting for the compile to finish.
inline double glCompileSeconds(const char* text, GLenum type) {
    return benchSeconds([&] {
        ShaderSource source;
        source.text = text;
        source.length = -int32_t(std::strlen(text));
        GLuint shader = compileShaderSource(source, type);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok); // waits for the compile
        benchmark::DoNotOptimize(ok);
        glDeleteShader(shader);
    });
}

// glDrawArrays of one triangle per iteration, finished every flushEvery draws.
inline void bareDrawArrays(benchmark::State& state, bool ready, int flushEvery) {
    if (!ready) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        glDrawArrays(GL_TRIANGLES, 0, 3);
        if (++n % flushEvery == 0) glFinish();
    }
    glFinish();
}

} // namespace benchsupport
