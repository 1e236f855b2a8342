/*
 * Defines the displacer beast: its asset and clip-event tables, its animation layers and its
 * drawing. Each frame it handles damage, animation and turn layers. It also moves a phase value
 * that rises while moving and falls while present, fading and then hiding the model. A state
 * machine runs last. setState sets up clips, layers, speed and timers for each state entered.
 * Chase picks melee, a double strike or pursuit; each strike ends in a timed prowl, and the prowl
 * returns to chase.
 */
#include "creatures/displacer_beast.h"

#include "audio/sound_effects.h"
#include "creatures/creature_pattern.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/gamerandom.h"
#include "objects/object_flags.h"
#include "render/model_draw.h"
#include "render/model_shadow.h"

#include <algorithm>

namespace {

// Null-terminated; draw takes entries 1 and 2 as model and texture, so their order must hold.
AssetTable beastAssets[] = {
    assetLumpRow("dbeast.lmp"),
    {"dbeast.vif", {nullptr}},   {"dbeast.tex", {nullptr}},   {"attack1.anm", {nullptr}},
    {"attack2.anm", {nullptr}},  {"attack3.anm", {nullptr}},  {"death.anm", {nullptr}},
    {"death2.anm", {nullptr}},   {"hit.anm", {nullptr}},      {"idle_1.anm", {nullptr}},
    {"idle_1a.anm", {nullptr}},  {"idle_2.anm", {nullptr}},   {"run.anm", {nullptr}},
    {"turnleft.anm", {nullptr}}, {"turnright.anm", {nullptr}}, {"walk.anm", {nullptr}},
    {nullptr, {nullptr}},
};

constexpr ClipEventRow kClipEvents[] = {
    {"attack1.anm", {0.1f, 1}, {0.1f, 2}},
    {"attack2.anm", {0.1f, 1}, {0.1f, 2}},
    {"attack3.anm", {0.1f, 1}, {0.1f, 2}},
    {"death.anm", {0.3f, 1}, {0, 0}},
};

// These must match the layer channels added in the constructor, as channelOf finds channels by
// name.
constexpr const char* kRun = "run.anm";
constexpr const char* kTurnLeft = "turnleft.anm";
constexpr const char* kTurnRight = "turnright.anm";
constexpr int kActivationRadius = 600;
constexpr float kKnockbackFactor = 0.25f;
// Above the 130 that pursue needs before it leads a running hero.
constexpr float kRunSpeed = 180.0f;
constexpr int kPhaseStep = 6;
constexpr uint32_t kSlash = 8;

// AiFlee is in neither list, so the phase holds still while fleeing.
bool movingState(int s) { return s == AiWander || s == AiChase || s == AiResumeChase || s == kBeastProwl; }
bool presentState(int s) {
    return s == AiIdle || s == AiMelee || s == AiHitReaction || s == AiDying || s == kBeastDoubleStrike;
}

void playBeastCue(DisplacerBeast& b, const char* name) {
    if (const uint8_t* clip = requireLumpEntry("dbeast.lmp", name)) playEffectOnObject(clip, &b, 1.0f);
}

} // namespace

AssetTable* DisplacerBeast::classAssets() { return beastAssets; }

// The base receives 24 + gameRandom() % 54, a value from 24 to 77. The channels are rebuilt so the
// idle clip is channel 0, which setBaseClip replaces; run and turn layers start at weight 0 and
// are faded in later.
DisplacerBeast::DisplacerBeast(const Vec3* p, int16_t facing, ObjectParams params)
    : Creature(p, facing, beastAssets, int16_t(24 + gameRandom() % 54), params) {
    scaleCreatureStats(this, 1.5f, 1.2f, 1.0f, 1.0f, 1.2f);
    moveSpeed = kRunSpeed;
    turnRate = 0.7f;
    radius = 25.0f;
    drawRadius = 35;
    attackLength = 60.0f;
    drawScale = 0.6f;
    drawOffset = -10.0f;
    active = 0;
    aiState = AiIdle;
    releaseAnimChannels(anim);
    anim.count = 0;
    anim.flags = 0;
    for (AnimChannel& channel : anim.channels) channel = AnimChannel{};
    addLayerChannel(*this, "idle_1a.anm", 1.0f);
    addLayerChannel(*this, kRun, 0.0f);
    addLayerChannel(*this, kTurnLeft, 0.0f);
    addLayerChannel(*this, kTurnRight, 0.0f);
    updatePartMask();
    joinSlowBucket(*this);
    writeClipEvents(*this, kClipEvents, std::size(kClipEvents));
}

