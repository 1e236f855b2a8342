/*
 * Exercises the camera set-up (setCamera) and everything built from it: the camera and projection
 * matrices, box culling against the six view planes, the wider inside-mask frustum, and the far
 * clip, cut-scene, window-aspect and cover-mode changes to those planes. It also covers the shake
 * that setCamera applies to the eye and the pad rumble started with it, and the screen-to-ground
 * pick that undoes transformByView. setCamera reads shared globals (shake amplitude, pause, cut
 * scene, view mode, far clip, level name), so the fixture resets them around each test. Each test
 * calls setCamera again after changing one of them, because the planes and matrices only change
 * when it runs.
 */
#include "camera/camera_shake.h"
#include "render/view.h"
#include "engine/math/gamerandom.h"
#include "frontend/front_end_flags.h"
#include "play/live_options.h"
#include "play/play_state.h"
#include "input/pad_state.h"
#include "frontend/shop.h"
#include "player/player_record.h"
#include "port/window/platform_window.h"
#include "render/view_frustum.h"
#include "play/story_flags.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Passed as setCamera's orientation, it makes the camera axes equal the world axes; passing
// nullptr instead makes setCamera build the orientation from yaw and pitch.
const Matrix33 kIdentity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

class ViewTest : public ::testing::Test {
protected:
    // Every global that setCamera or startCameraShake reads is reset here, so no test sees the
    // last one's shake, pause, cut scene, cover mode, far clip or rumble. "swamp1" is a level
    // whose cut scenes narrow the view.
    void SetUp() override {
        cameraShake = 0;
        menuPaused = 0;
        cutScenePlaying = 0;
        viewMode = 0;
        farClipDistance = kDefaultFarClip;
        std::strcpy(currentLevelName, "swamp1");
        std::memset(padRumble, 0, sizeof padRumble);
        resetViewFrustum();
    }
    // Also restores the player count and player slots that the rumble test changes, since SetUp
    // leaves those alone.
    void TearDown() override {
        cameraShake = 0;
        playerCount = 1;
        playerRecords[0].player = nullptr;
        playerRecords[1].player = nullptr;
        std::strcpy(currentLevelName, "");
        resetViewFrustum();
    }
    // Eye at the origin looking down world +z (camera axes = world axes).
    static void lookAlongZ() { setCamera(Vec3{0, 0, 0}, 0, 0, &kIdentity); }
};

// With a null orientation, yaw 0 and pitch 0 still give the identity turned about axis 0, as built
// here by rotateMatrix33.
TEST_F(ViewTest, YawAndPitchZeroTiltTheIdentityAboutAxisZero) {
    setCamera(Vec3{10, 20, 30}, 0, 0, nullptr);
    Matrix33 r = kIdentity;
    rotateMatrix33(r, 0, Angle16(16339));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(cameraMatrix.m[i][j], r.m[i][j], 1e-6f) << i << j;
    // T = -(E x R): the eye maps to the camera origin.
    for (int j = 0; j < 3; ++j) {
        // Points are row vectors: E times the 3x3 block plus row 3 gives camera space, so the eye
        // must land on the origin.
        const float p = 10 * r.m[0][j] + 20 * r.m[1][j] + 30 * r.m[2][j] + cameraMatrix.m[3][j];
        EXPECT_NEAR(p, 0.0f, 1e-4f);
    }
    // The yaw given is stored as it is.
    EXPECT_EQ(cameraYaw, 0);
}

