// Props: part boxes, creation flags, bounces, rest, sinking, and the particle ember.
#include "prop_fixture.h"

#include "props/prop.h"
#include "render/emitter_defs.h"
#include "render/scene_light.h"

#include <cmath>

using namespace testsupport;

namespace {

// Three parts: boxes z -4..4, 0..12 and -20..-10 (x and y -4..4), strips of 3, 4 and 5
// indices.
std::vector<uint8_t> threePartModel() {
    // Five blank vertices serve all three strips. The strip sizes of 3, 4 and 5 let a draw log
    // tell the parts apart.
    VifBuilder b;
    b.part({{-4, -4, -4}, {4, 4, 4}, 0}).part({{-4, -4, 0}, {4, 4, 12}, 1});
    b.part({{-4, -4, -20}, {4, 4, -10}, 2});
    for (int i = 0; i < 5; ++i) b.vertex(VifVertex{});
    b.strip(0, 0, {0, 1, 2}).strip(1, 0, {0, 1, 2, 3}).strip(2, 0, {0, 1, 2, 3, 4});
    return b.build();
}

class PropMotionTest : public PropTest {
protected:
    void SetUp() override {
        PropTest::SetUp();
        writeModels({{"rock.vif", threePartModel()}});
    }
    // Every prop uses rock.vif from props.lmp. The mask picks which part boxes make up its box.
    Prop* throwProp(const Vec3& at, uint64_t mask, int32_t creation) {
        return createPooledObject<Prop>(&at, "props.lmp", "rock.vif", "rock.tex", mask, creation);
    }
};

// Centre z is the midpoint of the union of the selected boxes, and half-height is half its span.
// For example, mask 0x2 gives 0..12, so centre 6 and half-height 6. Bit 0x8 has no part, so it
// gives 0 and 0.
TEST_F(PropMotionTest, PartMasksOnlyReachTheModelsParts) {
    struct Case {
        uint64_t mask;
        float centreZ, halfHeight;
    } cases[] = {
        {~uint64_t(0), -4, 16},  // all ones: three records, -20..12
        {0x1, 0, 4},
        {0x2, 6, 6},
        {0x4, -15, 5},           // (-20 + -10) >> 1
        {0x8, 0, 0},             // selects no part: centre 0, no lift
        {0, 0, 0},
    };
    for (const Case& c : cases) {
        Prop* p = throwProp(v3(10, 10, 0), c.mask, PropCreate::AtRest);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->boxCentre.z, c.centreZ) << std::hex << c.mask;
        EXPECT_EQ(p->halfHeight, c.halfHeight) << std::hex << c.mask;
        delete p;
    }
}

// With mask 0 the half-height is 0, so the prop falling from 40 settles with its position exactly
// on the floor at 10.
TEST_F(PropMotionTest, APropSelectingNoPartRestsOnItsFloor) {
    floor(0, 0, 160, 160, 10);
    ASSERT_TRUE(loadWorld());
    Prop* p = throwProp(v3(80, 80, 40), 0, 0);
    runFrames(200);
    EXPECT_EQ(p->position.z, 10.0f);
}

TEST_F(PropMotionTest, AShortOrMissingModelGivesNoBox) {
    // Two cube parts cut to 200 bytes.
    writeModels({{"rock.vif", VifBuilder().cubePart(-8, 8).cubePart(0, 30).truncate(200).build()}});
    Prop* p = throwProp(v3(10, 10, 0), ~uint64_t(0), PropCreate::AtRest);
    // The first record (180 + 16 .. 206) is cut: nothing is read past the entry.
    EXPECT_EQ(p->halfHeight, 0.0f);
    // A missing model leaves the model null and no box.
    Prop* none = createPooledObject<Prop>(&p->position, "props.lmp", "none.vif", "none.tex",
                                          ~uint64_t(0), PropCreate::AtRest);
    EXPECT_EQ(none->model, nullptr);
    EXPECT_EQ(none->halfHeight, 0.0f);
}

// Part 0x2 has box centre z of 6, so Centred moves the creation point up from 50 to 56.
TEST_F(PropMotionTest, CentredCreationMovesByTheBoxCentre) {
    Prop* p = throwProp(v3(10, 10, 50), 0x2, PropCreate::Centred | PropCreate::AtRest);
    EXPECT_EQ(p->position.z, 56.0f);
}

