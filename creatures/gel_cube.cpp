/*
 * Runs the gel cube and its glob. Each update advances the clip, plays a sound chosen by state on
 * the clip's first event, and dispatches. chase picks melee, lunge or spit, in that order. A lunge
 * runs for up to 200 frames and then hands back to chase, spit fires globs on the shoot clip's
 * second event, and dying shrinks, sinks and unschedules the corpse. setState puts the walk values
 * back whenever it leaves a lunge. CubeProjectile falls under gravity each frame and splashes acid
 * on a step report, once a ground hit or a touch has set hitFlag.
 */
#include "creatures/gel_cube.h"

#include "audio/sound_effects.h"
#include "audio/sound_system.h"
#include "creatures/creature_pattern.h"
#include "creatures/yeti_projectile.h"
#include "engine/lumps/lump_manager.h"
#include "engine/math/gamerandom.h"
#include "objects/area_queries.h"
#include "objects/object_flags.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "props/effect_spawner.h"
#include "props/loot.h"
#include "render/floor_sprites.h"
#include "render/vif_model.h"
#include "world/collision_queries.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

AssetTable gelCubeAssets[] = {
    assetLumpRow("cube.lmp"),
    {"gcube.vif", {nullptr}},                {"gcube.tex", {nullptr}},
    {"gcube_idle.anm", {nullptr}},           {"gcube_move.anm", {nullptr}},
    {"gcube_attacka.anm", {nullptr}},        {"gcube_hitreaction.anm", {nullptr}},
    {"gcube_death.anm", {nullptr}},          {"gcube_attackb.anm", {nullptr}},
    {"gcube_attackc.anm", {nullptr}},        {"gcube_shoot.anm", {nullptr}},
    {"cube_move.vag", {nullptr}},            {"cube_strike1.vag", {nullptr}},
    {"cube_struck.vag", {nullptr}},          {"cube_death.vag", {nullptr}},
    {"cube_projhit.vag", {nullptr}},         {"gcubeprojectile.vif", {nullptr}},
    {"gcubeprojectile.tex", {nullptr}},      {"gcubeprojectile_shot.anm", {nullptr}},
    {nullptr, {nullptr}},
};

// Event 1 cues the sounds in update, and the engulf is dealt on the attack clip's event 2. Events
// 2 and 4 of the move clip restore the walk or lunge speed, and event 4 of the death clip lays the
// floor splat.
constexpr ClipEventRow kClipEvents[] = {
    {"gcube_move.anm", {0.4f, 1}, {0.0f, 2}},
    {"gcube_attacka.anm", {0.1f, 1}, {0.3f, 2}},
    {"gcube_shoot.anm", {0.2f, 2}, {0, 0}},
    {"gcube_hitreaction.anm", {0.01f, 1}, {0, 0}},
    {"gcube_death.anm", {0.1f, 1}, {0.5f, 4}},
};

constexpr int kActivationRadius = 600;
constexpr float kKnockbackFactor = 0.2f;
constexpr float kWalkSpeed = 15.0f;
constexpr float kLungeSpeed = 185.0f;
constexpr float kTurnRate = 0.4f;
constexpr int32_t kLungeFrames = 200;
constexpr int32_t kLungeSlowFrames = 75;
constexpr int32_t kCorpseFrames = 1200;
// kAcid together with bit 1: the kinds of the engulf strike.
constexpr uint32_t kEngulfKinds = 0x201;
constexpr uint32_t kAcid = 0x200;
// Held at its end and kept: the corpse's clip.
constexpr uint16_t kCorpseClip = kAnimCover | kAnimHold | kAnimKeep;  // 518

bool isGelCube(const GameObject* o) { return o && std::strcmp(o->className(), "GelCube") == 0; }

// The idle and wander reach test: seen within 400, or within 500, in any direction.
bool cubeReach(Creature& c) {
    return reachTest(c, 400.0f, 500.0f, kAnyDirection);
}

} // namespace

AssetTable* GelCube::classAssets() { return gelCubeAssets; }

