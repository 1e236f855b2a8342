// Textures on real OpenGL, executed on the test thread: uploads of every format sampled back,
// creation pitches, cancelled uploads, palettes, sampler state and mip chains.
#include "gfx/capabilities.h"
#include "gfx/command_opcode.h"
#include "gfx/executor.h"
#include "gfx/gl.h"
#include "gfx/device.h"
#include "gfx/texture.h"
#include "gfx/texture_format.h"
#include "port/mem/heap.h"
#include "tests/gfx/device_fixture.h"
#include "tests/support/testing/assert_recorder.h"
#include "tests/support/testing/gl_texture_probe.h"
#include "tests/support/texel_builder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>

namespace {

using testsupport::RgbaImage;
using testsupport::TestDevice;

// Collects every name from 1 to 2047 that OpenGL reports as a texture, so two calls can be
// compared to show whether any texture was made in between; a name at or above 2048 is not seen.
std::set<GLuint> liveTextureNames() {
    std::set<GLuint> names;
    for (GLuint n = 1; n < 2048; ++n)
        if (glIsTexture(n)) names.insert(n);
    return names;
}

// Writes console memory into a texture through lock and unlock, and runs the ring.
void fill(TestDevice& d, TextureHeader* tex, const std::vector<uint8_t>& memory) {
    // Locks level 0, copies the bytes in and unlocks, which queues the upload; running the ring
    // then executes it. An ASSERT failing here returns early with the texture still locked, and
    // memory longer than the object's pixel bytes stops the test before it can write past them.
    LockedRect rect{};
    lockTexture(tex, 0, &rect);
    ASSERT_NE(rect.bits, nullptr);
    ASSERT_LE(memory.size(), deviceTextureOf(tex)->pixelBytes);
    std::memcpy(rect.bits, memory.data(), memory.size());
    unlockTexture(tex);
    d.run();
}

// Reads the level back through the probe from the texture's OpenGL name. The probe binds textures
// itself, so the device cache is told to forget its texture bindings rather than keep trusting
// what it last bound.
testsupport::SampledImage sampled(TestDevice& d, TextureHeader* tex, uint32_t level = 0) {
    testsupport::SampledImage s = testsupport::sampleTexture(deviceTextureOf(tex)->glName, level);
    forgetTextureBindings(d->cache);
    return s;
}

// Releases a texture and runs the ring, so the device objects and the header go.
void release(TestDevice& d, TextureHeader* tex) {
    // Releasing only queues the device work; the run is what deletes the OpenGL texture and frees
    // the header.
    releaseResource(&tex->resource);
    d.run();
}

// Narrow fields (5 and 6 bits) widen by bit replication in Mesa and by rounding in the
// builder's model: they may differ by one.
bool narrowFields(uint32_t format) {
    // Formats listed here are compared with a tolerance of 1 per byte; every other format must
    // match exactly.
    return format == 5 || format == 17 || format == 82 || format == 81 || format == 209 ||
           format == 210;
}

::testing::AssertionResult samePixels(const std::vector<uint8_t>& seen,
                                      const std::vector<uint8_t>& expected, int tolerance) {
    // A size mismatch fails before any byte is compared. Otherwise the first byte off by more than
    // the tolerance is reported with its texel and channel: byte 13 is texel 3, channel 1.
    if (seen.size() != expected.size())
        return ::testing::AssertionFailure() << "sizes " << seen.size() << " and " << expected.size();
    for (size_t i = 0; i < seen.size(); ++i)
        if (std::abs(int(seen[i]) - int(expected[i])) > tolerance)
            return ::testing::AssertionFailure()
                   << "byte " << i << " (texel " << i / 4 << " channel " << i % 4 << "): "
                   << int(seen[i]) << " vs " << int(expected[i]);
    return ::testing::AssertionSuccess();
}

// One upload case: a format and the level-0 size it is created at.
struct FormatCase {
    uint32_t format;
    uint32_t width, height;
};

// Covers small, odd and one-texel sizes (5 x 3, 1 x 1, 100 x 1) as well as ordinary ones. Each
// case seeds its pattern with format * 7, so different formats get different pictures. The texture
// is created with one level and released before the next case starts.
TEST(GlTexture, EveryUploadableFormatSamplesAsTheBuilderImage) {
    TestDevice d(true);
    const FormatCase cases[] = {
        {0, 16, 8},   {19, 16, 8},  {1, 8, 8},    {27, 8, 8},   {4, 16, 4},   {29, 16, 4},
        {5, 8, 16},   {17, 8, 16},  {82, 8, 8},   {6, 32, 16},  {18, 20, 6},  {7, 8, 8},
        {30, 8, 8},   {22, 8, 8},   {32, 8, 8},   {26, 8, 8},   {41, 8, 8},   {25, 4, 4},
        {31, 5, 3},   {58, 16, 16}, {63, 16, 16}, {59, 8, 8},   {64, 8, 8},   {80, 8, 8},
        {208, 12, 4}, {81, 8, 8},   {129, 8, 4},  {6, 1, 1},    {19, 1, 1},   {18, 100, 1},
    };
    for (const FormatCase& c : cases) {
        const RgbaImage img = testsupport::patternImage(c.width, c.height, true, c.format * 7);
        TextureHeader* tex = createTexture(c.width, c.height, 0, 1, 0, c.format);
        ASSERT_NE(tex, nullptr);
        // The create has to run before the upload, or the fill would have no OpenGL texture to
        // write.
        d.run();
        LockedRect rect{};
        lockTexture(tex, 0, &rect);
        // Only linear formats are encoded at the device's lock pitch. Every other format passes 0
        // and is encoded in the builder's own layout.
        const uint32_t pitch = isLinearFormat(c.format) ? rect.pitch : 0;
        fill(d, tex, testsupport::encodeLevel(img, c.format, pitch));
        const testsupport::SampledImage seen = sampled(d, tex);
        ASSERT_EQ(seen.width, c.width) << c.format;
        // Compares against the builder's model of what this format samples as, not against the
        // source pattern, because lossy formats lose bits on the way in.
        EXPECT_TRUE(samePixels(seen.rgba, testsupport::expectedSample(img, c.format).rgba,
                               narrowFields(c.format) ? 1 : 0))
            << "format " << c.format << " " << c.width << "x" << c.height;
        release(d, tex);
    }
}

// Every case runs twice: once with the S3TC capability on, where the level must be stored
// compressed and sample exactly as the source image, and once with it off, where the blocks are
// decoded into the case's sixteenBit format and compared with that format's model at tolerance 1.
TEST(GlTexture, DxtUploadsCompressedWithS3tcAndDecodedWithout) {
    TestDevice d(true);
    struct Case {
        uint32_t format;
        bool transparent;
        uint32_t sixteenBit; // the software path's form
    } cases[] = {{12, false, 82}, {12, true, 81}, {14, false, 80}, {15, false, 80}};
    for (bool s3tc : {true, false}) {
        // The capability is flipped on the live device between passes, so each texture created
        // afterwards takes the path the new value selects.
        d->caps[D3DCAP_S3TC] = s3tc ? 1 : 0;
        for (const Case& c : cases) {
            const RgbaImage img = testsupport::dxtExactImage(16, 8, c.format, c.transparent, 3);
            TextureHeader* tex = createTexture(16, 8, 0, 1, 0, c.format);
            d.run();
            fill(d, tex, testsupport::encodeDxt(img, c.format));
            GLint compressed = 0;
            // The upload leaves the texture bound on kUploadUnit, which is where the compression
            // flag is read. The active unit is then set back to the cache's value so the cache's
            // view stays true.
            glActiveTexture(GL_TEXTURE0 + kUploadUnit);
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
            glActiveTexture(GL_TEXTURE0 + d->cache.activeTexture);
            EXPECT_EQ(compressed != 0, s3tc) << c.format;
            const testsupport::SampledImage seen = sampled(d, tex);
            const RgbaImage expected = s3tc ? img : testsupport::expectedSample(img, c.sixteenBit);
            EXPECT_TRUE(samePixels(seen.rgba, expected.rgba, s3tc ? 0 : 1))
                << "format " << c.format << " s3tc " << s3tc;
            release(d, tex);
        }
    }
}

// Formats 209 and 210 get no level-0 image (width 0) even after a fill. Format 208 serves as the
// control and is given its 8-wide image.
TEST(GlTexture, FormatsOutsideTheUploadTableMakeNoImage) {
    TestDevice d(true);
    for (uint32_t format : {208u, 209u, 210u}) {
        TextureHeader* tex = createTexture(8, 8, 0, 1, 0, format);
        d.run();
        fill(d, tex, std::vector<uint8_t>(8 * 64, 0x5A));
        uint32_t w = 0, h = 0;
        testsupport::textureLevelSize(deviceTextureOf(tex)->glName, 0, w, h);
        EXPECT_EQ(w, format == 208 ? 8u : 0u) << format;
        release(d, tex);
    }
}

// Locking works before the ring has run: the pitch comes from the header alone. For format 12 the
// test checks creationPitch instead of the lock pitch; at width 256 it must be 128.
TEST(GlTexture, CreationPitches) {
    TestDevice d(true);
    struct Case {
        uint32_t width, height, format, lockPitch;
    } cases[] = {{100, 1, 18, 512}, {1, 1, 19, 64}, {256, 4, 12, 0}, {64, 64, 6, 256},
                 {3, 3, 0, 2}};
    for (const Case& c : cases) {
        TextureHeader* tex = createTexture(c.width, c.height, 0, 1, 0, c.format);
        LockedRect rect{};
        lockTexture(tex, 0, &rect);
        if (c.format == 12) {
            EXPECT_EQ(creationPitch(c.width, c.format), 128u);
        } else {
            // Expected lock pitches: width 100 in format 18 locks at 512, width 1 in format 19 at
            // 64, 64 in format 6 at 256, and 3 in format 0 at 2.
            EXPECT_EQ(rect.pitch, c.lockPitch) << c.format;
        }
        // Each lock raises lockCount and each unlock lowers it, so one lock followed by one unlock
        // returns it to 0.
        EXPECT_EQ(tex->lockCount, 1u);
        unlockTexture(tex);
        EXPECT_EQ(tex->lockCount, 0u);
        release(d, tex);
    }
    // A format-6 texture with pixel memory uses a creation pitch of 512 at width 100. Compare the
    // render target below: the same format and width lock at 400, which is 100 x 4 bytes.
    EXPECT_EQ(creationPitch(100, 6), 512u);
    // A render target has no pixel memory; its size (and a linear format's pitch) comes from
    // the size word.
    TextureHeader* linear = createTexture(100, 50, 0, 1, kUsageColourTarget, 18);
    // The linear render target is locked without running the ring. It still reports null bits and
    // a pitch of 512.
    LockedRect rect{};
    lockTexture(linear, 0, &rect);
    EXPECT_EQ(rect.bits, nullptr);
    EXPECT_EQ(rect.pitch, 512u);
    release(d, linear);
    TextureHeader* target = createTexture(100, 50, 0, 1, kUsageColourTarget, 6);
    d.run();
    lockTexture(target, 0, &rect);
    EXPECT_EQ(rect.bits, nullptr);
    // A format-6 target keeps no pixel memory (pixelBytes 0), and its level-0 size on the GL side
    // is the full 100 x 50.
    EXPECT_EQ(rect.pitch, 400u);
    EXPECT_EQ(deviceTextureOf(target)->pixelBytes, 0u);
    uint32_t w = 0, h = 0;
    testsupport::textureLevelSize(deviceTextureOf(target)->glName, 0, w, h);
    EXPECT_EQ(w, 100u);
    EXPECT_EQ(h, 50u);
    release(d, target);
}

// Both levels share one pixel block of at least 8*8*4 + 4*4*4 = 320 bytes. Level 0 comes first and
// level 1 directly after it, which is why the two encodings are concatenated.
TEST(GlTexture, TwoLevelTexturesAllocateAndUploadBothLevels) {
    TestDevice d(true);
    // Level 0 (8 x 8) and level 1 (4 x 4) of a swizzled ARGB texture, chain completed to 1 x 1.
    const RgbaImage l0 = testsupport::patternImage(8, 8, true, 1);
    const RgbaImage l1 = testsupport::patternImage(4, 4, true, 2);
    TextureHeader* tex = createTexture(8, 8, 0, 2, 0, 6);
    ASSERT_GE(deviceTextureOf(tex)->pixelBytes, size_t(8 * 8 * 4 + 4 * 4 * 4));
    d.run();
    std::vector<uint8_t> memory = testsupport::encodeLevel(l0, 6);
    const std::vector<uint8_t> second = testsupport::encodeLevel(l1, 6);
    memory.insert(memory.end(), second.begin(), second.end());
    fill(d, tex, memory);
    // Level 1 must sample as exactly its own image: it is uploaded, not generated.
    EXPECT_EQ(sampled(d, tex, 1).rgba, l1.rgba);
    // Level 2 is the box filter of level 1; level 3 is 1 x 1.
    const testsupport::SampledImage l2 = sampled(d, tex, 2);
    ASSERT_EQ(l2.width, 2u);
    // Level 2 is compared channel by channel against the truncating mean of level 1's top-left 2 x
    // 2 block. For example, 10 + 11 + 12 + 13 = 46, and 46 >> 2 = 11.
    for (int ch = 0; ch < 4; ++ch) {
        const int sum = l1.at(0, 0)[ch] + l1.at(1, 0)[ch] + l1.at(0, 1)[ch] + l1.at(1, 1)[ch];
        EXPECT_EQ(l2.rgba[ch], sum >> 2) << ch;
    }
    uint32_t w = 0, h = 0;
    testsupport::textureLevelSize(deviceTextureOf(tex)->glName, 3, w, h);
    EXPECT_EQ(w, 1u);
    release(d, tex);
}

// The first part shows that queued uploads read pixel memory when they execute, not when they are
// queued. The second shows that releasing a texture whose create has not run yet stops any OpenGL
// texture from being made.
TEST(GlTexture, UnlockingTwiceUploadsTwiceAndAReleaseSkipsTheQueuedUpload) {
    TestDevice d(true);
    TextureHeader* tex = createTexture(4, 4, 0, 1, 0, 58);
    d.run();
    LockedRect rect{};
    lockTexture(tex, 0, &rect);
    // 64 bytes is the whole 4 x 4 level at four bytes per texel.
    std::memset(rect.bits, 0x11, 64);
    unlockTexture(tex);
    lockTexture(tex, 0, &rect);
    std::memset(rect.bits, 0x22, 64);
    unlockTexture(tex);
    // Both uploads read the memory when they run: the picture is the second fill.
    EXPECT_EQ(d.run(), 2);
    EXPECT_EQ(sampled(d, tex).rgba, std::vector<uint8_t>(64, 0x22));
    release(d, tex);

    // Create and upload queued, then released: no OpenGL texture is ever made.
    const std::set<GLuint> before = liveTextureNames();
    tex = createTexture(8, 8, 0, 1, 0, 6);
    // pendingCommand points at the create command still waiting in the ring.
    uint32_t* create = deviceTextureOf(tex)->pendingCommand;
    ASSERT_NE(create, nullptr);
    lockTexture(tex, 0, &rect);
    unlockTexture(tex);
    releaseResource(&tex->resource);
    // Once released, the queued create's opcode byte reads 0xFF, which is how the executor comes
    // to pass it over.
    EXPECT_EQ(*create & 0xFF, 0xFFu);
    d.run();
    EXPECT_EQ(liveTextureNames(), before);
}

// Commands of a released texture still wait in the ring and name it by handle: the handle
// comes back only once they have run, so a palette or texture made meanwhile is never read or
// written as the released texture.
TEST(GlTexture, AReleasedTexturesHandleWaitsForItsQueuedCommands) {
    // handles.count counts free handles. It must drop while the released texture's commands wait
    // in the ring, and return to its starting value once everything is released and run.
    TestDevice d(true);
    const int32_t freeBefore = d->handles.count;
    TextureHeader* old = createTexture(4, 4, 0, 1, 0, 6);
    LockedRect rect{};
    lockTexture(old, 0, &rect);
    std::memset(rect.bits, 0x5A, 64);
    unlockTexture(old);
    const uint32_t oldHandle = resourceHandle(&old->resource);
    // The texture's upload of 0x5A bytes is still queued, and it names the texture by oldHandle.
    releaseResource(&old->resource);

    void* block = memAllocAligned(kPaletteResourceBytes, 0, 4, "test palette");
    ResourceHeader* palette = makePaletteResource(block);
    ASSERT_NE(resourceHandle(palette), 0u);
    // Neither the palette nor the new texture may be handed oldHandle while that upload waits.
    // Otherwise the upload would write 0x5A into the palette or replace the new texture's object.
    EXPECT_NE(resourceHandle(palette), oldHandle);
    std::memset(paletteEntries(palette), 0, 1024);
    TextureHeader* fresh = createTexture(8, 8, 0, 1, 0, 6);
    EXPECT_NE(resourceHandle(&fresh->resource), oldHandle);
    DeviceTexture* freshObject = deviceTextureOf(fresh);
    const int32_t freeWhileQueued = d->handles.count;
    // The palette's 1024 bytes are checked to be still all zero after the run, which shows the
    // stale upload went nowhere near the palette.
    d.run();
    EXPECT_EQ(std::memcmp(paletteEntries(palette), std::vector<uint8_t>(1024, 0).data(),
                          1024),
              0);
    EXPECT_EQ(deviceTextureOf(fresh), freshObject);
    uint32_t w = 0, h = 0;
    textureSize(fresh, w, h);
    EXPECT_EQ(w, 8u);

    // Once the ring has run, the handles are free again: the texture's and its level-0
    // surface's.
    EXPECT_EQ(d->handles.count, freeWhileQueued + 2);
    release(d, fresh);
    releaseResource(palette);
    d.run();
    EXPECT_EQ(d->handles.count, freeBefore);
}

// A render target's level-0 surface has a handle of its own, which the present of the frame
// handed over last may still read (blit source, target size): like the texture's, it comes back
// only behind the delete, and its header keeps it until then.
TEST(GlTexture, AReleasedTargetsSurfaceHandleWaitsForItsQueuedCommands) {
    // For a render target, releasing does not clear either handle at once. The surface handle
    // still resolves to a device object flagged as a surface proxy until the ring has run.
    TestDevice d(true);
    const int32_t freeBefore = d->handles.count;
    TextureHeader* target = createTexture(8, 8, 0, 1, kUsageColourTarget, 6);
    d.run();
    DeviceTexture* object = deviceTextureOf(target);
    ASSERT_NE(object, nullptr);
    TextureHeader* surface = &object->surfaceHeader;
    const uint32_t surfaceHandle = resourceHandle(&surface->resource);
    const uint32_t targetHandle = resourceHandle(&target->resource);
    ASSERT_NE(surfaceHandle, 0u);
    releaseResource(&target->resource);
    EXPECT_EQ(resourceHandle(&surface->resource), surfaceHandle);
    EXPECT_EQ(resourceHandle(&target->resource), targetHandle);
    auto* stillThere = static_cast<DeviceObject*>(deviceObjectOf(d.get(), surfaceHandle));
    ASSERT_NE(stillThere, nullptr);
    EXPECT_EQ(stillThere->surfaceProxy, 1); // the handle still names the surface
    // Two textures created in the meantime must get neither of the released target's handles.
    TextureHeader* fresh[2] = {createTexture(4, 4, 0, 1, 0, 6), createTexture(4, 4, 0, 1, 0, 6)};
    for (TextureHeader* f : fresh) {
        EXPECT_NE(resourceHandle(&f->resource), surfaceHandle);
        EXPECT_NE(resourceHandle(&f->resource), targetHandle);
    }
    const int32_t freeWhileQueued = d->handles.count;
    d.run();
    // The run returns exactly two handles, and releasing the two new textures (each followed by a
    // run) brings the count back to where it started.
    EXPECT_EQ(d->handles.count, freeWhileQueued + 2); // the surface's and the texture's
    for (TextureHeader* f : fresh) release(d, f);
    EXPECT_EQ(d->handles.count, freeBefore);
}

// A palette resource: header words then 256 colours, its colours entered as its device object.
struct Palette {
    ResourceHeader header{};
    std::vector<uint8_t> colours;
};

// A paletted texture (format 11, one index byte per texel, swizzled) gets no OpenGL image from its
// fill; width 0 until a palette is bound. After that, a new upload happens only when the palette
// pointer or its tag bit changes, never just because the indices did.
TEST(GlTexture, PaletteTexturesUploadAgainOnlyForAnotherPalette) {
    TestDevice d(true);
    const RgbaImage img = testsupport::paletteExactImage(8, 8, 4);
    const testsupport::PalettedImage argbPal = testsupport::encodePaletted(img, false);
    const testsupport::PalettedImage rgbaPal = testsupport::encodePaletted(img, true);
    TextureHeader* tex = createTexture(8, 8, 0, 1, 0, 11);
    d.run();
    fill(d, tex, testsupport::swizzleTexels(argbPal.indices, 8, 8, 1));
    DeviceTexture* t = deviceTextureOf(tex);
    // kSamplerPalette in applicableMask marks that an image will be made only when a palette is
    // bound.
    EXPECT_TRUE(t->applicableMask & kSamplerPalette); // waits for a palette
    uint32_t w = 0, h = 0;
    testsupport::textureLevelSize(t->glName, 0, w, h);
    EXPECT_EQ(w, 0u);

    TextureStage stage = d->stages[0];
    stage.texture = t;
    // ARGB palette (format 6 expansion).
    stage.palette = const_cast<uint8_t*>(argbPal.palette.data());
    bindStageTexture(d.get(), &stage, 0, 1);
    EXPECT_EQ(sampled(d, tex).rgba, img.rgba);
    // The same colours as an RGBA palette (bit 0 of the pointer): uploaded again.
    std::vector<uint8_t> rgba = rgbaPal.palette;
    // Bit 0 of the pointer tags the palette as RGBA. std::vector storage comes from operator new
    // and is aligned well beyond one byte, so bit 0 of the real address is always clear.
    stage.palette = reinterpret_cast<void*>(uintptr_t(rgba.data()) | 1);
    // Change the indices behind the device's back: only an upload shows them.
    std::vector<uint8_t> shifted = argbPal.indices;
    // Each index moves to the next one, wrapping 15 to 0, so a sample that matches this picture
    // proves a fresh upload took place.
    for (uint8_t& i : shifted) i = uint8_t((i + 1) % 16);
    std::vector<uint8_t> swz = testsupport::swizzleTexels(shifted, 8, 8, 1);
    // Writing straight into the device object's pixels queues nothing. Only the palette change can
    // make these indices visible.
    std::memcpy(t->pixels, swz.data(), swz.size());
    bindStageTexture(d.get(), &stage, 0, 1);
    RgbaImage expected = img;
    // The expected picture follows the shifted indices in plain row order, each mapped to the four
    // RGBA bytes at 4 * index in the palette; the sampled image comes back in the same row order.
    for (size_t i = 0; i < 64; ++i) std::memcpy(&expected.rgba[4 * i], &rgba[4 * shifted[i]], 4);
    EXPECT_EQ(sampled(d, tex).rgba, expected.rgba);
    // The same palette again: no upload, so new indices stay unseen.
    std::memset(t->pixels, 0, 64);
    bindStageTexture(d.get(), &stage, 0, 1);
    EXPECT_EQ(sampled(d, tex).rgba, expected.rgba);
    release(d, tex);
}

// Reads a parameter of any texture on unit 7, then puts unit 7 back to texture 0 and restores the
// active unit. This keeps the unit the device cache believes is active unchanged.
GLint textureParameter(GLuint name, GLenum parameter) {
    GLint active = 0, value = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE7);
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GLenum(active));
    return value;
}

