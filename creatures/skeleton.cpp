/*
 * Runs the skeleton. The constructor turns the summon kind or "type" key into skeletonType, which
 * indexes kTypes. One random draw then picks its armour bits, and stats are scaled before it is
 * optionally buried. update processes damage, afflictions and animation, then acts on aiState.
 * Clip event bits 1 and 2 drive swing sounds, sword strikes and arrow release. setState redirects
 * some requests (buried to rising, rising to idle, archer melee to shoot) before starting clips
 * and storing aiState. Entering AiDying drops loot and spawns bone props from partMask. The
 * following update deletes the object.
 */
#include "creatures/skeleton.h"

#include "audio/sound_effects.h"
#include "creatures/creature_pattern.h"
#include "creatures/missile_weapon.h"
#include "creatures/yeti_projectile.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/gamerandom.h"
#include "play/front_end_state.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "player/equipment_models.h"
#include "props/effect_spawner.h"
#include "props/loot.h"
#include "props/ph_prop.h"
#include "render/vif_model.h"
#include "script/game_vars.h"
#include "world/collision_queries.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Ended by a null row. Sounds and clips are looked up in it by name.
AssetTable skeletonAssets[] = {
    assetLumpRow("skeleton.lmp"),
    {"skeleton.vif", {nullptr}},                {"skeleton.tex", {nullptr}},
    {"skeleton_sw_idle.anm", {nullptr}},        {"skeleton_sw_walk.anm", {nullptr}},
    {"skeleton_sw_jog.anm", {nullptr}},         {"skeleton_sw_attack.anm", {nullptr}},
    {"skeleton_sw_attackb.anm", {nullptr}},     {"skeleton_sw_hitreaction.anm", {nullptr}},
    {"skeleton_sw_cheer.anm", {nullptr}},       {"skeleton_sw_rise.anm", {nullptr}},
    {"skeleton_b_attack.anm", {nullptr}},       {"skeleton_b_hitreaction.anm", {nullptr}},
    {"skeleton_b_idle.anm", {nullptr}},         {"skeleton_b_jog.anm", {nullptr}},
    {"skeleton_b_walk.anm", {nullptr}},         {"attack1.vag", {nullptr}},
    {"attack2.vag", {nullptr}},                 {"attack3.vag", {nullptr}},
    {"cclimb1.vag", {nullptr}},                 {"climb1.vag", {nullptr}},
    {"climb2.vag", {nullptr}},                  {"death1.vag", {nullptr}},
    {"death2.vag", {nullptr}},                  {"hit1.vag", {nullptr}},
    {"hit2.vag", {nullptr}},                    {"initdth1.vag", {nullptr}},
    {"initdth2.vag", {nullptr}},                {nullptr, {nullptr}},
};

// Each row gives a clip and two markers as (time, event bit). update reads bit 1 as the swing
// sound and bit 2 as the strike or arrow release. The bow attack has no bit-1 marker, so it makes
// no swing sound.
constexpr ClipEventRow kClipEvents[] = {
    {"skeleton_sw_attack.anm", {0.1f, 1}, {0.1f, 2}},
    {"skeleton_sw_attackb.anm", {0.1f, 1}, {0.1f, 2}},
    {"skeleton_b_attack.anm", {0, 0}, {0.2f, 2}},
    {"skeleton_sw_jog.anm", {0.01f, 1}, {0.4f, 1}},
};

// The bone groups a dead skeleton falls apart into, in order.
constexpr uint32_t kBoneGroups[] = {0x100001, 0xC0102,  0x4,       0x8,       0x10,      0x20,    0x40,
                                    0x80,     0x200,    0x400,     0x800,     0x1000,    0x2000,  0x4000,
                                    0x8000,   0x10000,  0x20000,   0x1000000, 0x2000000, 0x4000000, 0x8000000};

