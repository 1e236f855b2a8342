// Pushable crates: corner springs and friction, hanging off edges, stacking, pushing apart,
// waking and sleeping; the 68-byte saved state.
#include "props/push_physics_prop.h"

#include "engine/lumps/lump_manager.h"
#include "kot/system/bytes.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_motion.h"
#include "objects/object_tasks.h"
#include "player/player.h"
#include "render/model_shadow.h"
#include "render/model_draw.h"
#include "world/collision_queries.h"

#include <cmath>
#include <cstring>

namespace {

constexpr const char* kCrateLump = "mtlcrate.lmp";

void restThresholds(RigidBody& b) {
    // Zeroes horizontal momentum when |x| + |y| is under 0.094, and all angular momentum when its
    // three magnitudes sum to under 0.149, so a crate left alone stops instead of creeping;
    // vertical momentum is left to gravity.
    if (std::fabs(b.momentum.x) + std::fabs(b.momentum.y) < 0.094f) b.momentum.x = b.momentum.y = 0;
    const Vec3& L = b.angularMomentum;
    if (std::fabs(L.x) + std::fabs(L.y) + std::fabs(L.z) < 0.149f) b.angularMomentum = Vec3{0, 0, 0};
}

} // namespace

bool readCrateState(const uint8_t* p, size_t size, CrateState* out) {
    // Little-endian layout: the half size at 0..3, three name offsets at 4..15, then 13 floats
    // from 16 (centre, orientation x y z w, momentum, angular momentum), ending at 68. Any failure
    // leaves out untouched.
    if (!p || size < size_t(kCrateStateSize)) return false;
    CrateState s;
    s.halfSize = KOT::loadF32LE(p);
    // 12 / size^2 feeds the inertia: only a finite positive half size makes a crate.
    if (!std::isfinite(s.halfSize) || !(s.halfSize > 0.0f)) return false;
    s.lumpName = int32_t(KOT::loadU32LE(p + 4));
    s.modelName = int32_t(KOT::loadU32LE(p + 8));
    s.textureName = int32_t(KOT::loadU32LE(p + 12));
    float f[13];
    for (int i = 0; i < 13; ++i) {
        f[i] = KOT::loadF32LE(p + 16 + 4 * i);
        // The crate is placed, turned and moved by these: a NaN would spread through its
        // motion and its grid cell.
        if (!std::isfinite(f[i])) return false;
    }
    s.centre = Vec3{f[0], f[1], f[2]};
    s.orientation = Quat{f[3], f[4], f[5], f[6]};
    s.momentum = Vec3{f[7], f[8], f[9]};
    s.angularMomentum = Vec3{f[10], f[11], f[12]};
    *out = s;
    return true;
}

void writeCrateState(uint8_t* p, const CrateState& s) {
    // Mirrors readCrateState with no checks; the buffer must hold kCrateStateSize bytes.
    KOT::storeF32LE(p, s.halfSize);
    KOT::storeU32LE(p + 4, uint32_t(s.lumpName));
    KOT::storeU32LE(p + 8, uint32_t(s.modelName));
    KOT::storeU32LE(p + 12, uint32_t(s.textureName));
    const float f[13] = {s.centre.x,         s.centre.y,         s.centre.z,
                         s.orientation.x,    s.orientation.y,    s.orientation.z,
                         s.orientation.w,    s.momentum.x,       s.momentum.y,
                         s.momentum.z,       s.angularMomentum.x, s.angularMomentum.y,
                         s.angularMomentum.z};
    for (int i = 0; i < 13; ++i) KOT::storeF32LE(p + 16 + 4 * i, f[i]);
}

