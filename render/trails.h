#pragma once
// Trails and lightning bolts. A trail is a ribbon through a ring of recent points that age
// off its tail on the particle clock (unless its owner holds it); a bolt is a jagged line
// between two points, drawn as one of its two held trails whose points are rebuilt every
// frame by random midpoint displacement, and dies a few ticks after its owner stops
// updating it. Both are drawn at the start of the particle draw, one strip per trail.
#include "engine/math/vector.h"

#include <cstdint>

inline constexpr int32_t kTrailCount = 64;
inline constexpr int32_t kTrailRingSize = 128;
inline constexpr int32_t kBoltCount = 20;
inline constexpr int32_t kBoltNodes = 64;
// A path of depth d takes 2^(d+1) - 1 nodes: 5 is the deepest that fits.
inline constexpr int32_t kBoltMaxDepth = 5;

struct TrailPoint {
    float x, y, z;
    int16_t stamp; // particle clock + 1 when added
};

struct TrailRibbon {
    TrailPoint points[kTrailRingSize];
    float inverseLifetime;
    uint8_t tail;       // oldest point
    uint8_t head;       // where the next point goes; empty when head == tail
    uint8_t textureRow; // 0-2: the third of the trail texture across the ribbon
    uint8_t flags;      // bit 0: held (not aged)
    int16_t lifetime;   // ticks
    uint8_t red, green, blue, alpha; // alpha 128 is opaque
    uint8_t active;
    uint8_t width;      // width argument / 4
    uint32_t serial;    // creation serial: never 0, new for every createTrail
};

inline constexpr uint8_t kTrailHeld = 1;

struct BoltPathNode {
    float offset[3];
    float drift[3];
    int32_t countdown;
};

struct LightningBolt {
    BoltPathNode nodes[kBoltNodes];
    Vec3 from;
    Vec3 to;
    float wanderAmplitude;
    float jitterScale;
    TrailRibbon* oddTrail;  // drawn on odd frames
    TrailRibbon* evenTrail; // drawn on even frames
    int32_t expiryTick;     // a gameTick
    uint32_t serial;        // creation serial: never 0, new for every createLightningBolt
    uint8_t active;
    uint8_t depth;
};

// A checked reference to a bolt for owners that keep one across frames: the bolt's index and
// its creation serial. A bolt lives only while refreshed, and its record may go to another
// owner once it has expired; the reference then resolves to none instead of to that bolt.
// None is 0.
enum class BoltRef : uint64_t { None = 0 };
// The same for a trail held by an owner across frames: a trail whose points all aged out goes
// inactive and may be created again for another owner; the reference then resolves to none.
enum class TrailRef : uint64_t { None = 0 };

extern TrailRibbon trailRibbons[kTrailCount];
extern LightningBolt lightningBolts[kBoltCount];

// A trail starting at the position, or null when all 64 are in use. The lifetime is at least
// one tick.
TrailRibbon* createTrail(const Vec3& position, int32_t textureRow, int32_t width,
                         float lifetimeSeconds, int32_t flags, int32_t red, int32_t green,
                         int32_t blue, int32_t alpha);
// Appends a point; nothing for a null trail or a full ring.
void addTrailPoint(TrailRibbon* trail, const Vec3& position);
// Called by updateParticles unless particles are suspended: drops points older than the
// lifetime from the tails; a trail without points goes inactive.
void ageTrails();
// Null when all 20 bolts, or two trails, are taken. The depth is kept within 0-5.
LightningBolt* createLightningBolt(const Vec3& from, const Vec3& to, int32_t width, int32_t depth,
                                   float wanderAmplitude, float jitterScale);
// Moves the endpoints, sets both trails' alpha (and width when width >= 0, a width argument
// as createLightningBolt takes: the trails keep a quarter of it) and keeps the bolt
// alive until gameTick + 2. Nothing for a null, inactive or trail-less bolt.
void updateLightningBolt(LightningBolt* bolt, const Vec3& from, const Vec3& to, int32_t alpha,
                         int32_t width);
void resetTrailsAndBolts();

// The reference of a bolt (None for null).
BoltRef boltRefOf(const LightningBolt* bolt);
// The bolt the reference was made for while it is still that bolt and alive (active, not past
// its expiry tick); null otherwise.
LightningBolt* resolveBoltRef(BoltRef ref);
// The reference of a trail (None for null), and the trail it was made for while that trail
// is still active and was not created again since; null otherwise.
TrailRef trailRefOf(const TrailRibbon* trail);
TrailRibbon* resolveTrailRef(TrailRef ref);
// The particle clock's rebase: every active, not held trail's stamps lowered by 0x8000.
void rebaseTrailStamps();
// Called by renderParticles unless particles are suspended.
void drawTrailsAndBolts();

// Points in a trail's ring.
int32_t trailPointCount(const TrailRibbon& trail);
