#pragma once
// A real SDL window with its OpenGL context under Xvfb, for the window and splash tests.
#include "port/window/platform_window.h"
#include "tests/support/testing/temp_install.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace testsupport {

class WindowTest : public ::testing::Test {
protected:
    void TearDown() override { closeWindow(); }

    // Opens the window as start-up does; fails the test when it cannot.
    void openWindow(const WindowParams& params = WindowParams{});
    void closeWindow();

    // The back buffer, read before the swap; rows counted from the top.
    void readBack();
    std::array<int, 3> pixel(int x, int rowFromTop) const;

    TempInstall install;
    PlatformWindow* window = nullptr;
    int width = 0, height = 0;
    std::vector<uint8_t> frame;
};

} // namespace testsupport
