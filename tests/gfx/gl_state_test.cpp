// Render states, the clear and the cache start under real OpenGL, executed on the test thread;
// results are read back from OpenGL.
#include "gfx/command_opcode.h"
#include "gfx/device_core.h"
#include "gfx/executor.h"
#include "gfx/gl.h"
#include "gfx/render_states.h"
#include "tests/gfx/device_fixture.h"
#include "tests/support/command_stream.h"
#include "tests/support/testing/gl_test_context.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>

namespace {

using testsupport::CommandEncoder;
using testsupport::TestDevice;
using testsupport::writeEncoded;

std::array<uint8_t, 4> pixelAt(int x, int y) {
    std::array<uint8_t, 4> p{};
    // Reads from the bound read framebuffer; the bytes come back in R, G, B, A order.
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
}

bool depthWriteOn() {
    GLboolean on = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &on);
    return on == GL_TRUE;
}

std::array<bool, 4> colourMask() {
    GLboolean m[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, m);
    return {m[0] == GL_TRUE, m[1] == GL_TRUE, m[2] == GL_TRUE, m[3] == GL_TRUE};
}

GLint integerOf(GLenum what) {
    GLint v = 0;
    glGetIntegerv(what, &v);
    return v;
}

// Encodes one CmdSetRenderState (state index, then value) into the device ring and executes it at
// once, so every GL effect can be read back on the next line.
void renderState(TestDevice& d, uint32_t state, uint32_t value) {
    writeEncoded(d.ring(), CmdSetRenderState, CommandEncoder().word(state).word(value));
    d.run();
}

void clear(TestDevice& d, uint32_t flags, uint32_t colour, float depth = 1.0f) {
    // No rectangles are passed; in these tests bit 0 of flags clears depth, bit 1 stencil, and
    // 0x10 or 0xF0 colour.
    clearTarget(0, nullptr, flags, colour, depth);
    d.run();
}

// Puts the context back to its own defaults so that every test starts alike.
class GlState : public ::testing::Test {
protected:
    // Runs before each test body, so a TestDevice made there starts from these GL values; tests
    // that need other context state set it before constructing the device.
    void SetUp() override {
        testsupport::acquireGlTestContext();
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDisable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(0.0f, 0.0f);
        glBlendFunc(GL_ONE, GL_ZERO);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClearDepth(1.0);
        glStencilMask(0xFFFFFFFFu);
    }
};

TEST_F(GlState, DepthAndColourWritesOffRightAfterTheStartTakeEffect) {
    TestDevice d(true);
    ASSERT_TRUE(depthWriteOn());
    renderState(d, 64, 0);
    EXPECT_FALSE(depthWriteOn());
    renderState(d, 67, 0);
    EXPECT_EQ(colourMask(), (std::array<bool, 4>{false, false, false, false}));
    renderState(d, 67, 0x00010001); // red and blue
    EXPECT_EQ(colourMask(), (std::array<bool, 4>{true, false, true, false}));
}

