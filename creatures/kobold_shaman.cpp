/*
 * Drives the kobold shaman, which fights in melee up close and casts from a distance. `update`
 * dispatches on `aiState` with the clip-event bits from `runPrologue`. Chasing leads to melee
 * within reach, or to the keep-distance state when the target is inside the cast range and arc.
 * Keep-distance waits for `nextSpellTime` and then enters the cast state, and `castState` spawns
 * one of three spells on the clip event and sets the next cast time once the attack tail ends.
 * `setState` picks clips and timers; a dying shaman hit by damage kind 0x8 may lose its head.
 */
#include "creatures/kobold_shaman.h"

#include "audio/sound_effects.h"
#include "creatures/creature_pattern.h"
#include "creatures/shaman_spells.h"
#include "creatures/spell_objects.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "objects/object_flags.h"
#include "props/gut_chunk.h"
#include "props/loot.h"
#include "render/floor_sprites.h"
#include "render/vif_model.h"

namespace {

AssetTable shamanAssets[] = {
    assetLumpRow("kshaman.lmp"),
    {"kbshaman.vif", {nullptr}}, {"kbshaman.tex", {nullptr}}, {"attak1.anm", {nullptr}}, {"attak2.anm", {nullptr}},
    {"dead.anm", {nullptr}},     {"death.anm", {nullptr}},    {"hit.anm", {nullptr}},    {"idle1.anm", {nullptr}},
    {"idle2.anm", {nullptr}},    {"run.anm", {nullptr}},      {"walk.anm", {nullptr}},   {nullptr, {nullptr}},
};

// The cast clip fires bit 1 at 1.0 and the melee clip fires bit 1 at 0.2. Both states read the
// same bit, as `kCastBit` and `kStrikeBit` show.
constexpr ClipEventRow kClipEvents[] = {{"attak1.anm", {1.0f, 1}, {0, 0}}, {"attak2.anm", {0.2f, 1}, {0, 0}}};

constexpr PrologueSpec kPrologue{600, 1.0f};
constexpr uint8_t kCastBit = 1, kStrikeBit = 1, kDecalBit = 1;
constexpr int16_t kAttackAngle = 4000;
constexpr float kCastRange = 350.0f;
constexpr int16_t kCastAngle = 3000;
constexpr float kFlameBallSpeed = 150.0f;

bool shamanSees(Creature& c) {
    return reachTest(c, 300.0f, 500.0f, 20000);
}

} // namespace

AssetTable* KoboldShaman::classAssets() { return shamanAssets; }

KoboldShaman::KoboldShaman(const Vec3* p, int16_t facing, ObjectParams params)
    : Creature(p, facing, shamanAssets, 0, params) {
    // 8 to 13 before scaling.
    hitPoints = int16_t(8 + gameRandom() % 6);
    scaleCreatureStats(this, 1.0f, 1.2f, 0.5f, 1.0f, 0.8f);
    moveSpeed = 60.0f;
    turnRate = 1.4f;
    radius = 12.0f;
    attackLength = 60.0f;
    // Zero lets the first cast start as soon as the keep-distance state is entered.
    nextSpellTime = 0;
    const uint32_t r = gameRandom();
    // Bit 2 is always set; bits 1 and 4 each come from one of the two lowest bits of a single
    // roll.
    variantBits = 2 | ((r & 1) ? 1u : 0u) | ((r & 2) ? 4u : 0u);
    updatePartMask();
    startFirstClip(*this, "idle1.anm", false);
    joinSlowBucket(*this);
    writeClipEvents(*this, kClipEvents, std::size(kClipEvents));
}

void KoboldShaman::update() {
    const uint8_t events = runPrologue(*this, kPrologue);
    switch (aiState) {
    case AiIdle: idleSeeing(*this, [this] { return shamanSees(*this); }); break;
    case AiWander: wanderState(*this, shamanSees(*this), 300); break;
    case AiChase: {
        float reach = 0;
        GameObject* t = chaseTarget(*this, reach);
        if (!t) break;
        if (canSee(t, reach + 20.0f, kAttackAngle)) setState(AiMelee);
        else if (canSee(t, kCastRange, kCastAngle)) setState(kShamanKeepDistance);
        else pursue(t, reach, kCastRange);
        break;
    }
    // `setState` never stores this state, because it rewrites it to chase.
    case AiResumeChase: approachPoint(); break;
    case AiMelee:
        if (target.get() && (events & kStrikeBit)) {
            meleeStrike(36.0f, minDamage, maxDamage, attack, 8);
            // Recovery of 20 to 39 after the strike.
            attackLength = float(20 + gameRandom() % 20);
        }
        attackTail(*this);
        break;
    case AiHitReaction:
        if (!(anim.flags & kHitChannelRuns)) setState(AiChase);
        break;
    case AiDying:
        if ((events & kDecalBit) && !(flags & Hidden)) {
            const Vec3 at{position.x + 12.0f * cosAngle16(heading), position.y + 12.0f * sinAngle16(heading),
                          position.z};
            const Angle16 angle = Angle16(gameRandom());
            addFloorSprite(at, angle, float(15 + (gameRandom() & 3)), 0, 1);
        }
        if (anim.flags & kAnimHeldAtEnd) unlinkAll(&schedule);
        break;
    case kShamanCast: castState(events); break;
    // The shaman holds its spot at least until the 120-tick timer from `setState` runs out. It
    // returns to chasing only if the target has also left the cast range or arc, and it casts
    // whenever the spell cooldown has passed.
    case kShamanKeepDistance:
        if (!checkTarget()) setState(AiIdle);
        else if (stateTimer < clock && !canSee(target.get(), kCastRange, kCastAngle)) setState(AiChase);
        else if (nextSpellTime < clock) setState(kShamanCast);
        break;
    default: break;
    }
}

