// The spells' light drawn by the started renderer and read back: the summoned blade's halo
// lies blue around its weapon where the weapon drawn without it leaves the ground as cleared,
// and the lightning ball's glow is brighter at its projected point than beside it.
#include "anim/anim_pose.h"
#include "audio/sound_effects.h"
#include "creatures/ball_lightning.h"
#include "creatures/quillet_blade.h"
#include "engine/demon.h"
#include "engine/lumps/lump_manager.h"
#include "gfx/device.h"
#include "objects/membership.h"
#include "objects/object_pool.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "player/equipment_models.h"
#include "player/items.h"
#include "render/glow_sprites.h"
#include "render/light_grid.h"
#include "render/model_draw.h"
#include "render/particles.h"
#include "render/renderer.h"
#include "render/frame.h"
#include "render/scene_light.h"
#include "render/view_frustum.h"
#include "render/vif_model.h"
#include "tests/render/started_renderer.h"
#include "tests/support/fx_effect_images.h"
#include "tests/support/fx_sound_cues.h"
#include "tests/support/lump_builder.h"
#include "tests/support/tex_builder.h"
#include "tests/support/testing/lump_install.h"
#include "tests/support/vif_builder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

namespace {

using rendertest::FramePixels;

// A box 16 units wide whose halo normals point out through its corners: the halo pass pushes
// each corner 0.577 x the layer's width further out along every axis.
std::vector<uint8_t> haloBox() {
    testsupport::VifBuilder b;
    b.flags(kVifHaloVertices);
    b.cubePart(-8, 8);
    for (int i = 0; i < 8; ++i) {
        testsupport::VifVertex v;
        const int sx = i & 1 ? 1 : -1, sy = i & 2 ? 1 : -1, sz = i & 4 ? 1 : -1;
        v.position = {int16_t(sx * 128), int16_t(sy * 128), int16_t(sz * 128)};
        v.normal = {int16_t(sx * 18918), int16_t(sy * 18918), int16_t(sz * 18918)};
        v.halo = {int16_t(sx * 18918), int16_t(sy * 18918), int16_t(sz * 18918)};
        b.vertex(v);
    }
    b.palette(0, 0, 0);
    // One strip of two triangles a face.
    const std::vector<uint16_t> faces[6] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 4, 5},
                                                       {2, 3, 6, 7}, {0, 2, 4, 6}, {1, 3, 5, 7}};
    for (const auto& f : faces) b.strip(0, 0, f);
    return b.build();
}

class SpellGlowPixels : public ::testing::Test {
protected:
    void SetUp() override {
        install = std::make_unique<testsupport::LumpInstall>(8 << 20, 9450);
        testsupport::LumpBuilder fx, scene;
        testsupport::addFxSoundCues(fx);
        testsupport::addFxEffectObjectAssets(fx);  // the glow textures
        install->writeLump("fx.lmp", fx);
        scene.add("halobox.vif", haloBox());
        scene.add("white.tex", testsupport::solidTexImage(8, 8, 0xFFFFFFFFu));
        install->writeLump("scene.lmp", scene);
        ASSERT_TRUE(window.open(install->install(), 640, 480));
        ASSERT_TRUE(initRenderer());
        installModelHooks();
        initAnimationPools();
        initParticles();
        initObjectPools();
        initLinkPool();
        initObjectManager();
        ASSERT_NE(requireLump("fx.lmp"), nullptr);
        endAllEffects();  // no effect slot of an earlier test's lumps
        Vec3 down{0, 0, -1};
        setSceneLight(&down, 0, 0, 0, 40, 40, 40);
        sceneLight.lightSet = 0;
        rendertest::lookStraightDown(Vec3{0, 0, 300});  // everything in view
        worldBrightness = 1.0f;
        updateSceneLight(); // the light's scales of this view, as every frame sets them
        gameTick = 0;
    }
    void TearDown() override {
        for (EquipmentModelRow* r = equipmentModelTable; r->model; ++r) r->modelData = r->textureData = nullptr;
        destroyAllObjects();
        endAllEffects();  // the slots hold clips of the lumps that go now
        for (const char* lump : {"scene.lmp", "fx.lmp"})
            if (uint8_t* l = findLoadedLump(lump)) unloadLump(l);
        window.close();
        install.reset();
        demonTable = DemonTable{};
    }
    static int blue(const std::array<uint8_t, 4>& c) { return int(c[2]) - (int(c[0]) + int(c[1])) / 2; }
    static int sum(const std::array<uint8_t, 4>& c) { return int(c[0]) + int(c[1]) + int(c[2]); }

