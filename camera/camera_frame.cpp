// The camera frame (death countdown, occlusion, tilt), the settling reset, the screen-edge
// planes and the task body "camera".
#include "camera/camera.h"

#include "camera/camera_heroes.h"
#include "camera/camera_hooks.h"
#include "render/view.h"
#include "play/front_end_state.h"
#include "play/play_state.h"
#include "play/pause.h"
#include "level/loaded_level.h"
#include "level/level_params.h"
#include "objects/object_flags.h"
#include "objects/object_tasks.h"
#include "input/pad_state.h"
#include "render/view_frustum.h"
#include "world/world_sweeps.h"
#include "script/game_vars.h"
#include "play/story_flags.h"
#include "world/world_block.h"

#include <cmath>
#include <cstring>

// For each of two heroes, 16 directions around it: 1 where a wall blocks the line to the eye.
uint8_t occlusionSamples[2][16] = {};
int32_t occlusionCounter = 0;
int32_t livingHeroCount = 0;
int32_t lastLivingHero = 0;
// Counts down only while every hero is dead. The death menu starts when it reaches zero.
int32_t deathCountdown = kDeathCountdownFrames;
CameraRestore cameraRestore = {};
CameraHooks cameraHooks;

namespace {

// Number of updateCameraAndDeath calls in one resetCamera.
constexpr int32_t kSettleSteps = 180;
// Inward offsets for the left, right, bottom and top planes.
constexpr float kEdgeMargins[4] = {60.0f, 60.0f, 120.0f, 30.0f};

// One ring sample: 1 when a wall stands between a point 70 units around the hero and the eye.
void sampleOcclusion(int32_t living) {
    // One sample per frame. With two living heroes the hero switches every 16 samples, otherwise
    // the last living hero is always used.
    const int32_t n = occlusionCounter++;
    const int32_t which = living >= 2 ? (n / 16) & 1 : lastLivingHero;
    const int32_t slot = n % 16;
    // slot times 4096 gives 16 directions, a sixteenth of a turn apart.
    const Angle16 angle = Angle16(int16_t(uint16_t(slot * 4096)));
    const float c = cosAngle16(angle), s = sinAngle16(angle);
    const Matrix43& m = followCamera::cameraMatrix;
    const Player* hero = cameraHero(which);
    uint8_t blocked = 0;
    // Skips directions whose horizontal dot with the view direction exceeds 0.2, so they record 0
    // and cannot raise the tilt.
    if (hero && currentWorld && !(m.m[0][2] * c + m.m[1][2] * s > 0.2f)) {
        Vec3 from = {hero->position.x + 70.0f * c, hero->position.y + 70.0f * s, hero->position.z + 36.0f};
        Vec3 direction = vecSub(cameraPosition, from);
        vecNormalize(direction);
        // Sweeps up to 240 units from the sample point toward the eye. A result of 0 or more
        // counts as blocked.
        blocked = sweepWorld(currentWorld, &from, &direction, 240.0f, 0) >= 0.0f ? 1 : 0;
    }
    occlusionSamples[which & 1][slot] = blocked;
}

int32_t blockedSamples(int32_t living) {
    // On any level whose name contains "burneye", no samples count.
    if (std::strstr(currentLevelName, "burneye")) return 0;
    int32_t m = 0;
    for (int32_t h = 0; h < 2; ++h) {
        const Player* hero = cameraHero(h);
        // With two living heroes, each living hero's row counts. Otherwise only lastLivingHero's
        // row counts.
        const bool counted = living >= 2 ? hero && !(hero->flags & NotAlive) : h == lastLivingHero;
        if (!counted) continue;
        for (uint8_t sample : occlusionSamples[h]) m += sample;
    }
    return m;
}

void updateTilt(int32_t blocked) {
    // The pitch moves by the speed scaled by the follow factor. Hitting either limit clamps the
    // pitch and stops the speed.
    int32_t pitch = int32_t(std::trunc(float(followCamera::cameraPitch) + cameraFollowFactor * cameraPitchSpeed));
    if (pitch > kCameraPitchMax) {
        pitch = kCameraPitchMax;
        cameraPitchSpeed = 0.0f;
    } else if (pitch < kCameraPitchMin) {
        pitch = kCameraPitchMin;
        cameraPitchSpeed = 0.0f;
    }
    followCamera::cameraPitch = Angle16(pitch);
    // The speed is capped at 3% of the room left. At pitch 12000 a rising speed is capped at 30,
    // so the tilt eases into its limits.
    if (cameraPitchSpeed > 0.0f)
        cameraPitchSpeed = std::fmin(cameraPitchSpeed, float(kCameraPitchMax - pitch) * 0.03f);
    else
        cameraPitchSpeed = std::fmax(cameraPitchSpeed, -float(pitch - kCameraPitchMin) * 0.03f);
    // Six or more blocked samples tilt upward faster, two or fewer tilt back down, and counts
    // between let the speed decay.
    if (blocked >= 6)
        cameraPitchSpeed += 3.0f;
    else if (blocked <= 2)
        cameraPitchSpeed -= 1.0f;
    else
        cameraPitchSpeed *= 0.95f;
}

} // namespace

