// The scene light and the light grid: colours and their restore, the per-frame registers,
// gathering at a point and in a box, the three-light choice, model and floor-sprite light and
// the eight lights of a world object, read from the command log.
#include "render/view.h"
#include "gfx/command_opcode.h"
#include "level/level_params.h"
#include "objects/membership.h"
#include "render/frame.h"
#include "render/light_grid.h"
#include "render/scene_light.h"
#include "tests/render/render_fixture.h"
#include "world/world_block.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>

namespace {

using Register = std::array<float, 4>;

// Fixture that saves the level flags and current world, sets up a scene light pointing along +z,
// and owns the point lights the tests place. TearDown removes those lights from the grid.
class LightGridTest : public rendertest::RingTest {
protected:
    void SetUp() override {
        RingTest::SetUp();
        savedFlags = levelFlags;
        savedWorld = currentWorld;
        currentWorld = nullptr;
        levelFlags = 0;
        // Three identity rotation rows and a zero translation row.
        cameraMatrix = Matrix43{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};
        sceneLight.lightSet = 0;
        sceneLight.reuse = 0;
        Vec3 down{0, 0, 1};
        // Direction (0, 0, 1), directional 64, 70, 80 and ambient 32 in each channel. The tests
        // below reckon from these, such as the 32 ambient surviving updateSceneLight for another
        // light set.
        setSceneLight(&down, 64, 70, 80, 32, 32, 32);
        // Set to 1 after setSceneLight, so scaled results stay unscaled until updateSceneLight
        // recomputes them.
        for (float& a : sceneLight.axisScale) a = 1.0f;
    }
    void TearDown() override {
        // Every placed light leaves the grid, so no test sees another's lights.
        for (PointLight& l : lights) removeLight(&l);
        levelFlags = savedFlags;
        currentWorld = savedWorld;
        sceneLight.lightSet = 0;
        RingTest::TearDown();
    }
    // The position is stored before placeLightInGrid, which files the light by it. The 0 passed to
    // setPointLight is left as given.
    PointLight* light(Vec3 at, float radius, int16_t r = 100, int16_t g = 100, int16_t b = 100) {
        PointLight& l = lights.emplace_back();
        setPointLight(&l, r, g, b, 0, radius);
        l.position = at;
        placeLightInGrid(&l);
        return &l;
    }
    std::vector<PointLight*> gathered(Vec3 at) {
        // One slot more than the gather limit, for the null that ends the list; the loop below
        // stops at it.
        PointLight* out[kMaxGatheredLights + 1];
        gatherLightsAt(at, out);
        std::vector<PointLight*> v;
        for (int i = 0; out[i]; ++i) v.push_back(out[i]);
        return v;
    }
    // The last value written to each vertex shader register.
    std::map<uint32_t, Register> registers() const {
        std::map<uint32_t, Register> out;
        for (auto& c : commands()) {
            if (c.opcode != CmdSetVertexShaderConstants) continue;
            auto p = c.payload();
            // The payload holds the first register, a block of 16 bytes (four floats) per
            // register, and the count. Later uploads overwrite earlier ones, so the map ends with
            // each register's final value.
            const uint32_t first = p.word();
            const std::vector<uint8_t> block = p.block();
            const uint32_t count = p.word();
            for (uint32_t i = 0; i < count; ++i)
                std::memcpy(out[first + i].data(), block.data() + 16 * i, 16);
        }
        return out;
    }

