/*
 * Builds a six-bone blocky humanoid and its animation for tests. measures derives all sizes from
 * the figure's height and bulk. The add functions emit boxes bound to bones at those sizes.
 * figureJoint gives the pivots that both the boxes and the skeleton use, so a turn about a joint
 * lines up with the mesh. figureMotionOf picks a motion from a clip name. figureBones samples that
 * motion's pose across the clip and turns each bone's rotations into quaternions. It then stores
 * them, and the root's shift, as fixed-point start values plus slope tracks.
 */
#include "tests/support/figure_rig.h"

#include "tests/support/tex_builder.h"

#include <algorithm>
#include <cmath>

namespace testsupport {

namespace {

// Colour atlas cells of a figure.
enum Cell { kClothes, kLegs, kHead, kHair, kEyes };

// Parent bone of each bone index, -1 for the root; kDepth gives each bone's depth in this tree,
// one more than its parent's.
constexpr int kParent[kFigureBones] = {-1, kFigureRoot, kFigureTorso, kFigureTorso, kFigureRoot, kFigureRoot};
constexpr int8_t kDepth[kFigureBones] = {0, 1, 2, 2, 1, 1};

uint32_t shade(uint32_t rgba, float f) {
    uint32_t out = rgba & 0xFF000000u;
    for (int k = 0; k < 3; ++k) {
        const float c = float((rgba >> (8 * k)) & 0xFF) * f;
        out |= uint32_t(std::clamp(c, 0.0f, 255.0f)) << (8 * k);
    }
    return out;
}

// Linear blend of the colour channels, so t 0 gives a and t 1 gives b. Alpha is always 0xFF.
uint32_t mix(uint32_t a, uint32_t b, float t) {
    uint32_t out = 0xFF000000u;
    for (int k = 0; k < 3; ++k) {
        const float c = float((a >> (8 * k)) & 0xFF) * (1 - t) + float((b >> (8 * k)) & 0xFF) * t;
        out |= uint32_t(std::clamp(c, 0.0f, 255.0f)) << (8 * k);
    }
    return out;
}

// The measures of a figure (units).
struct Measures {
    float h, hipZ, legX, legHalf, bodyX, bodyY, shoulderZ, armX, armHalf, handZ, headHalf;
};

// Height is clamped to 16..120 and bulk to 0.5..2. Bulk widens the figure but never changes
// heights. For h 100 and bulk 1: hips at 47, shoulders at 76, hands at 42, torso half-width 14,
// arm half 3.5 and arm centre 18.5, one unit clear of the torso.
Measures measures(const FigureDesc& d) {
    const float h = float(std::clamp(d.height, 16, 120)), b = std::clamp(d.bulk, 0.5f, 2.0f);
    Measures m;
    m.h = h;
    m.hipZ = 0.47f * h;
    m.legX = 0.075f * h * b;
    m.legHalf = 0.045f * h * b;
    m.bodyX = 0.14f * h * b;
    m.bodyY = 0.07f * h * b;
    m.shoulderZ = 0.76f * h;
    m.armHalf = 0.035f * h * b;
    m.armX = m.bodyX + m.armHalf + 0.01f * h;
    m.handZ = 0.42f * h;
    m.headHalf = 0.08f * h;
    return m;
}

constexpr double kDegree = M_PI / 180.0;

// One pose: per bone, turns about x, y and z (degrees), and the root's shift (units).
struct Pose {
    std::array<std::array<double, 3>, kFigureBones> turn{};
    std::array<double, 3> shift{};
};

// Keyed poses: the pose at each fraction of the clip, eased between keys.
struct Key {
    double at;
    Pose pose;
};

// Smoothstep easing, s = 3t² - 2t³. For example t 0.25 gives 0.15625 and t 0.5 gives 0.5, so keys
// are left and reached with zero speed.
Pose blend(const Pose& a, const Pose& b, double t) {
    const double s = t * t * (3 - 2 * t);
    Pose p;
    for (int i = 0; i < kFigureBones; ++i)
        for (int k = 0; k < 3; ++k) p.turn[size_t(i)][size_t(k)] = a.turn[size_t(i)][size_t(k)] * (1 - s) + b.turn[size_t(i)][size_t(k)] * s;
    for (int k = 0; k < 3; ++k) p.shift[size_t(k)] = a.shift[size_t(k)] * (1 - s) + b.shift[size_t(k)] * s;
    return p;
}

// Needs at least one key, sorted by at. Before the first key it holds the first pose and after the
// last it holds the last. For example Block at t 0.1 blends the rest and guard poses at local time
// 0.5.
Pose keyed(const std::vector<Key>& keys, double t) {
    if (t <= keys.front().at) return keys.front().pose;
    for (size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].at) return blend(keys[i - 1].pose, keys[i].pose, (t - keys[i - 1].at) / (keys[i].at - keys[i - 1].at));
    return keys.back().pose;
}

// A pose built by naming turns: bone, axis (0 x: a hanging limb's end goes back, the torso
// leans forward; 1 y: an arm's hand goes to the figure's right; 2 z: a turn to the left),
// degrees.
struct PoseOf {
    Pose p;
    // Unnamed turns stay zero, and naming the same bone and axis again overwrites the earlier
    // value.
    PoseOf& turn(int bone, int axis, double degrees) {
        p.turn[size_t(bone)][size_t(axis)] = degrees;
        return *this;
    }
    PoseOf& shift(int axis, double units) {
        p.shift[size_t(axis)] = units;
        return *this;
    }
    operator Pose() const { return p; }
};

// t is the clip fraction from 0 to 1. The sine-driven motions give the same pose at t 0 and t 1,
// so they loop. The keyed ones start from rest, and all but Death end at rest.
Pose motionPose(FigureMotion m, double t, const Measures& s) {
    const double phase = 2 * M_PI * t;
    PoseOf p;
    switch (m) {
    case FigureMotion::Idle:
        // Idle's bob is 0.01h * (1 - cos): zero at t 0, highest (0.02h) at t 0.5.
        return p.turn(kFigureTorso, 0, 2.5 * std::sin(phase))
            .turn(kFigureRightArm, 1, 4 + 3 * std::sin(phase))
            .turn(kFigureLeftArm, 1, -4 - 3 * std::sin(phase))
            .turn(kFigureRightArm, 0, 4 * std::sin(phase))
            .turn(kFigureLeftArm, 0, 4 * std::sin(phase))
            .shift(2, 0.01 * s.h * (1 - std::cos(phase)));
    case FigureMotion::Walk:
        // The walk bob uses 2 * phase, one rise per step, peaking at 0.02h at t 0.25 and t 0.75.
        return p.turn(kFigureRightLeg, 0, 28 * std::sin(phase))
            .turn(kFigureLeftLeg, 0, -28 * std::sin(phase))
            .turn(kFigureRightArm, 0, -24 * std::sin(phase))
            .turn(kFigureLeftArm, 0, 24 * std::sin(phase))
            .turn(kFigureTorso, 0, 4)
            .turn(kFigureTorso, 2, 5 * std::sin(phase))
            .shift(2, 0.02 * s.h * (1 - std::cos(2 * phase)) / 2);
    case FigureMotion::Run:
        // Two strides a clip.
        return p.turn(kFigureRightLeg, 0, 50 * std::sin(2 * phase))
            .turn(kFigureLeftLeg, 0, -50 * std::sin(2 * phase))
            .turn(kFigureRightArm, 0, -55 * std::sin(2 * phase))
            .turn(kFigureLeftArm, 0, 55 * std::sin(2 * phase))
            .turn(kFigureRightArm, 1, 12)
            .turn(kFigureLeftArm, 1, -12)
            .turn(kFigureTorso, 0, 16)
            .shift(2, 0.05 * s.h * (1 - std::cos(4 * phase)) / 2);
    case FigureMotion::Attack:
        // Raised arm at 0.35, strike at 0.55, follow-through at 0.8, back at rest by 1.
        return keyed({{0, PoseOf()},
                      {0.35, PoseOf()
                                 .turn(kFigureRightArm, 0, -165)
                                 .turn(kFigureRightArm, 1, 10)
                                 .turn(kFigureLeftArm, 0, -30)
                                 .turn(kFigureTorso, 0, -10)
                                 .turn(kFigureTorso, 2, 18)
                                 .turn(kFigureRightLeg, 0, -10)
                                 .turn(kFigureLeftLeg, 0, 8)},
                      {0.55, PoseOf()
                                 .turn(kFigureRightArm, 0, -45)
                                 .turn(kFigureLeftArm, 0, 15)
                                 .turn(kFigureTorso, 0, 20)
                                 .turn(kFigureTorso, 2, -18)
                                 .turn(kFigureRightLeg, 0, -25)
                                 .turn(kFigureLeftLeg, 0, 18)},
                      {0.8, PoseOf()
                                .turn(kFigureRightArm, 0, -40)
                                .turn(kFigureLeftArm, 0, 10)
                                .turn(kFigureTorso, 0, 15)
                                .turn(kFigureTorso, 2, -10)
                                .turn(kFigureRightLeg, 0, -20)
                                .turn(kFigureLeftLeg, 0, 15)},
                      {1, PoseOf()}},
                     t);
    case FigureMotion::Hit:
        // A quick recoil peaking at 0.15, shifted 0.06h along y, then eased back over the rest of
        // the clip.
        return keyed({{0, PoseOf()},
                      {0.15, PoseOf()
                                 .turn(kFigureTorso, 0, -28)
                                 .turn(kFigureRightArm, 1, 45)
                                 .turn(kFigureLeftArm, 1, -45)
                                 .turn(kFigureRightArm, 0, -35)
                                 .turn(kFigureLeftArm, 0, -35)
                                 .turn(kFigureRightLeg, 0, 10)
                                 .shift(1, 0.06 * s.h)},
                      {1, PoseOf()}},
                     t);
    case FigureMotion::Death: {
        // Backwards over the heels and down on the back, arms flung out.
        const Pose lying = PoseOf()
                               .turn(kFigureRoot, 0, -90)
                               .turn(kFigureRightArm, 1, 70)
                               .turn(kFigureLeftArm, 1, -70)
                               .turn(kFigureRightArm, 0, -20)
                               .turn(kFigureLeftArm, 0, -20)
                               .turn(kFigureRightLeg, 1, 8)
                               .turn(kFigureLeftLeg, 1, -8)
                               .shift(2, 0.075 * s.h);
        // The lying pose is reached at 0.35 and held to the end, so a held death clip stays down.
        return keyed({{0, PoseOf()},
                      {0.12, PoseOf()
                                 .turn(kFigureRoot, 0, -15)
                                 .turn(kFigureTorso, 0, -20)
                                 .turn(kFigureRightArm, 1, 30)
                                 .turn(kFigureLeftArm, 1, -30)
                                 .turn(kFigureRightArm, 0, -50)
                                 .turn(kFigureLeftArm, 0, -50)
                                 .turn(kFigureRightLeg, 0, -20)},
                      {0.35, lying},
                      {1, lying}},
                     t);
    }
    case FigureMotion::Jump:
        // Legs and arms reach their raised pose at 0.2, stay near it until 0.6, then ease back to
        // rest.
        return keyed({{0, PoseOf()},
                      {0.2, PoseOf()
                                .turn(kFigureRightLeg, 0, -50)
                                .turn(kFigureLeftLeg, 0, -50)
                                .turn(kFigureRightArm, 0, -150)
                                .turn(kFigureLeftArm, 0, -150)},
                      {0.6, PoseOf()
                                .turn(kFigureRightLeg, 0, -45)
                                .turn(kFigureLeftLeg, 0, -45)
                                .turn(kFigureRightArm, 0, -140)
                                .turn(kFigureLeftArm, 0, -140)},
                      {1, PoseOf()}},
                     t);
    case FigureMotion::Cast:
        // Both arms rise by 0.3, lift a little more by 0.7, then return to rest.
        return keyed({{0, PoseOf()},
                      {0.3, PoseOf()
                                .turn(kFigureRightArm, 0, -100)
                                .turn(kFigureLeftArm, 0, -100)
                                .turn(kFigureRightArm, 1, -15)
                                .turn(kFigureLeftArm, 1, 15)
                                .turn(kFigureTorso, 0, -6)},
                      {0.7, PoseOf()
                                .turn(kFigureRightArm, 0, -115)
                                .turn(kFigureLeftArm, 0, -115)
                                .turn(kFigureRightArm, 1, -10)
                                .turn(kFigureLeftArm, 1, 10)
                                .turn(kFigureTorso, 0, -8)},
                      {1, PoseOf()}},
                     t);
    case FigureMotion::Block: {
        const Pose guard = PoseOf()
                               .turn(kFigureRightArm, 0, -85)
                               .turn(kFigureLeftArm, 0, -85)
                               .turn(kFigureRightArm, 1, -35)
                               .turn(kFigureLeftArm, 1, 35)
                               .turn(kFigureTorso, 0, 8)
                               .turn(kFigureRightLeg, 0, -15)
                               .turn(kFigureLeftLeg, 0, 10);
        // The guard is held unchanged from 0.2 to 0.8.
        return keyed({{0, PoseOf()}, {0.2, guard}, {0.8, guard}, {1, PoseOf()}}, t);
    }
    }
    // Any motion without a case gets the rest pose.
    return p;
}

// The quaternion (w, x, y, z) of turns about x, then y, then z (degrees).
std::array<double, 4> quaternion(const std::array<double, 3>& turn) {
    // Composes the x, then y, then z turns as q = qx * qy * qz; for example {90, 0, 0} gives
    // (0.7071, 0.7071, 0, 0).
    std::array<double, 4> q{1, 0, 0, 0};
    for (int axis = 0; axis < 3; ++axis) {
        const double half = turn[size_t(axis)] * kDegree / 2;
        std::array<double, 4> r{std::cos(half), 0, 0, 0};
        r[size_t(axis) + 1] = std::sin(half);
        // q = q x r (Hamilton product, w first).
        const std::array<double, 4> a = q;
        q = {a[0] * r[0] - a[1] * r[1] - a[2] * r[2] - a[3] * r[3], a[0] * r[1] + a[1] * r[0] + a[2] * r[3] - a[3] * r[2],
             a[0] * r[2] - a[1] * r[3] + a[2] * r[0] + a[3] * r[1], a[0] * r[3] + a[1] * r[2] - a[2] * r[1] + a[3] * r[0]};
    }
    return q;
}

// Out-of-range values saturate at the int16 limits before rounding.
int16_t toShort(double v) { return int16_t(std::lround(std::clamp(v, -32768.0, 32767.0))); }

// A piecewise-linear track through the sampled values: each segment's slope (raw units per
// frame) aims from the value really reached (after the rounding of earlier slopes) at the next
// sample, so that rounding does not add up. `unit` is a raw slope step in value units.
void track(std::vector<AnmSlopeKey>& out, const std::vector<int32_t>& times,
           const std::vector<std::array<double, 4>>& values, std::array<double, 4> reached, int components, double unit) {
    // last starts at zero, so a first segment with no motion emits no key.
    std::array<int16_t, 4> last{};
    for (size_t i = 0; i + 1 < times.size(); ++i) {
        const int32_t span = times[i + 1] - times[i];
        std::array<int16_t, 4> slope{};
        for (int c = 0; c < components; ++c) {
            // Example: unit 1/131072, span 4, reached 1.0 and next value 0.9 give -3276.8, rounded
            // to -3277. reached then moves by -0.1000061, and the next segment makes up the
            // difference.
            slope[size_t(c)] = toShort((values[i + 1][size_t(c)] - reached[size_t(c)]) / (unit * span));
            reached[size_t(c)] += slope[size_t(c)] * unit * span;
        }
        // Runs of equal slopes share one key, set at the first of them.
        if (slope != last) out.push_back({times[i], slope});
        last = slope;
    }
    // Still from the last sample on: a held clip stays in its last pose.
    if (last != std::array<int16_t, 4>{}) out.push_back({times.back(), {}});
}

} // namespace