GelCube::GelCube(const Vec3* p, int16_t facing, ObjectParams)
    : Creature(p, facing, gelCubeAssets, int16_t(41 + gameRandom() % 36), nullptr) {
    scaleCreatureStats(this, 2.5f, 0.5f, 1.3f, 1.8f, 2.5f);
    resistanceFlags |= 0x1400;  // shock and kind 0x200 (its own acid) do nothing
    moveSpeed = kWalkSpeed;
    turnRate = kTurnRate;
    radius = 44.0f;
    drawRadius = 48;
    height = 100.0f;
    attackLength = 60.0f;
    animSpeed = 1.0f;
    drawScale = 1.0f;
    attackCooldown = 0;
    active = 0;
    aiState = AiIdle;
    startFirstClip(*this, "gcube_idle.anm", true);
    // Four random variant bits.
    variantBits = gameRandom() & 0xF;
    updatePartMask();
    joinSlowBucket(*this);
    writeClipEvents(*this, kClipEvents, std::size(kClipEvents));
    writeClipEvent(*this, "gcube_move.anm", 2, {3.0f, 4});
    // Drawn blended: a change to the shared model, made only to a model the fix-up accepted
    // (a missing row writes nothing).
    const VifHeader model = modelView(classModel());
    vifClearFlags(model, 0x08);
    vifSetFlags(model, 0x80);
}

void GelCube::draw() { drawCreatureModelLargeShadow(*this); }

void GelCube::splashAtFront() {
    const Vec3 front{position.x + radius * cosAngle16(heading), position.y + radius * sinAngle16(heading),
                     position.z + float(gameRandom() % 72)};
    spawnEffect(EffectBlueSplash, &front);
}

void GelCube::hitWall(const Vec3*) {
    // Only a lunge stops on a wall; otherwise wall contact is ignored here.
    if (aiState != kGelCubeLunge) return;
    splashAtFront();
    setState(AiHitReaction);
}

void GelCube::bumped(GameObject** list) {
    if (!list || !list[0]) return;
    if (aiState == kGelCubeLunge) {
        splashAtFront();
        // Each bumped object takes the bruise through its own takeDamage: props and heroes
        // keep their points elsewhere than a creature's record.
        for (GameObject** o = list; *o; ++o)
            if (!isGelCube(*o)) (*o)->takeDamage(int(4 + gameRandom() % 8), this, 0);
        setState(AiHitReaction);
        return;
    }
    GameObject* t = target.get();
    // No new side step while one is already set up.
    if (aiState == AiResumeChase) return;
    // Bumping into its own target is no reason to step aside, except while fleeing.
    if (aiState != AiFlee && t)
        for (GameObject** o = list; *o; ++o)
            if (*o == t) return;
    GameObject* first = list[0];
    const int16_t toFirst = headingOfOffset(first->position.x - position.x, first->position.y - position.y);
    const int16_t off = int16_t(toFirst - heading);
    // A lone object more than 10000 angle units off its heading, on either side, is ignored.
    if (!list[1] && std::abs(int(off)) > 10000) return;
    // The side step: the freest heading from the point one radius toward what it bumped.
    const Vec3 from{position.x + radius * cosAngle16(toFirst), position.y + radius * sinAngle16(toFirst),
                    position.z};
    // Picks the side on which the bumped object lies, flipped one time in five.
    int32_t side = off > 0 ? 1 : 0;
    if (gameRandom() % 5 == 0) side = !side;
    approachHeading = findClearHeading(&from, toFirst, side);
    // Only a moving cube records a point two radii along the clear heading and the state to go
    // back to.
    if (aiState == AiWander || aiState == AiChase || aiState == AiFlee) {
        approachPos = Vec3{position.x + 2.0f * radius * cosAngle16(approachHeading),
                           position.y + 2.0f * radius * sinAngle16(approachHeading), position.z};
        nextState = aiState;
        setState(AiResumeChase);
    }
}