    // A deque, because emplace_back never moves existing elements, so the pointers light() returns
    // stay valid.
    std::deque<PointLight> lights;
    uint32_t savedFlags = 0;
    uint8_t* savedWorld = nullptr;
};

TEST_F(LightGridTest, LevelFlag0x10BlacksOutTheDirectionalColourOnlyInTheLevelsLightSet) {
    levelFlags = 0x10;
    // Length 5, so it normalises to (0.6, 0, 0.8).
    Vec3 d{3, 0, 4};
    setSceneLight(&d, 64, 70, 80, 10, 20, 30);
    EXPECT_FLOAT_EQ(d.x, 0.6f); // written back normalised
    EXPECT_EQ(sceneLight.directional[0], 0);
    EXPECT_EQ(sceneLight.directional[2], 0);
    EXPECT_EQ(sceneLight.ambient[1], 20);
    // With light set 10 the same flag leaves the directional colour alone (70 for green).
    sceneLight.lightSet = 10;
    setSceneLight(&d, 64, 70, 80, 10, 20, 30);
    EXPECT_EQ(sceneLight.directional[1], 70);
}

TEST_F(LightGridTest, RestoreLowersARaisedLightSetAndUndoesAScale) {
    struct Case {
        int32_t before, after;
    } cases[] = {{13, 3}, {9, 9}, {10, 0}, {0, 0}};
    for (const Case& c : cases) {
        sceneLight.lightSet = c.before;
        restoreSceneLightColours();
        EXPECT_EQ(sceneLight.lightSet, c.after) << c.before;
    }
    // 64 x 0.5 = 32 and 70 x 0.6 = 42 for directional red and green, and ambient blue 32 x 2 = 64.
    // The restore below brings back 64 and 32 and a factor of 1.
    scaleSceneLightColours(0.5f, 0.6f, 2.0f);
    EXPECT_EQ(sceneLight.directional[0], 32);
    EXPECT_EQ(sceneLight.directional[1], 42);
    EXPECT_EQ(sceneLight.ambient[2], 64);
    EXPECT_FLOAT_EQ(sceneLight.factors[1], 0.6f);
    restoreSceneLightColours();
    EXPECT_EQ(sceneLight.directional[0], 64);
    EXPECT_EQ(sceneLight.ambient[2], 32);
    EXPECT_FLOAT_EQ(sceneLight.factors[1], 1.0f);
}

TEST_F(LightGridTest, UpdateScalesByBrightnessAndWritesRegisters9And191) {
    const float savedBrightness = worldBrightness;
    worldBrightness = 5.0f;
    const Matrix44 savedVp = viewProjection;
    viewProjection = Matrix44{{{2, 0, 0, 0}, {0, 0, 4, 0}, {0, 8, 0, 0}, {1, 2, 3, 1}}};
    updateSceneLight();
    // Ambient 32 x 5 gives 160, under the 255 clamp.
    EXPECT_EQ(sceneLight.directional[0], 255); // 64 x 5 clamped
    EXPECT_EQ(sceneLight.ambient[0], 160);
    // Each axis scale is 16 / 255 divided by a matrix entry: 2 from row 0 gives 16 / 2 / 255. Axis
    // 1 uses the 8 in row 2, column 1, and register 191's third value the 4 in row 1, column 2.
    EXPECT_FLOAT_EQ(sceneLight.axisScale[0], 16.0f / 2.0f / 255.0f);
    EXPECT_FLOAT_EQ(sceneLight.axisScale[1], 16.0f / 8.0f / 255.0f);
    auto r = registers();
    EXPECT_EQ(r.at(9), (Register{0, 1, 0.001f, 0.5f}));
    // Register 191 holds the axis scales times 120, with 0.5 in w.
    EXPECT_FLOAT_EQ(r.at(191)[0], 16.0f / 2.0f / 255.0f * 120.0f);
    EXPECT_FLOAT_EQ(r.at(191)[2], 16.0f / 4.0f / 255.0f * 120.0f);
    EXPECT_FLOAT_EQ(r.at(191)[3], 0.5f);
    // Another light set takes no brightness (a raised one drops by 10 in the restore first).
    sceneLight.lightSet = 1;
    updateSceneLight();
    EXPECT_EQ(sceneLight.ambient[0], 32);
    worldBrightness = savedBrightness;
    viewProjection = savedVp;
}

TEST_F(LightGridTest, GatheringFindsOnlyLightsInTheWindowAndTheLightSet) {
    // In the gather at 3839 below, this light sits in the overflow list and is not returned even
    // from 1 unit away.
    PointLight* edge = light({3840, 0, 0}, 1000);      // overflow list
    PointLight* far = light({400, 0, 0}, 500);         // reaches, but outside the 300 window
    PointLight* near = light({100, 50, 0}, 200);
    PointLight* otherSet = light({10, 0, 0}, 200);
    otherSet->lightSet = 1;
    // Straight below at 300, it is excluded from the gather at the origin.
    PointLight* tooLow = light({0, 0, -300}, 200);
    PointLight* dark = light({0, 10, 0}, 0);           // radius 0 lights nothing
    // At the origin only near is gathered. otherSet is close and in reach but belongs to light set
    // 1, while the scene uses set 0.
    EXPECT_EQ(gathered({0, 0, 0}), std::vector<PointLight*>{near});
    EXPECT_EQ(gathered({3839, 0, 0}), std::vector<PointLight*>{});
    (void)edge, (void)far, (void)tooLow, (void)dark;
    // Switching the scene to set 1 makes otherSet the only light found.
    sceneLight.lightSet = 1;
    EXPECT_EQ(gathered({0, 0, 0}), std::vector<PointLight*>{otherSet});
}

TEST_F(LightGridTest, AMovedLightIsFoundAtItsNewCellAndARemovedOneNowhere) {
    PointLight* l = light({0, 0, 0}, 100);
    // Changing the position alone does not refile the light; moveLightInGrid does.
    l->position = {1000, 1000, 0};
    moveLightInGrid(l);
    EXPECT_TRUE(gathered({0, 0, 0}).empty());
    EXPECT_EQ(gathered({1000, 1000, 0}), std::vector<PointLight*>{l});
    removeLight(l);
    // removeLight unlinks the light, seen here as a null gridLink.
    EXPECT_EQ(l->gridLink, nullptr);
    EXPECT_TRUE(gathered({1000, 1000, 0}).empty());
    moveLightInGrid(l); // not in the grid: stays out
    EXPECT_TRUE(gathered({1000, 1000, 0}).empty());
    // Huge and NaN positions land in the overflow list.
    l->position = {1e30f, std::nanf(""), 0};
    placeLightInGrid(l);
    // A non-null link shows the light was still filed even though its position has no cell.
    EXPECT_NE(l->gridLink, nullptr);
}

// The box spans 0 to 100 on every axis. Each light's cube reaches boxRadius from its centre, and
// setPointLight gives boxRadius the radius, so the 30-radius lights have 30-unit cubes.
TEST_F(LightGridTest, BoxGatheringTakesOverlappingCubesOfBoxRadius) {
    PointLight* inside = light({50, 50, 50}, 10);
    PointLight* touching = light({130, 50, 50}, 30);    // cube reaches x = 100
    // Its cube starts at x 110, past the box face at 100, so it is left out.
    PointLight* beside = light({140, 50, 50}, 30);
    PointLight* noBox = light({50, 60, 50}, 30);
    // A zero box radius keeps this light out although its centre lies inside the box.
    noBox->boxRadius = 0;
    const float box[6] = {0, 0, 0, 100, 100, 100};
    PointLight* out[kMaxGatheredLights + 1];
    gatherLightsInBox(box, out);
    EXPECT_EQ(out[0], inside);
    EXPECT_EQ(out[1], touching);
    EXPECT_EQ(out[2], nullptr);
    (void)beside;
}

TEST_F(LightGridTest, ShadowLightsComeFurthestReachFirstAndEqualKeysInGatheringOrder) {
    // Same distance and radius: equal keys, gathering order (the same cell, pushed at the
    // front, so the later placed comes first).
    PointLight* a = light({100, 0, 0}, 200, 10);
    PointLight* b = light({0, 100, 0}, 200, 20);
    PointLight* big = light({-20, 0, 0}, 250, 30);
    const auto order = gathered({0, 0, 0});
    ASSERT_EQ(order.size(), 3u);
    int8_t out[12];
    shadowLightsAt({0, 0, 0}, out);
    // Choosing the shadow lights sets reuse to 1 and keeps the three chosen lights for the model
    // lighting that follows.
    EXPECT_EQ(sceneLight.reuse, 1);
    EXPECT_EQ(sceneLight.reuseLights[0], big);
    // big (reach 250 - 20 = 230) comes first. a and b both reach 200 - 100 = 100, so their order
    // follows whichever was gathered first.
    const PointLight* second = order[0] == big ? order[1] : order[0];
    EXPECT_EQ(sceneLight.reuseLights[1], second);
    EXPECT_EQ(sceneLight.reuseLights[2], second == a ? b : a);
    // big is 20 away horizontally: doubled; intensity (250 - 20) / 250 x 126.
    EXPECT_EQ(out[0], -40);
    EXPECT_EQ(out[1], 0);
    // Each light takes three bytes: x, y and intensity. Here 230 / 250 x 126 = 115.92, stored as
    // 115.
    EXPECT_EQ(out[2], int8_t(230.0f / 250.0f * 126.0f));
    // 100 away: scaled to 127.
    EXPECT_EQ(std::abs(out[3]) + std::abs(out[4]), 127);
    EXPECT_EQ(out[11], 24);
}

// With no lights each intensity byte (2, 5, 8) is 0. Bytes 9 and 10 carry the scene direction (1,
// 0, 1), normalised to 0.7071; times 127 that is 89.8, stored as 89.
TEST_F(LightGridTest, NoLightsLeaveZeroIntensitiesAndTheSceneDirection) {
    Vec3 d{1, 0, 1};
    setSceneLight(&d, 64, 70, 80, 32, 32, 32);
    int8_t out[12];
    shadowLightsAt({0, 0, 0}, out);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[5], 0);
    EXPECT_EQ(out[8], 0);
    EXPECT_EQ(out[9], int8_t(0.70710677f * 127.0f));
    EXPECT_EQ(out[10], 0);
}

