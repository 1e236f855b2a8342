// The screen tour: every screen a player can reach, opened in the real krux program on the
// sample installation by the input scripts of tests/data/tour/ (keys and mouse at a person's
// pace, the default bindings; two virtual controllers for the hero changer), one run of the
// program a test so that the runs go side by side:
// - "front": the main menu, the options (an option changed), the controls' players, keyboard or
//   controller and menu or game keys screens, both key lists, the controller screen, the
//   settings' confirmation, the credits, the load browser and the new game's players,
//   difficulty and class screens;
// - "town" (the sample yard, then its cellar): play with the HUD, the spell scroll, the
//   automap, the inventory's six tabs, the save browser at the crystal, the info band, the
//   pause menu and its options (the brightness moved), the settings' confirmation in play,
//   the load browser, the question box, the cellar's automap, the hero changer and its import
//   browser and, the bugbear left to strike, the death menu (the hero is not hurt in the
//   peaceful yard: it falls in the cellar);
// - "tutor": the tutor level's "intro" cut scene, ended by Escape, its automap and the pause
//   menu;
// - "tavern": Raroriv's shop, its Buy list (also scrolled, by keys and by a pad) and Sell list
//   and its stat tabs;
// - "lizking": the level-up screen's feat and ability pages (a spell bought there: the new
//   archer has none), the spell scroll with that spell, a talk and a boss meter;
// - "disk-error": the disk error screen, on a copy of the installation whose tutor level
//   archive is cut in half;
// - "yard-reload": a save of the yard made at its crystal and loaded from the pause menu in the
//   yard (the browser, its question, the act's opening, the yard again with the hero where it
//   was saved);
// - "death-no-save" (Sessth's hall, the hero falling to the king): the death menu before any
//   save, its continue answered by the save browser's notice that there is none, back to the
//   death menu by the keys and by a pad, and out to the main menu.
// Each run keeps its pictures and its log under the test artefacts' folder "tour"
// (tools/tour-sheet.sh tiles them into docs/tour.png) and checks that it reached every screen
// its script names, that no text key was missing and that no screen sent an inverted clip (the
// device's count at exit; the disk error screen's quit ends without it). The screens' own checks: the controller
// screen's prompt shows pad buttons, not punctuation; the automap shows each level's own map,
// not the same ring; the inventory's stage holds the hero whole; the help lines are whole where
// the stage's column stands; Escape ends the intro and opens no pause menu; the spell scroll
// shows a bought spell's icon.
#include "tests/port/krux_tour.h"
#include "tests/support/files.h"
#include "tests/support/front_end_lumps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using kruxtest::PixelArea;
using kruxtest::TourPlan;
using kruxtest::TourRun;
using kruxtest::playTour;

// Minutes of play each: the AddressSanitizer and optimised builds play the tour, the
// ThreadSanitizer run leaves it out (the same threads as the shorter krux program tests).
#if defined(__SANITIZE_THREAD__)
#define SKIP_UNDER_THREAD_SANITIZER() GTEST_SKIP() << "played by the AddressSanitizer and optimised builds"
#else
#define SKIP_UNDER_THREAD_SANITIZER() (void)0
#endif

TourPlan plan(const char* name, int place, const char* startLevel) {
    TourPlan p;
    p.name = name;
    p.place = place;
    if (startLevel) p.env["KRUX_START_LEVEL"] = startLevel;
    return p;
}

int channelDifference(const uint8_t* a, const uint8_t* b) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// Clearly another colour: past the blending and dithering at strokes' edges.
constexpr int kInk = 60;

