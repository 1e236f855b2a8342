/*
 * Wolf behaviour for two kinds: kindRow picks by winter() the stat scales, draw scale and offset,
 * resistance flags, run speed and extra bite reach. A wolf not placed resting keeps a four-channel
 * base pose: idle, a locomotion layer whose clip is swapped between walk and run, and left and
 * right lean layers. These are faded by weight, and one-shot clips for attacks, hit reactions and
 * death are pushed over them. A wolf can start lying or sitting; setState rebuilds the base pose
 * under the fading rest clip when it leaves that state. update runs the shared prologue, updates
 * the lean and then the state machine, while setState performs entry actions and rewrites some
 * requests. The cone's looping sound is stopped when the cone ends, on hit reaction, on death, on
 * a new cone and in the destructor.
 */
#include "creatures/wolf.h"

#include "audio/sound_effects.h"
#include "audio/sound_system.h"
#include "creatures/creature_pattern.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/gamerandom.h"
#include "objects/object_flags.h"
#include "render/emitter_defs.h"
#include "render/floor_sprites.h"

#include <algorithm>
#include <cmath>

namespace {

// draw uses row 1 as the model for both kinds, with row 3 as the winter texture and row 2 as the
// regular one.
AssetTable wolfAssets[] = {
    assetLumpRow("wolf.lmp"),
    {"wolf_winter.vif", {nullptr}},     {"wolf_regular.tex", {nullptr}},  {"wolf_winter.tex", {nullptr}},
    {"wolf_idlea.anm", {nullptr}},      {"wolf_idleb.anm", {nullptr}},    {"wolf_idlec.anm", {nullptr}},
    {"wolf_lay.anm", {nullptr}},        {"wolf_sit.anm", {nullptr}},      {"wolf_walk.anm", {nullptr}},
    {"wolf_run.anm", {nullptr}},        {"wolf_runleft.anm", {nullptr}},  {"wolf_runright.anm", {nullptr}},
    {"wolf_attacka.anm", {nullptr}},    {"wolf_coneofcold.anm", {nullptr}},
    {"wolf_hitreaction.anm", {nullptr}}, {"wolf_death.anm", {nullptr}},   {nullptr, {nullptr}},
};

// Events with code 1 are the ones update tests: the bite at 0.11 in the attack clip, the cone's
// hits at 0.5 and 1.5, and the death's floor mark at 0.8.
constexpr ClipEventRow kClipEvents[] = {
    {"wolf_attacka.anm", {0.11f, 1}, {0.11f, 2}},
    {"wolf_coneofcold.anm", {0.5f, 1}, {1.5f, 1}},
    {"wolf_death.anm", {0.8f, 1}, {0, 0}},
};

// scale feeds scaleCreatureStats in order, and traits are ORed into resistanceFlags. runSpeed is
// used for chase and veer, and biteExtra widens the bite reach.
struct KindRow {
    float scale[5];
    float drawScale, drawOffset;
    uint32_t traits;
    float runSpeed;
    float biteExtra;
};
// With both radii at 20, the bite reach is 20 + 20 + 25 = 65 for a regular wolf and 90 for a
// winter one.
constexpr KindRow kRegular{{1.3f, 1.0f, 0.8f, 1.0f, 1.0f}, 0.9f, -15.0f, 0, 185.0f, 25.0f};
constexpr KindRow kWinter{{1.5f, 1.1f, 1.2f, 1.0f, 1.5f}, 1.15f, -10.0f, 0x2100, 195.0f, 50.0f};

constexpr PrologueSpec kPrologue{600, 0.6f};
constexpr float kWalkSpeed = 60.0f;
// These are rates given to the channels. Fading in takes 3 frames, and fading out takes 30, as the
// rest-pose comment below states.
constexpr float kFadeIn = 1.0f / 3.0f, kFadeOut = -1.0f / 30.0f;
constexpr uint16_t kBaseLayerFlags = kAnimLoop | kAnimKeep;  // 0x201
// A turn velocity of 256 gives a lean goal of 0.5. From 512 upward the goal is clamped to 1.
constexpr int kLeanTurnCap = 512;

const KindRow& kindRow(const Wolf& w) { return w.winter() ? kWinter : kRegular; }

} // namespace