TEST_F(LightGridTest, ModelLightingWritesColoursColumnsFillSunAndAmbient) {
    light({0, 0, 100}, 200, 100, 50, 20);
    scaleSceneLightColours(1.0f, 0.5f, 1.0f);
    lightModelAt({0, 0, 0});
    auto r = registers();
    // a = (200^2 - 100^2) / 200^2 = 0.75
    EXPECT_FLOAT_EQ(r.at(4)[0], 75.0f);
    EXPECT_FLOAT_EQ(r.at(4)[1], 50.0f * 0.75f * 0.5f);
    EXPECT_EQ(r.count(5), 0u); // a missing light's colour is not written
    // Column 0 points up at the light; column 1 empty; column 3 the sun (0, 0, 1).
    EXPECT_FLOAT_EQ(r.at(3)[0], 1.0f);
    EXPECT_FLOAT_EQ(r.at(1)[0], 0.0f);
    EXPECT_FLOAT_EQ(r.at(3)[1], 0.0f);
    EXPECT_FLOAT_EQ(r.at(3)[3], 1.0f);
    EXPECT_FLOAT_EQ(r.at(6)[0], 0.8f * 32.0f);
    EXPECT_FLOAT_EQ(r.at(7)[1], 35.0f); // directional 70 scaled by 0.5, no level: shade 1
    // The ambient 32 scaled by the green factor 0.5 gives 16, each divided by 255, with 1 in w.
    EXPECT_EQ(r.at(8), (Register{32 / 255.0f, 16 / 255.0f, 32 / 255.0f, 1.0f}));
}

