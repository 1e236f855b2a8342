// Ways of going that the creature classes choose: approach a point, pursue an object (leading
// a running hero), flee, head for a goal; each steps around near obstacles, heads straight
// for its aim when the world leaves the line free and otherwise follows the waypoints of a
// path search, then takes one movement step. Also wander goals and clear headings.
#include "creatures/creature.h"

#include "engine/math/gamerandom.h"
#include "objects/object_flags.h"
#include "play/play_state.h"
#include "player/player.h"
#include "objects/object_sweeps.h"
#include "world/world_sweeps.h"
#include "world/collision_queries.h"
#include "objects/path_search.h"
#include "world/world_block.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

constexpr float kSightLimit = 1.1f;  // sweeps reach 1.1 multiples of the direction
constexpr float kEyeHeight = 13.0f;  // probes run this far above the feet
// Headings wrap at 16 bits, so a full turn is 65536 units; 16000 is just under a quarter turn.
constexpr int kSlowTurn = 16000;     // beyond this still to turn, the speed is halved
constexpr int kStuckLimit = 60;      // pursuit steps without moving before giving up

// A result outside 0..1 counts as a free line, so a hit only in the extra tenth past the end of
// along still leaves it clear.
bool sweepClear(const Vec3& from, const Vec3& along) {
    Vec3 start = from;
    Vec3 direction = along;
    const float t = sweepWorld(currentWorld, &start, &direction, kSightLimit, 3);
    return t < 0 || t > 1;
}

bool holdsWaypoint(const Vec3& p) { return p.x != float(kNoWaypoint); }

