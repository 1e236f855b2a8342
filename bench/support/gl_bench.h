#pragma once
// Shared by the OpenGL benchmarks: one hidden window with its OpenGL context for the program,
// and the bare OpenGL work (glDrawArrays loop, a waited-for glCompileShader) our costs are
// compared with.
#include "bench/support/bench_timing.h"
#include "gfx/shader/shader_text.h"
#include "port/gl/glsl_compile.h"
#include "port/thread/main_thread.h"

#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace benchsupport {

// Mesa's shader cache turns a repeated glCompileShader into a look-up; the compile reference
// is the driver's compile. Read when the first context of the process is made: every bench
// window calls this before it (a caller's own setting stays).
inline void turnOffDriverShaderCache() {
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    setenv("MESA_GLSL_CACHE_DISABLE", "true", 0);
}

// Makes the context current on this thread; false when there is no display or GL.
inline bool openHiddenGlWindow(const char* title) {
    if (!MainThread::s_pInstance) createMainThread();
    turnOffDriverShaderCache();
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

// False after marking the benchmark skipped when there is no OpenGL context.
inline bool readyOrSkip(benchmark::State& state, bool ready) {
    if (!ready) state.SkipWithError("no OpenGL context");
    return ready;
}

// The window opened on the first call and kept for the whole program, or the benchmark
// skipped without it.
inline bool hiddenGlWindowOrSkip(benchmark::State& state) {
    static const bool ready = openHiddenGlWindow("krux bench");
    return readyOrSkip(state, ready);
}

// Seconds glCompileShader takes on text, waiting for the compile to finish; `compiled` (when
// given) is cleared when the text did not compile.
inline double glCompileSeconds(const char* text, GLenum type, bool* compiled = nullptr) {
    return benchSeconds([&] {
        ShaderSource source;
        source.text = text;
        source.length = -int32_t(std::strlen(text));
        GLuint shader = compileShaderSource(source, type);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok); // waits for the compile
        benchmark::DoNotOptimize(ok);
        if (!ok && compiled) *compiled = false;
        glDeleteShader(shader);
    });
}

// Each iteration times makeText (it returns a heap text, freeShaderText) against a waited-for
// glCompileShader of that text; reports text_us, glCompileShader_us and text_vs_glCompileShader
// with its goal. A text that does not compile skips the benchmark: a failed compile is no
// reference.
template <class MakeText>
void textVsGlCompile(benchmark::State& state, GLenum type, double goal, MakeText&& makeText) {
    double text = 0, compile = 0;
    bool compiled = true;
    for (auto _ : state) {
        char* made = nullptr;
        text += benchSeconds([&] { made = makeText(); });
        compile += glCompileSeconds(made, type, &compiled);
        freeShaderText(made);
    }
    if (!compiled) {
        state.SkipWithError("the text did not compile");
        return;
    }
    reportRatio(state, double(state.iterations()), PerUnit::Microseconds, "text", text,
                "glCompileShader", compile, goal);
}

// Seconds for `draws` glDrawArrays of one triangle with whatever is bound, finished by glFinish:
// the reference a batch of our draws is timed against in the same run.
inline double bareDrawArraysSeconds(int draws) {
    return benchSeconds([&] {
        for (int i = 0; i < draws; ++i) glDrawArrays(GL_TRIANGLES, 0, 3);
        glFinish();
    });
}

// Per iteration, `draws` calls of ours (finished by glFinish) against as many bare
// glDrawArrays; reports <ours>_ns and glDrawArrays_ns per draw and <ours>_vs_glDrawArrays with
// its goal.
template <class Draw>
void drawsVsDrawArrays(benchmark::State& state, const char* ours, double goal, int draws,
                       Draw&& draw) {
    double oursTime = 0, bare = 0;
    for (auto _ : state) {
        oursTime += benchSeconds([&] {
            for (int i = 0; i < draws; ++i) draw();
            glFinish();
        });
        bare += bareDrawArraysSeconds(draws);
    }
    reportRatio(state, double(state.iterations()) * draws, PerUnit::Nanoseconds, ours, oursTime,
                "glDrawArrays", bare, goal);
}

} // namespace benchsupport
