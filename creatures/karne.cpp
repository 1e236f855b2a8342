/*
 * Karne, a boss who fights with a sword and thrown knives and steps aside by smoke bomb. update
 * runs a state machine driven by the event bits of his clips and calls setState, which starts each
 * state's clips, drops or raises ShieldRaised and stores the new state last. The drawn sword is
 * kSwordDrawn in variantBits: the unsheath event sets it during the chase and the sheath event
 * clears it in idle. Two clock deadlines, smokeBombTimer and knifeTimer, gate the smoke bomb and
 * the throwing windows. Dying ends by setting karneDead and unlinking him from the schedule.
 */
#include "creatures/karne.h"

#include "audio/sound_effects.h"
#include "camera/camera.h"
#include "creatures/creature_pattern.h"
#include "creatures/thief.h"
#include "creatures/yeti_projectile.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "objects/hit.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "play/boss_meter.h"
#include "play/play_state.h"
#include "props/loot.h"
#include "render/emitter_defs.h"
#include "render/floor_sprites.h"
#include "render/vif_model.h"
#include "script/game_vars.h"
#include "world/collision_queries.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Both tables share these rows in this order, so in either level rows 1 and 2 are the model and
// texture that draw fetches by index.
#define KARNE_SHARED_ROWS                                                                                    \
    {"karne.vif", {nullptr}}, {"karne.tex", {nullptr}}, {"krn_attack1.anm", {nullptr}},                     \
        {"krn_attack2.anm", {nullptr}}, {"krn_death.anm", {nullptr}}, {"krn_hit.anm", {nullptr}},           \
        {"krn_idle1.anm", {nullptr}}, {"krn_idle2.anm", {nullptr}}, {"krn_lastthrow.anm", {nullptr}},       \
        {"krn_run.anm", {nullptr}}, {"krn_sheeth.anm", {nullptr}}, {"krn_talk.anm", {nullptr}},             \
        {"krn_unsheeth.anm", {nullptr}}, {"krn_walk.anm", {nullptr}}

AssetTable karneAssets[] = {
    assetLumpRow("karne.lmp"), KARNE_SHARED_ROWS,
    {"krn_parry.anm", {nullptr}}, {"krn_smokebomb.anm", {nullptr}}, {nullptr, {nullptr}},
};
// The reduced table of "cuttown": no parry and no smoke bomb. Rows past its end are absent,
// so those clips are never pushed and their events never written.
AssetTable karneTownAssets[] = {assetLumpRow("tkarne.lmp"), KARNE_SHARED_ROWS, {nullptr, {nullptr}}};
#undef KARNE_SHARED_ROWS

constexpr ClipEventRow kClipEvents[] = {
    {"krn_unsheeth.anm", {0.3f, 1}, {0, 0}},   {"krn_sheeth.anm", {0.3f, 1}, {0, 0}},
    {"krn_smokebomb.anm", {0.8f, 2}, {1.2f, 4}}, {"krn_attack1.anm", {0.2f, 1}, {0, 0}},
    {"krn_attack2.anm", {0.3f, 1}, {0, 0}},    {"krn_death.anm", {1.7f, 2}, {0, 0}},
    {"krn_lastthrow.anm", {1.5f, 4}, {1.0f, 8}},
};

constexpr PrologueSpec kPrologue{600, 0.5f};
constexpr float kWalkSpeed = 60.0f, kRunSpeed = 120.0f;
constexpr float kHomeBlink = 1000.0f, kSwordRange = 200.0f, kSight = 400.0f;
constexpr int16_t kThrowHalfAngle = 6000, kReachHalfAngle = 3000;
constexpr int32_t kThrowPause = 360;
constexpr int kSecondKnifeBelow = 300;
constexpr int32_t kCombatLock = 120;

bool inCutTown() { return std::strcmp(currentLevelName, "cuttown") == 0; }

int32_t rearm(int32_t clock) { return clock + 300 + int32_t(gameRandom() % 300); }

} // namespace

AssetTable* Karne::classAssets() { return karneAssets; }
AssetTable* Karne::reducedAssets() { return karneTownAssets; }

