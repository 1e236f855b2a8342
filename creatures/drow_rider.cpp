/*
 * Runs a mounted creature that charges its target, strikes on an attack clip event and gives way
 * when another living rider is close to the same target. Its gait is four layer channels created
 * once in the constructor; setState fades the walk layer in or out, and updateLean sets the
 * weights of the two lean layers from a spring. update gets the frame's clip event bits from
 * runPrologue and hands them to the state handlers. Outside wandering and chasing, the lean layers
 * fade out and the lean is zeroed.
 */
#include "creatures/drow_rider.h"

#include "anim/anim_clip.h"
#include "creatures/creature_pattern.h"
#include "engine/math/angle16.h"
#include "engine/math/gamerandom.h"
#include "objects/hit.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_tasks.h"
#include "props/loot.h"
#include "render/floor_sprites.h"

#include <algorithm>
#include <cstring>

namespace {

// Class assets are found by name; the row of nulls ends the table.
AssetTable drowRiderAssets[] = {
    assetLumpRow("drow_r.lmp"),
    {"darkrider.vif", {nullptr}},  {"darkrider.tex", {nullptr}},   {"attack1.anm", {nullptr}},
    {"death.anm", {nullptr}},      {"hit.anm", {nullptr}},         {"idle1.anm", {nullptr}},
    {"idle2.anm", {nullptr}},      {"rearup.anm", {nullptr}},      {"run.anm", {nullptr}},
    {"run_attack.anm", {nullptr}}, {"walk.anm", {nullptr}},        {"walk_turnl.anm", {nullptr}},
    {"walk_turnr.anm", {nullptr}}, {nullptr, {nullptr}},
};

// attack1.anm fires flag 2 at 0.3, which strikeState reads as kStrikeBit.
constexpr ClipEventRow kClipEvents[] = {{"attack1.anm", {0.3f, 2}, {0, 0}}};
// The order gives the layer indices: 0 idle, 1 walk (kWalkLayer), 2 lean left, 3 lean right.
constexpr const char* kLayerClips[kRiderLayers] = {"idle1.anm", "walk.anm", "walk_turnl.anm", "walk_turnr.anm"};
constexpr uint16_t kRiderDeathClip = kAnimCover | kAnimHold | kAnimKeep;  // 0x206

// Passed to runPrologue at the start of every update.
constexpr PrologueSpec kPrologue{600, 0.25f};
// Event bits returned by runPrologue: the strike bit matches attack1's event flag.
constexpr uint8_t kStrikeBit = 2, kDecalBit = 1;
constexpr int kWalkLayer = 1, kLeanLeft = 2, kLeanRight = 3;

// Used to leave wandering and to start a charge from idle.
bool seesTarget(Creature& c, GameObject* t) {
    return seenNearOrAhead(c, t, 300.0f, 400.0f, 18000);
}

} // namespace

AssetTable* DrowRider::classAssets() { return drowRiderAssets; }

// Bit 0x2 is always set, and bit 0 of v adds 0x1 in both branches. When type is nonzero, 0x4000 is
// added and bits 1 to 6 of v map one by one; for type 0, bit 1 chooses between 0x1000 and 0x2000,
// so exactly one of them is set, and bits 2 to 7 map. Example: v = 0x3 gives 0x400B for a nonzero
// type and 0x1003 for type 0.
uint32_t drowRiderOutfit(uint32_t v, bool typeZero) {
    uint32_t s = 0x2;
    if (v & 1) s |= 0x1;
    if (!typeZero) {
        s |= 0x4000;
        if (v & 0x2) s |= 0x8;
        if (v & 0x4) s |= 0x80;
        if (v & 0x8) s |= 0x8000;
        if (v & 0x10) s |= 0x100;
        if (v & 0x20) s |= 0x4;
        if (v & 0x40) s |= 0x800;
    } else {
        s |= (v & 0x2) ? 0x1000u : 0x2000u;
        if (v & 0x4) s |= 0x200;
        if (v & 0x8) s |= 0x40;
        if (v & 0x10) s |= 0x10000;
        if (v & 0x20) s |= 0x10;
        if (v & 0x40) s |= 0x20;
        if (v & 0x80) s |= 0x400;
    }
    return s;
}

