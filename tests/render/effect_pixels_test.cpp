// One frame of the effect drawing through the started renderer and read back: an additive
// particle of known velocity, gravity and age, a trail, a glow sprite, an effect line and a
// floor decal, each found at the pixel that the view-projection and the motion, ribbon,
// sprite, line and decal formulas give, in its colour, with black around it; and trails and a
// bolt at their Part's colours (not doubled).
#include "engine/demon.h"
#include "engine/lumps/lump_manager.h"
#include "gfx/executor.h"
#include "render/floor_sprites.h"
#include "render/glow_sprites.h"
#include "render/particles.h"
#include "render/renderer.h"
#include "render/scene_light.h"
#include "render/trails.h"
#include "render/view_frustum.h"
#include "tests/render/started_renderer.h"
#include "tests/support/fx_effect_images.h"
#include "tests/support/lump_builder.h"
#include "tests/support/testing/lump_install.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using rendertest::FramePixels;
using Colour = std::array<int, 3>;

EmitterDef redSpark, greenUntextured;

// The camera 400 behind and 400 above the origin, looking along +y and 45 degrees down.
void placeCamera() {
    const float s = std::sqrt(0.5f);
    const float rows[3][3] = {{1, 0, 0}, {0, -s, s}, {0, -s, -s}};
    rendertest::placeCamera(Vec3{0, -400, 400}, rows);
    for (int i = 0; i < 6; ++i) setViewPlane(i, 0, 0, 0, 1); // every cell in view
}

std::array<float, 3> screenOf(float x, float y, float z) { return rendertest::virtualScreenOf(Vec3{x, y, z}); }

struct Probe {
    float x, y;
    Colour expected;
    std::string what;
};

// Reads the frame back at each probe and checks its colour, within 4 a channel.
void expectProbes(const std::vector<Probe>& probes) {
    FramePixels f;
    for (const Probe& p : probes) f.points.push_back({int32_t(p.x), int32_t(p.y)});
    rendertest::readBack(f);
    for (size_t i = 0; i < probes.size(); ++i)
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(f.rgba[i][size_t(ch)], probes[i].expected[size_t(ch)], 4)
                << probes[i].what << " at (" << probes[i].x << ", " << probes[i].y << ") channel "
                << ch << " of " << int(f.rgba[i][0]) << ", " << int(f.rgba[i][1]) << ", "
                << int(f.rgba[i][2]);
}

class EffectPixels : public ::testing::Test {
protected:
    void SetUp() override {
        // A new lump generation per test: the cached trail image is looked up again.
        install = std::make_unique<testsupport::LumpInstall>(8 << 20);
        testsupport::LumpBuilder fx;
        testsupport::addFxEffectImages(fx, 0x3); // groups 0 and 1 only
        install->writeLump("fx.lmp", fx);
        ASSERT_TRUE(window.open(install->install(), 640, 480));
        ASSERT_TRUE(initRenderer());
        // The probes' colours assume no light but the ambient each case sets.
        sceneLight = SceneLight{};
        initParticles();
        initFloorSprites();
        ASSERT_NE(findLoadedLump("fx.lmp"), nullptr);
    }
    void TearDown() override {
        initFloorSprites();
        if (uint8_t* fx = findLoadedLump("fx.lmp")) unloadLump(fx);
        window.close();
        install.reset();
        demonTable = DemonTable{};
        sceneLight = SceneLight{};
    }
    std::unique_ptr<testsupport::LumpInstall> install;
    rendertest::RendererWindow window;
};

