/*
 * Runs fixed pools of trail ribbons and lightning bolts, and draws every active trail with at
 * least three points as one textured triangle strip. A trail keeps its points in a ring from tail
 * to head, stamped on the particle clock; ageTrails drops stale tail points, and a trail whose
 * ring empties goes inactive. A bolt owns two held trails. On each draw, shapeBolts releases
 * expired bolts, drifts their node offsets, empties both trails and refills only the one for the
 * frame's parity by midpoint subdivision. References pack a serial with the index, so an owner can
 * tell that a slot was reused.
 */
#include "render/trails.h"

#include "render/view.h"
#include "engine/engine_state.h"
#include "engine/math/gamerandom.h"
#include "play/play_state.h"
#include "render/fx_images.h"
#include "render/image_binding.h"
#include "render/particles.h"
#include "render/render_commands.h"
#include "render/render_hooks.h"
#include "render/renderer.h"

#include <algorithm>
#include <cmath>

TrailRibbon trailRibbons[kTrailCount] = {};
LightningBolt lightningBolts[kBoltCount] = {};

namespace {

// Multiplies each vertex's projected z before it is written as depth.
constexpr float kDepthScale = 16776960.0f;

// Serial of the last bolt made; 0 is skipped so that no live bolt matches BoltRef::None.
uint32_t boltSerialCounter = 0;
// Follows the same rule as the bolt serial: 0 is skipped, so a live trail's reference never equals
// TrailRef::None.
uint32_t trailSerialCounter = 0;

// The node counter shared by the path walks.
int32_t boltNodeCounter = 0;

// The bolts' countdowns come from a small generator of their own, seeded once, so that they
// take nothing from the game's sequence.
uint32_t boltRandSeed = 1;
// A linear congruential step. Bits 16-30 of the new state give 0-32767, and its one caller keeps
// only the low three bits, a countdown of 0-7.
int32_t boltRand() {
    boltRandSeed = boltRandSeed * 214013u + 2531011u;
    return int32_t((boltRandSeed >> 16) & 0x7FFF);
}

// The wander runs in the draw pass: its draws step a seed of its own with the game's
// generator, so the game's sequence does not depend on how many frames were drawn.
uint32_t boltWanderSeed = 0x5EED;

// One step of the generator on the seed, mapped to [-a, a).
float randomSpread(uint32_t& seed, float a) {
    seed = GameRandom::step(seed);
    return (float(GameRandom::value(seed)) / 65536.0f * 2.0f - 1.0f) * a;
}
// Draws from gameSeed, the game's own sequence. makeNode advances it six times per node when a
// bolt is created, while subdivideBolt runs with gameSeed swapped out by shapeBolts.
float randomSpread(float a) { return randomSpread(gameSeed, a); }

// Hands out nodes in order from the shared counter and returns null after the 64th. Each walk must
// reset boltNodeCounter to 0 first so that it meets the same nodes in the same order.
BoltPathNode* nextNode(LightningBolt& bolt) {
    if (boltNodeCounter >= kBoltNodes) return nullptr;
    return &bolt.nodes[boltNodeCounter++];
}

// Each axis gets a random offset within the amplitude, plus a drift of one tenth of the way to a
// second random target, so wanderNode reaches that target in about ten steps. The countdown of 0-7
// sets when the next target is picked.
void makeNode(LightningBolt& bolt, float a) {
    BoltPathNode* node = nextNode(bolt);
    if (!node) return;
    for (float& o : node->offset) o = randomSpread(a);
    for (int i = 0; i < 3; ++i) node->drift[i] = (randomSpread(a) - node->offset[i]) * 0.1f;
    node->countdown = boltRand() & 7;
}

// Takes one node, then for each lower depth a subtree and one more node, halving the amplitude at
// each level. A path uses 2^(depth+1) - 1 nodes: depth 2 gives 1 + (3 + 1) + (1 + 1) = 7, and
// depth 5 uses 63 of the 64.
void buildBoltPath(LightningBolt& bolt, float a, int32_t depth) {
    makeNode(bolt, a);
    for (int32_t k = depth - 1; k >= 0; --k) {
        a *= 0.5f;
        buildBoltPath(bolt, a, k);
        makeNode(bolt, a);
    }
}

void wanderNode(LightningBolt& bolt, float a) {
    BoltPathNode* node = nextNode(bolt);
    if (!node) return;
    const int32_t before = node->countdown;
    for (int i = 0; i < 3; ++i) node->offset[i] += node->drift[i];
    node->countdown = before - 1;
    // A countdown at 0 or below picks a new target and draws a new countdown; otherwise the offset
    // keeps drifting. Example: a countdown of 0 becomes -1 and is then replaced by a value of 0-7.
    if (before <= 0) {
        for (int i = 0; i < 3; ++i)
            node->drift[i] = (randomSpread(boltWanderSeed, a) - node->offset[i]) * 0.1f;
        node->countdown = int32_t((boltWanderSeed >> 21) & 7); // the third draw's seed
    }
}

// Visits the nodes in the order buildBoltPath made them.
void wanderBoltPath(LightningBolt& bolt, float a, int32_t depth) {
    wanderNode(bolt, a);
    // Halving in the same order as buildBoltPath keeps each node's wander within the amplitude it
    // was made with.
    for (int32_t k = depth - 1; k >= 0; --k) {
        a *= 0.5f;
        wanderBoltPath(bolt, a, k);
        wanderNode(bolt, a);
    }
}

// One slot stays free to tell a full ring from an empty one, so the ring keeps at most 127 points,
// and a point added to a full ring is dropped.
void appendPoint(TrailRibbon& trail, const Vec3& p) {
    const uint8_t next = uint8_t((trail.head + 1) % kTrailRingSize);
    if (next == trail.tail) return;
    trail.points[trail.head] = TrailPoint{p.x, p.y, p.z, int16_t(uint16_t(particleClock) + 1u)};
    trail.head = next;
}

// Midpoint displacement. Each call takes the next node, jitters the midpoint by x * jitterScale (x
// halves per level), adds the node's wandered offset, and appends the left half, then the
// midpoint, then the right half, so points run from p0 to p1. The endpoints themselves are never
// appended: depth d gives 2^(d+1) - 1 points, so depth 0's single point is below the three that
// drawing needs.
void subdivideBolt(LightningBolt& bolt, const Vec3& p0, const Vec3& p1, float x, int32_t depth) {
    BoltPathNode* node = nextNode(bolt);
    // Of the three draws, the first goes to z and the third to x.
    const float q1 = randomSpread(1.0f), q2 = randomSpread(1.0f), q3 = randomSpread(1.0f);
    const float j = x * bolt.jitterScale;
    Vec3 mid{(p0.x + p1.x) * 0.5f + q3 * j, (p0.y + p1.y) * 0.5f + q2 * j,
             (p0.z + p1.z) * 0.5f + q1 * j};
    if (node) {
        mid.x += node->offset[0];
        mid.y += node->offset[1];
        mid.z += node->offset[2];
    }
    if (depth > 0) subdivideBolt(bolt, p0, mid, x * 0.5f, depth - 1);
    // Only the trail matching this frame's parity receives points; shapeBolts emptied both, so the
    // other draws nothing this frame.
    TrailRibbon* trail = (frameCounter & 1) ? bolt.oddTrail : bolt.evenTrail;
    if (trail) appendPoint(*trail, mid);
    if (depth > 0) subdivideBolt(bolt, mid, p1, x * 0.5f, depth - 1);
}

// Returns both trails to the pool along with the bolt, and clears the pointers so nothing reaches
// them through this bolt.
void releaseBolt(LightningBolt& bolt) {
    if (bolt.oddTrail) bolt.oddTrail->active = 0;
    if (bolt.evenTrail) bolt.evenTrail->active = 0;
    bolt.oddTrail = bolt.evenTrail = nullptr;
    bolt.active = 0;
}

// Rebuilds the points of the live bolts for this frame; releases the expired ones.
void shapeBolts() {
    for (int32_t i = 0; i < kBoltCount; ++i) {
        LightningBolt& bolt = lightningBolts[i];
        if (!bolt.active) continue;
        // A bolt lives through its expiry tick and is released on the first draw after it.
        if (bolt.expiryTick < gameTick) {
            releaseBolt(bolt);
            continue;
        }
        // Reset for the wander walk; the subdivision below needs its own reset because the wander
        // advances the counter.
        boltNodeCounter = 0;
        // While paused, the nodes hold their offsets, but the shape is still rebuilt so the trail
        // has points.
        if (!gamePausedForEffects()) wanderBoltPath(bolt, bolt.wanderAmplitude, bolt.depth);
        for (TrailRibbon* t : {bolt.oddTrail, bolt.evenTrail})
            if (t) t->head = t->tail = 0;
        // The jitter is the same for every frame of one tick and leaves the game's sequence
        // as it was.
        const uint32_t saved = gameSeed;
        // Example: tick 10 and bolt 2 give the seed 5530 + 2022 = 7552.
        gameSeed = uint32_t(gameTick) * 553u + uint32_t(i) * 1011u;
        boltNodeCounter = 0;
        subdivideBolt(bolt, bolt.from, bolt.to, 1.0f, bolt.depth);
        gameSeed = saved;
    }
}

struct ScreenPoint {
    float x, y, z, w;
    bool onScreen;
};

// Multiplies the point as a row vector by viewProjection, with m[3] as the translation row, then
// divides by w.
ScreenPoint project(const TrailPoint& p) {
    const auto& m = viewProjection.m;
    float v[4];
    for (int c = 0; c < 4; ++c) v[c] = p.x * m[0][c] + p.y * m[1][c] + p.z * m[2][c] + m[3][c];
    ScreenPoint s{v[0] / v[3], v[1] / v[3], v[2] / v[3], v[3], false};
    // Behind the eye the division turns the point around: not drawn.
    s.onScreen = v[3] > 0.0f && std::fabs(s.x) < 1000.0f && std::fabs(s.y) < 1000.0f;
    return s;
}

// The colour gives full as 1.0 (alpha 128 opaque): its vertices say kFlatColourAsGiven, so the
// flat shader draws it as it is rather than doubling it as it does sprites.
void drawTrail(const TrailRibbon& t, float us, float vs) {
    writeVertexData(2, float(t.red) / 255.0f, float(t.green) / 255.0f, float(t.blue) / 255.0f,
                    float(t.alpha) / 128.0f);
    // The tail point only sets the first direction; vertices start with the point after it.
    ScreenPoint previous = project(t.points[t.tail]);
    writeBegin(kPrimTriangleStrip);
    float u = 1.0f;
    // textureRow picks a third of the texture across the ribbon: row 1 covers v from 1/3 to 2/3.
    const float vTop = float(t.textureRow) / 3.0f;
    for (int32_t i = (t.tail + 1) % kTrailRingSize; i != t.head; i = (i + 1) % kTrailRingSize) {
        const ScreenPoint s = project(t.points[i]);
        if (s.onScreen) {
            const float dx = s.x - previous.x, dy = s.y - previous.y;
            const float d2 = dx * dx + dy * dy;
            const float length = d2 < 0.00001f ? 1000000.0f : std::sqrt(d2);
            // The vertex pair sits perpendicular to the on-screen step from the previous point,
            // each vertex width * 40 / w away from it, so farther points make a thinner ribbon
            // (width 2 at w 10 gives 8). A near-zero step makes length so large that both vertices
            // collapse onto the point.
            const float k = float(t.width) * 40.0f / s.w / length;
            writeVertexData(1, u * us, vTop * vs, kFlatColourAsGiven, 1.0f);
            writeVertexData(0, s.x - k * dy, s.y + k * dx, s.z * kDepthScale, 1.0f);
            writeVertexData(1, u * us, (vTop + 1.0f / 3.0f) * vs, kFlatColourAsGiven, 1.0f);
            writeVertexData(0, s.x + k * dy, s.y - k * dx, s.z * kDepthScale, 1.0f);
        }
        // u falls by inverseLifetime per point, skipped points included. previous follows every
        // point, so a point after an off-screen one takes its direction from that point.
        u -= t.inverseLifetime;
        previous = s;
    }
    writeEnd();
}

} // namespace