Karne::Karne(const Vec3* p, int16_t facing, ObjectParams params)
    : Creature(p, facing, inCutTown() ? karneTownAssets : karneAssets, 200, params) {
    leash = 2000.0f;
    scaleCreatureStats(this, 1.0f, 1.8f, 2.0f, 7.0f, 20.0f);
    hitPoints = bossHitPoints(700);
    resistanceFlags |= 0x4880;
    radius = 18.0f;
    moveSpeed = kWalkSpeed;
    turnRate = 0.7f;
    attackLength = 60.0f;
    active = 0;
    aiState = AiIdle;
    smokeBombTimer = rearm(clock);
    knifeTimer = rearm(clock);
    startFirstClip(*this, "krn_idle1.anm", true);
    variantBits = 0;
    updatePartMask();
    joinSlowBucket(*this);
    writeClipEvents(*this, kClipEvents, std::size(kClipEvents));
    relinkInGrid(this);
}

void Karne::trigger(int on) {
    // Only while he waits: on starts his talk, off (the dialog script's end) releases him.
    if (mode == 0) return;
    bossTrigger(*this, on, nullptr);
}

void Karne::smoke(int count) {
    for (int i = 0; i < count; ++i) {
        Vec3 p, v;
        randomInUnitSphere(p);
        randomInUnitSphere(v);
        // With p in the unit sphere, heights run from 27 below to 45 above the position ((p.z +
        // 0.25) * 36 for p.z from -1 to 1).
        const Vec3 at{position.x + 18.0f * p.x, position.y + 18.0f * p.y, position.z + (p.z + 0.25f) * 36.0f};
        emitParticle(&karneSmokeBombEmitter, at, vecScale(v, 5.61f), 0.0f);
    }
}

// A null target counts as out of reach; the test adds 50 to both radii within a half angle of
// 3000.
bool Karne::inMeleeReach(GameObject* t) { return t && canSee(t, t->radius + radius + 50.0f, kReachHalfAngle); }

void Karne::meleeChoice() {
    if (smokeBombTimer < clock && gameRandom() % 5 == 0) setState(kKarneSmokeBomb);
    else setState(AiMelee);
}

void Karne::update() {
    // In mode 0, straying farther than 1000 from home ends in smoke and a blink back onto the
    // highest floor at home.
    if (mode == 0 && vecDistSq(position, home) > kHomeBlink * kHomeBlink) {
        smoke(20);
        position = home;
        position.z = findHighestFloor(&home, radius);
        relinkInGrid(this);
    }
    const uint8_t* model = classModel();
    processDamage(model);
    updateAfflictions(model);
    if (mode == 0) combatLockFrames = kCombatLock;
    if (getGameVar("karneBattleInit") != 0) setBossMeter("Karne", hitPoints);
    updateActivation(kPrologue.activationRadius);
    const uint8_t events = advanceAnimation(1.0f);
    applyKnockback(kPrologue.knockbackFactor);

    switch (aiState) {
    case AiIdle: {
        // In idle the attack channel carries the sheath clip started by setState; its bit 1 takes
        // the sword off the drawn parts, and no target check runs until it ends.
        if (anim.flags & kAttackChannelRuns) {
            if (events & 1) {
                variantBits &= ~kSwordDrawn;
                updatePartMask();
            }
            break;
        }
        const bool engaged = checkTarget();
        if (engaged) {
            if (canSee(target.get(), kSight, kAnyDirection)) setState(AiChase);
        } else if (stateTimer < clock) {
            setState(AiWander);
        } else {
            adoptPickedTarget();
        }
        break;
    }
    case AiWander: wanderState(*this, checkTarget() && canSee(target.get(), kSight, kAnyDirection), 300); break;
    case AiChase: {
        if (anim.flags & kAttackChannelRuns) {
            if (events & 1) {
                variantBits |= kSwordDrawn;
                updatePartMask();
            }
            break;
        }
        float reach = 0;
        GameObject* t = chaseTarget(*this, reach);
        if (!t) break;
        if (!swordDrawn() && canSee(t, kSwordRange, kAnyDirection)) {
            oneShotClip(*this, "krn_unsheeth.anm", 0.1f, 0.1f, kAttackClip);
            break;
        }
        if (swordDrawn() && inMeleeReach(t)) {
            meleeChoice();
            break;
        }
        // Throwing windows alternate with pauses of 360 frames in which he only closes in.
        const bool window = knifeTimer > clock || knifeTimer < clock - kThrowPause;
        if (window && canSee(t, kSight, kThrowHalfAngle)) {
            if (knifeTimer < clock - kThrowPause) knifeTimer = rearm(clock);
            setState(kKarneThrow);
        } else {
            pursue(t, reach, 0);
        }
        break;
    }
    case kKarneStand: {
        if (!checkTarget()) {
            setState(AiIdle);
            break;
        }
        GameObject* t = target.get();
        const bool reach = inMeleeReach(t);
        const bool seen = canSee(t, kSight, kThrowHalfAngle);
        // Stand gives way to the chase once knifeTimer has passed, or when the target is neither
        // in reach nor seen. Otherwise a drawn sword in reach fights before a throw is tried.
        if (knifeTimer < clock || (!reach && !seen)) setState(AiChase);
        else if (swordDrawn() && reach) meleeChoice();
        else if (seen) setState(kKarneThrow);
        break;
    }
    case AiResumeChase: approachPoint(); break;
    case AiMelee: {
        GameObject* t = target.get();
        if (t && (events & 1)) {
            strike(*this, 36.0f, minDamage, maxDamage, attack, 8);
            attackLength = float(15 + gameRandom() % 15);
        }
        // Once the swing clip ends with the sword drawn, the shield goes up for the rest of the
        // tail.
        if (!(anim.flags & kAttackChannelRuns) && swordDrawn()) resistanceFlags |= ShieldRaised;
        if (attackTailDone(*this, t ? &t->position : nullptr)) setState(swordDrawn() ? kKarneStand : AiChase);
        break;
    }
    case AiHitReaction:
        if (!(anim.flags & kHitChannelRuns)) setState(AiChase);
        break;
    case AiDying: dying(events); break;
    case kKarneThrow: throwKnives(events); break;
    case kKarneSmokeBomb:
        // Bit 2 plays the fire effect and starts the smoke; bit 4 moves him 300 aside from the
        // target and stops it. Each frame in between that has neither bit emits two smoke
        // particles.
        if (events & 2) {
            if (const uint8_t* clip = requireLumpEntry("fx.lmp", "spel_fire_after_affct.anm"))
                playEffectOnObject(clip, this, 1.0f);
            smokeFlag = 1;
        }
        if (events & 4) {
            teleportAside(targetPosition(*this), 300.0f);
            smokeFlag = 0;
        }
        if (smokeFlag && !(events & 6)) smoke(2);
        if (!(anim.flags & kAttackChannelRuns)) {
            smokeBombTimer = rearm(clock);
            if (swordDrawn()) {
                resistanceFlags |= ShieldRaised;
                setState(kKarneStand);
            } else {
                setState(AiChase);
            }
        }
        break;
    default: break;
    }
}

