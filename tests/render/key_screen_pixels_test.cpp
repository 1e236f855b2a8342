// The keyboard screen of the main menu drawn by the started renderer on a 640 x 480 window with
// the sample installation's pictures and fonts, over a clear colour standing in for the menu's
// scene (the sample's hall at its top), and read back around its title, "Player 1 controls"
// centred at (320, 10): the title reads at WCAG's 4.5:1 against what lies behind it (the
// text's core pixels, the 90th percentile of contrast, against the area's commonest colour).
#include "engine/lumps/lump_manager.h"
#include "engine/tweekvalues/tweak_catalogue.h"
#include "frontend/controller_config.h"
#include "frontend/front_end_flags.h"
#include "frontend/key_prompts.h"
#include "frontend/virtual_controls.h"
#include "play/front_end_state.h"
#include "port/input/input_devices.h"
#include "port/mem/heap.h"
#include "render/draw2d.h"
#include "render/draw_list.h"
#include "render/render_commands.h"
#include "render/renderer.h"
#include "tests/render/started_renderer.h"
#include "tests/support/colour_contrast.h"
#include "tests/support/font_builder.h"
#include "tests/support/front_end_lumps.h"
#include "tests/support/lump_builder.h"
#include "tests/support/testing/lump_install.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace {

using rendertest::FramePixels;
using testsupport::contrastRatio;
using testsupport::Rgb;

class KeyScreenPixels : public ::testing::Test {
protected:
    void SetUp() override {
        // The arguments are 16 << 20 (16,777,216) and 7700. Each LumpBuilder is filled by its
        // helper and then written under a fixed file name before the window opens on the install.
        install = std::make_unique<testsupport::LumpInstall>(16 << 20, 7700);
        testsupport::LumpBuilder frontEnd, add, fonts;
        testsupport::addFrontEndMenuTextures(frontEnd, true);
        testsupport::addAddTextures(add);
        testsupport::addLetteredSampleFonts(fonts);
        install->writeLump("frontend.lmp", frontEnd);
        install->writeLump("add_texture.lmp", add);
        install->writeLump("font.lmp", fonts);
        // A fatal assertion here skips the test body, but gtest still runs TearDown, so TearDown
        // has to cope with a half-built fixture.
        ASSERT_TRUE(rendererWindow.open(install->install(), 640, 480));
        ASSERT_TRUE(initRenderer());
        // The static instance pointers are cleared before each create call, so creation starts
        // from no instance whatever an earlier test left behind.
        InputDevices::s_pInstance = nullptr;
        ASSERT_NE(createInputDevices(), nullptr);
        VirtualControls::s_pInstance = nullptr;
        ASSERT_NE(createVirtualControls(), nullptr);
        installKeyPromptHooks();
        applyTweakDefaults(builtInTweakDefaults);
        resetControllerConfig();
        frontEndActive = 1;
    }
    // Undoes SetUp roughly in reverse. Controller config and prompt flags go first, then the input
    // singletons, draw list and lumps, then the window, and the install last.
    void TearDown() override {
        resetControllerConfig();
        forceKeyPrompts = forcePadPrompts = 0;
        frontEndActive = 0;
        destroyVirtualControls();
        // The devices object is destroyed in place and its memory handed back with memFree. The
        // static pointer is nulled first, so nothing can reach the destroyed object through it.
        if (InputDevices* devices = InputDevices::s_pInstance) {
            InputDevices::s_pInstance = nullptr;
            devices->~InputDevices();
            memFree(devices);
        }
        resetDrawList();
        freeLumpsDownTo(kLumpLevelPermanent);
        rendererWindow.close();
        install.reset();
    }

    std::unique_ptr<testsupport::LumpInstall> install;
    rendertest::RendererWindow rendererWindow;
};

TEST_F(KeyScreenPixels, TheTitleReadsOnWhatLiesBehindIt) {
    // Forces the keyboard form of the prompts for this run; TearDown sets it back to 0.
    forceKeyPrompts = 1;
    startControllerConfig(0);
    // Fills the target with one fixed colour first, so every pixel the screen leaves undrawn reads
    // back the same.
    clearTarget(0, nullptr, 0xF0, 0xFF96A6C2u, 1.0f);
    resetDrawList();
    // runKeyConfigScreen only queues into the draw list. Nothing reaches the target until
    // drawBuckets flushes every bucket from 0 to kDrawBuckets - 1.
    runKeyConfigScreen();
    resetClipRect();
    drawBuckets(0, kDrawBuckets - 1);
    FramePixels f;
    // Samples a 160 x 20 block (3,200 pixels), from x 240 to 399 and y 4 to 23, centred on the
    // title's x of 320.
    for (int y = 4; y < 24; ++y)
        for (int x = 240; x < 400; ++x) f.points.push_back({x, y});
    rendertest::readBack(f);
    std::map<Rgb, int> counts;
    for (const auto& p : f.rgba) ++counts[Rgb{p[0], p[1], p[2]}];
    // The commonest colour is taken as the background. When counts tie, max_element keeps the
    // first in the map's Rgb order.
    const Rgb panel = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                          return a.second < b.second;
                      })->first;
    std::vector<double> ink;
    for (const auto& p : f.rgba) {
        const Rgb c{p[0], p[1], p[2]};
        // A pixel counts as ink when its summed channel distance from the background is 24 or
        // more. A pixel 10 off in each channel (30) counts; one 7 off in each (21) does not, which
        // leaves out faint edge blending.
        if (std::abs(c[0] - panel[0]) + std::abs(c[1] - panel[1]) + std::abs(c[2] - panel[2]) >= 24)
            ink.push_back(contrastRatio(c, panel));
    }
    ASSERT_GT(ink.size(), 60u) << "no title";
    std::sort(ink.begin(), ink.end());
    // The 90th-percentile index of the ascending list. With 200 ink pixels it reads index 180;
    // with 61 it reads index 54.
    const double ratio = ink[ink.size() * 9 / 10];
    EXPECT_GE(ratio, 4.5) << "the title reads at " << ratio << ":1 on " << int(panel[0]) << ", " << int(panel[1])
                          << ", " << int(panel[2]);
}

} // namespace