// Adding the ring size keeps the difference non-negative: tail 120 and head 3 give (3 - 120 + 128)
// % 128 = 11.
int32_t trailPointCount(const TrailRibbon& trail) {
    return (int32_t(trail.head) - int32_t(trail.tail) + kTrailRingSize) % kTrailRingSize;
}

TrailRibbon* createTrail(const Vec3& position, int32_t textureRow, int32_t width,
                         float lifetimeSeconds, int32_t flags, int32_t red, int32_t green,
                         int32_t blue, int32_t alpha) {
    // Takes the first inactive slot in array order.
    for (TrailRibbon& t : trailRibbons) {
        if (t.active) continue;
        t.red = uint8_t(red);
        t.green = uint8_t(green);
        t.blue = uint8_t(blue);
        t.alpha = uint8_t(alpha);
        t.textureRow = uint8_t(std::clamp(textureRow, 0, 2));
        t.flags = uint8_t(flags);
        // The width is kept as a quarter: 40 becomes 10.
        t.width = uint8_t(width >> 2);
        // At least one tick: a shorter lifetime would have no inverse.
        const float ticks = std::trunc(lifetimeSeconds * 60.0f);
        // Example: 0.5 s gives 30 ticks and an inverseLifetime of 1/30. 0.01 s truncates to 0 and
        // is raised to 1. A NaN fails ticks == ticks and also becomes 1.
        t.lifetime = int16_t(std::clamp(ticks == ticks ? ticks : 1.0f, 1.0f, 32767.0f));
        t.inverseLifetime = 1.0f / float(t.lifetime);
        t.active = 1;
        t.tail = t.head = 0;
        if (++trailSerialCounter == 0) ++trailSerialCounter;
        t.serial = trailSerialCounter;
        // The first point keeps the ring non-empty, so the next ageTrails does not free the trail
        // straight away.
        appendPoint(t, position);
        return &t;
    }
    return nullptr;
}