// scale feeds scaleCreatureStats in order, and the next four fields feed dropLoot.
struct TypeRow {
    float scale[5];
    float goldFactor, goldChance, quality, itemChance;
    uint32_t arrowsBelow, bowBelow;  // archers' extra drops (draws below these)
};
// Indexed by skeletonType 0..3. The archer rows have no item quality or chance, but do have
// thresholds that a fresh gameRandom() draw must fall below for arrows or a bow to drop.
constexpr TypeRow kTypes[4] = {
    {{1, 1, 1.2f, 1, 0.8f}, 0.8f, 0.25f, 5.2f, 0.25f, 0, 0},
    {{1.6f, 1.1f, 1.5f, 1, 1.1f}, 1, 0.55f, 5.2f, 0.35f, 0, 0},
    {{1, 1, 1.2f, 1, 0.8f}, 0.8f, 0.25f, 0, 0, 20000, 1000},
    {{1.6f, 1.1f, 1.5f, 1, 1.1f}, 1, 0.55f, 0, 0, 30000, 2000},
};

constexpr uint32_t kBoneFlag = 0x8000000;  // its hits sound on bone
// The prop kind given to every bone piece spawned in fallApart.
constexpr int32_t kBoneProp = 0x107;

// Plays nothing when the lump lacks the entry.
void playLumpCue(const char* lump, const char* name, GameObject* on) {
    if (const uint8_t* clip = requireLumpEntry(lump, name)) playEffectOnObject(clip, on, 1.0f);
}

} // namespace

AssetTable* Skeleton::classAssets() { return skeletonAssets; }

Skeleton::Skeleton(const Vec3* p, int16_t facing, ObjectParams params, int summonKind)
    : Creature(p, facing, skeletonAssets, 0, params) {
    if (summonKind > 0) {
        // Kinds above 8 read no row past the table: they make a plain swordsman.
        if (summonKind <= 4) skeletonType = uint32_t(summonKind - 1);
        else if (summonKind <= 8) skeletonType = uint32_t(summonKind - 5), quietRise = 1;
    } else {
        skeletonType = uint32_t(readClassType(*this, 4));
    }
    // 1 to 12 before scaling.
    hitPoints = int16_t(1 + gameRandom() % 12);
    creatureFamily = kUndeadFamily;
    flags |= kBoneFlag;
    resistanceFlags |= 0x105;

    const uint32_t r = gameRandom();
    uint32_t bits = 0;
    bool heavy = false;
    if (skeletonType == 1 || skeletonType == 3) {
        bits = (r & 1) ? 1 : 4;
        if (r & 2) bits |= 0x100;
        if (r & 4) bits |= 0x600, heavy = true;
        if (r & 8) bits |= 0x800;
        if (r & 0x10) bits |= 0x1000;
        if (r & 0x20) bits |= 0x2000;
        if (skeletonType == 3) bits |= 0x40000;
    } else {
        // Plain types pick 2 or 8 from bit 1. Bit 8 changes the strike's damage kind in update.
        bits = (r & 1) ? 2 : 8;
        if (r & 2) bits |= (r & 4) ? 0x10 : 0x40;
        if (r & 8) bits |= (r & 0x10) ? 0x20 : 0x80;
        if (skeletonType == 2) bits |= 0x40000;
    }
    variantBits = bits;
    const TypeRow& row = kTypes[skeletonType];
    // Only odd types (the armoured rows) holding 0x200 take this branch. The only way 0x200 gets
    // set is with 0x600.
    if ((skeletonType & 1) && (bits & 0x200)) scaleCreatureStats(this, 1.6f, 1.2f, 1.5f, 1.0f, 1.0f);
    else scaleCreatureStats(this, row.scale[0], row.scale[1], row.scale[2], row.scale[3], row.scale[4]);
    if (heavy) armour = int16_t(armour + 2);
    // Halving happens after scaling: 12 hit points become 7.
    if (std::strcmp(currentLevelName, "mine3") == 0) hitPoints = int16_t(hitPoints / 2 + 1);

    radius = 15.0f;
    turnRate = 0.5f;
    moveSpeed = archer() ? 55.0f : 40.0f;
    attackLength = 60.0f;
    active = 0;
    aiState = AiIdle;
    updatePartMask();
    startFirstClip(*this, archer() ? "skeleton_b_idle.anm" : "skeleton_sw_idle.anm", false);
    // Stepped apart so that skeletons do not move in step.
    for (uint32_t n = gameRandom() & 63; n > 0; --n) advanceAnimation(1.0f);
    joinSlowBucket(*this);
    writeClipEvents(*this, kClipEvents, std::size(kClipEvents));

    // bury leaves aiState at kSkeletonBuried, and setState would turn any request into rising
    // anyway. Scheduling every frame lets the rise run at once, without waiting for activation.
    if (summonKind > 0) {
        bury();
        playLumpCue("skeleton.lmp", "spel_brrow_out_skel1.anm", this);
        setState(kSkeletonRising);
        active = 1;
        experience = 0;  // summons give no experience
        scheduleEveryFrame(this);
    } else if (getIntParam("buried") != 0) {
        bury();
    }
}

