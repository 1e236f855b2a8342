/*
 * Runs the drow warrior, whose "type" parameter lives in playerIndex: 0 makes a swordsman and any
 * other value a crossbowman. update reads clip event bits from runPrologue and dispatches on
 * aiState, and setState sets each state's clips, speed and timers before storing aiState. In
 * chase, fightState makes a crossbowman jog away, shoot or pursue at range, and a swordsman
 * strike, hold off behind a crowd or close in. Holding off and waiting pass to each other and back
 * to chase by crowding and timers. Damage, launch heading and sidestep come from the priestess's
 * shared helpers.
 */
#include "creatures/drow_male.h"

#include "audio/sound_effects.h"
#include "creatures/creature_pattern.h"
#include "creatures/drow_female.h"
#include "creatures/missile_weapon.h"
#include "creatures/yeti_projectile.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "objects/object_flags.h"
#include "objects/object_tasks.h"
#include "player/equipment_models.h"
#include "props/loot.h"
#include "props/ph_prop.h"
#include "render/vif_model.h"

#include <cstdio>

namespace {

// The lump row comes first, and a null name row ends the table.
AssetTable drowMaleAssets[] = {
    assetLumpRow("drow_m.lmp"),
    {"darkmale.vif", {nullptr}},      {"darkmale.tex", {nullptr}},       {"attak1.anm", {nullptr}},
    {"crossbow_fire.anm", {nullptr}}, {"crossbow_idle1.anm", {nullptr}}, {"crossbow_idle2.anm", {nullptr}},
    {"death.anm", {nullptr}},         {"deathxbow.anm", {nullptr}},      {"hitreact.anm", {nullptr}},
    {"idle1.anm", {nullptr}},         {"idle1a.anm", {nullptr}},         {"idle2.anm", {nullptr}},
    {"jog.anm", {nullptr}},           {"magic.anm", {nullptr}},          {"walk.anm", {nullptr}},
    {nullptr, {nullptr}},
};

// Bit 1 marks the sword strike and the crossbow release, bit 4 the point in either death clip
// where the decal goes.
constexpr ClipEventRow kClipEvents[] = {
    {"attak1.anm", {0.2f, 1}, {0, 0}},
    {"crossbow_fire.anm", {0.1f, 1}, {0, 0}},
    {"death.anm", {0.6f, 4}, {0, 0}},
    {"deathxbow.anm", {0.8f, 4}, {0, 0}},
};

constexpr PrologueSpec kPrologue{600, 0.5f};
constexpr float kBoltSpeed = 400.0f;
constexpr uint8_t kStrikeBit = 1, kShotBit = 1, kDecalBit = 4;
constexpr uint16_t kShotClip = 0x108;
constexpr int32_t kBoltWeaponFlags = 0x40100, kBoltHitFlags = 4;

// The weapons that fall at death: variant group, mesh part, creation flags.
struct Weapon {
    uint32_t bit;
    int part;
    int32_t flags;
};
// Every outfit holds exactly one of these three groups, so one weapon falls per warrior.
constexpr Weapon kWeapons[] = {{kDrowSwordA, 21, 0x4001}, {kDrowSwordB, 22, 0x4001}, {kDrowCrossbow, 25, 0x2001}};

// Each call uses one random draw.
bool randomBit() { return (gameRandom() & 1) != 0; }

// The reach test of idle and wander: in sight within 400 in any direction or within 500
// inside 16000 of the heading.
bool seesTarget(Creature& c, GameObject* t) {
    return seenNearOrAhead(c, t, 400.0f, 500.0f, 16000);
}

bool reachTestDrow(Creature& c) { return c.checkTarget() && seesTarget(c, c.target.get()); }

} // namespace

AssetTable* DrowMale::classAssets() { return drowMaleAssets; }