void addTrailPoint(TrailRibbon* trail, const Vec3& position) {
    if (trail) appendPoint(*trail, position);
}

void ageTrails() {
    for (TrailRibbon& t : trailRibbons) {
        if (!t.active || (t.flags & kTrailHeld)) continue;
        // A point stamped c + 1 is dropped once the clock passes c + 1 + lifetime: with lifetime
        // 30, a point added at clock 100 goes when the clock reaches 132.
        while (t.tail != t.head &&
               int32_t(particleClock) - int32_t(t.points[t.tail].stamp) > int32_t(t.lifetime))
            t.tail = uint8_t((t.tail + 1) % kTrailRingSize);
        // An empty ring frees the slot even if an owner still holds a pointer to it; a TrailRef
        // detects the reuse.
        if (t.tail == t.head) t.active = 0;
    }
}

LightningBolt* createLightningBolt(const Vec3& from, const Vec3& to, int32_t width, int32_t depth,
                                   float wanderAmplitude, float jitterScale) {
    LightningBolt* bolt = nullptr;
    for (LightningBolt& b : lightningBolts)
        if (!b.active) {
            bolt = &b;
            break;
        }
    if (!bolt) return nullptr;
    // The bolt is marked active first; each failure path below gives back the slot and any trail
    // already taken.
    bolt->active = 1;
    // Both trails are held, so ageTrails leaves them alone and shapeBolts rebuilds them. They are
    // grey 128 at alpha 94, texture row 0, with a one-second lifetime that sets u's step.
    bolt->oddTrail = createTrail(from, 0, width, 1.0f, kTrailHeld, 128, 128, 128, 94);
    if (!bolt->oddTrail) {
        bolt->active = 0;
        return nullptr;
    }
    bolt->evenTrail = createTrail(from, 0, width, 1.0f, kTrailHeld, 128, 128, 128, 94);
    if (!bolt->evenTrail) {
        releaseBolt(*bolt);
        return nullptr;
    }
    bolt->from = from;
    bolt->to = to;
    bolt->wanderAmplitude = wanderAmplitude;
    bolt->jitterScale = jitterScale;
    // Deeper paths would need more than the 64 nodes.
    bolt->depth = uint8_t(std::clamp(depth, 0, kBoltMaxDepth));
    boltNodeCounter = 0;
    // Consumes the game's sequence: six draws per node, 378 at depth 5.
    buildBoltPath(*bolt, wanderAmplitude, bolt->depth);
    // Unless updateLightningBolt refreshes it, the bolt is released on the first draw after
    // gameTick + 10.
    bolt->expiryTick = gameTick + 10;
    if (++boltSerialCounter == 0) ++boltSerialCounter;
    bolt->serial = boltSerialCounter;
    return bolt;
}