// It sinks 100 units under the highest floor and becomes non-solid. It is relinked so the grid
// matches its new position.
void Skeleton::bury() {
    flags |= NotSolid;
    position.z = findHighestFloor(&position, radius) - 100.0f;
    relinkInGrid(this);
    aiState = kSkeletonBuried;
}

void Skeleton::draw() { drawCreatureModel(*this); }

void Skeleton::update() {
    // On levels whose names start with "crypt", once the orb is destroyed, the skeleton is deleted
    // outright, with no loot and no bones.
    if (std::strncmp(currentLevelName, "crypt", 5) == 0 && getGameVar("orbDestroyed") != 0) {
        delete this;
        return;
    }
    // Once Roderora is dead, every skeleton on mine3 is forced to zero hit points. The AiDying
    // check stops this from being repeated after death has begun.
    if (std::strcmp(currentLevelName, "mine3") == 0 && getGameVar("killedRoderora") != 0 && aiState != AiDying) {
        hitPoints = 0;
        damageTaken = 1000;
    }
    const uint8_t* model = classModel();
    // Buried and rising, the damage waits for it to stand.
    if (aiState != kSkeletonBuried && aiState != kSkeletonRising) processDamage(model);
    updateAfflictions(model);
    updateActivation(600);
    const uint8_t events = advanceAnimation(1.0f);
    applyKnockback(1.0f);

    // A dying skeleton looks for no target.
    const bool engaged = aiState == AiDying ? false : checkTarget();
    GameObject* t = engaged ? target.get() : nullptr;
    // Reach is the sum of both radii, the distance at which the two bodies touch.
    const float reach = t ? t->radius + radius : 0.0f;
    switch (aiState) {
    case AiIdle: idleState(*this, false); break;
    case AiWander: wanderState(*this); break;
    case AiChase:
        if (!t) setState(AiIdle);
        else if (archer()) {
            // An archer shoots from up to 500 units and otherwise keeps pursuing to within 500.
            if (canSee(t, 500.0f, 4000)) setState(kSkeletonShoot);
            else pursue(t, 0, 500.0f);
        } else if (canSee(t, reach + 25.0f, 2000)) {
            setState(AiMelee);
        } else if (blockedByCrowd(t, 6 * radius, 3 * radius, false)) {
            setState(kSkeletonCrowdWait);
        } else {
            pursue(t, reach, 0);
        }
        break;
    case AiResumeChase:
        if (!t) {
            setState(AiIdle);
            break;
        }
        // It waits idle until stateTimer (clock + 120 from setState) passes, leaving early if the
        // target comes within range.
        if (archer() ? canSee(t, 500.0f, 4000) : canSee(t, reach + 25.0f, 2000)) {
            setState(archer() ? kSkeletonShoot : AiMelee);
            break;
        }
        if (stateTimer < clock) setState(AiChase);
        break;
    case AiMelee:
        // Event bits come from kClipEvents' markers for the running clip.
        if (events & 1) {
            static const char* const kSwings[3] = {"attack1.vag", "attack2.vag", "attack3.vag"};
            playClassSound(*this, kSwings[gameRandom() % 3]);
        }
        if (target.get() && (events & 2)) {
            // Damage kind 1 for a skeleton with variant bit 8 (a plain swordsman whose draw had
            // bit 1 clear), otherwise 8.
            strike(*this, 36.0f, minDamage, maxDamage, attack, (variantBits & 8) ? 1u : 8u);
            // The next attack tail lasts 30 to 59.
            attackLength = float(30 + gameRandom() % 30);
        }
        attackTail(*this);
        break;
    case AiHitReaction:
        if (!(anim.flags & kHitChannelRuns)) setState(AiChase);
        break;
    // setState(AiDying) already dropped loot and spawned the bones, so this is the next update's
    // cleanup.
    case AiDying:
        // It fell apart on entering the state; nothing of it stays.
        delete this;
        return;
    case kSkeletonBuried:
        // It rises when the target is horizontally closer than 150 but beyond reach + 10. Two
        // radius-15 bodies give a window from 40 to 150.
        if (t) {
            const float dx = t->position.x - position.x, dy = t->position.y - position.y;
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d < 150.0f && d > reach + 10.0f) {
                playLumpCue("skeleton.lmp", "spel_brrow_out_skel1.anm", this);
                setState(kSkeletonRising);
            }
        } else {
            adoptPickedTarget();
        }
        break;
    case kSkeletonRising:
        // The rise clip runs on the attack channel (pushed in setState), so dirt clods come every
        // frame until it ends, unless the rise is quiet.
        if (anim.flags & kAttackChannelRuns) {
            if (!quietRise) spawnEffect(EffectDirtClods, &position);
        } else {
            playClassSound(*this, "cclimb1.vag");
            // setState would turn any request from rising into AiIdle regardless.
            setState(AiIdle);
        }
        break;
    case kSkeletonCrowdWait: crowdWaitState(*this, 6 * radius, 3 * radius); break;
    case kSkeletonShoot: shoot(events); break;
    default: break;
    }
}

