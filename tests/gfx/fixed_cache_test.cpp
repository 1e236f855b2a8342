// The fixed-function shaders of a device: generation on a miss with its cache files, and the
// warm-up that compiles the files of an earlier run, on the shared OpenGL test context.
#include "gfx/builtin_shaders.h"
#include "gfx/capability_probe.h"
#include "gfx/fixed/fixed_shaders.h"
#include "gfx/fixed/shader_cache_files.h"
#include "gfx/fixed/shader_warmup.h"
#include "gfx/gl_device.h"
#include "gfx/shader/create_shader.h"
#include "port/events/event_listeners.h"
#include "port/time/port_time.h"
#include "tests/gfx/data_install.h"
#include "tests/gfx/device_fixture.h"
#include "tests/support/testing/gl_test_context.h"
#include "gfx/gl.h"
#include "tests/support/files.h"
#include "tests/support/png_builder.h"
#include "tests/support/shader_cache_builder.h"
#include "tests/support/shader_texts.h"
#include "tests/support/testing/temp_install.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

using Install = DataInstall;

// A device on the test context with the shader state and a desktop driver's rows.
struct FixedDevice {
    // Owns the device for one run; the constructor fills it and the destructor empties it, so each
    // `FixedDevice` in a test has its own generated-shader and cache counters, while the cache
    // folder on disk carries over from one run to the next.
    TestDevice device{true};

    // Copies every capability row that `decideCapabilities` gives for default inputs, sets a
    // sub-precision of 24, and then sets up the shader state before the fixed shaders. The
    // destructor releases them in the opposite order.
    FixedDevice() {
        GlDevice* d = device.get();
        const CapabilityResult caps = decideCapabilities(CapabilityInputs{});
        for (int row = 0; row < kCapabilityCount; ++row) d->caps[row] = caps.rows[row];
        d->fragmentSubPrecision = 24;
        setupShaderState(d);
        setupFixedShaders(d);
    }
    ~FixedDevice() {
        releaseFixedShaders(device.get());
        releaseShaderState(device.get());
        releaseBuiltinShaders(device.get()); // the warm-up's own programs
    }
    GlDevice* get() const { return device.get(); }
};

// A fixed set of fixed-function states: format and a set-up of the device's states.
struct DrawState {
    // The vertex format handed to `getFixedVertexShader`. In the other test file's terms, 0x10 is
    // the normal, 0x40 the diffuse colour and 0x100 one coordinate set.
    uint32_t format;
    // Runs after `resetStates`, so it only has to set the states its draw differs in.
    void (*setUp)(GlDevice*);
};

// Brings render state 102, every light record and state 28 of every stage back to zero. Without
// this, the light that the third `kStates` entry enables would still be on for the first entry
// when `drawAll` runs again.
void resetStates(GlDevice* d) {
    d->renderStateShadow[102] = 0;
    for (LightRecord& l : d->lights) l = LightRecord{};
    for (TextureStage& s : d->stages) s.states[28] = 0;
}

// Three entries give three distinct vertex and pixel pairs, so a run writes three link files. Only
// the third one lights its vertices, with light 0 of type 3 enabled.
const DrawState kStates[] = {
    {2 | 0x40, [](GlDevice* d) { d->stages[0].states[12] = 4; }},
    {4 | 0x40 | 0x100, [](GlDevice*) {}},
    {6 | 0x10, [](GlDevice* d) {
         d->renderStateShadow[102] = 1;
         d->lights[0].type = 3;
         d->lights[0].enable = 1;
     }},
};

// Generates every state's shaders and links each pair's file as the draw set-up does.
void drawAll(GlDevice* d) {
    // For each state, the vertex shader is fetched by format and writes its key to `vkey`. The
    // pixel shader is chosen from that entry's `outputMask`, and the pair of keys is then recorded
    // as a link. A failed `ASSERT_NE` returns from `drawAll` only, and the calling test carries
    // on.
    for (const DrawState& s : kStates) {
        resetStates(d);
        s.setUp(d);
        uint32_t vkey = 0, pkey = 0;
        FixedVertexEntry* vertex = getFixedVertexShader(d, s.format, &vkey);
        ASSERT_NE(vertex, nullptr);
        ASSERT_NE(getPixelShaderBlob(d, vertex->outputMask, &pkey), nullptr);
        recordFixedProgramLink(d, vkey, pkey);
    }
}