void KoboldShaman::castState(uint8_t events) {
    GameObject* t = target.get();
    if (t && (events & kCastBit)) {
        // Spells start 30 units ahead of the shaman at half its height.
        const Vec3 at{position.x + 30.0f * cosAngle16(heading), position.y + 30.0f * sinAngle16(heading),
                      position.z + height * 0.5f};
        // The flame ball flies flat along the current heading with no lead on the target. The gas
        // cloud is centred on the target's middle.
        switch (gameRandom() % 3) {
        case 0: createPooledObject<InsectPlagueSpell>(t, &at, heading); break;
        case 1: {
            const Vec3 v{kFlameBallSpeed * cosAngle16(heading), kFlameBallSpeed * sinAngle16(heading), 0.0f};
            createPooledObject<FlameBall>(&at, &v, this);
            break;
        }
        default: {
            const Vec3 centre{t->position.x, t->position.y, t->position.z + t->height * 0.5f};
            poisonGasSpell* cloud = createPooledObject<poisonGasSpell>(&centre, int32_t(GasOfKobolds));
            // Without a cloud the cue plays unattached.
            if (const uint8_t* cue = requireLumpEntry("kshaman.lmp", "spel_cas_zomgas.anm"))
                playEffectOnObject(cue, cloud, 1.0f);
            break;
        }
        }
        attackLength = float(20 + gameRandom() % 20);
    }
    if (attackTailDone(*this, t ? &t->position : nullptr)) {
        // The next cast may come 60 to 119 ticks later.
        nextSpellTime = clock + 60 + int32_t(gameRandom() % 60);
        setState(AiChase);
    }
}

void KoboldShaman::draw() { drawCreatureModel(*this); }

void KoboldShaman::setState(int state) {
    switch (state) {
    case AiIdle:
        enterIdle(*this, 180, 360, "idle1.anm", 0.3f);
        break;
    case AiWander:
    case AiChase:
        // Kept as specified: no new wander goal (the old goal point stays).
        moveSpeed = 60.0f;
        loopClip(*this, "walk.anm", 0.3f);
        break;
    // Returning here skips the store below, so `aiState` becomes chase directly.
    case AiResumeChase: aiState = AiChase; return;
    case AiMelee:
        enterAttack(*this, "idle2.anm", 0.1f, "attak2.anm", 0.1f, 0.1f);
        break;
    case AiHitReaction:
        // A refused hit reaction leaves the current state untouched.
        if (!enterHitReaction(*this, "hit.anm", 0.1f, 0.1f)) return;
        break;
    case AiDying:
        pushDeathClip(*this, "death.anm", 0.3f);
        dropLoot(position, heading, 12.0f, 1.0f, 2.5f, 0.66f, 1.0f, 0.25f);
        // A roll of 0 to 49 out of 100, a 50% chance. The head-off bit hides the head in the part
        // mask before the chunk spawns at the bone.
        if ((damageKinds & 0x8) && gameRandom() % 100 <= 49) {
            variantBits |= kShamanHeadOff;
            updatePartMask();
            const VifHeader model = modelView(classModel());
            const Vec3 at{position.x, position.y, position.z + 36.0f};
            if (model.data)
                GutChunk::spawnAtBone(at, heading, model, &anim, "kshaman.lmp", "kbshaman.vif", "kbshaman.tex", 2, 7,
                                      0);
        }
        break;
    case kShamanCast:
        enterAttack(*this, "idle2.anm", 0.1f, "attak1.anm", 0.1f, 0.1f);
        break;
    case kShamanKeepDistance:
        // The minimum time the shaman holds its position before it may chase again.
        stateTimer = clock + 120;
        loopClip(*this, "idle2.anm", 0.1f);
        break;
    default: break; // any other number is stored as it is
    }
    aiState = int16_t(state);
}
