/*
 * PlayTest extends ObjectTest and sets up shared state for each test. SetUp builds a fresh lump
 * installation with its own generation number, then resets the globals that camera, automap, HUD,
 * script and load/save code read, and installs the camera, conversation and map-icon hooks. Tests
 * then place heroes with hero(), add lumps with writeLump(), and build or load a world through
 * world and loadedWorld. TearDown works in reverse order: records drop their heroes, the world is
 * unloaded, the object fixture is torn down, and the installation is released last.
 */
#pragma once
// Shared set-up for the camera, automap and play task tests: the object model of the object
// tests, a temporary installation with the block heap and lump table, up to two heroes on
// the player records, and the camera, automap, HUD and script state at rest.
#include "tests/objects/object_fixture.h"

#include "automap/automap.h"
#include "camera/camera.h"
#include "engine/block_heap.h"
#include "engine/demon.h"
#include "engine/disc/disc_reader.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/gamerandom.h"
#include "frontend/front_end_flags.h"
#include "frontend/hud.h"
#include "save/load_save_task.h"
#include "play/play_state.h"
#include "game/game_main.h"
#include "game/play_tasks.h"
#include "game/level_loader.h"
#include "level/level_params.h"
#include "player/player.h"
#include "player/player_record.h"
#include "script/game_vars.h"
#include "script/conversation.h"
#include "play/story_flags.h"
#include "script/script_threads.h"
#include "tests/support/current_world.h"
#include "tests/support/lump_builder.h"
#include "tests/support/testing/lump_install.h"
#include "tests/support/world_builder.h"
#include "world/world_block.h"

#include <cstdlib>
#include <cstdio>
#include <memory>

class PlayTest : public ObjectTest {
protected:
    // Arena size passed to each LumpInstall: 4 << 20 is 4194304 bytes.
    static constexpr int32_t kArenaBytes = 4 << 20;
    void SetUp() override {
        ObjectTest::SetUp();
        // The static counter persists across tests, so the first install gets generation 5001 and
        // the next 5002, and no two installs in one run share a number.
        static int32_t generation = 5000;
        install = std::make_unique<testsupport::LumpInstall>(kArenaBytes, ++generation);
        gameSeed = 4321;
        // The task table starts empty, so registration tests count only the rows they add.
        demonTable = DemonTable{};
        playerCount = 1;
        for (PlayerRecord& r : playerRecords) {
            // Records start with no hero object; hero() is the only thing here that attaches one.
            r.player = nullptr;
            // A level-1 archer: at least 12 points, so a hero object's construction keeps 10.
            r.heroClass = 0;
            r.earnedLevel = 1;
            r.hitPoints = 10.0f;
        }
        levelFlags = 0;
        levelLoadingFlag = 0;
        surfaceKind = 0;
        cameraHeightMin = -100000.0f;
        cameraHeightMax = 100000.0f;
        setLevel("test");
        loadSaveState = kLoadSaveIdle;
        loadSaveStep = 0;
        cutSceneUiActive = modalPauseFlag = 0;
        screenOpen = 0;
        std::memset(hudIndicatorTimers, 0, sizeof hudIndicatorTimers);
        activeConversation = nullptr;
        cutScenePlaying = 0;
        scriptOwnsCamera = 0;
        padLockFlag = 0;
        // Game variables are reset before the camera so that the camera starts from the new-game
        // values.
        resetGameVarsForNewGame();
        restCamera();
        // As the game's start-up does.
        installCameraHooks();
        installConversationHooks();
        installMapIconHook();
        worldBounds = {{-100000, -100000, -100000}, {100000, 100000, 100000}};
        automapMode = 0;
        mapIconCount = 0;
        std::memset(exploredMap, 0, sizeof exploredMap);
    }
    void TearDown() override {
        // Records point into heroes, a member of this fixture, so they are cleared before the
        // object teardown runs.
        for (PlayerRecord& r : playerRecords) r.player = nullptr;
        playerCount = 1;
        unloadWorld();
        ObjectTest::TearDown();
        // The installation is released only after the world is unloaded and the object fixture has
        // torn down.
        install.reset();
    }

    // The controller as the level reset leaves it.
    static void restCamera() {
        // The yaw and its reference, previous and target copies all start at home, so no turn is
        // pending.
        followCamera::cameraYaw = kCameraHomeYaw;
        followCamera::cameraPitch = Angle16(kCameraPitchMin);
        cameraYawRef = cameraPrevYaw = cameraTargetYaw = kCameraHomeYaw;
        cameraPosition = cameraGoal = Vec3{0, 0, 0};
        cameraTurnSpeed = cameraBlend = cameraFollowFactor = cameraHeightRef = 0.0f;
        cameraExtraDistance = cameraPitchSpeed = 0.0f;
        cameraAutoTurn = cameraSnapFrames = 0;
        std::memset(occlusionSamples, 0, sizeof occlusionSamples);
        occlusionCounter = 0;
        activeHeroCount = prevActiveHeroCount = 0;
        lastActiveHero = livingHeroCount = lastLivingHero = 0;
        heroTrack[0] = heroTrack[1] = Vec3{0, 0, 0};
        deathCountdown = kDeathCountdownFrames;
        cameraRestore = CameraRestore{};
    }

    static void setLevel(const char* name) {
        // Writes at most 80 bytes including the terminator, so a longer name is cut at 79
        // characters.
        std::snprintf(currentLevelName, 80, "%s", name);
    }

    // Hero i standing at p (playerCount grows to include it).
    Player& hero(int i, const Vec3& p) {
        heroes[i].position = p;
        // Clearing NotAlive makes the hero count as living. playerCount only grows, so calling
        // hero(0, ...) after hero(1, ...) leaves it at 2.
        heroes[i].flags &= ~uint32_t(NotAlive);
        heroes[i].playerIndex = i;
        playerRecords[i].player = &heroes[i];
        if (playerCount < i + 1) playerCount = i + 1;
        return heroes[i];
    }

    void writeLump(const std::string& name, const testsupport::LumpBuilder& lump) {
        install->writeLump(name, lump);
    }

    testsupport::WorldBuilder world;
    testsupport::CurrentWorld loadedWorld;
    bool loadWorld() { return loadedWorld.load(world); }
    void unloadWorld() { loadedWorld.unload(); }

    // Storage for two heroes, so hero() accepts i as 0 or 1 only.
    Player heroes[2];
    std::unique_ptr<testsupport::LumpInstall> install;
};
