// Four boss arenas of the sample installation played by the real krux program on a display of
// its own, each entered directly (KRUX_START_LEVEL) and played by an input script as a person
// would: the lizard king Sessth ("lizking") and the floating eye Davivi ("eyelair") are spoken
// to, released and seen on the boss meter as they strike the hero; Karne ("hideout") is spoken
// to and fought to his death, after which the way back up to the hub opens; the crypt orb
// ("crypt") wakes as the hero walks up to it, closes the vault, goes through its stages and is
// struck until it bursts, after which the way out opens. The pictures the scripts name are
// kept under the test artefacts' folder "bosses" with each run's log.
#include "tests/port/krux_process.h"
#include "tests/port/own_display.h"
#include "tests/support/files.h"
#include "tests/support/level_builder.h"
#include "tests/support/png_builder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

using kruxtest::KruxProcess;
using kruxtest::Outcome;

struct ArenaPlay {
    Outcome outcome;
    std::map<std::string, WindowPicture> pictures;
    const WindowPicture& picture(const std::string& name) const {
        static const WindowPicture none;
        const auto it = pictures.find(name);
        if (it != pictures.end()) return it->second;
        ADD_FAILURE() << "no picture \"" << name << "\"";
        return none;
    }
};

void keepPicture(const std::string& level, const std::string& name, const WindowPicture& w) {
    const fs::path folder = fs::path(KRUX_TEST_ARTEFACTS) / "bosses";
    fs::create_directories(folder);
    testsupport::PngDesc png;
    png.width = uint32_t(w.width);
    png.height = uint32_t(w.height);
    png.colourType = 2;
    png.samples.assign(w.rgb.begin(), w.rgb.end());
    testsupport::writeFile(folder / (level + "-" + name + ".png"), testsupport::buildPng(png));
}

// Plays `script` in `level` until the program reports "shot end" (then it is stopped), taking
// a picture at each "say shot <name>" line; the pictures and the log are kept.
ArenaPlay playArena(const std::string& level, const std::string& script) {
    ArenaPlay play;
    const kruxtest::KruxSetUp setUp({.sampleInstallation = true, .ownDisplay = true});
    EXPECT_TRUE(setUp.ready());
    // The hub the arenas lead back to belongs to another part of the sample installation: a bare
    // stand-in where it is missing keeps these runs to the arenas.
    const fs::path hub = setUp.install() / "res" / "halls.gob";
    if (!fs::exists(hub)) testsupport::writeFile(hub, testsupport::levelGob("halls", testsupport::smallWorld(), {}));

    KruxProcess krux = setUp.krux({{"KRUX_START_LEVEL", level},
                                   {"KRUX_INPUT_SCRIPT", setUp.writeScript(level + ".script", script).string()},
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
            play.pictures[name] = std::move(w);
            kill(pid, SIGCONT);
        }
    };
    krux.stopMarker = "krux: shot end";
    krux.stop = [](pid_t pid) {
        kill(pid, SIGCONT);
        kill(pid, SIGTERM);
    };
    play.outcome = krux.run(true);
    for (const auto& [name, w] : play.pictures) keepPicture(level, name, w);
    testsupport::writeFile(fs::path(KRUX_TEST_ARTEFACTS) / "bosses" / (level + ".log"),
                           std::vector<uint8_t>(play.outcome.err.begin(), play.outcome.err.end()));
    EXPECT_TRUE(kruxtest::endedCleanly(play.outcome));
    return play;
}

// The milestones in this order in the log.
void expectInOrder(const std::string& log, std::initializer_list<const char*> milestones) {
    size_t at = 0;
    for (const char* milestone : milestones) {
        const size_t found = log.find(milestone, at);
        ASSERT_NE(found, std::string::npos) << milestone << "\n" << log;
        at = found + 1;
    }
}

// Pixels that differ between two pictures in a part of the window (fractions of its size).
int changedIn(const WindowPicture& a, const WindowPicture& b, double x0, double y0, double x1, double y1) {
    if (a.width != b.width || a.height != b.height || a.width == 0) return 0;
    int n = 0;
    for (int y = int(y0 * a.height); y < int(y1 * a.height); ++y)
        for (int x = int(x0 * a.width); x < int(x1 * a.width); ++x) {
            const uint8_t *p = a.at(x, y), *q = b.at(x, y);
            n += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 48 ? 1 : 0;
        }
    return n;
}

// The boss meter's bar: 203 x 15 of the 640 x 480 screen from (218, 400).
int meterChange(const WindowPicture& before, const WindowPicture& after) {
    return changedIn(before, after, 218.0 / 640, 398.0 / 480, 421.0 / 640, 417.0 / 480);
}

} // namespace