void Karne::throwKnives(uint8_t events) {
    GameObject* t = target.get();
    if (!t) {
        setState(AiIdle);
        return;
    }
    aim_ = leadAimPoint(*this, *t, 350.0f);
    if (events & 1) {
        Vec3 from = position, axis{0, 0, 0};
        attachmentPosition(modelView(classModel()), position, heading, &anim, 1, &from, &axis, 1.0f);
        // The turn toward the aim is wrapped to a signed 16-bit angle, held to 4000 either side,
        // then spread by -1000 to 999. A target 6000 off the heading gives 3000 to 4999 off it.
        int delta = int16_t(headingOfOffset(aim_.x - from.x, aim_.y - from.y) - heading);
        delta = std::clamp(delta, -4000, 4000);
        const int16_t a = int16_t(heading + delta + int(gameRandom() % 2000) - 1000);
        throwThiefKnife(*this, from, a, float(int(gameRandom() % 40) - 20));
        // Below 300 hit points, about every other throw adds a second knife 2000 to one side.
        if (hitPoints < kSecondKnifeBelow && (gameRandom() & 1) == 0) {
            const int16_t side = int16_t(a + ((gameRandom() & 1) ? 2000 : -2000));
            throwThiefKnife(*this, from, side, float(int(gameRandom() % 40) - 20));
        }
        attackLength = float(15 + gameRandom() % 15);
    }
    if (attackTailDone(*this, &aim_)) setState(AiChase);
}

void Karne::bloodBehind() {
    // 0x7FFF is almost half a turn in 16-bit angles, so the sprite lands 30 behind him at a random
    // angle.
    const int16_t back = int16_t(heading + 0x7FFF);
    const Vec3 at{position.x + 30.0f * cosAngle16(back), position.y + 30.0f * sinAngle16(back), position.z};
    const Angle16 angle = Angle16(gameRandom());
    addFloorSprite(at, angle, float(25 + gameRandom() % 10), 0, 1);
}