// Near depth 4 maps to z 0 and 3000 to 1. Worked for depth 100: 3000 x (100 - 4) / (100 x 2996) =
// 0.961282. In the same case x 10 gives 49.6 and y -20 gives -99.2, so x and y share one scale of
// 496 per unit of offset over depth, with y flipped.
TEST_F(ViewTest, ViewProjectionMapsDepthFourToZeroAndFarToOne) {
    lookAlongZ();
    struct Case {
        Vec3 p;
        float x, y, z; // after the division by w
    } cases[] = {
        {{0, 0, 4}, 0, 0, 0},
        {{0, 0, 3000}, 0, 0, 1},
        {{10, -20, 100}, 49.6f, -99.2f, 0.961282f},
    };
    for (const Case& c : cases) {
        Vec3 out;
        const float w = transformPoint44(out, viewProjection, c.p);
        ASSERT_GT(w, 0);
        EXPECT_NEAR(out.x / w, c.x, 1e-3f);
        EXPECT_NEAR(out.y / w, c.y, 1e-3f);
        EXPECT_NEAR(out.z / w, c.z, 1e-4f);
        Vec3 q;
        // quarterViewProjection is fed the point scaled by four and must put it at the same screen
        // x.
        const Vec3 quarterP{c.p.x * 4, c.p.y * 4, c.p.z * 4};
        const float wq = transformPoint44(q, quarterViewProjection, quarterP);
        EXPECT_NEAR(q.x / wq, c.x, 1e-3f);
    }
    // setCamera leaves viewProjectionCopy byte for byte equal to viewProjection.
    EXPECT_EQ(std::memcmp(&viewProjection, &viewProjectionCopy, sizeof viewProjection), 0);
}

// A result keeps 0x8000 and, in bits 0 to 5, one bit per plane that wholly holds the box; 0 means
// culled. 0x803E lacks only bit 0. 0x802F lacks bit 4, so bit 4 is the far plane.
TEST_F(ViewTest, CullBoxTable) {
    lookAlongZ();
    struct Case {
        const char* what;
        CullBox box;
        int mask;
        int expected;
    } cases[] = {
        {"wholly inside", {-5, 5, -5, 5, 100, 110}, kMaskStart, kMaskInside},
        {"straddles plane 0 only", {-100, 0, -10, 10, 150, 160}, kMaskStart, 0x803E},
        {"behind the eye", {-5, 5, -5, 5, -200, -100}, kMaskStart, 0},
        {"between eye and near plane", {-1, 1, -1, 1, 1, 10}, kMaskStart, 0},
        {"beyond the far plane", {-5, 5, -5, 5, 3001, 3100}, kMaskStart, 0},
        {"straddles the far plane", {-5, 5, -5, 5, 2900, 3100}, kMaskStart, 0x802F},
        {"bits already set are not tested", {-5, 5, -5, 5, -200, -100}, 0x8020, 0},
        {"inside mask needs no test", {-5, 5, -5, 5, -200, -100}, kMaskInside, kMaskInside},
    };
    // Both tables pass only if cullBox treats a mask of kMaskInside as already decided and returns
    // it unchanged, even for a box behind the eye.
    for (const Case& c : cases) EXPECT_EQ(cullBox(c.box, c.mask), c.expected) << c.what;
}

// A plane cuts a box off when every corner is below it and holds it wholly when none is.
TEST_F(ViewTest, CullBoxAgreesWithEveryCornerOfTheBox) {
    // The reference test below works out the expected mask from all eight corners of a random box
    // against six random planes.
    uint32_t seed = 7;
    auto next = [&] { return GameRandom::value(seed = GameRandom::step(seed)); };
    auto value = [&](float range) { return (float(next() % 20001) / 10000.0f - 1.0f) * range; };
    for (int round = 0; round < 2000; ++round) {
        for (int i = 0; i < 6; ++i) {
            // Each component positive, negative or zero by turns, so every sign pattern occurs.
            float n[3];
            // (round + i + a) % 3 zeroes a different component on each plane and round, so normals
            // lying along axes and in axis planes are tested too.
            for (int a = 0; a < 3; ++a) n[a] = (round + i + a) % 3 == 0 ? 0.0f : value(1.0f);
            setViewPlane(i, n[0], n[1], n[2], value(200.0f));
        }
        const float x = value(300), y = value(300), z = value(300);
        const CullBox box{x, x + std::fabs(value(100)), y, y + std::fabs(value(100)), z, z + std::fabs(value(100))};
        // Random low bits mark planes as already passed; both cullBox and the reference must skip
        // them.
        const int start = kMaskStart | int(next() % 64);
        int expected = start;
        // The loop stops once the box is culled, since a culled box has nothing further to test.
        for (int i = 0; i < 6 && expected; ++i) {
            if (start & (1 << i)) continue;
            const ViewPlane& p = viewPlanes[i];
            float low = 0, high = 0;
            for (int corner = 0; corner < 8; ++corner) {
                // Corner bits 0, 1 and 2 pick the maximum x, y and z in turn, so the eight values
                // of corner cover every corner.
                const float v = p.nx * (corner & 1 ? box.maxX : box.minX) + p.ny * (corner & 2 ? box.maxY : box.minY) +
                                p.nz * (corner & 4 ? box.maxZ : box.minZ) + p.d;
                // The first corner seeds both low and high; later corners widen them.
                low = corner ? std::min(low, v) : v, high = corner ? std::max(high, v) : v;
            }
            // A corner exactly on the plane (value 0) counts as inside. A box that straddles the
            // plane leaves its bit clear so later passes test it again.
            if (high < 0) expected = 0;
            else if (low >= 0) expected |= 1 << i;
        }
        ASSERT_EQ(cullBox(box, start), expected) << "round " << round;
    }
}

