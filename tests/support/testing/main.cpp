// Shared test main: environment every test program expects, then gtest.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    // Xvfb has no window manager: without this SDL drops controller presses at random.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 0);
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
