/*
 * A one-hit-point creature whose update runs damage, afflictions, activation within 600 and one
 * animation step before its state machine. Idle turns to flee once canSee accepts the target at
 * range 200; otherwise it adopts a picked target and wanders when the idle clip holds at its end.
 * Wander heads for a goal until that fails, and flee runs from the target for a random 420 to 659
 * frames. Contact with its target, or a bump from its moving target hero, deals 100 damage. Dying
 * leaves a blood effect, a floor splat and the squished clip, and the rat unlinks from its
 * schedule when that clip holds.
 */
#include "creatures/ambient_rat.h"

#include "audio/sound_effects.h"
#include "creatures/creature_pattern.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/gamerandom.h"
#include "objects/object_flags.h"
#include "objects/object_tasks.h"
#include "player/player.h"
#include "render/floor_sprites.h"

#include <cstdio>

namespace {

AssetTable ambientRatAssets[] = {
    assetLumpRow("ratsmall.lmp"),
    {"rat_ambient_brown.vif", {nullptr}},   {"rat_ambient_brown.tex", {nullptr}},
    {"rat_ambient_idlea.anm", {nullptr}},   {"rat_ambient_idleb.anm", {nullptr}},
    {"rat_ambient_run.anm", {nullptr}},     {"rat_ambient_squished.anm", {nullptr}},
    {nullptr, {nullptr}},
};

constexpr uint16_t kHeldClip = kAnimCover | kAnimHold | kAnimKeep;  // 0x206
constexpr int kSquishDamage = 100;

// A class lacking the named clip leaves the animation unchanged.
void pushHeld(Creature& c, const char* name) {
    if (const uint8_t* clip = classClip(c, name)) pushAnimationBlendIn(c.anim, clip, 0.1f, kHeldClip);
}

// A null target counts as not reached.
bool targetReached(Creature& c) {
    GameObject* t = c.target.get();
    return t && c.canSee(t, 200.0f, 20000);
}

} // namespace

AssetTable* AmbientRat::classAssets() { return ambientRatAssets; }

// Heading and params are ignored: the rat starts with a random heading, inactive and idle.
AmbientRat::AmbientRat(const Vec3* p, int16_t, ObjectParams) : Creature(p, 0, ambientRatAssets, 1, nullptr) {
    hitPoints = 1;
    moveSpeed = 70.0f;
    turnRate = 1.5f;
    radius = 8.0f;
    heading = int16_t(gameRandom());
    flags |= NotSolid;
    active = 0;
    aiState = AiIdle;
    updatePartMask();
    // The animation is emptied before the idle clip goes in, so that clip is the only channel; its
    // phase is then randomized.
    releaseAnimChannels(anim);
    anim.count = 0;
    anim.flags = 0;
    pushHeld(*this, "rat_ambient_idleb.anm");
    randomizeAnimationPhase(anim);
    joinSlowBucket(*this);
}

void AmbientRat::draw() { drawCreatureModel(*this); }

void AmbientRat::update() {
    const uint8_t* model = classModel();
    processDamage(model);
    updateAfflictions(model);
    updateActivation(600);
    advanceAnimation(1.0f);
    switch (aiState) {
    case AiIdle:
        if (targetReached(*this)) {
            setState(AiFlee);
        } else {
            if (!target.get()) {
                if (GameObject* found = pickTarget()) target.set(found);
            }
            if (anim.flags & kAnimHeldAtEnd) setState(AiWander);
        }
        break;
    case AiWander:
        if (targetReached(*this)) setState(AiFlee);
        else if (!headForGoal()) setState(AiIdle);
        break;
    case AiResumeChase: approachPoint(); break;
    case AiFlee:
        // stateTimer counts down from the 420 to 659 frames set by setState; fleeFrom runs only
        // while the target exists, but the timer drains either way.
        if (stateTimer >= 1) {
            --stateTimer;
            if (GameObject* t = target.get()) fleeFrom(t);
        } else {
            setState(AiIdle);
        }
        break;
    case AiDying:
        // Waits for the squished clip pushed by setState to hold at its end, then leaves every
        // schedule link.
        if (anim.flags & kAnimHeldAtEnd) unlinkAll(&schedule);
        break;
    default: break;
    }
}

void AmbientRat::touch(GameObject* other) {
    // Only its own target squishes it on touch, and 100 damage is far beyond its one hit point.
    if (other && other == target.get()) takeDamage(kSquishDamage, other, 0);
}

// Squishes only when the target is among the overlapped objects, is a hero and carries more than
// 0.1 on an axis; every other bump takes the creature default.
void AmbientRat::bumped(GameObject** overlapped) {
    GameObject* t = target.get();
    bool among = false;
    // Scans the null-terminated list; a null target or list skips the scan.
    for (GameObject** o = overlapped; t && o && *o; ++o) among = among || *o == t;
    if (among && (t->flags & IsHero)) {
        const Player* hero = static_cast<const Player*>(t);
        // Kept as it was: only a positive component counts as moving.
        if (hero->carriedVelocity[0] > 0.1f || hero->carriedVelocity[1] > 0.1f) {
            takeDamage(kSquishDamage, t, 0);
            return;
        }
    }
    Creature::bumped(overlapped);
}

void AmbientRat::setState(int state) {
    switch (state) {
    case AiIdle: pushHeld(*this, "rat_ambient_idleb.anm"); break;
    case AiWander:
        enterWander(*this, 300, "rat_ambient_run.anm", 0.1f);
        break;
    // Resume-chase is stored as chase with no clip change; melee and hit reactions become fleeing.
    case AiResumeChase: state = AiChase; break;
    case AiMelee:
    case AiHitReaction: state = AiFlee; [[fallthrough]];
    case AiFlee:
        resetPathFields(*this);
        loopClip(*this, "rat_ambient_run.anm", 0.1f);
        stateTimer = 420 + int32_t(gameRandom() % 240);
        break;
    case AiDying: {
        char cue[32];
        // The low two random bits pick one of four drop cues, 1 to 4.
        std::snprintf(cue, sizeof cue, "dism_flesh_drop%d.anm", int(1 + (gameRandom() & 3)));
        if (const uint8_t* clip = requireLumpEntry("fx.lmp", cue)) playEffectOnObject(clip, this, 1.0f);
        const Angle16 angle = Angle16(gameRandom());
        addFloorSprite(position, angle, float(5 + gameRandom() % 3), 0, 1);
        pushHeld(*this, "rat_ambient_squished.anm");
        // No death script: the rat takes no parameters.
        break;
    }
    default: break;
    }
    // The mapped state is stored, so a melee request is recorded as AiFlee.
    aiState = int16_t(state);
}
