#pragma once
// Shared set-up for the creature and projectile tests: the object model fixture with the
// level values, the generator, the game variables and the camera at rest, and a builder world
// that a test may install as currentWorld.
#include "../objects/object_fixture.h"

#include "render/view.h"
#include "creatures/creature.h"
#include "engine/math/gamerandom.h"
#include "play/front_end_state.h"
#include "level/level_params.h"
#include "player/player.h"
#include "player/player_record.h"
#include "render/model_shadow.h"
#include "render/model_draw.h"
#include "render/scene_light.h"
#include "script/game_vars.h"
#include "tests/support/current_world.h"
#include "tests/support/world_builder.h"
#include "world/world_block.h"

#include <vector>

class CreatureTest : public ObjectTest {
protected:
    void SetUp() override {
        ObjectTest::SetUp();
        gameSeed = 0;
        difficulty = 1;
        levelGrade = 0;
        levelFlags = 0;
        playerCount = 1;
        keepTintedLighting = 0;
        sceneLight.lightSet = 0;
        restoreSceneLightColours();
        resetGameVarsForNewGame();
        // The camera of a fresh start (positional sounds are heard from it): at the origin,
        // looking along +z with +x on its right.
        cameraEye = {0, 0, 0};
        cameraMatrix = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};
    }
    void TearDown() override {
        for (PlayerRecord& r : playerRecords) r.player = nullptr;
        ObjectTest::TearDown();
        loadedWorld.unload();
    }
    void loadWorld(const testsupport::WorldBuilder& b) { ASSERT_TRUE(loadedWorld.load(b)); }
    Creature* creature(const Vec3& p, int16_t heading = 0, ObjectParams params = nullptr,
                       int16_t hitPoints = 10) {
        return createPooledObject<Creature>(&p, heading, nullptr, hitPoints, params);
    }

    testsupport::CurrentWorld loadedWorld;
};
