// Glass tubes and water spouts: their rows, the tube's light by lump, its bubbles, its draw
// without depth writes and its saved record under its row; the spout's particles, spray
// ticks and ripples.
#include "prop_fixture.h"

#include "objects/object_factory.h"
#include "objects/object_tasks.h"
#include "props/water_props.h"
#include "props/world_part.h"
#include "render/emitter_defs.h"
#include "render/light_grid.h"
#include "render/model_draw.h"
#include "render/scene_light.h"
#include "render/water.h"
#include "tests/render/drawn_model.h"
#include "tests/support/level_prop_lumps.h"
#include "tests/support/testing/particle_store.h"

#include <cstring>

using namespace testsupport;

namespace {

class WaterPropTest : public PropTest {
  protected:
    // Writes the blue entries as btube.lmp and the green entries as gtube.lmp, the two lumps the
    // tube rows load.
    void SetUp() override {
        PropTest::SetUp();
        sceneLight.lightSet = 0;
        gameTick = 0;
        for (const char* colour : {"blue", "green"}) {
            LumpBuilder b;
            addGlassTubeEntries(b, colour);
            writeLump(std::string(colour) == "green" ? "gtube.lmp" : "btube.lmp", b);
        }
    }
    // Builds the object through the level class table, with no parameters.
    GameObject* make(const char* name, const Vec3& at = Vec3{100, 100, 0}, int16_t heading = 0) {
        return levelObjectClasses().find(name)(at, heading, nullptr);
    }
};

// Each tube takes the next slow bucket, wrapping at kSlowBuckets. Its 240-unit light is the first
// one gathered at its own position, and deleting the tube takes the light out of the grid.
TEST_F(WaterPropTest, TubesLightBlueOrGreenAndWaitInASlowBucket) {
    const struct {
        const char* row;
        int16_t colour[3];
    } rows[] = {{"BTube", {100, 100, 200}}, {"GTube", {50, 125, 50}}};
    for (const auto& r : rows) {
        const int32_t cursor = slowBucketCursor;
        auto* tube = dynamic_cast<WaterTank*>(make(r.row, Vec3{100, 100, 0}, 8192));
        ASSERT_NE(tube, nullptr) << r.row;
        EXPECT_STREQ(tube->className(), r.row) << "written under its row";
        EXPECT_EQ(tube->flags, 0u);
        EXPECT_EQ(tube->radius, 18.0f);
        EXPECT_EQ(tube->height, 11.0f);
        EXPECT_EQ(tube->drawRadius, 25);
        EXPECT_EQ(tube->drawHeight, 11);
        EXPECT_EQ(tube->heading, 8192);
        EXPECT_TRUE(isScheduled(tube));
        EXPECT_EQ(slowBucketCursor, (cursor + 1) % kSlowBuckets) << "the next slow bucket";
        for (int i = 0; i < 3; ++i) EXPECT_EQ(tube->light.colour[i], r.colour[i]) << r.row;
        EXPECT_EQ(tube->light.radius, 240.0f);
        EXPECT_EQ(tube->light.position.z, 5.0f);
        PointLight* out[kMaxGatheredLights + 1];
        gatherLightsAt(tube->light.position, out);
        EXPECT_EQ(out[0], &tube->light);
        delete tube;
    }
    EXPECT_EQ(lightsInGrid, 0);
    // Any lump other than the green one lights blue.
    const Vec3 at{0, 0, 0};
    // Any lump other than the green one gives blue (colour[2] 200), and the tube is written as
    // "BTube".
    auto* other = createPooledObject<WaterTank>(&at, int16_t(0), "odd.lmp", "a.vif", "a.tex");
    EXPECT_EQ(other->light.colour[2], 200);
    EXPECT_STREQ(other->className(), "BTube");
}

// Each update raises one bubble, so five updates leave 5 live. Each bubble starts within 28 units
// in x and between z 0 and 66, rising at 256. The tube is active near the view and inactive 900
// units away.
TEST_F(WaterPropTest, ATubeRaisesOneBubbleAnUpdateAndActivatesNearTheView) {
    auto* tube = static_cast<WaterTank*>(make("GTube"));
    viewFocusPoint = Vec3{100, 100, 0};
    for (int i = 1; i <= 5; ++i) {
        tube->update();
        EXPECT_EQ(waterTankEmitter.liveCount, i);
    }
    EXPECT_EQ(tube->activeState, 1);
    for (const ParticleRecord& r : liveRecordsOf(waterTankEmitter)) {
        EXPECT_LE(std::abs(r.x - 100), 28);
        EXPECT_GE(r.z, 0);
        EXPECT_LE(r.z, 66);
        EXPECT_EQ(r.vz, 256);
    }
    viewFocusPoint = Vec3{1000, 1000, 0};
    tube->update();
    EXPECT_EQ(tube->activeState, 0);
}

// Drawing the tube turns depth writes off and then resets modelDrawFlags to 0. A model drawn next
// with flags 0 sends no depth-write-off state.
TEST_F(WaterPropTest, ATubeDrawsWithoutDepthWritesForItsDrawOnly) {
    auto* tube = static_cast<WaterTank*>(make("BTube"));
    ASSERT_NE(tube->model, nullptr);
    drawLog->clear();
    tube->draw();
    EXPECT_EQ(drawLog->skinnedDraws(), 1);
    EXPECT_EQ(modelDrawFlags, 0) << "the flags are reset after its draw";
    bool depthOff = false;
    for (const auto& s : drawLog->renderStates()) depthOff |= s.first == kRsDepthWrite && s.second == 0;
    EXPECT_TRUE(depthOff) << "depth writes off for the tube";
    // The next model drawn writes depth again.
    auto* other = static_cast<WaterTank*>(make("GTube"));
    drawLog->clear();
    modelDrawFlags = 0;
    drawModel(other->model, other->texture, &other->position, nullptr, nullptr, 0);
    bool offAgain = false;
    for (const auto& s : drawLog->renderStates()) offAgain |= s.first == kRsDepthWrite && s.second == 0;
    EXPECT_FALSE(offAgain);
}

TEST_F(WaterPropTest, ASpoutPoursTwoAndTwoSpraysOnEvenTicksAndRipplesEvery32nd) {
    // Water 0..400 square (z -50..50) with its patch; the spout stands four flow steps short
    // of the water's centre, so its ripple lands on the middle cell of the patch.
    addWater();
    // The patch is found through the data of world object 0, the water that addWater added.
    const WaterPatch* patch = waterPatchOf(world::follow(world::objectAt(currentWorld, 0) + WorldObjectRecord::Data));
    ASSERT_NE(patch, nullptr);
    // Heading 16384 gives a flow step of (0, 18.4). Standing at y = 200 − 4 × 18.4 = 126.4 puts
    // the spout four steps short of the water's centre at y 200.
    auto* spout = static_cast<WaterSpout*>(make("WaterSpout", Vec3{200, 200 - 4 * 18.4f, 100}, 16384));
    EXPECT_EQ(spout->flags, uint32_t(NotSolid | NotAlive));
    EXPECT_EQ(spout->drawRadius, 240);
    EXPECT_TRUE(isScheduled(spout));
    EXPECT_NEAR(spout->flowDirection[0], 0.0f, 1e-3f);
    EXPECT_NEAR(spout->flowDirection[1], 18.4f, 1e-3f);
    std::vector<int32_t> rippleTicks;
    for (gameTick = 0; gameTick < 70; ++gameTick) {
        const int splash = waterSpoutSplashEmitter()->liveCount, stream = waterSpoutStreamEmitter()->liveCount;
        const int spray = waterSpoutSprayEmitter()->liveCount;
        // A change in the total water velocity during this tick is how a ripple is detected.
        const int64_t before = waterVelocitySum();
        const int16_t centre = patch->grid.velocities[16 * kWaterGrid + 16];
        spout->draw();
        spout->update();
        EXPECT_EQ(waterSpoutSplashEmitter()->liveCount - splash, 2);
        EXPECT_EQ(waterSpoutStreamEmitter()->liveCount - stream, 2);
        // Every tick adds two splash and two stream particles, and even ticks add one spray
        // particle.
        EXPECT_EQ(waterSpoutSprayEmitter()->liveCount - spray, (gameTick & 1) == 0 ? 1 : 0);
        if (waterVelocitySum() != before) {
            rippleTicks.push_back(gameTick);
            // The push's full amount at its centre (within 1: the cell scale is not exact).
            EXPECT_NEAR(patch->grid.velocities[16 * kWaterGrid + 16] - centre, 1043, 1) << gameTick;
            // A radius of 24 reaches about two cells (396 / 32 units each) and no farther.
            EXPECT_NE(patch->grid.velocities[16 * kWaterGrid + 17], 0);
            EXPECT_EQ(patch->grid.velocities[16 * kWaterGrid + 19], 0);
        }
    }
    // Over ticks 0..69, ripples land only at multiples of 32.
    EXPECT_EQ(rippleTicks, (std::vector<int32_t>{0, 32, 64}));
    // Every live splash particle sits at z 44.
    for (const ParticleRecord& r : liveRecordsOf(*waterSpoutSplashEmitter())) EXPECT_EQ(r.z, 44);
}

} // namespace
