// The first sight of every sample level: each level of the sample installation entered
// through the level change (at its default start, and from the hub as a player walks in),
// its first frame of play drawn by the started renderer and read back. The hero is found in
// it head to feet: the picture with the heroes drawn against the same picture without them
// (the story's flag that hides the heroes), within the box the hero's figure projects to.
// A hero cut by a near wall, or by the frame's edge, leaves rows of that box without him.
// In a two-player game both heroes stand clear of the walls and both are seen in full.
#include "audio/sound_effects.h"
#include "camera/camera.h"
#include "engine/lumps/lump_manager.h"
#include "frontend/shop.h"
#include "play/shop_state.h"
#include "game/play_loop.h"
#include "play/play_state.h"
#include "player/player.h"
#include "player/player_record.h"
#include "render/draw2d.h"
#include "render/frame.h"
#include "render/view.h"
#include "render/world_draw.h"
#include "save/level_states.h"
#include "script/story_globals.h"
#include "tests/render/started_renderer.h"
#include "tests/support/files.h"
#include "tests/support/png_builder.h"
#include "tests/support/testing/gl_test_context.h"
#include "tests/support/testing/rendered_level_load.h"
#include "world/collision_queries.h"
#include "world/world_block.h"
#include "world/world_sweeps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every level of the sample installation (README: the yard, its cellar, the hub and the
// levels its steps lead to).
const char* const kSampleLevels[] = {"cuttown", "cellar1", "halls",   "beasts", "icecave", "arena",
                                     "mine",    "lizking", "crypt",   "hideout", "eyelair", "tutor",
                                     "town",    "tavern",  "sample",  "den"};

// How far a pixel must change when the heroes are hidden to count as the hero's.
constexpr int kHeroChange = 36;
// The hero's figure from his feet up to this height is looked for (his head lies below his
// collision height).
constexpr float kHeadHeight = 72.0f;

// One picture of the frame's target at the virtual screen's resolution (640 x 480 around the
// middle of a wider screen), rows top down.
struct Picture {
    int width = 640, height = 480;
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};

Picture readPicture() {
    const rendertest::WholeFrame whole = rendertest::readWholeFrame();
    const int virtualWidth = virtualScreenWidth();
    Picture p;
    p.rgb.assign(size_t(p.width) * size_t(p.height) * 3, 0);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            // As the read-back of points maps a virtual unit to the window.
            const double fx = (x - 320 + virtualWidth / 2 + 0.5) / virtualWidth, fy = (y + 0.5) / 480.0;
            const int px = int(fx * whole.width), py = whole.height - 1 - int(fy * whole.height);
            if (px < 0 || py < 0 || px >= whole.width || py >= whole.height) continue;
            const uint8_t* s = &whole.rgba[(size_t(py) * size_t(whole.width) + size_t(px)) * 4];
            uint8_t* d = &p.rgb[(size_t(y) * size_t(p.width) + size_t(x)) * 3];
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    return p;
}

void keepPicture(const std::string& name, const Picture& p) {
    testsupport::keepRgbPicture(fs::path(KRUX_TEST_ARTEFACTS) / "level-starts" / (name + ".png"),
                                uint32_t(p.width), uint32_t(p.height), p.rgb.data(), 3);
}

// What the heroes' pixels tell of one hero.
struct HeroSight {
    float feetX = 0, feetY = 0, headY = 0; // his figure's projection
    int pixels = 0;                        // changed pixels in its box
    int rows = 0, rowsSeen = 0;            // rows of the box, and those holding him
    int lowest = -1, highest = -1;         // the rows holding him, farthest down and up
};

HeroSight findHero(const Player& hero, const Picture& with, const Picture& without) {
    HeroSight s;
    const std::array<float, 3> feet = rendertest::virtualScreenOf(hero.position);
    const std::array<float, 3> head =
        rendertest::virtualScreenOf(Vec3{hero.position.x, hero.position.y, hero.position.z + kHeadHeight});
    s.feetX = feet[0];
    s.feetY = feet[1];
    s.headY = head[1];
    const int top = int(std::floor(head[1])), bottom = int(std::ceil(feet[1]));
    const int halfWidth = std::max(8, (bottom - top) / 2);
    s.rows = bottom - top + 1;
    for (int y = top; y <= bottom; ++y) {
        bool seen = false;
        for (int x = int(feet[0]) - halfWidth; x <= int(feet[0]) + halfWidth; ++x) {
            if (x < 0 || y < 0 || x >= with.width || y >= with.height) continue;
            const uint8_t *a = with.at(x, y), *b = without.at(x, y);
            if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) < kHeroChange) continue;
            ++s.pixels;
            seen = true;
        }
        if (!seen) continue;
        ++s.rowsSeen;
        if (s.highest < 0) s.highest = y;
        s.lowest = y;
    }
    return s;
}