// Keeps the names longer than 4 characters whose last three characters equal `ext`, with no check
// for the dot. For example, "a.xvu" is kept for "xvu", and the 3-character "ops" is never kept.
std::vector<std::string> withExtension(const std::vector<std::string>& names, const char* ext) {
    std::vector<std::string> out;
    for (const std::string& n : names)
        if (n.size() > 4 && n.substr(n.size() - 3) == ext) out.push_back(n);
    return out;
}

TEST(FixedShaderCache, SecondRunCompilesEverythingInTheWarmUpAndGeneratesNothing) {
    Install install;
    const auto folder = install.user() / kUserCacheFolder;
    std::vector<std::string> firstFiles;
    {
        FixedDevice run1;
        WarmUpReport report;
        // The folder is empty before the first run, so the warm-up finds nothing and counts 0.
        warmShaderCache(run1.get(), &report);
        EXPECT_EQ(report.total, 0u);
        drawAll(run1.get());
        const uint32_t n = fixedVertexShaderCount(run1.get());
        const uint32_t m = fixedPixelShaderCount(run1.get());
        EXPECT_EQ(fixedShadersGenerated(run1.get()), n + m);
        firstFiles = listCacheFolder(folder);
        EXPECT_EQ(withExtension(firstFiles, "xvu").size(), n);
        EXPECT_EQ(withExtension(firstFiles, "xpu").size(), m);
        // One link file per state: each state's shader pair is recorded once.
        EXPECT_EQ(withExtension(firstFiles, "lnk").size(), std::size(kStates));
        const FixedCacheCounts counts = fixedCacheCounts(run1.get());
        EXPECT_EQ(counts.generated, n + m);
        EXPECT_EQ(counts.linkFilesWritten, std::size(kStates));
        EXPECT_EQ(counts.warmUpCompiled, 0u);
    }
    // Every file's time: neither a shader nor a link linked in the warm-up is written again.
    std::vector<std::filesystem::file_time_type> stamps;
    // The times are kept in listing order, so `stamps[i]` belongs to `firstFiles[i]` in the check
    // at the end.
    for (const std::string& name : firstFiles) stamps.push_back(std::filesystem::last_write_time(folder / name));
    {
        FixedDevice run2;
        WarmUpReport report;
        // Swapping is turned off only around the warm-up and turned back on right after it. Every
        // test that warms up uses the same bracket.
        setWarmUpSwapForTests(false);
        warmShaderCache(run2.get(), &report);
        setWarmUpSwapForTests(true);
        // The warm-up's total counts every file of the first run, links included.
        EXPECT_EQ(report.total, firstFiles.size());
        EXPECT_EQ(report.rejected, 0u);
        EXPECT_EQ(report.pairsLinked, std::size(kStates));
        EXPECT_TRUE(report.listenerRegistered);
        EXPECT_EQ(eventListenerCount(), 0) << "the warm-up's quit listener is removed again";
        drawAll(run2.get());
        EXPECT_EQ(fixedShadersGenerated(run2.get()), 0u);
        // The counters the krux program prints at exit for its warm-start check.
        const FixedCacheCounts counts = fixedCacheCounts(run2.get());
        EXPECT_EQ(counts.warmUpCompiled, report.vertexStored + report.pixelStored);
        // Every shader file of the first run is compiled in the warm-up, none is rejected, and so
        // nothing is left to generate.
        EXPECT_EQ(counts.warmUpCompiled, withExtension(firstFiles, "xvu").size() + withExtension(firstFiles, "xpu").size());
        EXPECT_EQ(counts.warmUpLinked, std::size(kStates));
        EXPECT_EQ(counts.warmUpRejected, 0u);
        EXPECT_EQ(counts.generated, 0u);
        EXPECT_EQ(counts.linkFilesWritten, 0u);
    }
    // The same names with the same times: the second run wrote no file at all.
    EXPECT_EQ(listCacheFolder(folder), firstFiles);
    for (size_t i = 0; i < firstFiles.size(); ++i)
        EXPECT_EQ(std::filesystem::last_write_time(folder / firstFiles[i]), stamps[i]) << firstFiles[i];
}

