// The effect spawner: each type's recipe read back from the particle store (counts per look,
// where the particles start), its sound and fires, the looks built once with their values,
// and bursts that differ call to call.
#include "effect_fixture.h"

#include "engine/lumps/lump_manager.h"
#include "props/effect_objects.h"
#include "props/effect_spawner.h"
#include "render/particles.h"

#include <algorithm>
#include <cmath>
#include <map>

using namespace testsupport;

namespace {

// kAllLooks holds every SpawnerLook, in the same order as the rows of
// TheFirstCallBuildsEveryLookOnceWithItsValues, so that row i is checked against kAllLooks[i].
constexpr SpawnerLook kAllLooks[kSpawnerLooks] = {
    SpawnerLook::Blood,     SpawnerLook::BloodLasting, SpawnerLook::Ichor,    SpawnerLook::Dust,
    SpawnerLook::Green,     SpawnerLook::Blue,         SpawnerLook::Clods,    SpawnerLook::StoneDust,
    SpawnerLook::IceMist,   SpawnerLook::IceShard,     SpawnerLook::Smoke,    SpawnerLook::SmokeDark,
    SpawnerLook::Flash};

// Where a look's particles of one burst may start, as offsets from the burst point.
struct Spread {
    SpawnerLook look;
    // The exact number of live particles the look must hold after one burst.
    int count;
    // Inclusive per-axis bounds (x, y, z) on a record's position minus the burst point, both
    // truncated to int; a Blood record at x 95 from a point at 100 gives -5, inside [-6, 5].
    int lo[3], hi[3];
};

class EffectSpawnerTest : public EffectTest {
protected:
    // Every test starts from a loaded world with a floor spanning -1000 to 1000 at height 0 and
    // the fx.lmp lump present; the ASSERT stops SetUp if the world fails to load.
    void SetUp() override {
        EffectTest::SetUp();
        requireLump("fx.lmp");
        floor(-1000, -1000, 1000, 1000, 0);
        ASSERT_TRUE(loadWorld());
    }
    // Looks with no live particles are left out, so the result compares equal to a map built only
    // from a case's spreads; a case with no spreads expects an empty map.
    std::map<SpawnerLook, int> liveCounts() {
        std::map<SpawnerLook, int> out;
        for (SpawnerLook l : kAllLooks)
            if (spawnerLook(l).liveCount) out[l] = spawnerLook(l).liveCount;
        return out;
    }
};

// The components are whole numbers, so int(kPoint.x) gives exact offsets in the bounds check.
const Vec3 kPoint{100, 200, 300};

TEST_F(EffectSpawnerTest, EachTypeEmitsItsRecipe) {
    using L = SpawnerLook;
    struct Case {
        int type;
        std::vector<Spread> spreads;
        // A non-negative value must match the count exactly; -1 switches to the range check plus a
        // per-fire position check.
        int fires; // -1: 3 or 4
        // The expected playedCount for "dism_blood_goosh" after the one spawn.
        int gooshes;
    } cases[] = {
        {-1, {}, 0, 0},
        {EffectBlood, {{L::Blood, 300, {-6, -6, -6}, {5, 5, 5}}}, 0, 1},
        {EffectBloodLasting, {{L::BloodLasting, 300, {-6, -6, -6}, {5, 5, 5}}}, 0, 1},
        {EffectDust, {{L::Dust, 150, {-18, -18, -24}, {16, 16, 22}}}, 0, 0},
        {EffectGreenSplash, {{L::Green, 150, {-6, -6, 12}, {5, 5, 23}}}, 0, 0},
        {EffectBlueSplash, {{L::Blue, 150, {-18, -18, 0}, {16, 16, 34}}}, 0, 0},
        {EffectFlames, {}, -1, 0},
        {EffectGreenSplashFast, {{L::Green, 150, {-6, -6, 12}, {5, 5, 23}}}, 0, 0},
        {EffectDirtClods, {{L::Clods, 3, {-16, -16, -12}, {16, 16, 12}}}, 0, 0},
        {EffectStoneDust, {{L::StoneDust, 300, {-24, -24, -30}, {22, 22, 28}}}, 0, 0},
        {EffectIchor, {{L::Ichor, 300, {-6, -6, -6}, {5, 5, 5}}}, 0, 1},
        {EffectIceBurst,
         {{L::IceMist, 25, {-17, -17, -17}, {15, 15, 15}}, {L::IceShard, 80, {-18, -18, 0}, {16, 16, 34}}},
         0, 0},
        {EffectSmokeBurstFlash,
         {{L::Smoke, 15, {-17, -17, -17}, {15, 15, 15}},
          {L::SmokeDark, 20, {-18, -18, 0}, {16, 16, 34}},
          {L::Flash, 5, {-11, -11, 7}, {10, 10, 28}}},
         0, 0},
        {EffectSmokeBurst,
         {{L::Smoke, 15, {-17, -17, -17}, {15, 15, 15}}, {L::SmokeDark, 20, {-18, -18, 0}, {16, 16, 34}}},
         0, 0},
        {13, {}, 0, 0},
    };
    // Types -1 and 13 lie outside the named types, and both must emit no particles, no fires and
    // no cue.
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "type " << k.type);
        // Particles and effects are cleared first so that the counts come only from this case's
        // call; destroyAllObjects at the end removes its fires before the next case counts them.
        clearParticles();
        endAllEffects();
        spawnEffect(k.type, &kPoint);
        std::map<SpawnerLook, int> expected;
        for (const Spread& s : k.spreads) expected[s.look] = s.count;
        EXPECT_EQ(liveCounts(), expected);
        for (const Spread& s : k.spreads) {
            for (const ParticleRecord& r : liveRecordsOf(spawnerLook(s.look))) {
                // Record coordinates are ints, so the offsets are whole units measured from the
                // burst point.
                const int at[3] = {r.x - int(kPoint.x), r.y - int(kPoint.y), r.z - int(kPoint.z)};
                for (int a = 0; a < 3; ++a) {
                    EXPECT_GE(at[a], s.lo[a]) << "look " << int(s.look) << " axis " << a;
                    EXPECT_LE(at[a], s.hi[a]) << "look " << int(s.look) << " axis " << a;
                }
            }
        }
        const int fires = int(objectsOf<Fire>().size());
        // For Flames, each of the 3 or 4 fires must lie within -6..+5 of the point in x and
        // -18..+17 in z; y is not checked.
        if (k.fires < 0) {
            EXPECT_GE(fires, 3);
            EXPECT_LE(fires, 4);
            for (Fire* f : objectsOf<Fire>()) {
                EXPECT_GE(f->position.x, kPoint.x - 6);
                EXPECT_LE(f->position.x, kPoint.x + 5);
                EXPECT_GE(f->position.z, kPoint.z - 18);
                EXPECT_LE(f->position.z, kPoint.z + 17);
            }
        } else {
            EXPECT_EQ(fires, k.fires);
        }
        EXPECT_EQ(playedCount("dism_blood_goosh"), k.gooshes);
        // Every cue of the burst plays with no attached object at the burst's x and z.
        for (const Played& p : played()) {
            EXPECT_EQ(p.object, nullptr);
            EXPECT_EQ(p.at.x, kPoint.x) << "the cue plays at the burst point";
            EXPECT_EQ(p.at.z, kPoint.z);
        }
        destroyAllObjects();
    }
}

