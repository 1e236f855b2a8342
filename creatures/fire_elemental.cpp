/*
 * Runs a fire creature that carries its own point light and streams flames from its model. The
 * constructor fills in the stats, places the light kElementalLightHeight above the feet and writes
 * the clip markers, whose bit 2 update treats as the strike moment. Each update first moves the
 * light, processes damage and emits flames, then steps the state machine; boltState and dying are
 * its helpers, and setState switches the clips. update, dying and the destructor share flameLight
 * and flameIntensity, and dying removes the light once the flames are out.
 */
#include "creatures/fire_elemental.h"

#include "creatures/creature_pattern.h"
#include "creatures/spell_bolts.h"
#include "creatures/yeti_projectile.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "render/model_draw.h"

#include <cmath>

namespace {

AssetTable elementalAssets[] = {
    assetLumpRow("fireele.lmp"),
    {"fire.vif", {nullptr}},           {"fire.tex", {nullptr}},
    {"fire_attacka.anm", {nullptr}},   {"fire_death.anm", {nullptr}},
    {"fire_hitreaction.anm", {nullptr}}, {"fire_idle.anm", {nullptr}},
    {"fire_move.anm", {nullptr}},      {"fire_shoot.anm", {nullptr}},
    {nullptr, {nullptr}},
};

// The death clip's marker is written though the clip is never played.
constexpr ClipEventRow kClipEvents[] = {
    {"fire_attacka.anm", {0.3f, 2}, {0, 0}},
    {"fire_shoot.anm", {0.5f, 2}, {0, 0}},
    {"fire_death.anm", {0.8f, 1}, {0, 0}},
};

constexpr int kActivationRadius = 600;
constexpr uint8_t kStrikeBit = 2;
constexpr int16_t kAttackAngle = 4000;
constexpr float kBoltSpeed = 300.0f;
constexpr int16_t kLightColour[4] = {318, 193, 0, -32};
constexpr float kLightRadius = 120.0f;

// Used by both idle and wander, so waking and leaving a wander follow one rule: reachTest with
// 300, 400 and the attack angle.
bool elementalSees(Creature& c) {
    return reachTest(c, 300.0f, 400.0f, kAttackAngle);
}

} // namespace

AssetTable* FireElemental::classAssets() { return elementalAssets; }

FireElemental::FireElemental(const Vec3* p, int16_t facing, ObjectParams params)
    : Creature(p, facing, elementalAssets, 0, params) {
    // Rolls 12 to 39 hit points (28 values) before the stat scaling below.
    hitPoints = int16_t(12 + gameRandom() % 28);
    flameLight.lightSet = 0;
    flameLight.strong = 0;
    setPointLight(&flameLight, kLightColour[0], kLightColour[1], kLightColour[2], kLightColour[3], kLightRadius);
    // Set here as well as in update, so the light is at the body before the first update.
    flameLight.position = Vec3{position.x, position.y, position.z + kElementalLightHeight};
    placeLightInGrid(&flameLight);
    moveSpeed = 60.0f;
    turnRate = 0.8f;
    radius = 20.0f;
    drawRadius = 20;
    attackLength = 60.0f;
    scaleCreatureStats(this, 5.0f, 2.0f, 1.0f, 1.5f, 2.0f);
    resistanceFlags |= 0x8040;
    flameIntensity = 1.0f;
    startFirstClip(*this, "fire_idle.anm", false);
    joinSlowBucket(*this);
    writeClipEvents(*this, kClipEvents, std::size(kClipEvents));
}

FireElemental::~FireElemental() { removeLight(&flameLight); }

void FireElemental::update() {
    flameLight.position = Vec3{position.x, position.y, position.z + kElementalLightHeight};
    moveLightInGrid(&flameLight);

    const uint8_t* model = classModel();
    // Read before processDamage runs, so damage waiting this update still chooses the hurt flames.
    const bool hurt = damageTaken != 0;
    processDamage(model);
    updateAfflictions(model);
    if (hurt || aiState == AiHitReaction || aiState == AiDying) {
        emitFlameBodyFromModel(model, &anim, position, Angle16(heading), &modelEffectState.emitter,
                               flameIntensity, drawScale, 0.0f);
        // Once hurt, the light's red stays at 255.
        flameLight.colour[0] = 255;
        flameLight.baseColour[0] = 255;
    } else {
        emitBurningFromModel(model, &anim, position, Angle16(heading), &modelEffectState.emitter,
                             flameIntensity, drawScale, 0.0f);
    }
    updateActivation(kActivationRadius);
    const uint8_t events = advanceAnimation(1.0f);
    applyKnockback(0.0f);

    switch (aiState) {
    case AiIdle: idleSeeing(*this, [this] { return elementalSees(*this); }); break;
    case AiWander: wanderState(*this, elementalSees(*this), 300); break;
    case AiChase: {
        float reach = 0;
        GameObject* t = chaseTarget(*this, reach);
        if (!t) break;
        // The nearest test wins. Within reach plus 14 it strikes. Otherwise, with the target
        // within 300, a 1 in 20 roll each update starts a bolt; if neither, it keeps closing in.
        if (canSee(t, reach + 14.0f, kAttackAngle))
            setState(AiMelee);
        else if (gameRandom() % 20 == 0 && canSee(t, 300.0f, kAttackAngle))
            setState(kElementalBolt);
        else
            pursue(t, reach, 0);
        break;
    }
    case AiResumeChase: approachPoint(); break;
    case AiMelee:
        // On the strike marker two blows land: full damage, then 80% with kind 0x20, truncated. A
        // range of 10 to 20 gives a second blow of 8 to 16. The next pause is 20 to 49.
        if (target.get() && (events & kStrikeBit)) {
            meleeStrike(36.0f, minDamage, maxDamage, attack, 1);
            meleeStrike(36.0f, int(0.8f * float(minDamage)), int(0.8f * float(maxDamage)), attack, 0x20);
            attackLength = float(20 + gameRandom() % 30);
        }
        attackTail(*this);
        break;
    case AiHitReaction:
        if (!(anim.flags & kHitChannelRuns)) setState(AiChase);
        break;
    case AiDying: dying(); break;
    case kElementalBolt: boltState(events); break;
    default: break;
    }
}

