// The animation viewer on "orb.lmp" drawn by the started renderer on a 640 x 480 window and read
// back: pushing an animation flashes a square at the bottom right, white at its border and black
// inside, over a grey clear that shows there before the push and again once the clip has run on.
#include "engine/demon.h"
#include "engine/lumps/lump_manager.h"
#include "frontend/virtual_controls.h"
#include "game/anim_viewer.h"
#include "input/pad_state.h"
#include "port/input/input_devices.h"
#include "port/mem/heap.h"
#include "render/draw2d.h"
#include "render/draw_list.h"
#include "render/render_commands.h"
#include "render/renderer.h"
#include "render/scene_light.h"
#include "render/vif_model.h"
#include "audio/anim_sounds.h"
#include "tests/render/started_renderer.h"
#include "tests/support/font_builder.h"
#include "tests/support/lump_builder.h"
#include "tests/support/testing/lump_install.h"
#include "tests/support/viewer_lumps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using rendertest::FramePixels;

class AnimViewerPixels : public ::testing::Test {
protected:
    void SetUp() override {
        // The viewer sets the scene light and adds its task: both go back after the test.
        savedLight = sceneLight;
        savedDemons = demonTable;
        installAnimationClipHooks();
        installModelHooks();
        install = std::make_unique<testsupport::LumpInstall>(24 << 20);
        install->writeLump("orb.lmp", testsupport::orbLump());
        testsupport::LumpBuilder fonts;
        testsupport::addSampleFonts(fonts);
        install->writeLump("font.lmp", fonts);
        ASSERT_TRUE(rendererWindow.open(install->install(), 640, 480));
        ASSERT_TRUE(initRenderer());
        InputDevices::s_pInstance = nullptr;
        ASSERT_NE(createInputDevices(), nullptr);
        VirtualControls::s_pInstance = nullptr;
        ASSERT_NE(createVirtualControls(), nullptr);
        std::memset(padStates, 0, sizeof padStates);
        resetDrawList();
    }
    void TearDown() override {
        stopAnimationViewer();
        resetDrawList();
        destroyVirtualControls();
        if (InputDevices* devices = InputDevices::s_pInstance) {
            InputDevices::s_pInstance = nullptr;
            devices->~InputDevices();
            memFree(devices);
        }
        freeLumpsDownTo(0); // their textures go while the device runs
        rendererWindow.close();
        install.reset();
        sceneLight = savedLight;
        demonTable = savedDemons;
    }
    // One frame of the viewer's four tasks with these buttons newly pressed on the first pad,
    // drawn over a grey clear; reads back a point on the flash's border and one inside it.
    FramePixels frame(uint32_t pressed = 0) {
        padStates[0].pressed = padStates[0].repeat = pressed;
        clearTarget(0, nullptr, 0xF0, 0xFF606060u, 1.0f);
        resetDrawList();
        animInput();
        animCamera();
        animFrame();
        animMenuDraw();
        resetClipRect();
        drawBuckets(0, kDrawBuckets - 1);
        padStates[0].pressed = padStates[0].repeat = 0;
        // The square covers 540..590 x 348..398, its black inside 545..585 x 353..393.
        FramePixels f;
        f.points = {{542, 350}, {588, 396}, {565, 373}, {546, 392}};
        rendertest::readBack(f);
        return f;
    }
    std::unique_ptr<testsupport::LumpInstall> install;
    rendertest::RendererWindow rendererWindow;
    SceneLight savedLight{};
    DemonTable savedDemons{};
};

std::string text(const std::array<uint8_t, 4>& p) {
    return std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]);
}
bool white(const std::array<uint8_t, 4>& p) { return p[0] > 240 && p[1] > 240 && p[2] > 240; }
bool black(const std::array<uint8_t, 4>& p) { return p[0] < 8 && p[1] < 8 && p[2] < 8; }
bool grey(const std::array<uint8_t, 4>& p) {
    for (int k = 0; k < 3; ++k)
        if (std::abs(int(p[k]) - 0x60) > 6) return false;
    return true;
}

TEST_F(AnimViewerPixels, PushingAnAnimationFlashesWhiteAtTheBorderAndBlackInside) {
    startAnimationViewer(0, nullptr);
    ASSERT_STREQ(viewerState().title, "orb.lmp");
    FramePixels before = frame();
    for (size_t i = 0; i < before.rgba.size(); ++i)
        EXPECT_TRUE(grey(before.rgba[i])) << "no clip pushed yet, point " << i << ": " << text(before.rgba[i]);

    FramePixels flash = frame(0x4);
    EXPECT_GT(viewerState().startFlash, 0);
    EXPECT_TRUE(white(flash.rgba[0])) << "top-left border: " << text(flash.rgba[0]);
    EXPECT_TRUE(white(flash.rgba[1])) << "bottom-right border: " << text(flash.rgba[1]);
    EXPECT_TRUE(black(flash.rgba[2])) << "centre: " << text(flash.rgba[2]);
    EXPECT_TRUE(black(flash.rgba[3])) << "inside the bottom-left corner: " << text(flash.rgba[3]);

    // The clip runs on a frame at a time: two frames in, the square is gone.
    frame();
    FramePixels after = frame();
    for (size_t i = 0; i < after.rgba.size(); ++i)
        EXPECT_TRUE(grey(after.rgba[i])) << "after the flash, point " << i << ": " << text(after.rgba[i]);
}

} // namespace
