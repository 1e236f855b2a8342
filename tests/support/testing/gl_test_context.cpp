/*
 * Keeps one hidden SDL window and OpenGL context in a function-local static. The first acquire
 * creates them, so only that call's width and height count; later calls just make the context
 * current again. resizeGlTestWindow and resetGlTestState work on that same context, and
 * releaseGlTestContext only detaches whatever context is current on the thread.
 */
#include "tests/support/testing/gl_test_context.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

namespace testsupport {

GlTestContext& acquireGlTestContext(int width, int height) {
    // The window stays null when SDL_Init or window creation fails, so the next acquire tries
    // again.
    static GlTestContext ctx;
    if (!ctx.window) {
        // Let ctest's time-out end a hung test: SDL would turn SIGTERM into a quit event.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            ADD_FAILURE() << "SDL video: " << SDL_GetError();
            return ctx;
        }
        ctx.window = SDL_CreateWindow("krux test", 0, 0, width, height,
                                      SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!ctx.window) {
            ADD_FAILURE() << "SDL window: " << SDL_GetError();
            return ctx;
        }
        ctx.context = SDL_GL_CreateContext(ctx.window);
        if (!ctx.context) {
            ADD_FAILURE() << "OpenGL context: " << SDL_GetError();
            return ctx;
        }
        // The drawable size is read back because it can differ from the window size asked for, for
        // example under display scaling.
        SDL_GL_GetDrawableSize(ctx.window, &ctx.width, &ctx.height);
        // The context must be current before glewInit loads the function pointers.
        SDL_GL_MakeCurrent(ctx.window, ctx.context);
        GLenum glew = glewInit();
        if (glew != GLEW_OK && glew != 4 /* no GLX display: EGL context, still loaded */)
            ADD_FAILURE() << "GLEW: " << glewGetErrorString(glew);
        return ctx;
    }
    SDL_GL_MakeCurrent(ctx.window, ctx.context);
    return ctx;
}

bool resizeGlTestWindow(int width, int height) {
    GlTestContext& ctx = acquireGlTestContext();
    if (!ctx.window) return false;
    SDL_SetWindowSize(ctx.window, width, height);
    SDL_GL_GetDrawableSize(ctx.window, &ctx.width, &ctx.height);
    // False when the drawable came out at another size, for example 1600 x 1200 after asking for
    // 800 x 600.
    return ctx.width == width && ctx.height == height;
}

void releaseGlTestContext() {
    SDL_Window* current = SDL_GL_GetCurrentWindow();
    if (current) SDL_GL_MakeCurrent(current, nullptr);
}

void resetGlTestState() {
    GLint attributes = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes);
    glBindVertexArray(0);
    // Goes over every attribute slot the driver reports, and also resets each divisor to 0, so
    // instanced setups from an earlier test cannot leak into the next one.
    for (GLint i = 0; i < attributes; ++i) {
        glDisableVertexAttribArray(GLuint(i));
        glVertexAttribDivisor(GLuint(i), 0);
    }
    glUseProgram(0);
    glBindProgramPipeline(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glActiveTexture(GL_TEXTURE0);
    for (GLenum cap : {GL_BLEND, GL_STENCIL_TEST, GL_SCISSOR_TEST, GL_CULL_FACE, GL_POLYGON_OFFSET_FILL,
                       GL_ALPHA_TEST})
        glDisable(cap);
    // An all-ones mask with GL_ALWAYS and GL_KEEP gives the default stencil behaviour, even when a
    // later test enables the stencil test.
    glStencilFunc(GL_ALWAYS, 0, 0xFFFFFFFFu);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilMask(0xFFFFFFFFu);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBlendFunc(GL_ONE, GL_ZERO);
    glBlendEquation(GL_FUNC_ADD);
    glBlendColor(0, 0, 0, 0);
    glDepthFunc(GL_LESS);
    glDepthRange(0.0, 1.0);
    glLineWidth(1.0f);
}

} // namespace testsupport