PushPhysicsProp::PushPhysicsProp(const Vec3* position, int16_t headingIn, const char*,
                                 const char* modelEntry, const char* textureEntry, float half)
    : GameObject(position, nullptr, nullptr) {
    // Starts asleep: awakeCountdown 0 makes update return until a hero's touch wakes it. setSize
    // needs the position GameObject has already set, because it places the body centre from it.
    heading = headingIn;
    lumpName = kCrateLump; // whatever lump is passed
    modelName = modelEntry;
    textureName = textureEntry;
    model = requireLumpEntry(lumpName, modelName);
    texture = requireLumpEntry(lumpName, textureName);
    flags |= HasTop;
    setSize(half);
    scheduleEveryFrame(this);
    // The anchor is the point the corners measure their overhang from; pushApart moves it to
    // whatever the crate stands on.
    anchor = this->position;
    settleCountdown = awakeCountdown = 0;
}

PushPhysicsProp::PushPhysicsProp(const Vec3* position) : GameObject(position, nullptr, nullptr) {
    // Size, body and assets stay at their defaults for applyState to fill.
    flags |= HasTop;
    scheduleEveryFrame(this);
    anchor = this->position;
}

void PushPhysicsProp::setSize(float half) {
    // Half 24 gives height 48 and radius 28.8; the body centre sits half a side above position, so
    // position is the crate's base.
    halfSize = half;
    height = 2.0f * half;
    radius = 1.2f * half;
    body.init(1.0f, 1.0f, 2.0f * half, 2.0f * half, 2.0f * half);
    body.centre = Vec3{position.x, position.y, position.z + half};
}

bool PushPhysicsProp::applyState(const CrateState& s, const char* lump, const char* modelEntry,
                                 const char* textureEntry) {
    // Repeats the reader's half-size check so that a non-positive size never reaches setSize.
    if (!std::isfinite(s.halfSize) || !(s.halfSize > 0.0f)) return false;
    lumpName = lump;
    modelName = modelEntry;
    textureName = textureEntry;
    model = lump && modelEntry ? requireLumpEntry(lump, modelEntry) : nullptr;
    texture = lump && textureEntry ? requireLumpEntry(lump, textureEntry) : nullptr;
    setSize(s.halfSize);
    // setSize places the centre from the current position; the saved centre then replaces it.
    body.centre = s.centre;
    body.orientation = s.orientation;
    // A zero or broken orientation has no rotation to normalise to: the crate stands upright.
    const float q2 = (s.orientation.x * s.orientation.x) + (s.orientation.y * s.orientation.y) +
                     (s.orientation.z * s.orientation.z) + (s.orientation.w * s.orientation.w);
    if (!std::isfinite(q2) || !(q2 > 0.0f)) body.orientation = Quat{0, 0, 0, 1};
    body.momentum = s.momentum;
    body.angularMomentum = s.angularMomentum;
    body.update();
    return true;
}

CrateState PushPhysicsProp::currentState() const {
    CrateState s{};
    s.halfSize = halfSize;
    // The name offsets are left at -1, meaning none.
    s.lumpName = s.modelName = s.textureName = -1;
    s.centre = body.centre;
    s.orientation = body.orientation;
    s.momentum = body.momentum;
    s.angularMomentum = body.angularMomentum;
    return s;
}

void PushPhysicsProp::touch(GameObject* other) {
    // A hero pushes by adding 1% of its move direction while the momentum along that direction,
    // normalised, is under 1. It then wakes every crate in a column of this crate's radius, crates
    // stacked above and below included.
    if (other->flags & IsHero) {
        const Player* hero = static_cast<const Player*>(other);
        Vec3 d{hero->moveDirection[0], hero->moveDirection[1], 0};
        vecNormalize(d);
        if ((body.momentum.x * d.x) + (body.momentum.y * d.y) < 1.0f) {
            body.momentum.x += 0.01f * hero->moveDirection[0];
            body.momentum.y += 0.01f * hero->moveDirection[1];
        }
        GameObject* found[16];
        const Vec3 lo{position.x - radius, position.y - radius, -10000.0f};
        const Vec3 hi{position.x + radius, position.y + radius, 10000.0f};
        queryObjectsInBox(&lo, &hi, found, 16);
        for (int i = 0; found[i]; ++i)
            if (PushPhysicsProp* crate = dynamic_cast<PushPhysicsProp*>(found[i]))
                crate->awakeCountdown = kCrateAwakeFrames;
        return;
    }
    // Between crates the larger countdown spreads, so a woken crate keeps the crates it touches
    // awake as long as it stays awake.
    if (const PushPhysicsProp* crate = dynamic_cast<const PushPhysicsProp*>(other))
        if (crate->awakeCountdown > awakeCountdown) awakeCountdown = crate->awakeCountdown;
}

