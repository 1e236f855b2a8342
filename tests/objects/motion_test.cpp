// slideMove and the plain movement step on builder worlds of floors and walls.
#include "object_fixture.h"

#include "objects/object_motion.h"
#include "tests/support/fake_world.h"

namespace {

class MotionTest : public ObjectTest {
protected:
    testsupport::FakeWorld world;
};

TEST_F(MotionTest, SlideMoveSlidesAlongAWall) {
    world.addWall({-1, 0, 100}); // wall samples from x = 100 on, every 4 units in y
    // Touches the sample (100, 40) half way, then slides on until the next one, 4 further.
    Vec3 pos = v3(86, 36);
    Vec3 move = v3(8, 8, 0);
    Vec3 normal = v3(9, 9, 9);
    EXPECT_TRUE(slideMove(&pos, &move, 10, 1, &normal));
    EXPECT_NEAR(pos.x, 90.0f, 0.01f);
    EXPECT_NEAR(pos.y, 44.0f, 0.01f);
    EXPECT_NEAR(move.x, -0.001f, 1e-5f); // the part into the wall is gone, plus 0.001
    EXPECT_EQ(move.y, 8.0f);
    EXPECT_NEAR(normal.x, -1.0f, 1e-5f); // from the last contact, (100, 44)
    EXPECT_NEAR(normal.y, 0.0f, 1e-3f);
    // slideMove asks nothing but wall sweeps, each taking one visit stamp.
    EXPECT_EQ(world.stampsTaken(), 2u);
    // A free move makes one sweep and meets nothing.
    world.resetStamps();
    Vec3 free = v3(-30, 20, 0);
    EXPECT_FALSE(slideMove(&pos, &free, 10, 1, nullptr));
    EXPECT_EQ(world.stampsTaken(), 1u);
}

TEST_F(MotionTest, SlideMoveStopsAfterElevenSweepsInACorner) {
    world.addWall({-1, 0, 100});
    world.addWall({0, -1, 100});
    world.addWall({0.7071f, -0.7071f, 20}); // a third wall closing the corner
    Vec3 pos = v3(50, 50, 0);
    Vec3 move = v3(500, 500, 0);
    EXPECT_TRUE(slideMove(&pos, &move, 10, 1, nullptr));
    EXPECT_LE(world.stampsTaken(), 11u);
    EXPECT_LE(pos.x, 90.01f);
    EXPECT_LE(pos.y, 90.01f);
}

TEST_F(MotionTest, ZeroVelocityNeitherSlidesNorRelinksButFallsAndLands) {
    world.addFloor(0);
    LoggedObject* mover = make(v3(0, 0, 0.1f), "mover");
    LoggedObject* neighbour = make(v3(10, 60, 0), "neighbour"); // same cell, apart
    ListHead* cell = &actorGrid[gridCellOf(mover->position)];
    const std::vector<GameObject*> before = listObjects(*cell);
    Vec3 velocity = v3(0, 0, 0);
    world.resetStamps();
    const int result = moveObject(mover, &velocity);
    EXPECT_EQ(world.stampsTaken(), 1u); // the floor query, no sweep
    EXPECT_EQ(listObjects(*cell), before);
    EXPECT_EQ(result, MoveLanded);
    EXPECT_EQ(mover->position.z, 0.0f);
    EXPECT_EQ(mover->verticalSpeed, 0.0f);
    // In the air it falls by the speed of this frame and does not land.
    mover->position.z = 50;
    EXPECT_EQ(moveObject(mover, &velocity), 0);
    EXPECT_EQ(mover->verticalSpeed, -9.0f);
    EXPECT_FLOAT_EQ(mover->position.z, 50.0f - 9.0f / 60.0f);
    EXPECT_TRUE(neighbour->touched.empty());
}

TEST_F(MotionTest, VelocityBecomesTheFrameStepAndMovesTheObject) {
    world.addFloor(0);
    world.addWall({-1, 0, 100});
    LoggedObject* mover = make(v3(0, 0, 0));
    Vec3 velocity = v3(6000, 0, 0); // 100 units this frame
    const int result = moveObject(mover, &velocity);
    EXPECT_EQ(velocity.x, 100.0f);
    EXPECT_EQ(result, MoveHitWorld | MoveLanded);
    EXPECT_NEAR(mover->position.x, 76.0f, 0.01f); // stopped by the wall at radius 24
    // A move into the next cell relinks.
    mover->position = v3(100, 0, 0);
    Vec3 v2 = v3(-3000, 0, 0);
    world.clearWalls();
    moveObject(mover, &v2);
    EXPECT_EQ(listObjects(actorGrid[gridCellOf(v3(50, 0))]), std::vector<GameObject*>{mover});
}

TEST_F(MotionTest, OverlappingObjectsArePushedApartAndTouchedBothWays) {
    world.addFloor(0);
    LoggedObject* mover = make(v3(0, 0, 0), "mover");
    LoggedObject* solid = make(v3(30, 0, 0), "solid");      // sum 48, dist 30
    LoggedObject* ghost = make(v3(-30, 0, 0), "ghost");
    ghost->flags |= NotSolid;                               // neither pushed nor touched
    LoggedObject* coin = make(v3(0, 30, 0), "coin");
    coin->flags |= PassThrough;                             // touched, not pushed
    Vec3 velocity = v3(0, 0, 0);
    const int result = moveObject(mover, &velocity);
    EXPECT_EQ(result, MovePushed | MoveLanded);
    EXPECT_NEAR(mover->position.x, -18.0f, 0.01f); // pushed to just touch the solid one
    EXPECT_NEAR(mover->position.y, 0.0f, 0.01f);
    EXPECT_EQ(solid->touched, std::vector<GameObject*>{mover});
    EXPECT_EQ(coin->touched, std::vector<GameObject*>{mover});
    EXPECT_TRUE(ghost->touched.empty());
    EXPECT_EQ(mover->touched.size(), 2u);
    EXPECT_EQ(solid->position.x, 30.0f); // the other object does not move
}

TEST_F(MotionTest, NotPushedOutMoverIsOnlyTouched) {
    world.addFloor(0);
    LoggedObject* mover = make(v3(0, 0, 0), "mover");
    mover->flags |= NotPushedOut;
    LoggedObject* solid = make(v3(30, 0, 0), "solid");
    Vec3 velocity = v3(0, 0, 0);
    EXPECT_EQ(moveObject(mover, &velocity), MoveLanded);
    EXPECT_EQ(mover->position.x, 0.0f);
    EXPECT_EQ(solid->touched, std::vector<GameObject*>{mover});
}

TEST_F(MotionTest, StackableTopsAreStoodOnWithinFiveUnits) {
    // Far below: ground above a mover's feet stops its pushes like a wall.
    world.addFloor(-100);
    LoggedObject* box = make(v3(0, 0, 0), "box");
    box->flags |= HasTop;
    box->height = 40;
    struct Case {
        float z;    // mover base before the step
        float endX; // after the step
        float endZ;
        int result;
        bool touched;
    } cases[] = {
        {40.0f, 10.0f, 40.0f, MoveLanded, false},           // at the top: stands on it
        {38.0f, 10.0f, 40.0f, MoveLanded, false},           // 2 below the top: steps up
        {35.0f, 48.0f, 34.85f, MovePushed, true},           // 5 below: pushed, touched
        {41.0f, 10.0f, 40.85f, 0, false},                   // above the top: skipped
        {-70.0f, 10.0f, -70.15f, 0, false},                 // its top 3 below the base
        {-68.0f, 48.0f, -68.15f, MovePushed, true},          // overlapping in height
    };
    for (const Case& c : cases) {
        LoggedObject* mover = make(v3(10, 0, c.z), "mover");
        box->touched.clear();
        Vec3 velocity = v3(0, 0, 0);
        EXPECT_EQ(moveObject(mover, &velocity), c.result) << c.z;
        EXPECT_NEAR(mover->position.x, c.endX, 0.01f) << c.z;
        EXPECT_NEAR(mover->position.z, c.endZ, 0.001f) << c.z;
        EXPECT_EQ(!box->touched.empty(), c.touched) << c.z;
        delete mover;
    }
    // A pass-through top is no floor.
    box->flags |= PassThrough;
    LoggedObject* mover = make(v3(10, 0, 38.0f), "mover");
    Vec3 velocity = v3(0, 0, 0);
    EXPECT_EQ(moveObject(mover, &velocity), 0);
    EXPECT_NEAR(mover->position.z, 37.85f, 0.001f);
    EXPECT_FALSE(box->touched.empty());
}

} // namespace