void updateCameraAndDeath(bool settling) {
    const int32_t players = cameraPlayerCount();
    int32_t living = 0;
    for (int32_t i = 0; i < players; ++i) {
        const Player* h = cameraHero(i);
        if (h && !(h->flags & NotAlive)) {
            ++living;
            lastLivingHero = i;
        }
    }
    livingHeroCount = living;

    // Counts only while every hero is dead, the game is not paused and "halvestenRules" is zero.
    // The pad lock is set on each such frame.
    if (living == 0 && players >= 1 && !isGamePaused() && getGameVar("halvestenRules") == 0) {
        padLockFlag = 1;
        // The `> 0` test starts the death menu once. After that the countdown stays at zero.
        if (deathCountdown > 0 && --deathCountdown == 0) {
            if (cameraHooks.startDeathMenu) cameraHooks.startDeathMenu();
        }
    }

    // The controller and tilt run only when at least one hero exists.
    if (cameraHero(0) || cameraHero(1)) {
        updateCameraController(cameraPosition, settling);
        if (!storyOwnsCamera()) {
            sampleOcclusion(living);
            updateTilt(blockedSamples(living));
        }
    }
    // The view is set on every frame, even when no hero exists.
    setCamera(cameraPosition, followCamera::cameraYaw, followCamera::cameraPitch, nullptr);
}

void resetCamera() {
    cameraAutoTurn = 0;
    std::memset(occlusionSamples, 0, sizeof occlusionSamples);
    cameraPitchSpeed = 0.0f;
    occlusionCounter = 0;
    cameraTurnSpeed = 0.0f;
    // A pending save restore sets both the heading and its reference once.
    if (cameraRestore.pending) {
        followCamera::cameraYaw = cameraYawRef = cameraRestore.yaw;
        followCamera::cameraPitch = cameraRestore.pitch;
        cameraRestore.pending = 0;
    }
    // The first three of the 180 settling steps move without smoothing, so the eye jumps to its
    // goal before easing.
    cameraSnapFrames = 3;
    for (int32_t i = 0; i < kSettleSteps; ++i) updateCameraAndDeath(true);
}

void updateViewPlanes(const Vec3& point) {
    for (int k = 0; k < 4; ++k) {
        const ViewPlane& plane = viewPlanes[k];
        Vec3 h = {plane.nx, plane.ny, 0.0f};
        vecNormalize(h);
        const float across = std::sqrt(1.0f - plane.nz * plane.nz);
        // nz / across is the tangent of the plane's tilt. Multiplied by the eye's height above the
        // hero, it moves the plane to where it crosses the hero's height.
        const float offset = across > 0.0f ? plane.nz / across * (cameraPosition.z - point.z) : 0.0f;
        ScreenEdgePlane& out = screenEdgePlanes[k];
        out.normal = h;
        out.point = vecAdd(cameraPosition, vecScale(h, offset + kEdgeMargins[k]));
        // Only the horizontal normal matters in the inside test, so the point's height is set to
        // the eye's.
        out.point.z = cameraPosition.z;
    }
}

void camera() {
    if (!currentWorld) return;
    const Vec3 eye = cameraEye;
    // No update while full screen, paused or settling. A script's camera still gets its view
    // below.
    if (!fullScreenFlag && !isGamePaused() && settleFrames == 0) updateCameraAndDeath(false);
    // A script or a cut scene keeps the view it set.
    if (storyOwnsCamera()) setCamera(eye, Angle16(-1), Angle16(-1), &scriptCameraRotation);
}
