/*
 * Thief creature and its thrown knife. The constructor reads the type, unique and dead parameters,
 * rolls a look into variantBits and may lay the thief out as a corpse. Each update takes clip
 * event bits from runPrologue and acts on aiState; setState enters each state's clip and speed and
 * records aiState last. notify moves an idle or wandering thief into the alerted state with a goal
 * point. In the throw state, bit 2 of tknife_attack releases a ThiefProjectile, which spins,
 * expires and becomes a prop where it hits the ground.
 */
#include "creatures/thief.h"

#include "audio/sound_effects.h"
#include "audio/sound_system.h"
#include "creatures/creature_pattern.h"
#include "creatures/yeti_projectile.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "objects/area_queries.h"
#include "objects/object_flags.h"
#include "play/play_state.h"
#include "props/effect_spawner.h"
#include "props/loot.h"
#include "props/ph_prop.h"
#include "render/floor_sprites.h"

#include <algorithm>
#include <cstdio>

namespace {

AssetTable thiefAssets[] = {
    assetLumpRow("thief.lmp"),
    {"thief.vif", {nullptr}},        {"thief.tex", {nullptr}},          {"idle1.anm", {nullptr}},
    {"idle1a.anm", {nullptr}},       {"idle1b.anm", {nullptr}},         {"idle2.anm", {nullptr}},
    {"attack1.anm", {nullptr}},      {"attack2.anm", {nullptr}},        {"tknife_idle1.anm", {nullptr}},
    {"tknife_idle2.anm", {nullptr}}, {"tknife_attack.anm", {nullptr}},  {"walk.anm", {nullptr}},
    {"run.anm", {nullptr}},          {"hit.anm", {nullptr}},            {"death.anm", {nullptr}},
    {"throwknife.vif", {nullptr}},   {"throwknife.tex", {nullptr}},     {nullptr, {nullptr}},
};

constexpr ClipEventRow kClipEvents[] = {
    {"attack1.anm", {0.2f, 2}, {0, 0}},
    {"attack2.anm", {0.2f, 2}, {0, 0}},
    {"death.anm", {1.0f, 2}, {0, 0}},
    {"tknife_attack.anm", {0.25f, 2}, {1.6f, 4}},
};

constexpr PrologueSpec kPrologue{600, 0.7f};
constexpr float kWalkSpeed = 70.0f, kRunSpeed = 145.0f;
constexpr float kKnifeSpeed = 350.0f, kKnifeRange = 300.0f;
constexpr int16_t kReachHalfAngle = 3000;
constexpr uint32_t kUniqueLook = 0x2E1;
constexpr int32_t kKnifePropFlags = 0x106;

const char* const kIdles[3] = {"idle1.anm", "idle1a.anm", "idle1b.anm"};

bool odd() { return gameRandom() & 1; }

} // namespace

AssetTable* Thief::classAssets() { return thiefAssets; }

