#pragma once
// Shared set-up for the cut scene and script camera tests: the object model fixture, the
// fake stream channels, a living hero, and the story's flags, clocks and view at rest.
#include "../objects/object_fixture.h"

#include "camera/camera.h"
#include "render/view.h"
#include "creatures/creature.h"
#include "engine/demon.h"
#include "engine/math/gamerandom.h"
#include "frontend/front_end_flags.h"
#include "frontend/pause_menu.h"
#include "game/script_game_hooks.h"
#include "play/live_options.h"
#include "level/level_params.h"
#include "play/story_flags.h"
#include "player/player.h"
#include "player/player_record.h"
#include "render/frame.h"
#include "script/action_string.h"
#include "script/native_commands.h"
#include "script/story_globals.h"
#include "story/cut_player.h"
#include "story/cut_scene.h"
#include "story/script_camera.h"
#include "tests/support/cut_builder.h"
#include "tests/support/fake_stream_channels.h"

#include <memory>
#include <vector>

class StoryTest : public ObjectTest {
protected:
    void SetUp() override {
        ObjectTest::SetUp();
        fake = std::make_unique<testsupport::FakeStreamChannels>();
        installCutScenePlayer();
        installScriptGameHooks(); // as the game's start-up: "=" starts a cut while a hero lives
        resetStory();
        std::strcpy(currentLevelName, "testlevel");
        playerCount = 1;
        levelFlags = 0;
        gameSeed = 0;
        // Level 1 records: a hero built later (a cut's display copy) recomputes the stats,
        // which hold the hit points to the maximum.
        for (PlayerRecord& r : playerRecords) r.earnedLevel = r.level = 1;
        hero = createPooledObject<Player>(&kHeroAt, int16_t(0), 0);
        playerRecords[0].hitPoints = 20.0f;
    }
    void TearDown() override {
        abandonCutScene();
        removeDemon(cutFrame);
        scriptGameHooks = ScriptGameHooks{};
        resetStory();
        for (PlayerRecord& r : playerRecords) {
            r.player = nullptr;
            r.hitPoints = 0;
            r.earnedLevel = r.level = 0;
        }
        fake.reset();
        currentLevelName[0] = 0;
        ObjectTest::TearDown();
    }
    static void resetStory() {
        cutScenePlaying = cutSceneInput = cutCameraActive = 0;
        cutSceneUiActive = 0;
        scriptOwnsCamera = 0;
        letterboxExtra = 0;
        interactionMutex = 0;
        deferredAction[0] = 0;
        settleFrames = settleStartFrame = 0;
        cutBlackFrames = 0;
        blackFrames = 0;
        inputLockFrames = 0;
        subtitles = 0;
        pauseMenuOpen = 0;
        playerLightFactor = 1.0f;
        worldBrightness = 1.0f;
        farClipDistance = 3000.0f;
        scriptCameraMove = ScriptCameraMove{};
        cameraYaw = 0;
        cameraPitch = 0;
    }

    // Starts the item as "=" would, keeping its bytes for the test.
    const uint8_t* start(const std::vector<uint8_t>& bytes) {
        items.push_back(bytes);
        startCutSceneItem(items.back().data(), items.back().size());
        return items.back().data();
    }
    // Frames of the task until the cut ends or the limit passes (settling counted out as the
    // play loop would); the frames run.
    int runUntilEnd(int limit = 2000) {
        int frames = 0;
        while (cutScenePlaying && frames < limit) {
            settleFrames = 0;
            cutFrame();
            ++frames;
        }
        return frames;
    }

    static constexpr Vec3 kHeroAt{100, 100, 0};
    std::unique_ptr<testsupport::FakeStreamChannels> fake;
    Player* hero = nullptr;
    std::vector<std::vector<uint8_t>> items;
};

// A native command with its argument cells (params[0] is the byte count).
template <class... Args>
int32_t callCommand(int32_t (*native)(ScriptRuntime*, const int32_t*), ScriptRuntime* record,
                   Args... args) {
    const int32_t params[] = {int32_t(sizeof...(args) * 4), int32_t(args)..., 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    return native(record, params);
}
