/*
 * Two one-shot bursts, both of which only emit particles and keep no state. The explosion scatters
 * 44 sparks within 19.6 units of the centre, all flying outward at the same speed of 4.12. It then
 * steps 32 debris pieces through 40 steps of flight under gravity and drops a flash particle on
 * every other step. The dissolve hides the victim and plays its cue. It then walks the posed
 * points of the model and emits motes paid for by each point's cubed size, with any surplus or
 * debt carried from point to point.
 */
#include "props/explosion.h"

#include "audio/sound_effects.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/gamerandom.h"
#include "objects/game_object.h"
#include "objects/object_flags.h"
#include "render/emitter_defs.h"
#include "render/particles.h"
#include "render/vif_model.h"

#include <cmath>

namespace {

// gameRandom scaled by 1/65536; the code below uses it as a fraction of a range, centring it with
// -0.5 for offsets.
float U() {
    return float(gameRandom()) / 65536.0f;
}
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
        // Makes every spark's speed 4.12 whatever its distance from the centre; a spark exactly at
        // the centre gets no velocity instead of a division by zero.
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
    // Only odd steps emit, so each piece leaves 20 flashes with ages 1/40 to 39/40: 32 × 20 = 640,
    // plus the 44 sparks, gives 684.
    for (int j = 0; j < kDebrisSteps; ++j) {
        for (int i = 0; i < kDebris; ++i) {
            at[i] = Vec3{at[i].x + velocity[i].x, at[i].y + velocity[i].y, at[i].z + velocity[i].z};
            // Gravity is applied after the move, so the first step is a straight line.
            velocity[i].z -= 0.02f;
            if (j & 1) {
                const Vec3 q = S();
                emitParticle(&explosionFlashEmitter, at[i],
                             Vec3{3.08f * q.x, 3.08f * q.y, 3.08f * q.z}, float(j) / 40.0f);
            }
        }
    }
}

void spawnDisruptionDissolve(GameObject* victim, const uint8_t* model, AnimChannelStack* pose,
                             const Vec3& position, Angle16 heading, float scale,
                             float forwardOffset) {
    if (!model) return;
    // The victim is hidden even when the cue clip cannot be found.
    if (victim) victim->flags |= Hidden;
    if (const uint8_t* clip = requireLumpEntry("fx.lmp", "spel_dsrptn_afteraffct.anm"))
        playEffectAt(clip, &position, 1.0f);
    const VifHeader view = modelView(model);
    const int32_t count = modelPointCount(view);
    // The offset lies along the heading in the ground plane; a zero offset skips the trigonometry.
    const Vec3 forward = forwardOffset != 0.0f ? Vec3{forwardOffset * cosAngle16(heading),
                                                      forwardOffset * sinAngle16(heading), 0.0f}
                                               : Vec3{0, 0, 0};
    // The running sum of cubed sizes; each mote costs 8.09e10 and the rest carries over.
    constexpr float kMoteCost = 8.09e10f;
    // More motes than the particle store holds cannot show: a damaged size past that is
    // settled at once instead of being paid off one mote at a time (billions of steps).
    constexpr int32_t kMoteLimit = kParticlePages * kParticlesPerPage;
    // Both live across all points, so the mote limit counts the whole model and the debt carries
    // over.
    int32_t motes = 0;
    float sum = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        Vec3 p;
        float z = 0.0f;
        modelPointPosition(view, pose, position, heading, i, p, &z, scale);
        sum += z * z * z;
        // The mote scatter grows with point size: z = 4330 gives about 1.53.
        const float e = z * 0.00001f * 35.35f;
        // A positive sum always yields ceil(sum / cost) motes. For example, 1.0e11 gives two motes
        // and leaves -6.18e10, which the next points must pay off before any of them emits.
        while (sum > 0.0f) {
            if (motes >= kMoteLimit) {
                // This leaves the same debt the loop would have left. Every later point then
                // breaks out here at once.
                sum -= std::ceil(sum / kMoteCost) * kMoteCost;
                break;
            }
            ++motes;
            sum -= kMoteCost;
            const float u1 = U(), u2 = U(), u3 = U();
            const float u4 = U(), u5 = U(), u6 = U();
            // Each velocity component lies in [-1.57, 1.57).
            const float age = 0.4f * U();
            emitParticle(&disruptionDissolveEmitter,
                         Vec3{p.x + ((u1 - 0.5f) * e) + forward.x,
                              p.y + ((u2 - 0.5f) * e) + forward.y,
                              p.z + ((u3 - 0.5f) * e) + forward.z},
                         Vec3{(u4 - 0.5f) * 3.14f, (u5 - 0.5f) * 3.14f, (u6 - 0.5f) * 3.14f}, age);
        }
    }
}
