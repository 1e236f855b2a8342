/*
 * Keeps the camera and the matrices derived from it. setCamera shakes the eye using the game's
 * random draws, and builds the rotation from yaw and pitch unless one is given. It stores the
 * rotation with the eye's translation in cameraMatrix, multiplies that by the fixed projection
 * into viewProjection, its copy and a quarter-scaled variant, and then refreshes the frustum.
 * transformByView and screenPointOnPlane read the last call's camera. startCameraShake raises the
 * shake and the pad rumble.
 */
#include "render/view.h"

#include "engine/math/gamerandom.h"
#include "play/live_options.h"
#include "play/pause.h"
#include "input/pad_state.h"
#include "player/player_record.h"
#include "render/view_frustum.h"
#include "render/water.h"
#include "world/path_search.h"
#include "world/world_anim_slots.h"

#include <cmath>

Vec3 cameraEye = {0, 0, 0};
Angle16 cameraYaw = 0;
Angle16 cameraPitch = 0;
Matrix43 cameraMatrix = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};
const Matrix44 projectionMatrix = {{{496.0f, 0, 0, 0},
                                    {0, 496.0f, 0, 0},
                                    {0, 0, 1.0013351f, 1.0f},
                                    {0, 0, -4.0053406f, 0}}};
Matrix44 viewProjection = identityMatrix44();
Matrix44 viewProjectionCopy = identityMatrix44();
Matrix44 quarterViewProjection = identityMatrix44();
Vec3 viewFocusPoint = {0, 0, 0};
float cameraShake = 0.0f;

namespace {

// Angle16 of the tilt that turns the identity to look along +y before the pitch.
constexpr int kBaseTilt = 16339;

float shakeOffset() { return float(gameRandom()) / 65536.0f * cameraShake; }

} // namespace

void setCamera(const Vec3& eye, Angle16 yaw, Angle16 pitch, const Matrix33* rotation) {
    Vec3 e = eye;
    if (cameraShake > 0.0f && !isGamePaused()) {
        // Three draws in x, y, z order: the replay of a level depends on it.
        e.x += shakeOffset();
        e.y += shakeOffset();
        e.z += shakeOffset();
        // Each shaken call lowers the shake by 0.5, so a shake of 3 lasts six calls.
        cameraShake -= 0.5f;
    }
    cameraEye = e;

    Matrix33 r;
    if (rotation) {
        r = *rotation;
    } else {
        r = Matrix33{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
        rotateMatrix33(r, 0, Angle16(int(pitch) + kBaseTilt));
        const float c = cosAngle16(yaw);
        const float s = cosAngle16(Angle16(int(yaw) - 16384));
        for (int j = 0; j < 3; ++j) {
            const float a = r.m[0][j], b = r.m[1][j];
            r.m[0][j] = c * a + s * b;
            r.m[1][j] = c * b - s * a;
        }
    }
    cameraYaw = yaw;
    cameraPitch = pitch;

    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) cameraMatrix.m[i][j] = r.m[i][j];
    // The translation row is minus the eye taken through the rotation, so the eye lands at the
    // camera origin.
    for (int j = 0; j < 3; ++j)
        cameraMatrix.m[3][j] = -(e.x * r.m[0][j] + e.y * r.m[1][j] + e.z * r.m[2][j]);

    mulMatrix43by44(viewProjection, cameraMatrix, projectionMatrix);
    viewProjectionCopy = viewProjection;
    // Only the rotation is scaled, not the translation, so a point given at four times its world
    // coordinates maps to where viewProjection maps its world position.
    Matrix43 quarter = cameraMatrix;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) quarter.m[i][j] *= 0.25f;
    mulMatrix43by44(quarterViewProjection, quarter, projectionMatrix);

    updateViewFrustum();
}

void transformByView(const Vec3& p, float& x, float& y, float& w) {
    const Matrix44& m = viewProjection;
    x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
    y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
    // z is not computed; callers get x, y and w for a perspective divide.
    w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
}

bool screenPointOnPlane(float x, float y, float height, Vec3* out) {
    // The projection maps camera (x, y, z) to (496 x / z, 496 y / z) from the screen centre:
    // the ray through the point in camera space, turned back into the world by the
    // transposed rotation.
    const float cam[3] = {(x - 320.0f) / 496.0f, (y - 240.0f) / 496.0f, 1.0f};
    float d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = cam[0] * cameraMatrix.m[i][0] + cam[1] * cameraMatrix.m[i][1] + cam[2] * cameraMatrix.m[i][2];
    // A ray nearly parallel to the plane, or a NaN direction, has no hit.
    if (!(std::fabs(d[2]) > 1e-6f)) return false;
    const float t = (height - cameraEye.z) / d[2];
    // Hits behind the eye and non-finite distances are rejected. Example: an eye at z 100, height
    // 0 and d[2] of -0.5 give t = 200.
    if (!(t > 0) || !std::isfinite(t)) return false;
    *out = {cameraEye.x + t * d[0], cameraEye.y + t * d[1], height};
    return true;
}

void startCameraShake(float amount) {
    // The shake only rises; a weaker call leaves the stronger shake in place.
    if (amount > cameraShake) cameraShake = amount;
    if (!vibration) return;
    for (int p = 0; p < playerCount && p < 2; ++p) {
        const PlayerRecord& rec = playerRecords[p];
        if (!rec.player || !(rec.hitPoints > 0.0f)) continue;
        // This is twice the amount, truncated: an amount of 15 gives 30 frames and a decrement of
        // 1/30.
        const float f = std::trunc((amount + amount) / 60.0f * 60.0f);
        const int32_t frames = int32_t(std::fmin(f, 1.0e9f));
        PadRumble& r = padRumble[p];
        // A longer rumble already running is kept.
        if (frames > r.framesLeft) {
            r.framesLeft = frames;
            r.strength = 1.0f;
            r.decrement = 1.0f / float(frames);
        }
    }
}

void resetWorldView() {
    cameraShake = 0.0f;
    resetPathSearches();
    dropCountdown = 0;
    emptyWorldAnimSlots();
}
