// Render targets on real OpenGL: the framebuffer cache, first-attach clears, scissor and
// viewport (the count of inverted scissors, also without a device), depth-stencil surfaces,
// keep-object re-creation and read-back.
#include "gfx/capabilities.h"
#include "gfx/device.h"
#include "gfx/executor.h"
#include "gfx/gl.h"
#include "gfx/render_target.h"
#include "gfx/surface.h"
#include "gfx/texture.h"
#include "kot/system/bytes.h"
#include "tests/gfx/device_fixture.h"
#include "tests/support/testing/assert_recorder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using testsupport::TestDevice;

// The surface header is a member of the device texture, so this pointer stays valid only while the
// texture's device object exists.
TextureHeader* surfaceOf(TextureHeader* texture) { return &deviceTextureOf(texture)->surfaceHeader; }

GLint boundFramebuffer() {
    GLint fb = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fb);
    return fb;
}

// Packs the RGBA bytes with red in the top byte and alpha in the low one, so opaque black is
// 0x000000FF.
uint32_t pixelAt(int x, int y) {
    uint8_t p[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; // RGBA
}

float depthAt(int x, int y) {
    // -1 stays if the read writes nothing, so it cannot pass a check against a depth between 0 and
    // 1.
    float v = -1;
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &v);
    return v;
}

