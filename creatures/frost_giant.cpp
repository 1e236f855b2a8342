/*
 * Runs a frost giant that picks its attack by the distance to its target. The constructor fills in
 * the stats, reads "type" and writes the clip markers, and adds a third death marker straight into
 * the loaded death clip. Each update takes the marker bits from runPrologue and passes them to the
 * current state. The three blows share strikeState, the throw uses throwState and death uses
 * dying. setState sets holdingBoulder when a throw starts, throwState clears it, and draw reads it
 * to put the boulder in his hand.
 */
#include "creatures/frost_giant.h"

#include "anim/anim_clip.h"
#include "camera/camera_shake.h"
#include "creatures/creature_pattern.h"
#include "creatures/yeti_projectile.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "kot/system/bytes.h"
#include "objects/object_flags.h"
#include "props/loot.h"
#include "props/ph_prop.h"
#include "render/floor_sprites.h"
#include "render/model_draw.h"
#include "render/vif_model.h"

#include <cmath>

namespace {

AssetTable giantAssets[] = {
    assetLumpRow("fgiant.lmp"),
    {"frostg.vif", {nullptr}},     {"frostg.tex", {nullptr}},  {"frostgking.vif", {nullptr}},
    {"frostgking.tex", {nullptr}}, {"boulder.vif", {nullptr}}, {"boulder.tex", {nullptr}},
    {"attack1.anm", {nullptr}},    {"attack2.anm", {nullptr}}, {"death.anm", {nullptr}},
    {"hit.anm", {nullptr}},        {"idle1.anm", {nullptr}},   {"idle2.anm", {nullptr}},
    {"roar.anm", {nullptr}},       {"stomp.anm", {nullptr}},   {"throw.anm", {nullptr}},
    {"walk.anm", {nullptr}},       {nullptr, {nullptr}},
};

// The bits match the constants below. The stomp sets shake bit 1 and strike bit 2, both at 0.6.
// Death sets the piece bit at 3.4 and the shake bit at 4.1, and the frost bit follows at 4.4.
constexpr ClipEventRow kClipEvents[] = {
    {"attack1.anm", {0.4f, 2}, {0, 0}}, {"attack2.anm", {0.4f, 2}, {0, 0}},
    {"throw.anm", {0.75f, 2}, {0, 0}},  {"stomp.anm", {0.6f, 1}, {0.6f, 2}},
    {"death.anm", {4.1f, 4}, {3.4f, 8}},
};
// The death clip's third marker: the frost on the floor.
constexpr ClipEvent kDeathFrost{4.4f, 16};

constexpr PrologueSpec kPrologue{600, 0.1f};
constexpr float kSight = 500.0f;
constexpr int16_t kAttackAngle = 5000;
constexpr uint32_t kBlowFlags = 8, kStompFlags = 0x201041;
constexpr float kThrowSpeed = 350.0f;
// Release and strike share bit 2; the state that reads it decides which one it means.
constexpr uint8_t kReleaseBit = 2, kStrikeBit = 2, kStompShakeBit = 1;
constexpr uint8_t kDeathShakeBit = 4, kPieceBit = 8, kFrostBit = 16;
constexpr uint32_t kFallenPieceVariant = 4;

bool inView(Creature& c, GameObject* t) {
    return seenNearOrAhead(c, t, kSight, kSight, 4000);
}

} // namespace

AssetTable* FrostGiant::classAssets() { return giantAssets; }

FrostGiant::FrostGiant(const Vec3* p, int16_t facing, ObjectParams params)
    : Creature(p, facing, giantAssets, 0, params) {
    // Rolls 78 to 181 hit points before the scaling below.
    hitPoints = int16_t(78 + gameRandom() % 104);
    moveSpeed = 140.0f;
    turnRate = 0.9f;
    radius = 40.0f;
    drawRadius = 40;
    attackLength = 60.0f;
    height = 120.0f;
    scaleCreatureStats(this, 5.0f, 1.0f, 3.0f, 2.5f, 2.5f);
    giantType = int8_t(getIntParam("type"));
    resistanceFlags |= 0x2100;
    holdingBoulder = 0;
    startFirstClip(*this, "idle1.anm", false);
    joinSlowBucket(*this);
    writeClipEvents(*this, kClipEvents, std::size(kClipEvents));
    // Stores the frost marker's time and flags little-endian at bytes 36 and 40 of the loaded
    // clip. If the clip isn't found, nothing is written.
    if (uint8_t* death = const_cast<uint8_t*>(classClip(*this, "death.anm"))) {
        KOT::storeF32LE(death + 20 + 16, kDeathFrost.time);
        KOT::storeU32LE(death + 24 + 16, kDeathFrost.flags);
    }
}

