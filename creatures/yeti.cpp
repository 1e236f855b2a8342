/*
 * Runs the Yeti creature. Each update runs the shared prologue, then branches on aiState, either
 * to the shared creature-pattern helpers or to the Yeti's own throw and roar states. setState
 * starts each state's clips and puts its speed back to walking. The constructor writes event bits
 * into the clips, and update reads them back: bit 4 lands a strike, bits 1 and 2 pick up and
 * release a boulder, and bit 8 marks each pass of the looped roar. The boulder-in-hand flag links
 * throwState, draw and the dying state, and all three clear it.
 */
#include "creatures/yeti.h"

#include "creatures/creature_pattern.h"
#include "creatures/yeti_projectile.h"
#include "engine/math/gamerandom.h"
#include "objects/object_flags.h"
#include "play/play_state.h"
#include "props/loot.h"
#include "props/ph_prop.h"
#include "render/floor_sprites.h"
#include "render/model_draw.h"
#include "render/model_shadow.h"
#include "render/vif_model.h"

#include <cmath>
#include <cstring>

namespace {

// draw reads row 1 of this table by index through classAsset, so the order of the rows matters.
// Every other row is looked up by name.
AssetTable yetiAssets[] = {
    assetLumpRow("yeti.lmp"),
    {"yeti.vif", {nullptr}},             {"yeti.tex", {nullptr}},
    {"yetibrown.tex", {nullptr}},        {"yeti_idlea.anm", {nullptr}},
    {"yeti_idleb.anm", {nullptr}},       {"yeti_idlec.anm", {nullptr}},
    {"yeti_walk.anm", {nullptr}},        {"yeti_run.anm", {nullptr}},
    {"yeti_attacka.anm", {nullptr}},     {"yeti_attackb.anm", {nullptr}},
    {"yeti_throw.anm", {nullptr}},       {"yeti_hitreaction.anm", {nullptr}},
    {"yeti_death.anm", {nullptr}},       {"yeti_death2.anm", {nullptr}},
    {"boulder.vif", {nullptr}},          {"boulder.tex", {nullptr}},
    {"boulderbrown.tex", {nullptr}},     {nullptr, {nullptr}},
};

// Each entry gives a time in seconds and the bits that fire then. update reads bit 4 in melee,
// bits 1 and 2 in the throw, and bit 8 in the looped roar. The death clips' events go to
// dyingState.
constexpr ClipEventRow kClipEvents[] = {
    {"yeti_attacka.anm", {0.4f, 4}, {0, 0}}, {"yeti_attackb.anm", {0.4f, 4}, {0, 0}},
    {"yeti_throw.anm", {0.1f, 1}, {1.05f, 2}}, {"yeti_run.anm", {0.1f, 1}, {0, 0}},
    {"yeti_idleb.anm", {0.01f, 8}, {0, 0}},  {"yeti_death.anm", {0.8f, 1}, {0, 0}},
    {"yeti_death2.anm", {0.2f, 1}, {0, 0}},
};

constexpr PrologueSpec kPrologue{600, 0.5f};
// Bits of the event mask that runPrologue returns each frame.
constexpr uint8_t kPickUpBit = 1, kReleaseBit = 2, kRoarLoopBit = 8;
constexpr uint32_t kBlunt = 1;
constexpr float kWalkSpeed = 60.0f, kRunSpeed = 130.0f;

// Idle and wander share this test, so both states notice a target at the same reach.
bool yetiReach(Creature& c) {
    return reachTest(c, 400.0f, 500.0f, 16000);
}

} // namespace

AssetTable* Yeti::classAssets() { return yetiAssets; }

// The Yeti in "windwalk" is brown and gets no extra resistance bits. Every other Yeti gets the
// 0x2100 bits added.
Yeti::Yeti(const Vec3* p, int16_t facing, ObjectParams params) : Creature(p, facing, yetiAssets, 50, params) {
    hitPoints = 50;
    scaleCreatureStats(this, 1.9f, 1.0f, 1.3f, 1.3f, 1.0f);
    radius = 20.0f;
    height = 96.0f;
    drawRadius = 35;
    turnRate = 0.5f;
    drawScale = 1.0f;
    drawOffset = 0;
    moveSpeed = kWalkSpeed;
    attackLength = 60.0f;
    active = 0;
    aiState = AiIdle;
    if (std::strcmp(currentLevelName, "windwalk") == 0) brownYeti = 1;
    else resistanceFlags |= 0x2100;
    thrower = aiSerial & 1;
    tauntDeadline = 0;
    tauntLoops = 0;
    tauntKind = 0;
    updatePartMask();
    startFirstClip(*this, "yeti_idlea.anm", false);
    joinSlowBucket(*this);
    writeClipEvents(*this, kClipEvents, std::size(kClipEvents));
}

