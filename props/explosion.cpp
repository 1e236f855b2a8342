#include "props/explosion.h"

#include "engine/math/gamerandom.h"
#include "render/emitter_defs.h"
#include "render/particles.h"

#include <cmath>

namespace {

float U() { return float(gameRandom()) / 65536.0f; }
Vec3 S() {
    Vec3 s;
    randomInUnitSphere(s);
    return s;
}

constexpr int kSparks = 44;
constexpr int kDebris = 32;
constexpr int kDebrisSteps = 40;

} // namespace

void spawnExplosionBurst(const Vec3* position) {
    if (!position) return;
    const Vec3 p = *position;
    for (int i = 0; i < kSparks; ++i) {
        const Vec3 q = S();
        const Vec3 s{19.6f * q.x, 19.6f * q.y, 19.6f * q.z};
        const float length = std::sqrt((s.x * s.x) + (s.y * s.y) + (s.z * s.z));
        const float k = length > 0.0f ? 4.12f / length : 0.0f;
        const float age = 0.19f * U();
        emitParticle(&explosionFireballEmitter, Vec3{p.x + s.x, p.y + s.y, p.z + s.z},
                     Vec3{s.x * k, s.y * k, s.z * k}, age);
    }
    // The debris falls in advance: each piece's path is traced by particles born at the
    // times it would have passed there.
    Vec3 at[kDebris], velocity[kDebris];
    for (int i = 0; i < kDebris; ++i) {
        const Vec3 q = S();
        at[i] = p;
        velocity[i] = Vec3{3.78f * q.x, 3.78f * q.y, 3.78f * q.z};
    }
    for (int j = 0; j < kDebrisSteps; ++j) {
        for (int i = 0; i < kDebris; ++i) {
            at[i] = Vec3{at[i].x + velocity[i].x, at[i].y + velocity[i].y, at[i].z + velocity[i].z};
            velocity[i].z -= 0.02f;
            if (j & 1) {
                const Vec3 q = S();
                emitParticle(&explosionFlashEmitter, at[i],
                             Vec3{3.08f * q.x, 3.08f * q.y, 3.08f * q.z}, float(j) / 40.0f);
            }
        }
    }
}
