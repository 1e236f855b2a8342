/*
 * Glow size drives the wisp's behaviour as a charge. Each update moves its point light, recomputes
 * the bobbing glow point, eases the glow colour toward its target and then runs the AI states.
 * Idle and wander refill the charge to kWispFullCharge. Chase first charges more slowly while
 * wandering, then closes in until it is in zap range or the hunt deadline passes. Melee drains the
 * charge while the lightning arcs update and the crackle loops, and falls back to chase when the
 * charge is empty. setState rewrites requests: dying is sticky and melee needs a full charge. It
 * also owns the crackle handle, which the destructor stops too.
 */
#include "creatures/wisp.h"

#include "audio/sound_effects.h"
#include "audio/sound_system.h"
#include "creatures/creature_pattern.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "objects/object_flags.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "render/emitter_defs.h"
#include "render/glow_sprites.h"

#include <algorithm>
#include <cmath>

namespace {

AssetTable wispAssets[] = {
    assetLumpRow("wisp.lmp"),
    {"asound.vag", {nullptr}}, {"wisp1.vag", {nullptr}}, {"wisp2.vag", {nullptr}}, {nullptr, {nullptr}},
};

// Light radius scales with charge. A full 18000 gives 120, and an empty 8000 gives about 53.3.
constexpr float kLightRadiusAtFull = 120.0f;
// These are per-update steps. Idle charging from 8000 to 18000 takes 100 updates, hunt charging
// takes 334, melee discharging takes 250, and the dying fade from 8000 takes 80.
constexpr float kIdleCharge = 100.0f, kHuntCharge = 30.0f, kDischarge = 40.0f, kFade = 100.0f;
constexpr float kSight = 500.0f, kZapRange = 100.0f;
constexpr float kDriftSpeed = 50.0f, kClosingSpeed = 100.0f;
constexpr int32_t kHuntFrames = 240;

int32_t playFx(const char* name, GameObject* on) {
    return playEffectOnObject(requireLumpEntry("fx.lmp", name), on, 1.0f);
}

const uint8_t* haloTexture() {
    // Looked up on every draw. Returns null when fx.lmp is not loaded or has no halo entry.
    uint8_t* fx = findLoadedLump("fx.lmp");
    if (!fx) return nullptr;
    const LumpEntry entry = findLumpEntry(fx, "wisphalo.tex");
    return entry ? entry.data() : nullptr;
}

} // namespace

AssetTable* Wisp::classAssets() { return wispAssets; }

Wisp::Wisp(const Vec3* p, int16_t facing, ObjectParams params)
    : Creature(p, facing, wispAssets, int16_t(9 + gameRandom() % 63), params) {
    // Both arc sets are initialised here so the destructor's releases are always paired.
    for (LightningArc& arc : idleArcs) initLightningArc(&arc);
    for (LightningArc& arc : arcs) initLightningArc(&arc);
    light.lightSet = 0;
    setPointLight(&light, 28, 28, 118, 0, kLightRadiusAtFull);
    light.position = position;
    // The light is registered by address, which is why the destructor removes it before the wisp's
    // memory goes.
    placeLightInGrid(&light);
    resistanceFlags |= 0x1000;
    moveSpeed = kDriftSpeed;
    turnRate = 1.0f;
    radius = 10.0f;
    damageTaken = 0;
    active = 0;
    aiState = AiIdle;
    // A random phase makes wisps placed together bob out of step.
    bobPhase = int32_t(gameRandom());
    scaleCreatureStats(this, 1, 1, 1, 1, 1);
    glowSize = kWispEmptyCharge;
    glowPosition = position;
    // Every 15th frame until its first activation.
    scheduleEvery15th(this);
}

Wisp::~Wisp() {
    // A wisp taken away before its fade ends leaves no crackle looping behind.
    stopCrackle();
    for (LightningArc& arc : idleArcs) releaseLightningArc(&arc);
    for (LightningArc& arc : arcs) releaseLightningArc(&arc);
    removeLight(&light);
}

void Wisp::startCrackle() {
    // Any previous loop is stopped first, so only one crackle handle is ever held.
    stopCrackle();
    crackle = playFx("spel_cas_lightloop.anm", this);
    repeatSound(crackle);
}

void Wisp::stopCrackle() {
    stopSound(crackle);
    crackle = -1;
}

void Wisp::sparks(int count, float spread) {
    for (int i = 0; i < count; ++i) {
        Vec3 at, v;
        randomInUnitSphere(at);
        randomInUnitSphere(v);
        // With a spread of 0 every spark starts at the glow point. The velocity is random in a
        // sphere of radius 21.6, with 1.633 added upward.
        emitParticle(&wispShockEmitter, vecAdd(glowPosition, vecScale(at, spread)),
                     Vec3{21.6f * v.x, 21.6f * v.y, 21.6f * v.z + 1.633f}, 0.0f);
    }
}

// A step toward the goal; a failed one picks a new goal within 300.
void Wisp::wander() {
    if (!headForGoal()) pickWanderGoal(300);
}

