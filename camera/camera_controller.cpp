// The follow controller: heading, eye and framing of one or two heroes.
#include "camera/camera.h"

#include "camera/camera_heroes.h"
#include "camera/camera_hooks.h"
#include "play/play_state.h"
#include "level/loaded_level.h"
#include "level/level_params.h"
#include "objects/object_flags.h"
#include "input/pad_state.h"
#include "player/player.h"
#include "player/player_record.h"
#include "play/story_flags.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace followCamera {
// Starts at the home heading 0xE000 at the lowest tilt. buildCameraMatrix rebuilds the basis from
// these on every controller step.
Angle16 cameraYaw = kCameraHomeYaw;
Angle16 cameraPitch = Angle16(kCameraPitchMin);
// Identity until the first buildCameraMatrix call. The translation row stays zero.
Matrix43 cameraMatrix = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};
} // namespace followCamera

using followCamera::cameraMatrix;
using followCamera::cameraYaw;

Vec3 cameraPosition = {0, 0, 0};
Vec3 cameraGoal = {0, 0, 0};
Angle16 cameraYawRef = kCameraHomeYaw;
Angle16 cameraPrevYaw = kCameraHomeYaw;
Angle16 cameraTargetYaw = kCameraHomeYaw;
float cameraTurnSpeed = 0.0f;
int32_t cameraAutoTurn = 0;
float cameraBlend = 0.0f;
int32_t cameraSnapFrames = 0;
float cameraFollowFactor = 0.0f;
float cameraHeightRef = 0.0f;
float cameraExtraDistance = 0.0f;
float cameraPitchSpeed = 0.0f;
int16_t activeHeroCount = 0;
int16_t prevActiveHeroCount = 0;
int32_t lastActiveHero = 0;
Vec3 heroTrack[2] = {};
WorldBounds worldBounds = {};
ScreenEdgePlane screenEdgePlanes[4] = {};

