/*
 * Runs a patrolling guard that stands at its post facing the post's heading, then walks to its
 * home point or to one of two side points and back to idling. The constructor works out the two
 * side points once from the spawn position and heading. update advances animation and, by AI
 * state, either faces the post, steps toward the goal or approaches a point. setState picks the
 * next leg and the idle length and switches the looping clip only when the state really changes.
 */
#include "creatures/town_guard.h"

#include "creatures/creature_pattern.h"
#include "engine/math/gamerandom.h"
#include "play/play_state.h"
#include "world/collision_queries.h"

#include <cmath>

namespace {

AssetTable guardAssets[] = {
    assetLumpRow("watchmen.lmp"),
    {"watchman1.vif", {nullptr}}, {"watchman1.tex", {nullptr}},
    {"wm_idle1.anm", {nullptr}},  {"walk.anm", {nullptr}},
    {"wm_talk.anm", {nullptr}},   {nullptr, {nullptr}},
};

constexpr int kActivationRadius = 600;
constexpr float kPatrolReach = 200.0f;   // the patrol points lie this far either side
constexpr float kStepHeight = 12.0f;     // a point whose floor differs more is not walked to
constexpr int32_t kIdleBase = 300, kIdleSpread = 300;
constexpr float kBlend = 0.3f;

// The patrol point, or the post when its floor is not level with the guard's.
Vec3 levelPoint(const Vec3& post, const Vec3& point, float radius) {
    const float floor = findFloorBelow(&point, radius);
    // Example: post at z 100 and floor under the point at 110 gives 10, within 12, so the point is
    // kept; a floor at 115 makes that leg's goal the post itself.
    return std::fabs(floor - post.z) > kStepHeight ? post : point;
}

} // namespace

Guard* asGuard(GameObject* object) { return dynamic_cast<Guard*>(object); }

AssetTable* Guard::classAssets() { return guardAssets; }

Guard::Guard(const Vec3* p, int16_t heading, ObjectParams params)
    : Creature(p, heading, guardAssets, 10, params) {
    hitPoints = 10;
    armour = 1;
    minDamage = 0;
    maxDamage = 1;
    experience = 1.0f;
    turnRate = 0.8f;
    radius = 20.0f;
    drawRadius = 20;
    moveSpeed = 60.0f;
    active = 0;
    stateTimer = 0;
    aiState = AiIdle;
    joinSlowBucket(*this);
    startFirstClip(*this, "wm_idle1.anm", true);
    variantBits = 1;
    updatePartMask();

    // The side points lie across the facing that update turns toward (cos, sin): with sine s and
    // cosine c the left point is post + 200·(−s, c) and the right one its mirror. radius must
    // already be set, as levelPoint probes the floor with it.
    postHeading = heading;
    const float s = sinAngle16(heading), c = cosAngle16(heading);
    patrolLeft = levelPoint(*p, Vec3{p->x - kPatrolReach * s, p->y + kPatrolReach * c, p->z}, radius);
    patrolRight = levelPoint(*p, Vec3{p->x + kPatrolReach * s, p->y - kPatrolReach * c, p->z}, radius);
}

void Guard::draw() { drawCreatureModel(*this); }

void Guard::update() {
    updateAfflictions(classModel());
    updateActivation(kActivationRadius);
    advanceAnimations(anim, 1.0f, position);
    switch (aiState) {
    case AiIdle: {
        // Only a guard with mode 0 leaves its post, and only after the idle timer armed by
        // setState(AiIdle) has passed; the turn below still runs in that same frame.
        if (mode == 0 && stateTimer < gameTick) setState(AiWander);
        const Vec3 facing{position.x + 100.0f * cosAngle16(postHeading),
                          position.y + 100.0f * sinAngle16(postHeading), position.z};
        turnToward(0, &facing);
        break;
    }
    case AiWander:
        if (!headForGoal()) ++stepFailures;
        // Kept as it was: the counter is never cleared, so after the fourth failed step every
        // failed step picks a new leg at once.
        if (stepFailures > 3) setState(AiWander);
        break;
    case AiResumeChase: approachPoint(); break;
    default: break;
    }
}

void Guard::setState(int state) {
    switch (state) {
    case AiIdle:
        // Idle lasts 300 to 599 ticks. The idle clip is reloaded only when arriving from another
        // state, so re-arming the timer while idle keeps the clip running.
        stateTimer = gameTick + kIdleBase + int32_t(gameRandom() % uint32_t(kIdleSpread));
        if (aiState != AiIdle) loopClip(*this, "wm_idle1.anm", kBlend);
        break;
    case AiWander: {
        // A waiting guard stands for good.
        if (mode != 0) return;
        // Leg 0 walks to home, 1 and 2 to the side points. From idle, drawing the leg walked last
        // (one chance in three) re-arms the idle timer instead and the guard stays at its post
        // with its clip untouched.
        const int32_t leg = int32_t(gameRandom() % 3);
        if (aiState == AiIdle && leg == patrolLeg) {
            stateTimer = gameTick + kIdleBase + int32_t(gameRandom() % uint32_t(kIdleSpread));
            state = AiIdle;
            break;
        }
        goalPoint = leg == 0 ? home : leg == 1 ? patrolLeft : patrolRight;
        patrolLeg = leg;
        if (aiState != AiWander) loopClip(*this, "walk.anm", kBlend);
        break;
    }
    // Stored as AiChase, which update's switch has no case for.
    case AiResumeChase: state = AiChase; break;
    default: break;
    }
    aiState = int16_t(state);
}