    std::unique_ptr<testsupport::LumpInstall> install;
    rendertest::RendererWindow window;
};

TEST_F(SpellGlowPixels, TheBladesHaloLiesBlueAroundItsWeapon) {
    const Vec3 at{0, 0, 20};
    QuilletBlade* b = createPooledObject<QuilletBlade>(&at, int16_t(0), nullptr, 2);
    ASSERT_NE(b, nullptr);
    uint8_t* box = requireLumpEntry("scene.lmp", "halobox.vif");
    uint8_t* white = requireLumpEntry("scene.lmp", "white.tex");
    ASSERT_NE(box, nullptr);
    EquipmentModelRow& row = equipmentModelTable[itemModelIndex(b->item)];
    row.modelData = box;
    row.textureData = white;
    // Beside the weapon (its corners reach 14 from its middle), inside its halo.
    const auto near = rendertest::virtualPixelOf(Vec3{20, 0, 20});
    const auto far = rendertest::virtualPixelOf(Vec3{150, 0, 20});

    clearTarget(0, nullptr, 0xF3, 0xFF404040u, 1.0f);
    b->draw();
    FramePixels halo;
    halo.points = {near, far};
    rendertest::readBack(halo);

    // The same weapon where the blade stands, drawn without a halo.
    Matrix43 m{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {at.x, at.y, at.z}}};
    clearTarget(0, nullptr, 0xF3, 0xFF404040u, 1.0f);
    drawModel(box, white, &at, &m, nullptr, ~uint64_t(0));
    FramePixels plain;
    plain.points = {near};
    rendertest::readBack(plain);

    EXPECT_GT(blue(halo.rgba[0]), blue(halo.rgba[1]) + 40)
        << "halo " << int(halo.rgba[0][0]) << "," << int(halo.rgba[0][1]) << "," << int(halo.rgba[0][2])
        << " ground " << int(halo.rgba[1][0]) << "," << int(halo.rgba[1][1]) << "," << int(halo.rgba[1][2]);
    EXPECT_NEAR(sum(plain.rgba[0]), sum(halo.rgba[1]), 6) << "without its halo the weapon leaves the ground there";
    EXPECT_EQ(haloLayerCount, 0) << "the halo was for the blade's own draw";
}

TEST_F(SpellGlowPixels, TheBallsGlowIsBrighterAtItsPoint) {
    const Vec3 at{0, 0, 20};
    auto* ball = createPooledObject<BallLightning>(&at, int16_t(0), nullptr, 1);
    ASSERT_NE(ball, nullptr);
    ball->draw();
    ASSERT_EQ(glowSpriteCount, 1);
    const auto centre = rendertest::virtualPixelOf(at);
    clearTarget(0, nullptr, 0xF3, 0xFF101040u, 1.0f);
    lockParticleBuffer();
    drawParticles();
    FramePixels f;
    f.points = {centre, {centre[0] + 200, centre[1]}};
    rendertest::readBack(f);
    EXPECT_GT(sum(f.rgba[0]), sum(f.rgba[1]) + 30)
        << "glow " << int(f.rgba[0][0]) << "," << int(f.rgba[0][1]) << "," << int(f.rgba[0][2]) << " background "
        << int(f.rgba[1][0]) << "," << int(f.rgba[1][1]) << "," << int(f.rgba[1][2]);
}

} // namespace
