/*
 * Implements the lizardman creature and its thrown missile. The constructor fixes a type from 0 to
 * 3 and a set of visible parts, and restoreState rebuilds the type from those parts. update
 * dispatches on aiState: approach chooses melee, crowd waiting, running at a target's back,
 * throwing or casting by type, and setState starts each state's clips and timers. Clip events
 * written at construction drive the strike, release, refill, cast and decal moments the state
 * functions react to. Spears and firebombs are lizardmanProjectiles that fall under gravity, and a
 * firebomb spawns fires when its flight ends.
 */
#include "creatures/lizardman.h"

#include "audio/sound_effects.h"
#include "creatures/creature_pattern.h"
#include "creatures/shaman_spells.h"
#include "creatures/spell_bolts.h"
#include "creatures/spell_missiles.h"
#include "creatures/yeti_projectile.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "objects/area_queries.h"
#include "objects/object_flags.h"
#include "play/play_state.h"
#include "props/effect_spawner.h"
#include "props/gut_chunk.h"
#include "props/ice_props.h"
#include "props/loot.h"
#include "props/ph_prop.h"
#include "render/emitter_defs.h"
#include "render/model_draw.h"
#include "render/particles.h"
#include "render/vif_model.h"
#include "objects/object_sweeps.h"
#include "world/collision_queries.h"
#include "world/world_block.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Row order matters: rows 1 to 4 are the two model and texture pairs draw selects by modelVariant,
// and rows 11 and 12 are the death clips deathClip indexes. The null row ends the table.
AssetTable lizardAssets[] = {
    assetLumpRow("lizardm.lmp"),
    {"lizardman.vif", {nullptr}},      {"lizardman.tex", {nullptr}},     {"lizardman2.vif", {nullptr}},
    {"lizardman2.tex", {nullptr}},     {"lizspear.vif", {nullptr}},      {"lizspear.tex", {nullptr}},
    {"firebomb.vif", {nullptr}},       {"firebomb.tex", {nullptr}},      {"liz_dead1.anm", {nullptr}},
    {"liz_dead2.anm", {nullptr}},      {"liz_death1.anm", {nullptr}},    {"liz_death2.anm", {nullptr}},
    {"liz_idle1.anm", {nullptr}},      {"liz_idle2.anm", {nullptr}},     {"liz_ohw_attak.anm", {nullptr}},
    {"liz_kick.anm", {nullptr}},       {"liz_ohw_hit.anm", {nullptr}},   {"liz_run.anm", {nullptr}},
    {"liz_spear_hit.anm", {nullptr}},  {"liz_spearchuk.anm", {nullptr}}, {"liz_walk.anm", {nullptr}},
    {"liz_firechuk.anm", {nullptr}},   {"liz_magic.anm", {nullptr}},     {nullptr, {nullptr}},
};

// Each row gives a clip and up to two timed events with their bits; for example the spear throw
// raises bit 1 (release) at 0.35 and bit 2 (refill) at 1.25, and both death clips raise bit 4
// (decal).
constexpr ClipEventRow kClipEvents[] = {
    {"liz_ohw_attak.anm", {0.3f, 1}, {0, 0}},   {"liz_kick.anm", {0.2f, 1}, {0, 0}},
    {"liz_spearchuk.anm", {0.35f, 1}, {1.25f, 2}}, {"liz_firechuk.anm", {0.4f, 1}, {1.25f, 2}},
    {"liz_magic.anm", {0.5f, 1}, {0, 0}},       {"liz_death1.anm", {0.4f, 4}, {0, 0}},
    {"liz_death2.anm", {0.4f, 4}, {0, 0}},
};

constexpr PrologueSpec kPrologue{600, 0.8f};
// Several names share the value 1 because each state reads only the events of its own clip.
constexpr uint8_t kReleaseBit = 1, kRefillBit = 2, kStrikeBit = 1, kCastBit = 1, kDecalBit = 4;
constexpr float kThrowSpeed = 350.0f, kBoltSpeed = 240.0f;
constexpr float kWalkSpeed = 60.0f, kRunSpeed = 160.0f;
constexpr int kDeathRowFirst = 11;
// The damage pieces a hit sets.
constexpr int kPieceBits[7] = {5, 6, 7, 9, 10, 11, 12};
// The gear that drops at death: variant bit, mesh part, piece flags.
struct Gear {
    int bit;
    int part;
    int32_t flags;
};
// Bit 4 is kLizardSpearInHand, so a spear thrower still holding its spear at death drops it as a
// prop.
constexpr Gear kGear[4] = {{0, 21, 1}, {1, 22, 0x4001}, {2, 19, 0x4001}, {4, 24, 0x3001}};