// The root pivots at the origin and every other bone at its own joint. The right side lies at
// negative x.
std::array<float, 3> figureJoint(const FigureDesc& d, int bone) {
    const Measures m = measures(d);
    switch (bone) {
    case kFigureTorso: return {0, 0, m.hipZ};
    case kFigureRightArm: return {-m.armX, 0, m.shoulderZ};
    case kFigureLeftArm: return {m.armX, 0, m.shoulderZ};
    case kFigureRightLeg: return {-m.legX, 0, m.hipZ};
    case kFigureLeftLeg: return {m.legX, 0, m.hipZ};
    default: return {0, 0, 0};
    }
}

// Side 0 is the right hand at -x and any other side the left. y is the arm's front face, since the
// figure looks toward -y.
std::array<float, 3> figureHand(const FigureDesc& d, int side) {
    const Measures m = measures(d);
    return {side ? m.armX : -m.armX, -m.armHalf, m.handZ};
}

void addFigureBody(VifBuilder& b, int part, const FigureDesc& d) {
    const Measures m = measures(d);
    const auto cell = [](Cell c) { return atlasCellUv(c); };
    // Each bone slot of palette 0 maps to the same bone index.
    for (int bone = 0; bone < kFigureBones; ++bone) b.palette(0, bone, int8_t(bone));
    // The hips on the root, the legs below them.
    b.solidBox(part, {-m.bodyX * 0.95f, -m.bodyY, m.hipZ - 0.06f * m.h}, {m.bodyX * 0.95f, m.bodyY, m.hipZ + 0.03f * m.h},
               kFigureRoot, cell(kLegs));
    for (int side = 0; side < 2; ++side) {
        const float x = side ? m.legX : -m.legX;
        // Each leg runs from the ground to the hips, and its foot box sticks out forward past the
        // leg's front face.
        b.solidBox(part, {x - m.legHalf, -m.legHalf, 0}, {x + m.legHalf, m.legHalf, m.hipZ}, side ? kFigureLeftLeg : kFigureRightLeg,
                   cell(kLegs));
        // The foot, pointing forward.
        b.solidBox(part, {x - m.legHalf, -m.legHalf * 2.2f, 0}, {x + m.legHalf, -m.legHalf, 0.05f * m.h},
                   side ? kFigureLeftLeg : kFigureRightLeg, cell(kLegs));
    }
    // The torso, the head with its eyes looking forward (-y).
    b.solidBox(part, {-m.bodyX, -m.bodyY, m.hipZ + 0.03f * m.h}, {m.bodyX, m.bodyY, 0.79f * m.h}, kFigureTorso, cell(kClothes));
    // The head fills the top fifth of the height.
    const float headZ0 = 0.8f * m.h, headZ1 = float(m.h);
    b.solidBox(part, {-m.headHalf, -m.headHalf, headZ0}, {m.headHalf, m.headHalf, headZ1}, kFigureTorso, cell(kHead));
    // An eye is at least 1 unit in size and sits 55% of the way up the head. It stands 0.6 in
    // front of the face, so its faces are not level with the head's.
    const float eye = std::max(1.0f, 0.02f * m.h), eyeZ = headZ0 + 0.55f * (headZ1 - headZ0);
    for (int side = 0; side < 2; ++side) {
        const float x = (side ? 1.0f : -1.0f) * 0.45f * m.headHalf;
        b.solidBox(part, {x - eye, -m.headHalf - 0.6f, eyeZ - eye}, {x + eye, -m.headHalf + 0.2f, eyeZ + eye}, kFigureTorso,
                   cell(kEyes));
    }
    // The arms, hanging from the shoulders.
    for (int side = 0; side < 2; ++side) {
        const float x = side ? m.armX : -m.armX;
        // Each arm runs from just below the hand height to just above the shoulder.
        b.solidBox(part, {x - m.armHalf, -m.armHalf, m.handZ - 0.04f * m.h}, {x + m.armHalf, m.armHalf, m.shoulderZ + 0.03f * m.h},
                   side ? kFigureLeftArm : kFigureRightArm, cell(kClothes));
    }
}

