/*
 * A minotaur creature that idles, wanders, chases, strikes in melee and charges. update reads the
 * clip event bits returned by the prologue and runs the current aiState. setState starts the clips
 * and sets the speeds, and it records the new state only at its end, so each case can still test
 * the state being left. A charge moves the minotaur along its heading at 150. hitWall and bumped
 * act through chargeHit, so only the first contact of each charge raises dust or deals the charge
 * hit.
 */
#include "creatures/minotaur.h"

#include "creatures/creature_pattern.h"
#include "creatures/creature_traits.h"
#include "engine/math/gamerandom.h"
#include "objects/hit.h"
#include "objects/object_flags.h"
#include "props/effect_spawner.h"
#include "props/loot.h"


namespace {

AssetTable minotaurAssets[] = {
    assetLumpRow("minotaur.lmp"),
    {"minotaur.vif", {nullptr}},          {"minotaur.tex", {nullptr}},
    {"mino_idlea.anm", {nullptr}},        {"mino_idleb.anm", {nullptr}},
    {"mino_idlec.anm", {nullptr}},        {"mino_walk.anm", {nullptr}},
    {"mino_charge.anm", {nullptr}},       {"mino_charge_attack.anm", {nullptr}},
    {"mino_attacka.anm", {nullptr}},      {"mino_attackb.anm", {nullptr}},
    {"mino_hitreaction.anm", {nullptr}},  {"mino_death.anm", {nullptr}},
    {"mino_death2.anm", {nullptr}},       {nullptr, {nullptr}},
};

// Each row fires an event bit at a fraction of its clip: bit 1 on the attacks is the melee blow,
// and bit 4 on the deaths matches the value passed to dyingState.
constexpr ClipEventRow kClipEvents[] = {
    {"mino_attacka.anm", {0.25f, 1}, {0, 0}},
    {"mino_attackb.anm", {0.25f, 1}, {0, 0}},
    {"mino_charge.anm", {0.01f, 1}, {0, 0}},
    {"mino_death.anm", {0.7f, 4}, {0, 0}},
    {"mino_death2.anm", {0.2f, 4}, {0, 0}},
};

constexpr PrologueSpec kPrologue{600, 0.4f};
constexpr float kWalkSpeed = 65.0f, kChaseSpeed = 130.0f, kChargeSpeed = 150.0f;
constexpr uint32_t kSlash = 8;
constexpr uint32_t kChargeHitFlags = 0x282001;

bool reachedAround(Creature& c) {
    return c.checkTarget() && c.canSee(c.target.get(), 400.0f, kAnyDirection);
}

} // namespace

AssetTable* Minotaur::classAssets() { return minotaurAssets; }

Minotaur::Minotaur(const Vec3* p, int16_t facing, ObjectParams params)
    : Creature(p, facing, minotaurAssets, 0, params) {
    // 18 plus 0..41 gives 18..59 before scaling.
    hitPoints = int16_t(18 + gameRandom() % 42);
    scaleCreatureStats(this, 2.0f, 1.0f, 2.0f, 1.0f, 1.0f);
    radius = 20.0f;
    drawRadius = 40;
    moveSpeed = kWalkSpeed;
    turnRate = 0.3f;
    drawScale = 1.0f;
    drawOffset = -10.0f;
    attackLength = 60.0f;
    active = 0;
    aiState = AiIdle;
    chargeHit = 0;
    updatePartMask();
    startFirstClip(*this, "mino_idleb.anm", false);
    joinSlowBucket(*this);
    writeClipEvents(*this, kClipEvents, std::size(kClipEvents));
}

void Minotaur::draw() { drawCreatureModel(*this); }

void Minotaur::update() {
    const uint8_t events = runPrologue(*this, kPrologue);
    switch (aiState) {
    case AiIdle:
        // A target seen within 400 starts the chase. With no target, once stateTimer has passed
        // the clock, it pauses one time in ten and wanders otherwise.
        if (checkTarget()) {
            if (canSee(target.get(), 400.0f, kAnyDirection)) setState(AiChase);
        } else if (stateTimer < clock) {
            setState(gameRandom() % 10 == 0 ? kMinotaurPause : AiWander);
        } else {
            adoptPickedTarget();
        }
        break;
    case AiWander: wanderState(*this, reachedAround(*this), 300); break;
    case AiChase: {
        float reach = 0;
        // Returns null when there is no target; reach is filled in for the distance tests below.
        GameObject* t = chaseTarget(*this, reach);
        if (!t) break;
        // Within reach + 30 it fights in melee, within 100 it charges, and otherwise it keeps
        // pursuing.
        if (canSee(t, reach + 30.0f, 3000))
            setState(AiMelee);
        else if (canSee(t, 100.0f, 1000))
            setState(kMinotaurCharge);
        else
            pursue(t, reach, 0);
        break;
    }
    case AiResumeChase: approachPoint(); break;
    case AiMelee:
        if (target.get()) {
            // The blow lands only on event bit 1 and rerolls the next wait to 30..59.
            if (events & 1) {
                strike(*this, 36.0f, minDamage, maxDamage, attack, kSlash);
                attackLength = float(30 + gameRandom() % 30);
            }
        }
        attackTail(*this);
        break;
    case AiHitReaction:
        if (!(anim.flags & kHitChannelRuns)) setState(AiChase);
        break;
    case AiDying: dyingState(*this, events, 4, 28, 10); break;
    case kMinotaurPause:
        if (!(anim.flags & kHitChannelRuns)) setState(AiIdle);
        break;
    case kMinotaurCharge:
        if (anim.flags & kAttackChannelRuns) {
            Vec3 v{cosAngle16(heading) * moveSpeed, sinAngle16(heading) * moveSpeed, 0};
            moveStep(&v);
            // A bump may have ended the charge's object (never itself): keep to the state.
            if (aiState != kMinotaurCharge) break;
        } else {
            // stateTimer grows only in updates where the attack clip has stopped, and the charge
            // ends once it reaches attackLength.
            ++stateTimer;
        }
        if (float(stateTimer) >= attackLength) setState(AiChase);
        break;
    default: break;
    }
}