DrowRider::DrowRider(const Vec3* p, int16_t facing, ObjectParams params)
    : Creature(p, facing, drowRiderAssets, 10, params) {
    scaleCreatureStats(this, 3.0f, 1.1f, 1.5f, 1.0f, 2.0f);
    moveSpeed = 120.0f;
    turnRate = 0.5f;
    radius = 30.0f;
    aiState = AiIdle;
    attackLength = 60.0f;
    drawOffset = 0;
    // The "type" param must be read before the outfit, which depends on whether it is 0.
    playerIndex = getIntParam("type");
    // The outfit is drawn once, from one random value, and the part mask follows from it.
    variantBits = drowRiderOutfit(gameRandom(), playerIndex == 0);
    updatePartMask();
    // The four layers at full weight, kept on the stack at weight 0.
    releaseAnimChannels(anim);
    anim.count = 0;
    anim.flags = 0;
    // Clearing every channel after the release leaves no stale clip in a slot the layers do not
    // fill.
    for (AnimChannel& channel : anim.channels) channel = AnimChannel{};
    for (const char* name : kLayerClips) addLayerChannel(*this, name, 1.0f);
    joinSlowBucket(*this);
    writeClipEvents(*this, kClipEvents, std::size(kClipEvents));
}

// Null for an index outside 0..3 or when the clip has no channel, so every caller checks for null.
AnimChannel* DrowRider::layer(int index) {
    return index >= 0 && index < kRiderLayers ? channelOf(*this, kLayerClips[index]) : nullptr;
}

float DrowRider::layerWeight(int index) const {
    // layer is not const but only reads here. A missing layer reads as weight 0, so idleState
    // treats it as faded.
    const AnimChannel* ch = const_cast<DrowRider*>(this)->layer(index);
    return ch ? ch->inWeight : 0.0f;
}

float DrowRider::layerRate(int index) const {
    const AnimChannel* ch = const_cast<DrowRider*>(this)->layer(index);
    return ch ? ch->inRate : 0.0f;
}

void DrowRider::updateLean() {
    // stepTurnBlend advances lean and leanVelocity together; setTurnLayers then sets the two lean
    // weights from the new lean.
    stepTurnBlend(*this, lean, leanVelocity);
    AnimChannel* left = layer(kLeanLeft);
    AnimChannel* right = layer(kLeanRight);
    setTurnLayers(left, right, lean);
    // A zero rate holds the weights just set, which undoes the fade-out rate that update gives
    // these layers outside wandering and chasing.
    for (AnimChannel* ch : {left, right})
        if (ch) ch->inRate = 0.0f;
}

// A null target counts as a clear lane. Any other living creature in the box whose class name is
// "DrowRider" blocks it, whichever target that rider has.
int DrowRider::laneClear(DrowRider* rider, GameObject* target) {
    if (!target) return 1;
    const Vec3 lo{target->position.x - 100.0f, target->position.y - 100.0f, target->position.z - 100.0f};
    const Vec3 hi{target->position.x + 100.0f, target->position.y + 100.0f, target->position.z + 100.0f};
    // Asking for at most 63 objects from 64 zeroed slots leaves a null after the last result,
    // which ends the loop.
    GameObject* found[64] = {};
    const int n = queryObjectsInBox(&lo, &hi, found, 63);
    for (int i = 0; i < n && found[i]; ++i) {
        GameObject* o = found[i];
        if (o == rider || !(o->flags & IsCreature) || (o->flags & NotAlive)) continue;
        if (o->className() && std::strcmp(o->className(), "DrowRider") == 0) return 0;
    }
    return 1;
}

