// The follow camera, the death countdown, the screen-edge planes and the "drawWorld" focus
// point, checked against the controller's formulas on heroes placed by hand.
#include "tests/game/play_fixture.h"

#include "render/view.h"
#include "game/level_loader.h"
#include "render/model_draw.h"
#include "render/world_draw.h"
#include "render/scene_light.h"
#include "render/view_frustum.h"
#include "tests/render/drawn_model.h"
#include "tests/support/world_builder.h"
#include "objects/object_tasks.h"

#include <cmath>

namespace {

// The view direction F of a yaw and pitch: (s(y) s(a), c(y) s(a), c(a)), a = pitch + 16339.
Vec3 viewDirectionOf(Angle16 yaw, Angle16 pitch) {
    // The offset is added in 32 bits and the sum wrapped to 16 bits, so a pitch of 20000 gives
    // 36339 - 65536 = -29197 instead of overflowing the signed angle.
    const Angle16 a = Angle16(int16_t(uint16_t(int32_t(pitch) + 16339)));
    return {sinAngle16(yaw) * sinAngle16(a), cosAngle16(yaw) * sinAngle16(a), cosAngle16(a)};
}

// Absolute tolerance per component; a tolerance of 0 demands exact equality.
void expectNear(const Vec3& got, const Vec3& want, float tolerance) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// False if any component is NaN or infinite.
bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// One controller step with nothing left of a reset.
bool plainStep() { return updateCameraController(cameraPosition, false); }

} // namespace

class CameraTest : public PlayTest {
protected:
    void TearDown() override {
        // Cleared before the base teardown so that a count left behind by drawWorld does not reach
        // the next test.
        deferredWorldList.count = 0;
        PlayTest::TearDown();
    }
    // A world of one translucent mesh object reaching everywhere: every world walk queues it
    // for the deferred pass, so the queue counts the walks.
    bool loadQueuedWorld() {
        world.addMesh();
        testsupport::WorldObjectDesc o;
        o.flags = 0x200;
        // The box spans ±90000 on every axis, so the object is reached from any camera position
        // used here.
        for (int a = 0; a < 3; ++a) o.boxMin[a] = -90000, o.boxMax[a] = 90000;
        world.addObject(o);
        // Zeroed before the load so the count reflects only walks made afterwards.
        deferredWorldList.count = 0;
        return loadWorld();
    }
};

TEST_F(CameraTest, ResetCameraStandsFourHundredBehindARestingHero) {
    const Vec3 p = v3(1000, 2000, 50);
    hero(0, p);
    resetCamera();
    const Vec3 f = viewDirectionOf(followCamera::cameraYaw, followCamera::cameraPitch);
    // The eye sits 400 back along F from the hero and is raised by 36.
    expectNear(cameraPosition, v3(p.x - f.x * 400, p.y - f.y * 400, p.z - f.z * 400 + 36), 0.05f);
    // The yaw difference is taken as int16, so a wrap across 0 reads as a small number; the yaw
    // must be within 8 units of home.
    EXPECT_NEAR(int16_t(followCamera::cameraYaw - kCameraHomeYaw), 0, 8);
    EXPECT_EQ(followCamera::cameraPitch, kCameraPitchMin);
    // Every frame ends with setCamera on the controller's values.
    expectNear(cameraEye, cameraPosition, 0.0f);
    // The global yaw, as distinct from the follow camera's own.
    EXPECT_EQ(::cameraYaw, followCamera::cameraYaw);
}

TEST_F(CameraTest, ARestoredHeadingIsTakenByTheReset) {
    hero(0, v3(0, 0, 0));
    // A pending restore with yaw 0x1000 and pitch 11000; the reset must consume it and take the
    // yaw as its reference.
    cameraRestore = CameraRestore{1, Angle16(0x1000), Angle16(11000)};
    resetCamera();
    EXPECT_EQ(cameraRestore.pending, 0);
    EXPECT_NEAR(int16_t(followCamera::cameraYaw - 0x1000), 0, 8);
    EXPECT_EQ(cameraYawRef, Angle16(0x1000));
}