void Wisp::update() {
    setLightRadius(&light, glowSize * kLightRadiusAtFull / kWispFullCharge);
    // The light uses the glow point from the previous update, because glowPosition is recomputed
    // just below.
    light.position = glowPosition;
    moveLightInGrid(&light);
    processDamage(nullptr);
    updateAfflictions(nullptr);
    glowPosition = position;
    // The glow bobs 40 ± 20 above the position. At 512 per tick it completes a cycle every 128
    // ticks.
    glowPosition.z = position.z + 40.0f + 20.0f * cosAngle16(int16_t(uint16_t(uint32_t(gameTick) * 512u + uint32_t(bobPhase))));
    for (int i = 0; i < 3; ++i) {
        const int32_t d = glowTarget[i] - glowColour[i];
        // Each channel moves at most 2 per update. After a hit, red eases from 255 back to 128 in
        // 64 updates.
        glowColour[i] += std::clamp(d, -2, 2);
    }
    updateActivation(600);

    switch (aiState) {
    case AiIdle:
        if (glowSize < kWispFullCharge) glowSize = std::min(glowSize + kIdleCharge, kWispFullCharge);
        // Idle never lasts more than one update: it always sets chase or wander.
        setState(checkTarget() && canSee(target.get(), kSight, kAnyDirection) ? AiChase : AiWander);
        break;
    case AiWander:
        if (glowSize < kWispFullCharge) glowSize = std::min(glowSize + kIdleCharge, kWispFullCharge);
        wanderState(*this, checkTarget() && canSee(target.get(), kSight, kAnyDirection), 300);
        break;
    case AiChase: {
        // If the target is lost, the wisp drops to idle, which then picks chase or wander again.
        if (!checkTarget()) {
            setState(AiIdle);
            break;
        }
        // While charging, the wisp wanders instead of pursuing. The deadline is reset on reaching
        // full charge, so the 240-tick hunt counts from then.
        if (glowSize < kWispFullCharge) {
            glowSize = std::min(glowSize + kHuntCharge, kWispFullCharge);
            wander();
            if (glowSize >= kWispFullCharge) huntDeadline = gameTick + kHuntFrames;
            break;
        }
        GameObject* t = target.get();
        if (canSee(t, kZapRange, kAnyDirection)) {
            setState(AiMelee);
            break;
        }
        // The closing speed is applied only for this pursue call, so every other state still
        // drifts at 50.
        moveSpeed = kClosingSpeed;
        pursue(t, kZapRange, kZapRange);
        moveSpeed = kDriftSpeed;
        // When the deadline passes, the wisp discharges even out of zap range.
        if (huntDeadline < gameTick) setState(AiMelee);
        break;
    }
    // This wisp's setState turns a request for this state into AiChase.
    case AiResumeChase: approachPoint(); break;
    case AiMelee:
        if (!checkTarget()) {
            setState(AiIdle);
            break;
        }
        setEffectVolume(crackle, 1.0f);
        wander();
        if (glowSize > kWispEmptyCharge) glowSize -= kDischarge;
        else setState(AiChase);
        updateLightningArcs(arcs, this, this, &glowPosition, 1.0f, 1, 1);
        break;
    // Hit reaction lasts one update before chase resumes.
    case AiHitReaction: setState(AiChase); break;
    case AiDying:
        if (glowSize > 0) {
            setEffectVolume(crackle, 1.0f);
            glowSize -= kFade;
            wander();
            sparks(2, 0.0f);
        }
        if (glowSize <= 0) {
            stopCrackle();
            delete this;
            // The early return keeps members from being touched after the delete.
            return;
        }
        break;
    default: break;
    }
}

void Wisp::takeDamage(int amount, GameObject* by, uint32_t kinds) {
    // Hits with the 0x80 kind still go through Creature::takeDamage with amount 0, so the sparks
    // and the flash happen for them too.
    if (kinds & 0x80) amount = 0;
    Creature::takeDamage(amount, by, kinds);
    sparks(30, 5.0f);
    // glowTarget stays unchanged, so update eases red back toward it.
    glowColour[0] = 255;
}

void Wisp::draw() {
    GlowSprite glow{};
    glow.x = glowPosition.x, glow.y = glowPosition.y, glow.z = glowPosition.z;
    glow.size = glowSize * 1.2f;
    if (aiState == AiChase && glowSize >= kWispFullCharge)
        glow.size += 1000.0f * 1.2f * cosAngle16(int16_t(uint16_t(uint32_t(gameTick - dischargeStart) * 16384u)));
    glow.depthBias = 0;
    glow.red = uint8_t(std::clamp(glowColour[0], 0, 255));
    glow.green = uint8_t(std::clamp(glowColour[1], 0, 255));
    glow.blue = uint8_t(std::clamp(glowColour[2], 0, 255));
    glow.alpha = 128;
    glow.texture = haloTexture();
    // A random angle on every draw makes the halo jitter.
    glow.angle = int16_t(gameRandom());
    glow.flags = 1;
    queueGlowSprite(glow);
}

void Wisp::setState(int state) {
    // Any request made while dying becomes dying. The dying case then skips restarting the crackle
    // because aiState is already dying.
    if (aiState == AiDying) state = AiDying;
    if (aiState == AiMelee && state != AiMelee) stopCrackle();
    // A melee request without full charge becomes a chase.
    if (state == AiMelee && glowSize < kWispFullCharge) state = AiChase;
    switch (state) {
    case AiWander:
        resetPathFields(*this);
        pickWanderGoal(300);
        break;
    case AiChase:
        huntDeadline = gameTick + kHuntFrames;
        resetPathFields(*this);
        pickWanderGoal(300);
        break;
    // The stored state becomes AiChase, but without the chase case's resets.
    case AiResumeChase: state = AiChase; break;
    case AiMelee:
        playFx("spel_cas_lightstart.anm", this);
        startCrackle();
        // Anchors the pulse phase that draw computes.
        dischargeStart = gameTick;
        break;
    case AiHitReaction:
        stopCrackle();
        playFx("spel_elctric_afteraffct.anm", this);
        break;
    case AiDying:
        flags |= NotSaved;
        if (aiState != AiDying) startCrackle();
        break;
    default: break;
    }
    // aiState is stored last, so the cases above can still compare against the old state.
    aiState = int16_t(state);
}