void FrostGiant::update() {
    const uint8_t events = runPrologue(*this, kPrologue);
    switch (aiState) {
    case AiIdle: idleSeeing(*this, [this] { return inView(*this, target.get()); }); break;
    case AiWander: {
        const bool engaged = checkTarget();
        wanderState(*this, engaged && inView(*this, target.get()), 300);
        break;
    }
    case AiChase: {
        float reach = 0;
        GameObject* t = chaseTarget(*this, reach);
        if (!t) break;
        // The nearest test wins, all at the same angle. With a reach of 50: within 90 a 1 in 5
        // roll stomps and otherwise he strikes; within 130 he uses the long blow; within 500 he
        // throws; beyond that he pursues.
        if (canSee(t, reach + 40.0f, kAttackAngle))
            setState(gameRandom() % 5 == 0 ? kGiantStomp : AiMelee);
        else if (canSee(t, reach + 80.0f, kAttackAngle))
            setState(kGiantLongBlow);
        else if (canSee(t, kSight, kAttackAngle))
            setState(kGiantThrow);
        else
            pursue(t, reach, 0);
        break;
    }
    case AiResumeChase: approachPoint(); break;
    case AiMelee: strikeState(events, 36.0f, kBlowFlags, false); break;
    case kGiantLongBlow: strikeState(events, 100.0f, kBlowFlags, true); break;
    case kGiantStomp:
        // The shake comes on the stomp's bit 1 marker, at the same time as its blow.
        if (events & kStompShakeBit) startCameraShake(5.0f);
        strikeState(events, 36.0f, kStompFlags, false);
        break;
    case AiHitReaction:
        if (!(anim.flags & kHitChannelRuns)) setState(AiChase);
        break;
    case AiDying: dying(events); break;
    case kGiantRoar:
        if (!(anim.flags & kAttackChannelRuns)) setState(AiChase);
        break;
    case kGiantThrow: throwState(events); break;
    default: break;
    }
}

void FrostGiant::strikeState(uint8_t events, float reach, uint32_t kind, bool turning) {
    if (target.get() && (events & kStrikeBit)) {
        strike(*this, reach, minDamage, maxDamage, attack, kind);
        attackLength = float(15 + gameRandom() % 20);
    }
    // Only the long blow passes the target's position to the tail; the other blows pass none.
    if (attackTailDone(*this, turning ? targetPosition(*this) : nullptr)) setState(AiChase);
}

void FrostGiant::throwState(uint8_t events) {
    GameObject* t = target.get();
    if (!t) {
        // Kept as specified: idle, then the tail's end test in the same update.
        holdingBoulder = 0;
        setState(AiIdle);
    } else {
        // The aim is recomputed every update until the release, leading the target at the throw
        // speed of 350.
        aim_ = leadAimPoint(*this, *t, kThrowSpeed);
        if (events & kReleaseBit) {
            holdingBoulder = 0;
            // The lambda returns the target's rise plus the distance beyond 240. At 400 away with
            // a rise of 20 it returns 180.
            throwBoulder(
                *this, *t, boulderHandPoint(*this), aim_, 10.0f, kThrowSpeed, aim_.z,
                [](float distance, float targetRise) { return targetRise + (distance - 240.0f); },
                classEntry(*this, "boulder.tex"), ThrownByFrostGiant);
        }
    }
    if (attackTailDone(*this, t ? &aim_ : nullptr)) {
        holdingBoulder = 0;
        setState(AiChase);
    }
}