const uint8_t* Yeti::boulderTexture() const {
    return classEntry(*this, brownYeti ? "boulderbrown.tex" : "boulder.tex");
}

void Yeti::draw() {
    drawTinted(classAsset(*this, 1), classEntry(*this, brownYeti ? "yetibrown.tex" : "yeti.tex"), nullptr);
    if (!(yetiFlags & kYetiHoldsBoulder)) return;
    // In the hand: at the attachment point the boulder names, posed with the body just drawn.
    drawAttachedModel(classEntry(*this, "boulder.vif"), boulderTexture(), classModel());
}

void Yeti::update() {
    const uint8_t events = runPrologue(*this, kPrologue);
    switch (aiState) {
    // The lambda re-runs the reach test each time idleSeeing asks.
    case AiIdle: idleSeeing(*this, [this] { return yetiReach(*this); }); break;
    case AiWander: wanderState(*this, yetiReach(*this), 300); break;
    case AiChase: {
        const bool engaged = checkTarget();
        GameObject* t = target.get();
        // Melee reach is the two radii added together. It is 0 when there is no live target, and
        // then the branches below that need `engaged` do not apply.
        const float reach = engaged && t ? t->radius + radius : 0.0f;
        if (engaged && canSee(t, reach + 15.0f, 4000)) {
            setState(AiMelee);
        } else if (thrower && engaged && gameRandom() % 20 == 0 && canSee(t, 300.0f, 4000)) {
            setState(kYetiThrow);
        } else if (tauntDeadline < clock && (gameRandom() & 3) == 0) {
            setState(kYetiRoar);
        } else if (engaged) {
            // Once the deadline has passed, a failed one-in-4 roll pushes it 0..899 ticks ahead.
            // So each expiry gives one chance at a roar. For example, at clock 1000 with a draw of
            // 500, the next chance comes at 1501.
            if (tauntDeadline < clock) tauntDeadline = clock + int32_t(gameRandom() % 900);
            pursue(t, reach, 0);
        } else {
            setState(AiIdle);
        }
        break;
    }
    case AiResumeChase: approachPoint(); break;
    case AiMelee:
        if (target.get() && (events & 4)) {
            // The strike falls on the clip's bit-4 event, at 0.4 s into either attack. Afterwards
            // attackLength drops to 1..10, so attackTail ends the swing soon.
            strike(*this, 36.0f, minDamage, maxDamage, attack, kBlunt);
            attackLength = float(1 + gameRandom() % 10);
        }
        attackTail(*this);
        break;
    case AiHitReaction:
        // When the hit clip's channel stops, the Yeti goes back to chasing.
        if (!(anim.flags & kHitChannelRuns)) setState(AiChase);
        break;
    case AiDying: dyingState(*this, events, 1, 30, 8, 20.0f); break;
    case kYetiThrow: throwState(events); break;
    case kYetiRoar:
        if (tauntKind == 5) {
            // setState sets tauntLoops to 2. The first two loop events count it down, and the
            // third ends the roar and runs the chase clip.
            if (events & kRoarLoopBit) {
                if (tauntLoops == 0) {
                    setState(AiChase);
                    loopClip(*this, "yeti_run.anm", 0.1f);
                } else {
                    --tauntLoops;
                }
            }
        } else if (!(anim.flags & kAttackChannelRuns)) {
            setState(AiChase);
        }
        break;
    default: break;
    }
}