void DrowRider::draw() { drawCreatureModelLargeShadow(*this); }

void DrowRider::update() {
    const uint8_t events = runPrologue(*this, kPrologue);
    // Standing, striking, reacting or dying drops the lean and lets both lean poses fade.
    if (aiState != AiWander && aiState != AiChase) {
        lean = 0;
        for (int i : {kLeanLeft, kLeanRight})
            if (AnimChannel* ch = layer(i)) ch->inRate = kLayerFadeOutRate;
    }
    switch (aiState) {
    case AiIdle: idleState(); break;
    case AiWander: {
        // Spotting the target sends the rider to idle; idleState starts the charge once the gait
        // layers have faded.
        if (checkTarget() && seesTarget(*this, target.get())) setState(AiIdle);
        else walkStep();
        break;
    }
    case AiChase: chargeState(); break;
    case AiMelee: strikeState(events); break;
    case AiHitReaction:
        // The hit reaction lasts as long as its hit channel runs.
        if (!(anim.flags & kHitChannelRuns)) setState(AiChase);
        break;
    case AiDying: dying(events); break;
    // Waiting lasts at least until stateTimer (300 ticks after entry) and ends only once the lane
    // is clear; meanwhile the rider keeps wandering.
    case kRiderWaitTurn:
        if (!checkTarget()) setState(AiIdle);
        else if (stateTimer < clock && laneClear(this, target.get())) setState(AiChase);
        else walkStep();
        break;
    default: break;
    }
}

void DrowRider::idleState() {
    const bool engaged = checkTarget();
    // A missing layer reads as weight 0, so it counts as faded.
    const bool faded = layerWeight(kWalkLayer) <= 0 && layerWeight(kLeanLeft) <= 0 && layerWeight(kLeanRight) <= 0;
    // A charge or a wander starts only in mode 0 and after the walk and both leans have faded
    // fully. Until then the rider stays idle.
    if (mode == 0 && faded) {
        if (engaged && seesTarget(*this, target.get())) {
            setState(AiChase);
            return;
        }
        // A 1 in 32 chance on each idle update.
        if (gameRandom() % 32 == 0) setState(AiWander);
    }
    // Runs even after a wander has just been chosen.
    if (!engaged) {
        adoptPickedTarget();
    }
}

void DrowRider::walkStep() {
    updateLean();
    // A success does not reset the counter, so any four failures pick a new goal within 300.
    if (!headForGoal()) ++stepFailures;
    if (stepFailures > 3) {
        pickWanderGoal(300);
        stepFailures = 0;
    }
}

void DrowRider::chargeState() {
    if (!checkTarget()) {
        setState(AiIdle);
        return;
    }
    GameObject* t = target.get();
    // The lane is checked only on every eighth AI frame. A crowded lane sends the rider off to
    // wait its turn.
    if (onAiFrame(8) && !laneClear(this, t)) {
        setState(kRiderWaitTurn);
        return;
    }
    // reach is contact distance. Example: a target of radius 20 gives reach 50, so the close
    // checks below test within 80 and 60.
    const float reach = t->radius + radius;
    // The narrowest cone is tested first, so a target dead ahead within reach is ridden past, not
    // struck.
    if (canSee(t, reach + 30.0f, 3000)) {
        // Right in front: ride past instead of striking.
        updateLean();
        const Vec3 aside{position.x + 100.0f * cosAngle16(int16_t(heading + 0x4000)),
                         position.y + 100.0f * cosAngle16(heading), position.z};
        turnToward(0, &aside);
    } else if (canSee(t, reach + 30.0f, 5000) || canSee(t, reach + 10.0f, 8000)) {
        setState(AiMelee);
    } else {
        updateLean();
        pursue(t, reach, 0.0f);
    }
}

