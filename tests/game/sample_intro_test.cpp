// The sample installation's level "tutor" entered by a new game through the level change, as
// the tutorial starts it, with the keyboard read through real SDL events and the game's pad
// modes: the level's script plays its cut scene "intro"; once the cut may be skipped, the
// keyboard's skip key (Esc) ends it at once and opens no pause menu.
#include "engine/demon.h"
#include "engine/disc/disc_reader.h"
#include "engine/engine_hooks.h"
#include "engine/lumps/lump_manager.h"
#include "frontend/pause_menu.h"
#include "game/level_loader.h"
#include "game/loading_screen.h"
#include "game/play_loop.h"
#include "input/pad_state.h"
#include "objects/object_tasks.h"
#include "play/pause.h"
#include "play/play_state.h"
#include "play/story_flags.h"
#include "player/player.h"
#include "player/player_record.h"
#include "port/running_flag.h"
#include "render/renderer.h"
#include "script/game_vars.h"
#include "story/cut_player.h"
#include "story/cut_scene.h"
#include "tests/game/sample_play_fixture.h"
#include "tests/support/sample_script.h"
#include "world/world_block.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// The frames the intro may run before it ends by itself: its last event comes at 2.5 s.
constexpr int kIntroFrames = 150;

class SampleIntroTest : public SamplePlayTest {
protected:
    // A cut scene started while a hero lives, the pause menu's task in the draw pass.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(SamplePlayTest::SetUp());
        installCutScenePlayer();
        addDemon(pauseMenuTask, 110, "warpMenu");
    }
    void TearDown() override {
        removeDemon(pauseMenuTask);
        abandonCutScene();
        removeDemon(cutFrame);
        cutScenePlaying = cutSceneInput = cutSceneUiActive = 0;
        SamplePlayTest::TearDown();
    }
};

TEST_F(SampleIntroTest, ANewGamePlaysTheIntroAndEscEndsItWithoutThePauseMenu) {
    setUpPlay();
    std::snprintf(nextLevelName, kLevelNameBytes, "%s", "tutor");
    playFrame();
    ASSERT_STREQ(currentLevelName, "tutor");
    ASSERT_NE(playerRecords[0].player, nullptr);
    ASSERT_EQ(cutScenePlaying, 1) << "the level's script started its intro";
    EXPECT_EQ(getGameVar(testsupport::kSampleFirstVisitVar), 1);

    // Until the cut may be skipped (its frame count above 30).
    int frames = 0;
    while (cutScenePlaying && cutPlayer.frameCount <= 31 && frames < kIntroFrames) {
        playFrame();
        ++frames;
    }
    ASSERT_EQ(cutScenePlaying, 1);
    ASSERT_GT(cutPlayer.frameCount, 30);
    const int32_t skippedAt = cutPlayer.frameCount;
    ASSERT_LT(skippedAt, kIntroFrames - 30) << "the intro must still have a while to run";

    pushKey(SDL_SCANCODE_ESCAPE, true);
    playFrame();
    EXPECT_EQ(padStates[0].pressed & 0x1000u, 0u) << "the skip key is not the pause button";
    EXPECT_EQ(cutScenePlaying, 0) << "Esc ends the cut scene in its frame";
    EXPECT_EQ(cutSceneInput, 0);
    pushKey(SDL_SCANCODE_ESCAPE, false);
    for (int i = 0; i < 3; ++i) playFrame();
    EXPECT_EQ(pauseMenuOpen, 0);
    EXPECT_EQ(menuPaused, 0);
    EXPECT_EQ(cutScenePlaying, 0);
}

} // namespace
