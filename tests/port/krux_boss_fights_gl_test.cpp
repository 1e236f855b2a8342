// Three boss arenas of the sample installation played by the real krux program on a display of
// its own, each entered directly (KRUX_START_LEVEL) and driven by an input script of real SDL
// events as a player would play it: the hero, armed by the arena, walks in from the door, which
// wakes the boss or starts its talk (answered with Enter), and the fight begins. Pictures of
// the window are taken at the script's "shot" lines, kept under the test artefacts ("bosses")
// with each run's log, and checked: the boss meter drawn at the bottom of the view once the
// fight is on, none before. The Dragon's breath hurts the hero, who fights him to his death;
// then the arena's door opens and the hero leaves through it for "halls". Lroderora, released
// by her talk, hurts the hero; so does Eldrith, released by hers.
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

TEST(KruxBossFights, TheDragonWakesBreathesIceHurtsTheHeroAndDiesAndHisDoorOpens) {
    const std::string script = R"(
wait level "icecave" ready
20 say shot door
# Forward (north-west, towards the dragon) over the line that wakes him.
30 key W down
150 say shot walk
190 key W up
wait hero 0 hurt
2 say shot breath
# The hero swings at each click, facing the mouse's point ahead of it, where the dragon lies.
0 mouse 640 250
5 button left down
7 button left up
25 button left down
27 button left up
45 button left down
47 button left up
65 button left down
67 button left up
85 button left down
87 button left up
105 button left down
107 button left up
125 button left down
127 button left up
145 button left down
147 button left up
165 button left down
167 button left up
185 button left down
187 button left up
205 button left down
207 button left up
225 button left down
227 button left up
245 button left down
247 button left up
265 button left down
267 button left up
285 button left down
287 button left up
305 button left down
307 button left up
325 button left down
327 button left up
345 button left down
347 button left up
365 button left down
367 button left up
385 button left down
387 button left up
405 button left down
407 button left up
425 button left down
427 button left up
445 button left down
447 button left up
465 button left down
467 button left up
485 button left down
487 button left up
505 button left down
507 button left up
525 button left down
527 button left up
545 button left down
547 button left up
565 button left down
567 button left up
585 button left down
587 button left up
605 button left down
607 button left up
625 button left down
627 button left up
645 button left down
647 button left up
665 button left down
667 button left up
685 button left down
687 button left up
705 button left down
707 button left up
725 button left down
727 button left up
745 button left down
747 button left up
765 button left down
767 button left up
785 button left down
787 button left up
805 button left down
807 button left up
825 button left down
827 button left up
845 button left down
847 button left up
865 button left down
867 button left up
885 button left down
887 button left up
905 button left down
907 button left up
925 button left down
927 button left up
945 button left down
947 button left up
965 button left down
967 button left up
985 button left down
987 button left up
1005 button left down
1007 button left up
1025 button left down
1027 button left up
1045 button left down
1047 button left up
1065 button left down
1067 button left up
1085 button left down
1087 button left up
1105 button left down
1107 button left up
1125 button left down
1127 button left up
1145 button left down
1147 button left up
1165 button left down
1167 button left up
1185 button left down
1187 button left up
1205 button left down
1207 button left up
1225 button left down
1227 button left up
1245 button left down
1247 button left up
1265 button left down
1267 button left up
1285 button left down
1287 button left up
1305 button left down
1307 button left up
1325 button left down
1327 button left up
1345 button left down
1347 button left up
1365 button left down
1367 button left up
1385 button left down
1387 button left up
1405 button left down
1407 button left up
1425 button left down
1427 button left up
1445 button left down
1447 button left up
1465 button left down
1467 button left up
1485 button left down
1487 button left up
1505 button left down
1507 button left up
1525 button left down
1527 button left up
1545 button left down
1547 button left up
1565 button left down
1567 button left up
1585 button left down
1587 button left up
1605 button left down
1607 button left up
1625 button left down
1627 button left up
1645 button left down
1647 button left up
1665 button left down
1667 button left up
1685 button left down
1687 button left up
1705 button left down
1707 button left up
1725 button left down
1727 button left up
1745 button left down
1747 button left up
1765 button left down
1767 button left up
1785 button left down
1787 button left up
1805 button left down
1807 button left up
1825 button left down
1827 button left up
1845 button left down
1847 button left up
1865 button left down
1867 button left up
1885 button left down
1887 button left up
1905 button left down
1907 button left up
1925 button left down
1927 button left up
1945 button left down
1947 button left up
1965 button left down
1967 button left up
1985 button left down
1987 button left up
2005 button left down
2007 button left up
2025 button left down
2027 button left up
2045 button left down
2047 button left up
2065 button left down
2067 button left up
2085 button left down
2087 button left up
2105 button left down
2107 button left up
2125 button left down
2127 button left up
2145 button left down
2147 button left up
2165 button left down
2167 button left up
2185 button left down
2187 button left up
2205 button left down
2207 button left up
2225 button left down
2227 button left up
2245 button left down
2247 button left up
2265 button left down
2267 button left up
2285 button left down
2287 button left up
2305 button left down
2307 button left up
2325 button left down
2327 button left up
2345 button left down
2347 button left up
2365 button left down
2367 button left up
2385 button left down
2387 button left up
wait creature "Dragon" died
0 button left up
300 say shot dead
# His death opens the door: back and to the right to the east wall, then back along it
# through the door.
310 key S down
310 key D down
700 key D up
1100 key S up
)";
    const ArenaRun run = playArena("icecave", script, "krux: level \"icecave\" left for \"halls\"");
    expectInOrder(run.outcome.err, {"krux: level \"icecave\" ready", "krux: shot door", "krux: hero 0 hurt by",
                                    "krux: shot breath", "krux: creature \"Dragon\" died at", "krux: shot dead",
                                    "krux: level \"icecave\" left for \"halls\""});
    EXPECT_GT(meterPixelsChanged(run.picture("door"), run.picture("breath")), 800) << "no boss meter drawn";
}

TEST(KruxBossFights, RoderoraTalksThenFightsAndHurtsTheHero) {
    const std::string script = R"(
wait level "mine" ready
20 say shot door
30 key W down
130 key W up
200 say shot talk
# The talk's one answer, taken with Enter as its prompt says; the same press opens the pause
# menu, which Escape closes again.
220 key Return down
222 key Return up
250 key Escape down
252 key Escape up
400 say shot fight
wait hero 0 hurt
2 say shot bolt
)";
    const ArenaRun run = playArena("mine", script, "krux: shot bolt");
    expectInOrder(run.outcome.err, {"krux: level \"mine\" ready", "krux: shot talk", "krux: shot fight",
                                    "krux: hero 0 hurt by", "krux: shot bolt"});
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
# The talk's one answer, taken with Enter as its prompt says; the same press opens the pause
# menu, which Escape closes again.
220 key Return down
222 key Return up
250 key Escape down
252 key Escape up
wait hero 0 hurt
2 say shot fight
)";
    const ArenaRun run = playArena("arena", script, "krux: shot fight");
    expectInOrder(run.outcome.err, {"krux: level \"arena\" ready", "krux: shot talk", "krux: hero 0 hurt by",
                                    "krux: shot fight"});
    EXPECT_GT(meterPixelsChanged(run.picture("door"), run.picture("fight")), 800) << "no boss meter drawn";
}

} // namespace
