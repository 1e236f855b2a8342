// The creature movement step (wading, world slide, push-apart, standing on tops, gravity, the
// hit-wall and bump calls), the knock-back a hit leaves and the freeze-slowed animation.
#include "creatures/creature.h"

#include "audio/sound_effects.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/gamerandom.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_motion.h"
#include "play/play_state.h"
#include "render/emitter_defs.h"
#include "render/water.h"
#include "render/particles.h"
#include "world/collision_queries.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPushCapacity = 16; // 15 objects and the closing null
constexpr float kGravityPerFrame = 9.0f;
// A stand height below any floor, meaning there is nothing to stand on.
constexpr float kNoStand = -1.0e30f;
constexpr float kWadeProbe = 12.0f;

} // namespace

// Moves by one frame of a per-second velocity, pushes out of overlapping objects and applies
// gravity. Returns MoveHitWorld, MovePushed and MoveLanded bits. hitWall and bumped are called
// only after the position is settled.
int Creature::moveStep(Vec3* velocity) {
    if (!wading) {
        // Entering water is checked only on some AI frames. Leaving it is tested every frame while
        // moving, or every 16th tick while still.
        if (onAiFrame(8) && probeWater(&position, kWadeProbe, nullptr)) {
            wading = 1;
            if (const uint8_t* clip = requireLumpEntry("fx.lmp", "foly_wtrsplash_sml1.anm"))
                playEffectOnObject(clip, this, 0.6f);
            disturbWater(&position, 1500.0f, 24.0f);
        }
    } else if (moveSpeed >= 0.01f || (gameTick & 15) == 0) {
        if (!disturbWater(&position, 300.0f, kWadeProbe)) wading = 0;
    }

    int result = 0;
    // The caller's vector is changed in place and holds the per-frame step after the call.
    velocity->x /= 60.0f;
    velocity->y /= 60.0f;
    velocity->z /= 60.0f;
    Vec3 contact{0, 0, 0};
    // Tiny horizontal steps skip the world slide.
    if (velocity->x * velocity->x + velocity->y * velocity->y > 0.001f) {
        Vec3 move = *velocity;
        if (slideMove(&position, &move, radius, 3, &contact)) result |= MoveHitWorld;
        relinkInGrid(this);
    }

    GameObject* found[kPushCapacity];
    // The box spans 1000 above and below so objects at other heights are found; the height test
    // below sorts them.
    const Vec3 lo{position.x - radius, position.y - radius, position.z - 1000.0f};
    const Vec3 hi{position.x + radius, position.y + radius, position.z + 1000.0f};
    const int n = queryObjectsInBox(&lo, &hi, found, kPushCapacity);
    GameObject* touched[kPushCapacity];
    int touchedCount = 0;
    float standHeight = kNoStand;
    const bool pushes = !(flags & NotPushedOut);
    for (int i = 0; i < n; ++i) {
        GameObject* o = found[i];
        if (o == this || (o->flags & NotSolid)) continue;
        const float ox = position.x - o->position.x;
        const float oy = position.y - o->position.y;
        const float dist = std::sqrt(ox * ox + oy * oy);
        const float sum = radius + o->radius;
        if (!(sum > dist + 0.001f)) continue;
        const bool pushable = !(o->flags & PassThrough);
        if ((o->flags | flags) & HasTop) {
            const float top = o->position.z + o->height;
            // Objects with tops are skipped unless the heights overlap. With the creature's feet
            // within 5 of the top, it stands on the object instead of being pushed.
            if (position.z + height < o->position.z + 3.0f || position.z > top) continue;
            if (top - position.z < 5.0f && pushable && pushes) {
                standHeight = std::max(standHeight, top);
                continue;
            }
        }
        if (pushable && pushes && !(flags & NotSolid) && dist > 0.001f) {
            // Pushes out by exactly the overlap: k × offset has length sum - dist, so radii 10 and
            // 10 at distance 15 push 5 apart.
            const float k = (sum - dist) / dist;
            Vec3 push{k * ox, k * oy, 0.0f};
            slideMove(&position, &push, radius, 3, nullptr);
            relinkInGrid(this);
        }
        o->touch(this);
        touched[touchedCount++] = o;
        result |= MovePushed;
    }

    // The floor is sampled before gravity; the creature lands on the higher of the floor and any
    // top it stands on.
    const float floor = findFloorBelow(&position, radius);
    // Vertical speed is per second: 9 is lost each frame, 540 per second squared.
    verticalSpeed -= kGravityPerFrame;
    position.z += verticalSpeed / 60.0f;
    const float ground = std::max(floor, standHeight);
    if (ground >= position.z - 0.01f) {
        position.z = ground;
        if (verticalSpeed < 0) {
            verticalSpeed = 0;
            result |= MoveLanded;
        }
    }

    if (result & MoveHitWorld) hitWall(&contact);
    if (result & MovePushed) {
        touched[touchedCount] = nullptr;
        bumped(touched);
    }
    return result;
}

void Creature::applyKnockback(float scale) {
    // Nothing happens for a zero or NaN scale, no speed, or a hidden creature.
    if (!(scale > 0) || knockbackSpeed == 0 || (flags & Hidden)) return;
    const float speed = knockbackSpeed * scale;
    Vec3 v{cosAngle16(knockbackHeading) * speed, sinAngle16(knockbackHeading) * speed, 0};
    const int bits = moveStep(&v);
    // Slows by 2 per frame, so a push of 150 dies out in 75 frames.
    if (knockbackSpeed > 0) knockbackSpeed -= 2.0f;
    if (knockbackSpeed < 0) knockbackSpeed = 0;
    // Dust is kicked up only when moving freely out of water.
    if (wading || (bits & (MoveHitWorld | MovePushed))) return;
    // The remainder needs a divisor of at least 1 whatever the radius.
    const uint32_t spread = uint32_t(radius >= 1.0f ? std::min(radius, 65536.0f) : 1.0f);
    for (int i = 0; i < 2; ++i) {
        Vec3 at;
        at.x = position.x - radius / 2 + float(gameRandom() % spread);
        at.x += float(int(gameRandom() % 12) - 6);
        at.y = position.y - radius / 2 + float(gameRandom() % spread);
        at.y += float(int(gameRandom() % 12) - 6);
        at.z = position.z + float(gameRandom() % 10);
        at.z += float(int(gameRandom() % 12) - 6);
        Vec3 direction;
        randomInUnitSphere(direction);
        emitParticle(&knockbackDustEmitter, at, vecScale(direction, 10.45f), 0.0f);
    }
}

uint8_t Creature::advanceAnimation(float dt) {
    // freezeFactor scales the frame time, so freezing slows the animation.
    return advanceAnimations(anim, dt * freezeFactor(), position);
}