int16_t clampedBearing(int16_t heading, const Vec3& from, const Vec3& to, int limit) {
    // The wrapped int16 difference is the signed turn toward the target, clamped; for example
    // heading 0, target bearing 3000 and limit 1000 give 1000.
    const int off = std::clamp<int>(int16_t(headingOfOffset(to.x - from.x, to.y - from.y) - heading), -limit, limit);
    return int16_t(heading + off);
}

void playFx(const char* lump, const char* name, GameObject* on) {
    if (const uint8_t* clip = requireLumpEntry(lump, name)) playEffectOnObject(clip, on, 1.0f);
}

} // namespace

void emitFirebombFlames(const Vec3& at) {
    for (int i = 0; i < 2; ++i) {
        Vec3 r;
        randomInUnitSphere(r);
        // The absolute z keeps the sparks rising.
        emitParticle(&lizardmanSparkEmitter, at, Vec3{5.0f * r.x, 5.0f * r.y, 25.0f * std::fabs(r.z)}, 0.0f);
    }
    Vec3 r;
    randomInUnitSphere(r);
    emitParticle(&lizardmanFireEmitter, at, Vec3{1.28f * r.x, 1.28f * r.y, 1.28f * 24.72f * std::fabs(r.z)}, 0.0f);
}

AssetTable* Lizardman::classAssets() { return lizardAssets; }

Lizardman::Lizardman(const Vec3* p, int16_t facing, ObjectParams params) : Creature(p, facing, lizardAssets, 0, params) {
    hitPoints = 30;
    // Example: with bit 0 set the melee strike uses kind 1, otherwise kind 8.
    scaleCreatureStats(this, 2.0f, 1.0f, 1.6f, 1.3f, 1.0f);
    moveSpeed = kWalkSpeed;
    turnRate = 0.8f;
    radius = 15.0f;
    drawRadius = 35;
    stateTimer = 60;
    // 1 selects the lizardman2 model and texture rows in draw.
    modelVariant = uint8_t(gameRandom() & 1);
    holdingFirebomb = 0;
    spellCooldown = 0;
    // Only 0..3 have states and a way back from the visible parts: anything else reads as 0.
    type = readClassType(*this, 4);
    // One fighter or spear thrower in five becomes a caster or a bomber at random.
    if (type <= 1 && gameRandom() % 5 == 0) type = 2 + int32_t(gameRandom() & 1);
    playerIndex = type;
    switch (type) {
    // 0x18 includes kLizardSpearInHand, so a spear thrower starts with its spear shown.
    case 1: variantBits = 0x18; break;
    case 2: variantBits = 0x20000; break;
    case 3:
        variantBits = 0x40000;
        holdingFirebomb = 1;
        break;
    default: {
        const uint32_t r = gameRandom();
        // Exactly one of bits 0 and 1 is set, and those two bits also decide which gear drops at
        // death.
        variantBits = (r & 1) ? 2u : 1u;
        if (r & 2) variantBits |= 4;
        if (r & 4) variantBits |= 0x10000;
        break;
    }
    }
    updatePartMask();
    startFirstClip(*this, "liz_idle1.anm", true);
    joinSlowBucket(*this);
    // The clip events must be written before update's first runPrologue so that strikes and
    // releases fire.
    writeClipEvents(*this, kClipEvents, std::size(kClipEvents));
}

Vec3 Lizardman::hand(int attachment) const {
    Vec3 at = position, axis{0, 0, 0};
    // The const_cast is needed only because attachmentPosition takes a non-const animation stack.
    attachmentPosition(modelView(classModel()), position, heading, const_cast<AnimChannelStack*>(&anim), attachment,
                       &at, &axis, 1.0f);
    return at;
}

void Lizardman::takeDamage(int amount, GameObject* from, uint32_t kinds) {
    // A piece breaks off on every hit, even one a held lizardman ignores.
    const int bit = kPieceBits[gameRandom() % 7];
    variantBits |= 1u << bit;
    updatePartMask();
    // Bits 5 and 6 also throw a gut chunk from attachment 3 or 4 respectively.
    if (bit == 5 || bit == 6) {
        const Vec3 at = hand(bit == 5 ? 3 : 4);
        createPooledObject<GutChunk>(&at, "gutchunks.tex", uint64_t(2), int32_t(0));
    }
    Creature::takeDamage(amount, from, kinds);
}