TEST_F(CameraTest, TwoFollowedHeroesBecomingOneBlendOverOneHundredTwentySteps) {
    hero(0, v3(0, 0, 0));
    hero(1, v3(200, 0, 0));
    resetCamera();
    EXPECT_EQ(activeHeroCount, 2);
    EXPECT_EQ(cameraBlend, 0.0f);
    // Killing hero 1 drops the followed count to one and starts the blend at 1 - 1/120.
    heroes[1].flags |= NotAlive;
    plainStep();
    EXPECT_EQ(activeHeroCount, 1);
    EXPECT_FLOAT_EQ(cameraBlend, 1.0f - 1.0f / 120.0f);
    // The first step after the change hardly moves: t = 1 - blend.
    EXPECT_LT(cameraFollowFactor, 0.01f);
    // These are steps 2 to 119. The blend must still be positive after them, and two further steps
    // must bring it to exactly 0.
    for (int i = 1; i < 119; ++i) plainStep();
    EXPECT_GT(cameraBlend, 0.0f);
    plainStep();
    plainStep();
    EXPECT_EQ(cameraBlend, 0.0f);
}

TEST_F(CameraTest, EdgeLevelsHoldTheTargetInsideAndFadeTheFollowNearTheEdge) {
    struct Case {
        const char* level;
        float heroX;
        float followFactor;
    } cases[] = {{"test", 200, 0.0f}, {"test", 460, 0.0f}, {"test", 560, 0.5f},
                 {"sigtower", 200, 0.125f}, {"sigtower", 600, 0.7f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        SCOPED_TRACE(c.heroX);
        // Each case starts from a rested camera, so no state carries over from the previous case.
        restCamera();
        setLevel(c.level);
        levelFlags = 0x4;
        worldBounds = {{0, 0, -1000}, {10000, 10000, 1000}};
        hero(0, v3(c.heroX, 5000, 0));
        resetCamera();
        EXPECT_TRUE(plainStep());
        // Adding 400F to the goal gives the point the camera looks at, which is how every test
        // here reads the framing.
        const Vec3 f = viewDirectionOf(followCamera::cameraYaw, followCamera::cameraPitch);
        // The goal frames x = 660 whatever the hero's x.
        EXPECT_NEAR(cameraGoal.x + f.x * 400, 660.0f, 1.0f);
        EXPECT_NEAR(cameraFollowFactor, c.followFactor, 1e-5f);
    }
}

TEST_F(CameraTest, AnExemptEdgeLetsTheTargetFollowTheHero) {
    // Adding 0x4000 to the edge flag exempts the edge: the step returns false and the follow
    // factor stays at 1.
    levelFlags = 0x4 | 0x4000;
    worldBounds = {{0, 0, -1000}, {10000, 10000, 1000}};
    hero(0, v3(200, 5000, 0));
    resetCamera();
    EXPECT_FALSE(plainStep());
    EXPECT_EQ(cameraFollowFactor, 1.0f);
}

TEST_F(CameraTest, TwoHeroesOnOneSpotKeepAFiniteCamera) {
    hero(0, v3(500, 500, 0));
    hero(1, v3(500, 500, 0));
    resetCamera();
    EXPECT_TRUE(finite(cameraPosition));
    // With both heroes on one spot the distance between them is zero; thirty full frames must
    // still leave every vector finite.
    for (int i = 0; i < 30; ++i) updateCameraAndDeath(false);
    EXPECT_TRUE(finite(cameraPosition));
    EXPECT_TRUE(finite(cameraGoal));
    // The midpoint of the two: the camera frames the spot as it frames one hero.
    const Vec3 f = viewDirectionOf(followCamera::cameraYaw, followCamera::cameraPitch);
    EXPECT_NEAR(cameraGoal.x + f.x * 400, 500.0f, 0.5f);
    EXPECT_NEAR(cameraGoal.y + f.y * 400, 500.0f, 0.5f);
}

TEST_F(CameraTest, TwoHeroesAreFramedBetweenThemOnScreen) {
    hero(0, v3(0, 0, 0));
    hero(1, v3(200, 0, 0));
    resetCamera();
    const Vec3 f = viewDirectionOf(followCamera::cameraYaw, followCamera::cameraPitch);
    // The look-at point of the goal must fall strictly between the heroes on x and on their shared
    // y.
    const float tx = cameraGoal.x + f.x * 400, ty = cameraGoal.y + f.y * 400;
    EXPECT_GT(tx, 0.0f);
    EXPECT_LT(tx, 200.0f);
    EXPECT_NEAR(ty, 0.0f, 0.01f);
    EXPECT_TRUE(finite(cameraPosition));
}

TEST_F(CameraTest, CameraCentreWithHeroesFarApartTurnsNothingAndLightsTheHint) {
    for (int pad = 0; pad < 2; ++pad) {
        SCOPED_TRACE(pad);
        restCamera();
        std::memset(hudIndicatorTimers, 0, sizeof hudIndicatorTimers);
        hero(0, v3(0, 0, 0));
        hero(1, v3(1000, 0, 0));
        resetCamera();
        const Angle16 before = followCamera::cameraYaw;
        // A centre press on either pad with the heroes 1000 apart starts no turn. It sets that
        // pad's hint timer to 120 and leaves the other pad's timer at 0.
        padStates[pad].pressed = kPadCameraCentre;
        plainStep();
        padStates[pad].pressed = 0;
        EXPECT_EQ(cameraAutoTurn, 0);
        EXPECT_EQ(hudIndicatorTimers[pad][0], 120);
        EXPECT_EQ(hudIndicatorTimers[1 - pad][0], 0);
        EXPECT_NEAR(int16_t(followCamera::cameraYaw - before), 0, 8);
    }
}

TEST_F(CameraTest, CameraCentreWithOneHeroTurnsBackToTheHomeHeading) {
    hero(0, v3(0, 0, 0));
    // The restored yaw of 0x2000 gives the centre press something to turn back from.
    cameraRestore = CameraRestore{1, Angle16(0x2000), Angle16(10000)};
    resetCamera();
    padStates[0].pressed = kPadCameraCentre;
    plainStep();
    padStates[0].pressed = 0;
    EXPECT_EQ(cameraAutoTurn, -1); // 0x2000 lies outside 0x6000..0xE000
    EXPECT_EQ(cameraYawRef, kCameraHomeYaw);
    // The loop is capped at 400 steps, so a turn that never ends fails instead of hanging; the yaw
    // must land within 400 of home.
    for (int i = 0; i < 400 && cameraAutoTurn != 0; ++i) plainStep();
    EXPECT_EQ(cameraAutoTurn, 0);
    EXPECT_LE(std::abs(int16_t(followCamera::cameraYaw - kCameraHomeYaw)), 400);
}

TEST_F(CameraTest, HeldTurnInputTurnsTheCameraAndAStopLevelRefusesIt) {
    hero(0, v3(0, 0, 0));
    resetCamera();
    // Full right stick for 20 steps must turn the yaw more than 1000 units from home.
    padStates[0].rightStickX = 1.0f;
    for (int i = 0; i < 20; ++i) plainStep();
    EXPECT_GT(int16_t(followCamera::cameraYaw - kCameraHomeYaw), 1000);

    restCamera();
    // Flag 0x400 refuses the turn: the yaw stays at home and the hint timer is set to 120 instead.
    levelFlags = 0x400;
    resetCamera();
    for (int i = 0; i < 20; ++i) plainStep();
    EXPECT_NEAR(int16_t(followCamera::cameraYaw - kCameraHomeYaw), 0, 8);
    EXPECT_EQ(hudIndicatorTimers[0][0], 120);
}

TEST_F(CameraTest, DeathMenuOnTheHundredEightiethCountedFrame) {
    Player& h = hero(0, v3(0, 0, 0));
    h.flags |= NotAlive;
    // 100 counted frames; the pad lock must already be on.
    for (int i = 0; i < 100; ++i) updateCameraAndDeath(false);
    EXPECT_EQ(padLockFlag, 1);
    // Paused frames and frames under "halvestenRules" do not count.
    menuPaused = 1;
    for (int i = 0; i < 50; ++i) updateCameraAndDeath(false);
    menuPaused = 0;
    setGameVar("halvestenRules", 1);
    for (int i = 0; i < 50; ++i) updateCameraAndDeath(false);
    setGameVar("halvestenRules", 0);
    // A revived hero does not bring the count back.
    h.flags &= ~uint32_t(NotAlive);
    // 50 frames with the hero alive neither count nor reset the count.
    for (int i = 0; i < 50; ++i) updateCameraAndDeath(false);
    h.flags |= NotAlive;
    // 100 + 79 = 179 counted frames, one short of the menu.
    for (int i = 0; i < 79; ++i) updateCameraAndDeath(false);
    EXPECT_EQ(loadSaveState, kLoadSaveIdle);
    // Set so the hand-over can be seen to clear them.
    loadSaveStep = 3;
    browserDone = 1;
    // The 180th counted frame opens the death menu and zeroes the countdown.
    updateCameraAndDeath(false);
    EXPECT_EQ(loadSaveState, kLoadSaveDeathMenu);
    EXPECT_EQ(loadSaveStep, 0);
    EXPECT_EQ(browserDone, 0);
    EXPECT_EQ(deathCountdown, 0);
    loadSaveState = kLoadSaveIdle;
    // With the countdown at 0, the menu is not raised again.
    for (int i = 0; i < 10; ++i) updateCameraAndDeath(false);
    EXPECT_EQ(loadSaveState, kLoadSaveIdle); // handed over once
}

TEST_F(CameraTest, HeroesNotFollowedLeaveTheEyeButTheTiltStillMoves) {
    Player& h = hero(0, v3(0, 0, 0));
    resetCamera();
    const Vec3 eye = cameraPosition;
    // A non-zero hide countdown stops the hero being followed. Over five frames the eye and
    // cameraEye must not move, yet the pitch must still fall below 12000.
    h.hideCountdown = 77;
    followCamera::cameraPitch = Angle16(12000);
    cameraFollowFactor = 1.0f;
    cameraPitchSpeed = 0.0f;
    for (int i = 0; i < 5; ++i) updateCameraAndDeath(false);
    expectNear(cameraPosition, eye, 0.0f);
    EXPECT_LT(followCamera::cameraPitch, 12000);
    expectNear(cameraEye, eye, 0.0f);
}

TEST_F(CameraTest, BurneyeLevelsRelaxTheTiltWhateverTheWallsSay) {
    for (const char* level : {"town", "burneye2"}) {
        SCOPED_TRACE(level);
        restCamera();
        setLevel(level);
        hero(0, v3(0, 0, 0));
        followCamera::cameraPitch = Angle16(11000);
        cameraFollowFactor = 1.0f;
        std::memset(occlusionSamples, 1, sizeof occlusionSamples); // walls all round
        cameraSnapFrames = 1;
        for (int i = 0; i < 4; ++i) updateCameraAndDeath(false);
        // In town the walls raise the tilt above 11000; in burneye2 it falls below 11000 whatever
        // the samples say.
        if (std::strcmp(level, "town") == 0) {
            EXPECT_GT(followCamera::cameraPitch, 11000);
        } else {
            EXPECT_LT(followCamera::cameraPitch, 11000);
        }
    }
}

TEST_F(CameraTest, ViewPlanesStandAtTheCameraHeightWithTheirMargins) {
    cameraPosition = v3(100, 200, 500);
    const Vec3 point = v3(150, 250, 20);
    // Side planes tilted down toward the camera's feet (unit normals).
    setViewPlane(0, 0.6f, 0.0f, 0.8f, 0.0f);
    setViewPlane(1, -0.6f, 0.0f, 0.8f, 0.0f);
    setViewPlane(2, 0.0f, 0.8f, -0.6f, 0.0f);
    setViewPlane(3, 0.0f, -1.0f, 0.0f, 0.0f);
    // Only the point's height enters: the expected points are built from the camera position
    // alone, with drop = 500 - 20 = 480.
    updateViewPlanes(point);
    const float drop = 500.0f - 20.0f;
    struct Want {
        Vec3 normal;
        float along; // offset + margin along the normal
    } want[4] = {{v3(1, 0, 0), 0.8f / 0.6f * drop + 60.0f},
                 {v3(-1, 0, 0), 0.8f / 0.6f * drop + 60.0f},
                 {v3(0, 1, 0), -0.6f / 0.8f * drop + 120.0f},
                 {v3(0, -1, 0), 30.0f}};
    // Plane 0's normal (0.6, 0, 0.8) flattens to (1, 0, 0) and stands 0.8 / 0.6 * 480 = 640 plus a
    // margin of 60 out, at (800, 200, 500). Plane 2 gets -0.6 / 0.8 * 480 = -360 plus 120, which
    // is -240 along +y. Plane 3, already level, gets only its margin of 30.
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        expectNear(screenEdgePlanes[k].normal, want[k].normal, 1e-6f);
        expectNear(screenEdgePlanes[k].point, vecAdd(v3(100, 200, 500), vecScale(want[k].normal, want[k].along)), 1e-3f);
    }
}