TrailRef trailRefOf(const TrailRibbon* trail) {
    if (!trail) return TrailRef::None;
    // The low 32 bits hold the index and the high 32 the serial; a nonzero serial keeps any live
    // reference distinct from None.
    const uint64_t index = uint64_t(trail - trailRibbons);
    return TrailRef((uint64_t(trail->serial) << 32) | index);
}

TrailRibbon* resolveTrailRef(TrailRef ref) {
    const uint64_t value = uint64_t(ref);
    const uint64_t index = value & 0xFFFFFFFFu;
    // The index check keeps an out-of-range value from reading outside the array.
    if (ref == TrailRef::None || index >= uint64_t(kTrailCount)) return nullptr;
    TrailRibbon& trail = trailRibbons[index];
    // A serial mismatch means the slot was created again for another owner.
    if (!trail.active || trail.serial != uint32_t(value >> 32)) return nullptr;
    return &trail;
}

BoltRef boltRefOf(const LightningBolt* bolt) {
    if (!bolt) return BoltRef::None;
    const uint64_t index = uint64_t(bolt - lightningBolts);
    return BoltRef((uint64_t(bolt->serial) << 32) | index);
}

LightningBolt* resolveBoltRef(BoltRef ref) {
    const uint64_t value = uint64_t(ref);
    const uint64_t index = value & 0xFFFFFFFFu;
    if (ref == BoltRef::None || index >= uint64_t(kBoltCount)) return nullptr;
    LightningBolt& bolt = lightningBolts[index];
    // Expiry is checked here too, because shapeBolts releases an expired bolt only on the next
    // draw.
    if (!bolt.active || bolt.serial != uint32_t(value >> 32) || bolt.expiryTick < gameTick)
        return nullptr;
    return &bolt;
}

