// A model and its shadow drawn through the started renderer, seen from above on a grey ground:
// the half of the model that faces a point light is brighter than the half that faces away,
// and the ground under the model is darker than the ground beside it. Water drawn in the
// deferred world pass is blended with its look colour.
#include "anim/anim_pose.h"
#include "render/view.h"
#include "engine/lumps/lump_manager.h"
#include "gfx/device.h"
#include "render/light_grid.h"
#include "render/model_draw.h"
#include "render/model_shadow.h"
#include "render/renderer.h"
#include "render/scene_light.h"
#include "render/view_frustum.h"
#include "render/frame.h"
#include "engine/math/matrix.h"
#include "render/vif_model.h"
#include "render/water.h"
#include "render/world_draw.h"
#include "game/level_loader.h"
#include "level/level_params.h"
#include "tests/support/current_world.h"
#include "tests/support/world_builder.h"
#include "tests/render/started_renderer.h"
#include "tests/support/fx_effect_images.h"
#include "tests/support/lump_builder.h"
#include "tests/support/tex_builder.h"
#include "tests/support/testing/lump_install.h"
#include "tests/support/vif_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

using rendertest::FramePixels;

// Two flat halves side by side in the ground plane (x -40..-8 and 8..40, y -16..16): the left
// one's normals face -x, the right one's +x; body points at the middle for the shadow.
std::vector<uint8_t> twoHalves() {
    testsupport::VifBuilder b;
    b.cubePart(-40, 40);
    for (int half = 0; half < 2; ++half) {
        const int16_t x0 = int16_t(half ? 8 * 16 : -40 * 16), x1 = int16_t(half ? 40 * 16 : -8 * 16);
        const int16_t nx = half ? 32767 : -32767;
        for (int k = 0; k < 4; ++k) {
            testsupport::VifVertex v;
            v.position = {k & 1 ? x1 : x0, int16_t(k & 2 ? 16 * 16 : -16 * 16), 0};
            v.normal = {nx, 0, 0};
            b.vertex(v);
        }
    }
    b.palette(0, 0, 0);
    b.strip(0, 0, {0, 1, 2, 3, 3, 4, 4, 5, 6, 7});
    for (int16_t dx : {-64, 0, 64}) b.point({{dx, 0, 160}, 0, 24});
    return b.build();
}

// An upright square facing -y, the figures' front (x -20..20, z -20..20 about the origin).
std::vector<uint8_t> uprightSquare() {
    testsupport::VifBuilder b;
    b.solidPart(0);
    b.solidQuad(0, {{{-20, 0, -20}, {20, 0, -20}, {-20, 0, 20}, {20, 0, 20}}}, 0, {0, 0});
    b.palette(0, 0, 0);
    return b.build();
}

class ModelPixels : public ::testing::Test {
protected:
    void SetUp() override {
        install = std::make_unique<testsupport::LumpInstall>(8 << 20); // a new lump generation: no entry reference of an earlier test looks fresh
        testsupport::LumpBuilder fx, scene;
        testsupport::addFxEffectImages(fx);
        install->writeLump("fx.lmp", fx);
        scene.add("halves.vif", twoHalves());
        scene.add("square.vif", uprightSquare());
        scene.add("white.tex", testsupport::solidTexImage(8, 8, 0xFFFFFFFFu));
        install->writeLump("scene.lmp", scene);
        ASSERT_TRUE(window.open(install->install(), 640, 480));
        ASSERT_TRUE(initRenderer());
        installModelHooks();
        initAnimationPools(); // the identity pose unposed models are drawn in
        ASSERT_TRUE(initShadowTexture());
    }
    void TearDown() override {
        removeLight(&light);
        for (const char* lump : {"scene.lmp", "fx.lmp"})
            if (uint8_t* l = findLoadedLump(lump)) unloadLump(l);
        releaseShadowTexture();
        window.close();
        install.reset();
    }
    std::unique_ptr<testsupport::LumpInstall> install;
    rendertest::RendererWindow window;
    PointLight light{};
};

// The eye 300 above the origin looking down, world y up the screen, everything in view.
void lookDownFromAbove() {
    rendertest::lookStraightDown(Vec3{0, 0, 300});
    // The world's meshes stand in quarter units.
    Matrix43 quarter = cameraMatrix;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) quarter.m[r][c] *= 0.25f;
    mulMatrix43by44(quarterViewProjection, quarter, projectionMatrix);
}

