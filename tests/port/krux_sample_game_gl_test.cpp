// The sample installation played end to end by the real krux program on a display of its own,
// driven by an input script through real SDL events as a newcomer would play it: the main menu,
// a new one-player game, the class screen, the loading screen, the new game's level (the
// peaceful yard); the hero walks to the chest and opens it, takes the steps down into the
// cellar, where it is given a fire sword and a shield, waits for the bugbear that comes at
// it and takes its blow (the health bar flashes), attacks it with the attack button until it
// falls (the sword burning while it is near), picks up the gold on the way to the save crystal
// and saves there through the save browser (its texts drawn over its frames); a look at the
// inventory; the pause menu and its question lead out to the main menu (every text these
// screens write on their panels reading at WCAG's 4.5:1 at least), the save is loaded, the hero stands where it was saved with the
// same gold, hit points and inventory, and a step to the left shows the shield on its left arm.
// A picture of the window is taken at each milestone the script names, kept in the build folder
// with the program's log, and checked.
#include "save/config_file.h"
#include "save/save_format.h"
#include "kot/system/bytes.h"
#include "tests/port/krux_process.h"
#include "tests/port/own_display.h"
#include "tests/port/text_contrast.h"
#include "tests/port/window_shots.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using kruxtest::KruxProcess;
using kruxtest::Outcome;

// Colour classes of the sample levels: the archer's figure (light blue), the bugbear's (brown),
// the HUD's health bar (red on black) and the bar flashed at full brightness, the flames of
// the fire sword (saturated red, orange to white), the shield's painted face (green, dark in
// the cellar's light), anything else.
bool heroBlue(const uint8_t* p) { return p[2] > 120 && p[2] > p[0] + 60 && p[1] > 80; }
// The new-game clothes the hero wears over the figure: a light grey, brighter than any floor.
bool clothesGrey(const uint8_t* p) {
    const int lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
    return lo > 100 && hi - lo < 30;
}
bool heroDrawn(const uint8_t* p) { return heroBlue(p) || clothesGrey(p); }
bool bugbearBrown(const uint8_t* p) { return p[0] > 120 && p[0] > p[1] + 50 && p[1] > p[2] + 20 && p[2] < 90; }
bool healthRed(const uint8_t* p) { return p[0] > 90 && p[1] < 40 && p[2] < 40; }
bool flashedRed(const uint8_t* p) { return p[0] > 200 && p[1] < 40 && p[2] < 40; }
bool flame(const uint8_t* p) { return p[0] >= 250 && p[1] >= 90; }
bool shieldGreen(const uint8_t* p) { return p[1] >= 16 && p[1] > p[0] + 10 && p[1] > p[2] + 10; }

int countIn(const WindowPicture& w, double x0, double y0, double x1, double y1, bool (*test)(const uint8_t*)) {
    int n = 0;
    for (int y = int(y0 * w.height); y < int(y1 * w.height); ++y)
        for (int x = int(x0 * w.width); x < int(x1 * w.width); ++x) n += test(w.at(x, y)) ? 1 : 0;
    return n;
}

size_t distinctColours(const WindowPicture& w) {
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 2 < w.rgb.size(); i += 3 * 7)
        colours.insert(uint32_t(w.rgb[i] >> 3) << 10 | uint32_t(w.rgb[i + 1] >> 3) << 5 | uint32_t(w.rgb[i + 2] >> 3));
    return colours.size();
}

void keepPicture(const kruxtest::WindowShot& p, int index) {
    char name[64];
    std::snprintf(name, sizeof name, "%02d-%s.png", index, p.name.c_str());
    kruxtest::keepWindowPicture(fs::path(KRUX_TEST_ARTEFACTS) / "sample-game" / name, p.window);
}