void updateLightningBolt(LightningBolt* bolt, const Vec3& from, const Vec3& to, int32_t alpha,
                         int32_t width) {
    if (!bolt || !bolt->active || !bolt->oddTrail || !bolt->evenTrail) return;
    bolt->from = from;
    bolt->to = to;
    for (TrailRibbon* t : {bolt->oddTrail, bolt->evenTrail}) {
        t->alpha = uint8_t(alpha);
        if (width >= 0) t->width = uint8_t(width >> 2); // a width argument, as at creation
    }
    // Each refresh gives a two-tick margin, shorter than the ten ticks given at creation.
    bolt->expiryTick = gameTick + 2;
}

void resetTrailsAndBolts() {
    // Serials and counters are kept, so references made before the reset resolve to null, even
    // after the slots are reused.
    for (TrailRibbon& t : trailRibbons) t.active = 0;
    for (LightningBolt& b : lightningBolts) {
        b.active = 0;
        b.oddTrail = b.evenTrail = nullptr;
    }
}

// Lowers stamps with 16-bit wrapping so that clock minus stamp in ageTrails stays as it was across
// the particle clock's rebase. Held trails are skipped because they are never aged.
void rebaseTrailStamps() {
    for (TrailRibbon& t : trailRibbons) {
        if (!t.active || (t.flags & kTrailHeld)) continue;
        for (int32_t i = t.tail; i != t.head; i = (i + 1) % kTrailRingSize)
            t.points[i].stamp = int16_t(uint16_t(t.points[i].stamp) - 0x8000u);
    }
}

void drawTrailsAndBolts() {
    // Shaping comes first so that the bolts' trails hold this frame's points before the
    // three-point check below.
    shapeBolts();
    bool any = false;
    for (const TrailRibbon& t : trailRibbons) any = any || (t.active && trailPointCount(t) >= 3);
    // When nothing is drawn, no render state is written.
    if (!any) return;
    writeRenderState(kRsBlendEnable, 1);
    writeRenderState(kRsBlendSrc, 0x302);
    writeRenderState(kRsBlendDst, 1);
    writeRenderState(kRsBlendEquation, 0x8006);
    // Ribbons write no depth, so overlapping ribbons do not hide one another.
    writeRenderState(kRsDepthWrite, 0);
    writeVertexShader(flatShader);
    writePixelShader(pixelShaderRecord(normalPixelShader));
    const uint8_t* texture = fxImage(FxImage::Trail);
    bindImageToStage(0, texture);
    float us, vs;
    // One texture and one UV scale serve every strip.
    imageUvScale(texture, us, vs);
    for (const TrailRibbon& t : trailRibbons)
        if (t.active && trailPointCount(t) >= 3) drawTrail(t, us, vs);
}
