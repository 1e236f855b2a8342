// The HUD and the cursor drawn by the started renderer on an 854 x 480 window and read back: a
// full health bar and a half mana bar in their column ranges, the cursor at the point of a
// pushed mouse motion over everything else; and the disk error screen in a child process,
// drawing frame after frame until a pushed quit ends the child with status 1.
#include "engine/lumps/lump_manager.h"
#include "engine/text_table.h"
#include "engine/tweekvalues/tweak_catalogue.h"
#include "frontend/disk_error_screen.h"
#include "frontend/front_end_flags.h"
#include "frontend/hud.h"
#include "frontend/inventory_screen.h"
#include "play/front_end_state.h"
#include "input/pad_state.h"
#include "frontend/key_prompts.h"
#include "frontend/virtual_controls.h"
#include "objects/game_object.h"
#include "objects/membership.h"
#include "objects/object_flags.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "player/player.h"
#include "player/player_record.h"
#include "port/events/event_listeners.h"
#include "port/input/input_devices.h"
#include "port/mem/heap.h"
#include "port/running_flag.h"
#include "port/window/platform_window.h"
#include "render/draw2d.h"
#include "render/draw_list.h"
#include "render/frame.h"
#include "render/render_commands.h"
#include "render/renderer.h"
#include "tests/render/started_renderer.h"
#include "tests/support/font_builder.h"
#include "tests/support/front_end_lumps.h"
#include "tests/support/lump_builder.h"
#include "tests/support/sdl_input.h"
#include "tests/support/testing/lump_install.h"
#include "tests/support/uni_builder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

using rendertest::FramePixels;

class HudPixels : public ::testing::Test {
protected:
    void SetUp() override {
        install = std::make_unique<testsupport::LumpInstall>(16 << 20, 7100);
        testsupport::LumpBuilder hud, add, icons, inventory, fonts, texts;
        testsupport::addHudTextures(hud);
        testsupport::addAddTextures(add);
        testsupport::addIconTextures(icons);
        testsupport::addInventoryTextures(inventory);
        testsupport::addSampleFonts(fonts);
        texts.add("gtext.uni", testsupport::UniBuilder()
                                   .add("diskErrorMessage", "The data could not be read.")
                                   .build());
        install->writeLump("hud.lmp", hud);
        install->writeLump("add_texture.lmp", add);
        install->writeLump("icons.lmp", icons);
        install->writeLump("inventry.lmp", inventory);
        install->writeLump("font.lmp", fonts);
        install->writeLump("gtext.lmp", texts);
        // One virtual unit per pixel: the 640-wide area starts 107 from the left.
        ASSERT_TRUE(rendererWindow.open(install->install(), 854, 480));
        ASSERT_TRUE(initRenderer());
        InputDevices::s_pInstance = nullptr;
        ASSERT_NE(createInputDevices(), nullptr);
        PadSlot& first = InputDevices::s_pInstance->slots.data()[0];
        first.mouse[kMouseCurrent] = first.mouse[kMousePrevious] = MouseSample{};
        VirtualControls::s_pInstance = nullptr;
        ASSERT_NE(createVirtualControls(), nullptr);
        installKeyPromptHooks();
        applyTweakDefaults(builtInTweakDefaults);
        mouseKeyboardActive = 1;
        twoPlayerGame = 0;
        initObjectPools();
        initLinkPool();
        initObjectManager();
        std::memset(playerRecords, 0, sizeof playerRecords);
        playerCount = 1;
        gameTick = 0;
        std::snprintf(currentLevelName, sizeof currentLevelName, "test");
    }
    void TearDown() override {
        for (PlayerRecord& r : playerRecords) r.player = nullptr;
        destroyAllObjects();
        destroyVirtualControls();
        if (InputDevices* devices = InputDevices::s_pInstance) {
            InputDevices::s_pInstance = nullptr;
            devices->~InputDevices();
            memFree(devices);
        }
        freeLumpsDownTo(kLumpLevelPermanent); // their textures go while the device runs
        rendererWindow.close();
        install.reset();
        currentLevelName[0] = 0;
    }

    std::unique_ptr<testsupport::LumpInstall> install;
    rendertest::RendererWindow rendererWindow;
};

// Colours at 0x80 draw textures at their bytes: the red bar reads back 255, 0, 0.
bool red(const std::array<uint8_t, 4>& p) { return p[0] > 100 && p[1] < 40 && p[2] < 40; }
bool blue(const std::array<uint8_t, 4>& p) { return p[2] > 100 && p[0] < 40 && p[1] < 40; }
bool yellow(const std::array<uint8_t, 4>& p) { return p[0] > 100 && p[1] > 100 && p[2] < 40; }