TEST_F(CameraTest, DrawWorldSetsTheFocusPointUnlessAScreenCoversTheWorld) {
    setCamera(v3(10, 20, 300), Angle16(0x1000), Angle16(11000), nullptr);
    const Vec3 f = viewDirectionOf(Angle16(0x1000), Angle16(11000));
    ASSERT_TRUE(loadQueuedWorld());
    drawWorld();
    // After one walk, the focus point must sit 600 along the view direction from the eye.
    expectNear(viewFocusPoint, vecAdd(cameraEye, vecScale(f, 600)), 1e-3f);
    EXPECT_EQ(deferredWorldList.count, 1) << "the world was walked";

    // Cleared so that any write made under the full-screen flag would show.
    viewFocusPoint = v3(0, 0, 0);
    fullScreenFlag = 1;
    drawWorld();
    fullScreenFlag = 0;
    expectNear(viewFocusPoint, v3(0, 0, 0), 0.0f);
    EXPECT_EQ(deferredWorldList.count, 1) << "not walked under a full screen";
}

TEST_F(CameraTest, TheSkyDomeIsDrawnAtTheEyeInItsOwnLightSetBeforeTheWorld) {
    ASSERT_TRUE(loadQueuedWorld()); // before the device: no buffers of its own to give back
    rendertest::ModelDrawLog log;
    // Two dome model buffers from the log, which records what is drawn from them.
    uint8_t* models[2] = {log.model(), log.model()};
    domeModels[0] = models[0];
    domeModels[1] = models[1];
    sceneLight.lightSet = 0;
    resetModelDrawSettings();
    setCamera(v3(10, 20, 300), Angle16(0), Angle16(10000), nullptr);
    drawWorld();
    // Each dome model draws its two parts of the first pass as one strip, and the second pass.
    EXPECT_EQ(log.strips().size(), 4u);
    const Matrix43 placed = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {10, 20, 300}}};
    Matrix44 expected;
    // The expected model matrix is the identity rotation moved to the eye at (10, 20, 300), times
    // the view projection.
    mulMatrix43by44(expected, placed, viewProjection);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(lastModelMatrix.m[i][j], expected.m[i][j]);
    // Depth writes off for the dome, on again after it; lit by the dome's own colours.
    const auto states = log.renderStates();
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.front(), (std::pair<uint32_t, uint32_t>{64, 0}));
    EXPECT_EQ(states.back(), (std::pair<uint32_t, uint32_t>{64, 1}));
    EXPECT_FLOAT_EQ(log.registersAt(0).at(8)[0], 0.0f);
    EXPECT_FLOAT_EQ(log.registersAt(0).at(7)[0], 128.0f);
    EXPECT_EQ(modelDrawFlags, 0); // the defaults are back
    EXPECT_EQ(sceneLight.lightSet, 0);
    EXPECT_EQ(deferredWorldList.count, 1) << "the world comes after the dome";

    // While a level loads the dome waits.
    log.clear();
    // While a level is loading, drawWorld must draw no dome strips.
    levelLoadingFlag = 1;
    drawWorld();
    levelLoadingFlag = 0;
    EXPECT_TRUE(log.strips().empty());
    // The globals point at the log's models, so they are cleared before the log goes away.
    domeModels[0] = domeModels[1] = nullptr;
}

