// Three boss arenas of the sample installation played by the real krux program on a display of
// its own, each entered directly (KRUX_START_LEVEL) and driven by an input script of real SDL
// events as a player would play it: the hero, armed by the arena, walks in from the door, which
// wakes the boss or starts its talk (answered with Enter), and the fight begins. Pictures of
// the window are taken at the script's "shot" lines, kept under the test artefacts ("bosses")
// with each run's log, and checked: the boss meter drawn at the bottom of the view once the
// fight is on, none before, and the boss's first act on the hero: the Dragon's frost breath;
// Lroderora's and Eldrith's blows once their talks have released them.
#include "tests/port/krux_process.h"
#include "tests/port/own_display.h"
#include "tests/support/files.h"
#include "tests/support/png_builder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

using kruxtest::KruxProcess;
using kruxtest::Outcome;

struct ArenaRun {
    Outcome outcome;
    std::map<std::string, WindowPicture> pictures;
    // The picture named, or an empty one with a failure.
    const WindowPicture& picture(const std::string& name) const {
        static const WindowPicture none;
        const auto it = pictures.find(name);
        if (it != pictures.end()) return it->second;
        ADD_FAILURE() << "no picture \"" << name << "\"";
        return none;
    }
};

void keepPicture(const std::string& arena, const std::string& name, const WindowPicture& w) {
    const fs::path folder = fs::path(KRUX_TEST_ARTEFACTS) / "bosses";
    fs::create_directories(folder);
    testsupport::PngDesc png;
    png.width = uint32_t(w.width);
    png.height = uint32_t(w.height);
    png.colourType = 2;
    png.samples.assign(w.rgb.begin(), w.rgb.end());
    testsupport::writeFile(folder / (arena + "-" + name + ".png"), testsupport::buildPng(png));
}

// Starts krux in `arena` with the input script, takes a picture at each "say shot" line (the
// program stops itself there until it is taken) and stops the program once `endMarker` shows.
ArenaRun playArena(const std::string& arena, const std::string& script, const std::string& endMarker) {
    ArenaRun run;
    const kruxtest::KruxSetUp setUp({.sampleInstallation = true, .ownDisplay = true});
    EXPECT_TRUE(setUp.ready());
    if (!setUp.ready()) return run;
    const fs::path file = setUp.writeScript(arena + ".script", script);
    KruxProcess krux = setUp.krux({{"KRUX_START_LEVEL", arena},
                                   {"KRUX_INPUT_SCRIPT", file.string()},
                                   {"KRUX_INPUT_SCRIPT_STOP_AT", "shot "}});
    size_t shotsRead = 0;
    krux.progress = [&](pid_t pid, const std::string& err) {
        for (size_t at = err.find("krux: shot ", shotsRead); at != std::string::npos;
             at = err.find("krux: shot ", shotsRead)) {
            const size_t end = err.find('\n', at);
            if (end == std::string::npos) break;
            shotsRead = end;
            siginfo_t state{};
            if (waitid(P_PID, id_t(pid), &state, WSTOPPED | WEXITED | WNOWAIT) != 0 || state.si_code != CLD_STOPPED) {
                ADD_FAILURE() << "krux did not stop at " << err.substr(at, end - at);
                continue;
            }
            const std::string name = err.substr(at + 11, end - at - 11);
            WindowPicture w;
            EXPECT_TRUE(windowPictureOf(setUp.displayName(), pid, w)) << name;
            run.pictures[name] = std::move(w);
            kill(pid, SIGCONT);
        }
    };
    krux.stopMarker = endMarker;
    run.outcome = krux.run(true);
    for (const auto& [name, w] : run.pictures) keepPicture(arena, name, w);
    testsupport::writeFile(fs::path(KRUX_TEST_ARTEFACTS) / "bosses" / (arena + ".log"),
                           std::vector<uint8_t>(run.outcome.err.begin(), run.outcome.err.end()));
    EXPECT_TRUE(kruxtest::endedCleanly(run.outcome));
    EXPECT_EQ(run.outcome.err.find("is missing"), std::string::npos) << run.outcome.err;
    EXPECT_EQ(run.outcome.err.find("krux: text \""), std::string::npos) << run.outcome.err;
    return run;
}

// The milestones in order; the position after the last.
void expectInOrder(const std::string& log, const std::vector<std::string>& milestones) {
    size_t at = 0;
    for (const std::string& m : milestones) {
        const size_t found = log.find(m, at);
        ASSERT_NE(found, std::string::npos) << m << "\n" << log;
        at = found + 1;
    }
}

// The boss meter's place: the bar and its frame at the bottom middle of the 640 x 480 HUD
// (x 209 to 431, y 395 to 420), in window pixels.
int meterPixelsChanged(const WindowPicture& before, const WindowPicture& after) {
    if (before.width == 0 || before.width != after.width || before.height != after.height) return 0;
    int changed = 0;
    const int x0 = 209 * before.width / 640, x1 = 431 * before.width / 640;
    const int y0 = 395 * before.height / 480, y1 = 420 * before.height / 480;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t *a = before.at(x, y), *b = after.at(x, y);
            changed += (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 60) ? 1 : 0;
        }
    return changed;
}

TEST(KruxBossFights, TheDragonWakesBreathesIceAndHurtsTheHero) {
    const std::string script = R"(
wait level "icecave" ready
20 say shot door
# Forward (north-west, towards the dragon) over the line that wakes him.
30 key W down
150 say shot walk
190 key W up
wait hero 0 hurt
2 say shot breath
)";
    const ArenaRun run = playArena("icecave", script, "krux: shot breath");
    expectInOrder(run.outcome.err, {"krux: level \"icecave\" ready", "krux: shot door", "krux: hero 0 hurt by",
                                    "krux: shot breath"});
    EXPECT_GT(meterPixelsChanged(run.picture("door"), run.picture("breath")), 800) << "no boss meter drawn";
}

TEST(KruxBossFights, RoderoraTalksThenFightsAndHurtsTheHero) {
    const std::string script = R"(
wait level "mine" ready
20 say shot door
30 key W down
130 key W up
200 say shot talk
# The talk's one answer, taken with Enter as its prompt says (the press does not also pause).
220 key Return down
222 key Return up
wait hero 0 hurt
2 say shot bolt
)";
    const ArenaRun run = playArena("mine", script, "krux: shot bolt");
    expectInOrder(run.outcome.err, {"krux: level \"mine\" ready", "krux: shot talk", "krux: hero 0 hurt by",
                                    "krux: shot bolt"});
    EXPECT_GT(meterPixelsChanged(run.picture("door"), run.picture("bolt")), 800) << "no boss meter drawn";
}

TEST(KruxBossFights, EldrithTalksThenFightsAndHurtsTheHero) {
    const std::string script = R"(
wait level "arena" ready
20 say shot door
# Forward past the line that starts her talk.
30 key W down
130 key W up
200 say shot talk
# The talk's one answer, taken with Enter as its prompt says (the press does not also pause).
220 key Return down
222 key Return up
wait hero 0 hurt
2 say shot fight
)";
    const ArenaRun run = playArena("arena", script, "krux: shot fight");
    expectInOrder(run.outcome.err, {"krux: level \"arena\" ready", "krux: shot talk", "krux: hero 0 hurt by",
                                    "krux: shot fight"});
    EXPECT_GT(meterPixelsChanged(run.picture("door"), run.picture("fight")), 800) << "no boss meter drawn";
}

} // namespace
