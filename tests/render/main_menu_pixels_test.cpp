// The main menu drawn by the started renderer on a 640 x 480 window and read back after the
// black hold: the title picture at its place and the five row bars of the main menu.
#include "engine/lumps/lump_manager.h"
#include "engine/tweekvalues/tweak_catalogue.h"
#include "frontend/controller_config.h"
#include "frontend/front_end_flags.h"
#include "frontend/key_prompts.h"
#include "save/load_save_task.h"
#include "frontend/main_menu.h"
#include "frontend/virtual_controls.h"
#include "play/front_end_state.h"
#include "play/play_state.h"
#include "input/pad_state.h"
#include "port/input/input_devices.h"
#include "port/mem/heap.h"
#include "render/draw2d.h"
#include "render/draw_list.h"
#include "render/render_commands.h"
#include "render/renderer.h"
#include "tests/render/started_renderer.h"
#include "tests/support/font_builder.h"
#include "tests/support/front_end_lumps.h"
#include "tests/support/lump_builder.h"
#include "tests/support/testing/lump_install.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using rendertest::FramePixels;

// Fixture building a lump install with menu textures, additional textures and sample fonts on a
// 640 x 480 renderer window. It resets the load/save task, controller config, main menu,
// playEndCode and gameTick, so the intro hold counts from tick 0.
class MainMenuPixels : public ::testing::Test {
protected:
    void SetUp() override {
        install = std::make_unique<testsupport::LumpInstall>(16 << 20, 7300);
        testsupport::LumpBuilder frontEnd, add, fonts;
        testsupport::addFrontEndMenuTextures(frontEnd);
        testsupport::addAddTextures(add);
        testsupport::addSampleFonts(fonts);
        install->writeLump("frontend.lmp", frontEnd);
        install->writeLump("add_texture.lmp", add);
        install->writeLump("font.lmp", fonts);
        ASSERT_TRUE(rendererWindow.open(install->install(), 640, 480));
        ASSERT_TRUE(initRenderer());
        InputDevices::s_pInstance = nullptr;
        ASSERT_NE(createInputDevices(), nullptr);
        VirtualControls::s_pInstance = nullptr;
        ASSERT_NE(createVirtualControls(), nullptr);
        // Hooks, tweak defaults and resets come after the input singletons exist, the same order
        // as the key-screen fixture.
        installKeyPromptHooks();
        applyTweakDefaults(builtInTweakDefaults);
        resetLoadSaveTask();
        resetControllerConfig();
        resetMainMenu();
        playEndCode = 0;
        gameTick = 0;
    }
    // Tears down in reverse. The input devices are destroyed in place and returned with memFree
    // after their pointer is nulled, and the install goes last, after the lumps read from it are
    // freed.
    void TearDown() override {
        frontEndActive = 0;
        destroyVirtualControls();
        if (InputDevices* devices = InputDevices::s_pInstance) {
            InputDevices::s_pInstance = nullptr;
            devices->~InputDevices();
            memFree(devices);
        }
        freeLumpsDownTo(kLumpLevelPermanent);
        rendererWindow.close();
        install.reset();
    }

    std::unique_ptr<testsupport::LumpInstall> install;
    rendertest::RendererWindow rendererWindow;
};

// The title is drawn at full intensity (colour 0x80): its bytes 0xE0, 0x80, 0x20 read back.
bool titleColour(const std::array<uint8_t, 4>& p) {
    // Each channel must lie within 7 of its expected byte; the bounds are exclusive, so 0xD9 to
    // 0xE7 for red.
    return p[0] > 0xD8 && p[0] < 0xE8 && p[1] > 0x78 && p[1] < 0x88 && p[2] > 0x18 && p[2] < 0x28;
}
// A row bar (0x60, 0x50, 0x40) at its grey level: never black, red over blue.
bool barColour(const std::array<uint8_t, 4>& p) { return p[0] > 0x20 && p[0] > p[2] && p[1] > 0x18; }

TEST_F(MainMenuPixels, AfterTheHoldTheTitleAndFiveRowBarsShow) {
    startMenuMusic();
    // Runs at most 125 frames while the intro hold lasts. Pad states are zeroed each frame so no
    // input reaches the menu, and gameTick advances once per frame. The assertion below fails if
    // the hold outlasts the loop.
    for (int i = 0; i < 125 && menuIntroHold; ++i) {
        resetDrawList();
        std::memset(padStates, 0, sizeof padStates);
        mainMenuFrame();
        ++gameTick;
    }
    ASSERT_EQ(menuIntroHold, 0);
    // After the hold, one frame is drawn over a freshly cleared target, so only that frame's
    // drawing is read back.
    clearTarget(0, nullptr, 0xF0, 0xFF000000u, 1.0f);
    resetDrawList();
    mainMenuFrame();
    resetClipRect();
    drawBuckets(0, kDrawBuckets - 1);

    FramePixels f;
    // The title's top-left pixel and its bottom-right one, kTitleWidth - 1 and kTitleHeight - 1
    // further on. The third point lies one pixel up and left of the title, so it must not match.
    f.points.push_back({87, 27});
    f.points.push_back({87 + testsupport::kTitleWidth - 1, 27 + testsupport::kTitleHeight - 1});
    f.points.push_back({86, 26}); // outside the title
    // Each bar's rectangle comes from the main screen's table at x 334 with the sample row size.
    // Each point sits 2 pixels in from the bar's top-left, away from its edge.
    MenuItem* rows = mainMenuTable(kScreenMain, false);
    for (int i = 0; i < 5; ++i) {
        const MenuRowBar bar =
            listMenuRowBar(rows, i, 334, testsupport::kMenuRowWidth, testsupport::kMenuRowHeight);
        f.points.push_back({bar.x + 2, bar.y + 2});
    }
    rendertest::readBack(f);
    // Formats a sampled pixel's red, green and blue for the failure messages.
    auto text = [&](size_t i) {
        return std::to_string(f.rgba[i][0]) + ", " + std::to_string(f.rgba[i][1]) + ", " +
               std::to_string(f.rgba[i][2]);
    };
    EXPECT_TRUE(titleColour(f.rgba[0])) << text(0);
    EXPECT_TRUE(titleColour(f.rgba[1])) << text(1);
    EXPECT_FALSE(titleColour(f.rgba[2])) << text(2);
    // Points 3 to 7 are the five row bars, in table order.
    for (size_t i = 3; i < 8; ++i) EXPECT_TRUE(barColour(f.rgba[i])) << "row " << i - 3 << ": " << text(i);
}

} // namespace
