// The movie frame loop on the started renderer, with pad presses made by a scripted software
// controller in the first pad slot: the unskippable first 31 frames, skips that end the loop
// at the start of the next frame, callbacks, the cut-short movie, quits and the end steps.
#include "engine/lumps/lump_manager.h"
#include "play/play_state.h"
#include "game/game_main.h"
#include "game/pad_hooks.h"
#include "game/level_loader.h"
#include "gfx/gl_device.h"
#include "movies/movie_loop.h"
#include "movies/movie_player.h"
#include "input/pad_state.h"
#include "player/player_record.h"
#include "port/input/input_devices.h"
#include "port/input/virtual_controller.h"
#include "port/mem/heap.h"
#include "port/running_flag.h"
#include "port/window/platform_window.h"
#include "render/draw_list.h"
#include "play/story_flags.h"
#include "tests/movies/movie_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// Adds to its pad slot the bits its script gives for a gameTick. The port's snapshot is taken
// when a frame is presented and the pad states read it in the next frame: the bits of tick t
// go into the snapshot at the end of frame t - 1.
class ScriptedPad final : public KOT::VirtualController {
public:
    std::function<uint32_t(int32_t)> script;
    uint32_t buttons(PadSlot*) override { return script ? script(gameTick + 1) : 0; }
};

// The slot's A button, which the pad builder reads as the accept bit 0x8; its back button
// gives the skip bit 0x2000.
constexpr uint32_t kAccept = kPadA;
constexpr uint32_t kSkip = kPadBack;

class MovieLoop : public movietest::MovieTest {
protected:
    void SetUp() override {
        MovieTest::SetUp();
        ASSERT_EQ(InputDevices::s_pInstance, nullptr);
        devices = createInputDevices();
        ASSERT_NE(devices, nullptr);
        padSlotAt(devices, 0)->controllers.add(&pad);
        resetPadBuilder();
        for (int i = 0; i < kPadCount; ++i) {
            padStates[i] = PadState{};
            padStates[i].port = i;
        }
        playerCount = 1;
        installLevelTeardown(); // as the game's start-up: the loop ends with the level teardown
        writeMovie("sixty.xmv", movie(60));
        writeMovie("twelve.xmv", movie(12));
    }
    void TearDown() override {
        levelTeardownHook = nullptr;
        padSlotAt(devices, 0)->controllers.remove(&pad);
        InputDevices::s_pInstance = nullptr;
        devices->~InputDevices();
        memFree(devices);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
        MovieTest::TearDown();
    }
    // A logo-style play: no lump, no callback, no loop, filling the width, skip key on.
    void playLogo(const char* file, MovieFrameCallback callback = nullptr, int32_t loop = 0) {
        playMovieLoop(nullptr, nullptr, callback, loop, file, 0, 1, 0, 1);
    }

    InputDevices* devices = nullptr;
    ScriptedPad pad;
};

TEST_F(MovieLoop, APressAfterTheFirstThirtyOneFramesEndsItAtTheNextFrame) {
    pad.script = [](int32_t tick) { return tick == 40 ? kAccept : 0u; };
    playLogo("sixty.xmv");
    EXPECT_EQ(gameTick, 41);
}

TEST_F(MovieLoop, TheSkipButtonEndsItToo) {
    pad.script = [](int32_t tick) { return tick == 35 ? kSkip : 0u; };
    playLogo("sixty.xmv");
    EXPECT_EQ(gameTick, 36);
}

TEST_F(MovieLoop, PressesInTheFirstFramesAndHeldButtonsEndNothing) {
    struct Case {
        const char* what;
        std::function<uint32_t(int32_t)> script;
    };
    const Case cases[] = {
        {"a press seen at tick 30, not remembered", [](int32_t t) { return t == 29 ? kAccept : 0u; }},
        {"held from tick 20", [](int32_t t) { return t >= 20 ? kAccept : 0u; }},
        {"other buttons", [](int32_t t) { return t >= 40 && t % 2 ? 0x4000u : 0u; }},
    };
    for (const Case& c : cases) {
        pad.script = c.script;
        playLogo("sixty.xmv");
        // The 121st update reports the end in the frame of tick 120.
        EXPECT_EQ(gameTick, 120) << c.what;
    }
}

TEST_F(MovieLoop, OnlyThePadsOfThePlayersCountOutsideDemoMode) {
    // Port 1 is read only while a controller is connected there: two virtual controllers
    // take ports 0 and 1.
    const int first = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER,
                                                SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    const int second = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER,
                                                 SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(second, 0) << SDL_GetError();
    pumpEvents();
    ASSERT_NE(padSlotAt(devices, 1)->controller, nullptr);
    padSlotAt(devices, 0)->controllers.remove(&pad);
    padSlotAt(devices, 1)->controllers.add(&pad);
    pad.script = [](int32_t tick) { return tick == 40 ? kAccept : 0u; };
    playLogo("sixty.xmv");
    EXPECT_EQ(gameTick, 120);
    demoMode = 1;
    playLogo("sixty.xmv");
    EXPECT_EQ(gameTick, 41);
    demoMode = 0;
    padSlotAt(devices, 1)->controllers.remove(&pad);
    padSlotAt(devices, 0)->controllers.add(&pad);
    for (PadSlot& s : devices->slots) closeController(s);
    SDL_JoystickDetachVirtual(second);
    SDL_JoystickDetachVirtual(first);
}

int32_t callbackCalls = 0;
int32_t callbackEndTick = 0;
int32_t countingCallback() {
    ++callbackCalls;
    return gameTick == callbackEndTick ? 2 : 0;
}

