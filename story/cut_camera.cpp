// The cut scene camera: Hermite segments through the keys of the position, yaw and pitch
// tracks with corners and cuts, look-at easing between actors, four black frames at a cut,
// and the hand-over of the result to the view.
#include "story/cut_player.h"

#include "render/view.h"
#include "engine/math/angle16.h"
#include "engine/math/matrix.h"
#include "objects/game_object.h"
#include "play/play_state.h"
#include "play/story_flags.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kKeyGap = 0.01f;      // keys closer than this count as one time
constexpr float kSnapWindow = 0.04f;  // a cut is noticed this soon after its time
constexpr float kNoLaterKey = 1000000.0f;
constexpr int32_t kDefaultYaw = int16_t(0xE000);
constexpr int32_t kDefaultPitch = 10000;
constexpr int32_t kBaseTilt = 16339;
constexpr double kRadiansToAngle16 = 10430.378;
constexpr double kTurn = 65536.0;

const std::vector<CutEvent>& events() { return cutPlayer.events; }

bool isKey(int32_t i, int16_t track) {
    const CutEvent& e = events()[size_t(i)];
    return e.kind == kCutCameraKey && e.type == track;
}

// The key of the track at or before tau: forward from the next event to the first event at
// tau or later (or the last), then back to the first key of the track at tau or earlier.
int32_t keyAtOrBefore(int16_t track, float tau) {
    const int32_t n = int32_t(events().size());
    if (n == 0) return -1;
    int32_t i = std::clamp(cutPlayer.nextEvent, 0, n - 1);
    while (i < n - 1 && events()[size_t(i)].time < tau) ++i;
    for (; i >= 0; --i)
        if (isKey(i, track) && events()[size_t(i)].time <= tau) return i;
    return -1;
}

// The key of the track at or after tau: back from `from` to the last event before tau (or
// the first), then forward to the first key of the track at tau or later.
int32_t keyAtOrAfter(int16_t track, float tau, int32_t from) {
    const int32_t n = int32_t(events().size());
    if (n == 0) return -1;
    int32_t i = std::clamp(from, 0, n - 1);
    while (i > 0 && events()[size_t(i)].time >= tau) --i;
    for (; i < n; ++i)
        if (isKey(i, track) && events()[size_t(i)].time >= tau) return i;
    return -1;
}

// A corner or cut mark lies exactly at time T.
bool markAt(int16_t track, float time) {
    const int32_t k = keyAtOrAfter(track, time, cutPlayer.nextEvent);
    return k >= 0 && events()[size_t(k)].time == time;
}

double component(const CutEvent& e, int c) { return double(c == 0 ? e.a : c == 1 ? e.b : e.c); }

// Brings v within half a turn of reference.
double nearTurn(double v, double reference) { return v - kTurn * std::round((v - reference) / kTurn); }

// 16 bits of a whole number (wrapping); 0 for a value that is not finite.
Angle16 toAngle16(double v) { return Angle16(uint16_t(wholeAngleUnits(std::fmod(v, kTurn)))); }

enum class Wrap { None, Yaw, Pitch };

// Evaluates one track at t into out (components 0..count-1). False when the track has no key
// at or before t. Notes a snap for a cut at the key's time.
bool evaluateTrack(int16_t track, float t, int count, Wrap wrap, double* out, bool* snap) {
    const int32_t k1 = keyAtOrBefore(track, t);
    if (k1 < 0) return false;
    const CutEvent& e1 = events()[size_t(k1)];
    const float d = e1.time;
    if (snap && markAt(kTrackCut, d) && t - d < kSnapWindow && d > cutPlayer.lastCameraCut) {
        cutPlayer.lastCameraCut = d;
        *snap = true;
    }
    const int32_t k2 = keyAtOrAfter(track, d + kKeyGap, cutPlayer.nextEvent);
    if (k2 < 0) {
        for (int c = 0; c < count; ++c) out[c] = component(e1, c);
        return true;
    }
    const int32_t k0 = keyAtOrBefore(track, d - kKeyGap);
    const CutEvent& e2 = events()[size_t(k2)];
    const float c2 = e2.time;
    const int32_t k3 = keyAtOrAfter(track, c2 + kKeyGap, cutPlayer.nextEvent);
    const bool cutAtD = markAt(kTrackCut, d), cutAtC = markAt(kTrackCut, c2);
    const bool noStartTangent = k0 < 0 || markAt(kTrackCorner, d) || cutAtD || cutAtC;
    const bool noEndTangent = k3 < 0 || markAt(kTrackCorner, c2) || cutAtC ||
                              markAt(kTrackCut, events()[size_t(k3)].time);
    const double span = double(c2) - d;
    const double s = (double(t) - d) / span;
    for (int c = 0; c < count; ++c) {
        double v1 = component(e1, c), v2 = component(e2, c);
        double v0 = k0 >= 0 ? component(events()[size_t(k0)], c) : 0.0;
        double v3 = k3 >= 0 ? component(events()[size_t(k3)], c) : 0.0;
        if (wrap != Wrap::None) v2 = nearTurn(v2, v1);
        if (wrap == Wrap::Yaw) {
            v0 = nearTurn(v0, v1);
            v3 = nearTurn(v3, v2);
        }
        double t1 = 0.0, t2 = 0.0;
        if (!noStartTangent)
            t1 = ((v1 - v0) * span / (double(d) - events()[size_t(k0)].time) + (v2 - v1)) * 0.5;
        if (!noEndTangent)
            t2 = ((v2 - v1) + (v3 - v2) * span / (double(events()[size_t(k3)].time) - c2)) * 0.5;
        // Before a cut the segment holds still: the camera jumps at the cut.
        const double end = cutAtC ? v1 : v2;
        out[c] = double(hermite(float(s), float(v1), float(end), float(t1), float(t2)));
    }
    return true;
}

