/*
 * Drives the gas spore. Each update eases its speed toward a wanted speed and decays the push left
 * by a touch or hit. It then either runs the idle flourishes or steers at a visible target, while
 * popCounter counts the frames spent within 150 of it. Once that count passes kSporePopThreshold,
 * setState(AiDying) starts the pop clip and popParticles throws the cloud over its first frames;
 * the clip's first event deals the area damage only if the count reached the threshold. draw reads
 * popCounter for the tint and draws at the stored placement height.
 */
#include "creatures/gas_spore.h"

#include "audio/sound_effects.h"
#include "audio/sound_system.h"
#include "creatures/creature_pattern.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "objects/area_queries.h"
#include "objects/object_flags.h"
#include "play/play_state.h"
#include "render/emitter_defs.h"
#include "render/scene_light.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

AssetTable sporeAssets[] = {
    assetLumpRow("spore.lmp"),
    {"spore.vif", {nullptr}},          {"spore.tex", {nullptr}},       {"spore_bobidlea.anm", {nullptr}},
    {"spore_bobidleb.anm", {nullptr}}, {"spore_bob.anm", {nullptr}},   {"spore_pop.anm", {nullptr}},
    {"spore_silly.anm", {nullptr}},    {"fall1.vag", {nullptr}},       {"fall2.vag", {nullptr}},
    {nullptr, {nullptr}},
};

// The bob clip's first event paces the idle flourishes; the pop clip's first event (at 0.5) sets
// off the gas damage and its second (at 0.3) the falling sound.
constexpr ClipEventRow kClipEvents[] = {
    {"spore_bob.anm", {0.1f, 1}, {0, 0}},
    {"spore_pop.anm", {0.5f, 1}, {0.3f, 2}},
};

// About 0.106: speed closes 0.2 x this (about 2.1 percent) of its gap each frame, and the push
// loses 0.1 x this (about 1.06 percent) each frame.
const float kEase = 1.0f - std::sqrt(0.8f);
constexpr float kMaxSpeed = 110.0f, kSight = 500.0f, kNear = 150.0f;
// Negative, so the push, scaled from the unit vector toward the toucher, points away from it.
constexpr float kPush = -60.0f;
constexpr uint16_t kPopClip = kAnimKeep | kDeathClip;  // 0x206

// The unit vector of v, or zero for a zero vector (a toucher standing on the spore, an offset
// of all zeros): no direction gives no push and no speed.
Vec3 unitOrZero(const Vec3& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 0.0f)) return Vec3{0, 0, 0};
    return Vec3{v.x / length, v.y / length, v.z / length};
}

// A whole number from -m to m-1 for each draw; m must be at least 1, which every caller in
// popParticles ensures.
float axisDraw(int m) { return float(int(gameRandom() % uint32_t(2 * m)) - m); }

} // namespace

AssetTable* GasSpore::classAssets() { return sporeAssets; }

GasSpore::GasSpore(const Vec3* p, int16_t facing, ObjectParams params)
    : Creature(p, facing, sporeAssets, 5, params) {
    scaleCreatureStats(this, 0.2f, 0.5f, 1.0f, 1.0f, 0.2f);
    moveSpeed = 0;
    turnRate = 0.4f;
    radius = 15.0f;
    damageTaken = 0;
    aiState = AiIdle;
    stateTimer = 0;
    // Kept so that draw shows the model at the placement height whatever position.z does.
    drawHeight = position.z;
    updatePartMask();
    startFirstClip(*this, "spore_bob.anm", false);
    // Advances the bob by 0 to 63 frames, so spores placed together do not bob in step.
    for (uint32_t n = gameRandom() & 63; n > 0; --n) advanceAnimation(1.0f);
    joinSlowBucket(*this);
    writeClipEvents(*this, kClipEvents, std::size(kClipEvents));
}

void GasSpore::pushAwayFrom(const GameObject& other) {
    pushFactor = kPush;
    // Only the level offset counts, so a toucher straight above or below gives no push.
    pushDirection = unitOrZero(Vec3{other.position.x - position.x, other.position.y - position.y, 0});
}

void GasSpore::touch(GameObject* other) {
    if (other && (other->flags & (IsCreature | IsHero))) pushAwayFrom(*other);
}

