#pragma once
// A real SDL window with its OpenGL context under Xvfb, for the window and splash tests.
#include "port/window/platform_window.h"
#include "tests/support/testing/temp_install.h"

#include <gtest/gtest.h>

#include <array>
#include <iosfwd>
#include <vector>

namespace testsupport {

// The window's sizes, compared whole so that a failure prints all six.
struct WindowSizes {
    int windowWidth, windowHeight;
    int renderWidth, renderHeight;
    int windowedWidth, windowedHeight; // kept for the next return from full screen
    bool operator==(const WindowSizes&) const = default;
};
std::ostream& operator<<(std::ostream& out, const WindowSizes& s);

class WindowTest : public ::testing::Test {
protected:
    void TearDown() override { closeWindow(); }

    // Opens the window as start-up does; fails the test when it cannot.
    void openWindow(const WindowParams& params = WindowParams{});
    void closeWindow();

    // The back buffer, read before the swap; rows counted from the top.
    void readBack();
    std::array<int, 3> pixel(int x, int rowFromTop) const;
    WindowSizes sizes() const;

    TempInstall install;
    PlatformWindow* window = nullptr;
    int width = 0, height = 0;
    std::vector<uint8_t> frame;
};

} // namespace testsupport
