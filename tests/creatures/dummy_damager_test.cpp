// DummyDamager: the chance of each kind's touch (heroes spared by some), what each kind does
// on the ground, the fire circle's cue and burning loop (heard on the loopback device), and
// the two sprays that throw damagers.
#include "creature_fixture.h"

#include "audio/sound_effects.h"
#include "audio/sound_system.h"
#include "creatures/dummy_damager.h"
#include "engine/engine_hooks.h"
#include "engine/lumps/lump_manager.h"
#include "player/feats.h"
#include "props/effect_objects.h"
#include "render/emitter_defs.h"
#include "tests/support/fake_world.h"
#include "tests/support/fx_sound_cues.h"
#include "tests/support/loopback_audio.h"
#include "tests/support/lump_builder.h"
#include "tests/support/testing/lump_install.h"
#include "tests/support/testing/particle_store.h"
#include "tests/support/testing/sound_frame.h"

#include <cmath>
#include <cstring>
#include <memory>

using namespace testsupport;

namespace {

// Each test starts with the feat table set up, every player record at class 0 with all feat levels
// zero, a fresh particle store and a floor at height 0 in the fake world.
class DummyDamagerTest : public CreatureTest {
protected:
    void SetUp() override {
        CreatureTest::SetUp();
        initFeatTable();
        // Every record is cleared because giveFeat changes both heroClass and featLevels, and
        // values left from an earlier test would change a spray's level.
        for (PlayerRecord& r : playerRecords) {
            r.heroClass = 0;
            std::memset(r.featLevels, 0, sizeof r.featLevels);
        }
        particles = std::make_unique<ParticleStore>();
        // This floor at height 0 is the ground that the falling damagers in
        // OnTheGroundEachKindBurstsOrStays land on.
        world.addFloor(0);
    }
    void TearDown() override {
        // The particle store is released before the base teardown, in the reverse order of SetUp.
        particles.reset();
        CreatureTest::TearDown();
    }
    // Makes a pooled Player flagged IsHero, relinks it into the grid so lookups find it at its new
    // position, and records it in playerRecords[index] so code that walks the records sees it.
    Player* hero(int index, const Vec3& at) {
        Player* p = createPooledObject<Player>();
        p->playerIndex = index;
        p->position = at;
        p->flags |= IsHero;
        relinkInGrid(p);
        playerRecords[index].player = p;
        return p;
    }
    // A feat's row depends on the hero class, so each class is tried in turn until featRowOf finds
    // a row for the bit. That class stays set on the record. If no class has a row, the test
    // fails.
    void giveFeat(int player, uint64_t bit, int level) {
        for (int c = 0; c < kHeroClasses; ++c) {
            playerRecords[player].heroClass = c;
            const int row = featRowOf(player, bit);
            if (row >= 0) {
                playerRecords[player].featLevels[row] = int8_t(level);
                return;
            }
        }
        FAIL() << "no class has the feat";
    }
    // Builds a pooled DummyDamager with radius 4.0f. The position and velocity are passed by
    // address. A null owner means no shooter. Level defaults to 1 and life to 30.
    DummyDamager* damager(int kind, const Vec3& at, const Vec3& v, GameObject* owner = nullptr,
                          int level = 1, int life = 30) {
        return createPooledObject<DummyDamager>(&at, &v, life, 4.0f, kind, owner, level);
    }
    void runFrames(int n) {
        // Every live object runs once per frame, then gameTick moves on, so code timed by ticks
        // sees a new tick each frame.
        for (int i = 0; i < n; ++i) {
            runObjects();
            ++gameTick;
        }
    }
    // A damager that ends is deleted rather than flagged, so the test checks whether it is still
    // alive by searching the live object list.
    bool alive(GameObject* o) {
        for (GameObject* x : objectsOf())
            if (x == o) return true;
        return false;
    }