TEST_F(PropMotionTest, LandingBouncesWithFourTenthsOrStops) {
    floor(0, 0, 160, 160, 0);
    ASSERT_TRUE(loadWorld());
    struct Case {
        float before, after;
    } cases[] = {{-73.0f, 40.0f}, {26.95f, 0.0f}};
    for (const Case& c : cases) {
        Prop* p = throwProp(v3(80, 80, 0), 0, 0);
        p->verticalSpeed = c.before;
        p->velocityX = 10;
        p->update();
        EXPECT_NEAR(p->verticalSpeed, c.after, 1e-4f) << c.before;
        EXPECT_EQ(p->position.z, 0.0f);
        // The landing takes 2% of the horizontal speed: 10 becomes 9.8.
        EXPECT_NEAR(p->velocityX, 9.8f, 1e-5f);
        delete p;
    }
}

TEST_F(PropMotionTest, AWallBounceKeepsAboutHalfTheSpeedIntoIt) {
    WorldTile t = flatTile(0, 0, 160, 160, 0);
    // Column 20 of the tile's samples sits at x = 80, per the comment. HoldsWalls makes those
    // samples act as a wall.
    for (int r = 0; r < t.rows; ++r) t.at(20, r) = heightSample(0, 1); // x = 80
    t.flags = FloorTile::HoldsWalls;
    world.addTile(t);
    ASSERT_TRUE(loadWorld());
    Prop* p = throwProp(v3(60, 40, 0), 0, 0);
    p->velocityX = 600;
    // The loop stops at the first update whose speed has turned negative, or after four updates.
    for (int i = 0; i < 4 && p->velocityX > 0; ++i) p->update();
    ASSERT_LT(p->velocityX, 0.0f);
    // 600 into the wall comes back as about 300 (less the landing friction).
    EXPECT_NEAR(p->velocityX, -300.0f, 12.0f);
    EXPECT_NEAR(p->velocityY, 0.0f, 1e-3f);
    // The prop must end left of the wall at 80 by at least its 4-unit radius, within 0.1.
    EXPECT_LT(p->position.x, 80.0f - 4.0f + 0.1f);
}

// An 8-unit step is climbed, ending on top at z = 8. A 30-unit step turns the prop back with
// negative speed, still on the low floor.
TEST_F(PropMotionTest, LowStepsAreClimbedHighStepsStopTheProp) {
    struct Case {
        int step;
        bool onTop;
    } cases[] = {{8, true}, {30, false}};
    for (const Case& c : cases) {
        // The world is rebuilt per case, so the second case's step does not sit on top of the
        // first's.
        world = WorldBuilder();
        floor(0, 0, 200, 200, 0);
        floor(100, 0, 200, 200, c.step); // a raised half from x = 100
        ASSERT_TRUE(loadWorld());
        Prop* p = throwProp(v3(80, 50, 0), 0, 0);
        p->velocityX = 90; // about 80 units in 60 updates: stays on the floors
        for (int i = 0; i < 60; ++i) p->update();
        if (c.onTop) {
            EXPECT_GT(p->position.x, 100.0f) << c.step;
            EXPECT_EQ(p->position.z, float(c.step)) << c.step;
        } else {
            EXPECT_LT(p->position.x, 100.0f) << c.step;
            EXPECT_EQ(p->position.z, 0.0f) << c.step;
            EXPECT_LT(p->velocityX, 0.0f) << c.step; // bounced off the step's face
        }
        delete p;
    }
}

TEST_F(PropMotionTest, AtRestCreationNeverMovesUnlessItStaysScheduled) {
    floor(0, 0, 160, 160, 0);
    ASSERT_TRUE(loadWorld());
    // An AtRest prop is unscheduled and does not move. Adding StayScheduled keeps it scheduled and
    // marks it NotSaved.
    Prop* still = throwProp(v3(40, 40, 30), 0, PropCreate::AtRest | PropCreate::Burst);
    EXPECT_FALSE(isScheduled(still));
    Prop* kept = throwProp(v3(80, 80, 30), 0, PropCreate::AtRest | PropCreate::StayScheduled);
    EXPECT_TRUE(isScheduled(kept));
    EXPECT_NE(kept->flags & NotSaved, 0u);
    runFrames(60);
    EXPECT_EQ(still->position.z, 30.0f);
    EXPECT_EQ(kept->position.z, 30.0f);
    runFrames(1); // countdown -61: sinking starts
    // The first sinking update lowers it by 0.1.
    EXPECT_NEAR(kept->position.z, 29.9f, 1e-4f);
    EXPECT_EQ(still->position.z, 30.0f);
}

