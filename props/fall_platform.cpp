// Falling platforms and the platform maze.
#include "props/fall_platform.h"

#include "engine/math/gamerandom.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "objects/object_tasks.h"
#include "play/play_state.h"
#include "world/collision_queries.h"

#include "kot/system/bytes.h"

#include <cmath>
#include <cstdio>
#include <typeinfo>
#include <vector>

namespace {

constexpr float kNeighbourReach = 156.0f;
constexpr float kNeighbourDepth = 60.0f;
constexpr int kPresenceCapacity = 64;  // 63 objects and the end
constexpr int kNeighbourCapacity = 32; // around a stepped-on platform
constexpr int kSearchCapacity = 16;    // around each platform the route search visits

FallPlatform* asPlatform(GameObject* o) {
    // Exactly this class: a subclass would be another kind of floor.
    return o && typeid(*o) == typeid(FallPlatform) ? static_cast<FallPlatform*>(o) : nullptr;
}

int neighbours(const FallPlatform& p, GameObject** out, int capacity) {
    const Vec3 lo{p.position.x - kNeighbourReach, p.position.y - kNeighbourReach,
                  p.position.z - kNeighbourDepth};
    const Vec3 hi{p.position.x + kNeighbourReach, p.position.y + kNeighbourReach,
                  p.position.z + kNeighbourDepth};
    return queryObjectsInBox(&lo, &hi, out, capacity);
}

// One platform of the route search in progress, with the objects found around it.
struct SearchStep {
    FallPlatform* platform;
    GameObject* around[kSearchCapacity];
    int count;
};

// Marks the visit; the goal ends the search at once, any other platform becomes a step.
bool visit(FallPlatform* p, int16_t depth, std::vector<SearchStep>& steps) {
    p->lastVisitTick = gameTick;
    p->routeDepth = depth;
    if (p->goal) {
        p->routeTick = gameTick;
        return true;
    }
    SearchStep& step = steps.emplace_back();
    step.platform = p;
    step.count = neighbours(*p, step.around, kSearchCapacity);
    return false;
}

} // namespace

FallPlatform::FallPlatform(const Vec3* at, ObjectParams list, int mazeFlag)
    : WorldPart(at, nullptr, list) {
    maze = int8_t(mazeFlag);
    scheduleEvery15th(this);
    goal = getIntParam("goal") ? 1 : 0;
}

void FallPlatform::trigger(int) {
    if (state != Resting) return; // taken only at rest
    scheduleEveryFrame(this);
    state = Shaking;
    headStart = int16_t(16 + (gameRandom() & 7));
}

int FallPlatform::markPathToGoal(int16_t depth) {
    std::vector<SearchStep> steps;
    if (visit(this, depth, steps)) return 1;
    bool reached = false; // what the step just left gave back
    while (!steps.empty()) {
        SearchStep& step = steps.back();
        if (reached) {
            step.platform->routeTick = gameTick;
            steps.pop_back();
            continue;
        }
        // The candidates are gathered afresh each time: a failed branch marked its platforms
        // visited, so they drop out.
        FallPlatform* candidates[kSearchCapacity];
        int n = 0;
        for (int i = 0; i < step.count; ++i) {
            FallPlatform* c = asPlatform(step.around[i]);
            if (c && c != step.platform && c->lastVisitTick != gameTick && c->state == Resting)
                candidates[n++] = c;
        }
        if (n == 0) {
            steps.pop_back();
            continue; // this branch failed
        }
        FallPlatform* next = candidates[gameRandom() % uint32_t(n)];
        const int16_t nextDepth = int16_t(step.platform->routeDepth + 1);
        reached = visit(next, nextDepth, steps);
    }
    return reached ? 1 : 0;
}

void FallPlatform::update() {
    switch (state) {
    case Resting: {
        Vec3 lo, hi;
        getWorldPartBounds(partIndex, &lo, &hi);
        const Vec3 boxLo{lo.x, lo.y, hi.z - 12.0f}, boxHi{hi.x, hi.y, hi.z + 6.0f};
        GameObject* found[kPresenceCapacity];
        const int n = queryObjectsInBox(&boxLo, &boxHi, found, kPresenceCapacity);
        bool solid = false;
        for (int i = 0; i < n && !solid; ++i) solid = !(found[i]->flags & NotSolid);
        if (!solid) return;
        if (maze) {
            markPathToGoal(0);
            GameObject* around[kNeighbourCapacity];
            const int m = neighbours(*this, around, kNeighbourCapacity);
            int32_t g = 0;
            for (int i = 0; i < m; ++i) {
                const FallPlatform* p = asPlatform(around[i]);
                if (p && p != this && p->routeTick == gameTick && p->routeDepth > g) g = p->routeDepth;
            }
            // Of the platforms around only those leading farthest along the new route stay.
            for (int i = 0; i < m; ++i) {
                FallPlatform* p = asPlatform(around[i]);
                if (p && p != this && (p->routeTick != gameTick || p->routeDepth < g)) p->trigger(1);
            }
        }
        scheduleEveryFrame(this);
        state = Shaking;
        break;
    }
    case Shaking: {
        const int32_t n = ++counter;
        if ((n >= 4 && n <= 6) || (n >= 15 && n <= 17)) markWorldPartUnlit(partIndex);
        if (n > (maze ? 49 : 34) - headStart) {
            state = Falling;
            counter = 0;
            char name[40];
            std::snprintf(name, sizeof name, "game_platform_fall%d.anm", int(1 + gameRandom() % 3));
            playPropCue(this, name);
        }
        break;
    }
    case Falling: {
        fallSpeed += 9.0f;
        drop += fallSpeed / 60.0f;
        const Vec3 offset{0.0f, 0.0f, -drop};
        placeWorldPart(partIndex, &offset, 0);
        setWorldPartHeight(partIndex, std::trunc(float(savedFloorHeight) - drop));
        if (drop > 720.0f) {
            state = Down;
            counter = 0;
            scheduleEvery60th();
        }
        break;
    }
    case Down: {
        const int32_t n = counter++;
        if (n > 3) { // the fifth slow update
            state = Rising;
            scheduleEveryFrame(this);
            counter = -int32_t(gameRandom() & 31);
        }
        break;
    }
    case Rising: {
        const int32_t c = ++counter;
        if (c < 0) return; // a random wait of up to 31 frames
        float t = float(60 - c) / 60.0f;
        if (t < 0) {
            setWorldPartHeight(partIndex, savedFloorHeight);
            scheduleEvery15th(this);
            counter = 0;
            fallSpeed = drop = 0.0f;
            state = Resting;
            t = 0;
        }
        const float z = -360.0f * t * t;
        const Vec3 offset{0.0f, 0.0f, z};
        placeWorldPart(partIndex, &offset, truncToInt16(double(z) * 153.0));
        break;
    }
    default:
        break;
    }
}

int FallPlatform::saveState(void* record) {
    KOT::storeU32LE(static_cast<uint8_t*>(record), uint32_t(int32_t(maze)));
    return 4;
}

int FallPlatform::restoreState(const void* record, size_t size) {
    if (size < 4) return 0;
    maze = int8_t(static_cast<const uint8_t*>(record)[0]); // a reloaded platform is at rest
    return 4;
}