// Border addressing maps to GL_CLAMP_TO_BORDER only when the capability is set; without it, to
// GL_CLAMP_TO_EDGE with the border colour left at zero.
TEST(GlTexture, BorderAddressingClampsToTheEdgeWithoutTheBorderRow) {
    TestDevice d(true);
    for (bool border : {false, true}) {
        d->caps[D3DCAP_TEX_BORDER] = border ? 1 : 0;
        TextureHeader* tex = createTexture(8, 8, 0, 1, 0, 6);
        d.run();
        fill(d, tex, std::vector<uint8_t>(256, 0x40));
        TextureStage stage = d->stages[1];
        stage.texture = deviceTextureOf(tex);
        stage.states[0] = stage.states[1] = 4; // border
        // With the capability set, this value yields a border colour whose red is 1.0 and whose
        // alpha is 0x80/255 = 128/255, as the checks below expect.
        stage.states[29] = 0x80FF0000;
        bindStageTexture(d.get(), &stage, 1, 1);
        const GLuint name = deviceTextureOf(tex)->glName;
        EXPECT_EQ(textureParameter(name, GL_TEXTURE_WRAP_S),
                  border ? GL_CLAMP_TO_BORDER : GL_CLAMP_TO_EDGE);
        EXPECT_EQ(textureParameter(name, GL_TEXTURE_WRAP_T),
                  border ? GL_CLAMP_TO_BORDER : GL_CLAMP_TO_EDGE);
        GLfloat colour[4] = {};
        // The border colour is a float parameter, which textureParameter cannot return, so it is
        // read here by hand on unit 7 and the cache's active unit is restored afterwards.
        glActiveTexture(GL_TEXTURE7);
        glBindTexture(GL_TEXTURE_2D, name);
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, colour);
        glBindTexture(GL_TEXTURE_2D, 0);
        glActiveTexture(GL_TEXTURE0 + d->cache.activeTexture);
        EXPECT_FLOAT_EQ(colour[0], border ? 1.0f : 0.0f);
        EXPECT_NEAR(colour[3], border ? 128.0f / 255 : 0.0f, 1e-6);
        forgetTextureBindings(d->cache);
        release(d, tex);
    }
}