AssetTable* Wolf::classAssets() { return wolfAssets; }

Wolf::Wolf(const Vec3* p, int16_t facing, ObjectParams params)
    : Creature(p, facing, wolfAssets, int16_t(6 + gameRandom() % 14), params) {
    moveSpeed = kWalkSpeed;
    turnRate = 0.8f;
    radius = 20.0f;
    attackLength = 60.0f;
    active = 0;
    aiState = AiIdle;
    wolfType = getIntParam("type");
    const KindRow& row = kindRow(*this);
    scaleCreatureStats(this, row.scale[0], row.scale[1], row.scale[2], row.scale[3], row.scale[4]);
    drawScale = row.drawScale;
    drawOffset = row.drawOffset;
    resistanceFlags |= row.traits;
    updatePartMask();
    const int start = getIntParam("start");
    // start 1 lies and start 2 sits; anything else idles. Resting wolves keep the pose clip alone,
    // while the others discard it and build the base pose.
    startFirstClip(*this, start == 1 ? "wolf_lay.anm" : start == 2 ? "wolf_sit.anm" : "wolf_idlea.anm", false);
    if (start == 1 || start == 2) {
        aiState = kWolfResting;
    } else {
        releaseAnimChannels(anim);
        anim.count = 0;
        pushBaseChannels();
    }
    joinSlowBucket(*this);
    writeClipEvents(*this, kClipEvents, std::size(kClipEvents));
}

Wolf::~Wolf() {
    // Stops the looping cone sound so it does not outlive the wolf.
    stopSound(coneSound);
    coneSound = -1;
}

// Idle at full weight, the locomotion and the two lean layers at 0; nothing when a clip is
// missing (the stack then holds what could be pushed, and the layers are not touched).
void Wolf::pushBaseChannels() {
    const char* names[4] = {"wolf_idlea.anm", "wolf_run.anm", "wolf_runleft.anm", "wolf_runright.anm"};
    for (int i = 0; i < 4; ++i) {
        const uint8_t* clip = classClip(*this, names[i]);
        if (!clip) return;
        pushAnimationInstant(anim, clip, kBaseLayerFlags);
        // Every layer after idle starts at weight 0, so only idle shows until update fades a layer
        // in.
        if (i > 0 && anim.count > 0) anim.channels[anim.count - 1].inWeight = 0;
    }
}

namespace {

// The layer of the base pose, or null when the stack does not hold the base pose (a wolf
// still resting, or one whose death clip covered it).
AnimChannel* layer(Wolf& w, int index) {
    // The test is the same for every index. A non-null move layer therefore means the lean layers
    // are non-null too, and AiIdle relies on that.
    if (w.anim.count < 4 || w.anim.channels[0].clip != classClip(w, "wolf_idlea.anm")) return nullptr;
    return &w.anim.channels[index];
}

void setWeight(AnimChannel* ch, float weight, float rate) {
    if (!ch) return;
    ch->inWeight = weight;
    ch->inRate = rate;
}

} // namespace

void Wolf::setLocomotion(const char* name) {
    AnimChannel* move = layer(*this, kWolfMoveLayer);
    const uint8_t* clip = classClip(*this, name);
    if (!move || !clip) return;
    releaseAnimChannels(anim);
    move->clip = clip;
    move->time = 0;
    move->soundCursor = 0;
    // The lean layers restart with the new locomotion clip so the three stay in step.
    for (int i : {kWolfLeftLayer, kWolfRightLayer}) {
        anim.channels[i].time = 0;
        anim.channels[i].soundCursor = 0;
    }
}