void GelCube::update() {
    const uint8_t* model = classModel();
    processDamage(model);
    updateAfflictions(model);
    updateActivation(kActivationRadius);
    const uint8_t events = advanceAnimation(animSpeed);
    applyKnockback(kKnockbackFactor);

    // The sound follows the first event of whatever clip the current state plays.
    if (events & 1) {
        switch (aiState) {
        case AiWander: case AiChase: case kGelCubeLunge: playClassSound(*this, "cube_move.vag"); break;
        case AiMelee: case kGelCubeSpit: playClassSound(*this, "cube_strike1.vag"); break;
        case AiHitReaction: playClassSound(*this, "cube_struck.vag"); break;
        case AiDying: playClassSound(*this, "cube_death.vag"); break;
        default: break;
        }
    }

    switch (aiState) {
    case AiIdle:
        // The cube never starts wandering by itself.
        if (cubeReach(*this)) setState(AiChase);
        else if (!checkTarget()) adoptPickedTarget();
        break;
    case AiWander: {
        const bool reached = cubeReach(*this);
        // A move event puts the walk speed back.
        if (!reached && (events & 6)) moveSpeed = kWalkSpeed;
        wanderState(*this, reached, 300);
        break;
    }
    case AiChase: chase(); break;
    case AiResumeChase: approachPoint(); break;
    case AiMelee:
        if ((events & 2) && target.get()) {
            // Strikes on the attack clip's second event, then re-rolls attackLength to 30..59 for
            // attackTail.
            strike(*this, 40.0f, minDamage, maxDamage, attack, kEngulfKinds);
            attackLength = float(30 + gameRandom() % 30);
        }
        attackTail(*this);
        break;
    case AiHitReaction:
        // Goes back to chasing once the hit clip's channel stops.
        if (!(anim.flags & kHitChannelRuns)) setState(AiChase);
        break;
    case AiDying: dying(events); break;
    case kGelCubeLunge: lunge(events); break;
    case kGelCubeSpit: spit(events); break;
    default: break;
    }
}

void GelCube::chase() {
    // Touching range is the two radii plus 20, so 84 for a target of radius 20.
    if (checkTarget() && canSee(target.get(), target.get()->radius + radius + 20.0f, 3000)) {
        setState(AiMelee);
        return;
    }
    // A lunge needs its cooldown to have passed, the target within 450, and probeClearance to
    // return nonzero over the straight distance along the current heading.
    if (checkTarget() && attackCooldown < clock && canSee(target.get(), 450.0f, 3000)) {
        const GameObject* t = target.get();
        const float d = std::hypot(t->position.x - position.x, t->position.y - position.y);
        if (probeClearance(this, &position, heading, d) != 0.0f) {
            setState(kGelCubeLunge);
            return;
        }
    }
    // Otherwise it spits from within 450. Farther out, chase only turns the cube toward the target
    // and does not move it.
    if (checkTarget() && canSee(target.get(), 450.0f, 3000)) setState(kGelCubeSpit);
    else if (checkTarget()) turnToward(0, &target.get()->position);
    else setState(AiIdle);
}

void GelCube::lunge(uint8_t events) {
    if (checkTarget() && clock < stateTimer) {
        // In the last 75 of the 200 frames, each frame takes 2 off the speed and 0.0534 off the
        // animation factor, which falls from 6 to about 2.
        if (stateTimer - clock <= kLungeSlowFrames) {
            moveSpeed -= 2.0f;
            animSpeed -= 0.0534f;
        }
        // A move event sets the speed back to 185, so the slowdown lasts only until the next such
        // event.
        if (events & 6) moveSpeed = kLungeSpeed;
        turnToward(0, &target.get()->position);
        Vec3 v{cosAngle16(heading) * moveSpeed, sinAngle16(heading) * moveSpeed, 0};
        moveStep(&v);
        return;
    }
    // Running out of time or losing the target ends the lunge; setState then puts back the walk
    // speed, the animation factor and the turn rate.
    setState(checkTarget() ? AiChase : AiIdle);
}