TEST(FixedShaderCache, ACutShortFileIsRegeneratedWhole) {
    Install install;
    const auto folder = install.user() / kUserCacheFolder;
    std::string vertexName;
    std::vector<uint8_t> whole;
    {
        FixedDevice run1;
        drawAll(run1.get());
        // Takes the first vertex file in the listing; `drawAll` has written at least one.
        vertexName = withExtension(listCacheFolder(folder), "xvu").front();
        whole = readFileBytes(folder / vertexName);
    }
    // Keeps the first half of the bytes, rounded down: a 201-byte file keeps 100.
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + whole.size() / 2);
    writeFile(folder / vertexName, cut);
    {
        FixedDevice run2;
        WarmUpReport report;
        setWarmUpSwapForTests(false);
        warmShaderCache(run2.get(), &report);
        setWarmUpSwapForTests(true);
        EXPECT_EQ(report.rejected, 1u); // the link naming its key is ignored, not refused
        drawAll(run2.get());
        // Only the rejected vertex shader is generated again; every other file compiled in the
        // warm-up.
        EXPECT_EQ(fixedShadersGenerated(run2.get()), 1u);
    }
    // The regenerated file has the same bytes as the first run's, so the same state gives the same
    // file.
    EXPECT_EQ(readFileBytes(folder / vertexName), whole);
    {
        FixedDevice run3;
        setWarmUpSwapForTests(false);
        // Without a report: the file written again in the second run now compiles, and nothing is
        // generated.
        warmShaderCache(run3.get());
        setWarmUpSwapForTests(true);
        drawAll(run3.get());
        EXPECT_EQ(fixedShadersGenerated(run3.get()), 0u);
    }
}

TEST(FixedShaderCache, ATextThatDoesNotCompileLeavesNoFile) {
    Install install;
    FixedDevice device;
    GlDevice* d = device.get();
    resetStates(d);
    d->renderStateShadow[102] = 1;
    d->lights[0].type = 3;
    d->lights[0].enable = 1;
    uint32_t key = 0;
    // Pre-transformed and lit with a normal: `wvN` is never declared.
    FixedVertexEntry* entry = getFixedVertexShader(d, 4 | 0x10, &key);
    ASSERT_NE(entry, nullptr); // stored, so the draw does not generate it again
    EXPECT_EQ(getFixedVertexShader(d, 4 | 0x10, &key), entry);
    EXPECT_EQ(fixedShadersGenerated(d), 1u);
    // Failing to compile leaves the per-user folder empty. No link is recorded either, since
    // `recordFixedProgramLink` is never called here.
    EXPECT_TRUE(listCacheFolder(install.user() / kUserCacheFolder).empty());
}

TEST(FixedShaderCache, ALinkNamingAMissingPixelShaderLinksNothing) {
    Install install;
    const auto folder = install.user() / kUserCacheFolder;
    {
        FixedDevice run1;
        drawAll(run1.get());
    }
    // Drop every pixel file: the links name keys no ".xpu" provides.
    for (const std::string& name : withExtension(listCacheFolder(folder), "xpu"))
        std::filesystem::remove(folder / name);
    FixedDevice run2;
    WarmUpReport report;
    setWarmUpSwapForTests(false);
    warmShaderCache(run2.get(), &report);
    setWarmUpSwapForTests(true);
    // No pair can link, yet the vertex shaders are still stored from their own files.
    EXPECT_EQ(report.pairsLinked, 0u);
    EXPECT_GT(report.vertexStored, 0u);
}

TEST(FixedShaderCache, NeitherFolderMeansNoWarmUp) {
    Install install;
    FixedDevice device;
    WarmUpReport report;
    // The count is taken before the warm-up, so the check below allows listeners registered by
    // earlier code.
    const int listeners = eventListenerCount();
    warmShaderCache(device.get(), &report);
    EXPECT_FALSE(report.listenerRegistered);
    EXPECT_FALSE(report.builtinShadersLoaded);
    EXPECT_EQ(report.framesDrawn, 0u);
    EXPECT_EQ(eventListenerCount(), listeners);
}