class SampleLevelStarts : public ::testing::Test, protected testsupport::RenderedLevelLoad {
  protected:
    void SetUp() override {
        // The hero is a few dozen pixels tall at the game's own size: the shared window takes
        // it for this test.
        testsupport::GlTestContext& context = testsupport::acquireGlTestContext();
        restoreSize[0] = context.width;
        restoreSize[1] = context.height;
        ASSERT_TRUE(testsupport::resizeGlTestWindow(640, 480));
        ASSERT_NO_FATAL_FAILURE(setUpLevelLoad(Installation::Sample));
        // The yard's act movie is another test's: the level's own first frame is this one's.
        fs::remove(install->install() / "res" / "acttrans1.xmv");
        setUpPlay();
    }
    void TearDown() override {
        hidePlayersFlag = 0;
        playerCount = 1;
        // What the last level left for the deferred pass and the sound goes with its lumps.
        deferredWorldList.count = 0;
        // The tavern opens the shop: it closes with the test, or the next test draws its keeper.
        if (shopRunning) closeShop();
        endAllEffects();
        clearDelayedStarts();
        tearDownLevelLoad();
        if (restoreSize[0]) testsupport::resizeGlTestWindow(restoreSize[0], restoreSize[1]);
    }
    int restoreSize[2] = {0, 0};

    // The level entered from `from` ("" as a game started there), settled and faded in. The
    // level left is named `from` only for the start markers: no level's state is kept, so
    // the state it leaves under that name never comes back.
    void enter(const char* level, const char* from, int players) {
        clearLevelStates();
        playerCount = players;
        for (int i = 0; i < 2; ++i) playerRecords[i].hitPoints = 10.0f;
        std::snprintf(currentLevelName, kLevelNameBytes, "%s", from);
        std::snprintf(nextLevelName, kLevelNameBytes, "%s", level);
        runPlayFrame();
        ASSERT_STREQ(currentLevelName, level);
        ASSERT_STREQ(previousLevelName, from);
        for (int i = 0; i < players; ++i) ASSERT_NE(playerRecords[i].player, nullptr) << "hero " << i;
        for (int frame = 0; frame < 600 && (settleFrames || cutBlackFrames); ++frame) runPlayFrame();
        ASSERT_EQ(settleFrames, 0);
        ASSERT_EQ(cutBlackFrames, 0);
    }

    // The first frame of play, and the same view without the heroes: every hero found in
    // full. The pictures are kept under the test artefacts.
    void expectHeroesInFull(const std::string& name) {
        runPlayFrame();
        const Picture with = readPicture();
        hidePlayersFlag = 1;
        runPlayFrame();
        const Picture without = readPicture();
        hidePlayersFlag = 0;
        keepPicture(name, with);
        // The camera looks on from within the room, not from beyond its near walls.
        const bool within = cameraPosition.x > worldBounds.min[0] && cameraPosition.x < worldBounds.max[0] &&
                            cameraPosition.y > worldBounds.min[1] && cameraPosition.y < worldBounds.max[1];
        EXPECT_TRUE(within) << "the camera at (" << cameraPosition.x << ", " << cameraPosition.y
                            << ") stands outside the level";
        for (int i = 0; i < playerCount; ++i) expectNoWallBeforeHero(*playerRecords[i].player, i);
        for (int i = 0; i < playerCount; ++i) {
            SCOPED_TRACE("hero " + std::to_string(i));
            const Player& hero = *playerRecords[i].player;
            const HeroSight s = findHero(hero, with, without);
            const std::string where = "hero at (" + std::to_string(hero.position.x) + ", " +
                                      std::to_string(hero.position.y) + ") drawn at (" + std::to_string(s.feetX) +
                                      ", " + std::to_string(s.feetY) + ") head " + std::to_string(s.headY) +
                                      "; rows seen " + std::to_string(s.rowsSeen) + " of " + std::to_string(s.rows) +
                                      ", from " + std::to_string(s.highest) + " to " + std::to_string(s.lowest) +
                                      ", pixels " + std::to_string(s.pixels);
            // In the frame with room around him.
            EXPECT_GT(s.feetX, 16.0f) << where;
            EXPECT_LT(s.feetX, 624.0f) << where;
            EXPECT_GT(s.headY, 16.0f) << where;
            EXPECT_LT(s.feetY, 464.0f) << where;
            // Seen from his feet to his head, no band of him hidden.
            EXPECT_GE(s.rowsSeen * 10, s.rows * 8) << where;
            EXPECT_GE(s.lowest, int(s.feetY) - 6) << "his feet are hidden: " << where;
            EXPECT_LE(s.highest, int(s.headY) + 12) << "his head is hidden: " << where;
            EXPECT_GE(s.pixels, s.rows * 4) << where;
        }
    }

