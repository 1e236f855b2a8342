// The main menu's music on the loopback device: the black hold ends as soon as the menu music
// is heard, and the options' music slider previews the menu music, which ends 120 frames after
// the slider last moved.
#include "frontend/controller_config.h"
#include "save/load_save_task.h"
#include "frontend/main_menu.h"
#include "play/front_end_state.h"
#include "input/pad_state.h"
#include "stream_fixture.h"
#include "tests/support/dialog_index_builder.h"
#include "tests/support/lump_builder.h"
#include "tests/support/xbox_adpcm_builder.h"

#include <cstring>

namespace {

class MainMenuMusicTest : public StreamTest {
protected:
    void SetUp() override {
        StreamTest::SetUp();
        testsupport::DialogIndexBuilder shared;
        shared.add("mx_main_l.vag", testsupport::adpcmTone(440, 24000, 3.0, 2));
        install->writeLump("mouth.lmp", testsupport::LumpBuilder().add("dialog.bin", shared.index()));
        writeBank("mouth.vat", shared.bank());
        resetLoadSaveTask();
        resetControllerConfig();
        resetMainMenu();
        playEndCode = 0;
        gameTick = 0;
        musicVolume = 1.0f;
    }
    void TearDown() override {
        frontEndActive = 0;
        StreamTest::TearDown();
    }
    // One menu frame with these pad 0 words, then the sound frame.
    void menuFrame(uint32_t held = 0, uint32_t pressed = 0) {
        std::memset(padStates, 0, sizeof padStates);
        padStates[0].held = padStates[0].repeat = held | pressed;
        padStates[0].pressed = pressed;
        mainMenuFrame();
        ++gameTick;
        frames(1);
    }
};

TEST_F(MainMenuMusicTest, TheHoldEndsWhenTheMenuMusicIsHeard) {
    startMenuMusic();
    int held = 0;
    while (menuIntroHold && held < 200) {
        menuFrame();
        ++held;
    }
    EXPECT_GT(held, 1);
    EXPECT_LT(held, 121) << "the music never moved past the mark";
    EXPECT_NE(getStreamStatus(2) & kStreamMusic, 0);
}

TEST_F(MainMenuMusicTest, TheMusicSliderPreviewsTheMenuMusicUntil120FramesAfterItStops) {
    musicVolume = 0.0f; // no menu music
    startMenuMusic();
    for (int i = 0; i < 125; ++i) menuFrame();
    ASSERT_EQ(menuIntroHold, 0);
    EXPECT_EQ(getMusicFlags() & kStreamMusic, 0);
    setListMenuSelection(frontEndMenu, 2);
    menuFrame(0, 0x8); // "menu_options"
    ASSERT_EQ(frontEndScreen, kScreenOptions);
    menuFrame(); // the menu's first frame
    ASSERT_EQ(listMenuSelection(frontEndMenu), 0); // "menu_music"
    int frames = 0;
    while (musicVolume < 0.05f && frames < 20) {
        menuFrame(0x80); // right held
        ++frames;
    }
    ASSERT_GE(musicVolume, 0.05f);
    EXPECT_EQ(getMusicFlags(), 97);
    for (int i = 0; i < 119; ++i) menuFrame();
    EXPECT_NE(getStreamStatus(2) & 0x40, 0) << "the preview plays on";
    bool endQueued = false;
    for (int i = 0; i < 4; ++i) {
        menuFrame();
        for (int q = 0; q < streamChannels[2].queueCount; ++q) endQueued |= streamChannels[2].queue[q].file[0] == 0;
    }
    EXPECT_TRUE(endQueued || !(getStreamStatus(2) & 0x40));
}

} // namespace
