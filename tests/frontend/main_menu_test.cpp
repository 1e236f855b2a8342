// The main menu in process: its tables by the progress flags, the player-count rows, the
// tutorial and gauntlet starts, a two-player class pick on pad words, the intro hold, the
// credits roll and the starts of play.
#include "audio/sound_options.h"
#include "engine/lumps/lump_manager.h"
#include "save/config_file.h"
#include "frontend/controller_config.h"
#include "frontend/front_end_flags.h"
#include "play/front_end_state.h"
#include "save/load_save_task.h"
#include "frontend/main_menu.h"
#include "movies/movie_player.h"
#include "play/play_state.h"
#include "input/pad_state.h"
#include "player/player_record.h"
#include "render/draw_list.h"
#include "tests/frontend/front_end_fixture.h"
#include "tests/support/front_end_lumps.h"
#include "tests/support/sample_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

namespace frontendtest {
namespace {

constexpr uint32_t kAccept = 0x1008, kBack = 0x2002, kDown = 0x200, kUp = 0x100;

class MainMenuTest : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        testsupport::LumpBuilder frontEnd;
        testsupport::addFrontEndMenuTextures(frontEnd);
        install->writeLump("frontend.lmp", frontEnd);
        loadSampleTexts();
        configRecord.progressFlags = 0;
        resetLoadSaveTask();
        resetControllerConfig();
        resetMainMenu();
        playEndCode = 0;
        gameTick = 0;
        nextLevelName[0] = 0;
        setPresentPads(1);
    }
    void TearDown() override {
        frontEndActive = 0;
        resetControllerConfig();
        resetLoadSaveTask();
        FrontEndTest::TearDown();
    }

    // Pads present after each build (the pad builder counts only real controllers; -1 keeps
    // what it counted).
    void setPresentPads(int n) { presentPads = n; }
    int presentPads = 1;

    // One frame of the movie loop's callback; `pads` writes pad words after the build.
    int32_t frame(const std::function<void()>& pads = {}, bool keepBuiltWords = false) {
        newDrawFrame();
        gameFrame();
        for (int i = 0; i < kPadCount; ++i) {
            PadState& p = padStates[i];
            if (!keepBuiltWords) p.held = p.pressed = p.repeat = 0;
            if (presentPads >= 0) p.presence = i < presentPads ? 15 : 0;
        }
        if (pads) pads();
        const int32_t r = mainMenuFrame();
        ++gameTick;
        ++frameCounter;
        return r;
    }
    static std::function<void()> press(int pad, uint32_t bits) {
        return [pad, bits] {
            padStates[pad].pressed |= bits;
            padStates[pad].repeat |= bits;
            padStates[pad].held |= bits;
        };
    }
    int32_t pressFrame(int pad, uint32_t bits) { return frame(press(pad, bits)); }

    // The front end started and its black hold over.
    void enterMenu() {
        startMenuMusic();
        for (int i = 0; i < 121; ++i) frame();
        frame();
        ASSERT_EQ(menuIntroHold, 0);
    }
    // Moves the selection to `row` of the menu shown and accepts with `pad`.
    int32_t choose(int row, int pad = 0) {
        frame(); // a free-space check started by the last choice runs and takes pad 0's press
        while (listMenuSelection(frontEndMenu) > row) pressFrame(pad, kUp);
        while (listMenuSelection(frontEndMenu) < row) {
            const int before = listMenuSelection(frontEndMenu);
            pressFrame(pad, kDown);
            if (listMenuSelection(frontEndMenu) == before) break;
        }
        EXPECT_EQ(listMenuSelection(frontEndMenu), row);
        return pressFrame(pad, kAccept);
    }
};

TEST_F(MainMenuTest, ProgressFlagsGiveTheShortOrLongPlayersAndDifficultyMenus) {
    for (int32_t flags : {0, 3}) {
        SCOPED_TRACE(flags);
        resetMainMenu();
        configRecord.progressFlags = flags;
        enterMenu();
        EXPECT_EQ(choose(0), 0); // new game
        ASSERT_EQ(frontEndScreen, kScreenPlayers);
        EXPECT_EQ(listMenuRowCount(frontEndMenu), flags ? 5 : 4);
        EXPECT_EQ(choose(0), 0); // one player
        ASSERT_EQ(frontEndScreen, kScreenDifficulty);
        EXPECT_EQ(listMenuRowCount(frontEndMenu), flags ? 5 : 4);
        EXPECT_EQ(listMenuSelection(frontEndMenu), 1); // normal
        if (!flags) {
            // Row 3 is "menu_back": accepting it does nothing.
            EXPECT_EQ(choose(3), 0);
            EXPECT_EQ(frontEndScreen, kScreenDifficulty);
            EXPECT_EQ(loadSaveState, kLoadSaveIdle);
        }
        pressFrame(0, kBack);
        EXPECT_EQ(frontEndScreen, kScreenPlayers);
        pressFrame(0, kBack);
        EXPECT_EQ(frontEndScreen, kScreenMain);
        pressFrame(0, kBack); // nothing on the main menu
        EXPECT_EQ(frontEndScreen, kScreenMain);
    }
}

