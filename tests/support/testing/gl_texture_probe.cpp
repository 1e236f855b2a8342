/*
 * Reads back what sampling a 2D texture level gives. sampleTexture draws the level as a
 * full-viewport quad into a scratch RGBA8 framebuffer with fixed-function OpenGL, then reads it
 * with glReadPixels. textureLevelSize queries the level's size through texture unit 7 and restores
 * that unit's binding and the active unit. sampleTexture uses that size for its target, saves
 * state through queried integers and glPushAttrib, draws and reads, then restores the state.
 */
#include "tests/support/testing/gl_texture_probe.h"

#include <GL/glew.h>

namespace testsupport {

void textureLevelSize(uint32_t name, uint32_t level, uint32_t& width, uint32_t& height) {
    GLint active = 0, bound = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    // Unit 7 is borrowed so the binding on the caller's active unit is left untouched; unit 7's
    // old binding is put back below.
    glActiveTexture(GL_TEXTURE7);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, name);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, GLint(level), GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, GLint(level), GL_TEXTURE_HEIGHT, &h);
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
    glActiveTexture(GLenum(active));
    width = uint32_t(w);
    height = uint32_t(h);
}

SampledImage sampleTexture(uint32_t name, uint32_t level) {
    SampledImage out;
    textureLevelSize(name, level, out.width, out.height);
    // A zero size means the level holds no image; the empty result returns before any state is
    // saved or changed.
    if (!out.width || !out.height) return out;

    GLint framebuffer = 0, program = 0, active = 0, viewport[4] = {}, arrayBuffer = 0,
          vertexArray = 0, unpack = 0, pack = 0, pipeline = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_PROGRAM_PIPELINE_BINDING, &pipeline);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
    // glPushAttrib covers enables, masks, blend and stencil state, but not object bindings such as
    // the framebuffer, program, pipeline or vertex array. Those are saved in the integers above.
    glPushAttrib(GL_ALL_ATTRIB_BITS);

    GLuint target = 0, fbo = 0;
    glGenTextures(1, &target);
    glActiveTexture(GL_TEXTURE7);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(out.width), GLsizei(out.height), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);

    // A bound pipeline object would draw instead of the fixed-function path.
    glUseProgram(0);
    glBindProgramPipeline(0);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glViewport(0, 0, GLsizei(out.width), GLsizei(out.height));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();

    glActiveTexture(GL_TEXTURE0);
    GLint bound0 = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound0);
    glBindTexture(GL_TEXTURE_2D, name);
    // Base and max level are both set to `level`, so the nearest-mipmap filter reads only that
    // level and a texture without a full mip chain is still complete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, GLint(level));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(level));
    // With comparison off, a depth texture returns its stored values and not comparison results.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // For formats without alpha, GL_REPLACE keeps the fragment's alpha, so luminance textures read
    // back with alpha 255.
    glColor4f(0, 0, 0, 1);
    // Texture row 0 lands on framebuffer row 0, which glReadPixels returns first.
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0); glVertex2f(-1, -1);
    glTexCoord2f(1, 0); glVertex2f(1, -1);
    glTexCoord2f(1, 1); glVertex2f(1, 1);
    glTexCoord2f(0, 1); glVertex2f(-1, 1);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    // These are the OpenGL defaults, not the values the texture held before the call.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 1000);
    glBindTexture(GL_TEXTURE_2D, GLuint(bound0));

    // Four bytes a texel, so a 64 x 32 level needs 8192 bytes. A pack alignment of 1 keeps the
    // rows tight whatever the width.
    out.rgba.resize(size_t(out.width) * out.height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, GLsizei(out.width), GLsizei(out.height), GL_RGBA, GL_UNSIGNED_BYTE,
                 out.rgba.data());

    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    // This also restores the matrix mode, which is part of the transform attributes pushed above.
    glPopAttrib();
    // The caller's framebuffer is bound again before the scratch one is deleted.
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &target);
    glUseProgram(GLuint(program));
    glBindProgramPipeline(GLuint(pipeline));
    glBindVertexArray(GLuint(vertexArray));
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(arrayBuffer));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glPixelStorei(GL_PACK_ALIGNMENT, pack);
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpack);
    glActiveTexture(GLenum(active));
    return out;
}

} // namespace testsupport