TEST_F(LightGridTest, ModelLightingReusesTheShadowChoiceOnce) {
    int8_t out[12];
    // With no lights placed, this records an empty choice and sets reuse.
    shadowLightsAt({0, 0, 0}, out); // nothing chosen
    light({0, 0, 100}, 200);
    // The first call takes the empty stored choice and clears reuse, so the light placed after it
    // is ignored and register 4 is never written.
    lightModelAt({0, 0, 0});
    EXPECT_EQ(registers().count(4), 0u);
    EXPECT_EQ(sceneLight.reuse, 0);
    // reuse is now 0, so this call gathers afresh, finds the light and writes register 4.
    lightModelAt({0, 0, 0});
    EXPECT_EQ(registers().count(4), 1u);
}

TEST_F(LightGridTest, FloorSpriteLightComesOnlyFromLightsAbove) {
    Vec3 side{1, 0, 0}; // a horizontal sun adds nothing
    setSceneLight(&side, 64, 70, 80, 10, 20, 30);
    PointLight* below = light({0, 0, -50}, 200, 200, 200, 200);
    below->strong = 1;
    // Only the ambient, packed as red | green << 8 | blue << 16. A light below adds nothing even
    // when strong.
    EXPECT_EQ(lightColourAt({0, 0, 0}), 10u | 20u << 8 | 30u << 16);
    PointLight* above = light({0, 0, 100}, 200, 100, 0, 400);
    above->strong = 1;
    // f = 0.75 x 1: red 10 + 75, blue 30 + 300 clamped.
    EXPECT_EQ(lightColourAt({0, 0, 0}), 85u | 20u << 8 | 255u << 16);
    above->strong = 0;
    // A light that is not strong adds nothing to floor-sprite colour.
    EXPECT_EQ(lightColourAt({0, 0, 0}), 10u | 20u << 8 | 30u << 16);
    levelFlags = 0x10;
    // The light's part is quartered: red 10 + 75 / 4 = 28.75 reads 28, and blue 30 + 300 / 4 =
    // 105.
    EXPECT_EQ(lightColourAt({0, 0, 0}), 28u | 20u << 8 | 105u << 16); // a quarter
}

