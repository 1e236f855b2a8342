// The hero's scripted idle and walk, the heal shimmer in which a fallen hero returns, the
// sparks of a blocked hit, and facing the mouse.
#include "player/player.h"

#include "audio/sound_effects.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "objects/hit.h"
#include "objects/object_flags.h"
#include "player/feats.h"
#include "player/hero_stats.h"
#include "player/hero_world.h"
#include "input/pad_state.h"
#include "player/player_hooks.h"
#include "player/player_record.h"
#include "render/emitter_defs.h"
#include "render/particles.h"
#include "render/vif_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Radians to 16-bit angle units, 32768/π: a half turn of π radians becomes 32768, the inverse of
// the heading * (M_PI / 32768.0) conversions below.
constexpr double kRadiansToAngle = 10430.378;

// 0..1 from the next value of the game generator.
float unitRandom() { return float(gameRandom()) / 65536.0f; }

// Both heroes share this emitter, and it is built only once, on the first playHealEffect, with
// healEmitterReady guarding that set-up.
EmitterDef healEmitter{};
bool healEmitterReady = false;

} // namespace

// State 0 blends in the idle and state 1 starts the walk with its path-following fields reset; any
// other value changes nothing. On peaceful levels the idle is hero clip row 8 instead of the
// weapon style's idle.
void Player::setState(int state) {
    const PlayerRecord& r = playerRecords[std::clamp(playerIndex, 0, 1)];
    const uint32_t level = heroWorld().levelFlags ? heroWorld().levelFlags() : 0;
    if (state == 0) {
        const uint8_t* idle = (level & kLevelPeaceful) ? heroClip(8) : styleClip(StyleIdle);
        if (idle) pushAnimationBlendIn(anim, idle, 0.3f, 3);
        heroState = 0;
    } else if (state == 1) {
        moveSpeed = 80;
        waypointIndex = 0;
        pathAnswered = 0;
        approachPos.x = approachPos.y = -32768.0f;
        stuckFrames = 0;
        // The walk clip is pushed only on entering the walk, so repeated calls do not stack it
        // again, though the fields above are still reset each time.
        if (heroState != 1)
            if (const uint8_t* walk = styleClip(StyleWalk)) pushAnimationBlendIn(anim, walk, 0.1f, 3);
        heroState = 1;
    }
    (void)r;
}

// During a rush, another hero gets a zero-damage hit of kind 0x1000 on every touch, while any
// other solid object gets one scaled hit.
void Player::touch(GameObject* other) {
    if (heroState != HeroRush || !other || (other->flags & PassThrough)) return;
    // The negated less-than also rejects a NaN height difference.
    if (!(std::fabs(other->position.z - position.z) < 60.0f)) return;
    if (other->flags & IsHero) {
        other->takeDamage(0, this, 0x1000);
        return;
    }
    // While rushHitDone stays set, later non-hero touches do nothing.
    if (rushHitDone) return;
    rushHitDone = 1;
    const int level = getFeatLevel(std::clamp(playerIndex, 0, 1), Feat::BullRush);
    // The damage range grows by 5 per Bull Rush feat level, so level 2 gives 18 to 26.
    resolveHit(other, this, 5 * level + 8, 5 * level + 16, 100000, 0, 0, 0x32040);
}