Thief::Thief(const Vec3* p, int16_t facing, ObjectParams params) : Creature(p, facing, thiefAssets, 8, params) {
    scaleCreatureStats(this, 2.0f, 1.2f, 1.2f, 1.5f, 1.0f);
    radius = 15.0f;
    moveSpeed = kWalkSpeed;
    turnRate = 0.7f;
    attackLength = 60.0f;
    active = 0;
    aiState = AiIdle;
    // The value is clamped to the int8_t range so an out-of-range parameter doesn't wrap. Types
    // other than 0 and 1 never rush or throw and drop no loot.
    thiefType = int8_t(std::clamp(getIntParam("type"), -128, 127));
    startFirstClip(*this, kIdles[gameRandom() % 3], true);

    // The rules keep the look consistent. Either 0x4 or 0x1 is always set, and exactly one of 0x2
    // and 0x200 is set. Type 0 gets exactly one of 0x10 and 0x100, 0x40 appears only without 0x4,
    // and 0x400 only without 0x8.
    uint32_t bits = 0;
    if (getIntParam("unique") == 1) {
        bits = kUniqueLook;
    } else {
        if (odd()) bits |= 0x1;
        if (odd()) bits |= 0x2;
        bits |= (gameRandom() % 3 == 1) ? 0x4 : 0x1;
        if (odd()) bits |= 0x8;
        if (thiefType == 0 && odd()) bits |= 0x10;
        if (gameRandom() % 10 == 1) bits |= 0x20;
        if (!(bits & 0x4) && odd()) bits |= 0x40;
        if (gameRandom() % 3 == 1) bits |= 0x80;
        if (thiefType == 0 && !(bits & 0x10)) bits |= 0x100;
        if (!(bits & 0x2)) bits |= 0x200;
        if (!(bits & 0x8) && odd()) bits |= 0x400;
        // 0x800 comes with chance 1/5. 0x1000 is tried only when that fails, giving 4/25, so the
        // two are never both set.
        if (gameRandom() % 5 == 1) bits |= 0x800;
        else if (gameRandom() % 5 == 1) bits |= 0x1000;
        if (gameRandom() % 5 == 1) bits |= 0x2000;
        if (thiefType == 1) bits |= 0x4000 | kKnifeInHand;
    }
    variantBits = bits;
    updatePartMask();
    joinSlowBucket(*this);
    writeClipEvents(*this, kClipEvents, std::size(kClipEvents));

    // A placed corpse has its animation channels cleared and the death clip held at its end. Its
    // schedule links are dropped, and a decal of size 25 to 34 is laid under it.
    if (getIntParam("dead") != 0) {
        flags |= kPlacedCorpseFlags;
        aiState = AiDying;
        hitPoints = 0;
        releaseAnimChannels(anim);
        for (AnimChannel& ch : anim.channels) ch = AnimChannel{};
        anim.count = 0;
        anim.flags = 0;
        holdAtEnd(*this, "death.anm");
        unlinkAll(&schedule);
        const Angle16 angle = Angle16(gameRandom());
        addFloorSprite(position, angle, float(25 + gameRandom() % 10), 0, 1);
    }
}

void Thief::draw() { drawCreatureModel(*this); }

bool Thief::sees(float range, int16_t halfAngle) { return canSee(target.get(), range, halfAngle); }

// Whether three or more creatures stand in the cube of four times the target's radius around
// it.
bool Thief::crowded(GameObject* t) { return countCreaturesNear(&t->position, 4.0f * t->radius) >= 3; }

void Thief::update() {
    const uint8_t events = runPrologue(*this, kPrologue);
    // A dead thief in a nonzero mode runs the prologue but no state logic.
    if (mode != 0 && hitPoints == 0) return;
    switch (aiState) {
    case AiIdle: idleSeeing(*this, [this] { return sees(400.0f, kAnyDirection); }); break;
    case AiWander: wanderState(*this, checkTarget() && sees(400.0f, kAnyDirection), 300); break;
    // Seeing the target within 400 starts a chase, and a false headForGoal sends the thief back to
    // idle.
    case kThiefAlerted:
        if (checkTarget() && sees(400.0f, kAnyDirection)) setState(AiChase);
        else if (!headForGoal()) setState(AiIdle);
        break;
    case AiChase: {
        float reach = 0;
        GameObject* t = chaseTarget(*this, reach);
        if (!t) break;
        // Reach plus 50 within half angle 3000 starts melee. Otherwise a type 0 thief has a 1 in
        // 30 chance per update to rush when fewer than three creatures crowd the target. A type 1
        // throws once the target is in sight within 300.
        if (canSee(t, reach + 50.0f, kReachHalfAngle)) {
            setState(AiMelee);
        } else if (thiefType == 0 && gameRandom() % 30 == 0 && !crowded(t)) {
            setState(kThiefRush);
        } else if (thiefType == 1 && canSee(t, kKnifeRange, kReachHalfAngle)) {
            setState(kThiefThrow);
        } else {
            pursue(t, reach, thiefType == 0 ? 0.0f : kKnifeRange);
        }
        break;
    }
    case kThiefRush: {
        float reach = 0;
        GameObject* t = chaseTarget(*this, reach);
        if (!t) break;
        // A rush turns to melee at reach plus 40. With chance 1 in 30 per update it falls back to
        // a chase once the target is crowded.
        if (canSee(t, reach + 40.0f, kReachHalfAngle)) setState(AiMelee);
        else if (gameRandom() % 30 == 0 && crowded(t)) setState(AiChase);
        else pursue(t, reach, 0);
        break;
    }
    case AiResumeChase: approachPoint(); break;
    case AiMelee:
        if (target.get() && (events & 2)) {
            strike(*this, 36.0f, minDamage, maxDamage, attack, 8);
            attackLength = float(15 + gameRandom() % 15);
        }
        attackTail(*this);
        break;
    case AiHitReaction:
        if (!(anim.flags & kHitChannelRuns)) setState(AiChase);
        break;
    case AiDying: dyingState(*this, events, 2, 25, 10); break;
    case kThiefThrow: throwKnife(events); break;
    default: break;
    }
}

