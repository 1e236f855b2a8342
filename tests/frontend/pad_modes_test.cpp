// The game's pad hooks in each situation of the game: the input mode they choose, and the pad
// words that the keyboard and a controller then give pad 0 through real SDL events and the pad
// build; and the clears of the pad buttons by a modal scene and by the end of a save screen.
#include "frontend/controller_config.h"
#include "frontend/front_end_flags.h"
#include "frontend/level_up.h"
#include "frontend/pause_menu.h"
#include "input/pad_state.h"
#include "movies/movie_loop.h"
#include "play/front_end_state.h"
#include "play/pause.h"
#include "play/shop_state.h"
#include "save/load_save_task.h"
#include "script/conversation.h"
#include "tests/frontend/front_end_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace frontendtest {
namespace {

constexpr uint32_t kCancel = 0x2002, kAccept = 0x1008, kStart = 0x1000, kBack = 0x2000;
constexpr uint32_t kLeft = 0x40, kActionButton = 0x1, kPadA = 0x8;

const char* modeName(int mode) {
    switch (mode) {
    case PadModeMenu: return "menu";
    case PadModeMovie: return "movie";
    case PadModeScreen: return "glyph screen";
    case PadModePlay: return "play";
    case PadModeOther: return "other";
    default: return "?";
    }
}

const int conversationStandIn = 0;

class PadModes : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        rest();
        attachController();
        gameFrame();
    }
    void TearDown() override {
        rest();
        resetLoadSaveTask();
        FrontEndTest::TearDown();
    }
    // Every flag the hooks read, at rest: play.
    static void rest() {
        frontEndActive = 0;
        pauseMenuOpen = 0;
        setMenuPaused(0);
        modalPauseFlag = 0;
        shopRunning = 0;
        levelUpPlayer = -1;
        movieLoopRunning = 0;
        controllerScreenOpen = 0;
        forcePadPrompts = forceKeyPrompts = 0;
        activeConversation = nullptr;
        padClearFrames = 0;
    }
    static int chosenMode() {
        const PadInputHooks installed = setPadInputHooks(PadInputHooks{});
        setPadInputHooks(installed);
        return installed.inputMode ? installed.inputMode() : -1;
    }
    // Pad 0's pressed word on the frame the key goes down (masked to the bits looked at).
    uint32_t tap(SDL_Scancode scancode) {
        key(scancode, true);
        gameFrame();
        const uint32_t pressed = padStates[0].pressed & 0xffffu;
        key(scancode, false);
        gameFrame();
        return pressed;
    }
    // Pad 0's held word from the controller's A button, two builds after it went down.
    uint32_t holdA() {
        setButton(slot(0), SDL_CONTROLLER_BUTTON_A, true);
        gameFrame();
        gameFrame();
        const uint32_t held = padStates[0].held & kPadA;
        setButton(slot(0), SDL_CONTROLLER_BUTTON_A, false);
        gameFrame();
        return held;
    }
};