// Above 100 the low two draw flags are set; at kBeastVanished the model is skipped, but the
// settings are reset either way.
void DisplacerBeast::draw() {
    if (phase > 100) modelDrawFlags |= 0x3;
    if (phase != kBeastVanished) drawTinted(classAsset(*this, 1), classAsset(*this, 2), nullptr);
    resetModelDrawSettings();
    resetShadowSettings();
}

// Only channel 0 changes, restarted at time 0 with its sound cursor; a missing clip or an empty
// channel list leaves it alone.
void DisplacerBeast::setBaseClip(const char* name) {
    const uint8_t* clip = classClip(*this, name);
    if (!clip || anim.count == 0) return;
    releaseAnimChannels(anim);
    anim.channels[0].clip = clip;
    anim.channels[0].time = 0;
    anim.channels[0].soundCursor = 0;
}

// Cues fire on crossings only. This runs before movePhase, so a crossing is heard one update
// later: phase going from 0 to 6 is seen next frame as previous 0 and current 6, which plays
// phase_out.
void DisplacerBeast::playPhaseCues() {
    if (previousPhase >= 120 && phase < 120) playBeastCue(*this, "phase_in.anm");
    if (previousPhase <= 2 && phase >= 3) playBeastCue(*this, "phase_out.anm");
    previousPhase = phase;
}

void DisplacerBeast::updateTurnLayers() {
    AnimChannel* left = channelOf(*this, kTurnLeft);
    AnimChannel* right = channelOf(*this, kTurnRight);
    // kBeastProwl is not in this list, so the turn layers fade during a prowl even though the
    // beast moves.
    if (aiState == AiWander || aiState == AiChase || aiState == AiResumeChase || aiState == AiFlee) {
        setTurnLayers(left, right, stepTurnBlend(*this, turnBlend, turnBlendSpeed));
    } else {
        for (AnimChannel* ch : {left, right})
            if (ch) ch->inWeight = std::max(0.0f, ch->inWeight + kLayerFadeOutRate);
    }
}

void DisplacerBeast::movePhase() {
    if (movingState(aiState) && phase < kBeastVanished)
        phase = uint8_t(std::min<int>(kBeastVanished, phase + kPhaseStep));
    else if (presentState(aiState) && phase > 0)
        phase = uint8_t(std::max<int>(0, phase - kPhaseStep));
}

// The events from advanceAnimation feed the strike states, so the animation must advance before
// the switch.
void DisplacerBeast::update() {
    playPhaseCues();
    const uint8_t* model = classModel();
    processDamage(model);
    updateAfflictions(model);
    updateActivation(kActivationRadius);
    const uint8_t events = advanceAnimation(1.0f);
    applyKnockback(kKnockbackFactor);
    updateTurnLayers();
    movePhase();

    switch (aiState) {
    case AiIdle: {
        // An engaged target that is not seen keeps the beast idle; only a lost target makes it
        // pick again.
        const bool engaged = checkTarget();
        if (engaged && seenNearOrAhead(*this, target.get(), 400.0f, 500.0f, 16000)) {
            setState(AiChase);
        } else if (!engaged) {
            adoptPickedTarget();
        }
        break;
    }
    case AiWander: wanderState(*this, reachTest(*this, 400.0f, 500.0f, 16000), 300); break;
    case AiChase: chase(); break;
    case AiResumeChase: approachPoint(); break;
    case AiMelee: strikeState(events, 1, attack); break;
    case AiHitReaction:
        if (!(anim.flags & kHitChannelRuns)) setState(AiChase);
        break;
    case AiDying: dyingState(*this, events, 1, 18, 8, -15.0f); break;
    case kBeastDoubleStrike: strikeState(events, 2, int(float(attack) * 1.5f)); break;
    case kBeastProwl:
        // A prowl runs its time out before the next chase.
        if (stateTimer < clock) setState(AiChase);
        else wanderState(*this, false, 300);
        break;
    default: break;
    }
}