int Lizardman::restoreState(const void* record, size_t size) {
    const int used = Creature::restoreState(record, size);
    // The tests run in this order, so a part mask with several of the bits set reads as the first
    // match.
    if (partMask & (uint64_t(1) << 25)) type = 1;
    else if (partMask & (uint64_t(1) << 28)) type = 2;
    else if (partMask & (uint64_t(1) << 29)) type = 3;
    else type = 0;
    playerIndex = type;
    // Only a bomber holds a firebomb (a fighter or caster made a bomber by the constructor's
    // draw lets go of it too).
    holdingFirebomb = type == 3 ? 1 : 0;
    return used;
}

void Lizardman::update() {
    const uint8_t events = runPrologue(*this, kPrologue);
    switch (aiState) {
    case AiIdle: idleSeeing(*this, [this] { return reachTest(*this); }); break;
    case AiWander: wanderState(*this, reachTest(*this), 300); break;
    case AiChase: approach(); break;
    case AiRunChase: runAtBack(); break;
    case AiResumeChase: approachPoint(); break;
    case AiMelee:
        if (target.get() && (events & kStrikeBit)) {
            // The strike happens only on the clip's event frame, and the next attack waits 15 to
            // 29 ticks.
            meleeStrike(36.0f, minDamage, maxDamage, attack, (variantBits & 1) ? 1u : 8u);
            attackLength = float(15 + gameRandom() % 15);
        }
        attackTail(*this);
        break;
    case AiFlee:
        // stateTimer was set to clock + 60 on entering flee, so fleeing lasts at most about a
        // second of ticks.
        if (clock < stateTimer && checkTarget()) fleeFrom(target.get());
        else setState(AiIdle);
        break;
    case AiHitReaction:
        if (!(anim.flags & kHitChannelRuns)) setState(AiChase);
        break;
    // The two death clips fall to opposite sides, so the decal offset flips with the chosen clip.
    case AiDying: dyingState(*this, events, kDecalBit, 20, 8, deathClip == kDeathRowFirst ? -40.0f : 40.0f); break;
    case kLizardKeepDistance: keepDistance(); break;
    case kLizardThrow: throwState(events); break;
    case kLizardCast: castState(events); break;
    default: break;
    }
}

void Lizardman::approach() {
    if (!checkTarget()) {
        setState(AiIdle);
        return;
    }
    GameObject* t = target.get();
    const float reach = t->radius + radius;
    switch (type) {
    case 0:
        if (canSee(t, reach + 25.0f, 5000)) {
            setState(AiMelee);
        } else if (blockedByCrowd(t, 6.0f * radius, 3.0f * radius, false)) {
            setState(kLizardKeepDistance);
        } else {
            // Running at a target's back is tried on about one frame in thirty, and only when
            // fewer than three creatures crowd the target.
            if (gameRandom() % 30 == 0 && countCreaturesNear(&t->position, 1.75f * t->radius) < 3) {
                // Kept as specified: the two angles are compared unwrapped.
                const int toTarget = headingOfOffset(t->position.x - position.x, t->position.y - position.y);
                // The bearing to the target close to the target's own heading means the target
                // faces away from the lizardman.
                if (std::abs(toTarget - int(t->heading)) < 16384) {
                    setState(AiRunChase);
                    return;
                }
            }
            pursue(t, reach, 0);
        }
        break;
    case 2:
        // A caster flees anything within 90 units in any direction before it considers casting.
        if (canSee(t, 90.0f, kAnyDirection)) setState(AiFlee);
        else if (canSee(t, 400.0f, 4000)) setState(kLizardCast);
        else pursue(t, 0.0f, 0);
        break;
    default:
        if (canSee(t, 400.0f, 4000)) setState(kLizardThrow);
        else pursue(t, 0.0f, 0);
        break;
    }
}