void Karne::dying(uint8_t events) {
    if (!(flags & Hidden)) {
        // At 1.7 in the death clip, a target still seen brings the last throw over the death clip;
        // otherwise blood falls behind him.
        if (events & 2) {
            if (checkTarget() && canSee(target.get(), kSight, kThrowHalfAngle)) {
                if (const uint8_t* clip = classClip(*this, "krn_lastthrow.anm"))
                    pushAnimationBlendIn(anim, clip, 0.1f, kDeathClip);
            } else {
                bloodBehind();
            }
        }
        if ((events & 4) && checkTarget()) {
            const Vec3 aim = target.get()->position;
            Vec3 from = position, axis{0, 0, 0};
            attachmentPosition(modelView(classModel()), position, heading, &anim, 1, &from, &axis, 1.0f);
            int delta = int16_t(headingOfOffset(aim.x - from.x, aim.y - from.y) - heading);
            delta = std::clamp(delta, -4000, 4000);
            const int16_t a = int16_t(heading + delta + int(gameRandom() % 2000) - 1000);
            throwThiefKnife(*this, from, a, float(int(gameRandom() % 40) - 20));
        }
        if (events & 8) bloodBehind();
    }
    // The top channel, the death clip or the last throw over it, held at its end.
    if (anim.flags & kAnimTopHeldAtEnd) {
        setGameVar("karneDead", 1);
        unlinkAll(&schedule);
    }
}

void Karne::draw() {
    // Farther than 240 from the camera, bit 0x4 joins variantBits for the part mask, which is
    // recomputed on every draw.
    const float far = vecDistSq(position, cameraPosition) > 240.0f * 240.0f ? 1.0f : 0.0f;
    partMask = modelDrawPartMask(modelView(classModel()), variantBits | (far > 0 ? 0x4u : 0u));
    drawTinted(classAsset(*this, 1), classAsset(*this, 2), nullptr);
}

void Karne::setState(int state) {
    if (mode != 0 && state == AiWander) return;
    switch (state) {
    case AiIdle:
        enterIdle(*this, 300, 240, "krn_idle1.anm", 0.3f);
        // aiState still holds the old state here, since it is stored only at the end, so leaving a
        // fight also sheathes the sword.
        if (aiState == AiChase || aiState == AiMelee || aiState == kKarneThrow)
            oneShotClip(*this, "krn_sheeth.anm", 0.1f, 0.1f, kAttackClip);
        break;
    case AiWander:
        moveSpeed = kWalkSpeed;
        resetPathFields(*this);
        if (aiState != AiResumeChase) {
            pickWanderGoal(300);
            loopClip(*this, "krn_walk.anm", 0.3f);
        }
        break;
    case AiChase:
        moveSpeed = kRunSpeed;
        resetPathFields(*this);
        if (aiState != AiChase && aiState != AiResumeChase) loopClip(*this, "krn_run.anm", 0.1f);
        break;
    // Resume chase is stored as AiChase without touching moveSpeed or the clips.
    case AiResumeChase: state = AiChase; break;
    case AiMelee:
        resistanceFlags &= ~uint32_t(ShieldRaised);
        // The swing re-arms knifeTimer, which keeps him in the stand state after the swing until
        // it passes.
        knifeTimer = rearm(clock);
        enterAttack(*this, "krn_parry.anm", 0.1f, "krn_attack1.anm", 0.1f, 0.1f);
        break;
    case AiHitReaction:
        // A swing, a throw or a smoke bomb is not interrupted.
        if (((aiState == AiMelee || aiState == kKarneThrow) && (anim.flags & kAttackChannelRuns)) ||
            aiState == kKarneSmokeBomb)
            return;
        oneShotClip(*this, "krn_hit.anm", 0.1f, 0.1f, kHitClip);
        break;
    case AiDying:
        drawRadius = 40;
        // The death script runs only on the first entry; the death clip and the two loot drops
        // come on every call.
        if (aiState != AiDying) runDeathScript();
        pushDeathClip(*this, "krn_death.anm", 0.1f);
        for (int i = 0; i < 2; ++i) dropLoot(position, heading, 36.0f, 2, 10.0f, 1.0f, 10.0f, 1.0f);
        break;
    case kKarneThrow:
        resistanceFlags &= ~uint32_t(ShieldRaised);
        enterAttack(*this, "krn_idle2.anm", 0.1f, "krn_attack2.anm", 0.1f, 0.1f);
        break;
    case kKarneSmokeBomb:
        resistanceFlags &= ~uint32_t(ShieldRaised);
        loopClip(*this, "krn_parry.anm", 0.1f);
        oneShotClip(*this, "krn_smokebomb.anm", 0.1f, 0.1f, kAttackClip);
        smokeFlag = 0;
        break;
    default: break;
    }
    aiState = int16_t(state);
}
