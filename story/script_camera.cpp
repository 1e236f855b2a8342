// The script camera commands: acquire and release, far clip, shake, the spline move and the
// talk shot. The moves write cameraEye and scriptCameraRotation; while the script owns the
// camera the "camera" task hands both to the view.
#include "story/script_camera.h"

#include "camera/camera.h"
#include "camera/camera_shake.h"
#include "render/view.h"
#include "engine/math/matrix.h"
#include "frontend/pause_menu.h"
#include "objects/game_object.h"
#include "objects/name_table.h"
#include "play/story_flags.h"
#include "render/view_frustum.h"
#include "script/action_string.h"
#include "script/native_commands.h"
#include "script/script_strings.h"
#include "script/story_globals.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// The move shared by the spline and talk-shot commands. Each start command rewrites part of it and
// resets t, and the Move commands then advance t.
ScriptCameraMove scriptCameraMove = {};

namespace {

ScriptCameraMove& move = scriptCameraMove;

// The first object carrying the script string's name, or null when none does.
GameObject* namedObject(ScriptRuntime* record, int32_t address) {
    char name[kScriptStringBuffer];
    readScriptString(record, address, name);
    GameObject* found = nullptr;
    return findObjectsByName(name, &found, 1) > 0 ? found : nullptr;
}

// The third column of the view's rotation: where the camera looks.
Vec3 viewDirection() {
    return Vec3{cameraMatrix.m[0][2], cameraMatrix.m[1][2], cameraMatrix.m[2][2]};
}

Vec3 unit(Vec3 v) {
    vecNormalize(v);
    return v;
}

Vec3 cross(const Vec3& a, const Vec3& b) {
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Starts a move from the current view with the start tangent along the view direction.
void startFromView(float startTangentScale) {
    move.startPoint = cameraEye;
    move.startDirection = viewDirection();
    move.startTangent = vecScale(move.startDirection, startTangentScale);
    // With t at 0, the next Move command begins at the start point.
    move.t = 0.0f;
}

// The talk shot's angle between its two ends, brought within half a turn.
int32_t angleDifference(Angle16 from, Angle16 to) { return int16_t(uint16_t(to - from)); }

} // namespace

int32_t nativeAcquireCamera(ScriptRuntime*, const int32_t*) {
    scriptOwnsCamera = 1;
    return 0;
}

int32_t nativeReleaseCamera(ScriptRuntime*, const int32_t*) {
    scriptOwnsCamera = 0;
    // The deferred action runs before interactionMutex is cleared.
    runDeferredAction();
    interactionMutex = 0;
    return 0;
}

int32_t nativeForceMutexRelease(ScriptRuntime*, const int32_t*) {
    interactionMutex = 0;
    return 0;
}

int32_t nativeSetFarClip(ScriptRuntime*, const int32_t* params) {
    farClipDistance = float(params[1]);
    return 0;
}

int32_t nativeShakeCamera(ScriptRuntime*, const int32_t* params) {
    startCameraShake(float(params[1]));
    return 0;
}

// Params 1 to 3 give the end point, 4 to 6 the end tangent, 7 the start tangent's scale along the
// view, and 8 to 10 the point looked at.
int32_t nativeSetCameraSpline(ScriptRuntime*, const int32_t* params) {
    startFromView(float(params[7]));
    move.endPoint = Vec3{float(params[1]), float(params[2]), float(params[3])};
    move.endTangent = Vec3{float(params[4]), float(params[5]), float(params[6])};
    move.lookTarget = Vec3{float(params[8]), float(params[9]), float(params[10])};
    return 0;
}

int32_t nativeSetCameraSplineT(ScriptRuntime* record, const int32_t* params) {
    GameObject* object = namedObject(record, params[1]);
    if (!object) return 0; // nothing to fly to: the move stays as it was
    // Params 2 and 5 scale the start and end tangents, 3 is the distance and 4 the height.
    const float distance = float(params[3]), height = float(params[4]);
    startFromView(float(params[2]));
    const Vec3 at = object->position;
    // The look target sits height - 10 above the object's origin.
    move.lookTarget = Vec3{at.x, at.y, at.z + (height - 10.0f)};
    const float c = cosAngle16(object->heading), s = sinAngle16(object->heading);
    // l normalizes (c, s, 0.6), so the horizontal offset is distance * l. At heading 0 that is 1 /
    // sqrt(1.36), about 0.857, so a distance of 100 ends about 85.7 out. The end tangent points
    // back down toward the object.
    const float l = 1.0f / std::sqrt(c * c + s * s + 0.36f);
    move.endPoint = Vec3{at.x + c * l * distance, at.y + s * l * distance, at.z + height};
    move.endTangent = vecScale(Vec3{-c * l, -s * l, -0.6f * l}, float(params[5]));
    return 0;
}

int32_t nativeMoveCameraOnSpline(ScriptRuntime*, const int32_t* params) {
    const int32_t rate = params[1];
    const bool look = params[2] != 0;
    // t moves by rate thousandths per call, clamped to 0 to 1. Rate 20 reaches the end in 50
    // calls, and negative rates run back.
    const float t = std::clamp(move.t + float(rate) * 0.001f, 0.0f, 1.0f);
    move.t = t;
    const float t2 = t * t, t3 = t2 * t;
    // Cubic Hermite basis: t 0 gives exactly startPoint and t 1 gives endPoint, and the tangents
    // shape the curve between them.
    const float h00 = 2 * t3 - 3 * t2 + 1, h01 = 3 * t2 - 2 * t3, h10 = t3 - 2 * t2 + t,
                h11 = t3 - t2;
    Vec3 position = vecScale(move.startPoint, h00);
    vecAddInPlace(position, vecScale(move.endPoint, h01));
    vecAddInPlace(position, vecScale(move.startTangent, h10));
    vecAddInPlace(position, vecScale(move.endTangent, h11));
    cameraEye = position;

    Vec3 d;
    if (look) {
        // The direction turns from the start direction toward the target and fully faces it from t
        // 0.5 on, since b = 2t is capped at 1.
        const float b = std::min(1.0f, 2.0f * t);
        const Vec3 toTarget = unit(vecSub(move.lookTarget, position));
        d = vecAdd(move.startDirection, vecScale(vecSub(toTarget, move.startDirection), b));
    } else {
        // Without look, d is the curve's derivative, so the camera faces along its path.
        d = vecScale(move.startPoint, 6 * t2 - 6 * t);
        vecAddInPlace(d, vecScale(move.endPoint, 6 * t - 6 * t2));
        vecAddInPlace(d, vecScale(move.startTangent, 3 * t2 - 4 * t + 1));
        vecAddInPlace(d, vecScale(move.endTangent, 3 * t2 - 2 * t));
        vecNormalize(d);
    }
    // Looking straight up or down leaves no side direction: the last one stays.
    Vec3 side{d.y, -d.x, 0.0f};
    // Storing side in move keeps it across calls for the straight-up or straight-down case.
    if (vecNormalize(side) > 0.0f) move.side = side;
    else side = move.side;
    const Vec3 up = unit(cross(side, d));
    // The columns are side, negated up and view direction, and the third column is what
    // viewDirection reads back.
    scriptCameraRotation = Matrix33{{{side.x, -up.x, d.x}, {side.y, -up.y, d.y}, {side.z, -up.z, d.z}}};
    // Done once t reaches the end in the direction of travel. A rate of 0 never reports done.
    return (rate > 0 && t == 1.0f) || (rate < 0 && t == 0.0f) ? 1 : 0;
}

int32_t nativeSetTalkTarget(ScriptRuntime* record, const int32_t* params) {
    GameObject* object = namedObject(record, params[1]);
    if (!object) return 0;
    const float distance = float(params[3]), height = float(params[4]);
    // Param 2 is the end pitch, 3 the distance, 4 the height, 5 an angle added to the heading, and
    // 6 a sideways offset.
    const int32_t angle = params[5], sideOffset = params[6];
    const Angle16 a = Angle16(uint16_t(object->heading + angle));
    Vec3 direction = unit(Vec3{cosAngle16(a), sinAngle16(a), 0.0f});
    const Vec3 at = object->position;
    move.endPoint = Vec3{at.x + distance * direction.x, at.y + distance * direction.y, at.z + height};
    if (sideOffset != 0) {
        // The offset moves the end point along (dy, -dx), perpendicular to the direction, so the
        // distance along the direction is unchanged.
        move.endPoint.x += float(sideOffset) * direction.y;
        move.endPoint.y -= float(sideOffset) * direction.x;
    }
    // The shot starts from the current eye, yaw and pitch, and t restarts at 0.
    move.startPoint = cameraEye;
    move.startYaw = cameraYaw;
    move.startPitch = cameraPitch;
    move.endYaw = Angle16(uint16_t(-angle - object->heading - 0x4000));
    move.endPitch = Angle16(uint16_t(params[2]));
    move.t = 0.0f;
    return 0;
}

int32_t nativeMoveTalkTarget(ScriptRuntime*, const int32_t* params) {
    // A positive frames count runs toward the object and a negative one runs back. Param 2 dims
    // the player lights and param 3 slows the return.
    const int32_t frames = params[1];
    const bool light = params[2] != 0, slowReturn = params[3] != 0;
    // A shot of no frames has no step to take: nothing changes.
    if (frames == 0) return 1;
    // Already at the end for this direction: done without a step.
    if ((frames > 0 && move.t == 1.0f) || (frames < 0 && move.t == 0.0f)) return 1;
    if (frames < 0 && move.t == 1.0f) {
        // The return starts from the view the camera controller keeps for play.
        move.startPoint = cameraGoal;
        move.startYaw = cameraTargetYaw;
    }
    const Vec3 from = unit(Vec3{cosAngle16(move.startYaw), sinAngle16(move.startYaw), 0.0f});
    const Vec3 to = unit(Vec3{cosAngle16(move.endYaw), sinAngle16(move.endYaw), 0.0f});
    const float k = vecDot(from, to);
    // k is the cosine between the start and end yaws. Yaws half a turn apart give k = -1 and a
    // step of 0.5 / frames, so the shot takes twice as many frames.
    float step = (1.0f / float(frames)) * (0.75f + 0.25f * k);
    // The slow return scales the step by t squared, but never below a quarter. At t 0.8 the scale
    // is 0.64, and at t 0.5 it is 0.25.
    if (frames < 0 && slowReturn) step *= std::max(0.25f, move.t * move.t);
    // While the pause menu is open, t holds but the pose is still rewritten.
    if (!pauseMenuOpen) move.t = std::clamp(move.t + step, 0.0f, 1.0f);
    const float t = move.t;
    // Smoothstep of t: v is 0.5 at t 0.5 and flat at both ends.
    const float v = 3 * t * t - 2 * t * t * t;
    // The lights reach 0.2 when v reaches 1.
    if (light) playerLightFactor = 1.0f - 0.8f * v * v;
    cameraEye = vecAdd(move.startPoint, vecScale(vecSub(move.endPoint, move.startPoint), v));

    // Pitch follows v cubed, lagging the yaw's v, and the fixed 0x3FD3 is added on top.
    const int32_t pitch = move.startPitch +
                          int32_t(float(angleDifference(move.startPitch, move.endPitch)) * v * v * v) +
                          0x3FD3;
    const int32_t yaw =
        move.startYaw + int32_t(float(angleDifference(move.startYaw, move.endYaw)) * v);
    Matrix33 r{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    rotateMatrix33(r, 0, Angle16(uint16_t(pitch)));
    const float c = cosAngle16(Angle16(uint16_t(yaw))), s = sinAngle16(Angle16(uint16_t(yaw)));
    // Rotates rows 0 and 1 of the pitched matrix by the yaw.
    for (int j = 0; j < 3; ++j) {
        const float a = r.m[0][j], b = r.m[1][j];
        r.m[0][j] = c * a + s * b;
        r.m[1][j] = c * b - s * a;
    }
    scriptCameraRotation = r;
    // Same end test as at the top, now after the step.
    return (frames > 0 && move.t == 1.0f) || (frames < 0 && move.t == 0.0f) ? 1 : 0;
}
