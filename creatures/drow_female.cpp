/*
 * Runs the drow priestess as a state machine. update reads the clip event bits from runPrologue
 * and dispatches on aiState, while setState starts each state's clips, speed and timers and
 * records the new aiState last. Chase chooses melee within reach, a cast when the cooldown has
 * passed and the target is within 400, and pursuit otherwise. A cast fires a random spell on its
 * event bit and then watches until a timer, the cooldown or closeness sends her back to chase.
 * drowTakeDamage, drowLaunchHeading and drowPickDodgeGoal are shared with DrowMale.
 */
#include "creatures/drow_female.h"

#include "creatures/creature_pattern.h"
#include "creatures/spell_bolts.h"
#include "creatures/spell_missiles.h"
#include "creatures/yeti_projectile.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "objects/object_flags.h"
#include "objects/object_tasks.h"
#include "props/loot.h"
#include "props/ph_prop.h"
#include "render/floor_sprites.h"
#include "render/vif_model.h"

#include <algorithm>

namespace {

// The lump row comes first, and a null name row ends the table.
AssetTable drowFemaleAssets[] = {
    assetLumpRow("drow_f.lmp"),
    {"drowfemale.vif", {nullptr}}, {"drowfemale.tex", {nullptr}}, {"attack.anm", {nullptr}},
    {"death.anm", {nullptr}},      {"magic.anm", {nullptr}},      {"run.anm", {nullptr}},
    {"hitreaction.anm", {nullptr}}, {"idle1.anm", {nullptr}},     {"idle1a.anm", {nullptr}},
    {"idle2.anm", {nullptr}},      {"walk.anm", {nullptr}},       {nullptr, {nullptr}},
};

// The second number of each first pair is the event bit update tests: 1 for strike and cast, 4 for
// the death decal.
constexpr ClipEventRow kClipEvents[] = {
    {"attack.anm", {0.2f, 1}, {0, 0}},
    {"magic.anm", {0.1f, 1}, {0, 0}},
    {"death.anm", {0.7f, 4}, {0, 0}},
};

constexpr PrologueSpec kPrologue{600, 0.4f};
// The same speed leads the aim and launches the spell, so the lead fits the flight.
constexpr float kCastSpeed = 240.0f;
// Strike and cast share bit 1, since each comes from its own clip in its own state.
constexpr uint8_t kStrikeBit = 1, kCastBit = 1, kDecalBit = 4;

// The gear pieces: variant bit, mesh part shown.
struct GearPiece {
    uint32_t bit;
    int part;
};
// Bits 1 and 2 by number (0x2, 0x4), as the bugbear's bits 0 and 2 are 0x1 and 0x4: her outfit
// always wears exactly one of them, so she throws exactly one weapon piece.
constexpr GearPiece kGear[] = {{0x2, 8}, {0x4, 9}};

// The reach test of idle and wander: in sight within 400 in any direction or within 500
// inside 16000 of the heading.
bool seesTarget(Creature& c, GameObject* t) {
    return seenNearOrAhead(c, t, 400.0f, 500.0f, 16000);
}

// The target check runs first, so seesTarget never gets a dropped target.
bool reachTestDrow(Creature& c) { return c.checkTarget() && seesTarget(c, c.target.get()); }

} // namespace

AssetTable* DrowFemale::classAssets() { return drowFemaleAssets; }

// Bit 0x8 is always set. Example: r = 0x2 gives 0x8 | 0x10, and r & 0x16 is nonzero, so 0x2 is
// added, for 0x1A in all; r = 0 gives 0x8 | 0x4 = 0xC.
uint32_t drowFemaleOutfit(uint32_t r) {
    uint32_t v = (r & 1) ? 0x1u : 0u;
    v |= 0x8;
    if (r & 0x2) v |= 0x10;
    if (r & 0x4) v |= 0x20;
    if (r & 0x8) v |= 0x80;
    // Mask 0x16 tests bits 1, 2 and 4 of r; any of them picks 0x2, none picks 0x4.
    v |= (r & 0x16) ? 0x2u : 0x4u;
    return v;
}

void drowTakeDamage(Creature& c, int32_t type, int amount, GameObject* attacker, uint32_t kinds) {
    // A hit without an attacker (a poison cloud) is no missile.
    const bool missile = attacker && (attacker->flags & OwnedMissile);
    // An attack only shields her while its channel is still running in melee or cast.
    const bool attacking = (c.aiState == AiMelee || c.aiState == kDrowCast) && (c.anim.flags & kAttackChannelRuns);
    if (type == 1 && missile && !attacking && c.aiState != AiHitReaction && c.aiState != AiDying &&
        c.aiState != kDrowDodge)
        c.setState(kDrowDodge);
    // The qualified call skips virtual dispatch, so it cannot come back into the subclass
    // override; damage is applied whether or not she dodged.
    c.Creature::takeDamage(amount, attacker, kinds);
}