// The box at depth 800 lies beyond a far clip of 720 but inside the default far clip. lookAlongZ
// is called again after each change because the planes are built only when it runs.
TEST_F(ViewTest, FarClipDistanceMovesTheFarPlane) {
    farClipDistance = 720;
    lookAlongZ();
    EXPECT_EQ(cullBox({-5, 5, -5, 5, 800, 810}, kMaskStart), 0);
    farClipDistance = kDefaultFarClip;
    lookAlongZ();
    EXPECT_EQ(cullBox({-5, 5, -5, 5, 800, 810}, kMaskStart), kMaskInside);
}

// frustumInsideMask never culls: it only adds bits for planes that wholly hold the box.
TEST_F(ViewTest, WideSetOnlySetsBits) {
    lookAlongZ();
    // Inside the 80-degree frustum but outside the 52-degree one at x.
    const CullBox wideOnly{-190, -170, -5, 5, 200, 210};
    EXPECT_EQ(cullBox(wideOnly, kMaskStart), 0);
    EXPECT_EQ(frustumInsideMask(wideOnly, kMaskStart), kMaskInside);
    // Behind the eye only the far plane holds it; a mask that has that bit stays as it is.
    const CullBox behind{-10, 10, -10, 10, -200, -100};
    // The box behind the eye gains only the far-plane bit instead of becoming 0, as cullBox would
    // return.
    EXPECT_EQ(frustumInsideMask(behind, kMaskStart), 0x8000 | (1 << kPlaneFar));
    EXPECT_EQ(frustumInsideMask(behind, 0x8000 | (1 << kPlaneFar)), 0x8000 | (1 << kPlaneFar));
}

// Vertical half-angle tangent of the view set: the top plane's normal is (0, -1, h) / l.
float viewHeightTangent() { return viewPlanes[kPlaneTop].nz / -viewPlanes[kPlaneTop].ny; }

// The base half-angle is 26 degrees (tangent t). A cut scene scales the tangent by 0.75 in swamp1
// but leaves it unchanged in snowpeak and bthrone.
TEST_F(ViewTest, CutScenesNarrowTheViewExceptInTwoLevels) {
    // 0.017453292 turns degrees into radians.
    const float t = std::tan(26.0f * 0.017453292f);
    struct Case {
        const char* level;
        uint8_t cut;
        float h;
    } cases[] = {
        {"swamp1", 0, t}, {"swamp1", 1, t * 0.75f}, {"snowpeak", 1, t}, {"bthrone", 1, t}};
    for (const Case& c : cases) {
        std::strcpy(currentLevelName, c.level);
        cutScenePlaying = c.cut;
        lookAlongZ();
        EXPECT_NEAR(viewHeightTangent(), c.h, 1e-5f) << c.level << int(c.cut);
    }
}

// s_pInstance is pointed at a local window and restored at the end so later tests see the previous
// one.
TEST_F(ViewTest, AResizedWindowMovesTheSidePlanesWithItsAspect) {
    PlatformWindow window;
    PlatformWindow* const previous = PlatformWindow::s_pInstance;
    PlatformWindow::s_pInstance = &window;
    // Just outside the 4:3 view (its edge is at x 65 to 72 over these depths), well inside
    // a 16:9 one (87 to 95).
    const CullBox right{75, 80, -1, 1, 100, 110}, left{-80, -75, -1, 1, 100, 110};
    struct Case {
        int32_t width, height;
        bool seen;
    } cases[] = {{640, 480, false}, {1280, 720, true}, {1024, 768, false}, {1920, 1080, true}};
    for (const Case& c : cases) {
        // The window change alone does not move the planes; lookAlongZ rebuilds them with the new
        // aspect.
        onWindowSizeChanged(window, c.width, c.height);
        lookAlongZ();
        EXPECT_EQ(cullBox(right, kMaskStart) != 0, c.seen) << c.width << "x" << c.height;
        EXPECT_EQ(cullBox(left, kMaskStart) != 0, c.seen) << c.width << "x" << c.height;
    }
    PlatformWindow::s_pInstance = previous;
}

