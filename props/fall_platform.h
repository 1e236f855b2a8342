#pragma once
// A floor platform on a world part that falls away when something solid stands on it or when
// it is signalled, and comes back up spinning into place. In a maze, stepping onto a platform
// picks a random route to the goal platform and every neighbour that does not lead on along
// it falls at once.
#include "props/world_part.h"

#include <cstdint>

class FallPlatform : public WorldPart {
  public:
    enum State : int32_t { Resting = 0, Shaking = 1, Falling = 2, Down = 3, Rising = 4 };

    FallPlatform(const Vec3* position, ObjectParams params, int maze);
    const char* className() const override { return "FallPlatform"; }
    void trigger(int on) override;
    void update() override;
    int saveState(void* record) override;
    int restoreState(const void* record, size_t size) override;

    // The route search from this platform at a step number: a randomised depth-first search
    // over resting neighbours within 156 units; every platform on the route found gets the
    // current gameTick as its route tick. Non-zero when the goal was reached. The search keeps
    // its own stack, so a route may be as long as there are platforms.
    int markPathToGoal(int16_t depth);

    int32_t state = Resting;
    int32_t counter = 0;
    float fallSpeed = 0;
    float drop = 0;            // how far the part has fallen
    int32_t lastVisitTick = 0; // gameTick of the last search visit
    int32_t routeTick = 0;     // gameTick at which it was last found on a route
    int8_t goal = 0;
    int8_t maze = 0;
    int16_t routeDepth = 0;    // its step number on the last search that visited it
    int16_t headStart = 0;     // frames taken off the shaking by a signal
};
