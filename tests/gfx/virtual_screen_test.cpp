// The virtual screen that fits a window, computed from device and window fields only.
#include "gfx/render_thread.h"
#include "port/window/platform_window.h"
#include "tests/gfx/device_fixture.h"

#include <gtest/gtest.h>

namespace {

struct ScreenCase {
    int32_t renderWidth, renderHeight;
    int32_t width, height;
};

class VirtualScreen : public ::testing::TestWithParam<ScreenCase> {};

// A 1280 x 720 window over a 640 x 480 back buffer (scale 2 x 1.5).
TEST_P(VirtualScreen, FollowsTheWindowAspect) {
    const ScreenCase& c = GetParam();
    testsupport::TestDevice d(false);
    PlatformWindow window;
    window.renderWidth = c.renderWidth;
    window.renderHeight = c.renderHeight;
    d->window = &window;
    d->deviceWindowSize[0] = 1280;
    d->deviceWindowSize[1] = 720;
    d->targetScaleA[0] = 2.0f;
    d->targetScaleA[1] = 1.5f;
    const VirtualScreenSize v = getVirtualScreenSize();
    EXPECT_EQ(v.width, c.width) << c.renderWidth << " x " << c.renderHeight;
    EXPECT_EQ(v.height, c.height);
    d->window = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Resize, VirtualScreen,
                         ::testing::Values(ScreenCase{1280, 720, 640, 480},
                                           ScreenCase{1281, 720, 640, 480}, // 640.5: down
                                           ScreenCase{1283, 720, 641, 480}, // 641.5: down
                                           ScreenCase{1284, 720, 642, 480},
                                           ScreenCase{1282, 720, 641, 480},
                                           ScreenCase{1920, 1080, 640, 480},
                                           ScreenCase{720, 720, 360, 480},
                                           ScreenCase{1000, 500, 720, 480}));

// The height is the device height over the y scale, truncated: a fraction above one half
// still gives the line below, while a scale taken from these same heights (a 1024-line
// window over 480 lines) gives its exact height back.
TEST(VirtualScreenHeight, IsTruncatedNotRounded) {
    struct Case {
        int32_t deviceHeight;
        float scaleY;
        int32_t height;
    };
    const Case cases[] = {
        {720, 1.5f, 480},
        {720, 1.501f, 479},  // 479.68
        {720, 1.5025f, 479}, // 479.20
        {1024, 1024.0f / 480.0f, 480},
        {1080, 1080.0f / 480.0f, 480},
        {1000, 1000.0f / 480.0f, 480},
    };
    testsupport::TestDevice d(false);
    PlatformWindow window;
    window.renderWidth = 1280;
    window.renderHeight = 720;
    d->window = &window;
    d->deviceWindowSize[0] = 1280;
    d->targetScaleA[0] = 2.0f;
    for (const Case& c : cases) {
        d->deviceWindowSize[1] = c.deviceHeight;
        d->targetScaleA[1] = c.scaleY;
        EXPECT_EQ(getVirtualScreenSize().height, c.height) << c.deviceHeight << " / " << c.scaleY;
    }
    d->window = nullptr;
}

} // namespace