// Invalid files of the shipped folder are refused one by one; a huge count file ends with
// one full-bar frame.
TEST(FixedShaderCache, ShippedFolderWithDamagedFilesAndAHugeCount) {
    Install install;
    const auto shipped = install.install() / kShippedCacheFolder;
    // The count file claims 0xFFFFFFFF entries. The total below reports this figure even though
    // only four other files exist.
    writeCacheFile(shipped, "ops", opsFile(0xFFFFFFFF));
    writeCacheFile(shipped, cacheFileName(1, "xvu"), damagedCacheFile("xvu", CacheDamage::NoZeroByte));
    writeCacheFile(shipped, cacheFileName(2, "xvu"), damagedCacheFile("xvu", CacheDamage::Tiny));
    // The contents are valid, but the name is not a key, so the file is refused.
    writeCacheFile(shipped, nonKeyCacheFileName("xpu"), pixelShaderFile("void main(){}"));
    writeCacheFile(shipped, cacheFileName(3, "lnk"), damagedCacheFile("lnk", CacheDamage::CutShort));
    FixedDevice device;
    WarmUpReport report;
    // A clock that stands still: no frame period passes however slow the machine is.
    setPerformanceCounterSource([]() -> int64_t { return 0; });
    setWarmUpSwapForTests(false);
    warmShaderCache(device.get(), &report);
    setWarmUpSwapForTests(true);
    // `nullptr` restores the normal counter for the tests that follow.
    setPerformanceCounterSource(nullptr);
    EXPECT_EQ(report.total, 0xFFFFFFFFull);
    // Four files are read, all of them shader or link files, and each is rejected, so no vertex
    // shader is stored.
    EXPECT_EQ(report.filesRead, 4u);
    EXPECT_EQ(report.rejected, 4u);
    EXPECT_EQ(report.framesDrawn, 1u); // the closing full bar only: no frame period passed
    EXPECT_EQ(fixedVertexShaderCount(device.get()), 0u);
}

int64_t gFakeCounter = 0;
// Each read moves the clock on by a tenth of the frequency, so a frame period can pass between two
// files.
int64_t fakeCounter() { return gFakeCounter += performanceFrequency() / 10; } // 100 ms a read

TEST(FixedShaderCache, QuitStopsTheReadingAfterTheCurrentFile) {
    Install install;
    {
        FixedDevice run1;
        drawAll(run1.get());
    }
    FixedDevice run2;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // The quit event is queued before the warm-up starts. The test expects the warm-up to finish
    // the file it is reading, set the quit flag and read no more.
    SDL_PushEvent(&quit);
    WarmUpReport report;
    setPerformanceCounterSource(fakeCounter);
    setWarmUpSwapForTests(false);
    warmShaderCache(run2.get(), &report);
    setWarmUpSwapForTests(true);
    setPerformanceCounterSource(nullptr);
    EXPECT_EQ(run2.get()->warmUpStop, kWarmUpQuitFlag);
    EXPECT_EQ(report.filesRead, 1u);
}