void DisplacerBeast::chase() {
    // When facing within 2000, distance picks the action: up to both radii + 25 is melee, up to 90
    // is the double strike, and beyond that it pursues. With radii 25 and 16, melee reaches 66 and
    // the double strike covers 66 to 90.
    if (checkTarget() && canSee(target.get(), target.get()->radius + radius + 25.0f, 2000)) setState(AiMelee);
    else if (checkTarget() && canSee(target.get(), 90.0f, 2000)) setState(kBeastDoubleStrike);
    else if (checkTarget()) pursue(target.get(), target.get()->radius + radius, 0.0f);
    else setState(AiIdle);
}

// Bit 1 of events with a target present lands the strikes, and the reach is rerolled to 30..59.
// Once the attack tail is done, the beast prowls.
void DisplacerBeast::strikeState(uint8_t events, int strikes, int attackValue) {
    if ((events & 1) && target.get()) {
        for (int i = 0; i < strikes; ++i) strike(*this, 36.0f, minDamage, maxDamage, attackValue, kSlash);
        attackLength = float(30 + gameRandom() % 30);
    }
    if (attackTailDone(*this, targetPosition(*this))) setState(kBeastProwl);
}

// While mode is non-zero, a wander request is ignored. A hit reaction refused by enterHitReaction
// also leaves the state unchanged; any other value, unknown ones included, is stored.
void DisplacerBeast::setState(int state) {
    if (mode != 0 && state == AiWander) return;
    switch (state) {
    case AiIdle:
        if (aiState != AiIdle) setBaseClip(mode != 0 ? "idle_1.anm" : "idle_1a.anm");
        stateTimer = clock + 240 + int32_t(gameRandom() % 120);
        fadeOutLayer(channelOf(*this, kRun));
        break;
    case AiWander:
        resetPathFields(*this);
        pickWanderGoal(300);
        moveSpeed = kRunSpeed;
        fadeInLayer(channelOf(*this, kRun));
        break;
    case AiChase:
        if (aiState == AiIdle) setBaseClip("idle_2.anm");
        resetPathFields(*this);
        moveSpeed = kRunSpeed;
        fadeInLayer(channelOf(*this, kRun));
        break;
    // Stored as AiChase without the chase setup, so the path fields and speed stay as they were.
    case AiResumeChase: state = AiChase; break;
    case AiMelee:
        fadeOutLayer(channelOf(*this, kRun));
        oneShotClip(*this, "attack2.anm", 0.1f, 0.1f, kAttackClip);
        stateTimer = 0;
        break;
    case AiHitReaction:
        if (!enterHitReaction(*this, "hit.anm", 0.1f, 0.1f)) return;
        break;
    case AiDying: pushDeathClip(*this, (gameRandom() & 1) ? "death2.anm" : "death.anm", 0.3f); break;
    case kBeastDoubleStrike:
        fadeOutLayer(channelOf(*this, kRun));
        oneShotClip(*this, "attack3.anm", 0.1f, 0.1f, kAttackClip);
        stateTimer = 0;
        break;
    case kBeastProwl:
        resetPathFields(*this);
        pickWanderGoal(300);
        moveSpeed = kRunSpeed;
        fadeInLayer(channelOf(*this, kRun));
        // The prowl lasts 248 to 547 ticks before update returns to chase.
        stateTimer = clock + 248 + int32_t(gameRandom() % 300);
        break;
    default: break;
    }
    aiState = int16_t(state);
}