void addFigureHair(VifBuilder& b, int part, const FigureDesc& d) {
    const Measures m = measures(d);
    b.palette(0, kFigureTorso, kFigureTorso);
    const float top = float(m.h), r = m.headHalf;
    // The cap starts a quarter of the head's height below the top (0.95h) and rises 1.5 above it.
    // It is 0.8 wider on each side so it sits clear of the head's faces.
    b.solidBox(part, {-r - 0.8f, -r - 0.8f, top - 0.25f * (top - 0.8f * m.h)}, {r + 0.8f, r + 0.8f, top + 1.5f}, kFigureTorso,
               atlasCellUv(kHair));
    // Down the back of the head.
    b.solidBox(part, {-r - 0.8f, r - 0.5f, 0.8f * m.h}, {r + 0.8f, r + 1.6f, top}, kFigureTorso, atlasCellUv(kHair));
}

void addFigureArmour(VifBuilder& b, int part, const FigureDesc& d, FigureArmour piece, std::array<int16_t, 2> uv) {
    const Measures m = measures(d);
    // Every armour box is widened by pad on all sides so it covers the body box beneath it.
    const float pad = std::max(0.6f, 0.01f * m.h); // clear of the body's own faces
    const auto on = [&](int bone, std::array<float, 3> lo, std::array<float, 3> hi) {
        b.palette(0, bone, int8_t(bone));
        b.solidBox(part, {lo[0] - pad, lo[1] - pad, lo[2] - pad}, {hi[0] + pad, hi[1] + pad, hi[2] + pad}, bone, uv);
    };
    switch (piece) {
    case FigureArmour::Helmet: {
        // The crown, above the eyes.
        const float r = m.headHalf, top = m.h, eyesTop = 0.8f * m.h + 0.55f * 0.2f * m.h + std::max(1.0f, 0.02f * m.h);
        on(kFigureTorso, {-r, -r, eyesTop + pad}, {r, r, top});
        break;
    }
    case FigureArmour::Boots:
        for (int side = 0; side < 2; ++side) {
            const float x = side ? m.legX : -m.legX;
            // A boot covers the foot's forward reach and rises to 0.12h.
            on(side ? kFigureLeftLeg : kFigureRightLeg, {x - m.legHalf, -m.legHalf * 2.2f, 0}, {x + m.legHalf, m.legHalf, 0.12f * m.h});
        }
        break;
    case FigureArmour::Gloves:
        for (int side = 0; side < 2; ++side) {
            const float x = side ? m.armX : -m.armX;
            // A glove covers the arm from 0.04h below to 0.06h above the hand height.
            on(side ? kFigureLeftArm : kFigureRightArm, {x - m.armHalf, -m.armHalf, m.handZ - 0.04f * m.h},
               {x + m.armHalf, m.armHalf, m.handZ + 0.06f * m.h});
        }
        break;
    case FigureArmour::Body:
        on(kFigureTorso, {-m.bodyX, -m.bodyY, m.hipZ + 0.03f * m.h}, {m.bodyX, m.bodyY, 0.79f * m.h});
        for (int side = 0; side < 2; ++side) {
            const float x = side ? m.armX : -m.armX;
            // The body piece covers the torso and the upper arms, from halfway between hand and
            // shoulder.
            on(side ? kFigureLeftArm : kFigureRightArm, {x - m.armHalf, -m.armHalf, 0.5f * (m.handZ + m.shoulderZ)},
               {x + m.armHalf, m.armHalf, m.shoulderZ + 0.03f * m.h});
        }
        break;
    }
}