    // No wall stands between the camera and the hero's figure: his feet on either side, as
    // the screen sees them, and his head.
    static void expectNoWallBeforeHero(const Player& hero, int index) {
        const Vec3 toEye{cameraPosition.x - hero.position.x, cameraPosition.y - hero.position.y, 0};
        const float across = std::hypot(toEye.x, toEye.y);
        if (across < 1.0f) return;
        const Vec3 side{-toEye.y / across * hero.radius, toEye.x / across * hero.radius, 0};
        const Vec3 points[] = {
            {hero.position.x + side.x, hero.position.y + side.y, hero.position.z + 4},
            {hero.position.x - side.x, hero.position.y - side.y, hero.position.z + 4},
            {hero.position.x, hero.position.y, hero.position.z + kHeadHeight},
        };
        for (const Vec3& p : points) {
            Vec3 from = p;
            Vec3 d{cameraPosition.x - p.x, cameraPosition.y - p.y, cameraPosition.z - p.z};
            const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            d = Vec3{d.x / length, d.y / length, d.z / length};
            EXPECT_LT(sweepWorld(currentWorld, &from, &d, length, 1), 0.0f)
                << "a wall stands between the camera at (" << cameraPosition.x << ", " << cameraPosition.y
                << ") and hero " << index << " at (" << hero.position.x << ", " << hero.position.y << ")";
        }
    }

    // Every hero on floor, clear of the walls by his radius.
    static void expectHeroesClearOfWalls() {
        for (int i = 0; i < playerCount; ++i) {
            const Player& hero = *playerRecords[i].player;
            EXPECT_EQ(isNearWallSample(&hero.position, hero.radius), 0.0f)
                << "hero " << i << " at (" << hero.position.x << ", " << hero.position.y << ") touches a wall";
        }
    }
};

// The table covers the installation: no level of it is left out (a level archive, or a
// level lump with its texture file beside it).
TEST_F(SampleLevelStarts, TheTableNamesEveryLevelOfTheInstallation) {
    std::set<std::string> installed;
    const fs::path res = install->install() / "res";
    for (const fs::directory_entry& e : fs::directory_iterator(res)) {
        const fs::path& p = e.path();
        if (p.extension() == ".gob" || (p.extension() == ".tex" && fs::exists(res / (p.stem().string() + ".lmp"))))
            installed.insert(p.stem().string());
    }
    const std::set<std::string> listed(std::begin(kSampleLevels), std::end(kSampleLevels));
    EXPECT_EQ(installed, listed);
}

// A game started on the level (as the new game's yard, or a start in a named level), and the
// level entered from the hub: the hero in full in its first frame.
TEST_F(SampleLevelStarts, TheHeroIsSeenInFullInEveryLevelsFirstFrame) {
    for (const char* level : kSampleLevels) {
        for (const char* from : {"", "halls"}) {
            if (std::string(level) == from) continue;
            SCOPED_TRACE(std::string(level) + (from[0] ? " from " : " started") + from);
            ASSERT_NO_FATAL_FAILURE(enter(level, from, 1));
            if (std::string(level) == "tavern") {
                // The tavern opens on Raroriv's shop; the hero is seen as it closes.
                EXPECT_EQ(shopRunning, 1);
                closeShop();
                // The heroes are drawn again a few ticks after the shop's panel was last.
                for (int frame = 0; frame < 30 && shopPanelRecent(); ++frame) runPlayFrame();
                ASSERT_FALSE(shopPanelRecent());
            }
            expectHeroesClearOfWalls();
            expectHeroesInFull(std::string(level) + (from[0] ? "-from-" : "") + from);
        }
    }
}

// Two heroes: in the new game's yard both are seen in full and neither stands in a wall; at
// every other level's start, and at the yard's arrivals from its cellar and the hub, both
// stand clear of the walls.
TEST_F(SampleLevelStarts, TwoHeroesStandClearOfTheWallsAtEveryStart) {
    {
        SCOPED_TRACE("cuttown, a new game");
        ASSERT_NO_FATAL_FAILURE(enter("cuttown", "", 2));
        expectHeroesClearOfWalls();
        expectHeroesInFull("cuttown-two-players");
    }
    for (const char* level : kSampleLevels)
        for (const char* from : {"", "halls", "cellar1"}) {
            if (std::string(level) == from) continue;
            SCOPED_TRACE(std::string(level) + (from[0] ? " from " : " started") + from);
            ASSERT_NO_FATAL_FAILURE(enter(level, from, 2));
            expectHeroesClearOfWalls();
        }
}

} // namespace