// Mode 1 hides the left box, mode 2 the right box, and mode 3 both. frustumInsideMask still
// reports the right box as wholly inside in every mode, so the cover modes do not touch the wide
// set.
TEST_F(ViewTest, CoverModesReplaceTheSidePlanesOfTheViewSetOnly) {
    const CullBox right{1, 2, -1, 1, 100, 110}, left{-2, -1, -1, 1, 100, 110};
    struct Case {
        uint8_t mode;
        bool rightSeen, leftSeen;
    } cases[] = {{0, true, true}, {1, true, false}, {2, false, true}, {3, false, false}};
    for (const Case& c : cases) {
        viewMode = c.mode;
        lookAlongZ();
        EXPECT_EQ(cullBox(right, kMaskStart) != 0, c.rightSeen) << int(c.mode);
        EXPECT_EQ(cullBox(left, kMaskStart) != 0, c.leftSeen) << int(c.mode);
        EXPECT_EQ(frustumInsideMask(right, kMaskStart), kMaskInside) << int(c.mode);
    }
}

// Runs set-ups until one leaves the eye where it was given; returns how many shook.
int countShakingSetUps(int limit) {
    int shaking = 0;
    for (int i = 0; i < limit; ++i) {
        setCamera(Vec3{100, 200, 300}, 0, 0, &kIdentity);
        const bool moved = cameraEye.x != 100 || cameraEye.y != 200 || cameraEye.z != 300;
        // The shake only adds non-negative amounts to each axis of the eye, so no coordinate may
        // drop below its given value.
        EXPECT_GE(cameraEye.x, 100);
        EXPECT_GE(cameraEye.y, 200);
        EXPECT_GE(cameraEye.z, 300);
        if (moved) ++shaking;
    }
    return shaking;
}

// Each shaken set-up removes 0.5, and shaking stops once the amplitude is no longer positive. 10
// therefore gives 20 shakes and ends at 0; 10.3 gives 21 shakes, the last one at 0.3, and ends at
// -0.2.
TEST_F(ViewTest, ShakeDecaysByHalfAUnitPerSetUp) {
    gameSeed = 1234;
    startCameraShake(10);
    EXPECT_FLOAT_EQ(cameraShake, 10);
    EXPECT_EQ(countShakingSetUps(30), 20);
    EXPECT_FLOAT_EQ(cameraShake, 0);

    startCameraShake(10.3f);
    EXPECT_EQ(countShakingSetUps(30), 21);
    EXPECT_NEAR(cameraShake, -0.2f, 1e-5f);
}

// One set-up steps gameSeed three times. Each draw, divided by 65536 and multiplied by the
// amplitude 4, is added to x, y and z in turn.
TEST_F(ViewTest, ShakeDrawsThreeNumbersPerSetUp) {
    gameSeed = 99;
    startCameraShake(4);
    setCamera(Vec3{0, 0, 0}, 0, 0, &kIdentity);
    uint32_t seed = 99;
    float expected[3];
    for (float& e : expected) {
        seed = GameRandom::step(seed);
        e = float(GameRandom::value(seed)) / 65536.0f * 4.0f;
    }
    EXPECT_EQ(gameSeed, seed);
    EXPECT_FLOAT_EQ(cameraEye.x, expected[0]);
    EXPECT_FLOAT_EQ(cameraEye.y, expected[1]);
    EXPECT_FLOAT_EQ(cameraEye.z, expected[2]);
}

