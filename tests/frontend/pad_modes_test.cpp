// The game's pad hooks in each situation of the game: the input mode they choose, and the pad
// words that the keyboard and a controller then give pad 0 through real SDL events and the pad
// build; and the clear of the pad buttons at the end of a save screen.
// Each situation is entered as the running game enters it: the main menu's screens inside the
// game's movie loop, whose per-frame callback the menu is, with their rows chosen on the
// menu's own frames; a movie in that loop as the game plays its logos, act transitions and
// ending; the pause menu's screens through the pause menu's task; a cut scene through the
// action string that a level's script runs; the other screens with the flags that their
// openers set.
#include "audio/sound_effects.h"
#include "engine/lumps/lump_manager.h"
#include "frontend/controller_config.h"
#include "frontend/front_end_flags.h"
#include "frontend/level_up.h"
#include "frontend/main_menu.h"
#include "frontend/pause_menu.h"
#include "game/game_main.h"
#include "input/pad_state.h"
#include "movies/movie_loop.h"
#include "movies/movie_player.h"
#include "play/front_end_state.h"
#include "play/pause.h"
#include "play/play_state.h"
#include "play/player_count.h"
#include "play/shop_state.h"
#include "play/story_flags.h"
#include "player/recall.h"
#include "port/running_flag.h"
#include "render/renderer.h"
#include "save/load_save_task.h"
#include "player/player_record.h"
#include "script/action_string.h"
#include "script/conversation.h"
#include "engine/demon.h"
#include "story/cut_scene.h"
#include "tests/frontend/front_end_fixture.h"
#include "tests/render/started_renderer.h"
#include "tests/support/front_end_lumps.h"
#include "tests/support/sample_script.h"
#include "tests/support/sample_texts.h"
#include "tests/support/xmv_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace frontendtest {
namespace {

constexpr uint32_t kCancel = 0x2002, kAccept = 0x1008, kStart = 0x1000, kBack = 0x2000;
constexpr uint32_t kLeft = 0x40, kActionButton = 0x1, kPadA = 0x8;
// The longest a movie loop of the test may run (the main menu's black hold is 121 frames).
constexpr int kLoopFrameLimit = 600;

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

// The test's part of each frame of a movie loop, called as the loop's callback.
std::function<int32_t()> loopFrame;
int32_t loopCallback() { return loopFrame ? loopFrame() : 1; }

class PadModes : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        testsupport::LumpBuilder frontEnd, menuMovies;
        testsupport::addFrontEndMenuTextures(frontEnd);
        install->writeLump("frontend.lmp", frontEnd);
        // The menu's looping movie and the transition to the options with the movie after it.
        for (const char* movie : {"empty.xmv", "transdown.xmv", "water.xmv"})
            menuMovies.add(movie, testsupport::patternXmv(64, 48, 8));
        install->writeLump("mainmenu.lmp", menuMovies);
        install->writeInstall("res/ending.xmv", testsupport::patternXmv(64, 48, 8));
        // The level's cut scene, as the sample level holds it.
        testsupport::LumpBuilder level;
        level.add(testsupport::kSampleIntroCut, testsupport::sampleIntroCut());
        level.add(testsupport::kSampleCutTexts, testsupport::sampleCutTexts());
        install->writeLump("crypt1.lmp", level);
        installCutScenePlayer();
        // The movie loop draws and presents through the renderer: started before a lump of
        // the test is loaded again, so that the lumps live in its block heap.
        unloadAllLumps();
        ASSERT_TRUE(rendererWindow.open(install->install(), 640, 480));
        ASSERT_TRUE(initRenderer());
        loadSampleTexts();
        runningFlag = 1;
        movieTint = 1.0f;
        currentMovie = nextMovie = MovieDesc{};
        movieFinished = 0;
        // Play in a dungeon level with one player, where every row of the pause menu is open.
        std::strcpy(currentLevelName, "crypt1");
        playerCount = 1;
        settleFrames = recallCountdown = 0;
        rest();
        attachController();
        gameFrame();
    }
    void TearDown() override {
        rest();
        loopFrame = nullptr;
        resetLoadSaveTask();
        closeMovieDecoder();
        releaseMovieTextures();
        currentMovie = nextMovie = MovieDesc{};
        setCutSceneStartHook(nullptr);
        endAllEffects();
        unloadAllLumps(); // the lumps leave the renderer's block heap before it goes
        rendererWindow.close();
        currentLevelName[0] = 0;
        FrontEndTest::TearDown();
    }
    // Every flag the hooks read, and the screens that set them, at rest: play.
    static void rest() {
        resetMainMenu();
        resetPauseMenu();
        resetControllerConfig();
        frontEndActive = 0;
        pauseMenuOpen = 0;
        frontEndBusy = 0;
        setMenuPaused(0);
        modalPauseFlag = 0;
        shopRunning = 0;
        levelUpPlayer = -1;
        inventoryActive = inventoryOpen = 0;
        movieLoopRunning = 0;
        abandonCutScene();
        removeDemon(cutFrame);
        cutSceneInput = cutScenePlaying = 0;
        cutSceneUiActive = 0;
        controllerScreenOpen = 0;
        forcePadPrompts = forceKeyPrompts = 0;
        activeConversation = nullptr;
        padClearFrames = 0;
    }
    // A cut scene as a level's script starts it, with the level's one hero alive.
    static void inCutScene() {
        playerRecords[0].hitPoints = 10.0f;
        runActionString(nullptr, "=intro");
        playerRecords[0].hitPoints = 0.0f;
        EXPECT_EQ(cutScenePlaying, 1);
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

    // The main menu as each main-menu iteration of the game runs it: startMenuMusic, then the
    // game's movie loop with the menu's frame as its callback. Once the black hold is over,
    // the rows of `path` are chosen on the menu's own frames, one a frame, as a controller's A
    // press chooses the row a player has moved to; in the frame after the last choice,
    // `inside` runs within the loop (after the menu's frame), and the loop ends.
    static void inMainMenu(const std::vector<const char*>& path, const std::function<void()>& inside) {
        startMenuMusic();
        size_t chosen = 0;
        int frames = 0;
        bool ran = false;
        loopFrame = [&]() -> int32_t {
            const bool holdOver = menuIntroHold == 0;
            if (holdOver && chosen < path.size()) {
                int row = 0;
                while (frontEndMenu[row].key && std::strcmp(frontEndMenu[row].key, path[chosen]) != 0) ++row;
                if (!frontEndMenu[row].key) {
                    ADD_FAILURE() << "no row " << path[chosen] << " on screen " << frontEndScreen;
                    return 2;
                }
                ++chosen;
                setListMenuSelection(frontEndMenu, row);
                padStates[0].pressed |= kPadA;
                padStates[0].repeat |= kPadA;
                padStates[0].held |= kPadA;
                return mainMenuFrame();
            }
            if (const int32_t result = mainMenuFrame(); result != 0) {
                ADD_FAILURE() << "the menu ended the loop";
                return result;
            }
            if (holdOver) {
                EXPECT_EQ(movieLoopRunning, 1);
                inside();
                ran = true;
                return 2;
            }
            if (++frames > kLoopFrameLimit) {
                ADD_FAILURE() << "the black hold did not end";
                return 2;
            }
            return 0;
        };
        playMainMenuLoop(loopCallback);
        loopFrame = nullptr;
        EXPECT_TRUE(ran);
    }
    // A movie as the game plays its logos, act transitions and ending: the movie loop at the
    // screen's width with the keyboard's movie skip on (the ending's arguments, with the test's
    // callback in place of the ending's); `inside` runs in its first frame.
    static void inMovie(const std::function<void()>& inside) {
        loopFrame = [&]() -> int32_t {
            inside();
            return 1;
        };
        playMovieLoop(nullptr, nullptr, loopCallback, 0, "ending.xmv", 0, 1, 0, 1);
        loopFrame = nullptr;
    }
    // One frame of play with the pause menu's task: the pads built, then `pads` written into
    // the built words (a controller's press), then the task.
    void pauseMenuFrame(uint32_t pressed = 0) {
        newDrawFrame();
        gameFrame();
        for (PadState& p : padStates) p.held = p.pressed = p.repeat = 0;
        padStates[0].pressed = padStates[0].repeat = padStates[0].held = pressed;
        pauseMenuTask();
        ++gameTick;
        ++frameCounter;
    }
    // The pause menu as play opens it (its task on a frame where pad 0 pressed start), then
    // the rows of `path` chosen on its own frames.
    void inPauseMenu(const std::vector<const char*>& path) {
        pauseMenuFrame(kStart);
        ASSERT_TRUE(pauseMenuOpen);
        for (const char* key : path) {
            int row = 0;
            while (pauseMenuCurrent[row].key && std::strcmp(pauseMenuCurrent[row].key, key) != 0) ++row;
            ASSERT_NE(pauseMenuCurrent[row].key, nullptr) << key;
            setListMenuSelection(pauseMenuCurrent, row);
            pauseMenuFrame(kPadA);
        }
    }

    rendertest::RendererWindow rendererWindow;
};