// A scheduled prop comes to rest after 180 updates and stays put to update 240. It sinks 0.1 per
// update from 241, keeping the transform in step. It is gone from the always list at update 421.
TEST_F(PropMotionTest, AScheduledPropRestsSinksAndGoes) {
    floor(0, 0, 160, 160, 0);
    ASSERT_TRUE(loadWorld());
    Prop* p = throwProp(v3(80, 80, 0), 0, PropCreate::StayScheduled);
    runFrames(179);
    EXPECT_EQ(p->propFlags & PropFlag::AtRest, 0);
    runFrames(1);
    EXPECT_NE(p->propFlags & PropFlag::AtRest, 0);
    EXPECT_TRUE(isScheduled(p));
    runFrames(60); // update 240
    EXPECT_EQ(p->position.z, 0.0f);
    runFrames(1); // 241
    EXPECT_NEAR(p->position.z, -0.1f, 1e-5f);
    EXPECT_NEAR(p->transform.m[3][2], -0.1f, 1e-5f);
    runFrames(179); // 420
    EXPECT_EQ(listObjects(alwaysList).size(), 1u);
    runFrames(1); // 421
    EXPECT_TRUE(listObjects(alwaysList).empty());
}

// Once a plain prop rests it leaves the schedule with its countdown at 0, its 0xA05 flag bits set
// and radius 4.
TEST_F(PropMotionTest, APlainPropStopsBeingUpdatedWhenItRests) {
    floor(0, 0, 160, 160, 0);
    ASSERT_TRUE(loadWorld());
    Prop* p = throwProp(v3(80, 80, 0), 0, PropCreate::Spin);
    // Spin creation sets a spin of 2000.
    EXPECT_EQ(p->spin, 2000);
    runFrames(180);
    EXPECT_NE(p->propFlags & PropFlag::AtRest, 0);
    EXPECT_FALSE(isScheduled(p));
    EXPECT_EQ(p->restCountdown, 0);
    EXPECT_EQ(p->flags & 0xA05u, 0xA05u);
    EXPECT_EQ(p->radius, 4.0f);
}

TEST_F(PropMotionTest, LaterVelocityFlagsOverwriteEarlierOnes) {
    for (int i = 0; i < 20; ++i) {
        // All four velocity flags are given together. Vertical speed must fall in 260..320 and
        // horizontal speed stay within 162, over 20 random throws.
        Prop* p = throwProp(v3(80, 80, 0), 0, PropCreate::Scatter | PropCreate::Burst |
                                                  PropCreate::Hop | PropCreate::Leap);
        EXPECT_GE(p->verticalSpeed, 260.0f);
        EXPECT_LT(p->verticalSpeed, 320.0f);
        EXPECT_LE(std::fabs(p->velocityX), 162.0f);
        delete p;
    }
    // The same seed gives the same throw.
    gameSeed = 99;
    Prop* a = throwProp(v3(0, 0, 0), 0, PropCreate::Toss);
    gameSeed = 99;
    Prop* b = throwProp(v3(0, 0, 0), 0, PropCreate::Toss);
    // Both throws start from seed 99, so their speed and heading must be equal.
    EXPECT_EQ(a->velocityX, b->velocityX);
    EXPECT_EQ(a->heading, b->heading);
}