TEST_F(HudPixels, FullHealthAndHalfManaBarsAndTheCursorOverThem) {
    PlayerRecord& r = playerRecords[0];
    r.hitPoints = r.maxHitPoints = 100.0f;
    r.mana = 25.0f;
    r.maxMana = 50.0f;
    Player* hero = createPooledObject<Player>();
    hero->flags &= ~uint32_t(NotAlive);
    r.player = hero;
    // The mouse over the left end of the health bar: window pixel 107 is the area's x 0.
    ASSERT_TRUE(testsupport::pushMotion(107, 36, 0, 0));
    pumpEvents();
    updatePadSnapshot(*InputDevices::s_pInstance, InputDevices::s_pInstance->slots.data()[0]);

    clearTarget(0, nullptr, 0xF0, 0xFF000000u, 1.0f);
    resetDrawList();
    hudTask();
    resetClipRect();
    drawBuckets(0, kDrawBuckets - 1);
    // What the port does at present time: the controllers of the first pad slot.
    virtualControlsInstance()->update(&InputDevices::s_pInstance->slots.data()[0]);

    // The bars run from x -57 (14 - 107 + 36): health 129 long, mana 64; rows 35 and 53.
    FramePixels f;
    // The cursor's tip at (0, 36): two rows down its fill is one texel wide (x 1), and its
    // transparent texels beside the tip leave the bar seen (x 9); past the cursor, the bar (x 20).
    f.points = {{-40, 38}, {70, 38}, {78, 38}, {-40, 55}, {5, 55}, {12, 55}, {1, 38}, {20, 38}, {9, 38}};
    rendertest::readBack(f);
    auto text = [&](size_t i) {
        return std::to_string(f.rgba[i][0]) + ", " + std::to_string(f.rgba[i][1]) + ", " +
               std::to_string(f.rgba[i][2]);
    };
    EXPECT_TRUE(red(f.rgba[0])) << text(0);
    EXPECT_TRUE(red(f.rgba[1])) << text(1) << ": the health bar's last columns";
    EXPECT_FALSE(red(f.rgba[2])) << text(2) << ": past 129 the bar is clipped";
    EXPECT_TRUE(blue(f.rgba[3])) << text(3);
    EXPECT_TRUE(blue(f.rgba[4])) << text(4) << ": the mana bar's last columns";
    EXPECT_FALSE(blue(f.rgba[5])) << text(5) << ": past half the bar is clipped";
    EXPECT_TRUE(yellow(f.rgba[6])) << text(6) << ": the cursor over the health bar";
    EXPECT_TRUE(red(f.rgba[7])) << text(7) << ": the bar beside the 12-unit cursor";
    EXPECT_TRUE(red(f.rgba[8])) << text(8) << ": the bar through the pointer's transparent texels";
}

// Both players' spell scrolls shown on the wide window: the centre box (the box picture at its
// bytes) with the selected spell's icon inside it, each player at its own edge.
TEST_F(HudPixels, TheSpellScrollsCentreBoxesShowAtBothEdges) {
    playerCount = 2;
    for (int p = 0; p < 2; ++p) {
        PlayerRecord& r = playerRecords[p];
        r.hitPoints = r.maxHitPoints = 100.0f;
        for (int i = 0; i < kSpellSlots; ++i) r.spells[i] = makeSpellSlot("x", int16_t(i + 1), 0, 1, 0, 1, 2, 1.0f, {}, 0, 50);
        Player* hero = createPooledObject<Player>();
        hero->flags &= ~uint32_t(NotAlive);
        hero->playerIndex = p;
        r.player = hero;
        r.spellBarScroll = 1; // shows the scroll; full after 8 frames
    }
    for (int i = 0; i < 9; ++i) {
        resetDrawList();
        hudTask();
    }
    clearTarget(0, nullptr, 0xF0, 0xFF000000u, 1.0f);
    resetDrawList();
    hudTask();
    resetClipRect();
    drawBuckets(0, kDrawBuckets - 1);
    // Centre boxes at (hud_qs_x1 - 107, 412) and (hud_qs_x1 + 107 + 553, 412), 48 square; the
    // icon 32 square at +5, +5.
    const int x[2] = {int(tweak::hud_qs_x1) - 107, int(tweak::hud_qs_x1) + 107 + 553};
    FramePixels f;
    for (int p = 0; p < 2; ++p) {
        f.points.push_back({x[p] + 2, 414});  // the box's edge
        f.points.push_back({x[p] + 20, 432}); // the icon
        f.points.push_back({x[p] + 2, 408});  // above the box (the next slot's box is 62 up)
    }
    rendertest::readBack(f);
    auto near = [](const std::array<uint8_t, 4>& px, uint32_t rgba) {
        for (int k = 0; k < 3; ++k)
            if (std::abs(int(px[k]) - int((rgba >> (8 * k)) & 0xFF)) > 6) return false;
        return true;
    };
    for (int p = 0; p < 2; ++p) {
        const auto text = [&](size_t i) {
            return std::to_string(f.rgba[i][0]) + ", " + std::to_string(f.rgba[i][1]) + ", " + std::to_string(f.rgba[i][2]);
        };
        EXPECT_TRUE(near(f.rgba[3 * p], testsupport::kSpellBoxColour)) << "player " << p << ": " << text(3 * p);
        EXPECT_TRUE(near(f.rgba[3 * p + 1], testsupport::spellIconColour(1))) << "player " << p << ": " << text(3 * p + 1);
        EXPECT_TRUE(f.rgba[3 * p + 2][0] < 8 && f.rgba[3 * p + 2][1] < 8 && f.rgba[3 * p + 2][2] < 8)
            << "player " << p << ": " << text(3 * p + 2);
    }
}

