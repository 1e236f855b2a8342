/*
 * Runs a boss arena of the sample installation under the real program and collects what the arena
 * tests check. playArena prepares an installation with its own display, writes the input script
 * and starts the program with the level and script in its environment. It then takes a window
 * picture whenever the program's stderr progress asks for one. Afterwards every picture and the
 * stderr log are written under the artefacts' "bosses" folder, and the outcome is checked for a
 * clean end and for missing files or text.
 */
#include "tests/port/boss_arena.h"

#include "tests/port/window_shots.h"
#include "tests/support/files.h"
#include "tests/support/png_builder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace kruxtest {

namespace {

// Each picture is written as "<arena>-<name>.png", so pictures from different arenas that share
// the folder keep apart.
void keepPicture(const std::string& arena, const std::string& name, const WindowPicture& w) {
    keepWindowPicture(fs::path(KRUX_TEST_ARTEFACTS) / "bosses" / (arena + "-" + name + ".png"), w);
}

} // namespace

// An unknown name records a non-fatal failure and returns one shared empty picture, so the caller
// can go on; meterPixelsChanged gives 0 for its zero width.
const WindowPicture& ArenaRun::picture(const std::string& name) const {
    static const WindowPicture none;
    const auto it = pictures.find(name);
    if (it != pictures.end()) return it->second;
    ADD_FAILURE() << "no picture \"" << name << "\"";
    return none;
}

ArenaRun playArena(const std::string& arena, const std::string& script, const std::string& endMarker) {
    ArenaRun run;
    const KruxSetUp setUp({.sampleInstallation = true, .ownDisplay = true});
    EXPECT_TRUE(setUp.ready());
    // A setup that is not ready has already failed the expectation above, and the run comes back
    // with an empty outcome and no pictures.
    if (!setUp.ready()) return run;
    const fs::path file = setUp.writeScript(arena + ".script", script);
    KruxProcess krux = setUp.krux({{"KRUX_START_LEVEL", arena},
                                   {"KRUX_INPUT_SCRIPT", file.string()},
                                   {"KRUX_INPUT_SCRIPT_STOP_AT", "shot "}});
    WindowShots shots(setUp.displayName());
    // The progress callback hands each piece of stderr to the shots object, which takes any
    // picture it calls for.
    krux.progress = [&](pid_t pid, const std::string& err) { shots.take(pid, err); };
    krux.stopMarker = endMarker;
    // The end marker may be a picture's line, where the program stands stopped.
    krux.stop = [](pid_t pid) {
        // SIGCONT comes first, because a stopped process does not act on SIGTERM until it is
        // continued.
        kill(pid, SIGCONT);
        kill(pid, SIGTERM);
    };
    run.outcome = krux.run(true);
    // A later shot with the same name replaces an earlier one in the map.
    for (const WindowShot& shot : shots.taken()) run.pictures[shot.name] = shot.window;
    for (const auto& [name, w] : run.pictures) keepPicture(arena, name, w);
    testsupport::writeFile(fs::path(KRUX_TEST_ARTEFACTS) / "bosses" / (arena + ".log"),
                           std::vector<uint8_t>(run.outcome.err.begin(), run.outcome.err.end()));
    EXPECT_TRUE(endedCleanly(run.outcome));
    EXPECT_EQ(run.outcome.err.find("is missing"), std::string::npos) << run.outcome.err;
    EXPECT_EQ(run.outcome.err.find("krux: text \""), std::string::npos) << run.outcome.err;
    return run;
}

void expectInOrder(const std::string& log, const std::vector<std::string>& milestones) {
    size_t at = 0;
    for (const std::string& m : milestones) {
        const size_t found = log.find(m, at);
        ASSERT_NE(found, std::string::npos) << m << "\n" << log;
        // The next search starts one past the match, so a milestone listed twice needs two
        // occurrences in the log.
        at = found + 1;
    }
}

int meterPixelsChanged(const WindowPicture& before, const WindowPicture& after) {
    // Pictures of different sizes, or an empty one, are not compared and give 0.
    if (before.width == 0 || before.width != after.width || before.height != after.height) return 0;
    int changed = 0;
    // The meter's box is scaled from 640 x 480 to the picture's size: for a 1280 x 960 picture, x
    // runs from 418 to 862 and y from 790 to 840.
    const int x0 = 209 * before.width / 640, x1 = 431 * before.width / 640;
    const int y0 = 395 * before.height / 480, y1 = 420 * before.height / 480;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t *a = before.at(x, y), *b = after.at(x, y);
            // A pixel counts as changed when the summed difference of its first three channels
            // exceeds 60: (10,10,10) against (40,40,40) sums to 90 and counts.
            changed += (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 60) ? 1 : 0;
        }
    return changed;
}

} // namespace kruxtest