void GasSpore::takeDamage(int amount, GameObject* by, uint32_t kinds) {
    if (by) {
        // Any attacker pushes the spore, even another spore whose damage is zeroed below.
        pushAwayFrom(*by);
        // Spores never hurt one another.
        if (std::strcmp(by->className(), "GasSpore") == 0) amount = 0;
    }
    Creature::takeDamage(amount, by, kinds);
}

void GasSpore::update() {
    const uint8_t* model = classModel();
    processDamage(model);
    updateAfflictions(model);
    updateActivation(600);
    const uint8_t events = advanceAnimation(1.0f);

    // Example: from rest toward 110, the first frame adds about 0.2 x 0.106 x 110 = 2.3.
    moveSpeed = std::clamp(moveSpeed + 0.2f * kEase * (desiredSpeed - moveSpeed), 0.0f, kMaxSpeed);
    pushFactor += -0.1f * kEase * pushFactor;
    Vec3 push = vecScale(pushDirection, pushFactor);

    switch (aiState) {
    case AiIdle:
        // stateTimer starts at 0, so the first bob event flourishes; after that, setState holds
        // the next flourish off for 120 to 239 ticks.
        if ((events & 1) && stateTimer < gameTick) setState(kSporeFlourish);
        break;
    case AiDying:
        if (!(flags & Hidden)) {
            popParticles();
            // The damage falls on the pop clip's first event and needs the count to have reached
            // the threshold, so a spore killed earlier only bursts.
            if (popCounter >= kSporePopThreshold && (events & 1)) {
                applyAreaDamageWithMinimum(this, &position, 15, 40.0f, 150.0f, 0, 0);
                playEffectOnObject(requireLumpEntry("spore.lmp", "spore_spore_cloud.anm"), this, 1.0f);
            }
            if (events & 2) playClassSound(*this, (gameRandom() & 1) ? "fall2.vag" : "fall1.vag");
        }
        // Once the pop clip rests on its last frame, the spore leaves the schedule and stops
        // updating.
        if (anim.flags & kAnimHeldAtEnd) unlinkAll(&schedule);
        return;
    case kSporeFlourish:
    case kSporeSillyFlourish:
        if (!(anim.flags & kAttackChannelRuns)) setState(AiIdle);
        break;
    default: return;
    }

    const bool engaged = checkTarget();
    GameObject* t = engaged ? target.get() : nullptr;
    // With no visible target within 500, the count falls by one a frame and the spore coasts to a
    // stop; the push is not applied on these frames.
    if (!t || !canSee(t, kSight, kAnyDirection)) {
        popCounter = std::max(popCounter - 1, 0);
        desiredSpeed = 0;
        if (!engaged)
            adoptPickedTarget();
        return;
    }
    popCounter = canSee(t, kNear, kAnyDirection) ? popCounter + 1 : std::max(popCounter - 1, 0);
    // Strictly greater, so the pop comes at 151, which also meets the at-least-threshold test for
    // the damage in AiDying.
    if (popCounter > kSporePopThreshold) {
        setState(AiDying);
        return;
    }
    const float dx = t->position.x - position.x, dy = t->position.y - position.y;
    // The gap left between the two edges plus 10, clamped to 0..110. Example: with a target of
    // radius 20 at 200 away, 200 - 45 = 155 gives 110; at 60 away it gives 15.
    desiredSpeed = std::clamp(std::sqrt(dx * dx + dy * dy) - (t->radius + radius + 10.0f), 0.0f, kMaxSpeed);
    turnToward(0, &t->position);
    Vec3 v{cosAngle16(heading) * moveSpeed, sinAngle16(heading) * moveSpeed, 0};
    moveStep(&v);
    // The push is a step of its own after the forward one, so it still moves the spore when its
    // speed is zero.
    moveStep(&push);
    trailParticle();
}

void GasSpore::trailParticle() {
    Vec3 v;
    v.x = float(int(gameRandom() % 10) - 5);
    v.y = float(int(gameRandom() % 10) - 5);
    v.z = float(gameRandom() % 20);
    Vec3 at;
    at.x = position.x - 12.0f + float(gameRandom() % 24);
    at.y = position.y - 12.0f + float(gameRandom() % 24);
    at.z = position.z + 60.0f;
    // Red at 100 or more; from 60, grey on half the frames; otherwise brown one frame in four. A
    // failed grey draw falls through to the brown chance.
    if (popCounter >= 100) {
        emitParticle(&gasSporeRedCloudEmitter, at, v, 0.0f);
        return;
    }
    if (popCounter >= 60 && (gameRandom() & 1) == 0) {
        emitParticle(&gasSporeGreyCloudEmitter, at, v, 0.0f);
        return;
    }
    if ((gameRandom() & 3) == 0) emitParticle(&gasSporeBrownCloudEmitter, at, v, 0.0f);
}

