/*
 * Runs a gargoyle that sits until something wakes it, then flies at its target and strikes, and
 * crumbles into physics pieces when it dies. update reads the marker bits from runPrologue and
 * steps the state. setState plays the sit and wake clips on the attack channel, and the idle and
 * chase states wait for them to finish. crumble hides the object after spawning pieces, so a
 * gargoyle crumbles once: on a coin flip quickly when death starts, otherwise fully when the death
 * clip ends.
 */
#include "creatures/gargoyle.h"

#include "anim/anim_clip.h"
#include "audio/sound_effects.h"
#include "creatures/creature_pattern.h"
#include "creatures/spell_bolts.h"
#include "creatures/yeti_projectile.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "objects/object_flags.h"
#include "props/effect_spawner.h"
#include "props/loot.h"
#include "props/ph_prop.h"
#include "render/vif_model.h"

#include <algorithm>
#include <cstdio>

namespace {

AssetTable gargoyleAssets[] = {
    assetLumpRow("gargoyle.lmp"),
    {"gargoyle.vif", {nullptr}},   {"gargoyle.tex", {nullptr}},   {"garg_atak.anm", {nullptr}},
    {"garg_awake.anm", {nullptr}}, {"garg_death.anm", {nullptr}}, {"garg_fly.anm", {nullptr}},
    {"garg_hit.anm", {nullptr}},   {"garg_idle1.anm", {nullptr}}, {"garg_idle2.anm", {nullptr}},
    {"garg_sit.anm", {nullptr}},   {nullptr, {nullptr}},
};

// The single marker sets bits 1 and 2 at 0.1; bit 2 is the strike, or the bolt's release.
constexpr ClipEventRow kClipEvents[] = {{"garg_atak.anm", {0.1f, 1 | 2}, {0, 0}}};

constexpr PrologueSpec kPrologue{600, 1.0f};
constexpr uint8_t kStrikeBit = 2;
constexpr int16_t kAttackAngle = 4000;
constexpr float kBoltSpeed = 240.0f;
constexpr uint32_t kPieceFlags = 0x107;

// Grouped parts for the quick crumble.
constexpr uint64_t kQuickPieces[] = {2, 4, 24, 96, 896, 7168, 57344, 4128768, 264241152};

bool wakes(Creature& c) {
    return reachTest(c, 400.0f, 360.0f, 18000);
}

} // namespace

AssetTable* Gargoyle::classAssets() { return gargoyleAssets; }

Gargoyle::Gargoyle(const Vec3* p, int16_t facing, ObjectParams params)
    : Creature(p, facing, gargoyleAssets, 0, params) {
    // Rolls 8 to 13 hit points before the stat scaling.
    hitPoints = int16_t(8 + gameRandom() % 6);
    scaleCreatureStats(this, 2.3f, 1.0f, 2.0f, 1.0f, 1.0f);
    moveSpeed = 150.0f;
    turnRate = 1.8f;
    radius = 12.0f;
    attackLength = 60.0f;
    startFirstClip(*this, "garg_idle1.anm", true);
    joinSlowBucket(*this);
    writeClipEvents(*this, kClipEvents, std::size(kClipEvents));
}

void Gargoyle::crumble(Creature& object, bool full) {
    char name[32];
    // Picks one of four rock-hit cues, hit_rock1 to hit_rock4.
    std::snprintf(name, sizeof name, "hit_rock%d.anm", int(1 + gameRandom() % 4));
    if (const uint8_t* cue = requireLumpEntry("fx.lmp", name)) playEffectOnObject(cue, &object, 1.0f);
    const VifHeader model = modelView(object.classModel());
    if (model.data && object.assets) {
        // Takes the first three asset rows as lump, model and texture, so a caller's table must
        // begin in that order, as gargoyleAssets does.
        const char* lump = object.assets[0].name;
        const char* modelName = object.assets[1].name;
        const char* textureName = object.assets[2].name;
        const auto piece = [&](uint64_t mask) {
            // No piece when the pool has no block.
            PhProp::spawnAtBone(object.position, object.heading, model, &object.anim, lump, modelName,
                                textureName, mask, kPieceFlags);
        };
        if (full)
            for (int part = 1; part <= 27; ++part) piece(uint64_t(1) << part);
        else
            for (uint64_t mask : kQuickPieces) piece(mask);
    }
    // Set after the pieces spawn. The dying update tests this flag, so the gargoyle never crumbles
    // a second time.
    object.flags |= Hidden;
    spawnEffect(EffectSmokeBurst, &object.position);
    spawnEffect(EffectSmokeBurst, &object.position);
}

Vec3 Gargoyle::hoverBob(int32_t clock) {
    // Multiplied unsigned: a long-running clock wraps instead of overflowing.
    const Angle16 a = Angle16(uint32_t(clock) * 1500u);
    const float c = cosAngle16(a);
    // Clock 0 gives (3,0,5): the body circles 3 units around the stored point and rises and falls
    // 5 in step with x.
    return Vec3{3.0f * c, 3.0f * sinAngle16(a), 5.0f * c};
}