class GlTarget : public ::testing::Test {
protected:
    // The capabilities are set before any texture is made, so depth targets get depth textures
    // with combined depth-stencil unless a test changes them first.
    GlTarget() : d(true) {
        d->caps[D3DCAP_DEPTH_TEXTURE] = 1;
        d->caps[D3DCAP_DEPTH24] = 1;
        d->caps[D3DCAP_COMBINED_DEPTH_STENCIL] = 1;
    }
    ~GlTarget() override {
        // Every texture in made is released and the release commands run before the framebuffer is
        // unbound, so the test's GL objects are deleted before the next test.
        for (TextureHeader* t : made) releaseResource(&t->resource);
        d.run();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    TextureHeader* make(uint32_t w, uint32_t h, uint32_t usage, uint32_t format) {
        // run() executes the queued create, so the texture's GL objects exist when make returns.
        TextureHeader* t = createTexture(w, h, 0, 1, usage, format);
        made.push_back(t);
        d.run();
        return t;
    }
    TestDevice d;
    std::vector<TextureHeader*> made;
};

TEST_F(GlTarget, BindingTheSamePairAgainMakesNoCall) {
    TextureHeader* colour = make(32, 16, kUsageColourTarget, 6);
    TextureHeader* depth = make(32, 16, kUsageDepthTarget, 42);
    setRenderTarget(surfaceOf(colour), surfaceOf(depth));
    d.run();
    const GLint fb = boundFramebuffer();
    ASSERT_NE(fb, 0);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_EQ(d->target.width, 32u);
    // sizeWord packs width into the high half and height into the low half: 32 << 16 | 16.
    EXPECT_EQ(d->target.sizeWord, 32u << 16 | 16u);
    EXPECT_EQ(d->cache.viewport[2], 32);
    EXPECT_FLOAT_EQ(d->screenConstant[0], -16.0f);
    EXPECT_FLOAT_EQ(d->screenConstant[3], -1.0f / 8);
    // Unbind behind the device's back: a second binding of the pair must not touch OpenGL.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    setRenderTarget(surfaceOf(colour), surfaceOf(depth));
    d.run();
    EXPECT_EQ(boundFramebuffer(), 0);
    // Still one cache entry and GL left unbound: the device compares with its cached pair and
    // makes no call at all.
    EXPECT_EQ(d->framebufferCache.size(), 1u);
    // Another pair and back: the cached framebuffer is bound again, no new one is made.
    setRenderTarget(surfaceOf(colour), nullptr);
    setRenderTarget(surfaceOf(colour), surfaceOf(depth));
    d.run();
    EXPECT_EQ(boundFramebuffer(), fb);
    // The colour-only binding added a second entry, while the pair reused its first framebuffer.
    EXPECT_EQ(d->framebufferCache.size(), 2u);
}

TEST_F(GlTarget, NewSurfacesAreClearedOnceWhereverTheyAreAttached) {
    TextureHeader* colour = make(16, 16, kUsageColourTarget, 6);
    TextureHeader* depthA = make(16, 16, kUsageDepthTarget, 86);
    TextureHeader* depthB = make(16, 16, kUsageDepthTarget, 86);
    setRenderTarget(surfaceOf(colour), surfaceOf(depthA));
    d.run();
    // The first attachment of new surfaces clears colour to opaque black and depth to 1.0.
    EXPECT_EQ(pixelAt(3, 3), 0x000000FFu); // opaque black
    EXPECT_FLOAT_EQ(depthAt(3, 3), 1.0f);
    // Paint the colour and the depth by hand.
    glClearColor(1, 0, 0, 1);
    glClearDepth(0.25);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The caches are set to what the hand clear left in GL; the device's clear of depthB then has
    // to set depth 1.0 again instead of relying on a cached 1.0.
    d->clearColourCache = 0xFFFF0000u;
    d->clearDepthCache = 0.25f;
    // The colour with a new depth surface: only the depth is cleared.
    setRenderTarget(surfaceOf(colour), surfaceOf(depthB));
    d.run();
    // The colour keeps the hand-painted red: a surface already cleared once is not cleared again.
    EXPECT_EQ(pixelAt(3, 3), 0xFF0000FFu);
    EXPECT_FLOAT_EQ(depthAt(3, 3), 1.0f);
    // Back to the first pair: nothing is cleared.
    setRenderTarget(surfaceOf(colour), surfaceOf(depthA));
    d.run();
    // depthA keeps 0.25: returning to a cached pair clears nothing.
    EXPECT_FLOAT_EQ(depthAt(3, 3), 0.25f);
}

TEST_F(GlTarget, ScissorEqualToTheTargetTurnsTheTestOff) {
    TextureHeader* colour = make(64, 32, kUsageColourTarget, 6);
    setRenderTarget(surfaceOf(colour), nullptr);
    // After the first argument come left 4, top 2, right 20 and bottom 12, counted from the top.
    setScissorRect(1, 4, 2, 20, 12);
    d.run();
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    // y counts from the bottom: 32 - 12.
    EXPECT_EQ(box[0], 4);
    EXPECT_EQ(box[1], 20);
    // Width 20 - 4 = 16, height 12 - 2 = 10.
    EXPECT_EQ(box[2], 16);
    EXPECT_EQ(box[3], 10);
    // A box covering the whole 64 by 32 target disables the test instead of setting the box.
    setScissorRect(1, 0, 0, 64, 32);
    d.run();
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    setScissorRect(1, 4, 2, 20, 12);
    d.run();
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    // A binding turns it off again.
    TextureHeader* other = make(8, 8, kUsageColourTarget, 6);
    // Binding a new target switches scissoring off.
    setRenderTarget(surfaceOf(other), nullptr);
    d.run();
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    // With the first argument 0 the test stays off.
    setScissorRect(0, 0, 0, 0, 0);
    d.run();
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

// A rectangle whose bottom lies above its top (or whose right lies left of its left) clips to
// an empty box: OpenGL refuses a negative size and would keep the box it held before. The
// device counts each one it clamps (an empty rectangle, of size 0, is no inverted one).
TEST_F(GlTarget, AnInvertedScissorClipsEverything) {
    TextureHeader* colour = make(64, 32, kUsageColourTarget, 6);
    setRenderTarget(surfaceOf(colour), nullptr);
    setScissorRect(1, 4, 2, 20, 12);
    d.run();
    // Drains errors left by earlier calls, so the check below sees only those from each rectangle.
    while (glGetError() != GL_NO_ERROR) {
    }
    EXPECT_EQ(invertedScissorCount(d.get()), 0u);
    const struct {
        int32_t left, top, right, bottom;
        bool inverted;
    } rects[] = {{4, 20, 60, 12, true}, {40, 2, 20, 12, true}, {40, 20, 20, 12, true}, {4, 12, 60, 12, false}};
    uint32_t counted = 0;
    for (const auto& r : rects) {
        setScissorRect(1, r.left, r.top, r.right, r.bottom);
        d.run();
        counted += r.inverted ? 1 : 0;
        EXPECT_EQ(invertedScissorCount(d.get()), counted) << r.left << ", " << r.top << " to " << r.right << ", " << r.bottom;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << r.left << ", " << r.top << " to " << r.right << ", " << r.bottom;
        EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
        GLint box[4] = {-1, -1, -1, -1};
        glGetIntegerv(GL_SCISSOR_BOX, box);
        EXPECT_TRUE(box[2] == 0 || box[3] == 0) << "box " << box[2] << " x " << box[3];
        // The target black, then a red clear inside the box paints nothing.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        for (int y = 0; y < 32; y += 3)
            for (int x = 0; x < 64; x += 3) ASSERT_EQ(pixelAt(x, y), 0x000000FFu) << x << ", " << y;
    }
}

// The exit report of a game that ended before its device was made (KRUX_SHADER_CACHE_REPORT
// set): both lines, with nothing counted.
TEST(ExitReport, WithoutADeviceCountsNothing) {
    // A null device reports zero, and both print functions accept null and write their lines to
    // stderr.
    EXPECT_EQ(invertedScissorCount(nullptr), 0u);
    testing::internal::CaptureStderr();
    printShaderCacheCounts(nullptr);
    printInvertedScissorCount(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "krux: shader cache: warm-up compiled 0, linked 0, refused 0; draws generated 0, linked 0\n"
              "krux: device: inverted scissors clamped 0\n");
}

TEST_F(GlTarget, ViewportsOnWindowScaledTargetsAreScaled) {
    d->targetScaleA[0] = 2.0f;
    d->targetScaleA[1] = 1.5f;
    TextureHeader* colour = make(40, 20, kUsageColourTarget | kUsageScaleA, 6);
    // The scale usage registers the texture among the resizable targets.
    EXPECT_EQ(d->resizableTargets.size(), 1u);
    uint32_t w = 0, h = 0;
    scaledTextureSize(d.get(), colour, w, h);
    // 40 × 2.0 = 80 and 20 × 1.5 = 30.
    EXPECT_EQ(w, 80u);
    EXPECT_EQ(h, 30u);
    setRenderTarget(surfaceOf(colour), nullptr);
    d.run();
    EXPECT_EQ(d->cache.viewport[2], 80);
    EXPECT_EQ(d->cache.viewport[3], 30);
    EXPECT_FLOAT_EQ(d->renderTargetScale[2], 1.5f);
    EXPECT_FLOAT_EQ(d->renderTargetScale[3], 2.0f);
    // As the window-size reaction writes it.
    postCommand(d.get(), CmdSetViewport, 10, 4, 20, 10, 0.25f, 0.75f);
    d.run();
    GLint vp[4] = {};
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[0], 20);
    EXPECT_EQ(vp[1], 6);
    EXPECT_EQ(vp[2], 40);
    EXPECT_EQ(vp[3], 15);
    EXPECT_EQ(d->viewportRecord.width, 20);
    EXPECT_FLOAT_EQ(d->cache.depthNear, 0.25f);
    // Scissors scale with the x and y rounded down, the sizes up.
    setScissorRect(1, 1, 1, 4, 4);
    d.run();
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    // x 1 × 2.0 = 2 and width (4 - 1) × 2.0 = 6.
    EXPECT_EQ(box[0], 2);
    EXPECT_EQ(box[1], 24); // (20 - 4) x 1.5
    EXPECT_EQ(box[2], 6);
    EXPECT_EQ(box[3], 5); // 3 x 1.5 = 4.5 up
}

TEST_F(GlTarget, DepthStencilSurfacesWithAndWithoutPackedDepthStencil) {
    // The same checks run with the packed capability on and then off, each pass with fresh
    // textures.
    for (bool packed : {true, false}) {
        d->caps[D3DCAP_COMBINED_DEPTH_STENCIL] = packed ? 1 : 0;
        TextureHeader* colour = make(16, 16, kUsageColourTarget, 6);
        TextureHeader* depth = make(16, 16, kUsageDepthTarget, 42);
        auto* surface = static_cast<DeviceSurface*>(
            deviceObjectOf(d.get(), resourceHandle(&surfaceOf(depth)->resource)));
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->stencilRenderbuffer != 0, !packed);
        EXPECT_EQ(surface->renderbuffer, 0u); // the texture itself holds the depth
        GLint internal = 0;
        // Unit 7 is used so the binding the device caches on its active unit is not disturbed; the
        // active unit is set back from cache.activeTexture afterwards.
        glActiveTexture(GL_TEXTURE7);
        glBindTexture(GL_TEXTURE_2D, deviceTextureOf(depth)->glName);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0 + d->cache.activeTexture);
        // Packed: one texture holds depth and stencil; unpacked: a depth-only texture plus a
        // separate stencil render buffer.
        EXPECT_EQ(internal, packed ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT24);
        setRenderTarget(surfaceOf(colour), surfaceOf(depth));
        d.run();
        GLint type = 0, name = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
        if (packed) {
            EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
            EXPECT_EQ(type, GL_TEXTURE);
            EXPECT_EQ(GLuint(name), deviceTextureOf(depth)->glName);
        } else {
            // Separate depth and stencil images: what a driver without packed depth-stencil
            // takes (Mesa itself refuses the combination as unsupported).
            EXPECT_EQ(type, GL_RENDERBUFFER);
            EXPECT_EQ(GLuint(name), surface->stencilRenderbuffer);
        }
    }
}

