/*
 * Runs one frame of a caller-owned array of five lightning arcs around a source point. Living
 * objects on the requested side within reach are gathered and weighted by nearness, then dealt
 * onto the arcs. Each arc then either follows what it holds, damaging it on a fixed tick period,
 * or makes a free strike along a random ray when its bolt has lapsed or a random roll fires. Bolt
 * references, struck links and free ends persist in the array between calls, so the same array
 * must be passed every frame.
 */
#include "creatures/lightning_arcs.h"

#include "creatures/creature.h"
#include "engine/math/gamerandom.h"
#include "objects/hit.h"
#include "objects/object_flags.h"
#include "objects/object_grid.h"
#include "play/play_state.h"
#include "render/emitter_defs.h"
#include "render/particles.h"
#include "objects/object_sweeps.h"
#include "world/world_block.h"

#include <cmath>
#include <cstring>

namespace {

// queryObjectsInBox is capped at this count, and the candidate array has the same size, so count
// can never overrun it.
constexpr int kCandidateLimit = 64;
// Compared against gameRandom() directly, so each arc repicks on roughly 5000 of every 65536
// frames, about one frame in thirteen.
constexpr uint32_t kRepickChance = 5000;  // of 65536, per arc and frame
constexpr int kHitPeriod = 12;            // ticks
constexpr float kFreeStrikeReach = 120.0f;
constexpr int kNoArmourCheck = 100000;
constexpr uint32_t kArcHitFlags = 0x300C0;
constexpr uint32_t kWispArcHitFlags = 0x4300C0;
constexpr int kBrightTicks = 3;           // after a free strike the arc flashes this long

float distanceBetween(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// A null object reads as not a wisp; the class name decides which hit flags the arcs use.
bool isWisp(const GameObject* o) { return o && std::strcmp(o->className(), "Wisp") == 0; }

struct Candidate {
    GameObject* object;
    float weight;
};

// A free strike: a random ray from the source to the first surface or object within reach.
void repick(LightningArc& arc, GameObject* self, GameObject* exclude, const Vec3& source) {
    // Letting go first means a free-striking arc holds nothing; clearing the bolt means any early
    // return leaves the arc boltless, so the next frame's resolveBoltRef yields null and it
    // repicks again.
    releaseLightningArc(&arc);
    arc.bolt = BoltRef::None;
    Vec3 s;
    randomInUnitSphere(s);
    const float length = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
    // A zero-length sample cannot be normalised, and without a world there is nothing to sweep;
    // the arc stays empty this frame.
    if (length <= 0 || !currentWorld) return;
    const Vec3 direction{s.x / length, s.y / length, s.z / length};
    Vec3 along = direction;
    GameObject* hit = nullptr;
    const float v = sweepWorldAndObjects(currentWorld, &source, &along, kFreeStrikeReach, self, &hit, 3);
    // A negative sweep result abandons the strike, as does hitting the excluded object, so a
    // caster is never struck by its own arcs.
    if (v < 0 || (hit && hit == exclude)) return;
    // Stamping the tick makes the new bolt draw at full brightness for kBrightTicks frames.
    arc.attachTick = gameTick;
    // direction is unit length, so the end lies v units from the source along the ray.
    arc.freeEnd = Vec3{source.x + v * direction.x, source.y + v * direction.y, source.z + v * direction.z};
    arc.bolt = boltRefOf(createLightningBolt(source, arc.freeEnd, 260, 4, 15.9f, 8.5f));
}

} // namespace

void initLightningArc(LightningArc* arc) { arc->struckLink.clear(); }

void releaseLightningArc(LightningArc* arc) { arc->struckLink.clear(); }

void updateLightningArcs(LightningArc arcs[kLightningArcCount], GameObject* self, GameObject* exclude,
                         const Vec3* sourcePoint, float intensity, int targetHeroes, int damage) {
    const Vec3 source = *sourcePoint;

    // Candidates within reach, weighted by nearness (5 at the centre, 1 at the edge).
    const Vec3 lo{source.x - kLightningArcReach, source.y - kLightningArcReach, source.z - kLightningArcReach};
    const Vec3 hi{source.x + kLightningArcReach, source.y + kLightningArcReach, source.z + kLightningArcReach};
    GameObject* found[kCandidateLimit];
    const int n = queryObjectsInBox(&lo, &hi, found, kCandidateLimit);
    Candidate candidates[kCandidateLimit];
    int count = 0;
    float sum = 0;
    // The loop also stops at the first null entry, whatever n says.
    for (int i = 0; i < n && found[i]; ++i) {
        GameObject* o = found[i];
        if ((o->flags & NotAlive) || o == self || o == exclude) continue;
        // With targetHeroes nonzero only heroes pass; with zero only non-heroes pass.
        if (bool(o->flags & IsHero) != bool(targetHeroes)) continue;
        const float d = distanceBetween(o->position, source);
        if (d > kLightningArcReach) continue;
        // Weight falls linearly with distance: 5 at d = 0, 3 at d = 78, 1 at d = 156 (the full
        // reach).
        candidates[count++] = {o, 5.0f - 4.0f * d / kLightningArcReach};
        sum += candidates[count - 1].weight;
    }

    // Dealing: each candidate takes its share of the five arcs in list order; extra units
    // keep landing on the last arc, and arcs past the last dealt keep their attachment.
    int j = 0;
    for (int c = 0; c < count; ++c) {
        // Example: weights 5 and 1 give sum 6, so shares are trunc(25/6) = 4 and trunc(5/6) = 0
        // raised to 1; the first takes arcs 0 to 3 and the second arc 4. With no candidates sum is
        // 0 but the loop never runs, so there is no division by zero.
        int share = int(std::trunc(candidates[c].weight * 5.0f / sum));
        if (share < 1) share = 1;
        for (int unit = 0; unit < share; ++unit, ++j) {
            LightningArc& arc = arcs[j < kLightningArcCount - 1 ? j : kLightningArcCount - 1];
            releaseLightningArc(&arc);
            arc.struckLink.set(candidates[c].object);
        }
    }

    for (int i = 0; i < kLightningArcCount; ++i) {
        LightningArc& arc = arcs[i];
        LightningBolt* bolt = resolveBoltRef(arc.bolt);
        // A repick drops any target dealt to this arc this frame, so that target loses the arc
        // until a later deal.
        if (!bolt || gameRandom() < kRepickChance) {
            repick(arc, self, exclude, source);
            continue;
        }
        GameObject* held = arc.struckLink.get();
        Vec3 end = arc.freeEnd;
        if (held) {
            // The arc ends halfway up the held object.
            end = Vec3{held->position.x, held->position.y, held->position.z + held->height * 0.5f};
            // Only a live non-hero creature is marked shocked, and only when the arcs are not
            // aimed at heroes.
            if (!targetHeroes && (held->flags & (IsCreature | NotAlive | IsHero)) == IsCreature)
                if (Creature* c = dynamic_cast<Creature*>(held)) c->shockTime = 1.0f;
            // Every arc tests the same gameTick, so a target holding four arcs takes four hits on
            // the same tick.
            if (gameTick % kHitPeriod == 0)
                resolveHit(held, self, damage, damage, kNoArmourCheck, 0, 0,
                           isWisp(self) ? kWispArcHitFlags : kArcHitFlags);
        }
        // A held target that has moved out of reach loses its bolt; the boltless arc repicks next
        // frame.
        if (distanceBetween(end, source) > kLightningArcReach) {
            releaseLightningArc(&arc);
            arc.bolt = BoltRef::None;
            bolt = nullptr;
        }
        if (bolt) {
            // Example: intensity 0.5 gives 127 during the flash and 47 afterwards.
            const float level = gameTick - arc.attachTick < kBrightTicks ? 255.0f : 94.0f;
            updateLightningBolt(bolt, source, end, int32_t(std::trunc(level * intensity)), -1);
        }
        Vec3 s;
        randomInUnitSphere(s);
        // A spark is emitted at the arc's end every frame, even when the bolt was just dropped.
        emitParticle(&lightningArcEmitter, end, Vec3{21.6f * s.x, 21.6f * s.y, 21.6f * s.z + 1.633f}, 0.0f);
    }
}