void Minotaur::raiseDust() {
    for (int i = 0; i < 8; ++i) {
        Vec3 at = position;
        // Spreads the dust -6..5 units on each horizontal axis and 0..71 upward.
        at.x += float(int(gameRandom() % 12) - 6);
        at.y += float(int(gameRandom() % 12) - 6);
        at.z += float(gameRandom() % 72);
        spawnEffect(2, &at);
    }
}

void Minotaur::hitWall(const Vec3*) {
    // Only the first wall contact of a charge raises dust.
    if (aiState != kMinotaurCharge || chargeHit) return;
    raiseDust();
    chargeHit = 1;
}

void Minotaur::bumped(GameObject** overlapped) {
    // Outside a charge, or after its first contact, normal bump handling applies.
    if (aiState != kMinotaurCharge || chargeHit) {
        Creature::bumped(overlapped);
        return;
    }
    raiseDust();
    // The list ends at a null entry, and other minotaurs are skipped. chargeHit is set only after
    // the loop, so every object in this one bump is hit.
    for (GameObject** o = overlapped; o && *o; ++o) {
        if (creatureTraitsOf((*o)->className()).id == CreatureClass::Minotaur) continue;
        resolveHit(*o, this, 20, 40, 100000, 0, 0, kChargeHitFlags);
    }
    chargeHit = 1;
}

void Minotaur::setState(int state) {
    // aiState still holds the state being left. For example, chase to melee keeps the chase speed
    // of 130, while idle to wander falls back to 65.
    if (aiState != AiChase && aiState != AiResumeChase && aiState != kMinotaurCharge) moveSpeed = kWalkSpeed;
    switch (state) {
    case AiIdle:
        enterIdle(*this, 240, 120, "mino_idleb.anm", 0.3f);
        break;
    case AiWander:
        enterWander(*this, 300, "mino_walk.anm", 0.3f);
        break;
    case AiChase:
        resetPathFields(*this);
        moveSpeed = kChaseSpeed;
        // Coming from a resumed chase keeps the running clip instead of restarting it.
        if (aiState != AiResumeChase) loopClip(*this, "mino_charge.anm", 0.3f);
        break;
    // Resuming records AiChase without resetting the path fields or the speed.
    case AiResumeChase: state = AiChase; break;
    case AiMelee:
        loopClip(*this, "mino_idlea.anm", 0.1f);
        oneShotClip(*this, (gameRandom() & 1) ? "mino_attackb.anm" : "mino_attacka.anm", 0.1f, 0.3f, kAttackClip);
        // The blow keeps the last duration: one that never strikes waits as long as the last.
        stateTimer = 0;
        break;
    case AiHitReaction:
        // If the hit reaction is refused, the return leaves aiState unchanged.
        if (!enterHitReaction(*this, "mino_hitreaction.anm", 0.1f, 0.1f)) return;
        break;
    case AiDying:
        // Unless hidden, the body becomes solid again for its death.
        if (!(flags & Hidden)) flags &= ~uint32_t(NotSolid);
        pushDeathClip(*this, (gameRandom() & 1) ? "mino_death2.anm" : "mino_death.anm", 0.3f);
        dropLoot(position, heading, 36.0f, 2, 2.0f, 0.6f, 1.8f, 0.15f);
        // No death script: this class's deaths never ran one.
        break;
    case kMinotaurPause:
        oneShotClip(*this, "mino_idlec.anm", 0.1f, 0.1f, kHitClip);
        break;
    case kMinotaurCharge:
        moveSpeed = kChargeSpeed;
        enterAttack(*this, "mino_idlea.anm", 0.1f, "mino_charge_attack.anm", 0.3f, 0.3f);
        chargeHit = 0;
        // Each charge lasts 30..59 stateTimer counts.
        attackLength = float(30 + gameRandom() % 30);
        break;
    default: break;
    }
    // Recorded last so that the checks above compare against the previous state.
    aiState = int16_t(state);
}