    FakeWorld world;
    std::unique_ptr<ParticleStore> particles;
};

TEST_F(DummyDamagerTest, ItIsAnInvisibleOwnedMissileOnTheEveryFrameList) {
    Creature* caster = creature(v3(-200, 0));
    DummyDamager* d = damager(DamagerBurningHands, v3(0, 0, 50), v3(10, 0, 0), caster, 3, 30);
    EXPECT_EQ(d->flags, 0x4080005u);
    EXPECT_EQ(d->radius, 4.0f);
    EXPECT_EQ(d->shooter.get(), caster);
    EXPECT_EQ(d->level, 3);
    EXPECT_EQ(d->life, 30);
    // A burning-hands damager has no loop voice, unlike the fire circle, whose loopVoice is at
    // least 0 in FireCircleSoundTest.
    EXPECT_EQ(d->loopVoice, -1);
    EXPECT_TRUE(d->schedule != nullptr);
}

// Between levels the expected rate rises by 5 points per level: burning hands goes from 23 at
// level 1 to 43 at level 5, and cone of cold from 30 at 1 to 40 at 3. On a hero, burning hands,
// cone of cold and fire circle never hit, while steam, golem breath and dragon frost hit as they
// do on a monster.
TEST_F(DummyDamagerTest, TouchesHitByKindLevelAndSide) {
    struct Case {
        int kind, level;
        bool onHero;
        int percent; // expected hit rate
        int damage;
        uint32_t flags;
    } cases[] = {
        {DamagerBurningHands, 1, false, 23, 1, 0x30060}, {DamagerBurningHands, 5, false, 43, 1, 0x30060},
        {DamagerConeOfCold, 1, false, 30, 1, 0x30440},   {DamagerConeOfCold, 3, false, 40, 1, 0x30440},
        {DamagerSteam, 1, false, 30, 1, 0x30040},        {DamagerFireCircle, 1, false, 30, 1, 0x30060},
        {DamagerGolemBreath, 1, false, 30, 3, 0x30060},  {DamagerDragonFrost, 1, false, 30, 8, 0x232440},
        {DamagerBurningHands, 5, true, 0, 0, 0},         {DamagerConeOfCold, 1, true, 0, 0, 0},
        {DamagerFireCircle, 1, true, 0, 0, 0},           {DamagerSteam, 1, true, 30, 1, 0x30040},
        {DamagerGolemBreath, 1, true, 30, 3, 0x30060},   {DamagerDragonFrost, 1, true, 30, 8, 0x232440},
    };
    Creature* caster = creature(v3(-500, 0));
    Creature* monster = creature(v3(300, 300));
    Player* heroOne = hero(0, v3(-300, -300));
    // A fixed seed makes the 10000 rolls per case the same on every run.
    gameSeed = 2024;
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << k.kind << " level " << k.level
                                        << (k.onHero ? " on a hero" : ""));
        // Hits are cleared per case so each case counts only its own.
        world.hits.clear();
        // The damager sits still at z 500 and no frames run, so only the direct touch calls can
        // land hits.
        DummyDamager* d = damager(k.kind, v3(0, 0, 500), v3(0, 0, 0), caster, k.level);
        GameObject* target = k.onHero ? static_cast<GameObject*>(heroOne) : monster;
        for (int i = 0; i < 10000; ++i) d->touch(target);
        // 10000 touches divided by 100 gives a percentage. For example, burning hands at level 1
        // expects about 2300 hits, with 2 points of slack.
        EXPECT_NEAR(double(world.hits.size()) / 100.0, k.percent, 2.0);
        for (const RecordedHit& h : world.hits) {
            ASSERT_EQ(h.target, target);
            ASSERT_EQ(h.attacker, caster) << "the caster takes the blame";
            ASSERT_EQ(h.minDamage, k.damage);
            ASSERT_EQ(h.maxDamage, k.damage);
            ASSERT_EQ(h.attack, 100000);
            ASSERT_EQ(h.hitFlags, k.flags);
        }
        // No frames run, so the damager never ends by itself and is deleted by hand.
        delete d;
    }
    // A caster that is gone leaves its damagers without an attacker.
    world.hits.clear();
    // The caster is deleted after the damager holds it as shooter. Steam hits about 30% of the
    // time, so up to 100 touches are enough to record one hit.
    DummyDamager* orphan = damager(DamagerSteam, v3(0, 0, 500), v3(0, 0, 0), caster);
    delete caster;
    for (int i = 0; i < 100 && world.hits.empty(); ++i) orphan->touch(monster);
    ASSERT_FALSE(world.hits.empty());
    EXPECT_EQ(world.hits[0].attacker, nullptr);
}

// Each damager starts 5 above the floor falling at 1200 a second. At 60 frames a second that is 20
// a frame, so it reaches height 0 during the single frame run.
TEST_F(DummyDamagerTest, OnTheGroundEachKindBurstsOrStays) {
    struct Case {
        int kind;
        int life;
        bool gone;
        bool fires;
        int frost;
    } cases[] = {
        {DamagerBurningHands, 30, true, true, 0}, {DamagerGolemBreath, 30, true, true, 0},
        {DamagerConeOfCold, 30, true, false, 128}, {DamagerDragonFrost, 30, true, false, 128},
        {DamagerSteam, 30, true, false, 0},        {DamagerFireCircle, 30, false, false, 0},
        // The step that meets the ground is the last of its life: no burst.
        {DamagerBurningHands, 1, true, false, 0},  {DamagerConeOfCold, 1, true, false, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << k.kind << " life " << k.life);
        // Particles are cleared so the frost count below is only this case's.
        clearParticles();
        DummyDamager* d = damager(k.kind, v3(0, 0, 5), v3(0, 0, -1200), nullptr, 1, k.life);
        runFrames(1);
        EXPECT_EQ(alive(d), !k.gone);
        // Burning hands and golem breath leave 3 or 4 Fire objects where they land. Other kinds
        // leave none.
        const size_t fires = objectsOf<Fire>().size();
        if (k.fires) {
            EXPECT_GE(fires, 3u);
            EXPECT_LE(fires, 4u);
        } else {
            EXPECT_EQ(fires, 0u);
        }
        // Cone of cold and dragon frost leave 128 frost particles. Each must lie within 10 of the
        // landing point in x and y, which is directly below the start.
        EXPECT_EQ(dummyDamagerEmitter.liveCount, k.frost);
        for (const ParticleRecord& r : liveRecordsOf(dummyDamagerEmitter)) {
            EXPECT_LE(std::abs(int(r.x)), 10);
            EXPECT_LE(std::abs(int(r.y)), 10);
        }
        // Fires and a remaining fire circle are removed so they do not count in the next case.
        destroyAllObjects();
    }
}

