// Shared test main: environment every test program expects, then gtest.
#include <gtest/gtest.h>

#include "game/object_hooks.h"
#include "tests/support/replay/replay.h"

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    // Xvfb has no window manager: without this SDL drops controller presses at random.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 0);
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    ::testing::InitGoogleTest(&argc, argv);
    // The object model calls up into the game as in the game's start-up.
    installObjectHooks();
    // Replay tests write their golden lists instead of comparing with them.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--update-golden") == 0) testsupport::replay::updateGolden = true;
    return RUN_ALL_TESTS();
}
