#pragma once
// The renderer started for real on the shared test window, with the game's shader texts in a
// temporary installation, and points of the virtual screen read back from the frame's target
// on the render thread (before a present blits it away).
#include "engine/block_heap.h"
#include "engine/math/vector.h"
#include "tests/support/testing/temp_install.h"
#include "tests/support/testing/test_window.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <filesystem>

namespace rendertest {

// What the renderer start-up needs around it, for a fixture of any kind: the game's shader
// texts written into an installation folder of the caller's, the shared test window as the
// platform window (at a size of the test's own when given) and the block heap kept. close()
// (or the destructor) shuts the renderer down and puts the window and the heap back.
class RendererWindow {
public:
    RendererWindow() = default;
    ~RendererWindow() { close(); }
    RendererWindow(const RendererWindow&) = delete;
    RendererWindow& operator=(const RendererWindow&) = delete;

    // False when the window would not take the size (0: the shared window as it is).
    bool open(const std::filesystem::path& installFolder, int width = 0, int height = 0);
    void close();

private:
    bool open_ = false;
    int restoreSize_[2] = {0, 0};
    std::unique_ptr<testsupport::TestPlatformWindow> window_;
    BlockHeap savedHeap_{};
};

// Sets up the installation and the window; each test calls initRenderer itself (the refusal
// tests start it with texts missing). TearDown shuts the renderer down.
class StartedRenderer : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void removeText(const char* name);

    // A window size of the test's own (0: the shared window as it is), put back afterwards.
    int windowSize[2] = {0, 0};
    std::unique_ptr<testsupport::TempInstall> install;
    RendererWindow rendererWindow;
};

// The camera at `eye` turned by `rows` (the view matrix's rows: each world axis in the camera's
// axes, screen right, screen down and depth), and the view projection made from it.
void placeCamera(const Vec3& eye, const float rows[3][3]);
// The camera at `eye` looking straight down, world y up the screen, its copy of the view
// projection kept and every cell in view.
void lookStraightDown(const Vec3& eye);
// Where a world point projects onto the 640 x 480 virtual screen: x, y and the depth w.
std::array<float, 3> virtualScreenOf(const Vec3& p);
// The same point as a pixel.
std::array<int32_t, 2> virtualPixelOf(const Vec3& p);

// The virtual screen (width x 480) is centred on the window and scaled to the target's
// viewport.
struct FramePixels {
    int32_t width = 0;
    std::vector<std::array<int32_t, 2>> points;
    std::vector<std::array<uint8_t, 4>> rgba;
};
// Run through runOnRenderThread with a FramePixels.
void readFramePixels(void* data);
// Reads the points once the render thread has run every command written so far; the frame
// is then handed over without a buffer swap.
void readBack(FramePixels& f);

// The whole of the frame's target (rows bottom up), for tests that look at every pixel.
struct WholeFrame {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // The pixel of a point of the 640 x 480 virtual screen when it fills the window (black
    // outside the frame).
    std::array<int, 3> at(int x, int y) const;
};
// Reads the target once the render thread has run every command written so far, then hands
// the frame over as readBack does.
WholeFrame readWholeFrame();
// Writes the frame as the 640 x 480 virtual screen to a PNG file, kept for a person to look at.
void keepVirtualPicture(const WholeFrame& f, const std::filesystem::path& file);
// The OpenGL errors raised on the render thread since the last call, once it has run every
// command written so far (the frame handed over as readBack does); empty when there were none.
std::vector<unsigned> takeGlErrors();

} // namespace rendertest
