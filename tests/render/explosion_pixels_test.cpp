// An explosion burst drawn through the started renderer: one frame with the burst 300 units
// in front of the camera lights the pixels around its projected point and nothing far from it.
#include "engine/demon.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/gamerandom.h"
#include "gfx/executor.h"
#include "props/explosion.h"
#include "render/emitter_defs.h"
#include "render/particles.h"
#include "render/renderer.h"
#include "render/view_frustum.h"
#include "tests/render/started_renderer.h"
#include "tests/support/fx_effect_images.h"
#include "tests/support/lump_builder.h"
#include "tests/support/testing/lump_install.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using rendertest::FramePixels;

class ExplosionPixels : public ::testing::Test {
protected:
    void SetUp() override {
        install = std::make_unique<testsupport::LumpInstall>(8 << 20, 9200);
        testsupport::LumpBuilder fx;
        testsupport::addFxEffectImages(fx);
        install->writeLump("fx.lmp", fx);
        ASSERT_TRUE(window.open(install->install(), 640, 480));
        ASSERT_TRUE(initRenderer());
        initParticles();
    }
    void TearDown() override {
        if (uint8_t* fx = findLoadedLump("fx.lmp")) unloadLump(fx);
        window.close();
        install.reset();
        demonTable = DemonTable{};
    }
    std::unique_ptr<testsupport::LumpInstall> install;
    rendertest::RendererWindow window;
};

TEST_F(ExplosionPixels, TheBurstLightsAroundItsPointAndNothingFarAway) {
    // The eye 300 units behind the origin looking along +y, z up: the origin projects onto
    // the middle of the screen.
    const float rows[3][3] = {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
    rendertest::placeCamera(Vec3{0, -300, 0}, rows);
    for (int i = 0; i < 6; ++i) setViewPlane(i, 0, 0, 0, 1);

    gameSeed = 31337;
    const Vec3 at{0, 0, 0};
    spawnExplosionBurst(&at);
    ASSERT_EQ(explosionFireballEmitter.liveCount + explosionFlashEmitter.liveCount, 684);

    clearTarget(0, nullptr, 0xF3, 0, 1.0f);
    lockParticleBuffer();
    drawParticles();

    // A grid around the middle of the screen, then points far from it.
    FramePixels f;
    for (int dy = -24; dy <= 24; dy += 6)
        for (int dx = -24; dx <= 24; dx += 6) f.points.push_back({320 + dx, 240 + dy});
    const size_t nearCount = f.points.size();
    for (const auto& p : std::vector<std::array<int32_t, 2>>{{20, 20}, {620, 20}, {20, 460},
                                                             {620, 460}, {320, 10}, {10, 240}})
        f.points.push_back(p);
    rendertest::readBack(f);

    int brightest = 0, lit = 0;
    for (size_t i = 0; i < nearCount; ++i) {
        const int v = std::max({int(f.rgba[i][0]), int(f.rgba[i][1]), int(f.rgba[i][2])});
        brightest = std::max(brightest, v);
        lit += v > 40;
    }
    EXPECT_GT(brightest, 150) << "the fire at the burst point";
    EXPECT_GT(lit, int(nearCount) / 3) << "a cloud, not a speck";
    for (size_t i = nearCount; i < f.points.size(); ++i)
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_LE(int(f.rgba[i][size_t(ch)]), 3)
                << "far point (" << f.points[i][0] << ", " << f.points[i][1] << ")";
}

} // namespace