void GasSpore::popParticles() {
    const int n = popFrames;
    // popFrames starts at 1 in setState, so puffs come on 19 frames, n = 1 to 19, spreading wider
    // as n grows.
    if (n < 20) {
        const Vec3 c = popCentre;
        // A spore that pops throws 40 red puffs from a cube of side 2n + 50 around popCentre,
        // moving outward at 50.45, as long as the red emitter has 4999 or fewer live particles.
        if (popCounter >= kSporePopThreshold && gasSporeRedCloudEmitter.liveCount <= 4999) {
            for (int i = 0; i < 40; ++i) {
                const uint32_t span = uint32_t(2 * n + 50);
                Vec3 o;
                o.x = float(int(gameRandom() % span) - n - 25);
                o.y = float(int(gameRandom() % span) - n - 25);
                o.z = float(int(gameRandom() % span) - n - 25);
                emitParticle(&gasSporeRedCloudEmitter, vecAdd(c, o), vecScale(unitOrZero(o), 50.45f), 0.0f);
            }
        } else if (popCounter >= 60 && popCounter < kSporePopThreshold) {
            const bool agitated = popCounter >= 100;
            // Example: n = 9 at a count of 120 gives m = 4, so offsets run from -4 to 3 on each
            // axis.
            const int m = std::max(1, agitated ? n / 2 : n / 3);
            const float speed = agitated ? 30.45f : 20.45f;
            EmitterDef* look = agitated ? &gasSporeGreyCloudEmitter : &gasSporeBrownCloudEmitter;
            for (int i = 0, count = agitated ? 20 : 10; i < count; ++i) {
                Vec3 o;
                o.x = axisDraw(m), o.y = axisDraw(m), o.z = axisDraw(m);
                Vec3 d;
                d.x = axisDraw(m), d.y = axisDraw(m), d.z = axisDraw(m);
                const float length = std::sqrt(o.x * o.x + o.y * o.y + o.z * o.z);
                const Vec3 v = length > 0.0f ? vecScale(d, speed / length) : Vec3{0, 0, 0};
                emitParticle(look, vecAdd(c, o), v, 0.0f);
            }
        }
        // Five burst puffs come in every case, each with a velocity equal to its offset.
        const int m = std::max(1, n);
        for (int i = 0; i < 5; ++i) {
            Vec3 o;
            o.x = axisDraw(m), o.y = axisDraw(m), o.z = axisDraw(m);
            emitParticle(&gasSporeBurstEmitter, vecAdd(c, o), o, 0.0f);
        }
    }
    ++popFrames;
}

void GasSpore::draw() {
    // The first tint value grows once the count is above 90; at 150 it is (150 - 90) / 4 = 15.
    tintSceneLight(int16_t(popCounter > 90 ? (popCounter - 90) / 4 : 0), 0, 0, 0);
    const float z = position.z;
    position.z = drawHeight;
    drawCreatureModel(*this);
    position.z = z;
    restoreSceneLightColours();
}

void GasSpore::setState(int state) {
    switch (state) {
    // The hit reaction is swapped for idle, so a hit cancels a flourish.
    case AiHitReaction: state = AiIdle; break;  // a spore has no hit reaction
    case AiDying:
        flags |= kPlacedCorpseFlags;
        popCentre = vecAdd(position, Vec3{0, 0, 50});
        hitPoints = 0;
        desiredSpeed = 0;
        // Starts popParticles' frame count at 1.
        popFrames = 1;
        if (const uint8_t* clip = classClip(*this, "spore_pop.anm")) pushAnimationBlendIn(anim, clip, 0.3f, kPopClip);
        break;
    case kSporeFlourish:
    case kSporeSillyFlourish:
        // Also sets the earliest tick of the next flourish.
        stateTimer = gameTick + 120 + int32_t(gameRandom() % 120);
        oneShotClip(*this, state == kSporeFlourish ? "spore_bobidlea.anm" : "spore_bobidleb.anm", 0.1f, 0.1f,
                    kAttackClip);
        break;
    default: break;
    }
    aiState = int16_t(state);
}
