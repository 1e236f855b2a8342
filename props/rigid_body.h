#pragma once
// A small rigid body for tumbling props and pushable crates: momentum and angular momentum
// with a box inertia, impulses at contact points, and a first-order step. Time unit one
// frame; no state is shared between bodies.
#include "engine/math/quat.h"
#include "engine/math/vector.h"

struct RigidBody {
    float invMass;
    float invInertia[3];        // inverse principal moments (body axes)
    Vec3 centre;                // centre of mass (world)
    Quat orientation;
    Vec3 momentum;              // P; velocity = P x invMass
    Vec3 angularMomentum;       // L
    float rotation[3][3];       // R of the orientation (rows)
    float invInertiaWorld[3][3]; // R diag(invInertia) R^T
    Vec3 angularVelocity;       // omega = invInertiaWorld L

    // Clears every field, turns the body randomly about z (one GameRandom draw) and sets the
    // box inertia of the sizes. An axis pair of zero extent gives that axis no rotation.
    void init(float mass, float inertiaFactor, float sizeX, float sizeY, float sizeZ);
    // Normalises the orientation and refreshes R, the world inertia and omega.
    void update();
    // An impulse at a contact point along the unit normal with coefficient k (k = -e is a
    // collision of restitution e); nothing when the point is separating.
    void applyImpulse(const Vec3& point, const Vec3& normal, float k);
    // One step: the orientation turns by the old omega; force and torque are scaled by dt in
    // place and added to the momenta; then update. The centre is moved by the owner.
    void integrate(Vec3& force, Vec3& torque, float dt);
};

void quatToMatrix(const Quat& q, float out[3][3]);
void updateWorldInertia(RigidBody& body);

inline Vec3 vecCross(const Vec3& a, const Vec3& b) {
    return Vec3{(a.y * b.z) - (a.z * b.y), (a.z * b.x) - (a.x * b.z), (a.x * b.y) - (a.y * b.x)};
}
// m x v with m as rows.
inline Vec3 mulMatrix33Vec(const float m[3][3], const Vec3& v) {
    return Vec3{(m[0][0] * v.x) + (m[0][1] * v.y) + (m[0][2] * v.z),
                (m[1][0] * v.x) + (m[1][1] * v.y) + (m[1][2] * v.z),
                (m[2][0] * v.x) + (m[2][1] * v.y) + (m[2][2] * v.z)};
}