TEST_F(DummyDamagerTest, InTheAirItFliesItsLifeAndGoes) {
    // Velocity is per second: 60 a second moves one unit per frame. Life drops by one each frame,
    // so 5 becomes 1 after four frames and the fifth frame ends it.
    DummyDamager* d = damager(DamagerBurningHands, v3(0, 0, 500), v3(60, 0, 0), nullptr, 1, 5);
    runFrames(4);
    ASSERT_TRUE(alive(d));
    EXPECT_FLOAT_EQ(d->position.x, 4.0f) << "a unit per frame";
    EXPECT_EQ(d->life, 1);
    runFrames(1);
    EXPECT_FALSE(alive(d));
}

TEST_F(DummyDamagerTest, BurningHandsThrowsADamagerEveryEighthTick) {
    Player* caster = hero(0, v3(0, 0));
    giveFeat(0, Feat::BurningHands, 3);
    const Vec3 hand = v3(0, 0, 40);
    // One call per tick from 1 to 16. Each call adds 16 flame particles, which gives 256 in all.
    for (gameTick = 1; gameTick <= 16; ++gameTick) emitBurningHandsCone(hand, 0, caster);
    EXPECT_EQ(burningHandsEmitter.liveCount, 16 * 16);
    const auto damagers = objectsOf<DummyDamager>();
    ASSERT_EQ(damagers.size(), 2u) << "ticks 8 and 16";
    for (DummyDamager* d : damagers) {
        EXPECT_EQ(d->kind, DamagerBurningHands);
        EXPECT_EQ(d->level, 3);
        EXPECT_EQ(d->life, 30);
        EXPECT_EQ(d->radius, 4.0f);
        EXPECT_EQ(d->shooter.get(), caster);
        // The damager leaves within 1.12 of the hand's height of 40.
        EXPECT_LE(std::fabs(d->position.z - 40.0f), 1.12f);
        // Four times a flame's speed: 61.32 + 5 x 2 along the heading, 12.129 at random.
        EXPECT_GE(d->velocity.x, 4.0f * (71.32f - 12.129f));
        EXPECT_LE(d->velocity.x, 4.0f * (71.32f + 12.129f));
        EXPECT_LE(std::fabs(d->velocity.y), 4.0f * 12.129f);
    }
    // A caster that is no hero sprays at level 1, whatever feats the records hold.
    destroyAllObjects();
    // The monster's cone is thrown on tick 24, which is divisible by 8, so exactly one damager
    // results.
    Creature* monster = creature(v3(0, 0));
    gameTick = 24;
    emitBurningHandsCone(hand, 0x4000, monster);
    ASSERT_EQ(objectsOf<DummyDamager>().size(), 1u);
    DummyDamager* d = objectsOf<DummyDamager>()[0];
    EXPECT_EQ(d->level, 1);
    // At level 1 the heading speed is 61.32, so y is at least 4 × 49.191 = 196.764.
    EXPECT_GE(d->velocity.y, 4.0f * (61.32f - 12.129f)) << "heading 0x4000 sprays along +y";
}

