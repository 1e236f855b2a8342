#include "tests/movies/movie_fixture.h"

#include "engine/disc/disc_reader.h"
#include "engine/engine_hooks.h"
#include "engine/lumps/lump_manager.h"
#include "gfx/gl_device.h"
#include "gfx/render_thread.h"
#include "movies/movie_loop.h"
#include "movies/movie_player.h"
#include "world/world_block.h"
#include "port/running_flag.h"
#include "render/renderer.h"
#include "tests/support/lump_builder.h"

#include <map>

namespace movietest {

void MovieTest::SetUp() {
    if (windowSize[0] == 0) { // the fixture's own size unless a test chose one
        windowSize[0] = 854;
        windowSize[1] = 480;
    }
    StartedRenderer::SetUp();
    resetEngineHooks();
    installWorldHooks();
    ASSERT_TRUE(initRenderer());
    loadedLumps = LoadedLumpTable{};
    ++lumpGeneration; // no entry reference cached by an earlier test looks fresh
    resetDiscReader();
    runningFlag = 1;
    movieTint = 1.0f;
    currentMovie = MovieDesc{};
    nextMovie = MovieDesc{};
    movieFinished = 0;
}

void MovieTest::TearDown() {
    closeMovieDecoder();
    releaseMovieTextures();
    currentMovie = MovieDesc{};
    nextMovie = MovieDesc{};
    resetDiscReader();
    unloadAllLumps(); // texts and samples leave with their lumps before the heap goes
    demoMode = 0;
    runningFlag = 1;
    StartedRenderer::TearDown();
    resetEngineHooks();
}

void MovieTest::writeMovie(const std::string& name, const std::vector<uint8_t>& bytes) {
    install->writeInstall("res/" + name, bytes);
}

void MovieTest::writeMenuLump(
    const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries) {
    testsupport::LumpBuilder lump;
    for (const auto& [name, bytes] : entries) lump.add(name, bytes);
    install->writeInstall("res/mainmenu.lmp", lump.build());
}

void MovieTest::finish() {
    // The second hand-over waits for the first frame's commands; handles the render thread
    // gave back are taken in by the one after.
    for (int i = 0; i < 3; ++i) presentFrame(0x08 | 0x10);
}

int32_t MovieTest::freeHandles() const { return gDevice->handles.count; }

std::vector<uint8_t> MovieTest::movie(int frames) {
    static std::map<int, std::vector<uint8_t>> made;
    auto it = made.find(frames);
    if (it == made.end()) it = made.emplace(frames, testsupport::patternXmv(64, 48, frames)).first;
    return it->second;
}

} // namespace movietest
