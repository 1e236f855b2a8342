// The cut camera's tracks evaluated straight from an event list: Hermite segments, corners and
// cuts, the yaw across zero, look-at easing and the defaults.
#include "tests/story/story_fixture.h"

namespace {

class CutCamera : public StoryTest {
protected:
    // Runs after each test because cutPlayer outlives the fixture: its events, actors and actor
    // count are emptied so the next test starts with no keys and no look-at targets.
    void TearDown() override {
        cutPlayer.events.clear();
        cutPlayer.actors.reset();
        cutPlayer.actorCount = 0;
        StoryTest::TearDown();
    }
    // Appends one camera key. The meaning of a, b and c depends on the track: x, y and z for
    // position, the angle for yaw, the actor index for look-at. Events at the same time keep the
    // order they were added in.
    void key(float time, int16_t track, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
        cutPlayer.events.push_back(CutEvent{time, kCutCameraKey, track, a, b, c});
    }
    // The camera at t, with the events up to t run as the playback would have.
    void at(float t) {
        // Counts every event with time <= t, so a key exactly at t counts as already run. For
        // example, keys at 0, 4, 4 and 6 with t = 4.0167 give next = 3.
        int32_t next = 0;
        while (next < int32_t(cutPlayer.events.size()) && cutPlayer.events[size_t(next)].time <= t) ++next;
        cutPlayer.nextEvent = next;
        updateCutCamera(t);
    }
    float x(float t) {
        at(t);
        return cutPlayer.cameraPosition.x;
    }
};

TEST_F(CutCamera, CutKeyJumpsAndHoldsTheSegmentBefore) {
    // The segment from 0 to 4 ends in a cut. It is held at its first key, so x stays 0 right up to
    // 4 instead of moving toward 800.
    key(0.0f, kTrackPosition, 0, 0, 100);
    key(4.0f, kTrackPosition, 800, 0, 100);
    key(4.0f, kTrackCut);
    key(6.0f, kTrackPosition, 900, 0, 100);
    EXPECT_FLOAT_EQ(x(2.0f), 0.0f);
    EXPECT_FLOAT_EQ(x(3.99f), 0.0f);
    EXPECT_EQ(cutBlackFrames, 0);
    EXPECT_NEAR(x(4.0f + 1.0f / 60), 800.0f, 0.1f) << "jumped, the next segment just begun";
    EXPECT_EQ(cutBlackFrames, 4) << "within 0.04 s of the cut";
    cutBlackFrames = 0;
    at(4.0f + 2.0f / 60);
    EXPECT_EQ(cutBlackFrames, 0) << "a cut blacks out once";
}

TEST_F(CutCamera, LateFirstFrameAfterACutDoesNotBlackOut) {
    key(0.0f, kTrackPosition, 0, 0, 100);
    key(1.0f, kTrackPosition, 800, 0, 100);
    key(1.0f, kTrackCut);
    // 1.05 is 0.05 s past the cut, outside the 0.04 s window, so no black frames are counted.
    at(1.05f);
    EXPECT_EQ(cutBlackFrames, 0);
}

TEST_F(CutCamera, TangentsFromNeighboursAndCorners) {
    key(1.0f, kTrackPosition, 100);
    key(3.0f, kTrackPosition, 300);
    EXPECT_FLOAT_EQ(x(2.0f), 200.0f);
    // u = 0.25 gives 3u² - 2u³ = 0.15625, so x = 100 + 200 * 0.15625 = 131.25.
    EXPECT_FLOAT_EQ(x(1.5f), 131.25f) << "no neighbours: zero tangents, an eased move";
    cutPlayer.events.clear();
    key(0.0f, kTrackPosition, 0);
    key(1.0f, kTrackPosition, 100);
    key(3.0f, kTrackPosition, 300);
    key(4.0f, kTrackPosition, 400);
    // The keys lie on a straight line, and Hermite tangents taken from the neighbours reproduce
    // that line, so the value is linear.
    EXPECT_FLOAT_EQ(x(1.5f), 150.0f) << "tangents follow the neighbours scaled by the lengths";
    cutPlayer.events.clear();
    key(0.0f, kTrackPosition, 0);
    key(1.0f, kTrackPosition, 100);
    key(1.0f, kTrackCorner);
    key(3.0f, kTrackPosition, 300);
    key(4.0f, kTrackPosition, 400);
    // With zero tangent at 1 and the far tangent of 100 per second scaled by the segment length 2,
    // x = 131.25 + 200 * (0.25³ - 0.25²) = 131.25 - 9.375.
    EXPECT_FLOAT_EQ(x(1.5f), 121.875f) << "a corner: no tangent at its key";
}

TEST_F(CutCamera, YawTurnsForwardAcrossZero) {
    key(0.0f, kTrackYaw, 60000);
    key(1.0f, kTrackYaw, 1000);
    at(0.5f);
    // Going forward from 60000 to 1000 is 1000 - 60000 + 65536 = 6536. Halfway is 3268 past 60000,
    // which wraps below 65536.
    EXPECT_EQ(cutPlayer.cameraYaw, Angle16(60000 + 3268 - 65536));
    at(1.0f);
    EXPECT_EQ(cutPlayer.cameraYaw, 1000);
}

TEST_F(CutCamera, NoKeysGiveTheDefaultView) {
    cutPlayer.cameraPosition = Vec3{1, 2, 3};
    at(1.0f);
    EXPECT_EQ(uint16_t(cutPlayer.cameraYaw), 0xE000);
    EXPECT_EQ(cutPlayer.cameraPitch, 10000);
    EXPECT_FLOAT_EQ(cutPlayer.cameraPosition.x, 1.0f) << "the position stays";
}

// Actor 2 lies along +x and actor 5 along +y from the origin, so the eased turn runs from yaw
// 16384 down to 0.
TEST_F(CutCamera, LookAtEasesFromOneActorToAnother) {
    cutPlayer.actorCount = 6;
    cutPlayer.actors = std::make_unique<CutActor[]>(6);
    GameObject* two = make(Vec3{100, 0, -36});
    GameObject* five = make(Vec3{0, 100, -36});
    cutPlayer.actors[2].object.set(two);
    cutPlayer.actors[5].object.set(five);
    key(0.0f, kTrackPosition, 0, 0, 0);
    key(1.0f, kTrackLookAt, 2);
    key(2.0f, kTrackLookAt, 5);
    at(1.0f);
    EXPECT_EQ(cutPlayer.cameraYaw, 16384) << "facing actor 2 along +x";
    EXPECT_EQ(cutPlayer.cameraPitch, 0);
    at(1.25f);
    // Smoothstep of u = 0.25 is 0.15625, and 0.15625 * 16384 = 2560.
    EXPECT_EQ(cutPlayer.cameraYaw, 16384 - 2560) << "smoothstep 0.15625 of the turn";
    at(1.5f);
    EXPECT_EQ(cutPlayer.cameraYaw, 8192);
    at(3.0f);
    EXPECT_EQ(cutPlayer.cameraYaw, 0) << "keeps facing the last actor";
    // An actor without an object: the yaw and pitch tracks (here none) stand in.
    cutPlayer.actors[5].object.clear();
    at(3.0f);
    EXPECT_EQ(uint16_t(cutPlayer.cameraYaw), 0xE000);
}

TEST_F(CutCamera, ViewTakesTheCutCamera) {
    cutPlayer.cameraPosition = Vec3{10, 20, 30};
    cutPlayer.cameraYaw = 0x1000;
    cutPlayer.cameraPitch = 11000;
    // Copies the cut camera into the global view. The matrix must match what setCamera builds from
    // the same eye and angles, to within 1e-5.
    applyCutCameraView();
    EXPECT_FLOAT_EQ(cameraEye.x, 10.0f);
    EXPECT_EQ(cameraYaw, 0x1000);
    const Matrix43 byStory = cameraMatrix;
    setCamera(Vec3{10, 20, 30}, 0x1000, 11000, nullptr);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(byStory.m[i][j], cameraMatrix.m[i][j], 1e-5f);
}

} // namespace