// While the menu pause is set, no number is drawn, the eye is not moved and the amplitude is not
// reduced.
TEST_F(ViewTest, PausedSetUpsKeepTheAmplitude) {
    gameSeed = 5;
    startCameraShake(3);
    menuPaused = 1;
    setCamera(Vec3{1, 2, 3}, 0, 0, &kIdentity);
    EXPECT_EQ(gameSeed, 5u);
    EXPECT_FLOAT_EQ(cameraEye.x, 1);
    EXPECT_FLOAT_EQ(cameraShake, 3);
}

// Only a slot with a player and positive hit points rumbles. Amplitude 10 gives 20 frames at
// strength 1, falling 0.05 a frame, which reaches 0 after 20 frames.
TEST_F(ViewTest, SmallerShakesNeitherReduceTheAmplitudeNorShortenTheRumble) {
    int dummy = 0;
    vibration = 1;
    playerCount = 2;
    // The address of a local int only fills the player pointer so the slot counts as living.
    playerRecords[0].player = reinterpret_cast<Player*>(&dummy);
    playerRecords[0].hitPoints = 10;
    playerRecords[1].player = nullptr; // not living: no rumble
    startCameraShake(10);
    EXPECT_EQ(padRumble[0].framesLeft, 20);
    EXPECT_FLOAT_EQ(padRumble[0].strength, 1.0f);
    EXPECT_FLOAT_EQ(padRumble[0].decrement, 0.05f);
    EXPECT_EQ(padRumble[1].framesLeft, 0);

    // A weaker shake keeps the amplitude at 10 and does not cut 20 frames down. With only 3 frames
    // left, a shake of 5 raises them to 10, twice the amplitude.
    startCameraShake(5);
    EXPECT_FLOAT_EQ(cameraShake, 10);
    EXPECT_EQ(padRumble[0].framesLeft, 20);
    padRumble[0].framesLeft = 3;
    startCameraShake(5);
    EXPECT_EQ(padRumble[0].framesLeft, 10);

    vibration = 0;
    padRumble[0].framesLeft = 0;
    startCameraShake(20);
    EXPECT_EQ(padRumble[0].framesLeft, 0);
    // TearDown does not reset vibration, so it is set back on here.
    vibration = 1;
}

} // namespace

namespace {

// screenPointOnPlane undoes transformByView for the plane z = 8. Dividing by w and adding 320 and
// 240 turns the view result into the screen position it expects.
TEST_F(ViewTest, AScreenPointMeetsTheGroundWhereTheGroundPointIsSeen) {
    // A follow camera above and behind, at several yaws: ground points seen on the screen come
    // back from their screen position; a point above the horizon meets no ground ahead.
    int checked = 0;
    for (int16_t yaw : {int16_t(0), int16_t(0x4000), int16_t(-12000), int16_t(30000)}) {
        setCamera(Vec3{100, 200, 400}, Angle16(yaw), Angle16(-3000), nullptr);
        for (int k = 0; k < 16; ++k) {
            // 0.3927 is about pi/8, so 16 steps go once round the circle, at reaches of 500 and
            // 1100 by turns.
            const float a = float(k) * 0.3927f, reach = k % 2 ? 500.0f : 1100.0f;
            const Vec3 ground{100 + reach * std::cos(a), 200 + reach * std::sin(a), 8};
            float x, y, w;
            transformByView(ground, x, y, w);
            // w of 4 or less is at or behind the near depth, where the point cannot be on screen.
            if (!(w > 4)) continue; // behind the eye at this yaw
            Vec3 back{};
            ASSERT_TRUE(screenPointOnPlane(x / w + 320.0f, y / w + 240.0f, 8.0f, &back)) << yaw;
            EXPECT_NEAR(back.x, ground.x, 0.05f) << yaw;
            EXPECT_NEAR(back.y, ground.y, 0.05f) << yaw;
            EXPECT_EQ(back.z, 8.0f);
            ++checked;
        }
    }
    // At least 16 of the 64 ground points must have been visible and checked.
    EXPECT_GE(checked, 16);
    // Eye at height 400 looking along +z (straight up from the ground): nothing below it
    // ahead.
    lookAlongZ();
    Vec3 none{};
    // An eye at the origin looking along +z faces away from z = -10, so the centre ray meets no
    // plane ahead and false is returned.
    EXPECT_FALSE(screenPointOnPlane(320, 240, -10.0f, &none));
}

} // namespace