// The draw order fixes the outfit for a given random sequence. An else-if draws again only when
// the first draw fails, so a crossbowman uses 4 or 5 draws and a swordsman 8 or 9; 0x8 comes with
// chance 1/2, 0x100 with 1/4.
uint32_t drowWarriorOutfit(bool crossbowman) {
    uint32_t v = 0;
    if (crossbowman) {
        v |= kDrowCrossbow | (randomBit() ? 0x1u : 0x4u);
        if (randomBit()) v |= 0x8;
        else if (randomBit()) v |= 0x100;
        if (randomBit()) v |= 0x80;
        if (randomBit()) v |= 0x8000;
    } else {
        v |= randomBit() ? kDrowSwordA : kDrowSwordB;
        if (randomBit()) v |= 0x10000;
        if (randomBit()) v |= 0x200;
        else if (randomBit()) v |= 0x100;
        // Each of these five parts is kept or left with an independent even chance.
        for (uint32_t bit : {0x2u, 0x10u, 0x20u, 0x400u, 0x800u})
            if (randomBit()) v |= bit;
    }
    return v;
}

DrowMale::DrowMale(const Vec3* p, int16_t facing, ObjectParams params)
    : Creature(p, facing, drowMaleAssets, int16_t(4 + gameRandom() % 33), params) {
    scaleCreatureStats(this, 1.0f, 1.0f, 0.8f, 1.0f, 1.0f);
    moveSpeed = 60.0f;
    turnRate = 1.0f;
    radius = 14.0f;
    // aiState is set before the first clip starts, without going through setState.
    aiState = AiIdle;
    attackLength = 60.0f;
    playerIndex = getIntParam("type");
    // crossbowman() reads playerIndex, so the type must be stored before the outfit is drawn.
    variantBits = drowWarriorOutfit(crossbowman());
    updatePartMask();
    startFirstClip(*this, crossbowman() ? "crossbow_idle1.anm" : "idle1.anm", false);
    joinSlowBucket(*this);
    writeClipEvents(*this, kClipEvents, std::size(kClipEvents));
}

void DrowMale::takeDamage(int amount, GameObject* attacker, uint32_t kinds) {
    drowTakeDamage(*this, type(), amount, attacker, kinds);
}

void DrowMale::draw() { drawCreatureModel(*this); }

void DrowMale::update() {
    const uint8_t events = runPrologue(*this, kPrologue);
    switch (aiState) {
    case AiIdle: idleSeeing(*this, [this] { return seesTarget(*this, target.get()); }); break;
    case AiWander: wanderState(*this, reachTestDrow(*this), 300); break;
    case AiChase: fightState(); break;
    case AiResumeChase: approachPoint(); break;
    case AiMelee:
        if (target.get() && (events & kStrikeBit)) {
            // Sword A passes 8 as the last strike argument, the other sword 1.
            strike(*this, 36.0f, minDamage, maxDamage, attack, (variantBits & kDrowSwordA) ? 8 : 1);
            // The remaining attack length is rerolled to 12 to 23.
            attackLength = float(12 + gameRandom() % 12);
        }
        attackTail(*this);
        break;
    case kDrowJogAway: jogAwayState(); break;
    case AiHitReaction:
        if (!(anim.flags & kHitChannelRuns)) setState(AiChase);
        break;
    case AiDying: dyingState(*this, events, kDecalBit, 17, 8); break;
    case kDrowShoot: shootState(events); break;
    case kDrowHoldOff: holdOffState(); break;
    case kDrowWait: waitState(); break;
    case kDrowDodge: sidestepState(); break;
    default: break;
    }
}

void DrowMale::fightState() {
    if (!checkTarget()) {
        setState(AiIdle);
        return;
    }
    GameObject* t = target.get();
    if (crossbowman()) {
        // A crossbowman checks closeness first: within 100 in any direction he jogs away, within
        // 400 and 4000 of the heading he shoots, otherwise he pursues, keeping 400.
        if (canSee(t, 100.0f, kAnyDirection)) setState(kDrowJogAway);
        else if (canSee(t, 400.0f, 4000)) setState(kDrowShoot);
        else pursue(t, 0.0f, 400.0f);
        return;
    }
    // A swordsman's reach is the two radii plus 25 within 5000 of the heading; otherwise he waits
    // on a crowd or pursues to touching distance.
    if (canSee(t, t->radius + radius + 25.0f, 5000)) setState(AiMelee);
    else if (blockedByCrowd(t, 500.0f, 500.0f, false)) setState(kDrowHoldOff);
    else pursue(t, t->radius + radius, 0.0f);
}