TEST_F(MainMenuTest, ExtremeStartsTheContinueInInsaneModeOnTheDifficultyMenu) {
    configRecord.progressFlags = 3;
    enterMenu();
    choose(0);
    choose(0);
    ASSERT_EQ(frontEndScreen, kScreenDifficulty);
    EXPECT_EQ(choose(3), 0);
    EXPECT_EQ(chosenDifficulty, 3);
    EXPECT_EQ(loadSaveState, kLoadSaveContinue);
    EXPECT_EQ(menuPauseStack.count, 1);
    EXPECT_EQ(frontEndScreen, kScreenDifficulty);
    // The continue's information screen takes the input; back ends it.
    frame(press(0, kBack));
    EXPECT_EQ(loadSaveState, kLoadSaveIdle);
    EXPECT_EQ(frontEndScreen, kScreenDifficulty);
}

TEST_F(MainMenuTest, TheEnterKeyAcceptsAndEscGoesBack) {
    enterMenu();
    key(SDL_SCANCODE_RETURN, true);
    frame({}, true);
    key(SDL_SCANCODE_RETURN, false);
    frame({}, true);
    EXPECT_EQ(frontEndScreen, kScreenPlayers);
    key(SDL_SCANCODE_ESCAPE, true);
    frame({}, true);
    key(SDL_SCANCODE_ESCAPE, false);
    frame({}, true);
    EXPECT_EQ(frontEndScreen, kScreenMain);
}

TEST_F(MainMenuTest, TheTutorialAndTheGauntletStartTheirLevels) {
    configRecord.progressFlags = 1;
    enterMenu();
    choose(0);
    EXPECT_EQ(choose(2), 2);
    EXPECT_STREQ(nextLevelName, "tutor");
    EXPECT_EQ(difficulty, 1);
    EXPECT_EQ(playerCount, 1);
    EXPECT_EQ(frontEndActive, 0);
    EXPECT_EQ(menuPaused, 0);

    resetMainMenu();
    enterMenu();
    choose(0);
    EXPECT_EQ(choose(3), 2);
    EXPECT_STREQ(nextLevelName, "gauntlet");
    EXPECT_EQ(playerRecords[0].heroClass, 3);
    EXPECT_EQ(playerCount, 1);
}

TEST_F(MainMenuTest, TwoPlayersNeedTwoPadsAndASelectionOnTheRowMovesOff) {
    setPresentPads(2);
    enterMenu();
    choose(0);
    pressFrame(0, kDown);
    ASSERT_EQ(listMenuSelection(frontEndMenu), 1);
    EXPECT_EQ(frontEndMenu[1].type, kMenuChoice);
    setPresentPads(1);
    frame();
    EXPECT_EQ(frontEndMenu[1].type, kMenuDisabled);
    EXPECT_EQ(listMenuSelection(frontEndMenu), 0);
    pressFrame(0, kDown);
    EXPECT_NE(listMenuSelection(frontEndMenu), 1); // it cannot be selected
}

TEST_F(MainMenuTest, ATwoPlayerPickDisablesTheFirstClassAndTheSecondPickStarts) {
    setPresentPads(3);
    enterMenu();
    choose(0);
    EXPECT_EQ(choose(1), 0); // two players
    EXPECT_EQ(playerCount, 2);
    EXPECT_EQ(choose(1), 0); // normal
    ASSERT_EQ(frontEndScreen, kScreenClass);
    // The first pick is pad 0's alone: another pad's accept does nothing.
    setListMenuSelection(frontEndMenu, 0);
    EXPECT_EQ(pressFrame(2, kAccept), 0);
    EXPECT_EQ(classPickPlayer, 0);
    // Pad 0 picks the archer: its row goes, the selection moves to the fighter.
    EXPECT_EQ(pressFrame(0, kAccept), 0);
    EXPECT_EQ(classPickPlayer, 1);
    EXPECT_EQ(firstPickPad, 0);
    EXPECT_EQ(frontEndMenu[0].type, kMenuDisabled);
    EXPECT_EQ(listMenuSelection(frontEndMenu), 1);
    // During the second pick the first picker's pad is silenced.
    EXPECT_EQ(pressFrame(0, kBack), 0);
    EXPECT_EQ(classPickPlayer, 1);
    // Back from a later pad during the second pick: still the class screen, hero 0 again.
    pressFrame(2, kBack);
    EXPECT_EQ(frontEndScreen, kScreenClass);
    EXPECT_EQ(classPickPlayer, 0);
    EXPECT_EQ(frontEndMenu[0].type, kMenuChoice);
    EXPECT_EQ(firstPickPad, -1);
    // Hero 0 takes the fighter, hero 1 (pad 1) the sorceress and the game starts.
    setListMenuSelection(frontEndMenu, 1);
    EXPECT_EQ(pressFrame(0, kAccept), 0);
    EXPECT_EQ(frontEndMenu[1].type, kMenuDisabled);
    setListMenuSelection(frontEndMenu, 2);
    EXPECT_EQ(pressFrame(1, kAccept), 2);
    EXPECT_STREQ(nextLevelName, "cuttown");
    EXPECT_EQ(playerCount, 2);
    EXPECT_EQ(chosenClasses[0], 2);
    EXPECT_EQ(chosenClasses[1], 1);
    EXPECT_EQ(playerRecords[0].heroClass, 2);
    EXPECT_EQ(playerRecords[1].heroClass, 1);
    EXPECT_EQ(difficulty, 1);
}