void Lizardman::runAtBack() {
    GameObject* t = target.get();
    if (!t) {
        setState(AiIdle);
        return;
    }
    const float reach = t->radius + radius;
    if (canSee(t, reach + 25.0f, 5000)) {
        setState(AiMelee);
    } else if (gameRandom() % 30 == 0 && std::hypot(t->position.x - lastTargetPosition.x,
                                                    t->position.y - lastTargetPosition.y) < 1.0f) {
        setState(AiChase);
    } else {
        pursue(t, reach, 0);
    }
    // Stored every frame so that the next frame can measure how far the target moved.
    lastTargetPosition = t->position;
}

void Lizardman::keepDistance() {
    if (!checkTarget()) {
        setState(AiIdle);
        return;
    }
    GameObject* t = target.get();
    if (type == 0) {
        // A fighter waits until the wait runs out or the crowd clears; throwers and casters wait
        // until spellCooldown has passed unless something comes within 90 units.
        if (stateTimer < clock || !blockedByCrowd(t, 6.0f * radius, 3.0f * radius, true)) setState(AiChase);
    } else if (canSee(t, 90.0f, kAnyDirection)) {
        setState(AiFlee);
    } else if (spellCooldown < clock) {
        setState(AiChase);
    }
    turnToward(0, &t->position);
}

void Lizardman::throwState(uint8_t events) {
    GameObject* t = target.get();
    if (t) {
        // The aim leads the target for the throw speed and is kept in aim_, so attackTailDone
        // still faces it after the target is lost.
        aim_ = leadAimPoint(*this, *t, kThrowSpeed);
        if (events & kReleaseBit) {
            const Vec3 from = hand(1);
            const int16_t h = clampedBearing(heading, from, aim_, 1000);
            const float dx = aim_.x - position.x, dy = aim_.y - position.y, dz = aim_.z - position.z;
            const Vec3 v{kThrowSpeed * cosAngle16(h), kThrowSpeed * sinAngle16(h),
                         std::sqrt(dx * dx + dy * dy + dz * dz) - 120.0f};
            char cue[32];
            std::snprintf(cue, sizeof cue, "swsh_arrow%d.anm", int(1 + gameRandom() % 4));
            playFx("fx.lmp", cue, this);
            const bool bomb = type == 3;
            // Nothing flies with the pools full.
            createPooledObject<lizardmanProjectile>(classEntry(*this, bomb ? "firebomb.vif" : "lizspear.vif"),
                                                    classEntry(*this, bomb ? "firebomb.tex" : "lizspear.tex"), &from, &v,
                                                    int16_t(h - 16384), this, int(minDamage), int(maxDamage),
                                                    int(attack), bomb ? 1 : 0);
            // A spear thrower hides its spear until the refill event shows it again; a bomber's
            // hand empties instead.
            if (type == 1) {
                variantBits &= ~kLizardSpearInHand;
                updatePartMask();
            } else if (bomb) {
                holdingFirebomb = 0;
            }
            // attackLength leaves 1.0 here, which ends the hand flames below.
            attackLength = float(30 + gameRandom() % 60);
        }
        if (events & kRefillBit) {
            if (type == 1) {
                variantBits |= kLizardSpearInHand;
                updatePartMask();
            } else if (type == 3) {
                holdingFirebomb = 1;
            }
        }
        // The hand burns from the start of the throw to the release.
        if (holdingFirebomb && attackLength == 1.0f) emitFirebombFlames(hand(1));
    }
    if (attackTailDone(*this, t ? &aim_ : nullptr)) setState(AiChase);
}