TEST_F(PadModes, EachSituationChoosesItsModeAndItsPadWords) {
    using Check = std::function<void()>;
    struct Situation {
        const char* name;
        std::function<void(const Check&)> enter; // enters it and runs the check there
        int mode;
        uint32_t esc, enter_, left, x; // pad 0's pressed word for Esc, Enter, Left Arrow, X
        uint32_t a;                    // the controller's A in pad 0's held word
    };
    // The flags a screen's opener sets, then the check.
    const auto flags = [this](std::function<void()> set) {
        return [this, set](const Check& check) {
            set();
            gameFrame();
            check();
        };
    };
    const auto mainMenu = [](std::vector<const char*> path, std::function<bool()> reached) {
        return [path, reached](const Check& check) {
            inMainMenu(path, [&] {
                EXPECT_TRUE(reached()) << "screen " << frontEndScreen;
                check();
            });
        };
    };
    const auto pauseMenu = [this](std::vector<const char*> path, std::function<bool()> reached) {
        return [this, path, reached](const Check& check) {
            inPauseMenu(path);
            EXPECT_TRUE(reached());
            check();
        };
    };
    const std::vector<const char*> toController = {"menu_options", "menu_controls", "menu_playerone",
                                                   "menu_controller"};
    const std::vector<const char*> toKeyLists = {"menu_options", "menu_controls", "menu_playerone",
                                                 "menu_keyboard", "menu_ui"};
    const Situation situations[] = {
        // Play: every flag at rest, as the play loop runs.
        {"play", flags([] {}), PadModePlay, kStart, 0, kLeft, kActionButton, kPadA},
        {"main menu (over its movie)", mainMenu({}, [] { return frontEndScreen == kScreenMain; }), PadModeMenu,
         kCancel, kAccept, kLeft, 0, kPadA},
        // Its button glyphs forced, the controller screen stands in place of the menu; the
        // menu's movie loop leaves the keyboard's movie skip off, so no movie mode takes it.
        {"controller screen of the main menu",
         mainMenu(toController, [] { return controllerScreenOpen && forcePadPrompts && frontEndActive; }),
         PadModeScreen, kCancel, 0, 0, 0, kPadA},
        // Key prompts forced: every pad is reset but for its cancel presses.
        {"key lists of the main menu",
         mainMenu(toKeyLists, [] { return frontEndScreen == kScreenKeyLists && forceKeyPrompts; }), PadModeMenu,
         kCancel, kAccept, kLeft, 0, 0},
        // The keyboard's pause key skips the movie as the back button.
        {"movie", [](const Check& check) { inMovie(check); }, PadModeMovie, kBack, 0, 0, 0, kPadA},
        {"pause menu", pauseMenu({}, [] { return pauseMenuOpen && menuPaused; }), PadModeMenu, kCancel, kAccept,
         kLeft, 0, kPadA},
        {"controller screen of the pause menu",
         pauseMenu({"menu_option", "menu_controls", "menu_player1", "menu_controller"},
                   [] { return controllerScreenOpen && forcePadPrompts; }),
         PadModeScreen, kCancel, 0, 0, 0, kPadA},
        {"key lists of the pause menu",
         pauseMenu({"menu_option", "menu_controls", "menu_player1", "menu_keyboard", "menu_ui"},
                   [] { return controllerScreenOpen && forceKeyPrompts; }),
         PadModeMenu, kCancel, kAccept, kLeft, 0, 0},
        // The keyboard's skip key skips the cut scene as the back button; no other key reaches
        // the pads, and no pause menu opens.
        {"cut scene", flags(inCutScene), PadModeMovie, kBack, 0, 0, 0, kPadA},
        // A conversation that a script opens while a cut scene plays keeps the keys of its
        // choices; its back key (the cancel mask) skips the cut scene too.
        {"conversation during a cut scene", flags([] {
             inCutScene();
             activeConversation = &conversationStandIn;
         }),
         PadModeOther, kCancel, kAccept, kLeft, kActionButton, kPadA},
        // The flags that startDialogItem sets.
        {"conversation", flags([] {
             activeConversation = &conversationStandIn;
             cutSceneUiActive = 1;
         }),
         PadModeOther, kCancel, kAccept, kLeft, kActionButton, kPadA},
        // The flags that openInventory sets.
        {"inventory screen", flags([] {
             inventoryActive = inventoryOpen = 1;
             setMenuPaused(1);
         }),
         PadModeOther, kCancel, kAccept, kLeft, kActionButton, kPadA},
        // The two screens that hold the modal scene (no other screen of the game does) read
        // their own pads: nothing clears them. The flags that openShop sets with Raroriv, the
        // keeper that pauses.
        {"shop", flags([] {
             shopRunning = 1;
             setMenuPaused(1);
             modalPauseFlag = 1;
         }),
         PadModeOther, kCancel, kAccept, kLeft, kActionButton, kPadA},
        // The flags that startLevelUp sets.
        {"level-up screen", flags([] {
             levelUpPlayer = 0;
             setMenuPaused(1);
             modalPauseFlag = 1;
         }),
         PadModeOther, kCancel, kAccept, kLeft, kActionButton, kPadA},
    };
    for (const Situation& s : situations) {
        SCOPED_TRACE(s.name);
        rest();
        s.enter([&] {
            EXPECT_STREQ(modeName(chosenMode()), modeName(s.mode));
            EXPECT_EQ(holdA(), s.a);
            EXPECT_EQ(tap(SDL_SCANCODE_ESCAPE), s.esc);
            EXPECT_EQ(tap(SDL_SCANCODE_RETURN), s.enter_);
            EXPECT_EQ(tap(SDL_SCANCODE_LEFT), s.left);
            EXPECT_EQ(tap(SDL_SCANCODE_X), s.x);
        });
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