TEST_F(CameraTest, CameraTaskWaitsForAWorldAndHandsTheScriptCameraOn) {
    hero(0, v3(0, 0, 0));
    camera();
    // With no world loaded the task does nothing and the occlusion counter stays at 0.
    EXPECT_EQ(occlusionCounter, 0); // no world: nothing
    world.addTile(testsupport::flatTile(-512, -512, 512, 512, 0));
    ASSERT_TRUE(loadWorld());
    camera();
    EXPECT_EQ(occlusionCounter, 1);
    // While settle frames remain, the task skips its occlusion pass.
    settleFrames = 3;
    camera();
    settleFrames = 0;
    EXPECT_EQ(occlusionCounter, 1);

    // With the script owning the camera, the task keeps the eye given to setCamera; the global yaw
    // then reads Angle16(-1).
    scriptOwnsCamera = 1;
    setCamera(v3(5, 6, 7), Angle16(0), Angle16(10000), nullptr);
    camera();
    scriptOwnsCamera = 0;
    expectNear(cameraEye, v3(5, 6, 7), 0.0f);
    EXPECT_EQ(::cameraYaw, Angle16(-1));
}

TEST_F(CameraTest, AWallBetweenHeroAndEyeTiltsTheCameraUpExceptInBurneye) {
    // Flat ground with a block 300 high between the hero and the eye (which stands toward +x,
    // -y at the home heading).
    testsupport::WorldTile ground = testsupport::flatTile(-512, -512, 512, 512, 0);
    for (int row = 0; row < ground.rows; ++row)
        for (int column = 0; column < ground.columns; ++column) {
            // Samples lie 4 apart from -512. Those with x in 30..250 and y in -250..-30 are raised
            // to 300, forming a block between the hero at the origin and the eye.
            const float x = -512.0f + 4.0f * float(column), y = -512.0f + 4.0f * float(row);
            if (x >= 30 && x < 250 && y >= -250 && y < -30) ground.at(column, row) = testsupport::heightSample(300);
        }
    world.addTile(ground);
    ASSERT_TRUE(loadWorld());
    for (const char* level : {"town", "burneye"}) {
        SCOPED_TRACE(level);
        restCamera();
        setLevel(level);
        hero(0, v3(0, 0, 0));
        resetCamera();
        int blocked = 0;
        for (uint8_t s : occlusionSamples[0]) blocked += s;
        // At least 6 of the first set of occlusion samples must hit the block.
        EXPECT_GE(blocked, 6);
        // In town the block tilts the camera up past 10500; in burneye the pitch stays at its
        // minimum.
        if (std::strcmp(level, "town") == 0) {
            EXPECT_GT(followCamera::cameraPitch, 10500);
        } else {
            EXPECT_EQ(followCamera::cameraPitch, kCameraPitchMin);
        }
    }
}