TEST_F(DummyDamagerTest, ConeOfColdSpraysFrostAndThrowsFromTheLastFrostParticle) {
    Player* caster = hero(1, v3(0, 0));
    giveFeat(1, Feat::ConeOfCold, 2);
    // Tick 8 is divisible by 8, so this single call throws one damager.
    gameTick = 8;
    emitConeOfCold(v3(0, 0, 40), 0, caster);
    EXPECT_EQ(coneOfColdEmitter.liveCount, 16);
    EXPECT_EQ(coneOfColdMistEmitter.liveCount, 32);
    ASSERT_EQ(objectsOf<DummyDamager>().size(), 1u);
    DummyDamager* d = objectsOf<DummyDamager>()[0];
    EXPECT_EQ(d->kind, DamagerConeOfCold);
    EXPECT_EQ(d->level, 2);
    const std::vector<ParticleRecord> frost = liveRecordsOf(coneOfColdMistEmitter);
    ASSERT_EQ(frost.size(), 32u);
    EXPECT_NEAR(d->position.x, frost.back().x, 1.0f);
    EXPECT_NEAR(d->position.z, frost.back().z, 1.0f);
    // The mist record's vx is divided by 256 and then multiplied by four to give the damager's
    // velocity.
    EXPECT_NEAR(d->velocity.x, 4.0f * frost.back().vx / 256.0f, 0.1f);
    gameTick = 9;
    // Tick 9 adds particles but no second damager.
    emitConeOfCold(v3(0, 0, 40), 0, caster);
    EXPECT_EQ(objectsOf<DummyDamager>().size(), 1u) << "only on ticks divisible by 8";
}

// The fire circle's loop through the sound layer on OpenAL's loopback device.
class FireCircleSoundTest : public DummyDamagerTest {
protected:
    // The loopback device exists before the sound system starts. All group volumes are set to 1 so
    // the loudness thresholds in the tests apply at full gain. An 8 MiB install holds the global
    // sounds lump, which must load before any cue can play.
    void SetUp() override {
        DummyDamagerTest::SetUp();
        audio = std::make_unique<LoopbackAudio>();
        initSoundSystem();
        for (float& g : groupVolumes) g = 1.0f;
        install = std::make_unique<LumpInstall>(8 << 20, lumpGeneration);
        LumpBuilder globals;
        addGlobalSounds(globals);
        install->writeLump("globsnd.lmp", globals);
        ASSERT_NE(requireLump("globsnd.lmp"), nullptr);
    }
    void TearDown() override {
        // Objects go first so their voices are stopped before the sound system shuts down. Then
        // the lumps, the engine hooks, the audio device and the base fixture are released.
        destroyAllObjects();
        shutdownSoundSystem();
        install.reset();
        resetEngineHooks();
        audio.reset();
        DummyDamagerTest::TearDown();
    }
    // One game frame: objects, the sound update, a frame of mix.
    void frame() {
        runFrames(1);
        mixGameFrame(*audio);
    }
    double lastFrameRms() { return lastGameFrameRms(*audio); }

    std::unique_ptr<LoopbackAudio> audio;
    std::unique_ptr<LumpInstall> install;
};

TEST_F(FireCircleSoundTest, TheBurningLoopSoundsUntilLifeTwentyThenStops) {
    ASSERT_TRUE(audio->open());
    // Life 60 at the origin. A fire circle takes a loop voice as soon as it is made.
    DummyDamager* d = damager(DamagerFireCircle, v3(0, 0, 0), v3(0, 0, 0), nullptr, 1, 60);
    ASSERT_GE(d->loopVoice, 0);
    // loud[i] is the RMS of the mix for frame i, taken after that frame's object update.
    std::vector<double> loud;
    while (alive(d)) {
        frame();
        loud.push_back(lastFrameRms());
    }
    ASSERT_EQ(loud.size(), 60u) << "deleted when its life reaches 0";
    // 0.1 s of sample loops: still sounding long after it would have ended once.
    for (size_t i = 2; i < 38; ++i) EXPECT_GT(loud[i], 500.0) << "frame " << i;
    // Life 20 after the 40th update: the loop stops (a frame of mix may trail).
    for (size_t i = 42; i < loud.size(); ++i) EXPECT_LT(loud[i], 50.0) << "frame " << i;
}

TEST_F(FireCircleSoundTest, ItsClosingCuePlaysOnItAtLifeThirtyFive) {
    LumpBuilder fx;
    addFxSoundCues(fx);
    install->writeLump("fx.lmp", fx);
    // The cue is found by comparing its lump entry address with the clip of each effect slot's
    // first channel.
    const uint8_t* cue = requireLumpEntry("fx.lmp", "spel_cas_copend.anm");
    ASSERT_NE(cue, nullptr);
    DummyDamager* d = damager(DamagerFireCircle, v3(0, 0, 0), v3(0, 0, 0), nullptr, 1, 40);
    // Returns the object linked to the first effect slot whose first channel plays the cue, or
    // null if none does.
    auto playing = [&] {
        for (const EffectSlot& s : effectSlots)
            if (s.stack.count && s.stack.channels[0].clip == cue) return s.objectLink.get();
        return static_cast<GameObject*>(nullptr);
    };
    // After four frames life is 36 and the cue has not started. The fifth frame brings life to 35
    // and starts the cue, linked to this damager.
    runFrames(4);
    EXPECT_EQ(playing(), nullptr);
    runFrames(1);
    EXPECT_EQ(d->life, 35);
    EXPECT_EQ(playing(), d);
}

} // namespace