void DrowRider::strikeState(uint8_t events) {
    // One strike per event. A new length in 15..59 is drawn after each strike event, whether or
    // not the target was in range.
    if ((events & kStrikeBit) && checkTarget()) {
        GameObject* t = target.get();
        if (canSee(t, t->radius + radius + 30.0f, 8000))
            resolveHit(t, this, minDamage, maxDamage, attack, 0, 0, 8);
        attackLength = float(15 + gameRandom() % 45);
    }
    // The strike ends when the attack tail is done, and the charge resumes.
    if (attackTailDone(*this, nullptr)) setState(AiChase);
}

void DrowRider::dying(uint8_t events) {
    // The floor mark lies 30 units to one side of the heading, with a random angle and a size of
    // 12 to 15. A hidden rider leaves none.
    if ((events & kDecalBit) && !(flags & Hidden)) {
        const int16_t side = int16_t(heading - 17000);
        const Vec3 at{position.x + 30.0f * cosAngle16(side), position.y + 30.0f * sinAngle16(side), position.z};
        const Angle16 angle = Angle16(gameRandom());
        addFloorSprite(at, angle, float(12 + gameRandom() % 4), 0, 1);
    }
    // Once the death clip holds at its end, the rider drops all of its schedule links.
    if (anim.flags & kAnimHeldAtEnd) unlinkAll(&schedule);
}

void DrowRider::setState(int state) {
    // Wandering can start only from idle; any other state asked to wander becomes idle.
    if (state == AiWander && aiState != AiIdle) state = AiIdle;
    switch (state) {
    case AiIdle:
        fadeOutLayer(layer(kWalkLayer));
        break;
    case AiWander:
        resetPathFields(*this);
        pickWanderGoal(300);
        fadeInLayer(layer(kWalkLayer), 1.0f / 3.0f);
        break;
    case AiChase:
        // When the charge starts from idle with channels present, the stack is released and
        // idle2.anm starts at time 0 in the first channel.
        if (aiState == AiIdle && anim.count > 0) {
            if (const uint8_t* clip = classClip(*this, "idle2.anm")) {
                releaseAnimChannels(anim);
                anim.channels[0].clip = clip;
                anim.channels[0].time = 0;
            }
        }
        resetPathFields(*this);
        // The walk layer fades in at rate 1/60 when charging or waiting, and at 1/3 when
        // wandering.
        fadeInLayer(layer(kWalkLayer), 1.0f / 60.0f);
        break;
    // Stored as chase, without the chase setup.
    case AiResumeChase: state = AiChase; break;
    case AiMelee:
        stateTimer = 0;
        fadeOutLayer(layer(kWalkLayer));
        oneShotClip(*this, "attack1.anm", 0.1f, 0.1f, kAttackClip);
        break;
    case AiHitReaction:
        // When the hit reaction is refused, aiState keeps its old value.
        if (!enterHitReaction(*this, "hit.anm", 0.1f, 0.1f)) return;
        break;
    case AiDying:
        runDeathScript();
        if (const uint8_t* clip = classClip(*this, "death.anm")) {
            pushAnimationBlendIn(anim, clip, 0.3f, kRiderDeathClip);
            // A hidden rider's death clip jumps to its end, so on the next update dying sees it
            // held and unlinks the rider.
            if ((flags & Hidden) && anim.count > 0)
                anim.channels[anim.count - 1].time = float(anmClipLength(clip));
        }
        dropLoot(position, heading, 36.0f, 2.0f, 3.6f, 1.0f, 2.6f, 0.85f);
        drawRadius = 50;
        break;
    case kRiderWaitTurn:
        // The wait lasts at least 300 ticks, spent walking to a new wander goal.
        stateTimer = clock + 300;
        resetPathFields(*this);
        pickWanderGoal(300);
        fadeInLayer(layer(kWalkLayer), 1.0f / 60.0f);
        break;
    default: break;  // other numbers are only stored
    }
    // Stored last, so the cases above can compare against the previous state.
    aiState = int16_t(state);
}
