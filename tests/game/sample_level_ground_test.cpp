// The sample installation's levels entered through the level change, their ground as a player
// meets it: a hero pushed across the tutor level toward its edge stays on its floor and is
// stopped by its wall, and a hero left at its start is not set upon by the level's creatures
// (they stand in pens); and each level's automap, drawn by the started renderer over a
// cleared frame and read back, shows floor where the level's collision has floor and nothing
// where it has none, so that two levels' maps differ.
#include "audio/sound_effects.h"
#include "automap/automap.h"
#include "engine/disc/disc_reader.h"
#include "engine/engine_hooks.h"
#include "engine/lumps/lump_manager.h"
#include "gfx/device.h"
#include "game/level_loader.h"
#include "game/loading_screen.h"
#include "game/play_loop.h"
#include "objects/object_motion.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "player/player.h"
#include "player/player_record.h"
#include "port/running_flag.h"
#include "render/renderer.h"
#include "render/world_draw.h"
#include "render/view.h"
#include "tests/render/started_renderer.h"
#include "tests/support/testing/rendered_level_load.h"
#include "world/collision_queries.h"
#include "world/world_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using rendertest::FramePixels;

class SampleLevelGround : public ::testing::Test, protected testsupport::RenderedLevelLoad {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(setUpLevelLoad(Installation::Sample));
    }
    void TearDown() override {
        // What the level change's settle frames left for the deferred pass goes with its world.
        deferredWorldList.count = 0;
        endAllEffects(); // no effect slot outlives its level's lumps into the next test
        clearDelayedStarts();
        tearDownLevelLoad();
    }
    static void enter(const char* level) {
        std::snprintf(nextLevelName, kLevelNameBytes, "%s", level);
        runPlayFrame();
        ASSERT_STREQ(currentLevelName, level);
        ASSERT_NE(playerRecords[0].player, nullptr);
    }
    static bool floorAt(float x, float y) {
        const Vec3 p{x, y, 0};
        return findHighestFloor(&p, 3.0f) > -100000.0f; // samples lie 4 apart
    }
};

// The level's creatures stand in pens walled off from the start: a hero left there for fifteen
// seconds is not set upon.
TEST_F(SampleLevelGround, AHeroLeftAtTheTutorsStartIsNotSetUpon) {
    enter("tutor");
    const float start = playerRecords[0].hitPoints;
    for (int frame = 0; frame < 900; ++frame) runPlayFrame();
    EXPECT_GE(playerRecords[0].hitPoints, start);
}

TEST_F(SampleLevelGround, AHeroPushedAcrossTheTutorLevelStaysOnItsFloor) {
    enter("tutor");
    Player* hero = playerRecords[0].player;
    // South from the start (nothing stands in the way), at a hero's full walking speed, far
    // longer than the way to the ground's edge takes.
    float lowest = hero->position.z;
    int stopped = 0;
    for (int frame = 0; frame < 900; ++frame) {
        Vec3 v{0.0f, -180.0f, 0.0f};
        if (moveObject(hero, &v) & MoveHitWorld) ++stopped;
        lowest = std::min(lowest, hero->position.z);
    }
    EXPECT_GT(lowest, -1.0f) << "the hero fell off the floor at (" << hero->position.x << ", "
                             << hero->position.y << ")";
    EXPECT_TRUE(floorAt(hero->position.x, hero->position.y));
    EXPECT_GT(stopped, 0) << "a wall stopped the hero";
    // It came to the ground's south edge and no farther.
    EXPECT_LT(hero->position.y, -1000.0f);
    EXPECT_TRUE(floorAt(hero->position.x, hero->position.y - hero->radius)) << "the wall stands on the floor's edge";
}

// The large map (mode 0, scale 0.9 about (320, 220)) with heading 0: a screen point lies
// (sx - 320) / 0.108 world units east of the hero and (sy - 220) / 0.108 south of it.
constexpr float kScreenUnitsPerWorldUnit = 0.9f * 0.12f;
constexpr float kEdge = 40;
// Within the rectangle's full-alpha middle (40..600 x 5..435 less the 48 of fade), away from
// the hero's arrow.
std::vector<std::array<int32_t, 2>> probePoints() {
    std::vector<std::array<int32_t, 2>> points;
    for (int32_t y = 60; y <= 380; y += 8)
        for (int32_t x = 96; x <= 544; x += 8)
            if (std::abs(x - 320) > 14 || std::abs(y - 220) > 14) points.push_back({x, y});
    return points;
}

TEST_F(SampleLevelGround, EachLevelsAutomapShowsItsOwnFloor) {
    const std::vector<std::array<int32_t, 2>> points = probePoints();
    std::map<std::string, std::vector<std::array<uint8_t, 4>>> pictures;
    for (const char* level : {"cuttown", "halls", "tutor"}) {
        SCOPED_TRACE(level);
        enter(level);
        const Player* hero = playerRecords[0].player;
        automapMode = 0;
        initAutomap(0);
        mapIconCount = 0; // the map alone
        std::memset(exploredMap, 128, sizeof exploredMap);
        setCamera(hero->position, Angle16(0), Angle16(10000), nullptr);

        clearTarget(0, nullptr, 0xF0, 0xFF000000u, 1.0f);
        drawAutomap();
        FramePixels f;
        f.points = points;
        rendertest::readBack(f);

        int floors = 0, voids = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            const float x = hero->position.x + float(points[i][0] - 320) / kScreenUnitsPerWorldUnit;
            const float y = hero->position.y - float(points[i][1] - 220) / kScreenUnitsPerWorldUnit;
            const int brightest = std::max({f.rgba[i][0], f.rgba[i][1], f.rgba[i][2]});
            const Vec3 p{x, y, 0};
            // Floor well inside the floor's edge, none well outside it: a map pixel is 8 units,
            // and the map's edges blur over a few.
            const bool floor = floorAt(x, y) && floorAt(x - kEdge, y) && floorAt(x + kEdge, y) &&
                               floorAt(x, y - kEdge) && floorAt(x, y + kEdge);
            if (floor) {
                ++floors;
                EXPECT_GE(brightest, 40) << "floor at (" << x << ", " << y << ") drawn at " << points[i][0] << ", "
                                         << points[i][1];
            } else if (findHighestFloor(&p, kEdge) < -100000.0f) {
                ++voids;
                EXPECT_LE(brightest, 8) << "no floor at (" << x << ", " << y << ") drawn at " << points[i][0] << ", "
                                        << points[i][1];
            }
        }
        EXPECT_GT(floors, 20);
        EXPECT_GT(voids, 20);
        pictures[level] = f.rgba;
    }
    // The maps of two levels differ.
    const auto differing = [&](const char* a, const char* b) {
        int n = 0;
        for (size_t i = 0; i < points.size(); ++i)
            for (int ch = 0; ch < 3; ++ch)
                if (std::abs(pictures[a][i][size_t(ch)] - pictures[b][i][size_t(ch)]) > 20) {
                    ++n;
                    break;
                }
        return n;
    };
    EXPECT_GT(differing("cuttown", "halls"), 40);
    EXPECT_GT(differing("cuttown", "tutor"), 40);
}

} // namespace