// The pixel of world (x, y, z) on the 640 x 480 virtual screen.
std::array<int32_t, 2> screenPoint(float x, float y, float z) { return rendertest::virtualPixelOf(Vec3{x, y, z}); }

TEST_F(ModelPixels, TheLitHalfIsBrighterAndTheShadowDarkensTheGround) {
    lookDownFromAbove();

    Vec3 down{0, 0, -1};
    setSceneLight(&down, 0, 0, 0, 40, 40, 40);
    sceneLight.lightSet = 0;
    worldBrightness = 1.0f;
    updateSceneLight(); // the light's scales of this view, as every frame sets them
    setPointLight(&light, 255, 255, 255, 0, 400);
    light.position = Vec3{80, 0, 20};
    placeLightInGrid(&light);

    uint8_t* model = requireLumpEntry("scene.lmp", "halves.vif");
    uint8_t* white = requireLumpEntry("scene.lmp", "white.tex");
    ASSERT_NE(model, nullptr);
    ASSERT_GT(modelPointCount(modelView(model)), 0);
    const Matrix43 at{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 20}}};

    clearTarget(0, nullptr, 0xF3, 0xFF808080u, 1.0f);
    drawModelShadow(model, &at, nullptr);
    drawModel(model, white, nullptr, &at, nullptr, ~uint64_t(0));

    auto screen = screenPoint;
    FramePixels f;
    f.points = {screen(-24, 0, 20), screen(24, 0, 20), screen(0, 0, 20), screen(0, 36, 20),
                screen(0, 120, 20)};
    rendertest::readBack(f);
    auto grey = [&](size_t i) { return (int(f.rgba[i][0]) + f.rgba[i][1] + f.rgba[i][2]) / 3; };
    EXPECT_GT(grey(1), grey(0) + 40) << "the half facing the light (" << grey(1) << " against "
                                     << grey(0) << ")";
    EXPECT_LT(grey(2), grey(4) - 4) << "the ground under the model (" << grey(2) << " against "
                                    << grey(4) << " beside it)";
    EXPECT_NEAR(grey(4), 128, 3) << "the ground away from the shadow is as cleared";
}

// Seen as the hero screens see their stage (the eye looking along +y, yaw and pitch 0), with
// the frame's own light scales: a model turned to face the scene light reads as bright as the
// light's colour makes it, the same model turned away only as bright as the ambient and fill
// lights make it, whatever the model's own axes are.
TEST_F(ModelPixels, AModelTurnedToTheLightIsLitByItsColour) {
    uint8_t* model = requireLumpEntry("scene.lmp", "square.vif");
    uint8_t* white = requireLumpEntry("scene.lmp", "white.tex");
    ASSERT_NE(model, nullptr);
    ASSERT_NE(white, nullptr);

    setCamera(Vec3{0, -200, 0}, 0, 0, nullptr);
    Vec3 d{0, -1, 0.3f}; // from the eye's side and above
    setSceneLight(&d, 128, 128, 128, 32, 32, 32);
    sceneLight.lightSet = 0;
    worldBrightness = 1.0f; // as a frame begin outside a bright level leaves it
    updateSceneLight();     // the light's scales of this view, as every frame sets them

    // Facing the eye (and the light) on the left, turned away on the right.
    Matrix43 facing, away;
    buildTransform(facing, Vec3{-40, 0, 0}, Angle16(-16384), 0, 0, 1.0f);
    buildTransform(away, Vec3{40, 0, 0}, Angle16(16384), 0, 0, 1.0f);
    clearTarget(0, nullptr, 0xF3, 0xFF000000u, 1.0f);
    drawModel(model, white, nullptr, &facing, nullptr, ~uint64_t(0));
    drawModel(model, white, nullptr, &away, nullptr, ~uint64_t(0));

    FramePixels f;
    f.points = {screenPoint(-40, 0, 0), screenPoint(40, 0, 0)};
    rendertest::readBack(f);
    auto grey = [&](size_t i) { return (int(f.rgba[i][0]) + f.rgba[i][1] + f.rgba[i][2]) / 3; };
    // The sun's share by the facing normal's cosine to it; the fill light (the sun mirrored
    // across the vertical, at 0.8 of the ambient colour) reaches the turned-away face.
    const float sunCos = d.y * -1.0f;
    const Vec3 fill = sceneLight.direction;
    const float fillLength = std::sqrt(fill.x * fill.x + fill.y * fill.y + fill.z * fill.z * 0.25f);
    const float fillCos = -fill.y / fillLength;
    const float lit = 32.0f + sunCos * 128.0f, dim = 32.0f + fillCos * 0.8f * 32.0f;
    EXPECT_NEAR(grey(0), lit, 8) << "the face turned to the light";
    EXPECT_NEAR(grey(1), dim, 8) << "the face turned away from it";
    EXPECT_GT(grey(0), grey(1) + 60);
}