void PushPhysicsProp::update() {
    // Asleep: nothing.
    if (awakeCountdown == 0) return;
    --awakeCountdown;
    // Dividing by invMass makes the velocity change 0.18 per update whatever the mass.
    body.momentum.z -= 0.18f / body.invMass;
    if (settleCountdown != 0) --settleCountdown;
    // Corners on their support.
    Vec3 force{0, 0, 0}, torque{0, 0, 0};
    bool hanging = false;
    const float s = halfSize;
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i pick the sign per axis: i 0 gives (+s, +s, +s) and i 7 gives
        // (-s, -s, -s).
        const Vec3 local{(i & 1) ? -s : s, (i & 2) ? -s : s, (i & 4) ? -s : s};
        const Vec3 c = vecAdd(mulMatrix33Vec(body.rotation, local), body.centre);
        float e = supportHeight;
        // A corner more than a full side from the anchor horizontally is over the edge;
        // settleCountdown then keeps pushApart from moving the crate while it hangs.
        if (vecDist2D(c, anchor) > 2.0f * halfSize) {
            settleCountdown = kCrateSettleFrames;
            hanging = true;
            // A corner off the edge rests on the floor under it, not on height 0.
            e = findFloorBelow(&c, 1.0f);
        }
        // Corners above their support add nothing.
        if (!(e > c.z)) continue;
        const Vec3 r = vecSub(c, body.centre);
        // u is the corner's velocity: angular velocity crossed with the offset, plus the linear
        // velocity.
        Vec3 u = vecAdd(vecCross(body.angularVelocity, r), vecScale(body.momentum, body.invMass));
        const Vec3 friction{-0.1f * u.x, -0.1f * u.y, 0.0f};
        force.x += friction.x;
        force.y += friction.y;
        vecAddInPlace(torque, vecCross(r, friction));
        // A falling corner gets an impulse at the corner, and its vertical velocity is recomputed
        // so the spring below sees the new value.
        if (u.z < 0) {
            body.applyImpulse(c, Vec3{0, 0, 1}, -0.2f);
            u.z = vecCross(body.angularVelocity, r).z + (body.invMass * body.momentum.z);
        }
        const float depth = e - c.z;
        // A spring on the depth, capped at 4, plus damping on the vertical velocity: depth 2 while
        // falling at 1 gives 0.02 + 0.01 = 0.03. It only ever pushes up.
        const float m = ((depth < 4.0f ? depth : 4.0f) * 0.01f) - (u.z * 0.01f);
        if (m > 0) {
            force.z += m;
            vecAddInPlace(torque, vecCross(r, Vec3{0, 0, m}));
        }
    }
    // Off an edge: pushed away from what it stood on.
    if (hanging) {
        Vec3 dir{position.x - anchor.x, position.y - anchor.y, 0};
        vecNormalize(dir);
        // Pushes outward by 0.05 per update until the outward momentum reaches 2.
        if ((body.momentum.x * dir.x) + (body.momentum.y * dir.y) < 2.0f) {
            body.momentum.x += dir.x * 0.05f;
            body.momentum.y += dir.y * 0.05f;
        }
    }
    // Integrate, resting slow motion before and after.
    restThresholds(body);
    body.integrate(force, torque, 1.0f);
    restThresholds(body);
    // Slide against walls.
    position = Vec3{body.centre.x, body.centre.y, body.centre.z - halfSize};
    const float vx = body.momentum.x * body.invMass, vy = body.momentum.y * body.invMass;
    stepAgainstWalls(this, vx, vy, body.momentum.x, body.momentum.y);
    // Neighbours: stand on them or push them apart.
    pushApart();
}

