// A talking character's exclamation icon drawn by the started renderer and read back: red
// where the icon lies while the character is far from the camera, the clear colour when it
// is near.
#include "render/view.h"
#include "creatures/npc.h"
#include "engine/lumps/lump_manager.h"
#include "objects/object_factory.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "render/draw2d.h"
#include "render/draw_list.h"
#include "render/render_commands.h"
#include "render/renderer.h"
#include "script/game_vars.h"
#include "tests/render/started_renderer.h"
#include "tests/support/lump_builder.h"
#include "tests/support/tex_builder.h"
#include "tests/support/testing/lump_install.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using rendertest::FramePixels;

class NpcIconPixels : public ::testing::Test {
protected:
    void SetUp() override {
        install = std::make_unique<testsupport::LumpInstall>(16 << 20, 7700);
        testsupport::LumpBuilder icons, bartender;
        icons.add("exclaim.tex", testsupport::solidTexImage(16, 16, 0xFF0000FFu));
        install->writeLump("icons.lmp", icons);
        // No model: only the icon is drawn.
        bartender.add("bartender.tex", testsupport::solidTexImage(4, 4, 0xFFFFFFFFu));
        install->writeLump("bartend.lmp", bartender);
        ASSERT_TRUE(rendererWindow.open(install->install(), 640, 480));
        ASSERT_TRUE(initRenderer());
        initObjectPools();
        initLinkPool();
        initObjectManager();
        resetGameVarsForNewGame();
        setGameVar("orbDestroyed", 1);
    }
    void TearDown() override {
        destroyAllObjects();
        resetGameVarsForNewGame();
        resetDrawList();
        freeLumpsDownTo(kLumpLevelPermanent);
        rendererWindow.close();
        install.reset();
    }
    FramePixels frame(NPC* n, std::vector<std::array<int32_t, 2>> points) {
        clearTarget(0, nullptr, 0xF0, 0xFF000000u, 1.0f);
        resetDrawList();
        n->draw();
        bucketDrawing = 1;
        resetClipRect();
        drawBuckets(0, kDrawBuckets - 1);
        bucketDrawing = 0;
        FramePixels f;
        f.points = std::move(points);
        rendertest::readBack(f);
        return f;
    }

    std::unique_ptr<testsupport::LumpInstall> install;
    rendertest::RendererWindow rendererWindow;
};

TEST_F(NpcIconPixels, TheIconShowsOverAFarCharacter) {
    static const char* params[] = {"exclamation=orbDestroyed", nullptr};
    NPC* n = static_cast<NPC*>(createObjectByClass("Bartender", Vec3{0, 0, 0}, 0, params));
    ASSERT_NE(n, nullptr);
    gameTick = 16;
    // A camera 500 units off (up and back) turned and tilted until it sees the head.
    int32_t ix = -1, iy = -1;
    Angle16 yaw = 0, pitch = 0;
    for (int k = 0; k < 16 && ix < 0; ++k)
        for (int p = -8; p <= 8 && ix < 0; ++p) {
            yaw = Angle16(k * 0x1000);
            pitch = Angle16(p * 0x800);
            setCamera(Vec3{400, 0, 300}, yaw, pitch, nullptr);
            float x = 0, y = 0, w = 0;
            transformByView(Vec3{0, 0, 72}, x, y, w);
            if (!(w > 0.0f)) continue;
            const float sx = x / w + 293.0f + 8.0f, sy = y / w + 182.0f + 8.0f;
            if (sx > 100 && sx < 540 && sy > 100 && sy < 380) ix = int32_t(sx), iy = int32_t(sy);
        }
    ASSERT_GE(ix, 0) << "the camera sees the head from some heading";
    const FramePixels far = frame(n, {{ix, iy}});
    // The red texture over the black clear: red, no green or blue.
    EXPECT_GT(far.rgba[0][0], 100) << "red";
    EXPECT_LT(far.rgba[0][1], 30);
    EXPECT_LT(far.rgba[0][2], 30);
    setCamera(Vec3{150, 0, 100}, yaw, pitch, nullptr);
    const FramePixels near = frame(n, {{ix, iy}});
    EXPECT_LT(near.rgba[0][0], 30) << "no icon near the camera";
}

} // namespace