void GelCube::spit(uint8_t events) {
    GameObject* t = target.get();
    if (!t) {
        setState(AiIdle);
        return;
    }
    // The aim is refreshed every frame, so the volley leads the target at 350.
    aim_ = leadAimPoint(*this, *t, 350.0f);
    if (events & 2) {
        const float dx = aim_.x - position.x, dy = aim_.y - position.y, dz = aim_.z - position.z;
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        // A volley is 3 to 7 globs.
        const int n = 3 + int(gameRandom() % 5);
        for (int i = 0; i < n; ++i) {
            // Each glob turns toward the aim by at most 4000 angle units from the heading, plus a
            // spread of -3000 to 2999.
            const int delta = std::clamp(int(int16_t(headingOfOffset(dx, dy) - heading)), -4000, 4000);
            const int16_t w = int16_t(heading + delta + int(gameRandom() % 6000) - 3000);
            // The upward speed scales with distance: at 700 away it is 200 to 798, at 175 away 50
            // to 199.
            const float up = float(100 + gameRandom() % 300) * distance / 350.0f;
            const Vec3 v{cosAngle16(w) * 350.0f, sinAngle16(w) * 350.0f, up};
            const Vec3 from{position.x, position.y, position.z + 36.0f};
            createPooledObject<CubeProjectile>(&from, &v, this);  // none with the pools full
        }
        attackLength = float(30 + gameRandom() % 30);
    }
    if (attackTailDone(*this, &t->position)) setState(AiChase);
}

void GelCube::dying(uint8_t events) {
    // Shrinks by 0.07 a frame down to 20 (about 343 frames from 44); after that the corpse stops
    // being solid.
    if (radius > 20.0f) radius = std::max(20.0f, radius - 0.07f);
    else flags |= NotSolid;
    if ((events & 4) && !(flags & Hidden)) {
        const Angle16 angle = Angle16(gameRandom());
        // Event 4 of the death clip lays one splat of size 56 to 70 at a random angle.
        addFloorSprite(position, angle, float(56 + gameRandom() % 15), 10, 1);
    }
    if (anim.flags & kAnimHeldAtEnd) {
        // Once the clip is held, the corpse sinks 0.1 and loses 0.001 of draw scale (down to 0.2)
        // each frame while its top is above the highest floor under it; then it leaves the
        // schedule.
        if (position.z + height > findHighestFloor(&position, radius - 5.0f)) {
            position.z -= 0.1f;
            drawScale = std::max(0.2f, drawScale - 0.001f);
        } else {
            unlinkAll(&schedule);
        }
    }
    // attackLength holds the removal clock set in setState, 1200 frames after death.
    if (float(clock) > attackLength) {  // the removal time
        flags |= Hidden;
        unlinkAll(&schedule);
    }
}

void GelCube::setState(int state) {
    // Any change out of a lunge puts back the walk speed, the animation factor and the turn rate.
    if (aiState == kGelCubeLunge) {
        moveSpeed = kWalkSpeed;
        animSpeed = 1.0f;
        turnRate = kTurnRate;
    }
    switch (state) {
    case AiIdle: loopClip(*this, "gcube_idle.anm", 0.3f); break;
    case AiWander:
        resetPathFields(*this);
        pickWanderGoal(300);
        if (aiState != AiResumeChase) loopClip(*this, "gcube_move.anm", 0.3f);
        break;
    case AiChase:
        resetPathFields(*this);
        if (aiState != AiResumeChase) loopClip(*this, "gcube_idle.anm", 0.3f);
        break;
    // A side-step request is stored as a chase.
    case AiResumeChase: state = AiChase; break;
    case AiMelee:
        enterAttack(*this, "gcube_idle.anm", 0.1f, "gcube_attacka.anm", 0.1f, 0.1f);
        break;
    case AiHitReaction:
        // A hit during a running melee or spit clip changes nothing, aiState included.
        if ((aiState == AiMelee || aiState == kGelCubeSpit) && (anim.flags & kAttackChannelRuns)) return;
        oneShotClip(*this, "gcube_hitreaction.anm", 0.1f, 0.1f, kHitClip);
        break;
    case AiDying:
        if (!(flags & Hidden)) flags &= ~uint32_t(NotSolid);
        // The removal clock that dying checks.
        attackLength = float(clock + kCorpseFrames);
        if (const uint8_t* clip = classClip(*this, "gcube_death.anm"))
            pushAnimationBlendIn(anim, clip, 0.3f, kCorpseClip);
        dropLoot(position, heading, 36.0f, 3, 2.0f, 1.0f, 6.0f, 1.0f);
        flags |= NotSaved;  // the corpse is not saved
        break;
    case kGelCubeLunge:
        // The next lunge may start 360 to 479 frames later.
        attackCooldown = clock + 360 + int32_t(gameRandom() % 120);
        loopClip(*this, "gcube_move.anm", 0.3f);
        animSpeed = 6.0f;
        stateTimer = clock + kLungeFrames;
        moveSpeed = kLungeSpeed;
        turnRate = 0.15f;
        break;
    case kGelCubeSpit:
        enterAttack(*this, "gcube_idle.anm", 0.1f, "gcube_shoot.anm", 0.1f, 0.1f);
        break;
    default: break;
    }
    aiState = int16_t(state);
}

