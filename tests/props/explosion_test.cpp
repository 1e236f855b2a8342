// The explosion burst: 44 sparks around the point and 640 debris particles along the fall
// of 32 pieces, each born as long ago as its piece took to get there.
#include "effect_fixture.h"

#include "props/explosion.h"
#include "render/emitter_defs.h"

#include <algorithm>
#include <cmath>
#include <set>

using namespace testsupport;

namespace {

class ExplosionTest : public EffectTest {};

TEST_F(ExplosionTest, ABurstIs44SparksAnd640DebrisParticles) {
    const Vec3 at{100, 200, 300};
    particleClock = 1000;
    spawnExplosionBurst(&at);
    EXPECT_EQ(explosionFireballEmitter.liveCount, 44);
    EXPECT_EQ(explosionFlashEmitter.liveCount, 640);
    for (const ParticleRecord& r : liveRecordsOf(explosionFireballEmitter)) {
        // 19.6 out at most, moving outward at 4.12 per 16 ticks, born up to 0.19 s (11
        // ticks) back: the record's point lies at most 2.9 further in.
        const float dx = r.x - at.x, dy = r.y - at.y, dz = r.z - at.z;
        EXPECT_LE(std::sqrt(dx * dx + dy * dy + dz * dz), 19.6f + 1.8f);
        EXPECT_LE(1000 - r.birth, 11);
        const float speed = std::sqrt(float(r.vx * r.vx + r.vy * r.vy + r.vz * r.vz)) / 256.0f;
        EXPECT_NEAR(speed, 4.12f, 0.02f);
    }
    // The debris is born on the odd steps j of 40: j / 40 seconds back.
    std::set<int> ages;
    for (const ParticleRecord& r : liveRecordsOf(explosionFlashEmitter))
        ages.insert(1000 - r.birth);
    EXPECT_EQ(ages.size(), 20u);
    EXPECT_EQ(*ages.begin(), int(std::trunc(1.0f / 40.0f * 60.0f)));
    EXPECT_EQ(*ages.rbegin(), int(std::trunc(39.0f / 40.0f * 60.0f)));
}

TEST_F(ExplosionTest, TwoBurstsDiffer) {
    const Vec3 at{0, 0, 0};
    spawnExplosionBurst(&at);
    const std::vector<ParticleRecord> first = liveRecordsOf(explosionFireballEmitter);
    clearParticles();
    spawnExplosionBurst(&at);
    const std::vector<ParticleRecord> second = liveRecordsOf(explosionFireballEmitter);
    ASSERT_EQ(first.size(), second.size());
    EXPECT_FALSE(std::equal(first.begin(), first.end(), second.begin(),
                            [](const ParticleRecord& a, const ParticleRecord& b) {
                                return a.x == b.x && a.y == b.y && a.z == b.z;
                            }));
}

} // namespace