std::vector<uint8_t> figureTexture(const FigureDesc& d) {
    // A headColour of 0 means derive one: the figure colour blended 60% toward a fixed tone.
    const uint32_t head = d.headColour ? d.headColour : mix(d.colour, 0xFF9CC0E8u, 0.6f);
    // The colours go in Cell order, and the legs cell is the clothes colour darkened to 72%.
    return colourAtlasImage({d.colour, shade(d.colour, 0.72f), head, 0xFF10305Au, 0xFF101010u});
}

FigureMotion figureMotionOf(const std::string& clipName) {
    std::string n = clipName;
    for (char& c : n) c = char(std::tolower(static_cast<unsigned char>(c)));
    const auto has = [&](const char* word) { return n.find(word) != std::string::npos; };
    // The tests run in order, so the first match wins: "death_hit" gives Death and "run_attack"
    // gives Attack. "walkfast" is caught as Run before the plain "walk" test.
    if (has("death") || has("dead") || has("die")) return FigureMotion::Death;
    if (has("hit")) return FigureMotion::Hit;
    if (has("atack") || has("attack") || has("atak") || has("throw") || has("whirlwind") || has("quake") || has("chuk"))
        return FigureMotion::Attack;
    if (has("cast")) return FigureMotion::Cast;
    if (has("block")) return FigureMotion::Block;
    if (has("jump")) return FigureMotion::Jump;
    if (has("run") || has("sprint") || has("jog") || has("walkfast")) return FigureMotion::Run;
    if (has("walk")) return FigureMotion::Walk;
    return FigureMotion::Idle;
}