TEST_F(PadModes, EachSituationChoosesItsModeAndItsPadWords) {
    struct Situation {
        const char* name;
        std::function<void()> enter;
        int mode;
        uint32_t esc, enter_, left, x; // pad 0's pressed word for Esc, Enter, Left Arrow, X
        uint32_t a;                    // the controller's A in pad 0's held word
    };
    const auto paused = [] { setMenuPaused(1); };
    const Situation situations[] = {
        {"play", [] {}, PadModePlay, kStart, 0, kLeft, kActionButton, kPadA},
        {"main menu", [&] { frontEndActive = 1; paused(); }, PadModeMenu, kCancel, kAccept, kLeft, 0, kPadA},
        {"main menu over its movie", [&] { frontEndActive = 1; movieLoopRunning = 1; paused(); },
         PadModeMenu, kCancel, kAccept, kLeft, 0, kPadA},
        {"movie", [] { movieLoopRunning = 1; }, PadModeMovie, kBack, 0, 0, 0, kPadA},
        {"pause menu", [&] { pauseMenuOpen = 1; paused(); }, PadModeMenu, kCancel, kAccept, kLeft, 0, kPadA},
        {"controller screen of the pause menu",
         [&] { pauseMenuOpen = 1; paused(); controllerScreenOpen = 1; forcePadPrompts = 1; },
         PadModeScreen, kCancel, 0, 0, 0, kPadA},
        {"controller screen of the main menu",
         [&] { frontEndActive = 1; paused(); controllerScreenOpen = 1; forcePadPrompts = 1; },
         PadModeScreen, kCancel, 0, 0, 0, kPadA},
        // Key prompts forced: every pad is reset but for its cancel presses.
        {"key lists of the pause menu",
         [&] { pauseMenuOpen = 1; paused(); controllerScreenOpen = 1; forceKeyPrompts = 1; },
         PadModeMenu, kCancel, kAccept, kLeft, 0, 0},
        {"conversation", [] { activeConversation = &conversationStandIn; }, PadModeOther, kCancel, kAccept,
         kLeft, kActionButton, kPadA},
        {"inventory screen", [&] { paused(); }, PadModeOther, kCancel, kAccept, kLeft, kActionButton, kPadA},
        // The two screens that hold the modal scene read their own pads: nothing clears them.
        {"shop", [&] { shopRunning = 1; modalPauseFlag = 1; paused(); }, PadModeOther, kCancel, kAccept, kLeft,
         kActionButton, kPadA},
        {"level-up screen", [&] { levelUpPlayer = 0; modalPauseFlag = 1; paused(); }, PadModeOther, kCancel,
         kAccept, kLeft, kActionButton, kPadA},
        // Any other holder of the modal scene: the pads are cleared, the keys still merge.
        {"modal scene", [] { modalPauseFlag = 1; }, PadModeOther, kCancel, kAccept, kLeft, kActionButton, 0},
    };
    for (const Situation& s : situations) {
        SCOPED_TRACE(s.name);
        rest();
        s.enter();
        gameFrame();
        EXPECT_STREQ(modeName(chosenMode()), modeName(s.mode));
        EXPECT_EQ(holdA(), s.a);
        EXPECT_EQ(tap(SDL_SCANCODE_ESCAPE), s.esc);
        EXPECT_EQ(tap(SDL_SCANCODE_RETURN), s.enter_);
        EXPECT_EQ(tap(SDL_SCANCODE_LEFT), s.left);
        EXPECT_EQ(tap(SDL_SCANCODE_X), s.x);
    }
}

// A load/save operation that ends (here the configuration write of the options, with no
// message) clears the buttons for 15 builds, so the press that closed its screen reaches
// nothing; the keys of play still merge after the clear.
TEST_F(PadModes, TheEndOfASaveOperationClearsTheButtonsForFifteenBuilds) {
    setButton(slot(0), SDL_CONTROLLER_BUTTON_A, true);
    gameFrame();
    ASSERT_EQ(padStates[0].held & kPadA, kPadA);
    requestConfigSave(0, 0, 0, 0);
    for (int step = 0; step < 4 && loadSaveState != kLoadSaveIdle; ++step) loadSaveTask();
    ASSERT_EQ(loadSaveState, kLoadSaveIdle);
    ASSERT_EQ(menuPaused, 0);
    EXPECT_EQ(padClearFrames, 15);
    int cleared = 0;
    for (int build = 1; build <= 20; ++build) {
        gameFrame();
        if (!(padStates[0].held & kPadA)) ++cleared;
        else break;
    }
    EXPECT_EQ(cleared, 15);
    EXPECT_EQ(padClearFrames, 0);
    padClearFrames = 15;
    EXPECT_EQ(tap(SDL_SCANCODE_ESCAPE), kStart);
    setButton(slot(0), SDL_CONTROLLER_BUTTON_A, false);
}

} // namespace
} // namespace frontendtest