TEST_F(ModelPixels, WaterIsBlendedWithItsLookColour) {
    lookDownFromAbove();
    // Water over x and y -60..60 at height 0 (after the deferred world pass), on grey.
    testsupport::WorldBuilder builder;
    testsupport::WorldObjectDesc w;
    w.kind = testsupport::WorldObjectDesc::Water;
    w.boxMin[0] = w.boxMin[1] = -60, w.boxMin[2] = 0;
    w.boxMax[0] = w.boxMax[1] = 60, w.boxMax[2] = 4;
    builder.addObject(w);
    testsupport::CurrentWorld world;
    ASSERT_TRUE(world.load(builder));
    initPatchGridBuffers();
    allocWaterPatches(2);
    uint8_t* white = requireLumpEntry("scene.lmp", "white.tex");
    ASSERT_NE(white, nullptr);
    uint8_t* const savedEnv = waterEnvTexture;
    waterEnvTexture = white;
    const WaterParams savedLook = currentWater;
    currentWater = WaterParams{};
    currentWater.heightScale = 1.0f;
    currentWater.dropInterval = 1;
    currentWater.colour = 0x0000FF; // red in byte 0
    currentWater.alpha = 128;

    clearTarget(0, nullptr, 0xF3, 0xFF808080u, 1.0f);
    renderWorldTree();
    flushDeferredWorldObjects();
    FramePixels f;
    f.points = {screenPoint(0, 0, 0), screenPoint(0, 100, 0)};
    rendertest::readBack(f);
    EXPECT_NEAR(f.rgba[0][0], 191, 8) << "half red over grey";
    EXPECT_NEAR(f.rgba[0][1], 64, 8);
    EXPECT_NEAR(f.rgba[0][2], 64, 8);
    EXPECT_NEAR(f.rgba[1][0], 128, 3) << "beside the water the ground stays grey";
    EXPECT_NEAR(f.rgba[1][1], 128, 3);

    world.unload();
    allocWaterPatches(0);
    releasePatchGridBuffers();
    waterEnvTexture = savedEnv;
    currentWater = savedLook;
}