TEST_F(EffectSpawnerTest, TheFirstCallBuildsEveryLookOnceWithItsValues) {
    // The first spawn call builds every look even though type 13 emits nothing, so spawnerLook
    // values can be read from here on.
    spawnEffect(13, &kPoint); // builds, emits nothing
    // One row of initEmitterDef arguments per look: start and end colours as four channels each,
    // start and end size, gravity, then life, mode and group.
    struct Row {
        int32_t start[4], end[4];
        float startSize, endSize, gravity;
        int32_t life, mode, group;
    } rows[kSpawnerLooks] = {
        {{48, 6, 9, 204}, {30, 6, 6, 0}, 4.5f, 1.2f, -2.65f, 1, 0, 6},
        {{48, 6, 9, 204}, {30, 6, 6, 0}, 4.5f, 1.2f, -2.65f, 3, 0, 6},
        {{100, 90, 15, 204}, {80, 70, 5, 0}, 4.5f, 1.2f, -2.65f, 1, 0, 6},
        {{92, 89, 64, 34}, {92, 85, 64, 0}, 20.68f, 9.55f, -5.03f, 2, 0, 2},
        {{39, 108, 40, 53}, {40, 87, 19, 0}, 3.98f, 16.48f, -5.49f, 3, 0, 2},
        {{39, 40, 108, 53}, {160, 160, 220, 0}, 3.98f, 16.48f, -5.49f, 3, 0, 2},
        {{22, 21, 6, 235}, {20, 19, 6, 0}, 42.928444f, 56.332664f, -1.20938f, 2, 0, 4},
        {{108, 115, 130, 34}, {108, 115, 130, 0}, 20.68f, 9.55f, -5.03f, 2, 0, 2},
        {{100, 210, 238, 90}, {4, 63, 105, 0}, 20.68f, 30.55f, 2.03f, 2, 0, 2},
        {{100, 210, 238, 90}, {4, 63, 105, 0}, 5.62f, 5.75f, -5.0f, 3, 1, 4},
        {{23, 23, 23, 90}, {4, 13, 8, 0}, 20.68f, 30.55f, 2.03f, 2, 0, 2},
        {{10, 10, 10, 90}, {10, 10, 10, 0}, 5.62f, 5.75f, -5.0f, 1, 0, 4},
        {{255, 255, 255, 255}, {0, 0, 0, 0}, 26.0f, 10.0f, -15.0f, 2, 1, 0},
    };
    // The reference defs go through the same initEmitterDef as the built looks, so the derived
    // fields (sizeRate, colourRate) are compared without recomputing them here.
    static EmitterDef reference[kSpawnerLooks];
    for (int i = 0; i < kSpawnerLooks; ++i) {
        SCOPED_TRACE(testing::Message() << "look " << i);
        const Row& r = rows[i];
        initEmitterDef(&reference[i], r.start[0], r.start[1], r.start[2], r.start[3], r.end[0],
                       r.end[1], r.end[2], r.end[3], r.startSize, r.endSize, r.gravity, r.life,
                       r.mode, r.group, nullptr);
        // kAllLooks[i] is the look described by rows[i].
        const EmitterDef& built = spawnerLook(kAllLooks[i]);
        EXPECT_EQ(built.pageList, reference[i].pageList);
        EXPECT_EQ(built.callback, nullptr);
        EXPECT_EQ(built.gravity, reference[i].gravity);
        EXPECT_EQ(built.sizeRate, reference[i].sizeRate);
        EXPECT_EQ(built.startSize, reference[i].startSize);
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(built.startColour[c], reference[i].startColour[c]);
            EXPECT_EQ(built.colourRate[c], reference[i].colourRate[c]);
        }
        EXPECT_NE(built.handle, reference[i].handle) << "a record of its own";
    }
    // Built once: a later call leaves a look's slot and live particles alone.
    spawnEffect(EffectBlood, &kPoint);
    const EmitterDef& blood = spawnerLook(SpawnerLook::Blood);
    const int32_t slot = blood.slot;
    ASSERT_GE(slot, 1);
    spawnEffect(13, &kPoint);
    spawnEffect(EffectDust, &kPoint);
    EXPECT_EQ(blood.liveCount, 300);
    EXPECT_EQ(blood.slot, slot);
}

