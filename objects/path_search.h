#pragma once
// Path searches over the world's 24-unit navigation grid. Creatures queue requests; once per
// frame every waiting request is answered by a cost-ordered flood (straight steps cost 2,
// turns 3) that writes waypoints into the requester's array and calls its pathResult.
#include "engine/math/vector.h"
#include "objects/membership.h"

#include <cstdint>

class GameObject;

inline constexpr int kPathRingSize = 128;
inline constexpr int16_t kPathEnd = -32768; // the pair (-32768, -32768) ends a path

struct PathRequest {
    uint8_t* world = nullptr;
    Vec3 start{0, 0, 0};
    Vec3 goal{0, 0, 0};
    float radius = 0;
    int16_t* waypoints = nullptr; // pairs {x, y}
    int32_t capacity = 0;         // pairs
    ObjectRef requester;
    int32_t mode = 0; // 0 reach the radius, 1 see the goal from within the radius
};

// Queues a request on currentWorld. A full ring (127 waiting) answers pathResult(0) at once
// and gives false.
bool queuePathRequest(GameObject* requester, const Vec3& start, const Vec3& goal, float radius,
                      int16_t* waypoints, int32_t capacity, int32_t mode);
// Answers every waiting request in queue order.
void runPathSearches();
// Empties the ring and forgets the previous search (level change).
void resetPathSearches();
// Requests waiting now.
int32_t pendingPathRequests();