std::vector<AnmBoneDesc> figureBones(const FigureDesc& d, FigureMotion motion, int32_t length) {
    const Measures m = measures(d);
    // A length below 2 is raised to 2.
    length = std::max<int32_t>(length, 2);
    // Samples every few frames (about 24 a clip), the last at the clip's end.
    const int32_t step = std::max<int32_t>(2, (length + 12) / 24);
    std::vector<int32_t> times;
    for (int32_t t = 0; t < length; t += step) times.push_back(t);
    times.push_back(length);
    std::vector<Pose> poses;
    for (int32_t t : times) poses.push_back(motionPose(motion, double(t) / length, m));

    std::vector<AnmBoneDesc> bones(kFigureBones);
    for (int i = 0; i < kFigureBones; ++i) {
        AnmBoneDesc& bone = bones[size_t(i)];
        bone.depth = kDepth[i];
        const std::array<float, 3> joint = figureJoint(d, i);
        // The root has no parent, so its joint is measured from the origin.
        const std::array<float, 3> parent = kParent[i] < 0 ? std::array<float, 3>{} : figureJoint(d, kParent[i]);
        for (int a = 0; a < 3; ++a) {
            // Turning about its joint: the rest offset takes the joint to the origin and the
            // position brings it back, in the parent's space.
            bone.rest[size_t(a)] = toShort(-64.0 * joint[size_t(a)]);
            // Only the root carries the first sample's shift in its position; later shifts come
            // from the slope track.
            const double shift = i == kFigureRoot ? poses.front().shift[size_t(a)] : 0.0;
            // Offset from the parent's joint: for h 100 the torso's z is 47 - 0, giving 3008.
            bone.position[size_t(a)] = toShort(64.0 * (joint[size_t(a)] - parent[size_t(a)] + shift));
        }
        std::vector<std::array<double, 4>> rotations;
        for (const Pose& p : poses) rotations.push_back(quaternion(p.turn[size_t(i)]));
        // Rotation components are fixed point with 4096 for 1.0; the rest pose gives (4096, 0, 0,
        // 0).
        for (int c = 0; c < 4; ++c) bone.rotation[size_t(c)] = toShort(4096.0 * rotations.front()[size_t(c)]);
        std::array<double, 4> reached{};
        // The track starts from the rounded start value, so the first slope also makes up that
        // rounding.
        for (int c = 0; c < 4; ++c) reached[size_t(c)] = bone.rotation[size_t(c)] / 4096.0;
        // With unit 1/131072, a raw slope of 32 moves a component by one 1/4096 step per frame.
        track(bone.rotationSlopes, times, rotations, reached, 4, 1.0 / 131072.0);
        if (i == kFigureRoot) {
            std::vector<std::array<double, 4>> shifts;
            for (const Pose& p : poses) shifts.push_back({p.shift[0], p.shift[1], p.shift[2], 0});
            std::array<double, 4> start{};
            for (int a = 0; a < 3; ++a) start[size_t(a)] = bone.position[size_t(a)] / 64.0;
            // With unit 1/512, a raw slope of 8 moves the root by one 1/64 step per frame. The
            // fourth component is always 0.
            track(bone.positionSlopes, times, shifts, start, 3, 1.0 / 512.0);
        }
    }
    return bones;
}

} // namespace testsupport