void Yeti::throwState(uint8_t events) {
    GameObject* t = target.get();
    if (!t) {
        // Kept as the throwers have it: idle, then the tail's end test at once.
        yetiFlags &= ~kYetiHoldsBoulder;
        setState(AiIdle);
    } else {
        // The aim is refreshed every frame and led by a divisor of 350, the same as the throw
        // speed, so the lead matches the boulder's flight time.
        aim_ = leadAimPoint(*this, *t, 350.0f);
        // The throw clip's events put the boulder in the hand at 0.1 s and release it at 1.05 s.
        if (events & kPickUpBit) yetiFlags |= kYetiHoldsBoulder;
        if (events & kReleaseBit) {
            yetiFlags &= ~kYetiHoldsBoulder;
            // The boulder leaves 25 units ahead on the heading and 80 up, not at the hand's
            // attachment point.
            Vec3 from = position;
            from.x += 25.0f * cosAngle16(heading);
            from.y += 25.0f * sinAngle16(heading);
            from.z += 80.0f;
            throwBoulder(
                *this, *t, from, aim_, 20.0f, 350.0f, aim_.z,
                [](float distance, float) {
                    // The rise is 80..119 scaled by distance / 350. At 350 units it is 80..119,
                    // and at 700 it is 160..238.
                    return float(80 + gameRandom() % 40) * distance / 350.0f;
                },
                boulderTexture(), ThrownByYeti);
        }
    }
    // This also clears the flag when the tail ends before a release, so draw never keeps a boulder
    // in the hand after the throw.
    if (attackTailDone(*this, t ? &aim_ : nullptr)) {
        yetiFlags &= ~kYetiHoldsBoulder;
        setState(AiChase);
    }
}

void Yeti::setState(int state) {
    // Only the chase states keep the speed they have. Every other state walks.
    if (state != AiChase && state != AiResumeChase) moveSpeed = kWalkSpeed;
    switch (state) {
    case AiIdle:
        enterIdle(*this, 240, 120, "yeti_idlea.anm", 0.3f);
        break;
    case AiWander:
        enterWander(*this, 300, "yeti_walk.anm", 0.3f);
        break;
    case AiChase:
        resetPathFields(*this);
        moveSpeed = thrower ? kWalkSpeed : kRunSpeed;
        // Coming from AiResumeChase keeps the clip already playing. Throwers walk after their
        // target and the others run.
        if (aiState != AiResumeChase) loopClip(*this, thrower ? "yeti_walk.anm" : "yeti_run.anm", 0.3f);
        break;
    // The switch has already run on AiResumeChase, so this only stores AiChase as the new state.
    case AiResumeChase: state = AiChase; break;
    case AiMelee:
        enterAttack(*this, "yeti_idlea.anm", 0.1f,
                    (gameRandom() & 1) ? "yeti_attackb.anm" : "yeti_attacka.anm", 0.1f, 0.3f);
        break;
    case AiHitReaction:
        // A hit does not interrupt a running swing or throw. The early return also leaves aiState
        // unchanged.
        if ((aiState == AiMelee || aiState == kYetiThrow) && (anim.flags & kAttackChannelRuns)) return;
        oneShotClip(*this, "yeti_hitreaction.anm", 0.1f, 0.1f, kHitClip);
        break;
    case AiDying:
        if (!(flags & Hidden)) {
            // A boulder held at death falls as a physics prop, 10 units ahead and at half height,
            // in the Yeti's texture.
            if (yetiFlags & kYetiHoldsBoulder) {
                Vec3 at = position;
                at.x += 10.0f * cosAngle16(heading);
                at.y += 10.0f * sinAngle16(heading);
                at.z += height * 0.5f;
                createPooledObject<PhProp>(&at, "yeti.lmp", "boulder.vif",
                                           brownYeti ? "boulderbrown.tex" : "boulder.tex", uint64_t(127), 259,
                                           nullptr);
                yetiFlags &= ~kYetiHoldsBoulder;
            }
            flags &= ~uint32_t(NotSolid);
        }
        // Loot drops even when the Yeti is Hidden.
        dropLoot(position, heading, 36.0f, 2, 1.5f, 0.6f, 2.6f, 0.25f);
        pushDeathClip(*this, (gameRandom() & 1) ? "yeti_death2.anm" : "yeti_death.anm", 0.3f);
        // No death script: this class's deaths never ran one.
        break;
    case kYetiThrow:
        enterAttack(*this, "yeti_idlea.anm", 0.1f, "yeti_throw.anm", 0.1f, 0.3f);
        break;
    case kYetiRoar:
        // Every roar pushes the next chance at a roar 0..899 ticks ahead.
        tauntDeadline = clock + int32_t(gameRandom() % 900);
        if (gameRandom() & 1) {
            tauntKind = 6;
            oneShotClip(*this, "yeti_idlec.anm", 0.1f, 0.1f, kAttackClip);
        } else {
            tauntKind = 5;
            tauntLoops = 2;
            loopClip(*this, "yeti_idleb.anm", 0.1f);
        }
        break;
    default: break;
    }
    aiState = int16_t(state);
}