// The depth-target texture is bound twice. Binding with 3 as the last argument turns on reference
// comparison, taking its function from render state 156. Binding with 1 turns comparison back off.
TEST(GlTexture, ShadowSamplersSetAndPlainSamplersResetTheComparison) {
    TestDevice d(true);
    d->caps[D3DCAP_DEPTH_TEXTURE] = 1;
    d->caps[D3DCAP_SHADOW_SAMPLER] = 1;
    TextureHeader* depth = createTexture(16, 16, 0, 1, kUsageDepthTarget, 44);
    d.run();
    DeviceTexture* t = deviceTextureOf(depth);
    ASSERT_NE(t->glName, 0u);
    // kSamplerCompareMode in applicableMask marks that this texture's compare mode is among the
    // parameters a bind applies.
    EXPECT_TRUE(t->applicableMask & kSamplerCompareMode);
    d->renderStateShadow[156] = 0x203; // less-or-equal
    TextureStage stage = d->stages[0];
    stage.texture = t;
    bindStageTexture(d.get(), &stage, 0, 3);
    EXPECT_EQ(textureParameter(t->glName, GL_TEXTURE_COMPARE_MODE), GL_COMPARE_REF_TO_TEXTURE);
    EXPECT_EQ(textureParameter(t->glName, GL_TEXTURE_COMPARE_FUNC), GL_LEQUAL);
    bindStageTexture(d.get(), &stage, 0, 1);
    EXPECT_EQ(textureParameter(t->glName, GL_TEXTURE_COMPARE_MODE), GL_NONE);
    forgetTextureBindings(d->cache);
    release(d, depth);
}