// This constructor takes a matrix. It adds AtRest to the given flags, copies the transform, and
// leaves a plain prop unscheduled, saved and not counted as transient.
TEST_F(PropMotionTest, TheRestingConstructorKeepsItsTransformAndFlags) {
    const Matrix43 m = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {5, 6, 7}}};
    const Vec3 at = v3(5, 6, 7);
    Prop* plain = createPooledObject<Prop>(&at, "props.lmp", "rock.vif", "rock.tex", uint64_t(1),
                                           int16_t(PropFlag::WoodLanding), &m);
    EXPECT_EQ(plain->propFlags, PropFlag::WoodLanding | PropFlag::AtRest);
    EXPECT_EQ(plain->transform.m[0][1], 1.0f);
    EXPECT_EQ(plain->transform.m[3][2], 7.0f);
    EXPECT_FALSE(isScheduled(plain));
    EXPECT_EQ(plain->flags & NotSaved, 0u);
    EXPECT_EQ(transientPropCount, 0);
    EXPECT_NE(plain->model, nullptr);

    // KeepScheduled keeps the prop scheduled and marks it NotSaved. Transient raises the count
    // from 0 to 1.
    Prop* kept = createPooledObject<Prop>(&at, "props.lmp", "rock.vif", "rock.tex", uint64_t(1),
                                          int16_t(PropFlag::KeepScheduled | PropFlag::Transient), &m);
    EXPECT_TRUE(isScheduled(kept));
    EXPECT_NE(kept->flags & NotSaved, 0u);
    EXPECT_EQ(transientPropCount, 1);

    // Built from a heading alone: at rest, with that heading, and the position as its translation.
    Prop* bare = createPooledObject<Prop>(&at, int16_t(0x4000));
    EXPECT_EQ(bare->propFlags, PropFlag::AtRest);
    EXPECT_EQ(bare->heading, 0x4000);
    // Heading 0x4000: row 0 = (cos(0x8000), cos(0x4000)) = (-1, 0).
    EXPECT_NEAR(bare->transform.m[0][0], -1.0f, 1e-4f);
    EXPECT_NEAR(bare->transform.m[0][1], 0.0f, 1e-4f);
    EXPECT_EQ(bare->transform.m[3][0], 5.0f);
}

// gameTick 100 with the last prompt at 98 counts as offered. The draw sees the raised colour 132,
// and directional[3] is then restored to the lit value of 100.
TEST_F(PropMotionTest, AnOfferedPropDrawsHighlightedForTwoTicks) {
    Prop* p = throwProp(v3(10, 10, 0), 1, PropCreate::AtRest);
    sceneLight.litDirectional[3] = 100;
    sceneLight.directional[3] = 7;
    gameTick = 100;
    p->lastPromptTick = 98;
    // The draw sees the raised colour; afterwards the scene light is back to its lit colours.
    drawLog->clear();
    p->draw();
    EXPECT_EQ(sceneLight.directional[3], 100);
    // Only part 0 (its mask): one strip of its 3 indices; the draw saw the raised colour.
    EXPECT_EQ(drawLog->strips(), (std::vector<std::pair<uint32_t, uint64_t>>{{3u, 0u}}));
    EXPECT_FLOAT_EQ(drawLog->registersAt(0).at(7)[3], 132.0f);
    sceneLight.directional[3] = 7;
    // A prompt at 97 is three ticks back, too old, so the draw leaves directional[3] at 7.
    p->lastPromptTick = 97;
    p->draw();
    EXPECT_EQ(sceneLight.directional[3], 7); // not offered lately: untouched
}

// The ember is hidden, has radius 12 and is scheduled. It emits one flame and one ember particle
// each update, for 171 updates, then leaves the always list.
TEST_F(PropMotionTest, AnEmberTrailsParticlesFor171Updates) {
    floor(0, 0, 160, 160, 0);
    ASSERT_TRUE(loadWorld());
    const Vec3 at = v3(80, 80, 20);
    ParticleProp* ember = createPooledObject<ParticleProp>(&at);
    ASSERT_NE(ember, nullptr);
    EXPECT_NE(ember->flags & Hidden, 0u);
    EXPECT_EQ(ember->radius, 12.0f);
    EXPECT_TRUE(isScheduled(ember));
    runFrames(170);
    EXPECT_EQ(listObjects(alwaysList).size(), 1u);
    // No particle retires here (the particle clock stands still), so the live counts are the
    // particles emitted: one flame and one ember per update.
    EXPECT_EQ(particlePropFlameEmitter.liveCount, 170);
    EXPECT_EQ(arrowEmberEmitter.liveCount, 170);
    runFrames(1);
    EXPECT_TRUE(listObjects(alwaysList).empty());
    EXPECT_EQ(particlePropFlameEmitter.liveCount, 171);
    EXPECT_EQ(arrowEmberEmitter.liveCount, 171);
}

} // namespace