// The one-player inventory screen on the wide window after its two silent frames: the marble
// backdrop over the left half (the panel's list area), the window's black beyond it.
TEST_F(HudPixels, TheInventoryScreensMarbleBackdropCoversTheLeftHalf) {
    PlayerRecord& r = playerRecords[0];
    r.hitPoints = r.maxHitPoints = 100.0f;
    r.weaponSets[0] = r.weaponSets[1] = -1;
    for (int i = 0; i < kEquipSlots; ++i) r.equipment[i] = -1;
    Player* hero = createPooledObject<Player>();
    hero->flags &= ~uint32_t(NotAlive);
    r.player = hero;
    ASSERT_EQ(openInventory(0), 0);
    for (int i = 0; i < 2; ++i) {
        resetDrawList();
        inventoryTask();
    }
    clearTarget(0, nullptr, 0xF0, 0xFF000000u, 1.0f);
    resetDrawList();
    inventoryTask();
    resetClipRect();
    drawBuckets(0, kDrawBuckets - 1);
    FramePixels f;
    f.points = {{160, 470}, {10, 300}, {-100, 200}};
    rendertest::readBack(f);
    const auto marble = [](const std::array<uint8_t, 4>& p) {
        // 0xF0, 0x90, 0x30 at full intensity.
        return std::abs(int(p[0]) - 0xF0) < 8 && std::abs(int(p[1]) - 0x90) < 8 && std::abs(int(p[2]) - 0x30) < 8;
    };
    for (size_t i = 0; i < f.points.size(); ++i)
        EXPECT_TRUE(marble(f.rgba[i])) << f.points[i][0] << ", " << f.points[i][1] << ": " << int(f.rgba[i][0])
                                       << ", " << int(f.rgba[i][1]) << ", " << int(f.rgba[i][2]);
    // Closed again: the light, particles and task go back.
    padStates[0].pressed = 0x2000;
    inventoryTask();
    padStates[0].pressed = 0;
    inventoryTask();
    EXPECT_EQ(inventoryActive, 0);
    r.player = nullptr;
}

// The child counts the frames the screen presents and pushes a quit after a few of them; a
// screen that drew nothing would never get there (the child then ends with 3).
TEST_F(HudPixels, TheDiskErrorScreenDrawsUntilAQuitEndsTheChildWithStatusOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            requireLump("gtext.lmp");
            requireLump("inventry.lmp");
            addEventListener(quitListener, &runningFlag, kEventListenerQuit);
            runningFlag = 1;
            ASSERT_EQ(lookupText("diskErrorMessage")[0], u'T');
            const int32_t start = frameCounter;
            std::thread([start] {
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (frameCounter.load() < start + 5)
                    if (std::chrono::steady_clock::now() > until) _exit(3);
                    else std::this_thread::sleep_for(std::chrono::milliseconds(5));
                SDL_Event quit{};
                quit.type = SDL_QUIT;
                SDL_PushEvent(&quit);
            }).detach();
            runDiskErrorScreen();
        },
        ::testing::ExitedWithCode(1), "");
}

} // namespace