void Skeleton::shoot(uint8_t events) {
    GameObject* t = target.get();
    if (t && (events & 2)) {
        // The target is led for speed 400, the same as the arrow's horizontal speed below.
        aim_ = leadAimPoint(*this, *t, 400.0f);
        Vec3 from = position;
        from.z += 48.0f;
        int delta = int16_t(headingOfOffset(aim_.x - from.x, aim_.y - from.y) - heading);
        // The turn toward the aim is clamped to ±1000. A spread of ±1600 below difficulty 2, or
        // ±900 otherwise, is then added.
        delta = delta < -1000 ? -1000 : delta > 1000 ? 1000 : delta;
        int a = heading + delta;
        a += difficulty < 2 ? int(gameRandom() % 3200) - 1600 : int(gameRandom() % 1800) - 900;
        // Vertical speed is a random -30 to 29.
        const Vec3 v{400.0f * cosAngle16(int16_t(a)), 400.0f * sinAngle16(int16_t(a)),
                     float(int(gameRandom() % 60) - 30)};
        char cue[32];
        // This picks one of swsh_arrow1 to swsh_arrow4.
        std::snprintf(cue, sizeof cue, "swsh_arrow%d.anm", int(1 + (gameRandom() & 3)));
        playLumpCue("fx.lmp", cue, this);
        const EquipmentModelRow* row = equipmentModelRow(0);
        // The arrow uses equipment row 0's model (null if there is no row), faces a quarter turn
        // off its flight angle, and uses half the maximum damage.
        createPooledObject<MissileWeapon>(int(MissilePlain), row ? row->modelData : nullptr,
                                          row ? row->textureData : nullptr, &from, &v, int16_t(a - 0x4000), this, 0,
                                          0, int(minDamage), int(maxDamage / 2), 0, 0, int(attack), 4);
        attackLength = float(30 + gameRandom() % 60);
    }
    // The aim point is passed only while there is a target.
    if (attackTailDone(*this, t ? &aim_ : nullptr)) setState(AiChase);
}

void Skeleton::dropTypeLoot() {
    const TypeRow& row = kTypes[skeletonType];
    dropLoot(position, heading, 36.0f, 2, row.goldFactor, row.goldChance, row.quality, row.itemChance);
    // Swordsman rows have arrowsBelow 0, so they stop here.
    if (!row.arrowsBelow) return;
    if (gameRandom() < row.arrowsBelow) spawnItemDrop(position, "arrows");
    if (gameRandom() < row.bowBelow) spawnItemDrop(position, "shortbow+rusty");
}