TEST_F(GlTarget, KeepObjectReleaseAndRecreationKeepObjectsAndHandles) {
    // Without depth textures a depth target has no storage format: the surface gets a depth
    // render buffer.
    d->caps[D3DCAP_DEPTH_TEXTURE] = 0;
    d->targetScaleA[0] = d->targetScaleA[1] = 1.0f;
    // Scale 1.0 at first, so the depth render buffer starts 32 wide.
    TextureHeader* tex = make(32, 32, kUsageDepthTarget | kUsageScaleA, 44);
    DeviceTexture* t = deviceTextureOf(tex);
    TextureHeader* surface = surfaceOf(tex);
    auto* s = static_cast<DeviceSurface*>(deviceObjectOf(d.get(), resourceHandle(&surface->resource)));
    ASSERT_NE(s->renderbuffer, 0u);
    const uint32_t textureHandle = resourceHandle(&tex->resource);
    const uint32_t surfaceHandle = resourceHandle(&surface->resource);
    setRenderTarget(nullptr, surface);
    d.run();
    EXPECT_EQ(d->framebufferCache.size(), 1u);

    d->targetScaleA[0] = 2.0f;
    // Dropping the device texture with second argument 1 and re-creating it under scale 2.0 keeps
    // the device objects and their handles, while the render buffer is rebuilt at the new size.
    deleteDeviceTexture(tex, 1);
    createDeviceTexture(tex, nullptr, 0, 1, 1, 0, 0);
    d.run();
    EXPECT_EQ(resourceHandle(&tex->resource), textureHandle);
    EXPECT_EQ(resourceHandle(&surface->resource), surfaceHandle);
    EXPECT_EQ(deviceTextureOf(tex), t);
    EXPECT_EQ(deviceObjectOf(d.get(), surfaceHandle), s);
    ASSERT_NE(s->renderbuffer, 0u);
    GLint width = 0;
    glBindRenderbuffer(GL_RENDERBUFFER, s->renderbuffer);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    // 32 × 2.0 = 64.
    EXPECT_EQ(width, 64);
    // The framebuffers of the old attachments are gone.
    EXPECT_EQ(d->framebufferCache.size(), 0u);
}

