// The script camera commands: ownership, the far clip, the spline move and the talk shot.
#include "tests/story/story_fixture.h"

#include "../script/script_fixture.h"
#include "game/level_loader.h"
#include "objects/name_table.h"
#include "world/world_block.h"

#include <cmath>

namespace {

using ScriptCamera = StoryTest;

// The eye starts at x 0 and the spline ends at x 500. Rate 1000 reaches the end in one call and
// reports arrival again on later calls, rate 0 never moves on, and rate -1000 runs back to x 0 in
// one call.
TEST_F(ScriptCamera, SplineOfRate1000ArrivesAtOnceAndStays) {
    cameraEye = Vec3{0, 0, 100};
    setCamera(cameraEye, 0, 10000, nullptr);
    callCommand(nativeSetCameraSpline, nullptr, 500, 0, 100, 0, 0, 0, 100, 500, 0, 0);
    EXPECT_EQ(callCommand(nativeMoveCameraOnSpline, nullptr, 1000, 0), 1);
    EXPECT_FLOAT_EQ(cameraEye.x, 500.0f);
    EXPECT_EQ(callCommand(nativeMoveCameraOnSpline, nullptr, 1000, 0), 1) << "and again after";
    EXPECT_EQ(callCommand(nativeMoveCameraOnSpline, nullptr, 0, 0), 0) << "rate 0 never arrives";
    EXPECT_EQ(callCommand(nativeMoveCameraOnSpline, nullptr, -1000, 0), 1);
    EXPECT_FLOAT_EQ(cameraEye.x, 0.0f);
}

TEST_F(ScriptCamera, SplineRotationLooksAlongTheCurveAndKeepsItsSideWhenVertical) {
    setCamera(Vec3{0, 0, 0}, 0, 10000, nullptr);
    cameraEye = Vec3{0, 0, 0};
    // Straight along +x with tangents along +x: the view looks along +x.
    callCommand(nativeSetCameraSpline, nullptr, 100, 0, 0, 100, 0, 0, 0, 0, 0, 0);
    // Setting startTangent after the spline command replaces the start tangent it set, so the
    // direction at the start is exactly +x.
    scriptCameraMove.startTangent = Vec3{100, 0, 0};
    callCommand(nativeMoveCameraOnSpline, nullptr, 500, 0);
    const Matrix33 r = scriptCameraRotation;
    // Column 2 of the rotation is the view direction; for a move along +x it reads (1, 0, 0).
    EXPECT_NEAR(r.m[0][2], 1.0f, 1e-5f);
    EXPECT_NEAR(r.m[1][2], 0.0f, 1e-5f);
    // The side column is d x up: (0, -1, 0) for +x.
    EXPECT_NEAR(r.m[1][0], -1.0f, 1e-5f);

    // A move straight up: no side from the direction, the last one stays (no NaN).
    cameraEye = Vec3{0, 0, 0};
    // A spline straight up with tangent (0, 0, 100): the direction d is (0, 0, 1) and d x up is
    // the zero vector, which cannot be normalised into a side.
    callCommand(nativeSetCameraSpline, nullptr, 0, 0, 100, 0, 0, 100, 0, 0, 0, 0);
    scriptCameraMove.startTangent = Vec3{0, 0, 100};
    callCommand(nativeMoveCameraOnSpline, nullptr, 500, 0);
    for (const auto& row : scriptCameraRotation.m)
        for (float v : row) EXPECT_FALSE(std::isnan(v));
    EXPECT_NEAR(scriptCameraRotation.m[1][0], -1.0f, 1e-5f) << "the previous side vector is kept";
    // The view column now points straight up while the side column keeps the (0, -1, 0) of the +x
    // move.
    EXPECT_NEAR(scriptCameraRotation.m[2][2], 1.0f, 1e-5f);
}

// The talk shot targets guard at (1000, 0, 0), registered under "guard" so the script string who
// resolves to it; the name is unregistered before the script goes.
class TalkShot : public ScriptCamera {
protected:
    void SetUp() override {
        ScriptCamera::SetUp();
        script = std::make_unique<LoadedScript>("string who \"guard\"\nstring nobody \"nobody\"\npublic f\nPROC\nRETN\n");
        ASSERT_EQ(script->init(), 0);
        guard = make(Vec3{1000, 0, 0}, "guard");
        registerName("guard", guard);
    }
    void TearDown() override {
        unregisterName("guard", guard);
        script.reset();
        ScriptCamera::TearDown();
    }
    // Sets a talk shot whose end yaw differs from the start yaw by `turn`.
    void setShot(int32_t turn) {
        // With heading 0 the end yaw depends on angle alone.
        guard->heading = 0;
        // End yaw = -angle - heading - 0x4000; the start yaw is the view's.
        const int32_t angle = 0x2000;
        // -0x2000 - 0x4000 is -0x6000; through uint16_t that is 0xA000 and back through int16_t
        // -0x6000 again. The start yaw is end yaw minus turn, so turn 0 starts at the end yaw and
        // 0x8000 starts half a turn away.
        const int32_t endYaw = int16_t(uint16_t(-angle - 0x4000));
        setCamera(Vec3{0, 0, 300}, Angle16(uint16_t(endYaw - turn)), 10000, nullptr);
        callCommand(nativeSetTalkTarget, script->record(), address("who"), 11000, 100, 50, angle, 0);
    }
    int32_t address(const char* name) { return script->assembled().dataAddress(name); }
    // Counts calls, each asking to arrive over the given frames, until one reports arrival;
    // returns -1 if none does within limit.
    int callsToArrive(int32_t frames, int limit = 200) {
        for (int call = 1; call <= limit; ++call)
            if (callCommand(nativeMoveTalkTarget, nullptr, frames, 0, 0) == 1) return call;
        return -1;
    }
    std::unique_ptr<LoadedScript> script;
    LoggedObject* guard = nullptr;
};

// With equal yaws the shot arrives on its 30th call; half a turn between the yaws stretches it to
// 61 calls.
TEST_F(TalkShot, EqualYawsArriveOnCall30OppositeOn61) {
    setShot(0);
    EXPECT_EQ(callsToArrive(30), 30);
    setShot(0x8000);
    EXPECT_EQ(callsToArrive(30), 61);
}

TEST_F(TalkShot, ArrivesBesideTheObjectFacingIt) {
    setShot(0);
    callsToArrive(30);
    // a = heading + angle = 0x2000: 100 units along 45 degrees, 50 up.
    EXPECT_NEAR(cameraEye.x, 1000 + 100 * std::sqrt(0.5f), 0.01f);
    // 0x2000 is an eighth of the 0x10000 turn, 45 degrees, and 100 * sqrt(0.5) is about 70.71, so
    // the eye arrives near (1070.71, 70.71, 50).
    EXPECT_NEAR(cameraEye.y, 100 * std::sqrt(0.5f), 0.01f);
    EXPECT_NEAR(cameraEye.z, 50.0f, 0.01f);
}

TEST_F(TalkShot, ReturnStartsFromThePlayView) {
    setShot(0);
    callsToArrive(30);
    // The play view's goal and yaw are set by hand; a negative frame count starts the return,
    // whose start point is taken from cameraGoal.
    cameraGoal = Vec3{-400, 0, 500};
    cameraTargetYaw = scriptCameraMove.endYaw;
    callCommand(nativeMoveTalkTarget, nullptr, -30, 0, 0);
    EXPECT_FLOAT_EQ(scriptCameraMove.startPoint.x, -400.0f);
    EXPECT_EQ(callsToArrive(-30), 29) << "one call of the return was taken above";
    EXPECT_NEAR(cameraEye.x, -400.0f, 0.01f);
    EXPECT_NEAR(cameraEye.z, 500.0f, 0.01f);
}

// Light flag 1 lowers playerLightFactor from the first call and leaves it at 0.2 on arrival. A
// return at t 0 takes no step, so a factor set by hand stays 0.5.
TEST_F(TalkShot, LightFlagDimsTheHeroLights) {
    setShot(0);
    callCommand(nativeMoveTalkTarget, nullptr, 30, 1, 0);
    EXPECT_LT(playerLightFactor, 1.0f);
    while (callCommand(nativeMoveTalkTarget, nullptr, 30, 1, 0) == 0) {}
    EXPECT_NEAR(playerLightFactor, 0.2f, 1e-6f);
    setShot(0);
    playerLightFactor = 0.5f;
    callCommand(nativeMoveTalkTarget, nullptr, -30, 1, 0);
    EXPECT_FLOAT_EQ(playerLightFactor, 0.5f) << "at t 0 a return does not step";
}

// With pauseMenuOpen set, forty calls, more than the 30 frames asked, neither arrive nor advance
// t.
TEST_F(TalkShot, PauseMenuHoldsTheShot) {
    setShot(0);
    pauseMenuOpen = 1;
    for (int i = 0; i < 40; ++i) EXPECT_EQ(callCommand(nativeMoveTalkTarget, nullptr, 30, 0, 0), 0);
    EXPECT_EQ(scriptCameraMove.t, 0.0f);
}

// A frame count of 0 reports arrival yet moves nothing: t, the eye and the light factor stay, even
// with the light flag set. The string nobody matches no registered object, so neither setting
// command changes the move.
TEST_F(TalkShot, ZeroFramesAndUnknownNamesChangeNothing) {
    setShot(0);
    callCommand(nativeMoveTalkTarget, nullptr, 30, 0, 0);
    const ScriptCameraMove before = scriptCameraMove;
    const Vec3 eye = cameraEye;
    EXPECT_EQ(callCommand(nativeMoveTalkTarget, nullptr, 0, 1, 1), 1);
    EXPECT_EQ(scriptCameraMove.t, before.t);
    EXPECT_FLOAT_EQ(cameraEye.x, eye.x);
    EXPECT_FLOAT_EQ(playerLightFactor, 1.0f);
    callCommand(nativeSetTalkTarget, script->record(), address("nobody"), 0, 10, 10, 0, 0);
    callCommand(nativeSetCameraSplineT, script->record(), address("nobody"), 1, 10, 10, 1);
    EXPECT_EQ(scriptCameraMove.t, before.t);
    EXPECT_FLOAT_EQ(scriptCameraMove.endPoint.x, before.endPoint.x);
}

TEST_F(TalkShot, SplineToAnObjectEndsInFrontOfItLookingAtIt) {
    guard->heading = 0x4000; // faces +y
    setCamera(Vec3{0, 0, 300}, 0, 10000, nullptr);
    callCommand(nativeSetCameraSplineT, script->record(), address("who"), 100, 200, 60, 100);
    const float l = 1.0f / std::sqrt(1.36f);
    EXPECT_NEAR(scriptCameraMove.endPoint.x, 1000.0f, 0.01f);
    EXPECT_NEAR(scriptCameraMove.endPoint.y, 200 * l, 0.01f);
    EXPECT_FLOAT_EQ(scriptCameraMove.endPoint.z, 60.0f);
    EXPECT_FLOAT_EQ(scriptCameraMove.lookTarget.z, 50.0f);
    EXPECT_NEAR(scriptCameraMove.endTangent.z, -0.6f * l * 100, 0.01f);
    EXPECT_EQ(callCommand(nativeMoveCameraOnSpline, nullptr, 1000, 1), 1);
    EXPECT_NEAR(cameraEye.y, 200 * l, 0.01f);
}

// A script far clip of 720 holds until a cut scene starts or resetLevelState runs, each of which
// puts 3000 back.
TEST_F(ScriptCamera, FarClipLastsUntilACutSceneOrTheLevelEnds) {
    callCommand(nativeSetFarClip, nullptr, 720);
    EXPECT_EQ(farClipDistance, 720.0f);
    start(testsupport::CutBuilder().command(1.0f, 1).build());
    EXPECT_EQ(farClipDistance, 3000.0f);
    abandonCutScene();
    callCommand(nativeSetFarClip, nullptr, 720);
    resetLevelState(0);
    EXPECT_EQ(farClipDistance, 3000.0f) << "a level change ends the script's far clip";
    hero = nullptr;
}

TEST_F(ScriptCamera, AcquireReleaseAndTheMutex) {
    callCommand(nativeAcquireCamera, nullptr);
    EXPECT_EQ(scriptOwnsCamera, 1);
    EXPECT_TRUE(storyOwnsCamera());
    interactionMutex = 1;
    callCommand(nativeForceMutexRelease, nullptr);
    EXPECT_EQ(interactionMutex, 0);
    interactionMutex = 1;
    // While interactionMutex is held, the second part of the action string, "#alsoNone", is kept
    // as the deferred action; releasing the camera runs it, empties deferredAction and clears the
    // mutex.
    runActionString(nullptr, "#none:#alsoNone");
    EXPECT_STREQ(deferredAction, "#alsoNone");
    callCommand(nativeReleaseCamera, nullptr);
    EXPECT_EQ(scriptOwnsCamera, 0);
    EXPECT_EQ(deferredAction[0], 0) << "the deferred action ran";
    EXPECT_EQ(interactionMutex, 0);
}

// The cut camera is active while the script does not own the camera, and the story rotation is
// passed to setCamera; afterwards cameraMatrix holds that rotation and the eye stays at x 10.
TEST_F(ScriptCamera, CameraTaskKeepsTheStoryView) {
    ASSERT_EQ(scriptOwnsCamera, 0);
    cutCameraActive = 1;
    scriptCameraRotation = Matrix33{{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};
    setCamera(Vec3{10, 20, 30}, 0, 0, &scriptCameraRotation);
    uint8_t world[16] = {};
    // A zeroed 16-byte world gives camera() a world to read; currentWorld is reset to null before
    // the local array goes out of scope.
    currentWorld = world;
    settleFrames = 1; // the follow controller stands; only the hand-over runs
    camera();
    settleFrames = 0;
    currentWorld = nullptr;
    EXPECT_FLOAT_EQ(cameraMatrix.m[0][1], 1.0f) << "the cut's rotation stays in the view";
    EXPECT_FLOAT_EQ(cameraEye.x, 10.0f);
}

} // namespace