// Yaw and pitch that face actor `index` from the camera; false without its object.
bool faceActor(int32_t index, const Vec3& eye, int32_t* yaw, int32_t* pitch) {
    GameObject* actor = cutActorObject(index);
    if (!actor) return false;
    const double dx = double(actor->position.x) - eye.x, dy = double(actor->position.y) - eye.y;
    const double dz = double(actor->position.z) + actor->height / 2.0 - eye.z;
    const int16_t heading = int16_t(uint16_t(wholeAngleUnits(std::atan2(dy, dx) * kRadiansToAngle16)));
    const int16_t tilt =
        int16_t(uint16_t(wholeAngleUnits(std::atan2(dz, std::sqrt(dx * dx + dy * dy)) * kRadiansToAngle16)));
    *yaw = int16_t(uint16_t(16384 - heading));
    *pitch = int16_t(uint16_t(-tilt));
    return true;
}

void lookAt(float t) {
    CutPlayer& cp = cutPlayer;
    const int32_t a = keyAtOrBefore(kTrackLookAt, t);
    const int32_t b = keyAtOrAfter(kTrackLookAt, a >= 0 ? events()[size_t(a)].time + kKeyGap : t,
                                   cp.nextEvent);
    if (a < 0 && b < 0) return;
    const float tA = a >= 0 ? events()[size_t(a)].time : 0.0f;
    const float tB = b >= 0 ? events()[size_t(b)].time : kNoLaterKey;
    int32_t startYaw = cp.cameraYaw, startPitch = cp.cameraPitch;
    int32_t endYaw = cp.cameraYaw, endPitch = cp.cameraPitch;
    if (a >= 0 && events()[size_t(a)].a != -1)
        faceActor(events()[size_t(a)].a, cp.cameraPosition, &startYaw, &startPitch);
    if (b >= 0 && events()[size_t(b)].a != -1)
        faceActor(events()[size_t(b)].a, cp.cameraPosition, &endYaw, &endPitch);
    const double s = std::clamp((double(t) - tA) / (double(tB) - tA), 0.0, 1.0);
    const double w = 3 * s * s - 2 * s * s * s;
    const double yawEnd = nearTurn(endYaw, startYaw), pitchEnd = nearTurn(endPitch, startPitch);
    cp.cameraYaw = toAngle16(startYaw + (yawEnd - startYaw) * w);
    cp.cameraPitch = toAngle16(startPitch + (pitchEnd - startPitch) * w);
}

} // namespace

void updateCutCamera(float t) {
    CutPlayer& cp = cutPlayer;
    bool snap = false;
    double v[3];
    if (evaluateTrack(kTrackPosition, t, 3, Wrap::None, v, &snap))
        cp.cameraPosition = Vec3{float(v[0]), float(v[1]), float(v[2])};
    cp.cameraYaw = evaluateTrack(kTrackYaw, t, 1, Wrap::Yaw, v, &snap) ? toAngle16(v[0])
                                                                       : Angle16(kDefaultYaw);
    cp.cameraPitch = evaluateTrack(kTrackPitch, t, 1, Wrap::Pitch, v, nullptr) ? toAngle16(v[0])
                                                                               : Angle16(kDefaultPitch);
    lookAt(t);
    if (snap) cutBlackFrames = 4;
}

void applyCutCameraView() {
    const CutPlayer& cp = cutPlayer;
    Matrix33 r{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    rotateMatrix33(r, 0, Angle16(uint16_t(cp.cameraPitch + kBaseTilt)));
    const float c = cosAngle16(cp.cameraYaw);
    const float s = cosAngle16(Angle16(uint16_t(cp.cameraYaw - 16384)));
    for (int j = 0; j < 3; ++j) {
        const float a = r.m[0][j], b = r.m[1][j];
        r.m[0][j] = c * a + s * b;
        r.m[1][j] = c * b - s * a;
    }
    scriptCameraRotation = r;
    setCamera(cp.cameraPosition, cp.cameraYaw, cp.cameraPitch, &scriptCameraRotation);
}