// Each group spawns one prop holding the visible parts it covers. Covered parts leave left, so a
// part named in two groups goes with the first only. With no model, nothing spawns.
void Skeleton::fallApart() {
    const VifHeader model = modelView(classModel());
    if (!model.data) return;
    uint32_t left = uint32_t(partMask);
    for (uint32_t group : kBoneGroups) {
        const uint32_t parts = left & group;
        if (!parts) continue;
        PhProp::spawnAtBone(position, heading, model, &anim, "skeleton.lmp", "skeleton.vif", "skeleton.tex", parts,
                            kBoneProp);
        left &= ~group;
    }
}

void Skeleton::setState(int state) {
    // With mode nonzero, wandering is refused and a buried skeleton accepts only rising.
    if (mode != 0) {
        if (state == AiWander) return;
        if (aiState == kSkeletonBuried && state != kSkeletonRising) return;
    }
    // Otherwise any request to a buried skeleton becomes rising, and any request while rising
    // becomes idle.
    if (aiState == kSkeletonBuried) state = kSkeletonRising;
    else if (aiState == kSkeletonRising) state = AiIdle;
    // Archers never melee. Even a direct melee request becomes a shot.
    if (archer() && state == AiMelee) state = kSkeletonShoot;
    const char* idle = archer() ? "skeleton_b_idle.anm" : "skeleton_sw_idle.anm";
    switch (state) {
    case AiIdle:
        enterIdle(*this, 60, 60, idle, 0.3f);
        break;
    case AiWander:
        enterWander(*this, 300, archer() ? "skeleton_b_walk.anm" : "skeleton_sw_walk.anm", 0.3f);
        moveSpeed = archer() ? 55.0f : 40.0f;
        break;
    case AiChase:
        resetPathFields(*this);
        loopClip(*this, archer() ? "skeleton_b_walk.anm" : "skeleton_sw_jog.anm", 0.3f);
        // Swordsmen jog at 100 but wander at 40. Archers keep 55.
        moveSpeed = archer() ? 55.0f : 100.0f;
        break;
    case AiResumeChase:
        stateTimer = clock + 120;
        loopClip(*this, idle, 0.3f);
        break;
    case AiMelee:
        loopClip(*this, "skeleton_sw_idle.anm", 0.1f);
        oneShotClip(*this, (gameRandom() % 2) ? "skeleton_sw_attackb.anm" : "skeleton_sw_attack.anm", 0.1f, 0.1f,
                    kAttackClip);
        stateTimer = 0;
        break;
    case AiHitReaction:
        // A running attack clip is not cut short. It returns before aiState changes.
        if ((aiState == AiMelee || aiState == kSkeletonShoot) && (anim.flags & kAttackChannelRuns)) return;
        playClassSound(*this, (gameRandom() & 1) ? "hit2.vag" : "hit1.vag");
        oneShotClip(*this, archer() ? "skeleton_b_hitreaction.anm" : "skeleton_sw_hitreaction.anm", 0.1f, 0.1f,
                    kHitClip);
        break;
    case AiDying:
        // Loot drops even when hidden. Sound and bones appear only when visible.
        dropTypeLoot();
        if (!(flags & Hidden)) {
            playLumpCue("skeleton.lmp", "skeleton_death.anm", this);
            fallApart();
        }
        // No death clip and no death script.
        break;
    case kSkeletonRising: {
        // It is lifted to just above the floor and made solid before the rise clip plays.
        position.z = findHighestFloor(&position, radius) + 0.1f;
        relinkInGrid(this);
        playClassSound(*this, (gameRandom() & 1) ? "climb2.vag" : "climb1.vag");
        flags &= ~uint32_t(NotSolid);
        if (const uint8_t* clip = classClip(*this, "skeleton_sw_rise.anm")) pushAnimationInstant(anim, clip, kAttackClip);
        break;
    }
    case kSkeletonCrowdWait:
        enterCrowdWait(*this, "skeleton_sw_idle.anm", 0.1f, 240, 240);
        break;
    case kSkeletonShoot:
        enterAttack(*this, "skeleton_b_idle.anm", 0.1f, "skeleton_b_attack.anm", 0.1f, 0.3f);
        break;
    default: break;
    }
    // aiState is stored last, so the cases above still see the previous state.
    aiState = int16_t(state);
}