TEST(KruxBossFights2, Calibrate) {
    const ArenaPlay p = playArena("hideout", R"(wait level "hideout" ready
0 mouse 640 200
30 key W down
145 key W up
150 say shot calm
160 key X down
161 key X up
190 say shot talk
250 key Return down
251 key Return up
280 key Return down
281 key Return up
310 key Return down
311 key Return up
wait boss "Karne" released
30 say shot meter
40 button left down
42 button left up
60 button left down
62 button left up
80 button left down
82 button left up
100 button left down
102 button left up
120 button left down
122 button left up
140 button left down
142 button left up
160 button left down
162 button left up
180 button left down
182 button left up
200 button left down
202 button left up
220 button left down
222 button left up
240 button left down
242 button left up
260 button left down
262 button left up
280 button left down
282 button left up
300 button left down
302 button left up
320 button left down
322 button left up
340 button left down
342 button left up
360 button left down
362 button left up
380 button left down
382 button left up
400 button left down
402 button left up
420 button left down
422 button left up
440 button left down
442 button left up
460 button left down
462 button left up
480 button left down
482 button left up
500 button left down
502 button left up
520 button left down
522 button left up
540 button left down
542 button left up
560 button left down
562 button left up
580 button left down
582 button left up
600 button left down
602 button left up
620 button left down
622 button left up
640 button left down
642 button left up
660 button left down
662 button left up
680 button left down
682 button left up
700 button left down
702 button left up
720 button left down
722 button left up
740 button left down
742 button left up
760 button left down
762 button left up
780 button left down
782 button left up
800 button left down
802 button left up
820 button left down
822 button left up
840 button left down
842 button left up
860 button left down
862 button left up
880 button left down
882 button left up
900 button left down
902 button left up
920 button left down
922 button left up
940 button left down
942 button left up
960 button left down
962 button left up
980 button left down
982 button left up
1000 button left down
1002 button left up
1020 button left down
1022 button left up
1040 button left down
1042 button left up
1060 button left down
1062 button left up
1080 button left down
1082 button left up
1100 button left down
1102 button left up
1120 button left down
1122 button left up
1140 button left down
1142 button left up
1160 button left down
1162 button left up
1180 button left down
1182 button left up
1200 button left down
1202 button left up
1220 button left down
1222 button left up
1240 button left down
1242 button left up
1260 button left down
1262 button left up
1280 button left down
1282 button left up
1300 button left down
1302 button left up
1320 button left down
1322 button left up
1340 button left down
1342 button left up
1360 button left down
1362 button left up
1380 button left down
1382 button left up
1400 button left down
1402 button left up
1420 button left down
1422 button left up
1440 button left down
1442 button left up
1460 button left down
1462 button left up
1480 button left down
1482 button left up
1500 button left down
1502 button left up
1520 button left down
1522 button left up
1540 button left down
1542 button left up
1560 button left down
1562 button left up
1580 button left down
1582 button left up
1600 button left down
1602 button left up
1620 button left down
1622 button left up
1640 button left down
1642 button left up
1660 button left down
1662 button left up
1680 button left down
1682 button left up
1700 button left down
1702 button left up
1720 button left down
1722 button left up
1740 button left down
1742 button left up
1760 button left down
1762 button left up
1780 button left down
1782 button left up
1800 button left down
1802 button left up
1820 button left down
1822 button left up
1840 button left down
1842 button left up
1860 button left down
1862 button left up
1880 button left down
1882 button left up
1900 button left down
1902 button left up
1920 button left down
1922 button left up
1940 button left down
1942 button left up
1960 button left down
1962 button left up
1980 button left down
1982 button left up
2000 button left down
2002 button left up
2020 button left down
2022 button left up
2040 button left down
2042 button left up
2060 button left down
2062 button left up
2080 button left down
2082 button left up
2100 button left down
2102 button left up
2120 button left down
2122 button left up
2140 button left down
2142 button left up
2160 button left down
2162 button left up
2180 button left down
2182 button left up
2200 button left down
2202 button left up
2220 button left down
2222 button left up
2240 button left down
2242 button left up
2260 button left down
2262 button left up
2280 button left down
2282 button left up
2300 button left down
2302 button left up
2320 button left down
2322 button left up
2340 button left down
2342 button left up
2360 button left down
2362 button left up
2380 button left down
2382 button left up
600 say shot fight
wait creature "Karne" died
10 say shot killed
20 key S down
20 key A down
320 key A up
320 key D down
620 key S up
620 key D up
630 say shot corner
900 say shot end
wait level "halls" ready
20 say shot end
)");
    std::fprintf(stderr, "%s\n", p.outcome.err.c_str());
}
