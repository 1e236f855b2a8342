// A torch's glow drawn by the started renderer and read back: one frame under Xvfb shows its
// halo at the torch's projected point, brighter than the background beside it.
#include "engine/demon.h"
#include "engine/lumps/lump_manager.h"
#include "gfx/executor.h"
#include "objects/membership.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "props/light_props.h"
#include "render/glow_sprites.h"
#include "render/particles.h"
#include "render/renderer.h"
#include "render/scene_light.h"
#include "render/view_frustum.h"
#include "tests/render/started_renderer.h"
#include "tests/support/fx_effect_images.h"
#include "tests/support/lump_builder.h"
#include "tests/support/testing/lump_install.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// The camera 400 behind and 400 above the origin, looking along +y and 45 degrees down.
void placeCamera() {
    const float s = std::sqrt(0.5f);
    const float rows[3][3] = {{1, 0, 0}, {0, -s, s}, {0, -s, -s}};
    rendertest::placeCamera(Vec3{0, -400, 400}, rows);
}

class TorchHaloPixels : public ::testing::Test {
  protected:
    void SetUp() override {
        install = std::make_unique<testsupport::LumpInstall>(8 << 20, 9400);
        testsupport::LumpBuilder fx;
        testsupport::addFxEffectObjectAssets(fx); // the halo textures
        install->writeLump("fx.lmp", fx);
        ASSERT_TRUE(window.open(install->install(), 640, 480));
        ASSERT_TRUE(initRenderer());
        initParticles();
        initObjectPools();
        initLinkPool();
        initObjectManager();
        ASSERT_NE(requireLump("fx.lmp"), nullptr);
    }
    void TearDown() override {
        destroyAllObjects();
        if (uint8_t* fx = findLoadedLump("fx.lmp")) unloadLump(fx);
        window.close();
        install.reset();
        demonTable = DemonTable{};
    }
    std::unique_ptr<testsupport::LumpInstall> install;
    rendertest::RendererWindow window;
};

TEST_F(TorchHaloPixels, TheHaloIsBrighterThanTheBackgroundAtTheTorchsPoint) {
    placeCamera();
    gameTick = 0;
    const Vec3 at{0, 0, 60};
    auto* torch = createPooledObject<Torch>(&at, nullptr, int(TorchWall));
    ASSERT_NE(torch, nullptr);
    torch->draw();
    ASSERT_EQ(glowSpriteCount, 1);
    const auto centre = rendertest::virtualScreenOf(Vec3{0, 0, 54}); // the glow sits 6 below a wall torch
    // Background: a dark blue clear.
    clearTarget(0, nullptr, 0xF3, 0xFF101040u, 1.0f);
    lockParticleBuffer();
    drawParticles();
    rendertest::FramePixels f;
    f.points.push_back({int32_t(centre[0]), int32_t(centre[1])});
    f.points.push_back({int32_t(centre[0]) + 200, int32_t(centre[1])});
    rendertest::readBack(f);
    const auto sum = [](const std::array<uint8_t, 4>& c) { return int(c[0]) + int(c[1]) + int(c[2]); };
    EXPECT_GT(sum(f.rgba[0]), sum(f.rgba[1]) + 30)
        << "halo " << int(f.rgba[0][0]) << "," << int(f.rgba[0][1]) << "," << int(f.rgba[0][2]) << " background "
        << int(f.rgba[1][0]) << "," << int(f.rgba[1][1]) << "," << int(f.rgba[1][2]);
    EXPECT_GT(int(f.rgba[0][0]) - int(f.rgba[1][0]), int(f.rgba[0][2]) - int(f.rgba[1][2]))
        << "warm: more red than blue added";
}

} // namespace