void Thief::throwKnife(uint8_t events) {
    GameObject* t = target.get();
    if (!t) {
        setState(AiIdle);
        return;
    }
    // aim_ leads the target for a knife moving at 350. It is refreshed every update of the throw
    // and also passed to attackTailDone.
    aim_ = leadAimPoint(*this, *t, kKnifeSpeed);
    if (events & 2) {
        const int16_t side = int16_t(heading - 4000);
        const Vec3 from{position.x + 25.0f * cosAngle16(side), position.y + 25.0f * sinAngle16(side),
                        position.z + 36.0f};
        // The int16_t cast wraps the angle difference the shorter way round, and the clamp keeps
        // the throw within 4000 of the facing. For example, an aim 6000 off heading clamps to
        // 4000, and jitter of -1000 to 999 then gives 3000 to 4999.
        int delta = int16_t(headingOfOffset(aim_.x - from.x, aim_.y - from.y) - heading);
        delta = std::clamp(delta, -4000, 4000);
        const int16_t a = int16_t(heading + delta + int(gameRandom() % 2000) - 1000);
        const float vz = float(int(gameRandom() % 40) - 20);
        throwThiefKnife(*this, from, a, vz);
        attackLength = float(15 + gameRandom() % 15);
        // The knife leaves the hand at release and comes back on bit 4; updatePartMask redraws the
        // parts each time.
        variantBits &= ~kKnifeInHand;
        updatePartMask();
    }
    if (events & 4) {
        variantBits |= kKnifeInHand;
        updatePartMask();
    }
    if (attackTailDone(*this, &aim_)) setState(AiChase);
}

void Thief::notify(int kind, float, const Vec3* point, GameObject*) {
    // Only kind 0 with a point alerts the thief, and only while it is idle or wandering. The point
    // becomes the goal that the alerted state heads for.
    if (kind != 0 || !point || (aiState != AiIdle && aiState != AiWander)) return;
    setState(kThiefAlerted);
    goalPoint = *point;
}

