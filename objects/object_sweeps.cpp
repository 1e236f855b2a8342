/*
 * Finds the first thing a point meets along a direction, among the world and the ActorGrid
 * objects. The world sweep runs on copies and gives the starting best fraction. Then the path is
 * cut into 240-unit horizontal steps. Each step's bounding rectangle is queried, and every object
 * found is tested as an endless vertical cylinder. The smallest entry fraction wins, and that
 * object is reported.
 */
#include "objects/object_sweeps.h"

#include "objects/game_object.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "world/world_sweeps.h"

#include <algorithm>
#include <cmath>

namespace {

// Grid objects lie within the ActorGrid; the box query reaches 60 units beyond a rectangle.
constexpr double kObjectEdge = 4480.0 + 60.0 + 480.0;

} // namespace

float sweepWorldAndObjects(uint8_t* w, const Vec3* p, Vec3* d, float limit, GameObject* ignore, GameObject** out,
                           int mask) {
    // A limit that is zero, negative or NaN gives -1 at once.
    if (!(limit > 0)) return -1;
    Vec3 pc = *p, dc = *d;
    const float b = sweepWorld(w, &pc, &dc, limit, mask);
    if (out) *out = nullptr;
    const float h = std::sqrt(d->x * d->x + d->y * d->y);
    // A direction with no horizontal length, or an infinite one, ends with -1 even when the world
    // was hit, and *out stays null.
    if (!(h >= 0.01f) || !std::isfinite(h)) return -1;
    const float ux = d->x / h, uy = d->y / h;
    d->x = d->x * 240 / h;
    d->y = d->y * 240 / h;
    const Vec3 step{d->x, d->y, d->z * 240 / h};
    // Objects beyond the world hit can never win, because best starts at that hit.
    float best = b >= 0 ? b : limit;
    GameObject* hit = nullptr;
    // Only steps whose rectangles can reach the object grid are queried.
    double enter, exit;
    if (std::isfinite(p->x) && std::isfinite(p->y) && squareSpan(p->x, p->y, step.x, step.y, kObjectEdge, enter, exit)) {
        // For example, best 1 and h 600 give 1+trunc(2.5) = 3 steps.
        const double steps = 1 + std::trunc(double(best) * h / 240);
        const double first = std::max(0.0, std::floor(enter)), last = std::min(steps - 1, std::ceil(exit));
        GameObject* found[256];
        for (double k = first; k <= last; ++k) {
            const Vec3 c{float(p->x + step.x * k), float(p->y + step.y * k), 0};
            const Vec3 lo{std::min(c.x, c.x + step.x), std::min(c.y, c.y + step.y), -10000};
            const Vec3 hi{std::max(c.x, c.x + step.x), std::max(c.y, c.y + step.y), 10000};
            const int n = queryObjectsInBox(&lo, &hi, found, 256);
            for (int i = 0; i < n; ++i) {
                GameObject* o = found[i];
                if (o == ignore || (o->flags & (NotSolid | NotSwept))) continue;
                const float ox = o->position.x - p->x, oy = o->position.y - p->y;
                // side is the perpendicular distance of the object from the line. a is the
                // distance along the line to where the line enters the circle. For an object at
                // (100,0) with radius 10 and direction (200,0), side is 0, a is 90 and the
                // fraction is 0.45.
                const float side = std::fabs(ox * uy - oy * ux);
                if (!(side <= o->radius)) continue;
                const float a = ox * ux + oy * uy - std::sqrt(o->radius * o->radius - side * side);
                if (a >= 0 && a / h < best) best = a / h, hit = o;
            }
        }
    }
    if (out) *out = hit;
    // -1 only when neither the world nor an object was hit.
    return (b >= 0 || hit) ? best : -1;
}