// "krux: hero 0 at (x, y, z), gold G, hit points H, items ..." after `after` in the log.
struct HeroLine {
    double x = NAN, y = NAN, z = NAN, hitPoints = NAN;
    int gold = -1;
    std::string items;
};
HeroLine heroLineAfter(const std::string& log, const std::string& after) {
    HeroLine h;
    const size_t from = log.find(after);
    if (from == std::string::npos) return h;
    const size_t at = log.find("krux: hero 0 at (", from);
    if (at == std::string::npos) return h;
    const std::string line = log.substr(at, log.find('\n', at) - at);
    char items[256] = {};
    std::sscanf(line.c_str(), "krux: hero 0 at (%lf, %lf, %lf), gold %d, hit points %lf, items %255[^\n]", &h.x, &h.y,
                &h.z, &h.gold, &h.hitPoints, items);
    h.items = items;
    return h;
}

TEST(KruxSampleGame, FromTheMainMenuToASavedGameAndBack) {
#if defined(__SANITIZE_THREAD__)
    // Minutes of play under ThreadSanitizer: the play through is the AddressSanitizer and
    // optimised builds' (the krux program's threads are the other port tests' there).
    GTEST_SKIP() << "played by the AddressSanitizer and optimised builds";
#endif
    const kruxtest::KruxSetUp setUp({.sampleInstallation = true, .ownDisplay = true});
    ASSERT_TRUE(setUp.ready());
    // The play through (tests/data/sample-game.script), also what the README's picture shows.
    const fs::path script = KRUX_SAMPLE_GAME_SCRIPT;
    const fs::path& local = setUp.local();

    // The program stops itself at each shot line until its picture is taken (however late this
    // watcher reads the line, the window still shows the frame it marks), then goes on.
    KruxProcess krux =
        setUp.krux({{"KRUX_INPUT_SCRIPT", script.string()}, {"KRUX_INPUT_SCRIPT_STOP_AT", "shot "}});
    kruxtest::WindowShots shots(setUp.displayName());
    krux.progress = [&](pid_t pid, const std::string& err) { shots.take(pid, err); };
    krux.stop = [](pid_t) {}; // the script ends the program
    const Outcome o = krux.run(false);
    const std::vector<kruxtest::WindowShot>& pictures = shots.taken();
    // Every picture kept, also those of a run that went wrong.
    std::map<std::string, const WindowPicture*> byName;
    for (size_t i = 0; i < pictures.size(); ++i) {
        keepPicture(pictures[i], int(i));
        byName[pictures[i].name] = &pictures[i].window;
    }
    // The program's log beside them: the milestones and the frames the pictures mark.
    testsupport::writeFile(fs::path(KRUX_TEST_ARTEFACTS) / "sample-game" / "krux.log",
                           std::vector<uint8_t>(o.err.begin(), o.err.end()));
    EXPECT_TRUE(kruxtest::endedCleanly(o));
    // Every lump the play needs is in the sample installation, and every text it looks up
    // (the program logs a missing key while a script plays).
    EXPECT_EQ(o.err.find("is missing"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("krux: text \""), std::string::npos) << o.err;

    // What the cellar's pictures claim, checked before the milestones so that a play that
    // stalls still reports them (a missing picture counts as empty).
    const WindowPicture none;
    const auto picture = [&](const char* name) -> const WindowPicture& {
        const auto it = byName.find(name);
        if (it != byName.end()) return *it->second;
        ADD_FAILURE() << "no picture \"" << name << "\"";
        return none;
    };
    // The bugbear's blow flashes the health bar: drawn at full brightness on the frame after
    // it, at its usual brightness again a few frames later.
    const int flashed = countIn(picture("hit"), 0.0, 0.0, 0.3, 0.2, flashedRed);
    const int unflashed = countIn(picture("enchant"), 0.0, 0.0, 0.3, 0.2, flashedRed);
    EXPECT_GT(flashed, 500) << "the health bar did not flash";
    EXPECT_LT(unflashed, flashed / 10) << "the health bar stays bright";
    // The fire sword burns around the hero while the bugbear is near; after the load, with no
    // enemy near, the same sword shows no flames.
    // (Below the mouse pointer, a yellow arrow at the top of the view.)
    const int burning = countIn(picture("enchant"), 0.35, 0.32, 0.65, 0.7, flame);
    const int calm = countIn(picture("shield"), 0.35, 0.32, 0.65, 0.7, flame);
    EXPECT_GT(burning, 300) << "the enchanted sword shows no fire";
    EXPECT_LT(calm, burning / 10) << "the sword burns with no enemy near";
    // The shield sits on the left arm, which the step to the left turned to the camera: its
    // face below the sword arm, not up in the sword hand on the far side.
    const int offHand = countIn(picture("shield"), 0.45, 0.515, 0.50, 0.555, shieldGreen);
    const int swordHand = countIn(picture("shield"), 0.45, 0.44, 0.52, 0.50, shieldGreen);
    // (The shield's face, sized for an item list's row, covers some 120 pixels here.)
    EXPECT_GT(offHand, 80) << "no shield in the off hand";
    EXPECT_GT(offHand, 4 * swordHand) << "the shield sits in the sword hand: " << offHand << " / " << swordHand;

    // The save crystal's browser shows its texts over its frames: the title at the top, the
    // new-save row in the list, and, the mouse being usable, the prompt on the bottom band.
    struct Ink {
        const char* what;
        int x0, y0, x1, y1, least;
    };
    for (const Ink& i :
         {Ink{"title", 250, 116, 390, 132, 20}, Ink{"new-save row", 78, 151, 200, 166, 20},
          Ink{"bottom prompt", 160, 401, 480, 416, 100}}) {
        const int ink = kruxtest::textContrast(picture("browser"), i.x0, i.y0, i.x1, i.y1).inkPixels;
        EXPECT_GE(ink, i.least) << "the save browser draws no " << i.what;
    }

    // The texts the screens write on their panels read: WCAG's 4.5:1 at least between each
    // text's ink and its panel, a selected row's and an unselected one's alike; and a selected
    // row's panel stands out from an unselected one's.
    struct Written {
        const char* picture;
        const char* what;
        int x0, y0, x1, y1;
    };
    const Written written[] = {
        {"menu", "selected row", 200, 234, 440, 260},      {"menu", "unselected row", 200, 271, 440, 297},
        {"pause", "selected row", 220, 131, 420, 146},     {"pause", "unselected row", 220, 167, 420, 182},
        {"question", "question", 120, 195, 520, 212},      {"question", "selected button", 338, 234, 416, 254},
        {"question", "unselected button", 216, 234, 294, 254}, {"browser", "title", 250, 116, 390, 132},
        {"browser", "selected row", 78, 151, 200, 166},    {"inventory", "item name", 10, 113, 200, 128},
        {"inventory", "weight", 55, 37, 140, 52}};
    std::map<std::string, kruxtest::TextContrast> measured;
    for (const Written& t : written) {
        const kruxtest::TextContrast c = kruxtest::textContrast(picture(t.picture), t.x0, t.y0, t.x1, t.y1);
        measured[std::string(t.picture) + " " + t.what] = c;
        EXPECT_GE(c.inkPixels, 30) << t.picture << ": no text on the " << t.what;
        EXPECT_GE(c.ratio, 4.5) << t.picture << ": the " << t.what << " reads at " << c.ratio << ":1, ink "
                                << int(c.ink[0]) << ", " << int(c.ink[1]) << ", " << int(c.ink[2]) << " on "
                                << int(c.panel[0]) << ", " << int(c.panel[1]) << ", " << int(c.panel[2]);
    }
    // The texts written over the scene or on dark bands read too, against the band or the
    // scene right around them: the info band's "Game saved.", the hero's prompt at the chest,
    // the save browser's bottom prompt, the gold counter and the inventory's help line (the part
    // of it left of the hero's stage). A text's colour and its band set how far any glyph can
    // make it stand out: its fill in its colour or its black outline, whichever stands out
    // more. Two of them cannot reach 4.5:1 and are held to what they can reach: the hero's
    // prompt (grey 0x46, at full intensity 0x8C and shown through the gamma ramp as 129) reaches
    // 4.36:1 by its fill on its half-black band over the yard's floor, and the help line (the
    // same grey) 3.6:1 by its outline on the light panel darkened by half.
    const double exponent = (1.0 - 0.8 * double(std::bit_cast<float>(kDefaultBrightnessBits))) * 2.4;
    const struct {
        const char* picture;
        const char* what;
        int x0, y0, x1, y1;
        kruxtest::Rgb drawn; // the text's colour at full intensity
    } banded[] = {{"saved", "info band", 250, 70, 390, 90, {200, 200, 60}},
                  {"chest", "hero's prompt", 200, 398, 440, 418, {140, 140, 140}},
                  {"browser", "bottom prompt", 160, 401, 480, 416, {140, 140, 140}},
                  {"gold", "gold counter", -71, 124, -57, 137, {255, 143, 72}},
                  {"inventory", "help line", 180, 430, 285, 452, {140, 140, 140}}};
    for (const auto& t : banded) {
        const kruxtest::TextContrast c = kruxtest::textContrast(picture(t.picture), t.x0, t.y0, t.x1, t.y1);
        const double reachable = std::max(
            kruxtest::contrastRatio(kruxtest::shownThroughGamma(t.drawn, exponent), c.panel),
            kruxtest::contrastRatio({0, 0, 0}, c.panel));
        EXPECT_GE(c.inkPixels, 30) << t.picture << ": no text on the " << t.what;
        EXPECT_GE(c.ratio, std::min(4.5, reachable * 0.97))
            << t.picture << ": the " << t.what << " reads at " << c.ratio << ":1 (a glyph can reach " << reachable
            << ":1), ink " << int(c.ink[0]) << ", " << int(c.ink[1]) << ", " << int(c.ink[2]) << " on "
            << int(c.panel[0]) << ", " << int(c.panel[1]) << ", " << int(c.panel[2]);
    }
    // And each shows its own colour, at full intensity for a byte of 0x80 and through the
    // frame's gamma ramp: the info band's text and the browser's title (red and green 0x64,
    // blue 0x1E) yellow, the gold counter's (red 0xE4, green 0x80, blue 0x40) orange, over-bright
    // and brought back whole.
    const struct {
        const char* picture;
        const char* what;
        int x0, y0, x1, y1;
        kruxtest::Rgb drawn;
    } coloured[] = {{"saved", "info band", 250, 70, 390, 90, {200, 200, 60}},
                    {"browser", "title", 250, 108, 390, 122, {200, 200, 60}},
                    {"gold", "gold counter", -71, 124, -57, 137, {255, 143, 72}}};
    for (const auto& t : coloured) {
        const kruxtest::Rgb fill = kruxtest::textFill(picture(t.picture), t.x0, t.y0, t.x1, t.y1);
        const kruxtest::Rgb shown = kruxtest::shownThroughGamma(t.drawn, exponent);
        for (size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(fill[k], shown[k], 30) << t.picture << ": the " << t.what << " is filled with " << int(fill[0])
                                               << ", " << int(fill[1]) << ", " << int(fill[2]) << ", not "
                                               << int(shown[0]) << ", " << int(shown[1]) << ", " << int(shown[2]);
    }
    for (const char* screen : {"menu", "pause"}) {
        const std::string name = screen;
        const double apart = kruxtest::contrastRatio(measured[name + " selected row"].panel,
                                                     measured[name + " unselected row"].panel);
        EXPECT_GE(apart, 1.15) << screen << ": the selected row looks like the others";
    }
    EXPECT_GE(kruxtest::contrastRatio(measured["question selected button"].panel,
                                      measured["question unselected button"].panel),
              1.15)
        << "the question's selected button looks like the other";

    // The milestones, in order.
    size_t at = 0;
    for (const char* milestone :
         {"krux: menu entered", "krux: new game: players 1, difficulty 1, classes 0 2, level cuttown",
          "krux: level \"cuttown\" ready", "krux: shot chest", "krux: level \"cellar1\" ready",
          "krux: shot bugbear", "krux: hero 0 hurt by", "krux: shot hit", "krux: shot enchant",
          "krux: creature \"BugBear\" died at", "krux: shot killed", "krux: game saved to",
          "krux: menu entered", "krux: level \"cellar1\" ready", "krux: shot shield",
          "krux: menu entered"}) {
        const size_t found = o.err.find(milestone, at);
        ASSERT_NE(found, std::string::npos) << milestone << "\n" << o.err;
        at = found + 1;
    }

    // None of the pictures of one flat colour; the hero drawn in the middle of the view and the
    // HUD's health bar at the top left once in play.
    for (const char* name : {"menu", "classes", "level", "chest", "cellar", "bugbear", "hit", "enchant", "killed",
                             "gold", "browser", "saved", "inventory", "pause", "question", "loaded", "shield"}) {
        ASSERT_TRUE(byName.count(name)) << name;
        const WindowPicture& w = *byName[name];
        ASSERT_GT(w.width, 0) << name;
        EXPECT_GT(distinctColours(w), 40u) << name << ": one flat colour";
    }
    for (const char* name : {"level", "chest", "cellar", "loaded"}) {
        const WindowPicture& w = *byName[name];
        EXPECT_GT(countIn(w, 0.4, 0.3, 0.6, 0.7, heroDrawn), 200) << name << ": the hero is not drawn";
        EXPECT_GT(countIn(w, 0.0, 0.0, 0.3, 0.2, healthRed), 200) << name << ": no health bar";
    }
    // The bugbear stands in front of the hero (above it in the view) while it lives; after the
    // kill its corpse lies there instead, so the same area shows a different amount of it.
    const int alive = countIn(*byName["bugbear"], 0.42, 0.3, 0.58, 0.55, bugbearBrown);
    const int dead = countIn(*byName["killed"], 0.42, 0.3, 0.58, 0.55, bugbearBrown);
    EXPECT_GT(alive, 300) << "the bugbear is not in view";
    EXPECT_GT(std::abs(alive - dead), alive / 4) << "the bugbear's area did not change: " << alive << " -> " << dead;


    // The gold on the way (after the kill) was picked up; after the load the hero stands where it was saved
    // (within a unit), with the same gold, hit points and items.
    const HeroLine start = heroLineAfter(o.err, "krux: level \"cuttown\" ready");
    const HeroLine saved = heroLineAfter(o.err, "krux: game saved to");
    const size_t loadedAt = o.err.find("krux: level \"cellar1\" ready", o.err.find("krux: game saved to"));
    ASSERT_NE(loadedAt, std::string::npos);
    const HeroLine loaded = heroLineAfter(o.err.substr(loadedAt), "krux: level \"cellar1\" ready");
    EXPECT_GT(saved.gold, start.gold) << o.err;
    EXPECT_GT(std::hypot(saved.x - start.x, saved.y - start.y), 50.0) << "the hero did not walk\n" << o.err;
    EXPECT_LT(std::hypot(loaded.x - saved.x, loaded.y - saved.y), 1.0) << o.err;
    EXPECT_LT(std::fabs(loaded.z - saved.z), 1.0) << o.err;
    EXPECT_EQ(loaded.gold, saved.gold);
    EXPECT_DOUBLE_EQ(loaded.hitPoints, saved.hitPoints);
    EXPECT_EQ(loaded.items, saved.items);
    EXPECT_FALSE(saved.items.empty());

    // The save file passes the save check whole and holds what was reported.
    const fs::path file = local / "krux" / "savedata" / "save0000" / "krux.sav";
    const std::vector<uint8_t> bytes = testsupport::readFileBytes(file);
    const SaveCheck check = checkSaveImage(bytes.data(), bytes.size(), SaveCheckScope::Whole);
    EXPECT_TRUE(check.ok()) << saveFaultName(check.fault) << " at " << check.offset;
    ASSERT_EQ(bytes.size(), size_t(kSaveFileBytes));
    const uint8_t* entry = bytes.data() + saveHeroEntryOffset(0);
    EXPECT_NEAR(KOT::loadF32LE(entry + SaveAt::entryPosition), saved.x, 0.01);
    EXPECT_NEAR(KOT::loadF32LE(entry + SaveAt::entryPosition + 4), saved.y, 0.01);
}

} // namespace
