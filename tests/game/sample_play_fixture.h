#pragma once
// The sample installation played through the level change with the keyboard read through real
// SDL events, set up as the game's start-up sets it: the default keys, the pads built by the
// game's modes, the script's and the conversation's hooks, the pause menu at rest and a new
// game's variables (every one cleared).
#include "frontend/front_end_flags.h"
#include "frontend/pause_menu.h"
#include "game/pad_hooks.h"
#include "game/play_loop.h"
#include "game/script_game_hooks.h"
#include "input/pad_state.h"
#include "play/pause.h"
#include "save/config_file.h"
#include "script/action_string.h"
#include "script/conversation.h"
#include "script/game_vars.h"
#include "tests/support/testing/input_fixture.h"
#include "tests/support/testing/rendered_level_load.h"

#include <cstring>

class SamplePlayTest : public testsupport::InputTest, protected testsupport::RenderedLevelLoad {
protected:
    void SetUp() override {
        InputTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(setUpLevelLoad(Installation::Sample));
        setDefaultOptions(-1);
        for (int i = 0; i < kKeyBindingCount; ++i) configRecord.keyBindings[i] = kDefaultKeyBindings[i];
        std::memset(padStates, 0, sizeof padStates);
        for (int i = 0; i < kPadCount; ++i) padStates[i].port = i;
        resetPadBuilder();
        installPadInputHooks();
        mouseKeyboardActive = 1;
        controllerActive = 0;
        installScriptGameHooks();
        installConversationHooks();
        resetPauseMenu();
        setMenuPaused(0);
        resetGameVarsForNewGame();
    }
    void TearDown() override {
        resetPauseMenu();
        setMenuPaused(0);
        tearDownLevelLoad();
        scriptGameHooks = ScriptGameHooks{};
        setPadInputHooks(PadInputHooks{});
        resetGameVarsForNewGame();
        InputTest::TearDown();
    }
    // A presented frame's events, then a frame of play.
    void playFrame() {
        frame();
        runPlayFrame();
    }
};