TEST_F(EffectPixels, EachEffectLandsWhereItsFormulasPutIt) {
    placeCamera();
    std::vector<Probe> probes;

    // Decal: kind 10 (the white atlas cell), size 40, lit (200, 100, 50), alpha 128 blended.
    sceneLight.baseAmbient[0] = 200, sceneLight.baseAmbient[1] = 100, sceneLight.baseAmbient[2] = 50;
    addFloorSprite(Vec3{-150, 0, 0}, 0, 40, 10, 0);
    const auto decal = screenOf(-150, 0, 0);
    probes.push_back({decal[0], decal[1], {100, 50, 25}, "decal centre"});
    probes.push_back({screenOf(-200, 0, 0)[0], decal[1], {0, 0, 0}, "left of the decal"});

    // Particle: additive, colour (1, 0.25, 0), 12 units across; emitted 15 ticks old, then 5
    // ticks of the clock.
    initEmitterDef(&redSpark, 256, 64, 0, 256, 256, 64, 0, 256, 12, 12, -3.0f, 3, 1, 0, nullptr);
    emitParticle(&redSpark, Vec3{60, 0, 60}, Vec3{16, 0, 16}, 0.25f);
    for (int i = 0; i < 5; ++i) updateParticles();
    const ParticleRecord& r = *particleRecordAt(particlePageIndex(redSpark.pageList->first) * 256);
    ASSERT_EQ(int32_t(particleClock) - int32_t(r.birth), 20);
    const float a = 20.0f / 4096.0f, g = redSpark.gravity;
    const float px = float(r.x) + float(r.vx) * a, py = float(r.y) + float(r.vy) * a,
                pz = float(r.z) + float(r.vz) * a + g * a * a;
    // The continuous path agrees: it was at the emission point with the given velocity 15
    // ticks into its life; 5 ticks on it moved 5/16 of the velocity and fell by gravity x
    // (5/4096)^2.
    const float five = 5.0f / 4096.0f;
    EXPECT_NEAR(px, 65.0f, 1.0f);
    EXPECT_NEAR(pz, 65.0f - 3e5f * five * five, 1.5f);
    const auto spark = screenOf(px, py, pz);
    probes.push_back({spark[0], spark[1], {255, 64, 0}, "particle centre"});
    const float sparkRadius = 12.0f * 496.0f / spark[2] / 2.0f;
    probes.push_back({spark[0] + sparkRadius + 3, spark[1], {0, 0, 0}, "right of the particle"});

    // A particle of group 2, whose texture this "fx.lmp" lacks: drawn with its colour alone,
    // a square of the point's size.
    initEmitterDef(&greenUntextured, 0, 256, 0, 256, 0, 256, 0, 256, 12, 12, 0, 3, 1, 2, nullptr);
    emitParticle(&greenUntextured, Vec3{100, -150, 0}, Vec3{}, 0.0f);
    const auto plain = screenOf(100, -150, 0);
    probes.push_back({plain[0], plain[1], {0, 255, 0}, "untextured particle centre"});
    probes.push_back({plain[0] + 4, plain[1] + 4, {0, 255, 0}, "near its corner: no dot, a square"});

    // Trail: four points along x, row 1 of "trail.tex", width 400 (a byte of 100), green.
    TrailRibbon* trail = createTrail(Vec3{-120, 150, 100}, 1, 400, 2.0f, 0, 0, 255, 0, 128);
    for (float x : {-60.0f, 0.0f, 60.0f}) addTrailPoint(trail, Vec3{x, 150, 100});
    const auto ribbon = screenOf(-30, 150, 100);
    probes.push_back({ribbon[0], ribbon[1], {0, 255, 0}, "ribbon centre line"});
    const float halfWidth = 100.0f * 40.0f / ribbon[2];
    probes.push_back({ribbon[0], ribbon[1] + halfWidth + 3, {0, 0, 0}, "below the ribbon"});

    // Glow sprite: additive blue, "particletex1.tex", corners 16 pixels from the centre.
    const auto glowAt = screenOf(150, 0, 40);
    GlowSprite glow{};
    glow.x = 150, glow.y = 0, glow.z = 40;
    glow.size = 16.0f * glowAt[2] / 0.9f;
    glow.blue = 255, glow.alpha = 255;
    glow.texture = requireLumpEntry("fx.lmp", "particletex1.tex");
    glow.flags = 2;
    ASSERT_TRUE(queueGlowSprite(glow));
    probes.push_back({glowAt[0], glowAt[1], {0, 0, 255}, "glow centre"});
    probes.push_back({glowAt[0] + 20, glowAt[1], {0, 0, 0}, "right of the glow"});

    // Effect line: yellow, across x at y -150 on the ground plane's height z that puts it on
    // a pixel row's centre (found by bisection: the screen row grows as z falls).
    float lo = -100, hi = 100;
    for (int i = 0; i < 60; ++i) {
        const float mid = (lo + hi) / 2;
        (screenOf(-100, -150, mid)[1] > 354.5f ? lo : hi) = mid;
    }
    const float lineZ = (lo + hi) / 2;
    queueEffectLine(EffectLine{-150, -150, lineZ, -50, -150, lineZ, 255, 255, 0, 128, 255, 255, 0, 128});
    const auto lineAt = screenOf(-100, -150, lineZ);
    probes.push_back({lineAt[0], 354.0f, {255, 255, 0}, "on the line"});
    probes.push_back({lineAt[0], 357.0f, {0, 0, 0}, "below the line"});

    clearTarget(0, nullptr, 0xF3, 0, 1.0f);
    lockParticleBuffer();
    drawFloorSprites();
    drawParticles();

    expectProbes(probes);
    EXPECT_EQ(glowSpriteCount, 0);
    EXPECT_EQ(effectLineCount, 0);
}

// Trails and bolts give full as 1.0 (red, green and blue / 255, alpha / 128) and
// are drawn at those values, not doubled as sprites are: a white trail at alpha 0x40 adds half
// of white over black, a trail of colour (0xC0, 0x40, 0) keeps its colour, and a bolt (grey
// 128 at alpha 94) adds 128 / 255 x 94 / 128 of white.
TEST_F(EffectPixels, TrailsAndBoltsDrawAtTheirOwnColours) {
    placeCamera();
    std::vector<Probe> probes;
    const auto ribbon = [](float y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        TrailRibbon* t = createTrail(Vec3{-120, y, 100}, 1, 400, 2.0f, 0, r, g, b, a);
        for (float x : {-60.0f, 0.0f, 60.0f}) addTrailPoint(t, Vec3{x, y, 100});
    };
    ribbon(150, 255, 255, 255, 0x40);
    const auto half = screenOf(-30, 150, 100);
    probes.push_back({half[0], half[1], {128, 128, 128}, "white trail at alpha 0x40: half white"});
    ribbon(0, 0xC0, 0x40, 0, 0x80);
    const auto orange = screenOf(-30, 0, 100);
    probes.push_back({orange[0], orange[1], {0xC0, 0x40, 0}, "trail (0xC0, 0x40, 0) at alpha 0x80"});
    probes.push_back({orange[0], (half[1] + orange[1]) / 2, {0, 0, 0}, "between the trails"});
    // No wander and no jitter: the bolt's points lie on the straight line between its ends.
    ASSERT_NE(createLightningBolt(Vec3{-120, -150, 100}, Vec3{120, -150, 100}, 400, 2, 0, 0),
              nullptr);
    const auto bolt = screenOf(0, -150, 100);
    probes.push_back({bolt[0], bolt[1], {94, 94, 94}, "bolt: grey 128 at alpha 94"});

    clearTarget(0, nullptr, 0xF3, 0, 1.0f);
    lockParticleBuffer();
    drawParticles();

    expectProbes(probes);
}

} // namespace