TEST_F(EffectSpawnerTest, TwoBloodBurstsAtOnePointDiffer) {
    std::vector<std::vector<ParticleRecord>> bursts;
    std::vector<std::string> cues;
    for (int i = 0; i < 2; ++i) {
        // Each of the two bursts starts from no particles and ended effects, so the records are
        // this burst's 300 and played() holds just its one cue.
        clearParticles();
        endAllEffects();
        spawnEffect(EffectBlood, &kPoint);
        bursts.push_back(liveRecordsOf(spawnerLook(SpawnerLook::Blood)));
        ASSERT_EQ(bursts.back().size(), 300u);
        ASSERT_EQ(played().size(), 1u);
        cues.push_back(played()[0].cue);
        // Every particle of one burst starts at its one origin.
        for (const ParticleRecord& r : bursts.back()) {
            // All 300 records share the first record's position.
            EXPECT_EQ(r.x, bursts.back()[0].x);
            EXPECT_EQ(r.y, bursts.back()[0].y);
            EXPECT_EQ(r.z, bursts.back()[0].z);
        }
    }
    const ParticleRecord &a = bursts[0][0], &b = bursts[1][0];
    // At least one coordinate of the two origins differs.
    EXPECT_TRUE(a.x != b.x || a.y != b.y || a.z != b.z) << "the origin is drawn per burst";
    // The spray direction too: the mean velocity points another way.
    double mean[2][3] = {};
    for (int i = 0; i < 2; ++i)
        for (const ParticleRecord& r : bursts[i]) {
            mean[i][0] += r.vx / 300.0;
            mean[i][1] += r.vy / 300.0;
            mean[i][2] += r.vz / 300.0;
        }
    const double dot = mean[0][0] * mean[1][0] + mean[0][1] * mean[1][1] + mean[0][2] * mean[1][2];
    const double n0 = std::sqrt(mean[0][0] * mean[0][0] + mean[0][1] * mean[0][1] + mean[0][2] * mean[0][2]);
    const double n1 = std::sqrt(mean[1][0] * mean[1][0] + mean[1][1] * mean[1][1] + mean[1][2] * mean[1][2]);
    // A cosine below 0.999 means the two mean directions are more than about 2.6 degrees apart.
    EXPECT_LT(dot / (n0 * n1), 0.999);
    // The cue number is drawn per burst: over a few bursts more than one of the four plays.
    for (int i = 0; i < 8; ++i) {
        endAllEffects();
        spawnEffect(EffectBlood, &kPoint);
        cues.push_back(played()[0].cue);
        clearParticles();
    }
    // After sort and unique, only the distinct cue names remain.
    std::sort(cues.begin(), cues.end());
    cues.erase(std::unique(cues.begin(), cues.end()), cues.end());
    EXPECT_GE(cues.size(), 2u);
    // "dism_blood_goosh" is 16 characters long, so each name must begin with exactly that prefix.
    for (const std::string& c : cues) EXPECT_EQ(c.substr(0, 16), "dism_blood_goosh");
}