void Lizardman::castState(uint8_t events) {
    GameObject* t = target.get();
    if (t && (events & kCastBit)) {
        const Vec3 from = hand(6);
        const int16_t a = clampedBearing(heading, from, t->position, 1000);
        // The vertical speed is −50 to −21, so every bolt dips.
        const Vec3 bolt{kBoltSpeed * cosAngle16(a), kBoltSpeed * sinAngle16(a), float(int(gameRandom() % 30) - 50)};
        Vec3 along{2.0f * bolt.x, 2.0f * bolt.y, 2.0f * bolt.z};
        GameObject* first = nullptr;
        // The sweep follows twice the bolt velocity up to 1200 units and records the first object
        // it meets.
        if (currentWorld) sweepWorldAndObjects(currentWorld, &from, &along, 1200.0f, this, &first, 3);
        // With a clear line a direct spell is chosen; otherwise three missiles spread ±4000 from
        // the heading, or a gas cloud appears at the target's middle.
        if (first == t) {
            switch (gameRandom() % 3) {
            case 0: createPooledObject<IceBall>(&from, &bolt, this, 0, 0, 15); break;
            case 1:
                playFx("fx.lmp", "spel_cas_fireball.anm", this);
                createPooledObject<Sparks>(&from, &bolt, this, 0, 0, 25, 0);
                break;
            default: createPooledObject<MelfsAcidArrow>(&from, &bolt, a, this, 8, 18); break;
            }
        } else if (gameRandom() & 1) {
            const int16_t turns[3] = {0, -4000, 4000};
            for (int i = 0; i < 3; ++i)
                createPooledObject<MagicMissile>(&from, &bolt, int16_t(heading + turns[i]), i == 0, this);
        } else {
            const Vec3 centre{t->position.x, t->position.y, t->position.z + t->height * 0.5f};
            poisonGasSpell* cloud = createPooledObject<poisonGasSpell>(&centre, int32_t(GasOfLizardmen));
            if (const uint8_t* cue = requireLumpEntry("lizardm.lmp", "spel_cas_zomgas.anm"))
                playEffectOnObject(cue, cloud, 1.0f);
        }
        attackLength = float(15 + gameRandom() % 15);
    }
    if (attackTailDone(*this, t ? &t->position : nullptr)) {
        // After the cast the lizardman waits in keep-distance for 180 to 359 ticks before it
        // chases again.
        spellCooldown = clock + 180 + int32_t(gameRandom() % 180);
        setState(kLizardKeepDistance);
    }
}

void Lizardman::draw() {
    const int row = modelVariant == 1 ? 3 : 1;
    drawWithShadowScale(*this, classAsset(*this, row), classAsset(*this, row + 1), 2.0f);
    // The firebomb is drawn attached to the body model only while the hand holds one.
    if (holdingFirebomb)
        drawAttachedModel(classEntry(*this, "firebomb.vif"), classEntry(*this, "firebomb.tex"), classModel());
    resetModelDrawSettings();
}

void Lizardman::setState(int state) {
    // While mode is nonzero a wander request is ignored entirely, and aiState is left unchanged.
    if (mode != 0 && state == AiWander) return;
    // Only fighters melee; any other type is sent to chase instead.
    if (type != 0 && state == AiMelee) state = AiChase;
    switch (state) {
    case AiIdle:
        // Kept as specified: not offset by the clock.
        stateTimer = 120 + int32_t(gameRandom() % 180);
        loopClip(*this, "liz_idle1.anm", 0.1f);
        break;
    case AiWander:
        enterWander(*this, 300, "liz_walk.anm", 0.1f);
        moveSpeed = kWalkSpeed;
        break;
    case AiChase:
        resetPathFields(*this);
        loopClip(*this, "liz_walk.anm", 0.1f);
        moveSpeed = kWalkSpeed;
        break;
    case AiRunChase:
        moveSpeed = kRunSpeed;
        enterCrowdWait(*this, "liz_run.anm", 0.3f, 40, 120);
        break;
    // Stored as a chase with no clip change.
    case AiResumeChase: state = AiChase; break;
    case AiMelee:
        enterAttack(*this, "liz_idle2.anm", 0.1f,
                    (gameRandom() & 1) ? "liz_kick.anm" : "liz_ohw_attak.anm", 0.1f, 0.1f);
        break;
    case AiFlee:
        resetPathFields(*this);
        loopClip(*this, "liz_run.anm", 0.3f);
        moveSpeed = kRunSpeed;
        stateTimer = clock + 60;
        break;
    case AiHitReaction:
        // A hit during a running melee or throw clip is ignored and the state is left unchanged.
        if ((aiState == AiMelee || aiState == kLizardThrow) && (anim.flags & kAttackChannelRuns)) return;
        oneShotClip(*this, type == 0 ? "liz_ohw_hit.anm" : "liz_spear_hit.anm", 0.1f, 0.1f, kHitClip);
        break;
    case AiDying: {
        drawRadius = 50;
        dropLoot(position, heading, 36.0f, 2.0f, 2.0f, 0.6f, 1.8f, 0.15f);
        if (!(flags & Hidden)) {
            // The body becomes solid again before parts are thrown off.
            flags &= ~uint32_t(NotSolid);
            const VifHeader model = modelView(classModel());
            // Half the deaths caused by a kind-8 hit take the head off and throw it from the drawn
            // model together with a gut chunk at the neck.
            if ((damageKinds & 8) && gameRandom() % 100 < 50) {
                variantBits |= kLizardHeadOff;
                const int row = modelVariant == 1 ? 3 : 1;
                const VifHeader drawn = modelView(classAsset(*this, row));
                const Vec3 at{position.x, position.y, position.z + 36.0f};
                if (drawn.data)
                    GutChunk::spawnAtBone(at, heading, drawn, &anim, "lizardm.lmp", classAssetName(*this, row),
                                          classAssetName(*this, row + 1), 0x8000, 7, 0);
                const Vec3 neck = hand(5);
                createPooledObject<GutChunk>(&neck, "gutchunks.tex", uint64_t(2), int32_t(0));
            }
            for (const Gear& g : kGear) {
                // Each gear bit set is cleared and its mesh part dropped as a physics prop; the
                // bit is cleared even when the model has no data.
                if (!(variantBits & (1u << g.bit))) continue;
                variantBits &= ~(1u << g.bit);
                if (model.data)
                    PhProp::spawnAtBone(position, heading, model, &anim, "lizardm.lmp", "lizardman.vif", "lizardman.tex",
                                        uint64_t(1) << g.part, g.flags);
            }
            updatePartMask();
        }
        // Picks row 11 or 12, and dyingState uses the choice for the decal's side.
        deathClip = kDeathRowFirst + int32_t(gameRandom() & 1);
        pushDeathClip(*this, classAssetName(*this, deathClip), 0.1f);
        break;
    }
    case kLizardKeepDistance:
        enterCrowdWait(*this, "liz_idle2.anm", 0.1f, 240, 240);
        break;
    case kLizardThrow:
        enterAttack(*this, "liz_idle2.anm", 0.1f,
                    type == 3 ? "liz_firechuk.anm" : "liz_spearchuk.anm", 0.1f, 0.1f);
        // Marks the time before release, as the flame test in throwState expects.
        attackLength = 1.0f;
        break;
    case kLizardCast:
        enterAttack(*this, "liz_idle2.anm", 0.1f, "liz_magic.anm", 0.1f, 0.1f);
        break;
    default: break; // stored without further action
    }
    aiState = int16_t(state);
}

