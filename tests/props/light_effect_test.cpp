// LightEffect: the ramp of colour and radius frame by frame, truncated toward zero, its length
// in frames, its light in and out of the grid, and area damage passing it by.
#include "prop_fixture.h"

#include "objects/area_queries.h"
#include "props/light_effect.h"
#include "render/light_grid.h"
#include "tests/support/fake_world.h"

using namespace testsupport;

namespace {

// Checks on LightEffect objects made at (10, 20, 30) with a start and end colour, a start and end
// radius and a life in seconds.
class LightEffectTest : public PropTest {
protected:
    // Compares addresses only, never touching the object, so it can test a pointer whose object
    // may already be deleted.
    bool alive(GameObject* o) {
        for (GameObject* x : objectsOf())
            if (x == o) return true;
        return false;
    }
    LightEffect* light(float seconds, const float start[4], const float end[4], float r0 = 200.0f,
                       float r1 = 100.0f) {
        const Vec3 at{10, 20, 30};
        return createPooledObject<LightEffect>(&at, start[0], start[1], start[2], start[3], end[0],
                                               end[1], end[2], end[3], r0, r1, 0.0f, seconds);
    }
};

// A negative fourth channel shows how stepped values truncate toward zero.
const float kWarm[4] = {255, 155, 0, -32};
const float kBlack[4] = {0, 0, 0, 0};

TEST_F(LightEffectTest, ItLightsTheStartAtOnceAndIsAnInvisibleEveryFrameObject) {
    const int32_t before = lightsInGrid;
    LightEffect* e = light(1.0f, kWarm, kBlack);
    EXPECT_EQ(lightsInGrid, before + 1);
    EXPECT_EQ(e->flags & 0x3u, 0x3u);
    EXPECT_EQ(e->light.colour[0], 255);
    EXPECT_EQ(e->light.baseColour[3], -32);
    EXPECT_EQ(e->light.radius, 200.0f);
    EXPECT_EQ(e->light.boxRadius, 200.0f);
    // Start radius 200 gives 1 / (200 * 200), that is 1 / 40000.
    EXPECT_FLOAT_EQ(e->light.inverseRadius2, 1.0f / 40000.0f);
    EXPECT_EQ(e->light.position.y, 20.0f);
    // One second from tick 0 at 60 frames a second ends at tick 60.
    EXPECT_EQ(e->endTick, 60);
    EXPECT_TRUE(isScheduled(e));
}

TEST_F(LightEffectTest, TheFirstUpdateAlreadyShowsOneStep) {
    LightEffect* e = light(1.0f, kWarm, kBlack);
    runFrames(1);
    // One step of sixty: 255 - 4.25 = 250.75, truncated to 250.
    EXPECT_EQ(e->light.colour[0], int16_t(255.0f - 255.0f / 60.0f));
    EXPECT_EQ(e->light.colour[1], int16_t(155.0f - 155.0f / 60.0f));
    EXPECT_EQ(e->light.colour[3], int16_t(-32.0f + 32.0f / 60.0f)) << "toward zero: -31";
    // The radius steps by (200 - 100) / 60, so about 198.33 after one update.
    EXPECT_FLOAT_EQ(e->light.radius, 200.0f - 100.0f / 60.0f);
    EXPECT_FLOAT_EQ(e->light.boxInverseRadius2, 1.0f / (e->radius * e->radius));
}

TEST_F(LightEffectTest, AFadeToZeroEndsOnZero) {
    // The clock held: the object steps its colour every update without reaching its end.
    const float odd[4] = {251, 97, -13, -32};
    LightEffect* e = light(0.5f, odd, kBlack);
    // Thirty steps make half a second at 60 frames, so the thirtieth must land exactly on zero for
    // every channel, the odd and negative ones included.
    for (int i = 0; i < 30; ++i) e->update();
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(e->light.colour[c], 0) << c;
        EXPECT_EQ(e->light.baseColour[c], 0) << c;
    }
    EXPECT_TRUE(alive(e));
}

TEST_F(LightEffectTest, ItLastsItsDurationInFrames) {
    // Zero, negative and tiny durations all last one frame, 0.01 s being 0.6 of a frame; the huge
    // one is capped at 5184000 frames.
    const struct {
        float seconds;
        int frames;
    } cases[] = {{0.0f, 1}, {-2.0f, 1}, {0.01f, 1}, {0.5f, 30}, {1.0f, 60}, {1e30f, 5184000}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.seconds);
        gameTick = 100;
        LightEffect* e = light(k.seconds, kWarm, kBlack);
        EXPECT_EQ(e->endTick, 100 + k.frames);
        // Long effects are only checked for endTick and then deleted directly rather than run out.
        if (k.frames > 60) {
            delete e;
            continue;
        }
        // Updated in the frame it was made and each frame after: the update at the end
        // tick deletes it.
        for (int i = 0; i < k.frames; ++i) {
            runFrames(1);
            ASSERT_TRUE(alive(e)) << i;
        }
        runFrames(1);
        EXPECT_FALSE(alive(e));
    }
}

TEST_F(LightEffectTest, DeletionTakesTheLightOutOfTheGrid) {
    const int32_t before = lightsInGrid;
    LightEffect* e = light(0.0f, kWarm, kBlack);
    EXPECT_EQ(lightsInGrid, before + 1);
    // A zero-second effect is gone after two frames, and its light with it.
    runFrames(2);
    EXPECT_FALSE(alive(e));
    EXPECT_EQ(lightsInGrid, before);
    LightEffect* f = light(5.0f, kWarm, kBlack);
    // Deleting an effect before its end also takes its light out.
    delete f;
    EXPECT_EQ(lightsInGrid, before);
}

TEST_F(LightEffectTest, AreaDamageLeavesItUntouched) {
    FakeWorld world;
    world.addFloor(0);
    LightEffect* e = light(1.0f, kWarm, kBlack);
    runFrames(1);
    const int16_t red = e->light.colour[0];
    const float radius = e->light.radius;
    const Vec3 centre{10, 20, 30};
    // The blast is centred on the effect itself, so the fake world records the hit, yet colour,
    // radius and grid link stay as they were.
    applyAreaDamage(nullptr, &centre, 50, 10.0f, 100.0f, 0x20);
    ASSERT_EQ(world.hits.size(), 1u) << "the blast reaches it";
    EXPECT_EQ(world.hits[0].target, e);
    EXPECT_TRUE(alive(e));
    EXPECT_EQ(e->light.colour[0], red);
    EXPECT_EQ(e->light.radius, radius);
    EXPECT_NE(e->light.gridLink, nullptr);
}

} // namespace
