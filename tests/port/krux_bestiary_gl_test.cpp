// The sample installation's halls and creatures' room played by the real krux program on a
// display of its own: a game started in the halls (KRUX_START_LEVEL), the hero walks onto the
// steps to the creatures' room and arrives there beside the steps back; the room's first view
// shows each class's figure in its own colour, the creatures awake. The hero walks back onto
// those steps to the halls and on through the yard's steps into the yard. The pictures are
// kept under the test artefacts ("bestiary") with the program's log.
#include "tests/port/krux_process.h"
#include "tests/port/own_display.h"
#include "tests/port/window_shots.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using kruxtest::KruxProcess;
using kruxtest::Outcome;

// Keys by the camera's first look (north-west): W north-west, D and S together east, A
// south-west.
const char* const kScript = R"(# From the halls' start straight ahead onto the steps to the creatures' room, and a look.
wait level "halls" ready
30 say shot halls
40 key W down
wait level "beasts" ready
0 key W up
60 say shot beasts
# East onto the steps back to the halls.
70 key D down
70 key S down
wait level "halls" ready
0 key D up
0 key S up
20 say shot halls-back
# South-west to the west wall, along it onto the yard's steps.
30 key A down
wait level "cuttown" ready
0 key A up
30 say shot yard
)";

// A figure's colour as its share of red, green and blue: lighting scales a lit figure's colour
// but keeps its shares.
struct Shares {
    float r, g, b;
};
Shares sharesOf(int r, int g, int b) {
    const float sum = float(r + g + b);
    return {float(r) / sum, float(g) / sum, float(b) / sum};
}

// Pixels of the picture (but the HUD's bars at the top left) bright enough to tell and whose shares lie
// within `tolerance` (summed) of the colour's.
int pixelsOfColour(const WindowPicture& w, int r, int g, int b, float tolerance = 0.1f) {
    const Shares want = sharesOf(r, g, b);
    int n = 0;
    for (int y = 0; y < w.height; ++y)
        for (int x = y < w.height * 3 / 20 ? w.width * 9 / 40 : 0; x < w.width; ++x) {
            const uint8_t* p = w.at(x, y);
            if (p[0] + p[1] + p[2] < 90) continue;
            const Shares s = sharesOf(p[0], p[1], p[2]);
            n += std::fabs(s.r - want.r) + std::fabs(s.g - want.g) + std::fabs(s.b - want.b) < tolerance ? 1 : 0;
        }
    return n;
}

TEST(KruxBestiary, TheHallsStepsLeadToTheCreaturesRoomWhichShowsEveryFigure) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "played by the AddressSanitizer and optimised builds";
#endif
    const kruxtest::KruxSetUp setUp({.sampleInstallation = true, .ownDisplay = true});
    ASSERT_TRUE(setUp.ready());
    const fs::path script = setUp.writeScript("bestiary.script", kScript);
    // The program stops itself at each shot line until its picture is taken.
    KruxProcess krux = setUp.krux({{"KRUX_START_LEVEL", "halls"},
                                   {"KRUX_INPUT_SCRIPT", script.string()},
                                   {"KRUX_INPUT_SCRIPT_STOP_AT", "shot "}});
    kruxtest::WindowShots shots(setUp.displayName());
    krux.progress = [&](pid_t pid, const std::string& err) { shots.take(pid, err); };
    // The last picture taken, the program is ended.
    krux.stopMarker = "krux: shot yard\n";
    const Outcome o = krux.run(true);
    std::map<std::string, WindowPicture> pictures;
    for (const kruxtest::WindowShot& shot : shots.taken()) {
        if (shot.window.width > 0)
            kruxtest::keepWindowPicture(fs::path(KRUX_TEST_ARTEFACTS) / "bestiary" / (shot.name + ".png"), shot.window);
        pictures[shot.name] = shot.window;
    }
    testsupport::writeFile(fs::path(KRUX_TEST_ARTEFACTS) / "bestiary" / "krux.log",
                           std::vector<uint8_t>(o.err.begin(), o.err.end()));
    EXPECT_TRUE(kruxtest::endedCleanly(o));
    EXPECT_EQ(o.err.find("is missing"), std::string::npos) << o.err;

    // Each class's figure in view, told by its colour (the sample installation's figures).
    ASSERT_TRUE(pictures.count("beasts")) << o.err;
    const WindowPicture& room = pictures["beasts"];
    ASSERT_GT(room.width, 0);
    const struct {
        const char* name;
        int r, g, b;
    } figures[] = {{"Thief", 20, 40, 230},      {"GasSpore", 230, 220, 20},      {"KoboldShaman", 240, 30, 170},
                   {"FireElemental", 255, 140, 20}, {"Lizardman", 30, 200, 40}, {"FrostGiant", 200, 235, 255},
                   {"Gargoyle", 150, 50, 230}};
    for (const auto& f : figures) EXPECT_GT(pixelsOfColour(room, f.r, f.g, f.b), 100) << f.name << " is not in view";

    // Off each flight of steps, the hero arrived at the start beside the steps back: in the
    // room, in the halls by the room's steps, in the yard by the halls' steps.
    const struct {
        const char* level;
        double x, y;
    } arrivals[] = {{"beasts", 550, 260}, {"halls", 90, 360}, {"cuttown", 550, 500}};
    size_t at = o.err.find("krux: shot halls");
    ASSERT_NE(at, std::string::npos) << o.err;
    for (const auto& a : arrivals) {
        const size_t ready = o.err.find("krux: level \"" + std::string(a.level) + "\" ready", at);
        ASSERT_NE(ready, std::string::npos) << a.level << "\n" << o.err;
        at = o.err.find("krux: hero 0 at (", ready);
        ASSERT_NE(at, std::string::npos) << o.err;
        double x = NAN, y = NAN;
        ASSERT_EQ(std::sscanf(o.err.c_str() + at, "krux: hero 0 at (%lf, %lf", &x, &y), 2);
        EXPECT_NEAR(x, a.x, 2) << a.level << "\n" << o.err;
        EXPECT_NEAR(y, a.y, 2) << a.level << "\n" << o.err;
    }
    for (const char* shot : {"halls-back", "yard"}) EXPECT_TRUE(pictures.count(shot)) << shot << "\n" << o.err;
}

} // namespace