// Builds a zeroed record of WorldObjectRecord::Size bytes holding the box corners as little-endian
// floats, the 16-bit flags, and the Cos and Sin words.
std::vector<uint8_t> worldObject(Vec3 lo, Vec3 hi, uint16_t flags, int16_t first, int16_t second) {
    std::vector<uint8_t> o(WorldObjectRecord::Size, 0);
    const float box[6] = {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
    for (int a = 0; a < 3; ++a) {
        KOT::storeF32LE(o.data() + WorldObjectRecord::BoxMin + 4 * a, box[a]);
        KOT::storeF32LE(o.data() + WorldObjectRecord::BoxMax + 4 * a, box[a + 3]);
    }
    world::put16(o.data() + WorldObjectRecord::Flags, flags);
    world::put16(o.data() + WorldObjectRecord::Cos, first);
    world::put16(o.data() + WorldObjectRecord::Sin, second);
    return o;
}

// Lights without a param fill slots from 0, nearest first (the light at 10 in slot 0, the one at
// 30 in slot 1). Param lights fill from slot 7 down: the param 1 light at 20 in slot 7, the param
// 2 light at 40 in slot 6.
TEST_F(LightGridTest, WorldObjectLightsFillFromTheFrontAndFromSlot7Down) {
    PointLight* nearest = light({10, 0, 0}, 100);
    PointLight* param = light({20, 0, 0}, 100);
    param->worldParam = 1.0f;
    PointLight* next = light({30, 0, 0}, 100);
    PointLight* paramFar = light({40, 0, 5}, 100, 255, 0, 51);
    paramFar->worldParam = 2.0f;
    auto o = worldObject({-10, -10, -10}, {10, 10, 10}, WorldObjectRecord::AxisPlaced, 4 | 1, 0);
    EXPECT_TRUE(lightWorldObject(o.data()));
    auto r = registers();
    // Row k lies in registers 1 + 2k (slots 0-3) and 2 + 2k (slots 4-7).
    EXPECT_FLOAT_EQ(r.at(1)[0], 0.0f);
    EXPECT_FLOAT_EQ(r.at(1)[2], 1.0f);   // empty slot 2: row 0 is 1
    EXPECT_FLOAT_EQ(r.at(2)[3], 1.0f);   // slot 7: the nearer param light
    EXPECT_FLOAT_EQ(r.at(2)[2], 2.0f);   // slot 6
    // Axis-placed with bit 2: y first, bit 0 negates it -> slot 0's first axis is -y = 0,
    // its second x = 10, x 4.
    EXPECT_FLOAT_EQ(r.at(3)[0], 0.0f);
    // Row 2 (register 5) holds each slot's second axis times 4: slot 0's x 10 gives 40, and slot
    // 1's x 30 gives 120.
    EXPECT_FLOAT_EQ(r.at(5)[0], 40.0f);
    EXPECT_FLOAT_EQ(r.at(5)[1], 120.0f); // slot 1: the light at x = 30
    EXPECT_FLOAT_EQ(r.at(8)[2], 20.0f);  // slot 6's z x 4
    // Row 4 holds radius squared times 16: 100 x 100 x 16 = 160,000.
    EXPECT_FLOAT_EQ(r.at(9)[0], 100.0f * 100.0f * 16.0f);
    // Colours sit at register 13 + slot, so slot 6 is register 19: (255, 0, 51) / 255 = (1, 0,
    // 0.2).
    EXPECT_EQ(r.at(19), (Register{1.0f, 0.0f, 0.2f, 0.0f})); // slot 6 colour / 255
    EXPECT_EQ(r.at(15), (Register{}));                        // slot 2 empty
    EXPECT_EQ(r.at(111), (Register{0.5f, 0.5f, 0.5f, 0.5f}));
    (void)nearest, (void)next;

    struct Case {
        uint32_t flags;
        int32_t set;
        float level;
    } cases[] = {{0x10, 0, 0.125f}, {0x2000, 0, 0.25f}, {0x100, 0, 0.25f}, {0x10, 10, 0.5f}};
    for (const Case& c : cases) {
        levelFlags = c.flags;
        sceneLight.lightSet = c.set;
        // Cleared before each call, so registers() sees only this object's uploads.
        clearCommands();
        lightWorldObject(o.data());
        EXPECT_FLOAT_EQ(registers().at(111)[0], c.level) << c.flags;
    }
}

TEST_F(LightGridTest, WorldObjectWithoutLightsAndRotatedPlacement) {
    auto o = worldObject({-10, -10, -10}, {10, 10, 10}, 0, 0, 32767);
    // With no lights in the grid it returns false.
    EXPECT_FALSE(lightWorldObject(o.data()));
    light({10, 0, 0}, 100);
    clearCommands();
    EXPECT_TRUE(lightWorldObject(o.data()));
    auto r = registers();
    // c = 0, s = 1: (s y, -s x) x 4
    EXPECT_FLOAT_EQ(r.at(3)[0], 0.0f);
    EXPECT_FLOAT_EQ(r.at(5)[0], -40.0f);
    clearCommands();
    // Zeroes the light registers and sets register 111 to the given level in x, y and z, with 0.5
    // in w.
    clearWorldLights(0.3f);
    r = registers();
    EXPECT_EQ(r.at(20), (Register{}));
    EXPECT_EQ(r.at(111), (Register{0.3f, 0.3f, 0.3f, 0.5f}));
}

} // namespace