// The archer's figure (light blue, as the play-through test tells it; under the stage's light
// its clothes and its darker legs, not the stage's dark blue backdrop) and the HUD's health bar
// (a pure red, dimmed as the HUD draws it).
bool heroBlue(const uint8_t* p) { return p[2] > 60 && p[1] > 55 && p[2] > p[0] + 35; }
int luminance(const uint8_t* p) { return (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000; }
bool healthRed(const uint8_t* p) { return p[0] > 60 && p[1] < 30 && p[2] < 30; }

int countIn(const WindowPicture& w, const PixelArea& a, bool (*test)(const uint8_t*)) {
    int n = 0;
    for (int y = a.y0; y < a.y1; ++y)
        for (int x = a.x0; x < a.x1; ++x) n += test(w.at(x, y)) ? 1 : 0;
    return n;
}

// The HUD's health bar: the longest run of its red along one of its rows at the top left (moved
// left of the virtual screen on a wide window); a scene's red bricks make short runs.
int healthBarLength(const WindowPicture& w) {
    const PixelArea a = kruxtest::pixelsOf(w, -200, 35, 200, 42);
    int longest = 0;
    for (int y = a.y0; y < a.y1; ++y)
        for (int x = a.x0, run = 0; x < a.x1; ++x) {
            run = healthRed(w.at(x, y)) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    return longest;
}

// The ink of a line of text in a virtual rectangle: the pixels that differ clearly from the
// background, which is read per column from the rows just above and below the rectangle (the
// median of each channel), so that a band's gradient or a backdrop's bars under the line are no
// ink. Grouped into runs of columns (a glyph or a word) where at least `gap` columns without ink
// part them.
struct InkRun {
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0; // window pixels, inclusive
    int pixels = 0;
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
};
std::vector<InkRun> inkRuns(const WindowPicture& w, int x0, int y0, int x1, int y1, int gap) {
    std::vector<InkRun> runs;
    const PixelArea a = kruxtest::pixelsOf(w, x0, y0, x1, y1);
    if (w.width == 0 || a.y0 < 8 || a.y1 + 8 > w.height) return runs;
    int lastInk = -1000;
    for (int x = a.x0; x < a.x1; ++x) {
        uint8_t background[3];
        for (int k = 0; k < 3; ++k) {
            std::vector<uint8_t> samples;
            for (int d = 2; d < 8; ++d) samples.push_back(w.at(x, a.y0 - d)[k]), samples.push_back(w.at(x, a.y1 - 1 + d)[k]);
            std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
            background[k] = samples[samples.size() / 2];
        }
        for (int y = a.y0; y < a.y1; ++y) {
            if (channelDifference(w.at(x, y), background) <= kInk) continue;
            if (x - lastInk > gap) runs.push_back({x, x, y, y, 0});
            InkRun& r = runs.back();
            r.x1 = x;
            r.y0 = std::min(r.y0, y);
            r.y1 = std::max(r.y1, y);
            ++r.pixels;
            lastInk = x;
        }
    }
    return runs;
}

std::string describe(const std::vector<InkRun>& runs) {
    std::ostringstream s;
    for (const InkRun& r : runs) s << " [x " << r.x0 << ", " << r.width() << " x " << r.height() << "]";
    return s.str();
}

// What the automap drew over the scene around the hero, whom it follows (the virtual screen's
// x 200 to 440, y 110 to 350): the pixels of its picture that differ from the same view just
// before it opened and just after it closed, where those two agree (what moves in the scene is
// left out), outside the hero in the middle (its idle motion). The map is drawn translucent
// over the scene, so a faint change counts.
constexpr int kMapInk = 15;
struct MapDrawing {
    int pixels = 0;
    double spread = 0;          // the spread of their distances from their centre (the
                                // interquartile range over the median): a ring's is small
    std::vector<uint8_t> mask;  // a byte a window pixel
};
MapDrawing automapDrawing(const WindowPicture& before, const WindowPicture& map, const WindowPicture& after) {
    MapDrawing d;
    if (map.width == 0 || before.width != map.width || after.width != map.width || before.height != map.height ||
        after.height != map.height)
        return d;
    d.mask.assign(size_t(map.width) * size_t(map.height), 0);
    const PixelArea around = kruxtest::pixelsOf(map, 200, 110, 440, 350);
    const PixelArea hero = kruxtest::pixelsOf(map, 297, 198, 353, 275);
    std::vector<std::pair<int, int>> drawn;
    for (int y = around.y0; y < around.y1; ++y)
        for (int x = around.x0; x < around.x1; ++x) {
            if (x >= hero.x0 && x < hero.x1 && y >= hero.y0 && y < hero.y1) continue;
            const uint8_t *b = before.at(x, y), *m = map.at(x, y), *a = after.at(x, y);
            if (channelDifference(b, a) > kMapInk / 2 || channelDifference(b, m) <= kMapInk) continue;
            d.mask[size_t(y) * size_t(map.width) + size_t(x)] = 1;
            drawn.emplace_back(x, y);
        }
    d.pixels = int(drawn.size());
    if (drawn.size() < 4) return d;
    double sx = 0, sy = 0;
    for (const auto& [x, y] : drawn) sx += x, sy += y;
    const double cx = sx / double(drawn.size()), cy = sy / double(drawn.size());
    std::vector<double> r;
    for (const auto& [x, y] : drawn) r.push_back(std::hypot(x - cx, y - cy));
    std::sort(r.begin(), r.end());
    const double median = r[r.size() / 2];
    d.spread = median > 0 ? (r[r.size() * 3 / 4] - r[r.size() / 4]) / median : 0;
    return d;
}

// The pixels of one drawing that the other has not, over those either has.
double drawingsApart(const MapDrawing& a, const MapDrawing& b) {
    if (a.mask.size() != b.mask.size() || a.mask.empty()) return 0;
    int either = 0, one = 0;
    for (size_t i = 0; i < a.mask.size(); ++i) {
        either += (a.mask[i] | b.mask[i]) ? 1 : 0;
        one += (a.mask[i] ^ b.mask[i]) ? 1 : 0;
    }
    return either ? double(one) / either : 0;
}

// The text ink in the stage column's strip (x 291 to 319 of the virtual screen) on the help
// line's rows: the column's flat stone shows none; the help line's text drawn over it does.
int helpLineInkOnColumn(const WindowPicture& w) {
    const PixelArea a = kruxtest::pixelsOf(w, 291, 426, 319, 444);
    std::map<uint32_t, int> counts;
    for (int y = a.y0; y < a.y1; ++y)
        for (int x = a.x0; x < a.x1; ++x) {
            const uint8_t* p = w.at(x, y);
            ++counts[uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]];
        }
    uint32_t common = 0;
    int most = 0;
    for (const auto& [c, n] : counts)
        if (n > most) common = c, most = n;
    const uint8_t commonRgb[3] = {uint8_t(common >> 16), uint8_t(common >> 8), uint8_t(common)};
    int ink = 0;
    for (int y = a.y0; y < a.y1; ++y)
        for (int x = a.x0; x < a.x1; ++x) ink += channelDifference(w.at(x, y), commonRgb) > kInk ? 1 : 0;
    return ink;
}

// The text between two lines of the log (from the first after `from`).
std::string logBetween(const std::string& log, const std::string& from, const std::string& to) {
    const size_t a = log.find(from);
    if (a == std::string::npos) return {};
    const size_t b = log.find(to, a);
    return log.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

TEST(KruxTour, FrontEnd) {
    SKIP_UNDER_THREAD_SANITIZER();
    const TourRun run = playTour(plan("front", 1, nullptr));
    // The controller screen forces pad glyphs: its prompt ("XSelectDefaultsExit": change,
    // defaults, exit) shows a pad button before each of its three words. A button's picture
    // stands as tall as the words' letters and about as wide as tall (a disc, a rounded
    // square); the punctuation the glyph codes are as plain characters ('~', '}', '{', ')',
    // '(', '|') is short, narrow or both.
    const WindowPicture& controller = run.picture("controller");
    // The prompt is written at y 448: its letters lie about 14 units below that.
    const std::vector<InkRun> runs = inkRuns(controller, 100, 450, 540, 472, 6);
    ASSERT_EQ(runs.size(), 6u) << "the controller screen's prompt is not three glyphs and three words:"
                               << describe(runs);
    int letters = 0;
    for (size_t i = 1; i < runs.size(); i += 2) letters = std::max(letters, runs[i].height());
    for (size_t i = 0; i < runs.size(); i += 2) {
        const InkRun& g = runs[i];
        EXPECT_TRUE(g.height() * 4 >= letters * 3 && g.width() * 4 >= g.height() * 3)
            << "the controller screen's prompt shows punctuation, not a pad button, before its word " << i / 2 + 1
            << ": " << g.width() << " x " << g.height() << " pixels beside letters " << letters << " tall;"
            << describe(runs);
    }
}

TEST(KruxTour, Town) {
    SKIP_UNDER_THREAD_SANITIZER();
    const TourRun run = playTour(plan("town", 2, "cuttown"));
    const std::string& log = run.outcome.err;

    // The yard is peaceful, its terrace's creatures penned: the hero, who stands about in it
    // for minutes of menus, is not hurt there. It falls in the cellar, to the bugbear.
    const std::string inYard = logBetween(log, "krux: level \"cuttown\" ready", "krux: level \"cuttown\" left");
    EXPECT_FALSE(inYard.empty()) << log;
    EXPECT_EQ(inYard.find("krux: hero 0 hurt"), std::string::npos) << "the hero was hurt in the peaceful yard:\n"
                                                                    << inYard;
    const std::string inCellar = logBetween(log, "krux: level \"cellar1\" ready", "krux: death menu opened");
    const size_t lastBlow = inCellar.rfind("krux: hero 0 hurt by");
    EXPECT_NE(lastBlow, std::string::npos) << "the hero did not fall in the cellar:\n" << log;
    if (lastBlow != std::string::npos) {
        EXPECT_NE(inCellar.find("(BugBear,", lastBlow), std::string::npos) << inCellar;
    }

    // The automap of each level is its own map: something drawn, not only a ring (whose
    // pixels all lie at about one distance from its centre), and not the same drawing in both.
    const MapDrawing yard = automapDrawing(run.picture("automap-cuttown-under"), run.picture("automap-cuttown"),
                                           run.picture("automap-cuttown-after"));
    const MapDrawing cellar = automapDrawing(run.picture("automap-cellar-under"), run.picture("automap-cellar"),
                                             run.picture("automap-cellar-after"));
    for (const auto& [level, map] : {std::pair{"cuttown", &yard}, std::pair{"cellar1", &cellar}}) {
        EXPECT_GT(map->pixels, 1000) << "the automap of " << level << " draws nothing (" << map->pixels
                                     << " pixels)";
        EXPECT_GT(map->spread, 0.2) << "the automap of " << level << " is a ring (" << map->pixels
                                    << " pixels, their distances from its centre spread by " << map->spread << ")";
    }
    EXPECT_GT(drawingsApart(yard, cellar), 0.3)
        << "the automaps of cuttown and cellar1 draw the same picture (" << yard.pixels << " and " << cellar.pixels
        << " pixels)";

    // The stage hero stands whole between the stage's columns (x 322 to 573 of the virtual
    // screen) above the help line: its figure's colour reaches up into the stage's upper half
    // and down into its lower part, and touches none of the stage's edges.
    const WindowPicture& inventory = run.picture("inventory-weapons");
    if (inventory.width > 0) {
        const PixelArea stage = kruxtest::pixelsOf(inventory, 322, 0, 574, 424);
        int top = -1, bottom = -1, figure = 0;
        long xSum = 0;
        for (int y = stage.y0; y < stage.y1; ++y) {
            const int n = countIn(inventory, {stage.x0, y, stage.x1, y + 1}, heroBlue);
            figure += n;
            if (n >= 2 && top < 0) top = y;
            if (n >= 2) bottom = y;
            for (int x = stage.x0; x < stage.x1; ++x) xSum += heroBlue(inventory.at(x, y)) ? x : 0;
        }
        const int margin = kruxtest::pixelsOf(inventory, 0, 0, 0, 6).y1;
        const int sides = countIn(inventory, {stage.x0, stage.y0, stage.x0 + margin, stage.y1}, heroBlue) +
                          countIn(inventory, {stage.x1 - margin, stage.y0, stage.x1, stage.y1}, heroBlue);
        const int height = stage.y1 - stage.y0;
        EXPECT_GT(figure, 200) << "no hero on the inventory's stage";
        EXPECT_GE(top - stage.y0, margin) << "the stage hero's head is cut off at the stage's top (its figure from row "
                                          << top << " to " << bottom << ")";
        EXPECT_GE(stage.y1 - bottom, margin) << "the stage hero's feet are cut off at the stage's bottom";
        EXPECT_LT(sides, 20) << "the stage hero is cut off at the stage's columns";
        EXPECT_LT(top - stage.y0, height / 2) << "the stage hero's head is not in the stage's upper half";
        EXPECT_GT(bottom - stage.y0, height * 3 / 5) << "the stage hero's feet are not in the stage's lower part";
        // The stage's light falls from the eye's side, above and to the left: the front of the
        // hero's torso (a third of the way down the figure, about its middle) is lit, not a dark
        // silhouette. The figure from head to feet is its colour or its clothes (lighter than
        // the stage's backdrop), since the clothes hide the colour of its torso.
        const auto dressed = [](const uint8_t* p) { return heroBlue(p) || luminance(p) > 60; };
        top = bottom = -1;
        for (int y = stage.y0; y < stage.y1; ++y) {
            int n = 0;
            for (int x = stage.x0; x < stage.x1; ++x) n += dressed(inventory.at(x, y)) ? 1 : 0;
            if (n >= 2 && top < 0) top = y;
            if (n >= 2) bottom = y;
        }
        if (figure > 0 && bottom > top) {
            const int cx = int(xSum / figure), h = bottom - top, half = (stage.x1 - stage.x0) / 16;
            long lum = 0, n = 0;
            for (int y = top + h * 3 / 10; y < top + h * 9 / 20; ++y)
                for (int x = cx - half; x < cx + half; ++x, ++n) lum += luminance(inventory.at(x, y));
            EXPECT_GT(lum / std::max(1L, n), 45) << "the stage hero's torso is dark: its mean luminance is " << lum / std::max(1L, n);
        }
    }
    // The help line's text is whole where the stage's column stands (the column is no cover).
    EXPECT_GT(helpLineInkOnColumn(run.picture("inventory-armour")), 40)
        << "the inventory's help line is hidden under the stage's column";
}

TEST(KruxTour, Tutor) {
    SKIP_UNDER_THREAD_SANITIZER();
    TourPlan p = plan("tutor", 3, "tutor");
    p.env["KRUX_MENU_REPORT"] = "1"; // list menus report their moves
    const TourRun run = playTour(p);
    const std::string& log = run.outcome.err;
    // The intro plays as the level starts (a cut scene hides the HUD); Escape ends it: play
    // again with the HUD, and no pause menu, whose selection the Down Arrow after Escape would
    // have moved.
    const int intro = healthBarLength(run.picture("intro")), skipped = healthBarLength(run.picture("intro-skipped"));
    const int bar = 60 * run.picture("intro-skipped").height / 480; // of the virtual screen's 480 rows
    EXPECT_LT(intro, bar) << "no cut scene plays as the tutor level starts: the HUD's health bar is shown";
    EXPECT_GE(skipped, bar) << "the intro did not end at Escape: no HUD";
    const std::string afterSkip = logBetween(log, "krux: probe after the skip key", "krux: shot intro-skipped");
    EXPECT_FALSE(afterSkip.empty()) << log;
    EXPECT_EQ(afterSkip.find("krux: menu row"), std::string::npos)
        << "Escape in the intro opened the pause menu:\n" << afterSkip;
    // The same probe in play, with the pause menu open, moves its selection.
    EXPECT_NE(logBetween(log, "krux: shot tutor-pause", "krux: probe in the pause menu").find("krux: menu row"),
              std::string::npos)
        << "Escape in play opened no pause menu (the probe moved no menu row)";
}

TEST(KruxTour, Tavern) {
    SKIP_UNDER_THREAD_SANITIZER();
    const TourRun run = playTour(plan("tavern", 4, "tavern"));
}

TEST(KruxTour, Lizking) {
    SKIP_UNDER_THREAD_SANITIZER();
    const TourRun run = playTour(plan("lizking", 5, "lizking"));
    // The level-up screen's help line is whole where the stage's column stands.
    for (const char* page : {"levelup-feats", "levelup-abilities"})
        EXPECT_GT(helpLineInkOnColumn(run.picture(page)), 40)
            << page << ": the level-up screen's help line is hidden under the stage's column";
    // The spell bought on the feat page (the flaming arrow, the archer's first spell) shows its
    // icon in the spell scroll's boxes at the bottom left, which show nothing before.
    const uint32_t icon = testsupport::spellIconColour(6);
    auto iconPixels = [icon](const WindowPicture& w) {
        int n = 0;
        for (int y = w.height / 2; y < w.height; ++y)
            for (int x = 0; x < w.width / 2; ++x) {
                const uint8_t* p = w.at(x, y);
                int d = 0;
                for (int k = 0; k < 3; ++k) d += std::abs(p[k] - int((icon >> (8 * k)) & 0xFF));
                n += d < 60; // the scene's brightness setting dims it a little
            }
        return n;
    };
    const int before = iconPixels(run.picture("armed")), after = iconPixels(run.picture("spell-scroll-armed"));
    EXPECT_GT(after - before, 500) << "the spell scroll shows no icon of the bought spell (" << before << " pixels of its colour before, "
                                   << after << " with the scroll)";
}

// "krux: hero 0 at (x, y, z)" first after `after` in the log; false without it.
bool heroAtAfter(const std::string& log, size_t after, double xyz[3]) {
    const size_t at = log.find("krux: hero 0 at (", after);
    return at != std::string::npos &&
           std::sscanf(log.c_str() + at, "krux: hero 0 at (%lf, %lf, %lf)", &xyz[0], &xyz[1], &xyz[2]) == 3;
}

TEST(KruxTour, YardReload) {
    SKIP_UNDER_THREAD_SANITIZER();
    const TourRun run = playTour(plan("yard-reload", 7, "cuttown"));
    const std::string& log = run.outcome.err;
    // The yard entered twice: as the game starts, and again for the save of it; never refused.
    const std::string ready = "krux: level \"cuttown\" ready";
    const size_t first = log.find(ready), saved = log.find("krux: game saved to");
    ASSERT_NE(saved, std::string::npos) << log;
    const size_t again = log.find(ready, saved);
    EXPECT_NE(first, std::string::npos) << log;
    ASSERT_NE(again, std::string::npos) << "the yard was not entered again for its save:\n" << log;
    EXPECT_EQ(log.find("cannot be loaded"), std::string::npos) << log;
    // The hero stands where it was saved (it stepped away before the load).
    double atSave[3], reloaded[3];
    ASSERT_TRUE(heroAtAfter(log, saved, atSave)) << log;
    ASSERT_TRUE(heroAtAfter(log, again, reloaded)) << log;
    EXPECT_LT(std::hypot(reloaded[0] - atSave[0], reloaded[1] - atSave[1]), 1.0) << log;
    EXPECT_LT(std::fabs(reloaded[2] - atSave[2]), 1.0) << log;
    // And the yard is drawn around it: the HUD's health bar whole, the hero in the middle.
    const WindowPicture& yard = run.picture("reloaded");
    EXPECT_GE(healthBarLength(yard), 60 * yard.height / 480) << "no HUD after the load";
    EXPECT_GT(countIn(yard, kruxtest::pixelsOf(yard, 280, 180, 360, 300), heroBlue), 25)
        << "no hero in the middle of the yard after the load";
}

// The text ink in a virtual rectangle of a picture (inkRuns' pixels).
int inkIn(const WindowPicture& w, int x0, int y0, int x1, int y1) {
    int ink = 0;
    for (const InkRun& r : inkRuns(w, x0, y0, x1, y1, 12)) ink += r.pixels;
    return ink;
}

TEST(KruxTour, DeathWithoutSave) {
    SKIP_UNDER_THREAD_SANITIZER();
    const TourRun run = playTour(plan("death-no-save", 8, "lizking"));
    const std::string& log = run.outcome.err;
    EXPECT_EQ(log.find("krux: game saved to"), std::string::npos) << log;
    // The continue answers with the save browser's notice that there is no save (its first row,
    // at x 50, y 145, above the death menu's window), by the keys as by the pad; back returns to
    // the death menu each time (its title at y 180, in the browser's empty rows), and Escape
    // there leaves for the main menu.
    const struct {
        const char* shot;
        bool notice;
    } screens[] = {{"death-menu", false},    {"no-save", true},       {"death-menu-again", false},
                   {"no-save-pad", true},    {"death-menu-pad", false}};
    for (const auto& s : screens) {
        const WindowPicture& w = run.picture(s.shot);
        const int notice = inkIn(w, 50, 151, 200, 166), title = inkIn(w, 200, 186, 440, 202);
        if (s.notice) {
            EXPECT_GT(notice, 150) << s.shot << ": no notice in the browser's first row";
        } else {
            EXPECT_LT(notice, 40) << s.shot << ": something in the browser's first row";
            EXPECT_GT(title, 150) << s.shot << ": no death menu title";
        }
    }
    EXPECT_NE(log.find("krux: menu entered", log.find("krux: death menu opened")), std::string::npos)
        << "Escape in the death menu did not lead to the main menu:\n" << log;
}

TEST(KruxTour, DiskError) {
    SKIP_UNDER_THREAD_SANITIZER();
    TourPlan p = plan("disk-error", 6, "tutor");
    p.damage = [](const fs::path& install) {
        std::vector<uint8_t> bytes = testsupport::readFileBytes(install / "res" / "tutor.lmp");
        bytes.resize(bytes.size() / 2);
        testsupport::writeFile(install / "res" / "tutor.lmp", bytes);
    };
    p.exitCode = 1; // a quit on the disk error screen
    const TourRun run = playTour(p);
    EXPECT_NE(run.outcome.err.find("krux: disc read error: lump \"tutor.lmp\""), std::string::npos)
        << run.outcome.err;
    // The screen's message, framed in the middle of the screen.
    const std::vector<InkRun> message = inkRuns(run.picture("disk-error"), 150, 199, 490, 213, 12);
    int ink = 0;
    for (const InkRun& r : message) ink += r.pixels;
    EXPECT_GT(ink, 200) << "the disk error screen shows no message";
}

} // namespace