// Binding stage 2 records its OpenGL name in the cache's unit-2 slot and the object in
// lastAppliedTexture. A second bind with unchanged states applies no parameters. Releasing the
// texture clears its lastAppliedTexture entry.
TEST(GlTexture, StageBindingsGoThroughTheCacheAndFiltersFollowTheStates) {
    TestDevice d(true);
    TextureHeader* tex = createTexture(8, 8, 0, 1, 0, 6);
    d.run();
    fill(d, tex, std::vector<uint8_t>(256, 0x40));
    DeviceTexture* t = deviceTextureOf(tex);
    TextureStage stage = d->stages[2];
    stage.texture = t;
    stage.states[3] = 1; // magnification point
    bindStageTexture(d.get(), &stage, 2, 1);
    EXPECT_EQ(d->cache.boundTexture2D[2], t->glName);
    EXPECT_EQ(d->lastAppliedTexture[2], t);
    EXPECT_EQ(textureParameter(t->glName, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    // Nothing changed: nothing is applied, so a parameter changed behind the device stays.
    glActiveTexture(GL_TEXTURE7);
    glBindTexture(GL_TEXTURE_2D, t->glName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0 + d->cache.activeTexture);
    bindStageTexture(d.get(), &stage, 2, 1);
    // The filter is still GL_LINEAR, which shows the second bind compared states and skipped the
    // apply, rather than setting every parameter again.
    EXPECT_EQ(textureParameter(t->glName, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    release(d, tex);
    EXPECT_EQ(d->lastAppliedTexture[2], nullptr);
}

// Once storage is dropped on the render thread, the device object keeps its pixel memory but gets
// an empty OpenGL name, and maxAlpha is reset to 0. The next palette bind uploads from that memory
// again, so the picture comes back unchanged.
TEST(GlTexture, DroppedStorageIsUploadedAgainAtTheNextPaletteBind) {
    TestDevice d(true);
    const RgbaImage img = testsupport::paletteExactImage(4, 4, 8);
    const testsupport::PalettedImage p = testsupport::encodePaletted(img, true);
    TextureHeader* tex = createTexture(4, 4, 0, 1, 0, 139);
    d.run();
    LockedRect rect{};
    lockTexture(tex, 0, &rect);
    // Format 139 is filled with each row of indices padded out to the lock pitch, not tightly
    // packed.
    fill(d, tex, testsupport::padRows(p.indices, 4, 4, rect.pitch));
    DeviceTexture* t = deviceTextureOf(tex);
    TextureStage stage = d->stages[0];
    stage.texture = t;
    std::vector<uint8_t> colours = p.palette;
    stage.palette = reinterpret_cast<void*>(uintptr_t(colours.data()) | 1);
    bindStageTexture(d.get(), &stage, 0, 1);
    EXPECT_EQ(sampled(d, tex).rgba, img.rgba);
    runOnRenderThread(0, dropTextureStorage, t);
    d.run();
    EXPECT_EQ(t->maxAlpha, 0);
    uint32_t w = 0, h = 0;
    testsupport::textureLevelSize(t->glName, 0, w, h);
    EXPECT_EQ(w, 0u); // a fresh, empty name
    bindStageTexture(d.get(), &stage, 0, 1);
    EXPECT_EQ(sampled(d, tex).rgba, img.rgba);
    release(d, tex);
}

// discardTextureCopy only queues the discard. The old OpenGL name stays until the ring runs; after
// that it is deleted and replaced with an empty name. The device object and handle remain, and the
// next palette bind restores the image from pixel memory.
TEST(GlTexture, ADiscardedPaletteTextureCopyComesBackAtItsNextPaletteBind) {
    TestDevice d(true);
    const RgbaImage img = testsupport::paletteExactImage(4, 4, 8);
    const testsupport::PalettedImage p = testsupport::encodePaletted(img, true);
    TextureHeader* tex = createTexture(4, 4, 0, 1, 0, 139);
    d.run();
    LockedRect rect{};
    lockTexture(tex, 0, &rect);
    fill(d, tex, testsupport::padRows(p.indices, 4, 4, rect.pitch));
    DeviceTexture* t = deviceTextureOf(tex);
    TextureStage stage = d->stages[0];
    stage.texture = t;
    std::vector<uint8_t> colours = p.palette;
    stage.palette = reinterpret_cast<void*>(uintptr_t(colours.data()) | 1);
    bindStageTexture(d.get(), &stage, 0, 1);
    ASSERT_EQ(sampled(d, tex).rgba, img.rgba);

    const GLuint before = t->glName;
    EXPECT_TRUE(discardTextureCopy(tex));
    EXPECT_EQ(t->glName, before) << "nothing happens before the render thread reaches it";
    d.run();
    EXPECT_FALSE(glIsTexture(before));
    uint32_t w = 0, h = 0;
    testsupport::textureLevelSize(t->glName, 0, w, h);
    EXPECT_EQ(w, 0u) << "a fresh, empty OpenGL texture";
    EXPECT_EQ(deviceTextureOf(tex), t) << "the device object and its handle stay";
    bindStageTexture(d.get(), &stage, 0, 1);
    EXPECT_EQ(sampled(d, tex).rgba, img.rgba) << "uploaded again from the pixel memory";

    // A discard queued ahead of the texture's release finds it still there; one queued after
    // a release finds nothing.
    EXPECT_TRUE(discardTextureCopy(tex));
    release(d, tex);
}

// discardTextureCopy returns false and queues nothing for a non-paletted texture (format 63), a
// colour target, or null. After a run, both OpenGL names are unchanged.
TEST(GlTexture, TexturesThatAPaletteBindWouldNotRestoreAreNotDiscarded) {
    TestDevice d(true);
    TextureHeader* deep = createTexture(4, 4, 0, 1, 0, 63);
    TextureHeader* target = createTexture(8, 8, 0, 1, kUsageColourTarget, 6);
    d.run();
    fill(d, deep, std::vector<uint8_t>(4 * 4 * 4, 0x80));
    const GLuint deepName = deviceTextureOf(deep)->glName, targetName = deviceTextureOf(target)->glName;
    EXPECT_FALSE(discardTextureCopy(deep));
    EXPECT_FALSE(discardTextureCopy(target));
    EXPECT_FALSE(discardTextureCopy(nullptr));
    d.run();
    EXPECT_EQ(deviceTextureOf(deep)->glName, deepName);
    EXPECT_EQ(deviceTextureOf(target)->glName, targetName);
    release(d, deep);
    release(d, target);
}

// Alpha is the fourth byte of each texel in format 58. Of the two texels, 0x30 is the smallest
// alpha and 0xA0 the largest, and the device object keeps both after the upload.
TEST(GlTexture, AlphaRangeOfTheLastUploadIsKept) {
    TestDevice d(true);
    TextureHeader* tex = createTexture(2, 1, 0, 1, 0, 58);
    d.run();
    fill(d, tex, {1, 2, 3, 0x30, 4, 5, 6, 0xA0});
    EXPECT_EQ(deviceTextureOf(tex)->minAlpha, 0x30);
    EXPECT_EQ(deviceTextureOf(tex)->maxAlpha, 0xA0);
    release(d, tex);
}

} // namespace