TEST_F(GlTarget, ReadBackOfTheCurrentTargetForcesAlphaOnlyForArgb) {
    // For each format the pixel memory is zeroed first, so every byte compared comes from the
    // read-back.
    for (uint32_t format : {6u, 58u}) {
        TextureHeader* tex = make(16, 16, 0, format);
        LockedRect rect{};
        lockTexture(tex, 0, &rect);
        std::memset(rect.bits, 0, 16 * rect.pitch);
        unlockTexture(tex);
        setRenderTarget(surfaceOf(tex), nullptr);
        // Clears the current target to ARGB 0x80112233 before reading it back.
        clearTarget(0, nullptr, 0xF0, 0x80112233u, 1.0f);
        readBackTexture(tex);
        d.run();
        const uint8_t* p = deviceTextureOf(tex)->pixels;
        // Format 6 gets bytes blue, green, red with alpha forced to 0xFF; format 58 keeps red,
        // green, blue and the 0x80 alpha. Texels 0, 100 and 255 span the 16 by 16 texture.
        const uint8_t argb[4] = {0x33, 0x22, 0x11, 0xFF};
        const uint8_t rgba[4] = {0x11, 0x22, 0x33, 0x80};
        for (int i : {0, 100, 255})
            EXPECT_EQ(std::memcmp(p + 4 * i, format == 6 ? argb : rgba, 4), 0)
                << format << " texel " << i;
    }
}

TEST_F(GlTarget, ReadBackOfAnotherTextureReadsTheOffscreenTargetAndRestores) {
    TextureHeader* offscreen = make(64, 64, kUsageColourTarget, 6);
    // A texture that is not the current target is read back through this surface.
    d->offscreenColour = surfaceOf(offscreen);
    setRenderTarget(surfaceOf(offscreen), nullptr);
    clearTarget(0, nullptr, 0xF0, 0xFF405060u, 1.0f);
    TextureHeader* current = make(8, 8, kUsageColourTarget, 6);
    setRenderTarget(surfaceOf(current), nullptr);
    // Window-scaled to twice its memory: the read stops at the pixel memory.
    d->targetScaleA[0] = d->targetScaleA[1] = 2.0f;
    TextureHeader* tex = createTexture(16, 16, 0, 1, kUsageScaleA, 18);
    made.push_back(tex);
    d.run();
    // Row stride of the pixel memory, taken from the top byte of size; the read-back writes rows
    // this far apart.
    const uint32_t pitch = ((tex->size >> 24) + 1) * 64;
    readBackTexture(tex);
    d.run();
    // The read switches to the offscreen target and back, leaving the current colour surface as it
    // was.
    EXPECT_EQ(d->currentColour, surfaceOf(current));
    const uint8_t* p = deviceTextureOf(tex)->pixels;
    for (uint32_t y : {0u, 15u})
        for (uint32_t x : {0u, 15u})
            EXPECT_EQ(KOT::loadU32LE(p + y * pitch + 4 * x), 0xFF405060u) << x << "," << y;
    // Only 16 rows are written, although the scaled image is 32 rows high.
    EXPECT_EQ(deviceTextureOf(tex)->pixelBytes, size_t(16) * pitch);
}