void Wolf::locomotionIn() {
    // The current weight is kept and only the rate changes, so reversing a fade midway continues
    // from where it is instead of jumping.
    if (AnimChannel* m = layer(*this, kWolfMoveLayer)) setWeight(m, std::max(m->inWeight, 0.0f), kFadeIn);
}

void Wolf::locomotionOut() {
    if (AnimChannel* m = layer(*this, kWolfMoveLayer)) setWeight(m, std::min(m->inWeight, 1.0f), kFadeOut);
}

void Wolf::updateLean() {
    AnimChannel* left = layer(*this, kWolfLeftLayer);
    AnimChannel* right = layer(*this, kWolfRightLayer);
    // Outside the moving states, both lean layers fade out and the spring stops updating.
    if (aiState != AiWander && aiState != AiChase && aiState != AiResumeChase) {
        for (AnimChannel* ch : {left, right})
            if (ch) setWeight(ch, std::min(ch->inWeight, 1.0f), kFadeOut);
        return;
    }
    const float goal = std::clamp(float(turnVelocity) / float(kLeanTurnCap), -1.0f, 1.0f);
    // A damped spring. From rest with a goal of 1: the velocity becomes 0.09, lean 0.09, then the
    // velocity decays to 0.036. The weight w is 0.069 and leanYaw is 150.
    leanVelocity += (goal - lean) * 0.09f;
    lean += leanVelocity;
    leanVelocity *= 0.4f;
    const float w = lean / 1.3f;
    leanYaw = int16_t(int(w * 2177.0f));
    // A rate of 0 holds the weight exactly where the spring puts it. Leaning is one-sided: the
    // left layer takes positive w and the right layer takes negative w.
    setWeight(left, w > 0 ? w : 0.0f, 0);
    setWeight(right, w > 0 ? 0.0f : -w, 0);
}

bool Wolf::seen() {
    GameObject* t = target.get();
    return t && seenNearOrAhead(*this, t, 400.0f, 500.0f, 14000);
}

bool Wolf::inBiteReach(GameObject* t) {
    return t && canSee(t, t->radius + radius + kindRow(*this).biteExtra, 4000);
}

// Only winter wolves use the cone. With both radii at 20, it reaches 140.
bool Wolf::inConeReach(GameObject* t) { return t && winter() && canSee(t, t->radius + radius + 100.0f, 3000); }