CubeProjectile::CubeProjectile(const Vec3* at, const Vec3* v, GelCube* owner) : AnimatedMissile(at, owner) {
    assets = GelCube::classAssets();
    flags |= kMissileFlags;
    radius = 12.0f;
    // The glob's heading is 0x4000 less than the owner's.
    heading = int16_t(owner ? owner->heading - 0x4000 : 0);
    velocity = *v;
    expiryTick = gameTick + 300;
    hitFlag = 0;
    if (owner) {
        if (const uint8_t* clip = classClip(*owner, "gcubeprojectile_shot.anm")) {
            pushAnimationInstant(anim, clip, kAnimLoop);
            randomizeAnimationPhase(anim);
        } else {
            gameRandom();  // the phase draw, so that the draws keep their order
        }
    }
    // The draw scale is 0.5 or 1.5, from one draw.
    drawScale = 0.5f + float(gameRandom() % 2);
    scheduleEveryFrame(this);
}

void CubeProjectile::update() {
    advanceAnimations(anim, 1.0f, position);
    // Gravity takes 9 off the upward speed each frame.
    velocity.z -= 9.0f;
    Vec3 step = velocity;
    const int report = projectileStep(this, &step);
    if (report) {
        char cue[40];
        std::snprintf(cue, sizeof cue, "hit_flesh_bludg%d.anm", int(1 + gameRandom() % 7));
        if (const uint8_t* clip = requireLumpEntry("fx.lmp", cue)) playEffectOnObject(clip, this, 1.0f);
        // Any step report expires the glob, which is deleted at the end of this update.
        expiryTick = 0;
        if (report & StepHitGround) {
            hitFlag = 1;
            const float floor = findHighestFloor(&position, radius);
            // A ground hit lifts the glob to the floor, so the splash sits on it.
            if (floor > position.z) position.z = floor;
        }
        // A report with neither a ground hit nor an earlier touch gives only the cue.
        if (hitFlag) {
            // With the cube gone the splash has no attacker.
            applyAreaDamageWithMinimum(shooter.get(), &position, int(1 + gameRandom() % 6), 5.0f, 30.0f, kAcid, 0);
            spawnEffect(EffectBlueSplash, &position);
            // Index 15 is cube_projhit.vag in the cube's table; 16 and 17 are the glob's model and
            // texture used by draw.
            if (const uint8_t* sample = static_cast<const uint8_t*>(assets[15].data))
                playPositionalSound(sample, &position, 1.0f, 1.0f, 0.0f);
        }
    }
    if (gameTick >= expiryTick) delete this;
}

void CubeProjectile::draw() {
    drawModel(static_cast<const uint8_t*>(assets[16].data), static_cast<const uint8_t*>(assets[17].data), drawScale);
}

void CubeProjectile::touch(GameObject* other) {
    // Only the owner's class is passed by; with the owner gone every touch counts.
    GameObject* owner = shooter.get();
    if (owner && other && std::strcmp(other->className(), owner->className()) == 0) return;
    hitFlag = 1;
}
