/*
 * Sets up and tears down what a real level load on the renderer needs, in two calls the fixture
 * makes itself. Tear-down ends play and the loading screen first, then objects, lumps and the
 * renderer, and drops the window and the temporary folder last.
 */
#include "tests/support/testing/rendered_level_load.h"

#include "engine/disc/disc_reader.h"
#include "engine/engine_hooks.h"
#include "engine/lumps/lump_manager.h"
#include "game/loading_screen.h"
#include "game/play_loop.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "port/running_flag.h"
#include "render/renderer.h"
#include "tests/support/level_load_state.h"
#include "tests/support/shader_texts.h"
#include "tests/support/testing/sample_installation.h"
#include "world/world_block.h"

#include <gtest/gtest.h>

namespace testsupport {

void RenderedLevelLoad::setUpLevelLoad(Installation installation) {
    install = std::make_unique<TempInstall>();
    if (installation == Installation::Sample) {
        // A failed ASSERT returns from this function early, which lets the caller's
        // ASSERT_NO_FATAL_FAILURE stop its SetUp.
        ASSERT_TRUE(copySampleInstallation(install->install()));
    }
    // Written after the sample copy, so these shader files are the ones the level load reads.
    writeShaderFiles(install->install());
    window = std::make_unique<TestPlatformWindow>();
    resetEngineHooks();
    installWorldHooks();
    ASSERT_TRUE(initRenderer());
    loadedLumps = LoadedLumpTable{};
    // Advancing the generation makes any entry reference cached by an earlier test look stale.
    ++lumpGeneration; // no entry reference cached by an earlier test looks fresh
    resetDiscReader();
    prepareLevelLoad();
    currentLevelName[0] = previousLevelName[0] = nextLevelName[0] = 0;
    runningFlag = 1;
}

void RenderedLevelLoad::tearDownLevelLoad() {
    stopLoadingScreen();
    closeLoadingScreenThread();
    endPlay();
    destroyAllObjects();
    resetDiscReader();
    // Runs before shutDownRenderer, and the window and installation go only after it.
    unloadAllLumps(); // texts and samples leave with their lumps before the heap goes
    shutDownRenderer();
    resetEngineHooks();
    window.reset();
    install.reset();
}

} // namespace testsupport