void DrowMale::shootState(uint8_t events) {
    if (GameObject* t = target.get()) {
        // Without a target nothing is aimed or fired, but the tail still runs.
        aim_ = leadAimPoint(*this, *t, kBoltSpeed);
        if (events & kShotBit) {
            const int16_t l = drowLaunchHeading(*this, aim_);
            const Vec3 from{position.x, position.y, position.z + 48.0f};
            const Vec3 v{kBoltSpeed * cosAngle16(l), kBoltSpeed * sinAngle16(l), float(int(gameRandom() % 60) - 30)};
            char cue[32];
            std::snprintf(cue, sizeof cue, "swsh_arrow%d.anm", int(1 + gameRandom() % 4));
            // If the cue entry is not found, the sound is skipped and the bolt still fires.
            if (const uint8_t* clip = requireLumpEntry("fx.lmp", cue)) playEffectOnObject(clip, this, 1.0f);
            // A full pool makes no bolt; the shot's timing goes on.
            const EquipmentModelRow* row = equipmentModelRow(0);
            // Equipment row 0 supplies the bolt's model; if there is no row, both pointers are
            // null. The bolt's facing is the launch heading minus 0x4000.
            createPooledObject<MissileWeapon>(MissilePlain, row ? row->modelData : nullptr,
                                              row ? row->textureData : nullptr, &from, &v, int16_t(l - 0x4000), this,
                                              0, 0, int(minDamage), int(maxDamage), 0, kBoltWeaponFlags, int(attack),
                                              kBoltHitFlags);
            // The next shot waits 30 to 89.
            attackLength = float(30 + gameRandom() % 60);
        }
    }
    attackTail(*this);
}

void DrowMale::jogAwayState() {
    // Jogging away lasts 120 clock ticks. A type 1 turns back to chase once the target is beyond
    // 140, and fleeFrom still runs in that update.
    if (stateTimer > clock && checkTarget()) {
        GameObject* t = target.get();
        if (type() == 1 && !canSee(t, 140.0f, kAnyDirection)) setState(AiChase);
        fleeFrom(t);
    } else {
        setState(AiIdle);
    }
}

void DrowMale::holdOffState() {
    if (!checkTarget()) {
        setState(AiIdle);
        return;
    }
    GameObject* t = target.get();
    // The timer is checked first; a crowd within three radii moves him to wait, and failing both
    // crowd tests ends the hold-off.
    if (stateTimer < clock) setState(AiChase);
    else if (blockedByCrowd(t, 500.0f, 3.0f * radius, false)) setState(kDrowWait);
    else if (blockedByCrowd(t, 500.0f, 500.0f, true)) pursue(t, radius + t->radius, 0.0f);
    else setState(AiChase);
}

void DrowMale::waitState() {
    if (!checkTarget()) {
        setState(AiIdle);
        return;
    }
    GameObject* t = target.get();
    if (stateTimer < clock) setState(AiChase);
    else if (!blockedByCrowd(t, 500.0f, 3.0f * radius, true)) setState(kDrowHoldOff);
    turnToward(0, &t->position);
}

void DrowMale::sidestepState() {
    // The timer ends the sidestep before the target or the step failures are checked.
    if (stateTimer < clock) {
        setState(AiChase);
    } else if (checkTarget()) {
        if (!headForGoal()) ++stepFailures;
        if (stepFailures > 3) setState(AiChase);
    } else {
        setState(AiIdle);
    }
}

