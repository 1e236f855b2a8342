/*
 * Runs the umberhulk, a melee creature. Each update first runs the shared prologue, which returns
 * the clip event bits raised this frame, then acts on the AI state: chase picks one of three
 * attacks by distance band, the attack states strike when event bit 1 fires, and dying is handed
 * the events. setState plays the clips for each state, re-arms timers and rate-limits hit
 * reactions with hitReactionDeadline, which the constructor arms first.
 */
#include "creatures/umberhulk.h"

#include "creatures/creature_pattern.h"
#include "engine/math/gamerandom.h"
#include "objects/object_flags.h"

namespace {

AssetTable umberhulkAssets[] = {
    assetLumpRow("uhulk.lmp"),
    {"hulk1.vif", {nullptr}},         {"hulk1.tex", {nullptr}},
    {"hulk_attack1.anm", {nullptr}},  {"hulk_attack2.anm", {nullptr}},
    {"hulk_attack3.anm", {nullptr}},  {"hulk_dead.anm", {nullptr}},
    {"hulk_death.anm", {nullptr}},    {"hulk_hit.anm", {nullptr}},
    {"hulk_idle1.anm", {nullptr}},    {"hulk_idle2.anm", {nullptr}},
    {"hulk_idle2a.anm", {nullptr}},   {"hulk_walk.anm", {nullptr}},
    {"hulk_run.anm", {nullptr}},      {nullptr, {nullptr}},
};

// Each row names a clip and the event written for it: the three attacks carry bit 1, which update
// tests, and the death clip carries 4, the value handed to dyingState.
constexpr ClipEventRow kClipEvents[] = {
    {"hulk_attack1.anm", {0.3f, 1}, {0, 0}},
    {"hulk_attack2.anm", {0.4f, 1}, {0, 0}},
    {"hulk_attack3.anm", {0.2f, 1}, {0, 0}},
    {"hulk_death.anm", {0.4f, 4}, {0, 0}},
};

constexpr PrologueSpec kPrologue{600, 0.4f};
constexpr float kWalkSpeed = 60.0f, kRunSpeed = 110.0f;
constexpr float kBlend = 0.1f;
constexpr int16_t kAttackHalfAngle = 2000;
constexpr int32_t kFirstReactionDeadline = 420, kReactionCooldown = 360;

} // namespace

AssetTable* Umberhulk::classAssets() { return umberhulkAssets; }

Umberhulk::Umberhulk(const Vec3* p, int16_t facing, ObjectParams params)
    : Creature(p, facing, umberhulkAssets, 10, params) {
    scaleCreatureStats(this, 9.0f, 1.3f, 2.0f, 2.0f, 5.5f);
    // No hit reaction plays for the first 420 clock ticks after spawning.
    hitReactionDeadline = clock + kFirstReactionDeadline;
    moveSpeed = kWalkSpeed;
    turnRate = 0.7f;
    radius = 40.0f;
    drawRadius = 65;
    active = 0;
    aiState = AiIdle;
    attackLength = 60.0f;
    drawScale = 0.8f;
    drawOffset = -10.0f;
    // No variant is chosen: only the base mesh shows, as a restored one computes it.
    updatePartMask();
    startFirstClip(*this, "hulk_idle1.anm", true);
    joinSlowBucket(*this);
    writeClipEvents(*this, kClipEvents, std::size(kClipEvents));
}