TEST_F(EffectSpawnerTest, SplashesDifferOnlyInSpeed) {
    std::vector<ParticleRecord> slow, fast;
    for (int type : {EffectGreenSplash, EffectGreenSplashFast}) {
        clearParticles();
        // The seed is reset to 777 before each spawn, so both splashes draw the same random
        // sequence and only the speed can differ.
        gameSeed = 777;
        spawnEffect(type, &kPoint);
        (type == EffectGreenSplash ? slow : fast) = liveRecordsOf(spawnerLook(SpawnerLook::Green));
    }
    ASSERT_EQ(slow.size(), 150u);
    ASSERT_EQ(fast.size(), 150u);
    for (size_t i = 0; i < slow.size(); ++i) {
        // The y of slow records is not compared with slow[0] here; fast and slow must match on
        // every axis.
        EXPECT_EQ(slow[i].x, slow[0].x) << "one start point for the whole splash";
        EXPECT_EQ(slow[i].z, slow[0].z);
        EXPECT_EQ(fast[i].x, slow[i].x);
        EXPECT_EQ(fast[i].y, slow[i].y);
        EXPECT_EQ(fast[i].z, slow[i].z);
        // 16 / 10.16 is about 1.575, so a slow vx of 100 expects a fast vx of about 157.5, within
        // 1.6; vy is not compared.
        EXPECT_NEAR(fast[i].vx, slow[i].vx * (16.0 / 10.16), 1.6);
        EXPECT_NEAR(fast[i].vz, slow[i].vz * (16.0 / 10.16), 1.6);
    }
}

TEST_F(EffectSpawnerTest, FlamesWithOneFreeBlockMakeOneFire) {
    // The loop below takes size-8 blocks until allocPooledObject returns null, leaving every pool
    // of that size full.
    std::vector<void*> taken;
    while (void* block = allocPooledObject(8)) taken.push_back(block);
    // Give back the first block of the smallest pool: the only one a Fire can take.
    freePooledObject(taken.front());
    // With a single free block, Flames yields one Fire instead of the 3 or 4 it makes in
    // EachTypeEmitsItsRecipe.
    spawnEffect(EffectFlames, &kPoint);
    EXPECT_EQ(objectsOf<Fire>().size(), 1u);
    // Real objects are destroyed first; the pools, link pool and object model are then rebuilt so
    // that the filler blocks do not carry into later tests.
    destroyAllObjects();
    initObjectPools(); // the filler blocks are no objects
    initLinkPool();
    resetObjectModel();
}

} // namespace
