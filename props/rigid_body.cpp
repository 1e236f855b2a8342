// Rigid-body motion of tumbling props and crates.
#include "props/rigid_body.h"

#include "engine/math/gamerandom.h"

#include <cstring>

// The factor d = 2/|q|² lets a quaternion that is not unit length still give a rotation matrix.
// For example, q = (0, 0, 0, 1) gives d = 2, a diagonal of ones and zero off-diagonal entries.
// Entries are stored as rows, m[row][column].
void quatToMatrix(const Quat& q, float m[3][3]) {
    const float d = 2.0f / ((q.x * q.x) + (q.y * q.y) + (q.z * q.z) + (q.w * q.w));
    m[0][0] = 1.0f - (d * ((q.y * q.y) + (q.z * q.z)));
    m[0][1] = d * ((q.x * q.y) - (q.w * q.z));
    m[0][2] = d * ((q.x * q.z) + (q.w * q.y));
    m[1][0] = d * ((q.x * q.y) + (q.w * q.z));
    m[1][1] = 1.0f - (d * ((q.x * q.x) + (q.z * q.z)));
    m[1][2] = d * ((q.y * q.z) - (q.w * q.x));
    m[2][0] = d * ((q.x * q.z) - (q.w * q.y));
    m[2][1] = d * ((q.y * q.z) + (q.w * q.x));
    m[2][2] = 1.0f - (d * ((q.x * q.x) + (q.y * q.y)));
}

// Each entry (i, j) is the sum over k of R[i][k]·invInertia[k]·R[j][k], so the result is
// symmetric. It is only current after `rotation` has been refreshed from the orientation.
void updateWorldInertia(RigidBody& b) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            b.invInertiaWorld[i][j] = ((b.rotation[i][0] * b.invInertia[0]) * b.rotation[j][0]) +
                                      ((b.rotation[i][1] * b.invInertia[1]) * b.rotation[j][1]) +
                                      ((b.rotation[i][2] * b.invInertia[2]) * b.rotation[j][2]);
}

namespace {

// For a box with full side lengths a and b, the moment is mass·(a² + b²)/12, scaled by factor.
// This returns its inverse. For example, a = b = 1, mass 6 and factor 1 give a moment of 1, so the
// inverse is 1. A moment that is zero or negative returns 0, so that axis cannot turn.
float boxInverseMoment(float a, float b, float mass, float factor) {
    const float moment = (((a * a) + (b * b)) * mass) * factor;
    return moment > 0.0f ? 12.0f / moment : 0.0f;
}

} // namespace

void RigidBody::init(float mass, float factor, float sx, float sy, float sz) {
    std::memset(this, 0, sizeof *this);
    // The quaternion (0, 0, 1, w), once normalised, is a turn about z whose angle depends on the
    // drawn w. The world inertia and omega keep their cleared zeros until update() first runs.
    orientation = Quat{0, 0, 1, static_cast<float>(gameRandom()) / 65536.0f};
    quatNormalize(orientation);
    invMass = 1.0f / mass;
    invInertia[0] = boxInverseMoment(sy, sz, mass, factor);
    invInertia[1] = boxInverseMoment(sx, sz, mass, factor);
    invInertia[2] = boxInverseMoment(sx, sy, mass, factor);
    quatToMatrix(orientation, rotation);
}

// The order matters: the matrix must come from the normalised quaternion, the world inertia from
// the matrix, and omega from the world inertia.
void RigidBody::update() {
    quatNormalize(orientation);
    quatToMatrix(orientation, rotation);
    updateWorldInertia(*this);
    angularVelocity = mulMatrix33Vec(invInertiaWorld, angularMomentum);
}

void RigidBody::applyImpulse(const Vec3& p, const Vec3& n, float k) {
    const Vec3 r = vecSub(p, centre);
    const Vec3 spinVelocity = vecCross(angularVelocity, r);
    const Vec3 v{spinVelocity.x + (invMass * momentum.x), spinVelocity.y + (invMass * momentum.y),
                 spinVelocity.z + (invMass * momentum.z)};
    // v·n is the contact point's approach speed along n. With k = −e, j = −(1 + e)(v·n), which is
    // positive only while the point moves against n. For example, e = 0.5 and v·n = −2 give j = 3
    // before the division.
    float j = vecDot(v, n) * (k - 1.0f);
    if (j <= 0.0f) return;
    const Vec3 turn = vecCross(mulMatrix33Vec(invInertiaWorld, vecCross(r, n)), r);
    // The divisor is the effective inverse mass at the contact: the linear part plus the part of
    // the push that goes into spin about r.
    j /= invMass + vecDot(turn, n);
    const Vec3 impulse = vecScale(n, j);
    vecAddInPlace(momentum, impulse);
    vecAddInPlace(angularMomentum, vecCross(r, impulse));
    // Omega is refreshed at once, so a second contact in the same frame sees the new spin.
    angularVelocity = mulMatrix33Vec(invInertiaWorld, angularMomentum);
}

void RigidBody::integrate(Vec3& force, Vec3& torque, float dt) {
    // This follows q' = ½·(ω, 0)·q, using the omega of the previous step. update() renormalises
    // the quaternion after the half-step additions.
    const Quat w{angularVelocity.x, angularVelocity.y, angularVelocity.z, 0.0f};
    Quat dq;
    quatMultiply(dq, w, orientation);
    const float h = dt / 2.0f;
    orientation.x += h * dq.x;
    orientation.y += h * dq.y;
    orientation.z += h * dq.z;
    orientation.w += h * dq.w;
    vecScaleInPlace(force, dt);
    vecScaleInPlace(torque, dt);
    vecAddInPlace(momentum, force);
    vecAddInPlace(angularMomentum, torque);
    update();
}