TEST(FixedShaderCache, ProgressFrameShowsTheBarWhiteToTheCentreAndGreyBeyond) {
    Install install;
    FixedDevice device;
    const GlTestContext& ctx = acquireGlTestContext();
    // Draws the frame for 5 of 10. `progressBarEnd(5, 10)` is 0.0, so the bar is white from -0.75
    // to 0 and grey from 0 to 0.75.
    drawWarmUpFrameForTests(device.get(), 5, 10);
    // The bar's rows lie between -0.8725 and -0.8475 of the height.
    const int row = int((1.0f - 0.86f) / 2.0f * float(ctx.height));
    auto pixelAt = [&](float x) {
        std::array<uint8_t, 4> p{};
        // Maps x from -1..1 to a column. For a width of 800, x = -0.4 gives 0.6 / 2 * 800 = 240.
        glReadPixels(int((x + 1.0f) / 2.0f * float(ctx.width)), row, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    };
    EXPECT_EQ(pixelAt(-0.4f), (std::array<uint8_t, 4>{255, 255, 255, 255}));
    EXPECT_EQ(pixelAt(0.4f), (std::array<uint8_t, 4>{155, 155, 155, 255}));
    // 0.9 lies past the bar's right end at 0.75.
    EXPECT_EQ(pixelAt(0.9f), (std::array<uint8_t, 4>{0, 0, 0, 255})); // cleared to black
    std::array<uint8_t, 4> above{};
    glReadPixels(ctx.width / 2, ctx.height / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, above.data());
    EXPECT_EQ(above, (std::array<uint8_t, 4>{0, 0, 0, 255}));
}

// With the picture in the per-user folder: the picture (a power-of-two red image, twice as
// wide as high) centred at 0.7 of the height, the bar half white below it.
TEST(FixedShaderCache, ProgressFrameShowsThePictureAboveTheHalfBar) {
    Install install;
    // A 64 x 32 solid red picture, so its width is twice its height.
    install.writeUser(kCacheProgressPicture, buildPng(solidRgbPng(64, 32, 255, 0, 0)));
    FixedDevice device;
    const GlTestContext& ctx = acquireGlTestContext();
    drawWarmUpFrameForTests(device.get(), 5, 10);
    auto pixelAt = [&](float x, float y) {
        std::array<uint8_t, 4> p{};
        glReadPixels(int((x + 1.0f) / 2.0f * float(ctx.width)), int((y + 1.0f) / 2.0f * float(ctx.height)), 1,
                     1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    };
    float x = 0, y = 0;
    // Works out the picture's half extents in clip space for this window's aspect. The points at
    // 0.9 of them lie inside the picture.
    progressPictureExtent(64, 32, float(ctx.width) / float(ctx.height), &x, &y);
    const std::array<uint8_t, 4> red{255, 0, 0, 255}, black{0, 0, 0, 255};
    EXPECT_EQ(pixelAt(0, 0), red);
    EXPECT_EQ(pixelAt(-x * 0.9f, y * 0.9f), red);
    EXPECT_EQ(pixelAt(x * 0.9f, -y * 0.9f), red);
    EXPECT_EQ(pixelAt(0, y + 0.1f), black);
    // The probe is kept at 0.99 so it stays inside the window. If the picture reaches 0.9 or
    // further, that point still lies on the picture, so red is expected.
    EXPECT_EQ(pixelAt(std::min(x + 0.1f, 0.99f), 0), x < 0.9f ? black : red);
    EXPECT_EQ(pixelAt(-0.4f, -0.86f), (std::array<uint8_t, 4>{255, 255, 255, 255}));
    EXPECT_EQ(pixelAt(0.4f, -0.86f), (std::array<uint8_t, 4>{155, 155, 155, 255}));
    EXPECT_GT(device.device.run(), 0); // the picture's release was queued
}

TEST(FixedShaderCache, ProgressGeometry) {
    float x = 0, y = 0;
    progressPictureExtent(512, 256, 16.0f / 9.0f, &x, &y);
    // The picture's aspect is 2 and its height is 0.7, so x = 2 * 0.7 * 9 / 16 = 0.7875.
    EXPECT_FLOAT_EQ(x, 2.0f * 0.7f * 9.0f / 16.0f);
    EXPECT_FLOAT_EQ(y, 0.7f);
    // At aspect 8 in a square window, x would be 5.6. It is capped at 1, and y shrinks to keep the
    // shape: 1 / 8 = 0.125.
    progressPictureExtent(1024, 128, 1.0f, &x, &y); // too wide: x at 1
    EXPECT_FLOAT_EQ(x, 1.0f);
    EXPECT_FLOAT_EQ(y, 0.125f);
    // The bar end is -0.75 + 1.5 * done / total, which gives -0.75 at 0, 0 at half and 0.75 at
    // full.
    EXPECT_FLOAT_EQ(progressBarEnd(0, 10), -0.75f);
    EXPECT_FLOAT_EQ(progressBarEnd(5, 10), 0.0f);
    EXPECT_FLOAT_EQ(progressBarEnd(10, 10), 0.75f);
    // Counts past the total stay at the full end.
    EXPECT_FLOAT_EQ(progressBarEnd(11, 10), 0.75f);
    // Works in double before the cast to float, so the largest 32-bit total still gives a tiny
    // step above -0.75.
    EXPECT_FLOAT_EQ(progressBarEnd(3, 0xFFFFFFFFull), float(3.0 / 4294967295.0 * 1.5 - 0.75));
}

} // namespace