TEST_F(MovieLoop, WithACallbackOnlyItsResultEndsTheLoopOneFrameLater) {
    pad.script = [](int32_t tick) { return tick == 40 ? kAccept : 0u; };
    callbackCalls = 0;
    callbackEndTick = 70;
    playLogo("twelve.xmv", countingCallback); // the movie ends at tick 24
    EXPECT_EQ(callbackCalls, 71);
    EXPECT_EQ(gameTick, 71);
}

TEST_F(MovieLoop, TheCutShortMovieStopsAtTick815) {
    playLogo("vinch.xmv", nullptr, 1); // missing: it ends at once
    EXPECT_EQ(gameTick, 0);
    writeMovie("vinch.xmv", movie(12));
    playLogo("vinch.xmv", nullptr, 1); // looping: only the tick ends it
    EXPECT_EQ(gameTick, 815);
}

int32_t quitAt30() {
    if (gameTick == 30) runningFlag = 0;
    return 0;
}

TEST_F(MovieLoop, AQuitEndsItAfterTheFrameWithTheEndSteps) {
    writeMenuLump({{"empty.xmv", movie(8)}});
    playMovieLoop("mainmenu.lmp", "empty.xmv", quitAt30, 1, "empty.smg", 0, 1, 0, 0);
    EXPECT_EQ(gameTick, 31);
    EXPECT_EQ(movieDecoder, nullptr);
    runningFlag = 1;
}

TEST_F(MovieLoop, AfterwardsTheLevelLumpsSoundsDrawListAndTexturesAreGone) {
    writeMenuLump({{"empty.xmv", movie(8)}});
    requireLump("mainmenu.lmp"); // level 0: unloaded by the end steps
    finish();
    const int32_t freeBefore = freeHandles();
    const int32_t generation = lumpGeneration;
    pad.script = [](int32_t tick) { return tick == 45 ? kAccept : 0u; };
    cutSceneInput = 0;
    playMovieLoop(nullptr, nullptr, nullptr, 1, "twelve.xmv", 0, 1, 0, 1);
    EXPECT_EQ(gameTick, 46);
    EXPECT_GT(lumpGeneration, generation);
    EXPECT_EQ(findLoadedLump("mainmenu.lmp"), nullptr);
    EXPECT_EQ(drawNodeCount(), kDrawBuckets); // the bucket heads only
    EXPECT_EQ(cutSceneInput, 0);
    EXPECT_EQ(movieDecoder, nullptr);
    EXPECT_EQ(movieTexture, nullptr);
    EXPECT_EQ(playRunning, 0);
    finish();
    EXPECT_EQ(freeHandles(), freeBefore);
    EXPECT_STREQ(lastMovieName, "twelve.xmv");
}

TEST_F(MovieLoop, BothPlayersMenuPulsesRestWhenAMovieStarts) {
    menuPulse = 2.0f;
    secondPlayerFlash = 2.0f;
    playLogo("twelve.xmv");
    EXPECT_EQ(menuPulse, 1.0f);
    EXPECT_EQ(secondPlayerFlash, 1.0f);
}

// The game main's logo chain: a press of accept that stops one logo skips the logos after it.
TEST_F(MovieLoop, AcceptDuringALogoSkipsTheLaterLogos) {
    for (const char* logo : {"qellogo.xmv", "mirv.xmv", "plinth.xmv"}) writeMovie(logo, movie(60));
    struct Case {
        const char* pressedIn; // null: no press
        int32_t played;
        const char* last;
    };
    const Case cases[] = {
        {nullptr, 3, "plinth.xmv"},
        {"qellogo.xmv", 1, "qellogo.xmv"},
        {"mirv.xmv", 2, "mirv.xmv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pressedIn ? c.pressedIn : "no press");
        pad.script = [&c](int32_t tick) {
            return c.pressedIn && std::strcmp(lastMovieName, c.pressedIn) == 0 && tick == 40 ? kAccept : 0u;
        };
        const int32_t before = moviesPlayed;
        playLogoMovies();
        EXPECT_EQ(moviesPlayed - before, c.played);
        EXPECT_STREQ(lastMovieName, c.last);
        EXPECT_EQ(demoMode, 0);
    }
}

int32_t cutSceneInputSeen = -1;
int32_t recordCutSceneInput() {
    cutSceneInputSeen = cutSceneInput;
    return 1;
}

TEST_F(MovieLoop, CutSceneInputHoldsItsValueForTheLoop) {
    playMovieLoop(nullptr, nullptr, recordCutSceneInput, 0, "twelve.xmv", 0, 1, 0, 1);
    EXPECT_EQ(cutSceneInputSeen, 1);
    EXPECT_EQ(cutSceneInput, 0);
}

int32_t padModeInMovie = -1;
int32_t recordPadMode() {
    const PadInputHooks installed = setPadInputHooks(PadInputHooks{});
    setPadInputHooks(installed);
    padModeInMovie = installed.inputMode();
    return 1;
}

// While the loop plays a movie with the keyboard's skip on, the game's pad hooks give the
// keyboard the movie's mode (its pause key skips as the back button); afterwards it is play's
// again. A loop with the skip off (the main menu's) gives the keyboard no movie mode.
TEST_F(MovieLoop, TheKeyboardTakesTheMovieModeWhileTheLoopPlaysWithItsSkipOn) {
    installPadInputHooks();
    playMovieLoop(nullptr, nullptr, recordPadMode, 0, "twelve.xmv", 0, 1, 0, 1);
    EXPECT_EQ(padModeInMovie, PadModeMovie);
    padModeInMovie = -1;
    playMovieLoop(nullptr, nullptr, recordPadMode, 0, "twelve.xmv", 0, 1, 0, 0);
    EXPECT_EQ(padModeInMovie, PadModePlay);
    const PadInputHooks installed = setPadInputHooks(PadInputHooks{});
    EXPECT_EQ(installed.inputMode(), PadModePlay);
}

} // namespace