void Thief::setState(int state) {
    if (mode != 0 && state == AiWander) return;
    if (state != AiChase) moveSpeed = kWalkSpeed;
    switch (state) {
    case AiIdle:
        // The idle timer ends 300 to 539 past clock.
        stateTimer = clock + 300 + int32_t(gameRandom() % 240);
        loopClip(*this, thiefType == 0 ? kIdles[gameRandom() % 3] : "tknife_idle1.anm", 0.3f);
        break;
    case AiWander:
        resetPathFields(*this);
        if (aiState != AiResumeChase) pickWanderGoal(300);
        loopClip(*this, "walk.anm", 0.3f);
        break;
    case kThiefAlerted:
        resetPathFields(*this);
        loopClip(*this, "walk.anm", 0.3f);
        break;
    case AiChase:
        resetPathFields(*this);
        // Type 0 chases at walking pace and runs only in a rush; type 1 runs.
        moveSpeed = thiefType == 0 ? kWalkSpeed : kRunSpeed;
        if (aiState != AiResumeChase) loopClip(*this, thiefType == 0 ? "walk.anm" : "run.anm", 0.3f);
        break;
    case kThiefRush:
        moveSpeed = kRunSpeed;
        if (aiState != AiResumeChase) loopClip(*this, "run.anm", 0.3f);
        if (aiState == AiChase) stateTimer = clock + int32_t(gameRandom() % 120);
        break;
    // A resume request is recorded as AiChase, with the walk speed set above and no clip change.
    case AiResumeChase: state = AiChase; break;
    case AiMelee:
        loopClip(*this, thiefType == 0 ? "idle2.anm" : "tknife_idle2.anm", 0.1f);
        oneShotClip(*this, thiefType == 0 && odd() ? "attack2.anm" : thiefType == 0 ? "attack1.anm" : "attack2.anm",
                    0.1f, 0.1f, kAttackClip);
        stateTimer = 0;
        break;
    case AiHitReaction:
        // A swing or a throw is not interrupted.
        if ((aiState == AiMelee || aiState == kThiefThrow) && (anim.flags & kAttackChannelRuns)) return;
        oneShotClip(*this, "hit.anm", 0.1f, 0.1f, kHitClip);
        break;
    case AiDying:
        // NotSolid is cleared unless Hidden is set. Loot drops each time AiDying is entered, for
        // types 0 and 1 only.
        if (!(flags & Hidden)) flags &= ~uint32_t(NotSolid);
        // The death script runs once, when the thief falls.
        if (aiState != AiDying) runDeathScript();
        pushDeathClip(*this, "death.anm", 0.3f);
        if (thiefType == 0 || thiefType == 1) dropLoot(position, heading, 36.0f, 2, 1.0f, 0.66f, 4.5f, 0.3f);
        break;
    case kThiefThrow:
        enterAttack(*this, "tknife_idle2.anm", 0.1f, "tknife_attack.anm", 0.1f, 0.1f);
        break;
    default: break;
    }
    aiState = int16_t(state);
}

// ---- The knife ----

ThiefProjectile* throwThiefKnife(Creature& thrower, const Vec3& from, int16_t a, float vz) {
    // The velocity is 350 along the throw heading in the plane, plus the given vertical speed.
    const Vec3 v{kKnifeSpeed * cosAngle16(a), kKnifeSpeed * sinAngle16(a), vz};
    return createPooledObject<ThiefProjectile>(requireLumpEntry("thief.lmp", "throwknife.vif"),
                                               requireLumpEntry("thief.lmp", "throwknife.tex"), &from, &v,
                                               int16_t(thrower.heading - 0x4000), &thrower, int(thrower.minDamage),
                                               int(thrower.maxDamage), int(thrower.attack));
}

ThiefProjectile::ThiefProjectile(const uint8_t* knife, const uint8_t* texture, const Vec3* at, const Vec3* v,
                                 int16_t facing, GameObject* owner, int minimum, int maximum, int attack)
    : SpinningMissile(MissilePlain, knife, texture, at, v, facing, owner, 0, 0, minimum, maximum, 0, 0, attack, 4) {
    spin = 0;
    expireTick = gameTick + 300;
}

void ThiefProjectile::update() {
    // The spin turns by 6000 each update and wraps in int16_t.
    spin = int16_t(spin - 6000);
    // projectileStep gets a copy, so anything it does to step leaves velocity unchanged.
    Vec3 step = velocity;
    const int report = projectileStep(this, &step);
    // A ground hit expires the knife this tick, after dust, a random stone impact clip 1 to 4 and
    // a knife prop in its place. Touching an object expires it only once hitState has left
    // MissileFlying.
    if (report == StepHitGround) {
        expireTick = gameTick;
        spawnEffect(EffectDust, &position);
        char name[32];
        std::snprintf(name, sizeof name, "impct_mtl_stone%d.anm", int((gameRandom() & 3) + 1));
        if (const uint8_t* clip = requireLumpEntry("fx.lmp", name)) playEffectOnObject(clip, this, 1.0f);
        // The knife lies where it landed.
        createPooledObject<PhProp>(&position, "thief.lmp", "throwknife.vif", "throwknife.tex", uint64_t(1),
                                   kKnifePropFlags, nullptr);
    } else if (report == StepTouchedObject && hitState != MissileFlying) {
        expireTick = gameTick;
    }
    // Deletion is the last step; nothing may touch the object after it.
    if (gameTick >= expireTick) delete this;
}