void FrostGiant::dying(uint8_t events) {
    // A hidden giant makes no shake, piece or frost, but the loot and the end still happen.
    if (!(flags & Hidden)) {
        if (events & kDeathShakeBit) startCameraShake(15.0f);
        if (events & kPieceBit) {
            flags |= NotSolid;
            startCameraShake(5.0f);
            // His drawn parts switch at the same moment a physics prop with part mask 8 is spawned
            // from the same model, king or not.
            variantBits ^= kFallenPieceVariant;
            updatePartMask();
            const VifHeader model = modelView(classModel());
            if (model.data)
                PhProp::spawnAtBone(position, heading, model, &anim, "fgiant.lmp",
                                    king() ? "frostgking.vif" : "frostg.vif",
                                    king() ? "frostgking.tex" : "frostg.tex", 8, 0x4001);
        }
        if (events & kFrostBit) {
            // The frost lands 90 units out, 2000 to a randomly chosen side of the heading, at a
            // random angle and 25 to 49 in size.
            const int16_t side = (gameRandom() & 1) ? int16_t(heading - 2000) : int16_t(heading + 2000);
            const Vec3 at{position.x + 90.0f * cosAngle16(side), position.y + 90.0f * sinAngle16(side),
                          position.z};
            const Angle16 angle = Angle16(gameRandom());
            addFloorSprite(at, angle, float(25 + gameRandom() % 25), 0, 1);
        }
    }
    // Two loot drops come on the piece marker.
    if (events & kPieceBit)
        for (int i = 0; i < 2; ++i) dropLoot(position, heading, 36.0f, 2, 3.6f, 0.8f, 5.0f, 0.8f);
    // The object ends once the held death clip has reached its end.
    if (anim.flags & kAnimHeldAtEnd) unlinkAll(&schedule);
}

void FrostGiant::draw() {
    drawWithShadowScale(*this, classEntry(*this, king() ? "frostgking.vif" : "frostg.vif"),
                        classEntry(*this, king() ? "frostgking.tex" : "frostg.tex"), 2.0f);
    if (holdingBoulder)
        drawAttachedModel(classEntry(*this, "boulder.vif"), classEntry(*this, "boulder.tex"),
                          classEntry(*this, "frostg.vif"));
    resetModelDrawSettings();
}

void FrostGiant::setState(int state) {
    // A blow starts only when the target is within both radii plus 40; for a target of radius 16
    // that is 40 + 16 + 40 = 96. Otherwise he chases instead.
    if (state == AiMelee) {
        GameObject* t = target.get();
        if (t && !canSee(t, radius + t->radius + 40.0f, kAttackAngle)) state = AiChase;
    }
    switch (state) {
    case AiIdle:
        enterIdle(*this, 300, 240, "idle1.anm", 0.3f);
        break;
    case AiWander:
        enterWander(*this, 300, "walk.anm", 0.3f);
        break;
    case AiChase:
        resetPathFields(*this);
        // Going from chase into chase keeps the walk clip running and only resets the path.
        if (aiState != AiChase && aiState != AiResumeChase) loopClip(*this, "walk.anm", 0.3f);
        break;
    case AiResumeChase: state = AiChase; break;
    case AiMelee:
        enterAttack(*this, "idle2.anm", 0.1f, "attack1.anm", 0.1f, 0.1f);
        break;
    case AiHitReaction:
        // A hit is ignored while a blow or stomp clip runs, so those are never broken; in every
        // other state he takes the hit clip.
        if ((aiState == AiMelee || aiState == kGiantStomp) && (anim.flags & kAttackChannelRuns)) return;
        oneShotClip(*this, "hit.anm", 0.1f, 0.3f, kHitClip);
        break;
    case AiDying:
        // The giant is made solid again until the piece marker sets NotSolid.
        if (!(flags & Hidden)) flags &= ~uint32_t(NotSolid);
        drawRadius = 100;
        // Kept at its end once held, so the base channel's end is seen.
        if (const uint8_t* clip = classClip(*this, "death.anm")) {
            pushAnimationBlendIn(anim, clip, 0.1f, kDeathClip | kAnimKeep);
            if ((flags & Hidden) && anim.count > 0) anim.channels[anim.count - 1].time = float(anmClipLength(clip));
        }
        break;
    case kGiantRoar: oneShotClip(*this, "roar.anm", 0.1f, 0.1f, kAttackClip); break;
    case kGiantLongBlow:
        enterAttack(*this, "idle2.anm", 0.1f, "attack2.anm", 0.1f, 0.1f);
        break;
    case kGiantThrow:
        // Set before the clip, so draw shows the boulder from the throw's first update.
        holdingBoulder = 1;
        enterAttack(*this, "idle2.anm", 0.1f, "throw.anm", 0.1f, 0.2f);
        break;
    case kGiantStomp:
        enterAttack(*this, "idle2.anm", 0.1f, "stomp.anm", 0.1f, 0.1f);
        break;
    default: break;  // other numbers are only stored
    }
    aiState = int16_t(state);
}