namespace {

// The viewing distance before cameraExtraDistance is added.
constexpr float kBaseDistance = 400.0f;
// Width of the band inside each world bound that the framed target is kept out of.
constexpr float kEdgeMargin = 660.0f;
// A hero closer than this to a bound fades the follow step to zero.
constexpr float kEdgeFadeStart = 460.0f;
// How long the no-camera hint shows.
constexpr int32_t kHintFrames = 120;

void showNoCameraHint(int32_t player, int32_t frames) {
    if (cameraHooks.showNoCameraHint) cameraHooks.showNoCameraHint(player, frames);
}
// About 1/120, so cameraBlend falls from 1 to 0 over 120 steps.
constexpr float kBlendStep = 0.008333334f;

// Keeps the low 16 bits as a signed angle. For example, 0x10005 becomes 5 and 0xE000 becomes
// -0x2000.
Angle16 wrap(int32_t v) { return Angle16(int16_t(uint16_t(uint32_t(v)))); }

// The columns of the rotation rows: R is screen right, D is screen down and F is the view
// direction.
Vec3 columnR() { return {cameraMatrix.m[0][0], cameraMatrix.m[1][0], cameraMatrix.m[2][0]}; }
Vec3 columnD() { return {cameraMatrix.m[0][1], cameraMatrix.m[1][1], cameraMatrix.m[2][1]}; }
Vec3 columnF() { return {cameraMatrix.m[0][2], cameraMatrix.m[1][2], cameraMatrix.m[2][2]}; }

// Moves the target inside the margin of the edges that the level keeps; the depth of the
// deeper intrusion (in margins), 0 outside every margin.
float applyEdgeMargin(Vec3& target) {
    // Level flag 0x4 turns the margins on. Flags 0x4000, 0x8000, 0x20000 and 0x10000 each exempt
    // the low-x, high-x, low-y and high-y edge.
    if (!(levelFlags & 0x4)) return 0.0f;
    const WorldBounds& b = worldBounds;
    float ex = 0.0f, ey = 0.0f;
    if (target.x < b.min[0] + kEdgeMargin && !(levelFlags & 0x4000)) {
        // Depth in margins. With min 0 and target.x 330, ex = (660 - 330) / 660 = 0.5, and the
        // target moves to 660.
        ex = (b.min[0] + kEdgeMargin - target.x) / kEdgeMargin;
        target.x = b.min[0] + kEdgeMargin;
    } else if (target.x > b.max[0] - kEdgeMargin && !(levelFlags & 0x8000)) {
        ex = (target.x - (b.max[0] - kEdgeMargin)) / kEdgeMargin;
        target.x = b.max[0] - kEdgeMargin;
    }
    if (target.y < b.min[1] + kEdgeMargin && !(levelFlags & 0x20000)) {
        ey = (b.min[1] + kEdgeMargin - target.y) / kEdgeMargin;
        target.y = b.min[1] + kEdgeMargin;
    } else if (target.y > b.max[1] - kEdgeMargin && !(levelFlags & 0x10000)) {
        ey = (target.y - (b.max[1] - kEdgeMargin)) / kEdgeMargin;
        target.y = b.max[1] - kEdgeMargin;
    }
    // Only the deeper of the two axes is reported. Callers test it for zero to know whether any
    // margin was entered.
    return std::max(ex, ey);
}

// The distance of a live position to the nearest bound (at most 5000).
float boundsDistance(const Vec3& p) {
    const WorldBounds& b = worldBounds;
    // Starts at 5000, so a position far from every bound reports 5000. Only x and y are measured.
    float d = 5000.0f;
    d = std::min(d, std::fabs(p.x - b.max[0]));
    d = std::min(d, std::fabs(p.y - b.max[1]));
    d = std::min(d, std::fabs(p.x - b.min[0]));
    d = std::min(d, std::fabs(p.y - b.min[1]));
    return d;
}

bool levelIs(const char* name) { return std::strcmp(currentLevelName, name) == 0; }

float turnAxis(int player) { return padStates[player].rightStickX; }
bool centrePressed(int player) { return padStates[player].pressed & kPadCameraCentre; }

// The step of one followed hero; sets target, t and edge.
Vec3 followOne(const Vec3& pos, bool snapping, float dist, Vec3& target, float& t, float& edge) {
    const int32_t p = lastActiveHero;
    const Player* hero = cameraHero(p);
    target = heroTrack[p];
    // Near 0 just after the followed count changes, so the step starts small and grows over 120
    // frames.
    t = 1.0f - cameraBlend;
    edge = applyEdgeMargin(target);
    // The framed height follows the hero only while not jumping and above cameraHeightMin, capped
    // at cameraHeightMax.
    if (!hero->jumpStarted && heroTrack[p].z > cameraHeightMin)
        cameraHeightRef = std::min(heroTrack[p].z, cameraHeightMax);
    const Vec3 f = columnF();
    // The goal sits dist behind the target along F, at the framed height plus 36.
    cameraGoal = {target.x - f.x * dist, target.y - f.y * dist, cameraHeightRef - f.z * dist + 36.0f};
    // Per frame the eye covers a quarter of the horizontal gap and 6% of the vertical gap, both
    // scaled by t. Snapping covers the whole gap.
    const float k = snapping ? 1.0f : t * 0.25f;
    const float kz = snapping ? 1.0f : t * 0.06f;
    Vec3 step = {(cameraGoal.x - pos.x) * k, (cameraGoal.y - pos.y) * k, (cameraGoal.z - pos.z) * kz};
    if (edge != 0.0f && !snapping) {
        // Near a bound the step shrinks with the hero's distance past 460, over 200 units. At 560
        // from the nearest bound the fade is 0.5.
        float fade = std::min(1.0f, std::max(0.0f, boundsDistance(hero->position) - kEdgeFadeStart) / 200.0f);
        // On this level the step never fades below 1/8.
        if (levelIs("sigtower")) fade = std::max(fade, 0.125f);
        step = vecScale(step, fade);
        t *= fade;
    }
    return step;
}

// The framing point between two heroes at the middle of their projected horizontal positions.
float framingFraction(const Vec3& p0, const Vec3& p1) {
    const Vec3 r = columnR(), f = columnF();
    // Each hero is projected on R and F, and 10000 is added to the depth before the two depths are
    // compared.
    const float x0 = vecDot(r, p0), z0 = vecDot(f, p0) + 10000.0f;
    const float x1 = vecDot(r, p1), z1 = vecDot(f, p1) + 10000.0f;
    // The average of the two heroes' across/depth ratios.
    const float ratio = (x1 / z1 + x0 / z0) / 2.0f;
    const float divisor = (x1 - x0) - (z1 - z0) * ratio;
    // Two heroes on one spot leave no line to divide: their midpoint is the point.
    if (divisor == 0.0f) return 0.5f;
    // Solves x0 + s(x1 - x0) = ratio * (z0 + s(z1 - z0)). For x0 = -100, x1 = 100 and equal
    // depths, ratio is 0 and s = 100 / 200 = 0.5, the midpoint.
    const float s = (z0 * ratio - x0) / divisor;
    return std::isfinite(s) ? s : 0.5f;
}

// The step of two followed heroes; sets target, t, edge and the far flag.
Vec3 followTwo(const Vec3& pos, bool snapping, bool settling, float dist, Vec3& target, float& t,
               float& edge, bool& far) {
    const Vec3 p0 = heroTrack[0], p1 = heroTrack[1];
    const Player* h0 = cameraHero(0);
    const Player* h1 = cameraHero(1);
    const float spread = vecLength(vecSub(p0, p1));
    // The framed height is the heroes' mean height, capped. Unlike followOne it takes no jump
    // check and no minimum.
    cameraHeightRef = std::min((p0.z + p1.z) / 2.0f, cameraHeightMax);
    // The target is the point on the segment from hero 0 to hero 1 at the framing fraction.
    target = vecAdd(p0, vecScale(vecSub(p1, p0), framingFraction(p0, p1)));
    edge = applyEdgeMargin(target);
    const Vec3 r = columnR(), d = columnD(), f = columnF();
    // Screen up, the negated D column.
    const Vec3 u = vecScale(d, -1.0f);
    cameraGoal = {target.x - f.x * dist, target.y - f.y * dist, target.z - f.z * dist + 36.0f};
    Vec3 delta = vecSub(cameraGoal, pos);
    const float length = vecLength(delta);
    // Far means the heroes are more than 300 apart or the eye is more than 30 from its goal. It
    // blocks turning and the centre button.
    far = spread > 300.0f || length > 30.0f;
    float o = 1.0f, b = 1.0f;
    t = 1.0f;
    if (!snapping) {
        // The eye never moves more than 40 units of raw delta per frame before the other scalings.
        if (length > 40.0f) delta = vecScale(delta, 40.0f / length);
        t = 1.0f - cameraBlend;
        delta.x *= t * 0.25f;
        delta.y *= t * 0.25f;
        delta.z *= t * 0.2f;
        // Only once the count-change blend is over: o and b cut motion as the heroes spread across
        // and up the screen. Heroes 195 apart across the screen give o = 0.5.
        if (cameraBlend == 0.0f) {
            o = 1.0f - std::min(1.0f, std::fabs(vecDot(r, p0) - vecDot(r, p1)) / 390.0f);
            b = 1.0f - std::min(1.0f, std::fabs(vecDot(d, p0) - vecDot(d, p1)) / 248.0f);
            t = std::min(o, b);
            delta.z *= t;
        }
        if (edge != 0.0f) {
            // The nearer of the two heroes sets the fade, over 100 units, and cubing it drops it
            // sharply. At 510 from a bound the fade is 0.5 cubed, 0.125.
            const float nearest = std::min(boundsDistance(h0->position), boundsDistance(h1->position));
            float fade = std::min(1.0f, std::max(0.0f, nearest - kEdgeFadeStart) / 100.0f);
            fade = fade * fade * fade;
            if (levelIs("sigtower")) fade = std::max(fade, 0.125f);
            // On this level the edge never fades the step.
            if (levelIs("swamp2")) fade = 1.0f;
            delta = vecScale(delta, fade);
            t *= fade;
        }
        // Applies only to motion toward screen up, and never while settling.
        if (!settling && vecDot(u, delta) > 0.0f) {
            // Damped while a hero already stands outside the side planes.
            float outside = 0.0f;
            // Checks planes 0 and 1, left and right, for both heroes, and sums how far each one
            // stands outside.
            for (const Player* h : {h0, h1})
                for (int k = 0; k < 2; ++k) {
                    const float s = vecDot(vecSub(h->position, screenEdgePlanes[k].point),
                                           screenEdgePlanes[k].normal);
                    if (s < 0.0f) outside += s;
                }
            // outside is negative. A total of -5 halves b, and -10 or less stops the upward
            // motion.
            if (outside != 0.0f) b *= 1.0f - std::min(1.0f, outside / -10.0f);
        }
    }
    // The step is rebuilt from its components: across scaled by o, up scaled by b, and a forward
    // part.
    const float a = vecDot(r, delta) * o;
    const float up = vecDot(u, delta) * b;
    Vec3 forward;
    // Snapping keeps the full forward component. Otherwise only a vertical part, weighted by f.z
    // squared, remains.
    if (snapping)
        forward = vecScale(f, vecDot(f, delta));
    else
        forward = {0.0f, 0.0f, f.z * f.z * delta.z};
    // Either hero jumping quarters the forward part.
    if (h0->jumpStarted || h1->jumpStarted) forward = vecScale(forward, 0.25f);
    Vec3 step = vecAdd(vecAdd(vecScale(r, a), vecScale(u, up)), forward);
    // Outside snapping the height comes only from the forward part, so the across and up
    // components move only x and y.
    if (!snapping) step.z = forward.z;
    return step;
}

void startAutoTurn() {
    // The reference returns to the home heading, so the heading clamp recentres there.
    cameraYawRef = kCameraHomeYaw;
    const uint16_t yaw = uint16_t(cameraYaw);
    // Picks the turn direction from the current heading: 0x6000 to 0xE000 as unsigned gives +1,
    // anything else gives -1.
    cameraAutoTurn = (yaw >= 0x6000 && yaw <= 0xE000) ? 1 : -1;
}

} // namespace