void FireElemental::boltState(uint8_t events) {
    GameObject* t = target.get();
    if (!t) {
        setState(AiIdle);
    } else {
        // The aim is refreshed every update until the marker. It leads the target at the bolt
        // speed and is raised by half the target's height.
        aim_ = leadAimPoint(*this, *t, 300.0f);
        aim_.z += t->height * 0.5f;
        if (events & kStrikeBit) {
            // The bolt starts 25 ahead along the heading and 70 up. From (0,0,70) to an aim of
            // (180,0,310) the length is 300, so the velocity is (180,0,240).
            const Vec3 from{position.x + 25.0f * cosAngle16(heading), position.y + 25.0f * sinAngle16(heading),
                            position.z + 70.0f};
            const float dx = aim_.x - from.x, dy = aim_.y - from.y, dz = aim_.z - from.z;
            const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
            // An aim on the start point has no direction: the bolt flies along the heading.
            const Vec3 v = length > 0.0f && std::isfinite(length)
                               ? Vec3{kBoltSpeed * dx / length, kBoltSpeed * dy / length, kBoltSpeed * dz / length}
                               : Vec3{kBoltSpeed * cosAngle16(heading), kBoltSpeed * sinAngle16(heading), 0.0f};
            // Nothing flies with the pools full.
            createPooledObject<Sparks>(&from, &v, this, 0, 0, 25, 0);
            attackLength = float(30 + gameRandom() % 30);
        }
    }
    if (attackTailDone(*this, t ? &aim_ : nullptr)) setState(AiChase);
}

void FireElemental::dying() {
    // Each update takes 2 off the light radius while it is above 12, so 120 reaches 12 after 54
    // updates. It also takes 0.05 off the intensity, which reaches zero after about 20 updates and
    // ends the object.
    if (flameLight.radius > 12.0f) setLightRadius(&flameLight, flameLight.radius - 2.0f);
    if (flameIntensity > 0.0f) flameIntensity -= 0.05f;
    if (flameIntensity <= 0.0f) {
        unlinkAll(&schedule);
        removeLight(&flameLight);
    }
}

void FireElemental::draw() {
    if (aiState == AiDying) return;
    const float c = cosAngle16(heading), s = sinAngle16(heading), k = drawScale;
    // The rows turn the model by the heading and scale it by drawScale; the position is the
    // translation.
    const Matrix43 m = {{{-s * k, c * k, 0}, {-c * k, -s * k, 0}, {0, 0, k}, {position.x, position.y, position.z}}};
    drawModelTranslucent(classModel(), classEntry(*this, "fire.tex"), &m, &anim);
}

void FireElemental::setState(int state) {
    switch (state) {
    case AiIdle:
        enterIdle(*this, 60, 60, "fire_idle.anm", 0.3f);
        break;
    case AiWander:
        enterWander(*this, 300, "fire_move.anm", 0.3f);
        break;
    case AiChase:
        resetPathFields(*this);
        // Going from chase or resumed chase into chase keeps the move clip running and only resets
        // the path.
        if (aiState != AiChase && aiState != AiResumeChase) loopClip(*this, "fire_move.anm", 0.3f);
        break;
    case AiResumeChase: state = AiChase; break;
    case AiMelee:
        enterAttack(*this, "fire_idle.anm", 0.1f, "fire_attacka.anm", 0.1f, 0.1f);
        break;
    case AiHitReaction:
        // A swing or a cast is not broken while its attack channel runs, and aiState stays as it
        // was.
        if ((aiState == AiMelee || aiState == kElementalBolt) && (anim.flags & kAttackChannelRuns)) return;
        oneShotClip(*this, "fire_hitreaction.anm", 0.1f, 0.3f, kHitClip);
        break;
    case AiDying: loopClip(*this, "fire_idle.anm", 0.1f); break;
    case kElementalBolt:
        enterAttack(*this, "fire_idle.anm", 0.1f, "fire_shoot.anm", 0.1f, 0.1f);
        break;
    default: break; // other numbers are only stored
    }
    aiState = int16_t(state);
}