void Umberhulk::update() {
    const uint8_t events = runPrologue(*this, kPrologue);
    switch (aiState) {
    case AiIdle: idleState(*this, true); break;
    case AiWander: wanderState(*this); break;
    case AiChase: {
        float reach = 0;
        GameObject* t = chaseTarget(*this, reach);
        if (!t) break;
        // Bands are tested nearest first. Example with reach 50: a target at 65 gets the close
        // attack, at 80 melee, at 110 the thrust, and beyond 120 it is pursued to within 70.
        if (canSee(t, reach + 20.0f, kAttackHalfAngle))
            setState(kUmberhulkCloseAttack);
        else if (canSee(t, reach + 40.0f, kAttackHalfAngle))
            setState(AiMelee);
        else if (canSee(t, reach + 70.0f, kAttackHalfAngle))
            setState(kUmberhulkThrust);
        else
            pursue(t, reach + 20.0f, 0);
        break;
    }
    case AiResumeChase: approachPoint(); break;
    case AiMelee:
    case kUmberhulkCloseAttack:
        if (target.get() && (events & 1)) {
            // Two strikes at 80% of damage and attack, truncated: minDamage 7 becomes 5.
            for (int i = 0; i < 2; ++i)
                strike(*this, 50.0f, int(0.8f * minDamage), int(0.8f * maxDamage), int(0.8f * attack), 8);
            // After a landed strike attackLength is redrawn as 30 to 59.
            attackLength = float(30 + gameRandom() % 30);
        }
        attackTail(*this);
        break;
    case kUmberhulkThrust:
        if (target.get() && (events & 1)) {
            strike(*this, 70.0f, minDamage, maxDamage, attack, 4);
            attackLength = float(30 + gameRandom() % 30);
        }
        attackTail(*this);
        break;
    case AiHitReaction:
        // Leaves the reaction once the attack channel clip has finished.
        if (!(anim.flags & kAttackChannelRuns)) setState(AiChase);
        break;
    case AiDying: dyingState(*this, events, 4); break;
    default: break;
    }
}

void Umberhulk::draw() { drawWithShadowScale(*this, classAsset(*this, 1), classAsset(*this, 2), 3.0f); }

void Umberhulk::setState(int state) {
    switch (state) {
    case AiIdle:
        // Idle lasts 120 to 179 clock ticks.
        stateTimer = clock + 120 + int32_t(gameRandom() % 60);
        loopClip(*this, "hulk_idle1.anm", kBlend);
        break;
    case AiWander:
        resetPathFields(*this);
        // A walk begun from resume chase keeps its existing goal; any other draws a new one within
        // 300.
        if (aiState != AiResumeChase) pickWanderGoal(300);
        loopClip(*this, "hulk_walk.anm", kBlend);
        moveSpeed = kWalkSpeed;
        break;
    case AiChase:
        moveSpeed = kRunSpeed;
        // The run clip restarts only when entering chase from another state.
        if (aiState != AiChase && aiState != AiResumeChase) loopClip(*this, "hulk_run.anm", kBlend);
        break;
    case AiResumeChase: state = AiChase; break;
    case AiMelee:
    case kUmberhulkThrust:
    case kUmberhulkCloseAttack:
        // Idle2 loops underneath while the attack clip plays once on the attack channel: melee
        // plays attack2, thrust attack1 and the close attack attack3.
        loopClip(*this, "hulk_idle2.anm", kBlend);
        oneShotClip(*this,
                    state == AiMelee ? "hulk_attack2.anm"
                    : state == kUmberhulkThrust ? "hulk_attack1.anm" : "hulk_attack3.anm",
                    kBlend, kBlend, kAttackClip);
        attackLength = 60.0f;
        stateTimer = 0;
        break;
    case AiHitReaction:
        // Before the deadline the call returns with the state and clips unchanged; after it, the
        // next reaction is held off for 360 ticks.
        if (!(hitReactionDeadline < clock)) return;
        hitReactionDeadline = clock + kReactionCooldown;
        oneShotClip(*this, "hulk_hit.anm", kBlend, kBlend, kAttackClip);
        break;
    case AiDying:
        // Unless the body is hidden, NotSolid is cleared on death.
        if (!(flags & Hidden)) flags &= ~uint32_t(NotSolid);
        runDeathScript();
        pushDeathClip(*this, "hulk_death.anm", kBlend);
        break;
    default: break;
    }
    aiState = int16_t(state);
}