int16_t drowLaunchHeading(const Creature& c, const Vec3& aim) {
    // Casting the difference to int16_t wraps it into the signed turn toward the aim.
    int delta = int16_t(headingOfOffset(aim.x - c.position.x, aim.y - c.position.y) - c.heading);
    delta = std::clamp(delta, -1000, 1000);
    // Example: heading 1000 and aim direction 3500 give delta 2500, clamped to 1000, so the result
    // is 1500 to 2499.
    return int16_t(c.heading + delta + int(gameRandom() % 1000) - 500);
}

void drowPickDodgeGoal(Creature& c) {
    const bool right = (gameRandom() & 1) != 0;
    const int16_t start = right ? int16_t(c.heading + 17000) : int16_t(c.heading - 17000);
    // The last argument is 0 when searching to the right and 1 to the left.
    const int16_t h = c.findClearHeading(&c.position, start, right ? 0 : 1);
    c.goalPoint = Vec3{c.position.x + 100.0f * cosAngle16(h), c.position.y + 100.0f * sinAngle16(h), c.position.z};
}

DrowFemale::DrowFemale(const Vec3* p, int16_t facing, ObjectParams params)
    : Creature(p, facing, drowFemaleAssets, int16_t(4 + gameRandom() % 33), params) {
    scaleCreatureStats(this, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    moveSpeed = 60.0f;
    turnRate = 1.0f;
    radius = 14.0f;
    attackLength = 60.0f;
    castCooldown = 0;
    // Kept as specified: the parameter is read, yet every priestess is of type 1.
    (void)getIntParam("type");
    // playerIndex is what type() returns, so the priestess counts as type 1 and can dodge.
    playerIndex = 1;
    variantBits = drowFemaleOutfit(gameRandom());
    // The part mask must follow every change of variantBits, or the drawn mesh shows stale parts.
    updatePartMask();
    startFirstClip(*this, "idle1.anm", false);
    joinSlowBucket(*this);
    writeClipEvents(*this, kClipEvents, std::size(kClipEvents));
}

void DrowFemale::takeDamage(int amount, GameObject* attacker, uint32_t kinds) {
    drowTakeDamage(*this, type(), amount, attacker, kinds);
}

void DrowFemale::draw() { drawCreatureModel(*this); }

void DrowFemale::update() {
    const uint8_t events = runPrologue(*this, kPrologue);
    switch (aiState) {
    case AiIdle: idleSeeing(*this, [this] { return seesTarget(*this, target.get()); }); break;
    case AiWander: wanderState(*this, reachTestDrow(*this), 300); break;
    case AiChase: {
        if (!checkTarget()) {
            setState(AiIdle);
            break;
        }
        GameObject* t = target.get();
        // Reach is the two radii plus 30 within 4000 of the heading; the cooldown is checked
        // before the 400 cast range.
        if (canSee(t, t->radius + radius + 30.0f, 4000))
            setState(AiMelee);
        else if (castCooldown < clock && canSee(t, 400.0f, 4000))
            setState(kDrowCast);
        else
            pursue(t, 0.0f, 400.0f);
        break;
    }
    case AiResumeChase: approachPoint(); break;
    case AiMelee:
        if (target.get() && (events & kStrikeBit)) {
            strike(*this, 36.0f, minDamage, maxDamage, attack, 8);
            // Each strike rerolls the remaining attack length to 15 to 29.
            attackLength = float(15 + gameRandom() % 15);
        }
        attackTail(*this);
        break;
    case AiHitReaction:
        if (!(anim.flags & kHitChannelRuns)) setState(AiChase);
        break;
    case AiDying: dying(events); break;
    case kDrowCast: castState(events); break;
    case kDrowWatch: watchState(); break;
    case kDrowDodge: dodgeState(); break;
    default: break;
    }
}

void DrowFemale::castState(uint8_t events) {
    GameObject* t = target.get();
    // The aim is led again each update, so the tail turns toward the latest lead point.
    if (t) aim_ = leadAimPoint(*this, *t, kCastSpeed);
    if (t && (events & kCastBit)) {
        const Vec3 from{position.x, position.y, position.z + 48.0f};
        const int16_t l = drowLaunchHeading(*this, aim_);
        // The vertical speed is random, from -30 to 29.
        const Vec3 v{kCastSpeed * cosAngle16(l), kCastSpeed * sinAngle16(l), float(int(gameRandom() % 60) - 30)};
        // A full pool makes no spell; the cast goes on all the same.
        if (gameRandom() & 1)
            createPooledObject<MelfsAcidArrow>(&from, &v, heading, this, 8, 18);
        else
            createPooledObject<IceBall>(&from, &v, this, 0, 0, 15);
        attackLength = float(15 + gameRandom() % 15);
    }
    // Without a target the tail gets no aim point. The new cooldown ends 120 to 239 after clock.
    if (attackTailDone(*this, t ? &aim_ : nullptr)) {
        castCooldown = clock + 120 + int32_t(gameRandom() % 120);
        setState(kDrowWatch);
    }
}

void DrowFemale::watchState() {
    if (!checkTarget()) {
        setState(AiIdle);
        return;
    }
    GameObject* t = target.get();
    // Any of the three conditions ends the watch, and she turns toward the target in the same
    // update either way.
    if (stateTimer < clock || castCooldown < clock || canSee(t, t->radius + radius + 30.0f, kAnyDirection))
        setState(AiChase);
    if (const Vec3* p = targetPosition(*this)) turnToward(0, p);
}

// stateTimer (60, set on entry) and more than three failed steps both end the dodge; a later
// setState in the same update overrides an earlier one.
void DrowFemale::dodgeState() {
    if (stateTimer < clock) setState(AiChase);
    if (checkTarget()) {
        if (!headForGoal()) ++stepFailures;
        if (stepFailures > 3) setState(AiChase);
    } else {
        setState(AiIdle);
    }
}

void DrowFemale::dying(uint8_t events) {
    // The decal is skipped for a hidden body; it lands 15 to 25 behind her, sized 17 to 24 at a
    // random angle.
    if ((events & kDecalBit) && !(flags & Hidden)) {
        flags |= NotSolid;
        const float behind = float(15 + gameRandom() % 11);
        const Vec3 at{position.x - behind * cosAngle16(heading), position.y - behind * sinAngle16(heading),
                      position.z};
        const Angle16 angle = Angle16(gameRandom());
        addFloorSprite(at, angle, float(17 + gameRandom() % 8), 0, 1);
    }
    // Once the death clip holds on its last frame she leaves every schedule list.
    if (anim.flags & kAnimHeldAtEnd) unlinkAll(&schedule);
}

void DrowFemale::dropGear() {
    const VifHeader model = modelView(classModel());
    for (const GearPiece& g : kGear) {
        if (!(variantBits & g.bit)) continue;
        // Each bit is cleared before spawning, so a second call throws nothing; without model data
        // the piece is only hidden.
        variantBits &= ~g.bit;
        if (model.data)
            PhProp::spawnAtBone(position, heading, model, &anim, "drow_f.lmp", "drowfemale.vif", "drowfemale.tex",
                                uint64_t(1) << g.part, 0x4001);
    }
    updatePartMask();
}

void DrowFemale::setState(int state) {
    // Every state but chase, resume and dodge restarts at walking speed.
    if (state != AiChase && state != AiResumeChase && state != kDrowDodge) moveSpeed = 60.0f;
    switch (state) {
    case AiIdle:
        enterIdle(*this, 240, 120, "idle1.anm", 0.3f);
        break;
    case AiWander:
        enterWander(*this, 300, "walk.anm", 0.3f);
        break;
    case AiChase:
        resetPathFields(*this);
        moveSpeed = 60.0f;
        // The walk clip restarts only on entering chase, since aiState still holds the previous
        // state here.
        if (aiState != AiChase) loopClip(*this, "walk.anm", 0.3f);
        break;
    // Resuming keeps the path fields and clip and only records chase.
    case AiResumeChase: state = AiChase; break;
    case AiMelee:
        enterAttack(*this, "idle2.anm", 0.1f, "attack.anm", 0.1f, 0.1f);
        break;
    case AiHitReaction:
        // Returning leaves aiState unchanged, so an active strike or cast is not interrupted.
        if ((aiState == AiMelee || aiState == kDrowCast) && (anim.flags & kAttackChannelRuns)) return;
        oneShotClip(*this, "hitreaction.anm", 0.1f, 0.1f, kHitClip);
        break;
    case AiDying:
        runDeathScript();
        if (!(flags & Hidden)) flags &= ~uint32_t(NotSolid);
        pushDeathClip(*this, "death.anm", 0.3f);
        // Gear falls before loot; both come after the death clip starts.
        dropGear();
        dropLoot(position, heading, 36.0f, 2.0f, 1.6f, 0.6f, 1.6f, 0.25f);
        break;
    case kDrowCast:
        enterAttack(*this, "idle2.anm", 0.1f, "magic.anm", 0.1f, 0.1f);
        break;
    case kDrowWatch:
        enterCrowdWait(*this, "idle2.anm", 0.1f, 240, 240);
        break;
    case kDrowDodge:
        moveSpeed = 150.0f;
        resetPathFields(*this);
        loopClip(*this, "run.anm", 0.3f);
        // The dodge lasts 60 clock ticks at speed 150.
        stateTimer = clock + 60;
        drowPickDodgeGoal(*this);
        break;
    default: break;
    }
    aiState = int16_t(state);
}