TEST_F(GlTarget, ReadBackRefusesTexturesWithoutThirtyTwoBitMemory) {
    testsupport::AssertRecorder recorder;
    TextureHeader* target = make(8, 8, kUsageColourTarget, 6); // no pixel memory
    TextureHeader* narrow = make(8, 8, 0, 5);                  // 16-bit texels
    readBackTexture(target);
    readBackTexture(narrow);
    d.run();
    // Each refused read-back raises one recorded assertion.
    EXPECT_EQ(recorder.count(), 2u);
}

TEST_F(GlTarget, DescriptionsAndDepthParameters) {
    TextureHeader* tex = make(300, 200, 0, 18);
    SurfaceDesc desc{};
    desc.type = 77;
    // Returns 0 and leaves type as the caller set it.
    EXPECT_EQ(getTextureDesc(tex, 0, &desc), 0);
    EXPECT_EQ(desc.format, 18u);
    EXPECT_EQ(desc.type, 77u);
    EXPECT_EQ(desc.usage, 0u);
    EXPECT_EQ(desc.size, tex->size);
    EXPECT_EQ(desc.multisample, 0x11u);
    EXPECT_EQ(desc.width, 300u);
    EXPECT_EQ(desc.height, 200u);

    const uint32_t stamp = d->changeStamp;
    setDepthParameters(0.5f, 4.0f, 0);
    d.run();
    // 4.0 - 0.5 = 3.5, and the depth stamp moves past the earlier change stamp.
    EXPECT_FLOAT_EQ(d->depthParams[2], 3.5f);
    EXPECT_GT(d->depthParamsStamp, stamp);
    // With third argument 5 the near depth 0.1 goes straight to the cached range, and the far
    // value is the expression below: -(0.25 - 4) / 3.5, about 1.071.
    setDepthParameters(0.1f, 2.0f, 5);
    d.run();
    EXPECT_FLOAT_EQ(d->cache.depthNear, 0.1f);
    EXPECT_FLOAT_EQ(d->cache.depthFar, -(0.5f / 2.0f - 4.0f) / 3.5f);
}

TEST(FramebufferCache, BucketsKeepKeysInOrderAndGrow) {
    FramebufferCache cache;
    // A new cache starts with 8 buckets.
    EXPECT_EQ(cache.bucketCount(), 8u);
    // 40 distinct keys force growth to at least 16 buckets.
    for (uint64_t k = 1; k <= 40; ++k) cache.insert(k * 0x9E3779B97F4A7C15ull, uint32_t(k), nullptr, nullptr);
    EXPECT_EQ(cache.size(), 40u);
    EXPECT_GE(cache.bucketCount(), 16u);
    for (uint64_t k = 1; k <= 40; ++k) {
        FramebufferEntry* e = cache.find(k * 0x9E3779B97F4A7C15ull);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->framebuffer, uint32_t(k));
        // Every entry later in a chain holds a larger key.
        for (FramebufferEntry* n = e->next; n; n = n->next) EXPECT_GT(n->key, e->key);
    }
    EXPECT_EQ(cache.find(12345), nullptr);
    // Removing the first key leaves 39 entries and makes it unfindable.
    cache.remove(cache.find(0x9E3779B97F4A7C15ull));
    EXPECT_EQ(cache.size(), 39u);
    EXPECT_EQ(cache.find(0x9E3779B97F4A7C15ull), nullptr);
    // Pair keys: Cantor pairing, different for swapped pairs.
    TextureHeader a{}, b{};
    // The order of colour and depth changes the key.
    EXPECT_NE(framebufferPairKey(&a, &b), framebufferPairKey(&b, &a));
    // A pair of nulls keys to 0.
    EXPECT_EQ(framebufferPairKey(nullptr, nullptr), 0u);
    // With the second argument 7 the bucket index stays below 8.
    EXPECT_LT(framebufferBucket(framebufferPairKey(&a, &b), 7), 8u);
}

} // namespace