void buildCameraMatrix() {
    // The same basis setCamera builds: the identity tilted about x, then turned by the yaw.
    Matrix33 r = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    // Tilts by the pitch plus a fixed offset, wrapped to 16 bits.
    rotateMatrix33(r, 0, wrap(int32_t(followCamera::cameraPitch) + 16339));
    const float c = cosAngle16(cameraYaw);
    const float s = sinAngle16(cameraYaw);
    // Turns rows 0 and 1 by the yaw. At yaw 0, c = 1 and s = 0, so the tilted basis is unchanged.
    for (int j = 0; j < 3; ++j) {
        const float a = r.m[0][j], b = r.m[1][j];
        r.m[0][j] = c * a + s * b;
        r.m[1][j] = c * b - s * a;
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) cameraMatrix.m[i][j] = r.m[i][j];
    cameraMatrix.m[3][0] = cameraMatrix.m[3][1] = cameraMatrix.m[3][2] = 0.0f;
}

bool updateCameraController(Vec3& position, bool settling) {
    const int32_t players = cameraPlayerCount();
    // Saved before the recount, so the blend test below sees whether the followed count changed
    // this frame.
    prevActiveHeroCount = activeHeroCount;
    int16_t followed = 0;
    for (int32_t i = 0; i < players; ++i) {
        const Player* h = cameraHero(i);
        // A hero is followed only when it is alive and its hideCountdown is zero. The last such
        // index becomes lastActiveHero.
        if (h && !(h->flags & NotAlive) && h->hideCountdown == 0) {
            ++followed;
            lastActiveHero = i;
        }
    }
    activeHeroCount = followed;
    // With nobody to follow the step ends here: matrix, blend, snap frames and position are left
    // untouched.
    if (players == 0 || followed == 0) return false;

    buildCameraMatrix();
    const bool snapping = cameraSnapFrames != 0;
    // Snapping cancels any blend. Otherwise a change in the followed count restarts the 120-frame
    // blend and stops an auto-turn.
    if (snapping) {
        cameraBlend = 0.0f;
    } else if (activeHeroCount != prevActiveHeroCount) {
        cameraBlend = 1.0f;
        cameraAutoTurn = 0;
    }
    const float dist = kBaseDistance + cameraExtraDistance;
    // Snapping turns from the current heading instead of the last smoothed one.
    const Angle16 prevYaw = snapping ? cameraYaw : cameraPrevYaw;

    for (int32_t i = 0; i < players; ++i) {
        const Player* h = cameraHero(i);
        if (!h) continue;
        heroTrack[i].x = h->position.x;
        heroTrack[i].y = h->position.y;
        // Height is frozen during a jump unless snapping, so the camera does not bob with jumps.
        if (!h->jumpStarted || snapping) heroTrack[i].z = h->position.z;
    }

    const bool two = followed >= 2;
    Vec3 target;
    float t = 1.0f, edge = 0.0f;
    bool far = false;
    const Vec3 step = two ? followTwo(position, snapping, settling, dist, target, t, edge, far)
                          : followOne(position, snapping, dist, target, t, edge);
    vecAddInPlace(position, step);

    // Turning back to the home heading on the camera-centre button.
    const int32_t p = lastActiveHero;
    // The centre button works only when no auto-turn is running, level flag 0x400 is clear and the
    // target is outside the margins.
    if (cameraAutoTurn == 0 && !(levelFlags & 0x400) && edge == 0.0f) {
        if (two) {
            const bool first = centrePressed(0), second = centrePressed(1);
            // With two heroes far apart the button shows a hint instead: to hero 0 if it pressed,
            // otherwise to hero 1.
            if ((first || second) && far)
                showNoCameraHint(first ? 0 : 1, kHintFrames);
            else if (first || second)
                startAutoTurn();
        } else if (centrePressed(p)) {
            startAutoTurn();
        }
    }
    if (cameraAutoTurn != 0) {
        // An auto-turn ends within 128 units of the reference, inside a margin, or when the stick
        // is pushed past 0.8.
        if (edge != 0.0f || std::abs(int32_t(wrap(cameraYaw - cameraYawRef))) <= 128) cameraAutoTurn = 0;
        const bool turning = two ? (std::fabs(turnAxis(0)) > 0.8f || std::fabs(turnAxis(1)) > 0.8f)
                                 : std::fabs(turnAxis(p)) > 0.8f;
        if (turning) cameraAutoTurn = 0;
    }

    // The heading toward the framed point, held near the reference.
    Angle16 h = wrap(atan2Angle16(target.x - position.x, target.y - position.y));
    if (cameraAutoTurn == 0) {
        // Outside an auto-turn the heading stays within 3640 units of the reference, about 20
        // degrees, since 0x4000 is a quarter turn.
        const int32_t off = std::clamp<int32_t>(wrap(h - cameraYawRef), -3640, 3640);
        h = wrap(cameraYawRef + off);
    }

    bool canTurn = !(levelFlags & 0x400) && cameraBlend == 0.0f && !storyOwnsCamera() &&
                   !levelLoadingFlag && edge == 0.0f;
    if (two && far) canTurn = false;
    if (canTurn) {
        float v;
        if (cameraAutoTurn != 0)
            v = float(cameraAutoTurn);
        else if (!two)
            v = turnAxis(p);
        else
            v = std::fabs(turnAxis(0)) > std::fabs(turnAxis(1)) ? turnAxis(0) : turnAxis(1);
        // The speed gains 0.15 of the stick, is clamped to ±1, and then loses 15%. A stick held at
        // 1 settles where s = 0.85(s + 0.15), that is 0.85.
        cameraTurnSpeed = std::clamp(cameraTurnSpeed + 0.15f * v, -1.0f, 1.0f);
        showNoCameraHint(0, 0);
        showNoCameraHint(1, 0);
        // The decay runs on both paths, so the speed falls away once turning is blocked or the
        // stick is released.
        cameraTurnSpeed -= 0.15f * cameraTurnSpeed;
    } else {
        cameraTurnSpeed -= 0.15f * cameraTurnSpeed;
        for (int32_t i = 0; i < players; ++i) {
            const Player* hero = cameraHero(i);
            if (hero && !(hero->flags & NotAlive) && std::fabs(turnAxis(i)) > 0.25f)
                showNoCameraHint(i, kHintFrames);
        }
    }

    float rate = std::fabs(cameraTurnSpeed);
    // A fast turn moves the reference to the previous heading, so the clamp above follows the
    // player's turn instead of pulling back.
    if (cameraAutoTurn == 0 && rate > 0.25f) cameraYawRef = prevYaw;
    // Tiny speeds snap to zero, which also switches the smoothing below to its framing mode.
    if (rate < 0.01f) cameraTurnSpeed = rate = 0.0f;

    // Speed 0.5 asks for 1000 units past the previous heading.
    const Angle16 desired = wrap(prevYaw + int32_t(std::trunc(2000.0f * cameraTurnSpeed)));
    const int32_t diff = wrap(h - desired);
    // The correction blends by rate from the framed heading h toward desired. At rate 0 the new
    // yaw is h, at rate 1 it is desired, and at rate 0.5 with diff 1000 it is h - 500.
    const int32_t correction = int32_t(std::trunc(float(std::abs(diff)) * rate));
    const Angle16 newYaw = wrap(diff > 0 ? h - correction : h + correction);
    cameraYaw = newYaw;

    if (!snapping) {
        bool smooth = true;
        // Inside a margin the heading holds at the previous one, and eases only while the player
        // is turning.
        if (edge != 0.0f) {
            cameraYaw = prevYaw;
            smooth = rate != 0.0f;
        }
        if (smooth) {
            const int32_t g = wrap(prevYaw - newYaw);
            // The heading covers 1/8 of the gap per frame while turning, and 1/8 scaled by the
            // follow factor otherwise. A gap of 800 with t = 1 turns 100.
            const float k = rate != 0.0f ? 0.125f : t * 0.125f;
            const int32_t turn = int32_t(std::trunc(k * float(std::abs(g))));
            cameraYaw = wrap(g > 0 ? prevYaw - turn : prevYaw + turn);
            if (rate != 0.0f) {
                // The basis is rebuilt for the new heading, and the eye is pulled toward its orbit
                // position dist behind the target: by rate in x and y, by 1/8 in height.
                buildCameraMatrix();
                const Vec3 f = columnF();
                position.x += (target.x - f.x * dist - position.x) * rate;
                position.y += (target.y - f.y * dist - position.y) * rate;
                position.z += (cameraHeightRef - f.z * dist + 36.0f - position.z) * 0.125f;
            }
        }
    }

    // cameraPrevYaw keeps the smoothed heading for the next step's start, while cameraTargetYaw
    // keeps the unsmoothed one.
    cameraPrevYaw = cameraYaw;
    cameraTargetYaw = newYaw;
    // updateTilt in the frame code scales the pitch speed by this value.
    cameraFollowFactor = t;
    if (cameraBlend > 0.0f) cameraBlend = std::max(0.0f, cameraBlend - kBlendStep);
    if (cameraSnapFrames > 0) --cameraSnapFrames;
    // True whenever the target entered an edge margin this step.
    return edge != 0.0f;
}