// One frame as the play loop draws it: the world pass (a floor mesh of the level, its water
// held back), the model's shadow and the model, then the deferred pass (the water). Read back,
// the half of the model facing the point light is the brighter, the floor under the model is
// darker than the floor beside it, and the water is blended with its look colour over the
// floor.
TEST_F(ModelPixels, OneFrameOfFloorModelShadowAndWater) {
    lookDownFromAbove();
    FramePixels f;
    // The model's halves; the floor under the model, beside it (as far from the light) and far
    // off; the water; the floor just beside the water.
    f.points = {screenPoint(-24, 0, 20), screenPoint(24, 0, 20), screenPoint(0, 0, 0),
                screenPoint(80, 80, 0),  screenPoint(-110, 110, 0), screenPoint(140, 0, 4),
                screenPoint(140, 90, 0)};
    for (const auto& p : f.points) {
        ASSERT_TRUE(p[0] >= 0 && p[0] < 640 && p[1] >= 0 && p[1] < 480) << p[0] << ", " << p[1];
    }
    Vec3 down{0, 0, -1};
    setSceneLight(&down, 0, 0, 0, 40, 40, 40);
    sceneLight.lightSet = 0;
    worldBrightness = 1.0f;
    updateSceneLight();
    setPointLight(&light, 255, 255, 255, 0, 400);
    light.position = Vec3{80, 0, 20};
    placeLightInGrid(&light);

    // The floor: a white mesh over x and y -200..200 at height 0 with a flat floor tile under
    // it (the shadow finds the ground there); water over x 100..180, y -60..60, at height 4.
    testsupport::WorldBuilder builder;
    builder.addTile(testsupport::flatTile(-200, -200, 200, 200, 0));
    testsupport::WorldMeshDesc floor;
    for (int k = 0; k < 4; ++k) {
        testsupport::WorldVertex v;
        v.position[0] = int16_t(k & 1 ? 800 : -800);
        v.position[1] = int16_t(k & 2 ? 800 : -800);
        v.uv[0] = int16_t(k & 1 ? 32767 : 0);
        v.uv[1] = int16_t(k & 2 ? 32767 : 0);
        floor.vertices.push_back(v);
    }
    testsupport::WorldObjectDesc ground;
    ground.mesh = builder.addMesh(floor);
    ground.image = builder.addImage(testsupport::solidTexImage(8, 8, 0xFFFFFFFFu));
    ground.boxMin[0] = ground.boxMin[1] = -200, ground.boxMin[2] = 0;
    ground.boxMax[0] = ground.boxMax[1] = 200, ground.boxMax[2] = 1;
    builder.addObject(ground);
    testsupport::WorldObjectDesc water;
    water.kind = testsupport::WorldObjectDesc::Water;
    water.boxMin[0] = 100, water.boxMin[1] = -60, water.boxMin[2] = 4;
    water.boxMax[0] = 180, water.boxMax[1] = 60, water.boxMax[2] = 8;
    water.position[2] = 4 * 4; // its surface, in quarter units
    builder.addObject(water);
    testsupport::CurrentWorld world;
    ASSERT_TRUE(world.load(builder));
    initPatchGridBuffers();
    allocWaterPatches(2);
    uint8_t* white = requireLumpEntry("scene.lmp", "white.tex");
    uint8_t* model = requireLumpEntry("scene.lmp", "halves.vif");
    ASSERT_NE(white, nullptr);
    ASSERT_NE(model, nullptr);
    uint8_t* const savedEnv = waterEnvTexture;
    waterEnvTexture = white;
    const WaterParams savedLook = currentWater;
    currentWater = WaterParams{};
    currentWater.heightScale = 1.0f;
    currentWater.dropInterval = 1;
    currentWater.colour = 0x0000FF; // red in byte 0
    currentWater.alpha = 128;
    const Matrix43 at{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 20}}};

    clearTarget(0, nullptr, 0xF3, 0xFF000000u, 1.0f);
    renderWorldTree();
    drawModelShadow(model, &at, nullptr);
    drawModel(model, white, nullptr, &at, nullptr, ~uint64_t(0));
    flushDeferredWorldObjects();

    rendertest::readBack(f);
    auto grey = [&](size_t i) { return (int(f.rgba[i][0]) + f.rgba[i][1] + f.rgba[i][2]) / 3; };
    const int floorGrey = grey(4);
    EXPECT_GT(floorGrey, 40) << "the floor was drawn (the frame was cleared black)";
    EXPECT_NEAR(f.rgba[4][0], f.rgba[4][2], 3) << "a white floor under white light";
    EXPECT_GT(grey(1), grey(0) + 40) << "the half facing the light (" << grey(1) << " against "
                                     << grey(0) << ")";
    EXPECT_LT(grey(2), grey(3) - 4) << "the floor under the model (" << grey(2) << " against "
                                    << grey(3) << " beside it)";
    // Water: half the look colour over the floor it lies on.
    const auto& floorBeside = f.rgba[6];
    EXPECT_NEAR(f.rgba[5][0], (255 + floorBeside[0]) / 2, 10) << "half red over the floor";
    EXPECT_NEAR(f.rgba[5][1], floorBeside[1] / 2, 10);
    EXPECT_NEAR(f.rgba[5][2], floorBeside[2] / 2, 10);

    world.unload();
    allocWaterPatches(0);
    releasePatchGridBuffers();
    waterEnvTexture = savedEnv;
    currentWater = savedLook;
}

} // namespace