lizardmanProjectile::lizardmanProjectile(const uint8_t* m, const uint8_t* t, const Vec3* at, const Vec3* v,
                                         int16_t facing, GameObject* owner, int minimum, int maximum, int attackValue,
                                         int missileKind)
    // A quiet missile keeps the light of a missile (255, 155, 0 at radius 168) and plays no cast cue.
    : SpinningMissile(int(MissileQuiet), m, t, at, v, facing, owner, 0, 0, minimum, maximum, 0, 0, attackValue, 4) {
    flags |= 0x4080001;
    radius = 12.0f;
    // The spin starts at 2000 and update lowers it by 200 a frame, settling at −5000 after 35
    // frames.
    spin = 2000;
    kind = uint8_t(missileKind);
}

void lizardmanProjectile::update() {
    if (kind == 1) emitFirebombFlames(position);
    if (spin >= -4999) spin = int16_t(spin - 200);
    // Gravity is 9 units of downward speed per frame.
    velocity.z -= 9.0f;
    Vec3 step = velocity;
    int result = projectileStep(this, &step);
    // A touch that neither hit nor stopped the missile does not end the flight.
    result = (result & ~StepTouchedObject) | (hitState != MissileFlying ? StepTouchedObject : 0);
    if (result) {
        // A zero expiry deletes the missile at the end of this same update, so any ground or
        // object contact ends the flight.
        expireTick = 0;
        if (result == StepHitGround) {
            // The missile is set on the floor so that the dust and, for a firebomb, the fires
            // start at ground level.
            position.z = findHighestFloor(&position, radius + 5.0f);
            spawnEffect(EffectDust, &position);
            char cue[32];
            std::snprintf(cue, sizeof cue, "impct_mtl_stone%d.anm", int(1 + gameRandom() % 4));
            playFx("fx.lmp", cue, this);
        } else if (result == StepTouchedObject) {
            spawnEffect(EffectDust, &position);
        }
    }
    light.position = position;
    moveLightInGrid(&light);
    if (gameTick >= expireTick) {
        // A firebomb leaves its fires on every ending, whether it landed, struck something or ran
        // out of time.
        if (kind == 1) spawnFireBombFires(this);
        delete this;
    }
}