void Wolf::update() {
    // Bit 1 of the returned events marks the code-1 clip events tested below.
    const uint8_t events = runPrologue(*this, kPrologue);
    updateLean();
    switch (aiState) {
    case AiIdle: {
        const bool engaged = checkTarget();
        AnimChannel* move = layer(*this, kWolfMoveLayer);
        // Idle waits until locomotion and lean have fully faded before starting anything. A
        // resting stack has no move layer, so it never counts as still.
        const bool still = move && effectiveWeight(*move) <= 0 && effectiveWeight(*layer(*this, kWolfLeftLayer)) <= 0 &&
                           effectiveWeight(*layer(*this, kWolfRightLayer)) <= 0;
        if (still && engaged && seen()) {
            // The clip is swapped before setState so that locomotionIn fades in the new clip.
            setLocomotion("wolf_run.anm");
            setState(AiChase);
        } else if (still && stateTimer < clock) {
            setLocomotion("wolf_walk.anm");
            setState(AiWander);
        } else if (!engaged) {
            adoptPickedTarget();
        }
        break;
    }
    case AiWander:
        if (checkTarget() && seen()) {
            // Seeing the target goes through idle, which fades walking out before the run starts.
            setState(AiIdle);
            break;
        }
        if (!headForGoal()) ++stepFailures;
        // After four failed steps a new goal is picked and the count restarts.
        if (stepFailures > 3) {
            pickWanderGoal(300);
            stepFailures = 0;
        }
        break;
    case AiChase: {
        float reach = 0;
        GameObject* t = chaseTarget(*this, reach);
        if (!t) break;
        if (inBiteReach(t)) setState(AiMelee);
        else if (inConeReach(t)) setState(kWolfCone);
        else pursue(t, reach, 0);
        break;
    }
    case AiResumeChase:
        // The wolf waits for the 60-tick timer set on entry unless the target comes into bite or
        // cone reach first.
        if (stateTimer < clock) {
            setState(AiChase);
        } else if (checkTarget()) {
            GameObject* t = target.get();
            if (inBiteReach(t)) setState(AiMelee);
            else if (inConeReach(t)) setState(kWolfCone);
        }
        break;
    case AiMelee:
        if (target.get() && (events & 1)) {
            strike(*this, 36.0f, minDamage, maxDamage, attack, 8);
            // Each bite sets attackLength to 20 plus up to 19.
            attackLength = float(20 + gameRandom() % 20);
        }
        attackTail(*this);
        break;
    case AiHitReaction:
        // The wolf veers only while the hit clip still runs; otherwise it resumes the chase.
        setState((anim.flags & kHitChannelRuns) ? kWolfVeer : AiChase);
        break;
    case AiDying:
        if ((events & 1) && !(flags & Hidden)) {
            flags |= NotSolid;
            // 0x4000 is a quarter turn from the heading. The mark lands 18 units to that side,
            // with a size from 18 to 25.
            const int16_t side = int16_t(heading + 0x4000);
            const Vec3 at{position.x + 18.0f * cosAngle16(side), position.y + 18.0f * sinAngle16(side), position.z};
            const Angle16 angle = Angle16(gameRandom());
            addFloorSprite(at, angle, float(18 + (gameRandom() & 7)), 0, 1);
        }
        // Once the death clip is held at its end, the wolf leaves every schedule it was on.
        if (anim.flags & kAnimHeldAtEnd) unlinkAll(&schedule);
        break;
    case kWolfResting:
        if (checkTarget()) {
            // A resting wolf stays put until it sees its target. Entering idle rebuilds the base
            // pose in setState.
            if (seen()) setState(AiIdle);
        } else {
            adoptPickedTarget();
        }
        break;
    case kWolfCone: coneOfCold(events); break;
    case kWolfVeer:
        // The veer lasts up to 120 ticks. It ends early after four failed steps, and a lost target
        // sends the wolf to idle.
        if (stateTimer < clock) {
            setState(AiChase);
        } else if (checkTarget()) {
            if (!headForGoal()) ++stepFailures;
            if (stepFailures > 3) setState(AiChase);
        } else {
            setState(AiIdle);
        }
        break;
    default: break;
    }
}

void Wolf::coneOfCold(uint8_t events) {
    setEffectVolume(coneSound, 1.0f);
    // The fixed 4 and 24 take the places where the bite passes minDamage and maxDamage.
    if (target.get() && (events & 1)) strike(*this, 100.0f, 4, 24, attack, 0x400);
    if (anim.flags & kAttackChannelRuns) {
        const float c = cosAngle16(heading), s = sinAngle16(heading);
        // The breath comes from 30 ahead, at half height minus 10. Two particles are emitted per
        // update while the attack clip runs, moving 50 along the heading with 10 of random spread.
        const Vec3 muzzle{position.x + 30.0f * c, position.y + 30.0f * s, position.z + 0.5f * height - 10.0f};
        for (int i = 0; i < 2; ++i) {
            Vec3 q;
            randomInUnitSphere(q);
            emitParticle(&wolfBreathEmitter, muzzle, Vec3{50.0f * c + 10.0f * q.x, 50.0f * s + 10.0f * q.y, 10.0f * q.z},
                         0.0f);
        }
    }
    // The sound is stopped before chase is entered, because the chase entry does not stop it.
    if (attackTailDone(*this, nullptr)) {
        stopSound(coneSound);
        coneSound = -1;
        setState(AiChase);
    }
}

