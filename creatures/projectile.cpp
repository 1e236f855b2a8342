/*
 * Builds every projectile, moves it one frame at a time, and provides the animated-missile base
 * that owns one animation channel and draws its model. A projectile starts with the missile flags
 * and radius 12, and holds a reference to its shooter that the destructor clears. projectileStep
 * moves the projectile and relinks it in the object grid. It then settles the projectile above the
 * floor and splashes it once in water. Finally it touches every overlapping object except the
 * shooter, and returns StepHitGround and StepTouchedObject bits for the caller to test.
 */
#include "creatures/projectile.h"

#include "audio/sound_effects.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "engine/math/matrix.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "render/model_draw.h"
#include "render/water.h"
#include "world/collision_queries.h"

namespace {

constexpr int kStepQueryCapacity = 256; // 255 objects and the closing null
} // namespace

Projectile::Projectile(const Vec3* position, GameObject* from)
    : GameObject(position, nullptr, nullptr) {
    splashed = 0;
    flags |= kMissileFlags;
    radius = 12.0f;
    if (from) shooter.set(from);
}

Projectile::~Projectile() { shooter.clear(); }

int projectileStep(Projectile* p, Vec3* velocity) {
    int result = 0;
    // The division happens in place, so the caller's vector holds the per-frame step when this
    // returns.
    velocity->x /= 60.0f;
    velocity->y /= 60.0f;
    velocity->z /= 60.0f;
    const Vec3 step = *velocity;
    p->position.x += step.x;
    p->position.y += step.y;
    p->position.z += step.z;
    // The box query below reads the grid, so the relink has to come before it.
    relinkInGrid(p);

    if (findHighestFloor(&p->position, p->radius) > p->position.z) {
        const Vec3 end = p->position;
        Vec3 candidate = end;
        // Samples from t = 0.1 to 1.9 steps back from the end point. For example, a step of z -10
        // that ends 5 under the floor is clear at t = 0.5. If no sample is clear, the last one (t
        // = 1.9) is kept.
        for (int tenths = 1; tenths < 20; ++tenths) {
            const float t = 0.1f * static_cast<float>(tenths);
            candidate = Vec3{end.x - step.x * t, end.y - step.y * t, end.z - step.z * t};
            if (candidate.z >= findHighestFloor(&candidate, p->radius)) break;
        }
        p->position = candidate;
        if (!p->splashed && probeWater(&p->position, 12.0f, nullptr)) {
            p->splashed = 1;
            // The unused draw still advances the random sequence, so dropping it would change
            // every later random value.
            gameRandom(); // drawn for a splash variant, which is always the first
            playEffectOnObject(requireLumpEntry("fx.lmp", "foly_wtrsplash_sml1.anm"), p, 0.2f);
            disturbWater(&p->position, 700.0f, 24.0f);
        }
        result |= StepHitGround;
    }

    GameObject* found[kStepQueryCapacity];
    const Vec3 lo{p->position.x - p->radius, p->position.y - p->radius, p->position.z};
    const Vec3 hi{p->position.x + p->radius, p->position.y + p->radius, p->position.z + 12.0f};
    const int n = queryObjectsInBox(&lo, &hi, found, kStepQueryCapacity);
    GameObject* shooter = p->shooter.get();
    for (int i = 0; i < n; ++i) {
        GameObject* o = found[i];
        if ((o->flags & (NotSolid | PassThrough)) || o == p || o == shooter) continue;
        if (p->position.z > o->position.z + o->height || o->position.z > p->position.z + p->height)
            continue;
        const float dx = o->position.x - p->position.x, dy = o->position.y - p->position.y;
        const float reach = p->radius + o->radius;
        // This is a circle test in x and y. With radii 12 and 20, the two touch when the squared
        // distance is under 1024, that is, when the centres are closer than 32.
        if (reach * reach > dx * dx + dy * dy) {
            o->touch(p);
            p->touch(o);
            result |= StepTouchedObject;
        }
    }
    return result;
}

AnimatedMissile::AnimatedMissile(const Vec3* position, GameObject* from)
    : Projectile(position, from) {}

AnimatedMissile::~AnimatedMissile() { releaseAnimChannels(anim); }

int AnimatedMissile::missileClass() const { return 0; }

void AnimatedMissile::drawModel(const uint8_t* model, const uint8_t* textures, float k) {
    const float c = cosAngle16(heading), s = sinAngle16(heading);
    // With heading 0, c is 1 and s is 0, so the model's x axis maps to world +y and its y axis to
    // world -x, each scaled by k.
    const Matrix43 m = {{{-s * k, c * k, 0}, {-c * k, -s * k, 0}, {0, 0, k},
                         {position.x, position.y, position.z}}};
    ::drawModel(model, textures, &position, &m, &anim, ~uint64_t(0));
}