void PushPhysicsProp::pushApart() {
    // The anchor resets each update to the crate's own spot and moves only when the crate is found
    // standing on something.
    anchor = position;
    float standing = -100000.0f;
    GameObject* found[16];
    const Vec3 lo{position.x - radius, position.y - radius, position.z};
    // Objects are sought from the base up to 6 below the top.
    const Vec3 hi{position.x + radius, position.y + radius, position.z + height - 6.0f};
    queryObjectsInBox(&lo, &hi, found, 16);
    for (int i = 0; found[i]; ++i) {
        GameObject* other = found[i];
        if (other == this || (other->flags & NotSolid)) continue;
        const float t = vecDist2D(position, other->position);
        const float u = radius + other->radius;
        // Skips unless the sum of the radii exceeds the horizontal distance by more than 0.001.
        if (!(u > t + 0.001f)) continue;
        if (other->flags & HasTop) {
            const float myBottom = position.z, myTop = position.z + height;
            const float itsBottom = other->position.z, itsTop = other->position.z + other->height;
            if (myTop < itsBottom || myBottom > itsTop) continue;
            // An object whose top is less than 6 above this crate's base is stood on, not pushed:
            // the anchor moves to it, and the highest such top becomes the support.
            if (itsTop - myBottom < 6.0f) {
                anchor = other->position;
                if (itsTop > standing) standing = itsTop;
                continue;
            }
        }
        // Two objects on the same spot have no direction to part along.
        if (t > 0.0f) {
            // k scales the offset to the overlap: radii 28.8 and 18 at distance 40 push 6.8 along
            // the line between the centres.
            const float k = (u - t) / t;
            const Vec3 push{k * (position.x - other->position.x), k * (position.y - other->position.y), 0};
            const PushPhysicsProp* crate = dynamic_cast<const PushPhysicsProp*>(other);
            // Position moves only when neither crate is hanging; the sweep fraction, held at 0 or
            // more, stops the push at walls.
            if (settleCountdown == 0 && (!crate || crate->settleCountdown == 0)) {
                float f = sweepAgainstWalls(&position, push, radius, 1, nullptr);
                if (f < 0) f = 0;
                position.x += push.x * f;
                position.y += push.y * f;
                relinkInGrid(this);
            }
            // bounceOff gets the unit normal pointing from the other object.
            bounceOff((position.x - other->position.x) / t, (position.y - other->position.y) / t,
                          body.momentum.x, body.momentum.y);
        }
        relinkInGrid(this);
        // Touching both ways spreads the awake countdown between crates.
        other->touch(this);
        touch(other);
    }
    // The body follows the pushed position horizontally and advances by its own velocity
    // vertically.
    body.centre.x = position.x;
    body.centre.y = position.y;
    body.centre.z += body.invMass * body.momentum.z;
    const float floor = findFloorBelow(&position, radius);
    supportHeight = standing > floor ? standing : floor;
    // Snaps onto the higher of the floor and the stood-on top only when at or below it within 0.01
    // and not rising.
    if (supportHeight >= position.z - 0.01f && body.momentum.z <= 0) position.z = supportHeight;
    relinkInGrid(this);
}

void PushPhysicsProp::draw() {
    Matrix43 m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m.m[i][j] = body.rotation[j][i];
    m.m[3][0] = body.centre.x;
    m.m[3][1] = body.centre.y;
    m.m[3][2] = body.centre.z;
    // The shadow is drawn first, then every part, both around the body centre.
    drawModelShadow(model, &m, nullptr);
    drawModel(model, texture, &body.centre, &m, nullptr, ~uint64_t(0));
}