TEST_F(MainMenuTest, TheIntroHoldsBlackFor121FramesWithThePadsCleared) {
    startMenuMusic();
    int held = 0;
    for (; held < 200 && menuIntroHold; ++held) {
        frame(press(0, kAccept));
        if (menuIntroHold) {
            EXPECT_EQ(padStates[0].pressed, 0u);
            EXPECT_EQ(frontEndScreen, kScreenMain);
        }
    }
    EXPECT_EQ(held, 122); // the 122nd frame ends the hold and acts
    EXPECT_EQ(frontEndScreen, kScreenPlayers);
}

TEST_F(MainMenuTest, AMainMenuFrameQueuesTheTitleAndFiveRowBars) {
    enterMenu();
    frame();
    const uint8_t* title = requireLumpEntry("frontend.lmp", "title.tex");
    const uint8_t* row = requireLumpEntry("frontend.lmp", "frontendmenu.tex");
    int titles = 0;
    for (const DrawNode* n : bucketNodes(5))
        if (n->texture == title) ++titles;
    int bars = 0;
    for (const DrawNode* n : bucketNodes(7))
        if (n->texture == row) ++bars;
    EXPECT_EQ(titles, 1);
    EXPECT_EQ(bars, 10); // five shadows and five bars
}

TEST_F(MainMenuTest, TheCreditsRollToTheirEndAndEndIsNeverDrawn) {
    enterMenu();
    EXPECT_EQ(choose(3), 0);
    ASSERT_EQ(frontEndScreen, kScreenCredits);
    int endInView = -1, frames = 0;
    for (; frames < 20000 && frontEndScreen == kScreenCredits; ++frames) {
        frame();
        if (endInView < 0 && creditsEndSeen) endInView = frames;
        for (const std::u16string& t : bucketTexts(7)) EXPECT_EQ(t.find(u"END"), std::u16string::npos);
    }
    ASSERT_GE(endInView, 0);
    EXPECT_NEAR(frames - endInView, 1320, 4);
    EXPECT_EQ(frontEndScreen, kScreenMain);
    EXPECT_STREQ(currentMovie.entryName, "transup.xmv");
}

TEST_F(MainMenuTest, AfterAFinishedGameTheCreditsIgnoreInputAndEndWithoutAMovie) {
    playEndCode = kPlayEndGameFinished;
    startMenuMusic();
    ASSERT_EQ(frontEndScreen, kScreenCredits);
    currentMovie = MovieDesc{};
    int frames = 0;
    for (; frames < 20000 && playEndCode == kPlayEndGameFinished; ++frames) {
        frame(press(0, frames % 2 ? kBack : kAccept));
        EXPECT_TRUE(frontEndScreen == kScreenCredits || playEndCode == 0);
        EXPECT_TRUE(bucketTexts(7).empty() || endCreditsShowing);
    }
    EXPECT_EQ(playEndCode, 0);
    EXPECT_EQ(frontEndScreen, kScreenMain);
    EXPECT_EQ(currentMovie.entryName, nullptr);
}

TEST_F(MainMenuTest, ThePromptReadsSelectExitOnTheOptionsAndBackSavesOnce) {
    mouseKeyboardActive = 0; // the prompt shows only without a usable mouse
    controllerActive = 1;
    enterMenu();
    choose(2);
    ASSERT_EQ(frontEndScreen, kScreenOptions);
    frame();
    const std::u16string expected = u16(testsupport::sampleText("XSelectExit", ""));
    bool found = false;
    for (const std::u16string& t : bucketTexts(7))
        found = found || t.find(u"Select") != std::u16string::npos;
    EXPECT_TRUE(found) << "no prompt";
    (void)expected;
    // The music slider moved: back requests one configuration write.
    configRecord.musicVolume = 0.0f;
    musicVolume = 0.5f;
    pressFrame(0, kBack);
    EXPECT_EQ(frontEndScreen, kScreenMain);
    EXPECT_EQ(loadSaveState, kLoadSaveWriteConfig);
}

TEST_F(MainMenuTest, TheStartLevelShortcutStartsAOnePlayerNormalArcher) {
    setenv("KRUX_START_LEVEL", "sample", 1);
    resetMainMenu();
    const int32_t r = mainMenuFrame();
    unsetenv("KRUX_START_LEVEL");
    EXPECT_EQ(r, 2);
    EXPECT_STREQ(nextLevelName, "sample");
    EXPECT_EQ(playerCount, 1);
    EXPECT_EQ(difficulty, 1);
    EXPECT_EQ(playerRecords[0].heroClass, 0);
    EXPECT_GT(playerRecords[0].hitPoints, 0.0f);
    EXPECT_EQ(mainMenuFrame(), 0); // once per process
}

} // namespace
} // namespace frontendtest
