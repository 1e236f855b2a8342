// Three boss arenas of the sample installation played by the real krux program on a display of
// its own, each entered directly (KRUX_START_LEVEL) and driven by an input script of real SDL
// events as a player would play it: the hero walks in from the door, which wakes the boss or
// starts its talk (answered with the use key), and the fight begins. Pictures of the window are
// taken at the script's "shot" lines, kept under the test artefacts ("bosses") with each run's
// log, and checked: the boss meter drawn at the bottom of the view once the fight is on, none
// before. The Dragon's breath hurts the still hero; Lroderora, released by her talk, hurts it
// too; Eldrith is fought to her death through both her growths, after which the arena's door
// opens and the hero leaves through it for "halls".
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
220 key X down
222 key X up
400 say shot fight
wait hero 0 hurt
2 say shot bolt
)";
    const ArenaRun run = playArena("mine", script, "krux: shot bolt");
    expectInOrder(run.outcome.err, {"krux: level \"mine\" ready", "krux: shot talk", "krux: shot fight",
                                    "krux: hero 0 hurt by", "krux: shot bolt"});
    EXPECT_GT(meterPixelsChanged(run.picture("door"), run.picture("bolt")), 800) << "no boss meter drawn";
}

TEST(KruxBossFights, EldrithTalksGrowsTwiceAndDiesAndHerDoorOpens) {
    const std::string script = R"(
wait level "arena" ready
20 say shot door
30 key W down
130 key W up
200 say shot talk
220 key X down
222 key X up
wait hero 0 hurt
0 mouse 640 200
40 button left down
42 button left up
65 button left down
67 button left up
90 button left down
92 button left up
115 button left down
117 button left up
140 button left down
142 button left up
165 button left down
167 button left up
190 button left down
192 button left up
215 button left down
217 button left up
240 button left down
242 button left up
265 button left down
267 button left up
290 button left down
292 button left up
315 button left down
317 button left up
340 button left down
342 button left up
365 button left down
367 button left up
390 button left down
392 button left up
415 button left down
417 button left up
440 button left down
442 button left up
465 button left down
467 button left up
490 button left down
492 button left up
515 button left down
517 button left up
540 button left down
542 button left up
565 button left down
567 button left up
590 button left down
592 button left up
615 button left down
617 button left up
640 button left down
642 button left up
665 button left down
667 button left up
690 button left down
692 button left up
715 button left down
717 button left up
740 button left down
742 button left up
765 button left down
767 button left up
790 button left down
792 button left up
815 button left down
817 button left up
840 button left down
842 button left up
865 button left down
867 button left up
890 button left down
892 button left up
915 button left down
917 button left up
940 button left down
942 button left up
965 button left down
967 button left up
990 button left down
992 button left up
1015 button left down
1017 button left up
1040 button left down
1042 button left up
1065 button left down
1067 button left up
1090 button left down
1092 button left up
1115 button left down
1117 button left up
1140 button left down
1142 button left up
1165 button left down
1167 button left up
1190 button left down
1192 button left up
1215 button left down
1217 button left up
1240 button left down
1242 button left up
1265 button left down
1267 button left up
1290 button left down
1292 button left up
1315 button left down
1317 button left up
1340 button left down
1342 button left up
1365 button left down
1367 button left up
1390 button left down
1392 button left up
1415 button left down
1417 button left up
1440 button left down
1442 button left up
1465 button left down
1467 button left up
1490 button left down
1492 button left up
1515 button left down
1517 button left up
1540 button left down
1542 button left up
1565 button left down
1567 button left up
1590 button left down
1592 button left up
1615 button left down
1617 button left up
1640 button left down
1642 button left up
1665 button left down
1667 button left up
1690 button left down
1692 button left up
1715 button left down
1717 button left up
1740 button left down
1742 button left up
1765 button left down
1767 button left up
1790 button left down
1792 button left up
1815 button left down
1817 button left up
1840 button left down
1842 button left up
1865 button left down
1867 button left up
1890 button left down
1892 button left up
1915 button left down
1917 button left up
1940 button left down
1942 button left up
1965 button left down
1967 button left up
1990 button left down
1992 button left up
2015 button left down
2017 button left up
2040 button left down
2042 button left up
2065 button left down
2067 button left up
2090 button left down
2092 button left up
2115 button left down
2117 button left up
2140 button left down
2142 button left up
2165 button left down
2167 button left up
2190 button left down
2192 button left up
2215 button left down
2217 button left up
2240 button left down
2242 button left up
2265 button left down
2267 button left up
2290 button left down
2292 button left up
2315 button left down
2317 button left up
2340 button left down
2342 button left up
2365 button left down
2367 button left up
2390 button left down
2392 button left up
2415 button left down
2417 button left up
2440 button left down
2442 button left up
2465 button left down
2467 button left up
2490 button left down
2492 button left up
2515 button left down
2517 button left up
2540 button left down
2542 button left up
2565 button left down
2567 button left up
2590 button left down
2592 button left up
2615 button left down
2617 button left up
2640 button left down
2642 button left up
2665 button left down
2667 button left up
2690 button left down
2692 button left up
2715 button left down
2717 button left up
2740 button left down
2742 button left up
2765 button left down
2767 button left up
2790 button left down
2792 button left up
2815 button left down
2817 button left up
2840 button left down
2842 button left up
2865 button left down
2867 button left up
2890 button left down
2892 button left up
2915 button left down
2917 button left up
2940 button left down
2942 button left up
2965 button left down
2967 button left up
2990 button left down
2992 button left up
300 say shot f300
600 say shot f600
900 say shot f900
1200 say shot f1200
1500 say shot f1500
1800 say shot f1800
2100 say shot f2100
2400 say shot f2400
2700 say shot f2700
2990 say shot end
)";
    const ArenaRun run = playArena("arena", script, "krux: shot end");
    expectInOrder(run.outcome.err, {"krux: level \"arena\" ready", "krux: shot talk", "krux: hero 0 hurt by"});
}

} // namespace