TEST_F(GlState, ClearWithDepthWritesOffClearsDepthAndLeavesThemOff) {
    glDepthMask(GL_FALSE); // what the splash leaves behind
    TestDevice d(true);
    renderState(d, 64, 0);
    // Depth writes are off in GL and in the device, yet the depth buffer reads back 0.25, so the
    // clear opens the depth mask for itself and closes it again afterwards.
    clear(d, 0x01, 0, 0.25f);
    float depth = 0.0f;
    glReadPixels(1, 1, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_NEAR(depth, 0.25f, 1e-3f);
    EXPECT_FALSE(depthWriteOn());
}

TEST_F(GlState, ClearColourReadsBack) {
    TestDevice d(true);
    // The colour word is ARGB: 0xFF336699 reads back as red 0x33, green 0x66, blue 0x99, alpha
    // 0xFF, and is kept in clearColourCache so a later clear with the same word can skip
    // glClearColor.
    clear(d, 0xF0, 0xFF336699u);
    EXPECT_EQ(pixelAt(3, 3), (std::array<uint8_t, 4>{0x33, 0x66, 0x99, 0xFF}));
    EXPECT_EQ(d->clearColourCache, 0xFF336699u);
}

TEST_F(GlState, FirstClearWithTheStartColourDoesNotSetTheClearColour) {
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    TestDevice d(true);
    // The start records these clear values without passing them to GL; the red set before the
    // device survives in the context.
    EXPECT_EQ(d->clearColourCache, 0x02020202u);
    EXPECT_EQ(d->clearDepthCache, 0.44f);
    EXPECT_EQ(d->clearStencilCache, 2u);
    // Equal to the cached colour, so no glClearColor call is made and the clear paints the
    // context's red.
    clear(d, 0xF0, 0x02020202u);
    GLfloat value[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, value);
    EXPECT_EQ(value[0], 1.0f);
    EXPECT_EQ(value[1], 0.0f);
    EXPECT_EQ(pixelAt(0, 0), (std::array<uint8_t, 4>{255, 0, 0, 255}));
}

TEST_F(GlState, ColourOnlyClearWithTheMaskClosedClearsAllChannelsAndLeavesItClosed) {
    TestDevice d(true);
    clear(d, 0xF0, 0xFF000000u);
    renderState(d, 67, 0);
    // Colour bit only; the closed mask is opened for the clear, since 0xFF8040 reaches every
    // channel, and closed again, leaving colourWriteKey at 0.
    clear(d, 0x10, 0xFFFF8040u);
    EXPECT_EQ(pixelAt(5, 5), (std::array<uint8_t, 4>{0xFF, 0x80, 0x40, 0xFF}));
    EXPECT_EQ(colourMask(), (std::array<bool, 4>{false, false, false, false}));
    EXPECT_EQ(d->cache.colourWriteKey, 0u);
}

TEST_F(GlState, ClearWithFlagsZeroDoesNothing) {
    TestDevice d(true);
    clear(d, 0xF0, 0xFF102030u);
    // Flags 0 draws nothing and leaves the cached colour untouched as well.
    clear(d, 0, 0xFFFFFFFFu);
    EXPECT_EQ(pixelAt(2, 2), (std::array<uint8_t, 4>{0x10, 0x20, 0x30, 0xFF}));
    EXPECT_EQ(d->clearColourCache, 0xFF102030u);
}

TEST_F(GlState, TiledGpuJoinsFlagBits8To15) {
    TestDevice d(true);
    clear(d, 0xF0, 0xFF000000u);
    clear(d, 0xF000, 0xFF00FF00u); // colour bits one byte up: ignored
    EXPECT_EQ(pixelAt(1, 1), (std::array<uint8_t, 4>{0, 0, 0, 0xFF}));
    // With tiledGpu set, bits 8 to 15 are joined into the low flags, so 0xF000 works as 0xF0 and
    // the ARGB word 0xFF00FF00 paints green.
    d->tiledGpu = 1;
    clear(d, 0xF000, 0xFF00FF00u);
    EXPECT_EQ(pixelAt(1, 1), (std::array<uint8_t, 4>{0, 0xFF, 0, 0xFF}));
}

TEST_F(GlState, StencilClearOpensTheWriteMaskAndPutsItBack) {
    TestDevice d(true);
    renderState(d, 73, 0x0F);
    // State 73 left the stencil write mask at 0x0F; after the stencil clear the mask reads back as
    // 0x0F again and the clear value 0 is cached.
    clear(d, 0x02, 0, 1.0f);
    EXPECT_EQ(integerOf(GL_STENCIL_WRITEMASK), 0x0F);
    EXPECT_EQ(integerOf(GL_STENCIL_CLEAR_VALUE), 0);
    EXPECT_EQ(d->clearStencilCache, 0u);
}

TEST_F(GlState, CullModeFrontThenOffKeepsTheCachedFace) {
    TestDevice d(true);
    renderState(d, 147, 0x901);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(integerOf(GL_CULL_FACE_MODE), GL_FRONT);
    // Value 0 disables culling only; the cached face and GL's mode stay GL_FRONT, so re-enabling
    // with 0x900 has to set GL_BACK rather than rely on the face left in place.
    renderState(d, 147, 0);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(d->cache.cullFace, uint32_t(GL_FRONT));
    EXPECT_EQ(integerOf(GL_CULL_FACE_MODE), GL_FRONT);
    renderState(d, 147, 0x900);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(integerOf(GL_CULL_FACE_MODE), GL_BACK);
}

TEST_F(GlState, DepthBiasSixteenGivesUnitsMinus256) {
    TestDevice d(true);
    // Polygon offset is enabled at once and the converted units, -256 for 16, go into shadow slot
    // 149 as float bits; the units are read from GL only after flushDeferredStates.
    renderState(d, 149, 16);
    EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    EXPECT_EQ(d->renderStateShadow[149], std::bit_cast<uint32_t>(-256.0f));
    flushDeferredStates(d.get());
    GLfloat units = 0.0f;
    glGetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
    EXPECT_EQ(units, -256.0f);
    renderState(d, 149, 0);
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
}

TEST_F(GlState, BlendFactorSetTwiceIsAppliedOnceAtTheNextFlushAndNotAgain) {
    TestDevice d(true);
    // Clears whatever dirty bits the start left, so the dirty word below shows only the blend
    // factor.
    flushDeferredStates(d.get()); // whatever the start left pending
    renderState(d, 62, GL_SRC_ALPHA);
    renderState(d, 62, GL_SRC_ALPHA);
    // Two writes of the same factor leave a single dirty bit, 0x01.
    EXPECT_EQ(d->deferred.dirty, 0x01u);
    EXPECT_EQ(integerOf(GL_BLEND_SRC_RGB), GL_ONE); // deferred until the flush
    flushDeferredStates(d.get());
    EXPECT_EQ(integerOf(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(d->deferred.dirty, 0u);
    // GL is changed without the device knowing; the second flush finds nothing dirty and makes no
    // call, so GL_ZERO stays.
    glBlendFunc(GL_ZERO, GL_ZERO); // behind the cache's back
    flushDeferredStates(d.get());
    EXPECT_EQ(integerOf(GL_BLEND_SRC_RGB), GL_ZERO); // no call at the second flush
}

TEST_F(GlState, SeparateAlphaBlendUsesTheSeparateCalls) {
    TestDevice d(true);
    // State 166 set to 1 makes the flush use the separate RGB and alpha calls; 62 and 63 give the
    // RGB factors, 168 and 169 the alpha ones, 74 and 167 the two equations.
    renderState(d, 166, 1);
    renderState(d, 62, GL_SRC_ALPHA);
    renderState(d, 63, GL_ONE_MINUS_SRC_ALPHA);
    renderState(d, 168, GL_ONE);
    renderState(d, 169, 0x1234); // not a blend factor: becomes GL_ZERO
    renderState(d, 74, 0xF005);  // the console's subtract
    renderState(d, 167, 0x8008);
    flushDeferredStates(d.get());
    EXPECT_EQ(integerOf(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(integerOf(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(integerOf(GL_BLEND_SRC_ALPHA), GL_ONE);
    EXPECT_EQ(integerOf(GL_BLEND_DST_ALPHA), GL_ZERO);
    EXPECT_EQ(integerOf(GL_BLEND_EQUATION_RGB), GL_FUNC_SUBTRACT);
    EXPECT_EQ(integerOf(GL_BLEND_EQUATION_ALPHA), GL_MAX);
}

TEST_F(GlState, StencilGroupsAreValidatedAtTheFlush) {
    TestDevice d(true);
    renderState(d, 70, 0x203);
    renderState(d, 71, 5);
    renderState(d, 72, 0xF0);
    renderState(d, 145, 0x1E01);
    renderState(d, 68, 0x8507);
    renderState(d, 69, 0x9999);
    // The flush maps each stencil value: 0x203 reads back as GL_LEQUAL, 0x1E01 as GL_REPLACE,
    // 0x8507 as GL_INCR_WRAP, and the unknown 0x9999 falls back to GL_ZERO.
    flushDeferredStates(d.get());
    EXPECT_EQ(integerOf(GL_STENCIL_FUNC), GL_LEQUAL);
    // The reference reads back clamped to the stencil bits, which the window may lack.
    EXPECT_EQ(integerOf(GL_STENCIL_VALUE_MASK), 0xF0);
    EXPECT_EQ(integerOf(GL_STENCIL_FAIL), GL_REPLACE);
    EXPECT_EQ(integerOf(GL_STENCIL_PASS_DEPTH_FAIL), GL_INCR_WRAP);
    EXPECT_EQ(integerOf(GL_STENCIL_PASS_DEPTH_PASS), GL_ZERO);
}

TEST_F(GlState, DepthFunctionBlendColourAndCapsApply) {
    TestDevice d(true);
    // Applied without a flush: 0x206 reads back as GL_GEQUAL.
    renderState(d, 57, 0x206);
    EXPECT_EQ(integerOf(GL_DEPTH_FUNC), GL_GEQUAL);
    // ARGB blend colour: alpha 0x80 gives 128/255 and red 0xFF gives 1.0.
    renderState(d, 75, 0x80FF0000u);
    GLfloat colour[4] = {};
    glGetFloatv(GL_BLEND_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 1.0f);
    EXPECT_NEAR(colour[3], 128.0f / 255.0f, 1e-6f);
    // States 59, 143 and 144 switch blending on, the depth test off and the stencil test on.
    renderState(d, 59, 1);
    renderState(d, 143, 0);
    renderState(d, 144, 1);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
}

TEST_F(GlState, LineWidthFollowsTheWindowTargetScale) {
    TestDevice d(true);
    // Makes the window the current target, which is scaled by targetScaleB.
    setupWindowSurfaces(d.get());
    d->targetScaleB[0] = 2.0f;
    d->targetScaleB[1] = 1.5f;
    // 1.5 times the x scale 2.0 gives 3.0; the y scale 1.5 would have given 2.25.
    renderState(d, 157, std::bit_cast<uint32_t>(1.5f));
    GLfloat width = 0.0f;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 3.0f);
}

TEST_F(GlState, StampsFollowPixelAndFogStates) {
    TestDevice d(true);
    // changeStamp counts each change that bumps a stamp, and the bumped stamp takes the new count:
    // s0 + 1 for the pixel state, s0 + 2 for fog.
    const uint32_t s0 = d->changeStamp;
    renderState(d, 10, 1); // below 57: pixel-shader state
    EXPECT_EQ(d->pixelStateStamp, s0 + 1);
    renderState(d, 94, 7);
    EXPECT_EQ(d->fogStamp, s0 + 2);
    renderState(d, 94, 7); // unchanged: no stamp
    EXPECT_EQ(d->changeStamp, s0 + 2);
    renderState(d, 58, 0x204);
    EXPECT_EQ(d->changeStamp, s0 + 3);
    // State 120 is kept in the shadow but bumps no stamp.
    renderState(d, 120, 4); // only stored
    EXPECT_EQ(d->changeStamp, s0 + 3);
    EXPECT_EQ(d->renderStateShadow[120], 4u);
}

TEST_F(GlState, StartLeavesDefaultsInTheShadowAndOpenGL) {
    TestDevice d(true);
    // Shadow defaults are also applied to GL: the shadow's 0x203 reads back as GL_LEQUAL.
    EXPECT_EQ(d->renderStateShadow[57], 0x203u);
    EXPECT_EQ(integerOf(GL_DEPTH_FUNC), GL_LEQUAL); // as the shadow says, not OpenGL's own "less"
    EXPECT_EQ(d->renderStateShadow[70], 0x207u);
    EXPECT_EQ(d->renderStateShadow[96], std::bit_cast<uint32_t>(1.0f));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(depthWriteOn());
    // Per-stage defaults differ: stages 0 and 1 hold different values in slot 12.
    EXPECT_EQ(d->stages[0].states[12], 2u);
    EXPECT_EQ(d->stages[1].states[12], 1u);
    EXPECT_EQ(d->stages[3].states[18], 2u);
    EXPECT_EQ(d->deferred.blendEquation, uint32_t(GL_FUNC_ADD));
    // The start leaves the window colour surface current and no program bound.
    EXPECT_EQ(d->currentColour, &d->windowColourSurface);
    EXPECT_EQ(integerOf(GL_CURRENT_PROGRAM), 0);
}

} // namespace
