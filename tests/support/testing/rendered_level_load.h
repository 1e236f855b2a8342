#pragma once
// A level load on the started renderer, for fixtures that enter levels through the real level
// change: a temporary installation (the sample installation copied into it, or left empty for
// the test to write), the shader files, a platform window, the world hooks and the renderer, a
// fresh lump table and disc reader, the state a level load expects (prepareLevelLoad), no
// level current and the game running. A fixture derives from it beside its gtest base, calls
// ASSERT_NO_FATAL_FAILURE(setUpLevelLoad(...)) first in SetUp and tearDownLevelLoad() in
// TearDown after its own tear-down of what it started.
#include "tests/support/testing/temp_install.h"
#include "tests/support/testing/test_window.h"

#include <memory>

namespace testsupport {

class RenderedLevelLoad {
  protected:
    enum class Installation { Sample, Empty };

    void setUpLevelLoad(Installation installation);
    // Play, the loading screen, the objects, the lumps and the renderer ended; the engine
    // hooks back at their defaults; the window and the installation gone.
    void tearDownLevelLoad();

    std::unique_ptr<TempInstall> install;
    std::unique_ptr<TestPlatformWindow> window;
};

} // namespace testsupport