// The generator's low bit picks the clip, bludg1 or bludg2.
void Player::playBlockSparks() {
    char name[32];
    std::snprintf(name, sizeof name, "hit_mtlplate_bludg%d.anm", int(gameRandom() & 1) + 1);
    playEffectOnObject(requireLumpEntry("fx.lmp", name), this, 1.0f);
    // The sparks fly from between the hands (the chest without a body model).
    Vec3 origin = {position.x, position.y, position.z + 36.0f};
    if (const uint8_t* model = heroClip(kHeroModelRow)) {
        const VifHeader view = modelView(model);
        Vec3 a, b, direction;
        attachmentPosition(view, position, heading, &anim, 0, &a, &direction, 1.0f);
        attachmentPosition(view, position, heading, &anim, 1, &b, &direction, 1.0f);
        origin = {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
    }
    const double h = heading * (M_PI / 32768.0);
    Vec3 v = {10.0f * float(std::cos(h)), 10.0f * float(std::sin(h)), 10.0f};
    // Each random kick adds to the running velocity, not to the base, so later sparks stray
    // further from the facing direction.
    for (int k = 0; k < 50; ++k) {
        Vec3 s;
        randomInUnitSphere(s);
        v = {v.x + 5 * s.x, v.y + 5 * s.y, v.z + 5 * s.z};
        emitParticle(&blockSparkEmitter, origin, v, 0.0f);
    }
}

// Hides the hero, sets spawnGrace to 77 and lights the spot, then sprays heal particles over the
// model's points and returns how many it emitted, 0 without a model clip.
int Player::playHealEffect() {
    spawnGrace = 77;
    flags |= Hidden;
    const HeroWorldHooks& w = heroWorld();
    const Vec3 above = {position.x, position.y, position.z + 36.0f};
    if (w.healLight) w.healLight(above);
    playEffectOnObject(requireLumpEntry("fx.lmp", "spel_cas_curelw.anm"), this, 1.0f);
    if (!healEmitterReady) {
        initEmitterDef(&healEmitter, 70, 83, 74, 35, 31, 43, 75, 55, 0.0f, 19.6f, 0.0f, 2, 1, 8,
                       nullptr);
        healEmitterReady = true;
    }
    const uint8_t* model = heroClip(kHeroModelRow);
    if (!model) return 0;
    const VifHeader view = modelView(model);
    const int32_t count = modelPointCount(view);
    // Each point pays 8.09e10 per particle out of its cubed size; a damaged size could ask for
    // hundreds of thousands: at most 64 a point, and none past what the store holds.
    constexpr int kPerPoint = 64;
    constexpr int kStoreLimit = kParticlePages * kParticlesPerPage;
    int emitted = 0;
    float sum = 0;
    // Each point adds its cubed size to a budget and emits while the budget is positive, paying
    // 8.09e10 per particle. A cubed size of 1.6e11 emits two and leaves -1.9e8, and a negative
    // remainder carries into the next point.
    for (int32_t j = 0; j < count && emitted < kStoreLimit; ++j) {
        Vec3 p;
        float s = 0;
        modelPointPosition(view, &anim, position, heading, j, p, &s, 1.0f);
        sum += s * s * s;
        int here = 0;
        while (sum > 0.0f && here < kPerPoint && emitted < kStoreLimit) {
            const Vec3 centre = {p.x + (unitRandom() - 0.5f) * s * 3.535e-4f,
                                 p.y + (unitRandom() - 0.5f) * s * 3.535e-4f,
                                 p.z + (unitRandom() - 0.5f) * s * 3.535e-4f};
            Vec3 offset;
            randomInUnitSphere(offset);
            offset = {offset.x * 40.963f, offset.y * 40.963f, offset.z * 40.963f};
            const Vec3 at = {centre.x + offset.x, centre.y + offset.y, centre.z + offset.z};
            // The velocity points back at the jittered centre at 0.2809 of the offset, so
            // particles born up to 40.963 units out converge inward.
            const Vec3 v = {-0.28089887f * offset.x, -0.28089887f * offset.y, -0.28089887f * offset.z};
            emitParticle(&healEmitter, at, v, unitRandom() * 0.4f);
            sum -= 8.09e10f;
            ++here;
            ++emitted;
        }
        if (sum > 0.0f) sum = 0.0f; // what a capped point still owed is dropped
    }
    return emitted;
}

void faceMousePoint(int player) {
    // The front end's rule on the mouse too: in a two-player game it belongs to its screens.
    if (player != 0 || !mouseKeyboardActive || !keyboardMouseActive()) return;
    Player* hero = playerRecords[0].player;
    const HeroWorldHooks& w = heroWorld();
    if (!hero || !w.mouseGroundPoint) return;
    Vec3 m;
    if (!w.mouseGroundPoint(&m, hero->position)) return;
    // atan2 takes dx first, giving the angle from +y, and subtracting it from 0x4000 makes a
    // heading from +x. A point along +x gives π/2, that is 16384 units, so heading 0; a point
    // along +y gives 0, so heading 0x4000.
    const double a = std::atan2(double(m.x - hero->position.x), double(m.y - hero->position.y));
    // A NaN position makes the angle NaN, and the old heading is then kept.
    if (!std::isfinite(a)) return;
    hero->heading = int16_t(0x4000 - wholeAngleUnits(kRadiansToAngle * a));
}