void DrowMale::throwWeapons() {
    const VifHeader model = modelView(classModel());
    for (const Weapon& w : kWeapons) {
        if (!(variantBits & w.bit)) continue;
        // Each bit is cleared before spawning, so a second call throws nothing; each weapon uses
        // its own creation flags.
        variantBits &= ~w.bit;
        if (model.data)
            PhProp::spawnAtBone(position, heading, model, &anim, "drow_m.lmp", "darkmale.vif", "darkmale.tex",
                                uint64_t(1) << w.part, w.flags);
    }
    updatePartMask();
}

void DrowMale::setState(int state) {
    // AiMelee (which bumping may ask for) is the type 1 warrior's shot.
    if (state == AiMelee && type() == 1) state = kDrowShoot;
    switch (state) {
    case AiIdle:
        moveSpeed = 60.0f;
        enterIdle(*this, 240, 120, crossbowman() ? "crossbow_idle1.anm" : "idle1.anm", 0.3f);
        break;
    case AiWander:
        resetPathFields(*this);
        pickWanderGoal(300);
        moveSpeed = 60.0f;
        loopClip(*this, "walk.anm", 0.3f);
        break;
    case AiChase: {
        resetPathFields(*this);
        // running reads the previous state, since aiState is stored only at the end; a crossbowman
        // walks at 60, a swordsman jogs at 130.
        const bool running = aiState == AiChase || aiState == AiResumeChase;
        moveSpeed = crossbowman() ? 60.0f : 130.0f;
        if (!running) loopClip(*this, crossbowman() ? "walk.anm" : "jog.anm", 0.3f);
        break;
    }
    // Resuming only records chase; the path fields and clip stay.
    case AiResumeChase: state = AiChase; break;
    case AiMelee:
        moveSpeed = 60.0f;
        enterAttack(*this, "idle2.anm", 0.1f, "attak1.anm", 0.1f, 0.1f);
        break;
    case kDrowJogAway:
        resetPathFields(*this);
        loopClip(*this, "jog.anm", 0.3f);
        moveSpeed = 115.0f;
        stateTimer = clock + 120;
        break;
    case AiHitReaction:
        // Only melee guards its strike here; the fire clip of a shot can be cut by a hit.
        if (aiState == AiMelee && (anim.flags & kAttackChannelRuns)) return;
        moveSpeed = 60.0f;
        oneShotClip(*this, "hitreact.anm", 0.1f, 0.1f, kHitClip);
        break;
    case AiDying:
        moveSpeed = 60.0f;
        runDeathScript();
        if (!(flags & Hidden)) flags &= ~uint32_t(NotSolid);
        // The death clip follows the weapon type, and weapons fall before the loot.
        pushDeathClip(*this, crossbowman() ? "deathxbow.anm" : "death.anm", 0.3f);
        throwWeapons();
        dropLoot(position, heading, 36.0f, 2.0f, 1.6f, 0.6f, 1.6f, 0.25f);
        break;
    case kDrowShoot:
        moveSpeed = 60.0f;
        // idle2 loops under the one-shot fire clip; stateTimer 0 clears any earlier timer.
        loopClip(*this, "crossbow_idle2.anm", 0.1f);
        oneShotClip(*this, "crossbow_fire.anm", 0.1f, 0.1f, kShotClip);
        stateTimer = 0;
        break;
    case kDrowHoldOff:
        moveSpeed = 60.0f;
        // Hold-off walks and wait stands; both pass the same two timing values.
        enterCrowdWait(*this, "walk.anm", 0.1f, 240, 240);
        break;
    case kDrowWait:
        moveSpeed = 60.0f;
        enterCrowdWait(*this, "idle1.anm", 0.1f, 240, 240);
        break;
    case kDrowDodge:
        // The dodge lasts 60 clock ticks at speed 130.
        moveSpeed = 130.0f;
        resetPathFields(*this);
        loopClip(*this, "jog.anm", 0.3f);
        stateTimer = clock + 60;
        drowPickDodgeGoal(*this);
        break;
    default: break;
    }
    // A hit reaction that returns early leaves aiState unchanged.
    aiState = int16_t(state);
}