float horizontalDistance(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

// Sweeps level from eye height along the heading and returns the free fraction of length, or 1
// when nothing is hit; a length of 150 with a wall 30 units out gives 0.2.
float probeClearance(GameObject* ignore, const Vec3* point, int16_t heading, float length) {
    const Vec3 from{point->x, point->y, point->z + kEyeHeight};
    Vec3 direction{cosAngle16(heading) * length, sinAngle16(heading) * length, 0};
    const float t = sweepWorldAndObjects(currentWorld, &from, &direction, 1.0f, ignore, nullptr, 3);
    return (t < 0 || t > 1) ? 1.0f : t;
}

// Once the heading is within 512 units of approachHeading or of the bearing to approachPos, or the
// creature is within radius, it switches to nextState and returns 0; otherwise it turns and steps.
// The int16_t casts wrap: 32000 against −32000 differs by 64000, which wraps to −1536, not yet
// close.
int Creature::approachPoint() {
    const int16_t toPoint =
        headingOfOffset(approachPos.x - position.x, approachPos.y - position.y);
    if (std::abs(int(int16_t(heading - approachHeading))) < 512 ||
        std::abs(int(int16_t(heading - toPoint))) < 512 ||
        horizontalDistance(position, approachPos) < radius) {
        setState(nextState);
        return 0;
    }
    const int16_t remaining = turnToward(0, &approachPos);
    float speed = moveSpeed;
    if (std::abs(int(remaining)) > kSlowTurn) speed *= 0.5f;
    Vec3 v{cosAngle16(heading) * speed, sinAngle16(heading) * speed, 0};
    return moveStep(&v);
}

// Waits for pathHoldUntil. The held waypoint stays while it is set, out of radius and inside its
// 30-tick timeout; otherwise the next is taken and the timeout restarts, so reached waypoints can
// be skipped in one call. It stops when nextWaypoint gives none, leaving approachPos empty.
void Creature::refreshWaypoints(const Vec3& goal, float width, float pathMode) {
    if (pathHoldUntil >= gameTick) return;
    for (int i = 0; i < kWaypointCount; ++i) {
        if (holdsWaypoint(approachPos) && !(horizontalDistance(position, approachPos) < radius) &&
            waypointTimeout >= gameTick)
            break;
        waypointTimeout = gameTick + 30;
        if (!nextWaypoint(&approachPos.x, &approachPos.y, &goal, width, pathMode)) break;
    }
}

// The aim comes from the first case that fits: the avoid vector, refreshed one frame in eight,
// unless already within stopDistance + 5. Next is the quarry itself when the eye-height line to it
// is free. Otherwise it follows path waypoints. The kEyeHeight terms in offset.z cancel.
void Creature::pursue(GameObject* quarry, float stopDistance, float pathWidth) {
    if (!quarry) return;
    const Vec3 offset{quarry->position.x - position.x, quarry->position.y - position.y,
                      (quarry->position.z + kEyeHeight) - (position.z + kEyeHeight)};
    const float distance = vecLength(offset);
    if (onAiFrame(8))
        steerAroundObstacles(&avoidVector, this, std::min(radius + 10.0f, distance), 0, quarry);

    int16_t remaining = 0;
    if (avoidVector.x != 0 && avoidVector.y != 0 && distance > stopDistance + 5.0f) {
        const Vec3 aim = vecAdd(position, avoidVector);
        remaining = turnToward(0, &aim);
    } else if (sweepClear(Vec3{position.x, position.y, position.z + kEyeHeight}, offset)) {
        Vec3 aim = quarry->position;
        if (moveSpeed > 130.0f && !traits().neverLeads && (quarry->flags & IsHero) &&
            (quarry->flags & IsCreature)) {
            const int16_t toHero = headingOfOffset(offset.x, offset.y);
            if (std::abs(int(int16_t(quarry->heading - toHero))) > 0x4000) {
                // Lead a hero running across or toward the chase by its velocity.
                const Player* hero = static_cast<const Player*>(quarry);
                // At a gap of 360 and moveSpeed 180, lead is 360 / 360 = 1, so the aim shifts by
                // one whole velocity.
                const float lead = horizontalDistance(position, quarry->position) / (2.0f * moveSpeed);
                aim.x += hero->moveVelocity[0] * lead;
                aim.y += hero->moveVelocity[1] * lead;
            }
        }
        remaining = turnToward(0, &aim);
    } else {
        if (pathTarget != quarry) {
            pathAnswered = 0;
            waypointIndex = 0;
            waypoints[0] = Waypoint{kNoWaypoint, kNoWaypoint};
            approachPos.x = approachPos.y = float(kNoWaypoint);
            stepFailures = 0;
            pathTarget = quarry;
        }
        pathAnswered = 0;
        refreshWaypoints(quarry->position, stopDistance, pathWidth);
        if (holdsWaypoint(approachPos)) {
            remaining = turnToward(0, &approachPos);
        } else {
            turnToward(0, &quarry->position);
            remaining = 0;
        }
    }

    float speed = moveSpeed;
    if (std::abs(int(remaining)) > kSlowTurn) speed *= 0.5f;
    speed *= freezeFactor();
    if (distance > stopDistance + 5.0f) {
        Vec3 v{cosAngle16(heading) * speed, sinAngle16(heading) * speed, 0};
        moveStep(&v);
    }

    const float dx = position.x - chasePoint.x, dy = position.y - chasePoint.y;
    // Only consecutive pursue calls that move under about 1.41 units (squared distance below 2)
    // count; anything else resets the count. The state changes once, at exactly kStuckLimit.
    if (lastPursueFrame == gameTick - 1 && dx * dx + dy * dy < 2.0f) {
        if (++stuckFrames == kStuckLimit) setState(AiResumeChase);
    } else {
        stuckFrames = 0;
    }
    chasePoint = position;
    lastPursueFrame = gameTick;
}

// The aim is the avoid vector, or else home once nearly at the leash, or else the point mirrored
// through the creature away from the threat. A leash of 200 gives 40000 − 400, about 199 units. No
// slow-turn halving applies.
void Creature::fleeFrom(GameObject* threat) {
    if (!threat) return;
    pathAnswered = 0;
    if (onAiFrame(8)) steerAroundObstacles(&avoidVector, this, radius + 10.0f, 0, nullptr);
    Vec3 aim;
    if (avoidVector.x != 0 && avoidVector.y != 0)
        aim = vecAdd(position, avoidVector);
    else if (vecDistSq(position, home) > leash * leash - 400.0f)
        aim = home;
    else
        aim = Vec3{position.x + (position.x - threat->position.x),
                   position.y + (position.y - threat->position.y), position.z};
    turnToward(0, &aim);
    const float speed = moveSpeed * freezeFactor();
    Vec3 v{cosAngle16(heading) * speed, sinAngle16(heading) * speed, 0};
    moveStep(&v);
}

// Returns false only if pathResult reported a failure since the last call. Without a free line to
// goalPoint it follows waypoints, or heads home while none is held. Within 2·radius of the goal it
// goes idle, and a failing target is replaced by pickTarget's choice if there is one.
bool Creature::headForGoal() {
    const bool result = !pathAnswered;
    pathAnswered = 0;
    if (onAiFrame(8)) steerAroundObstacles(&avoidVector, this, radius + 10.0f, 0, nullptr);
    if (avoidVector.x != 0 && avoidVector.y != 0) {
        const Vec3 aim = vecAdd(position, avoidVector);
        turnToward(0, &aim);
    } else {
        const Vec3 from{position.x, position.y, position.z + kEyeHeight};
        const Vec3 along{goalPoint.x - from.x, goalPoint.y - from.y,
                         (goalPoint.z + kEyeHeight) - from.z};
        if (sweepClear(from, along)) {
            turnToward(0, &goalPoint);
        } else {
            refreshWaypoints(goalPoint, radius, 0);
            turnToward(0, holdsWaypoint(approachPos) ? &approachPos : &home);
        }
    }
    const float speed = moveSpeed * freezeFactor();
    Vec3 v{cosAngle16(heading) * speed, sinAngle16(heading) * speed, 0};
    moveStep(&v);
    if (horizontalDistance(position, goalPoint) < 2.0f * radius) setState(AiIdle);
    if (!checkTarget())
        if (GameObject* hero = pickTarget()) target.set(hero);
    return result;
}

void Creature::pickWanderGoal(int wanderRadius) {
    // A leash that is no reasonable number counts as the largest whole one.
    const int reach = leash < 2147483520.0f && leash > -2147483520.0f ? int(leash) : INT_MAX;
    // 0.707 is about 1/√2, so a square of half-side r around home fits inside a circle of radius
    // min(wanderRadius, leash). At or beyond r from home, the goal is home; r squared is taken in
    // 64 bits.
    const int r = int(float(std::min(wanderRadius, reach)) * 0.707f);
    if (r < 0 || vecDistSq(position, home) >= float(int64_t(r) * int64_t(r))) {
        goalPoint = home;
        return;
    }
    float x = home.x, y = home.y;
    // The masked value lies between 0 and 2r, so each offset stays within ±r; a wanderRadius of
    // 300 gives r 212 and mask 424.
    const uint32_t bits = uint32_t(2 * int64_t(r));
    for (int i = 0; i < 10; ++i) {
        const uint32_t r1 = gameRandom();
        const uint32_t r2 = gameRandom();
        x = home.x + float(int64_t(r1 & bits) - r);
        y = home.y + float(int64_t(r2 & bits) - r);
        const Vec3 at{x, y, position.z};
        // A candidate is kept when its highest floor is within 12 of the creature's height; after
        // ten misses the last one stands.
        if (std::fabs(findHighestFloor(&at, radius) - position.z) < 12.0f) break;
    }
    goalPoint = Vec3{x, y, home.z};
}

// Scans up to 32 headings 2048 apart, one full turn, rotating positive when side's low byte is
// non-zero. A 6·radius probe that beats the best is re-probed from points radius to each side, and
// the heading scores the lowest of the three. The scan stops at a fully clear heading; start is
// returned if nothing scores above 0.
int16_t Creature::findClearHeading(const Vec3* point, int16_t start, int32_t side) {
    const int16_t step = (side & 0xFF) ? 2048 : -2048;
    float best = 0;
    int16_t result = start;
    int16_t a = start;
    const float length = 6.0f * radius;
    for (int i = 0; i < 32; ++i) {
        float score = probeClearance(this, point, a, length);
        if (score > best) {
            // cos(a − 0x4000) is sin a and cos(a − 0x8000) is −cos a, so right sits at radius·(sin
            // a, −cos a) from point and left at the opposite.
            const Vec3 right{point->x + radius * cosAngle16(int16_t(a - 0x4000)),
                             point->y + radius * cosAngle16(int16_t(a - 0x8000)), point->z};
            const Vec3 left{point->x + radius * cosAngle16(int16_t(a + 0x4000)),
                            point->y + radius * cosAngle16(a), point->z};
            score = std::min({score, probeClearance(this, &right, a, length),
                              probeClearance(this, &left, a, length)});
            if (score > best) {
                best = score;
                result = a;
            }
        }
        if (best == 1.0f) break;
        a = int16_t(a + step);
    }
    return result;
}

// Returns 1 with the current waypoint and advances. It returns 0, both outputs at kNoWaypoint,
// while a request is pending (index outside the ring) or on an empty slot; only the empty slot
// asks again. Taking the last slot requests the next path at once.
int Creature::nextWaypoint(float* outX, float* outY, const Vec3* goal, float width,
                           float pathMode) {
    *outX = *outY = float(kNoWaypoint);
    if (waypointIndex < 0 || waypointIndex >= kWaypointCount) return 0;
    const Waypoint w = waypoints[waypointIndex];
    *outX = float(w.x);
    *outY = float(w.y);
    if (w.x == kNoWaypoint && w.y == kNoWaypoint) {
        requestPath(goal, width, pathMode);
        return 0;
    }
    if (++waypointIndex == kWaypointCount) requestPath(goal, width, pathMode);
    return 1;
}

void Creature::requestPath(const Vec3* goal, float width, float pathMode) {
    // Pending from now on; a full ring answers at once (index 0, the path failed), so that
    // the next step asks again instead of waiting for an answer that never comes.
    waypointIndex = kWaypointCount;
    // pathMode 0 searches at least 24 wide; any other pathMode is the width itself and sets the
    // last argument to 1. The answer fills the waypoint ring directly.
    const float searchWidth = pathMode == 0 ? std::max(width, 24.0f) : pathMode;
    queuePathRequest(this, position, *goal, searchWidth, &waypoints[0].x, kWaypointCount,
                     pathMode == 0 ? 0 : 1);
}

// Reading restarts at slot 0. On failure, the emptied slot makes the next nextWaypoint ask again,
// and pathAnswered makes headForGoal return false.
void Creature::pathResult(int ok) {
    waypointIndex = 0;
    if (!ok) {
        waypoints[0] = Waypoint{kNoWaypoint, kNoWaypoint};
        pathAnswered = 1;
    }
}