void Gargoyle::update() {
    const uint8_t events = runPrologue(*this, kPrologue);
    switch (aiState) {
    case AiIdle: {
        // Settling down (the sit clip) it neither wakes nor looks about.
        if (anim.flags & kAttackChannelRuns) break;
        const bool engaged = checkTarget();
        // When engaged and within wake range it chases. When not engaged it takes a picked target.
        // When engaged but out of range it stays sitting.
        if (engaged && wakes(*this)) {
            setState(AiChase);
        } else if (!engaged) {
            adoptPickedTarget();
        }
        break;
    }
    case AiChase: {
        float reach = 0;
        GameObject* t = chaseTarget(*this, reach);
        // While the wake clip runs on the attack channel it neither strikes nor moves.
        if (!t || (anim.flags & kAttackChannelRuns)) break;
        if (canSee(t, reach + 10.0f, kAttackAngle))
            setState(AiMelee);
        else
            pursue(t, reach, 0);
        break;
    }
    case AiResumeChase: approachPoint(); break;
    case AiMelee:
        if (target.get() && (events & kStrikeBit)) {
            meleeStrike(36.0f, minDamage, maxDamage, attack, 8);
            // The next pause is 12 to 26.
            attackLength = float(12 + gameRandom() % 15);
        }
        attackTail(*this);
        break;
    case AiHitReaction:
        if (!(anim.flags & kHitChannelRuns)) setState(AiChase);
        break;
    case AiDying:
        // When the death clip holds its end, a gargoyle that has not yet crumbled does the full
        // crumble, and then the object ends.
        if (anim.flags & kAnimHeldAtEnd) {
            if (!(flags & Hidden)) crumble(*this, true);
            unlinkAll(&schedule);
        }
        break;
    case kGargoyleBolt: boltState(events); break;
    default: break;
    }
}

void Gargoyle::boltState(uint8_t events) {
    GameObject* t = target.get();
    if (t) {
        aim_ = leadAimPoint(*this, *t, kBoltSpeed);
        if (events & kStrikeBit) {
            const int16_t bearing = atan2Angle16(aim_.y - position.y, aim_.x - position.x);
            // The bearing is turned at most 4000 from the heading, then spread by -1000 to 999.
            // Heading 0 with a bearing of 6000 gives 3000 to 4999.
            const int16_t off = int16_t(std::clamp<int>(int16_t(bearing - heading), -4000, 4000));
            const int16_t h = int16_t(heading + off + int(gameRandom() % 2000) - 1000);
            const Vec3 from{position.x, position.y, position.z + 36.0f};
            // The vertical speed of -30 to 29 sets the bolt's climb from its start 36 units up.
            const float rise = float(int(gameRandom() % 60) - 30);
            const Vec3 v{kBoltSpeed * cosAngle16(h), kBoltSpeed * sinAngle16(h), rise};
            if (const uint8_t* cue = requireLumpEntry("fx.lmp", "spel_cas_fireball.anm")) playEffectOnObject(cue, this, 1.0f);
            createPooledObject<Sparks>(&from, &v, this, 0, 0, 25, 0);
            attackLength = float(10 + gameRandom() % 60);
        }
    }
    if (attackTailDone(*this, t ? &aim_ : nullptr)) setState(AiChase);
}

void Gargoyle::draw() {
    // It hovers while chasing and between the swings of a melee.
    const bool hovering = aiState == AiChase || (aiState == AiMelee && !(anim.flags & kAttackChannelRuns));
    if (!hovering) {
        drawCreatureModel(*this);
        return;
    }
    // Drawn displaced; the stored position stays.
    const Vec3 stored = position;
    const Vec3 bob = hoverBob(clock);
    position = Vec3{stored.x + bob.x, stored.y + bob.y, stored.z + bob.z};
    drawCreatureModel(*this);
    position = stored;
}

void Gargoyle::setState(int state) {
    // A gargoyle with a nonzero mode never wanders; the call is ignored and the state kept.
    if (mode != 0 && state == AiWander) return;
    switch (state) {
    case AiIdle:
        loopClip(*this, "garg_idle1.anm", 0.3f);
        if (aiState != AiIdle) oneShotClip(*this, "garg_sit.anm", 0.1f, 0.1f, kAttackClip);
        break;
    case AiChase:
        resetPathFields(*this);
        stepFailures = 0;
        loopClip(*this, "garg_fly.anm", 0.6f);
        // The wake clip plays only when leaving idle, and the chase update waits for it.
        if (aiState == AiIdle) oneShotClip(*this, "garg_awake.anm", 0.1f, 0.1f, kAttackClip);
        break;
    // Stored as chase, with no path reset and no fly clip.
    case AiResumeChase: aiState = AiChase; return;
    case AiMelee:
    case kGargoyleBolt:
        enterAttack(*this, "garg_idle2.anm", 0.1f, "garg_atak.anm", 0.1f, 0.1f);
        break;
    case AiHitReaction:
        // If the hit is refused, the state stays unchanged.
        if (!enterHitReaction(*this, "garg_hit.anm", 0.1f, 0.1f)) return;
        break;
    case AiDying:
        // On a coin flip it crumbles quickly now, before the death clip is pushed; otherwise it
        // crumbles fully when the clip ends.
        if (gameRandom() & 1) crumble(*this, false);
        pushDeathClip(*this, "garg_death.anm", 0.3f);
        dropLoot(position, heading, 12.0f, 1.0f, 1.0f, 0.0f, 5.0f, 0.25f);
        break;
    default: break; // other numbers are only stored
    }
    aiState = int16_t(state);
}

int Gargoyle::restoreState(const void* record, size_t size) {
    const int used = Creature::restoreState(record, size);
    // A gargoyle saved dead comes back hidden, so it does not crumble again when its death clip
    // ends.
    if (hitPoints <= 0 && used > 0) flags |= Hidden;
    return used;
}