void Wolf::draw() {
    const int16_t kept = heading;
    // The lean offset applies only while drawing. The heading is restored afterwards so the AI
    // never sees it.
    heading = int16_t(heading - leanYaw);
    drawTinted(classAsset(*this, 1), classAsset(*this, winter() ? 3 : 2), nullptr);
    heading = kept;
}

void Wolf::setState(int state) {
    // Wander is accepted only from idle; any other source turns it into idle.
    if (state == AiWander && aiState != AiIdle) state = AiIdle;
    if (aiState == kWolfResting && state != kWolfResting) {
        // The rest pose stays on top and fades over 30 frames while the wolf stands up.
        const uint8_t* rest = anim.count > 0 ? anim.channels[anim.count - 1].clip : nullptr;
        releaseAnimChannels(anim);
        // Channels are cleared after the release so no stale clip survives into the rebuilt pose.
        for (AnimChannel& ch : anim.channels) ch = AnimChannel{};
        anim.count = 0;
        anim.flags = 0;
        pushBaseChannels();
        if (rest) {
            pushAnimationInstant(anim, rest, kAnimHold);
            if (anim.count > 0) anim.channels[anim.count - 1].outRate = kFadeOut;
        }
    }
    switch (state) {
    case AiIdle:
        locomotionOut();
        // The wolf stays idle for 60 to 179 ticks before it may wander.
        stateTimer = clock + 60 + int32_t(gameRandom() % 120);
        break;
    case AiWander:
        moveSpeed = kWalkSpeed;
        resetPathFields(*this);
        pickWanderGoal(300);
        locomotionIn();
        break;
    case AiChase:
        // Regular wolves chase at 185 and winter wolves at 195.
        moveSpeed = kindRow(*this).runSpeed;
        resetPathFields(*this);
        locomotionIn();
        break;
    case AiResumeChase:
        stateTimer = clock + 60;
        locomotionOut();
        break;
    case AiMelee:
        stateTimer = 0;
        locomotionOut();
        oneShotClip(*this, "wolf_attacka.anm", 0.1f, 0.01f, kAttackClip);
        break;
    case AiHitReaction:
        // A hit does not interrupt a running bite. Returning here leaves aiState as melee.
        if (aiState == AiMelee && (anim.flags & kAttackChannelRuns)) return;
        stopSound(coneSound);
        coneSound = -1;
        oneShotClip(*this, "wolf_hitreaction.anm", 0.1f, 0.1f, kHitClip);
        break;
    case AiDying:
        stopSound(coneSound);
        coneSound = -1;
        runDeathScript();
        if (const uint8_t* clip = classClip(*this, "wolf_death.anm"))
            pushAnimationBlendIn(anim, clip, 0.3f, kAnimKeep | kDeathClip);
        break;
    case kWolfCone:
        stopSound(coneSound);
        // The handle is kept so coneOfCold can hold its volume and the exits can stop it.
        coneSound = playEffectOnObject(requireLumpEntry("wolf.lmp", "wolf_wolf_coneofcold.anm"), this, 1.0f);
        repeatSound(coneSound);
        stateTimer = 0;
        // 15 plus up to 14.
        attackLength = float(15 + gameRandom() % 15);
        locomotionOut();
        oneShotClip(*this, "wolf_coneofcold.anm", 0.1f, 0.1f, kAttackClip);
        break;
    case kWolfVeer:
        moveSpeed = kindRow(*this).runSpeed;
        resetPathFields(*this);
        locomotionIn();
        stateTimer = clock + 120;
        goalPoint = position;
        // The goal moves 100 along the world y axis, not sideways from the heading.
        goalPoint.y += (gameRandom() & 1) ? 100.0f : -100.0f;
        break;
    default: break;
    }
    // aiState is stored last, so the resting check above and the hit-reaction test still see the
    // previous state.
    aiState = int16_t(state);
}
