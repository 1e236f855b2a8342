// The window, its OpenGL context and the splash, on a real X server (Xvfb 1280 x 1024).
#include "port/mem/heap.h"
#include "port/startup/app_info.h"
#include "port/time/port_time.h"
#include "tests/port/window_fixture.h"
#include "tests/support/files.h"
#include "tests/support/png_builder.h"
#include "tests/support/testing/assert_recorder.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

using namespace testsupport;

namespace {

class WindowGl : public WindowTest {};

TEST_F(WindowGl, OpensFullScreenAtTheDesktopSizeWithTheContextCurrent) {
    openWindow();
    EXPECT_EQ(window->fullScreen, 1);
    EXPECT_EQ(sizes(), (WindowSizes{1280, 1024, 1280, 1024, 1280, 720}));
    EXPECT_EQ(window->renderScale, 1.0f);
    EXPECT_EQ(window->framePeriod, 16667); // 60 Hz: Xvfb has no vertical sync to pace frames
    EXPECT_TRUE(SDL_GetWindowFlags(window->window) & SDL_WINDOW_FULLSCREEN);
    EXPECT_EQ(SDL_GL_GetCurrentContext(), window->context);
    // The swap interval is asked for, but Xvfb's GLX has no swap control to show it.
    // No attribute is set, so the context is the compatibility profile later code relies on.
    GLint mask = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
    EXPECT_FALSE(mask & GL_CONTEXT_CORE_PROFILE_BIT);
    EXPECT_TRUE(GLEW_VERSION_2_0);
    // The window lock is held by this thread: another thread cannot take it.
    bool otherGotIt = true;
    std::thread([&] { otherGotIt = window->windowLock.tryEnter(); }).join();
    EXPECT_FALSE(otherGotIt);
    // No splash file: nothing was shown and the stack holds opaque black.
    EXPECT_EQ(window->swapCount, 0);
    EXPECT_EQ(window->clearColours.depth, 1);
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0], 0.0f);
    EXPECT_EQ(clear[3], 1.0f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Xvfb has no vertical sync: the swap interval holds nothing back, and the frame-time record
// still advances by one 60 Hz period a frame (30 frames after the first: half a second).
TEST_F(WindowGl, TheFrameTimeRecordAdvancesOnePeriodAFrameWithoutVerticalSync) {
    openWindow();
    const int64_t before = portMicroseconds();
    waitFramePeriod(*window);
    for (int frame = 0; frame < 30; ++frame) waitFramePeriod(*window);
    EXPECT_GE(window->lastFrameTime - before, 30 * framePeriodFor(60));
}

TEST_F(WindowGl, BuildsTheBlitProgramAndMakesItCurrent) {
    openWindow();
    GLint linked = 0, current = 0;
    glGetProgramiv(window->blitProgram.program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(GLuint(current), window->blitProgram.program);
    EXPECT_EQ(currentProgramRecord(), &window->blitProgram);
    EXPECT_EQ(window->blitProgram.attributeCount, 2);
    ASSERT_EQ(window->blitProgram.uniformCount, 1);
    EXPECT_NE(window->blitProgram.uniformLocations[0], -1);
    EXPECT_EQ(glGetAttribLocation(window->blitProgram.program, "position"), 0);
    EXPECT_EQ(glGetAttribLocation(window->blitProgram.program, "texUV"), 1);
    GLint unit = -1;
    glGetUniformiv(window->blitProgram.program, window->blitProgram.uniformLocations[0], &unit);
    EXPECT_EQ(unit, 0);
    // The shader objects were released once linked.
    GLint attached = -1;
    glGetProgramiv(window->blitProgram.program, GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 0);
}

TEST_F(WindowGl, CompileStepUsesTheExplicitLengthAndKeepsFailedShaders) {
    openWindow();
    // Not NUL-terminated where it ends: the bytes after the length must not reach the compiler.
    std::string text = "uniform mediump float scale;void main(){gl_FragColor = vec4(scale);}@@@@";
    ShaderSource source;
    source.text = text.data();
    source.length = -int32_t(text.size() - 4); // borrowed
    GLuint shader = compileShaderSource(source, GL_FRAGMENT_SHADER);
    GLint status = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    EXPECT_EQ(status, GL_TRUE);
    glDeleteShader(shader);

    ShaderSource broken;
    const char* bad = "void main(){ this is not glsl }";
    broken.text = bad;
    broken.length = -int32_t(std::strlen(bad));
    GLuint failed = compileShaderSource(broken, GL_FRAGMENT_SHADER);
    EXPECT_NE(failed, 0u); // the object stays; the log went to stderr
    glGetShaderiv(failed, GL_COMPILE_STATUS, &status);
    EXPECT_EQ(status, GL_FALSE);
    glDeleteShader(failed);

    const char* names[2] = {"sampler", "noSuchUniform"};
    ShaderSource lookup;
    lookup.uniformCount = -2;
    lookup.uniformNames = names;
    int32_t* locations = fetchUniformLocations(lookup, window->blitProgram.program);
    ASSERT_NE(locations, nullptr);
    EXPECT_GE(locations[0], 0);
    EXPECT_EQ(locations[1], -1);
    memFree(locations);
}

TEST_F(WindowGl, CurrentProgramPointerSkipsRedundantSwitches) {
    openWindow();
    GlProgramRecord other;
    other.program = glCreateProgram();
    useProgramRecord(&other); // not linked: GL refuses it, the pointer still follows the call
    glGetError();
    useProgramRecord(&window->blitProgram);
    EXPECT_EQ(currentProgramRecord(), &window->blitProgram);
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(GLuint(current), window->blitProgram.program);
    // Changed behind the pointer's back, a second use of the same record does nothing.
    glUseProgram(0);
    useProgramRecord(&window->blitProgram);
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
    glDeleteProgram(other.program);
}

TEST_F(WindowGl, WindowedRequestKeepsTheRequestedSize) {
    WindowParams params;
    params.fullScreen = 0;
    openWindow(params);
    EXPECT_EQ(window->fullScreen, 0);
    EXPECT_EQ(window->windowWidth, 1280);
    EXPECT_EQ(window->windowHeight, 720);
    EXPECT_FALSE(SDL_GetWindowFlags(window->window) & SDL_WINDOW_FULLSCREEN);
    EXPECT_TRUE(SDL_GetWindowFlags(window->window) & SDL_WINDOW_RESIZABLE);
}

TEST_F(WindowGl, TitleComesFromTheApplicationInformation) {
    setAppTitle("My Title");
    openWindow();
    EXPECT_STREQ(SDL_GetWindowTitle(window->window), "My Title");
    setAppTitle("");
}

// Expected screen colour of a decoded pixel after the splash upload formats.
std::array<int, 3> screenColour(const PngDesc& desc, const std::vector<uint8_t>& px, size_t i) {
    int bpp = expectedBytesPerPixel(desc);
    const uint8_t* p = px.data() + i * size_t(bpp);
    if (bpp <= 2) return {p[0], p[0], p[0]};
    if (bpp == 3) { // uploaded as 5-6-5
        auto expand = [](int v, int bits) {
            int max = (1 << bits) - 1;
            return int(std::lround(double(v >> (8 - bits)) * 255.0 / max));
        };
        return {expand(p[0], 5), expand(p[1], 6), expand(p[2], 5)};
    }
    return {p[0], p[1], p[2]};
}

struct SplashCase {
    const char* name;
    int colourType, bitDepth;
    uint32_t width, height;
    bool transparency;
};

const SplashCase kSplashCases[] = {
    {"grey1", 0, 1, 5, 4, false},      {"grey2", 0, 2, 5, 4, false},
    {"grey4", 0, 4, 10, 8, false},     {"grey8", 0, 8, 5, 4, false},
    {"grey16", 0, 16, 5, 4, false},    {"rgb8", 2, 8, 5, 4, false},
    {"rgb16", 2, 16, 10, 8, false},    {"palette", 3, 8, 5, 4, false},
    {"paletteTrns", 3, 4, 5, 4, true}, {"greyAlpha8", 4, 8, 5, 4, false},
    {"greyAlpha16", 4, 16, 5, 4, false}, {"rgba8", 6, 8, 5, 4, false},
    {"rgba16", 6, 16, 5, 4, false},
    // Rows that are not a multiple of four bytes: sheared with the default alignment.
    {"grey3x2", 0, 8, 3, 2, false},    {"rgb5x3", 2, 8, 5, 3, false},
    {"greyAlpha7x3", 4, 8, 7, 3, false},
};

// One window for the whole table: opening a window costs seconds under ASan.
TEST_F(WindowGl, EverySplashTexelShowsItsColour) {
    openWindow();
    for (const SplashCase& c : kSplashCases) {
        SCOPED_TRACE(c.name);
        PngDesc desc = patternPng(c.colourType, c.bitDepth, c.width, c.height, false, c.transparency);
        install.writeInstall("Default.png", buildPng(desc));
        std::vector<uint8_t> decoded = expectedPixels8(desc);

        glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
        SplashImage splash;
        ASSERT_TRUE(loadSplashImage(*window, splash));
        GLint alignment = 0;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(alignment, 8); // restored after the upload
        EXPECT_EQ(window->clearColours.depth, 2);
        drawSplashFrame(*window, splash);
        readBack();

        Viewport v = splashViewport(splash.width, splash.height, window->renderWidth,
                                    window->renderHeight, width, height);
        int top = height - (v.y + v.height);
        for (uint32_t j = 0; j < c.height; ++j)
            for (uint32_t i = 0; i < c.width; ++i) {
                int x = v.x + int((i + 0.5) * v.width / c.width);
                int row = top + int((j + 0.5) * v.height / c.height);
                std::array<int, 3> want = screenColour(desc, decoded, size_t(j) * c.width + i);
                std::array<int, 3> got = pixel(x, row);
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(got[k], want[k], 1) << "texel " << i << "," << j << " channel " << k;
            }
        // The letterbox colour is the first pixel's decoded colour (grey for all three).
        bool colour = expectedBytesPerPixel(desc) > 2;
        EXPECT_EQ(splash.letterbox[0], decoded[0]);
        EXPECT_EQ(splash.letterbox[1], decoded[colour ? 1 : 0]);
        EXPECT_EQ(splash.letterbox[2], decoded[colour ? 2 : 0]);
        releaseSplashImage(*window, splash);
        EXPECT_EQ(window->clearColours.depth, 1);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(WindowGl, WideSplashIsLetterboxedOnItsFirstPixelColour) {
    openWindow();
    PngDesc desc = solidRgbPng(1024, 512, 10, 20, 230);
    desc.samples[0] = 200;
    desc.samples[1] = 16;
    desc.samples[2] = 8;
    install.writeInstall("Default.png", buildPng(desc));
    SplashImage splash;
    ASSERT_TRUE(loadSplashImage(*window, splash));
    drawSplashFrame(*window, splash);
    readBack();
    std::array<int, 3> border = {200, 16, 8};
    std::array<int, 3> image = {8, 20, 230}; // (10, 20, 230) through 5-6-5, within 1
    auto near = [](std::array<int, 3> a, std::array<int, 3> b) {
        for (int k = 0; k < 3; ++k)
            if (std::abs(a[k] - b[k]) > 1) return false;
        return true;
    };
    for (int x : {0, 640, 1279}) {
        EXPECT_EQ(pixel(x, 0), border);
        EXPECT_EQ(pixel(x, 191), border);
        EXPECT_EQ(pixel(x, 832), border);
        EXPECT_EQ(pixel(x, 1023), border);
    }
    for (int x : {640, 1279})
        for (int row : {192, 500, 831})
            EXPECT_TRUE(near(pixel(x, row), image)) << "row " << row << " x " << x;
    releaseSplashImage(*window, splash);
}

TEST_F(WindowGl, StartupShowsTheSplashForExactly180Frames) {
    install.writeInstall("Default.png", buildPng(solidRgbPng(64, 32, 255, 0, 0)));
    const int64_t before = portMicroseconds();
    openWindow();
    EXPECT_EQ(window->swapCount, 180);
    // Three seconds at 60 Hz on a display without vertical sync too: the frame-time record
    // advanced by at least one period per frame after the first.
    EXPECT_GE(window->lastFrameTime - before, 179 * framePeriodFor(60));
    // The letterbox colour was popped and black pushed: one entry left.
    EXPECT_EQ(window->clearColours.depth, 1);
    EXPECT_EQ(window->clearColours.entries[0][0], 0);
    EXPECT_EQ(window->clearColours.entries[0][3], 255);
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0); // the splash texture is gone
}

struct DamagedSplash {
    const char* name;
    std::vector<uint8_t> (*make)();
};

std::vector<uint8_t> goodPng() { return buildPng(patternPng(2, 8, 32, 32)); }

const DamagedSplash kDamaged[] = {
    {"badSignature", [] { return pngWithBadSignature(goodPng()); }},
    {"notAPng", [] { std::string t = "plain text"; return std::vector<uint8_t>(t.begin(), t.end()); }},
    {"empty", [] { return std::vector<uint8_t>{}; }},
    {"truncatedHeader", [] { return pngTruncated(goodPng(), 24); }},
    {"truncatedData", [] { auto p = goodPng(); return pngTruncated(p, p.size() - 30); }},
    {"badCrc", [] { return pngWithBadCrc(goodPng(), "IDAT"); }},
    {"oversized", [] { return pngWithDeclaredSize(goodPng(), 9000, 9000); }},
};

TEST_F(WindowGl, DamagedSplashFilesAreSkipped) {
    openWindow();
    for (const DamagedSplash& d : kDamaged) {
        SCOPED_TRACE(d.name);
        install.writeInstall("Default.png", d.make());
        SplashImage splash;
        EXPECT_FALSE(loadSplashImage(*window, splash));
        EXPECT_EQ(splash.texture, 0u);
        EXPECT_EQ(window->clearColours.depth, 1);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(WindowGl, StartupWithADamagedSplashShowsNoFrame) {
    install.writeInstall("Default.png", pngWithBadCrc(goodPng(), "IDAT"));
    openWindow();
    EXPECT_EQ(window->swapCount, 0);
    EXPECT_EQ(window->clearColours.depth, 1);
}

TEST_F(WindowGl, AFolderNamedLikeTheSplashIsNoSplash) {
    std::filesystem::create_directories(install.install() / "Default.png");
    openWindow();
    EXPECT_EQ(window->swapCount, 0);
}

TEST_F(WindowGl, ClearColourGoesToOpenGlAsBytesOver255) {
    openWindow();
    ASSERT_TRUE(pushClearColour(window->clearColours, 51, 102, 153, 255));
    applyClearColour(window->clearColours);
    glClear(GL_COLOR_BUFFER_BIT);
    readBack();
    EXPECT_EQ(pixel(5, 5), (std::array<int, 3>{51, 102, 153}));
    GLfloat depth = 0;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depth);
    EXPECT_EQ(depth, 1.0f);
}

} // namespace
