// Crackling arcs and the lightning ball: how the five arcs are dealt by nearness, the reach,
// the sides, the hits on every twelfth tick, the shock, arcs without a bolt, a bolt that went
// back to the renderer while its owner paused; the ball's flight, stop, sides, damage, light
// and glow.
#include "spell_object_fixture.h"
#include "toolkit_fixture.h"

#include "audio/sound_system.h"
#include "creatures/ball_lightning.h"
#include "creatures/lightning_arcs.h"
#include "objects/object_tasks.h"
#include "render/emitter_defs.h"
#include "render/glow_sprites.h"
#include "render/light_grid.h"
#include "render/particles.h"
#include "render/trails.h"
#include "tests/support/loopback_audio.h"
#include "tests/support/testing/sound_frame.h"

#include <cmath>
#include <vector>

using namespace testsupport;

namespace {

class ArcTest : public SpellObjectTest {
protected:
    void SetUp() override {
        SpellObjectTest::SetUp();
        resetTrailsAndBolts();
        for (LightningArc& arc : arcs) initLightningArc(&arc);
        owner = createPooledObject<GameObject>(&kSource, nullptr, nullptr);
        owner->flags |= NotSolid | NotAlive; // never a candidate itself
    }
    void TearDown() override {
        for (LightningArc& arc : arcs) releaseLightningArc(&arc);
        resetTrailsAndBolts();
        SpellObjectTest::TearDown();
    }
    void run(int targetHeroes = 0, int damage = 3) {
        updateLightningArcs(arcs, owner, owner, &kSource, 1.0f, targetHeroes, damage);
    }
    // Every arc gets a bolt of its own, as a free strike gives it.
    void giveBolts() {
        for (LightningArc& arc : arcs)
            arc.bolt = boltRefOf(createLightningBolt(kSource, Vec3{kSource.x, kSource.y, kSource.z - 40}, 260, 4,
                                                     15.9f, 8.5f));
    }
    // A seed under which all five arcs pass their keep test this frame.
    void keepAll() { gameSeed = keepSeed(); }
    uint32_t keepSeed() {
        for (uint32_t seed = 1;; ++seed) {
            uint32_t s = seed;
            bool all = true;
            for (int i = 0; i < kLightningArcCount && all; ++i) {
                s = GameRandom::step(s);
                all = GameRandom::value(s) >= 5000;
                // The spark's point in the sphere: draws until one falls inside.
                for (;;) {
                    float v[3];
                    for (float& c : v) s = GameRandom::step(s), c = float(GameRandom::value(s)) / 65536.0f * 2 - 1;
                    if (v[0] * v[0] + v[1] * v[1] + v[2] * v[2] <= 1.0f) break;
                }
            }
            if (all) return seed;
        }
    }

    static constexpr Vec3 kSource{0, 0, 100};
    LightningArc arcs[kLightningArcCount];
    GameObject* owner = nullptr;
};

TEST_F(ArcTest, ArcsAreDealtByNearness) {
    struct Case {
        const char* what;
        std::vector<float> distances;   // candidates along +x from the source, in list order
        std::vector<int> want;          // the candidate each arc holds; -1 none, -2 the old one
    };
    const Case cases[] = {
        {"one at the centre takes all five", {0}, {0, 0, 0, 0, 0}},
        {"two equal share two each, the last keeps its old hold", {50, 50}, {0, 0, 1, 1, -2}},
        {"the centre four, the edge one", {0, 156}, {0, 0, 0, 0, 1}},
        {"just past the reach is no candidate", {156.01f}, {-2, -2, -2, -2, -2}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Held before: a body within reach that is no candidate (not alive).
        Creature* old = monster(Vec3{kSource.x, kSource.y + 100, kSource.z});
        old->flags |= NotAlive;
        for (LightningArc& arc : arcs) arc.struckLink.set(old);
        std::vector<Creature*> candidates;
        for (float d : k.distances) {
            candidates.push_back(monster(Vec3{kSource.x + d, kSource.y, kSource.z}));
            candidates.back()->height = 0; // the arcs end at the feet: at the reach, not past it
        }
        giveBolts();
        keepAll();
        gameTick = 1001; // no hits this tick
        run();
        for (int i = 0; i < kLightningArcCount; ++i) {
            GameObject* want = k.want[i] == -2 ? static_cast<GameObject*>(old)
                               : k.want[i] < 0 ? nullptr
                                               : candidates[k.want[i]];
            EXPECT_EQ(arcs[i].struckLink.get(), want) << i;
        }
        for (LightningArc& arc : arcs) releaseLightningArc(&arc);
        for (Creature* c : candidates) delete c;
        delete old;
        resetTrailsAndBolts();
    }
}

TEST_F(ArcTest, SidesAndTheAliveFlagChooseTheCandidates) {
    const struct {
        bool hero;
        bool dead;
        int targetHeroes;
        bool taken;
    } cases[] = {{false, false, 0, true}, {true, false, 0, false}, {true, false, 1, true},
                 {false, false, 1, false}, {false, true, 0, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.hero << k.dead << k.targetHeroes);
        GameObject* o = k.hero ? static_cast<GameObject*>(hero(kSource)) : monster(kSource);
        if (k.dead) o->flags |= NotAlive;
        giveBolts();
        keepAll();
        gameTick = 1001;
        run(k.targetHeroes);
        EXPECT_EQ(arcs[0].struckLink.get() == o, k.taken);
        for (LightningArc& arc : arcs) releaseLightningArc(&arc);
        delete o;
        resetTrailsAndBolts();
    }
}

TEST_F(ArcTest, AHeldObjectIsHitOnEveryTwelfthTickOncePerArc) {
    const struct {
        const char* self;
        uint32_t flags;
    } cases[] = {{"BallLightning", 0x300C0}, {"Wisp", 0x4300C0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.self);
        NamedCreature* self = createPooledObject<NamedCreature>(&kSource, int16_t(0), k.self);
        self->flags |= NotSolid;
        Creature* victim = monster(kSource);
        world.hits.clear();
        gameTick = 1200;
        giveBolts();
        for (int32_t tick = 1200; tick < 1224; ++tick) {
            gameTick = tick;
            keepAll();
            // Kept alive by the test for the frames where a bolt would have been re-picked.
            updateLightningArcs(arcs, self, self, &kSource, 1.0f, 0, 7);
            for (LightningArc& arc : arcs)
                if (!resolveBoltRef(arc.bolt)) arc.bolt = boltRefOf(createLightningBolt(kSource, kSource, 260, 4, 15.9f, 8.5f));
        }
        ASSERT_EQ(world.hits.size(), 10u) << "five at 1200, five at 1212";
        for (const RecordedHit& h : world.hits) {
            EXPECT_EQ(h.target, victim);
            EXPECT_EQ(h.attacker, self);
            EXPECT_EQ(h.minDamage, 7);
            EXPECT_EQ(h.maxDamage, 7);
            EXPECT_EQ(h.attack, 100000);
            EXPECT_EQ(h.hitFlags, k.flags);
        }
        EXPECT_EQ(victim->shockTime, 1.0f);
        for (LightningArc& arc : arcs) releaseLightningArc(&arc);
        delete victim;
        delete self;
        resetTrailsAndBolts();
    }
}

TEST_F(ArcTest, HeroesTargetedAreNotShocked) {
    Player* h = hero(kSource);
    giveBolts();
    keepAll();
    gameTick = 1001;
    run(1);
    EXPECT_EQ(arcs[0].struckLink.get(), h);
    EXPECT_EQ(h->shockTime, 0.0f);
}

TEST_F(ArcTest, WithoutAFreeBoltArcsDealNothingAndArePickedAgainEachFrame) {
    // Every bolt of the renderer taken by somebody else.
    for (int i = 0; i < kBoltCount; ++i) ASSERT_NE(createLightningBolt(kSource, kSource, 16, 2, 1, 1), nullptr);
    Creature* victim = monster(kSource);
    for (int32_t tick = 1200; tick <= 1212; ++tick) {
        gameTick = tick;
        run();
        for (const LightningArc& arc : arcs) {
            EXPECT_EQ(arc.bolt, BoltRef::None);
            EXPECT_EQ(arc.struckLink.get(), nullptr) << "dealt, then re-picked and let go";
        }
        // The other owner keeps its bolts alive.
        for (LightningBolt& b : lightningBolts) updateLightningBolt(&b, kSource, kSource, 94, -1);
    }
    EXPECT_TRUE(world.hits.empty());
    EXPECT_EQ(victim->shockTime, 0.0f);
}

TEST_F(ArcTest, ABoltThatWentBackWhileItsOwnerPausedIsNotTakenFromItsNextOwner) {
    Creature* victim = monster(kSource);
    giveBolts();
    keepAll();
    gameTick = 1001;
    run();
    for (const LightningArc& arc : arcs) ASSERT_NE(resolveBoltRef(arc.bolt), nullptr);
    // The owner pauses three ticks; the renderer takes its bolts back and another owner gets
    // them.
    gameTick += 3;
    drawTrailsAndBolts();
    std::vector<LightningBolt*> others;
    const Vec3 elsewhere{500, 500, 0}, end{520, 500, 0};
    for (int i = 0; i < kBoltCount; ++i) others.push_back(createLightningBolt(elsewhere, end, 16, 2, 1, 1));
    for (LightningBolt* b : others) ASSERT_NE(b, nullptr);
    run();
    for (LightningBolt* b : others) {
        EXPECT_EQ(b->from.x, elsewhere.x) << "the other owner's bolt stays where it was put";
        EXPECT_EQ(b->to.x, end.x);
    }
    for (const LightningArc& arc : arcs) EXPECT_EQ(arc.bolt, BoltRef::None);
    EXPECT_TRUE(world.hits.empty());
    (void)victim;
}

// ---- The ball ----

class BallTest : public SpellObjectTest {
protected:
    void SetUp() override {
        SpellObjectTest::SetUp();
        resetTrailsAndBolts();
        glowSpriteCount = 0;
    }
    void TearDown() override {
        SpellObjectTest::TearDown();
        resetTrailsAndBolts();
        glowSpriteCount = 0;
    }
    BallLightning* ball(GameObject* caster, int level = 1, const Vec3& at = v3(0, 0, 40)) {
        return createPooledObject<BallLightning>(&at, int16_t(0), caster, level);
    }
    bool alive(GameObject* o) {
        for (BallLightning* b : objectsOf<BallLightning>())
            if (b == o) return true;
        return false;
    }
};

TEST_F(BallTest, FliesTwoHundredASecondAndStopsOnRisingGround) {
    Player* caster = hero(v3(-100, -300, 0));
    BallLightning* b = ball(caster);
    EXPECT_EQ(playing("spel_cas_lightloop.anm"), 1);
    for (int i = 0; i < 60; ++i) step(b);
    EXPECT_NEAR(b->position.x, 200.0f, 0.01f);
    for (int i = 60; i < 99; ++i) step(b);
    // The ground rises above the ball on its hundredth frame.
    world.addFloor(FakeFloor{kFakeWorldLow, kFakeWorldLow, kFakeWorldHigh, kFakeWorldHigh, 80});
    step(b);
    EXPECT_EQ(b->speed, 0);
    EXPECT_EQ(playing("spel_elctric_afteraffct.anm"), 1);
    const float x = b->position.x;
    for (int i = 100; i < 129; ++i) step(b);
    ASSERT_TRUE(alive(b));
    EXPECT_EQ(b->position.x, x);
    step(b);
    EXPECT_FALSE(alive(b)) << "30 frames after stopping, not at 300";
}

TEST_F(BallTest, StrikesOnlyTheOtherSideWithThreeALevel) {
    const struct {
        bool heroCaster;
        int level;
    } cases[] = {{true, 2}, {false, 1}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.heroCaster);
        GameObject* caster = k.heroCaster ? static_cast<GameObject*>(hero(v3(0, -600, 0))) : monster(v3(0, -600, 0));
        Player* otherHero = hero(v3(40, 30, 20));
        Creature* otherMonster = monster(v3(40, -30, 20));
        const int lights = lightsInGrid;
        BallLightning* b = ball(caster, k.level);
        EXPECT_EQ(lightsInGrid, lights + (k.heroCaster ? 1 : 0)) << "only a hero's ball lights";
        world.hits.clear();
        for (int i = 0; i < 60 && alive(b); ++i) step(b);
        ASSERT_FALSE(world.hits.empty());
        for (const RecordedHit& h : world.hits) {
            EXPECT_EQ(h.target, k.heroCaster ? static_cast<GameObject*>(otherMonster) : otherHero);
            EXPECT_EQ(h.minDamage, 3 * k.level);
        }
        destroyAllObjects();
        EXPECT_EQ(lightsInGrid, lights);
    }
}

TEST_F(BallTest, TheLightBreathesAndShrinksOverTheLastThirtyFrames) {
    Player* caster = hero(v3(0, -600, 0));
    BallLightning* b = ball(caster);
    for (int age = 1; age <= 299; ++age) {
        step(b);
        const int left = 300 - age;
        const float shrink = left <= 30 ? 6.0f * float(30 - left) : 0.0f;
        ASSERT_NEAR(b->light.radius, 156.0f - shrink, 4.0f) << age;
        // Shrunk to nothing at the very end, it lights nothing.
        if (b->light.radius > 0)
            ASSERT_FLOAT_EQ(b->light.inverseRadius2, 1.0f / (b->light.radius * b->light.radius)) << age;
        else
            ASSERT_EQ(b->light.inverseRadius2, 0.0f) << age;
    }
}

TEST_F(BallTest, GlowsWithTheWispHaloFadingAtTheEnd) {
    Player* caster = hero(v3(0, -600, 0));
    BallLightning* b = ball(caster);
    b->draw();
    ASSERT_EQ(glowSpriteCount, 1);
    EXPECT_EQ(glowSprites[0].texture, requireLumpEntry("fx.lmp", "wisphalo.tex"));
    EXPECT_FLOAT_EQ(glowSprites[0].size, 24000.0f);
    EXPECT_EQ(glowSprites[0].alpha, 128);
    b->birthTick = gameTick - 285; // 15 frames left: half strength
    b->draw();
    EXPECT_FLOAT_EQ(glowSprites[1].size, 12000.0f);
    EXPECT_EQ(glowSprites[1].alpha, 64);
}

TEST_F(BallTest, TheCrackleStopsWhenTheBallGoes) {
    Player* caster = hero(v3(0, -600, 0));
    BallLightning* b = ball(caster);
    EXPECT_EQ(playing("spel_cas_lightloop.anm"), 1);
    delete b;
    EXPECT_EQ(playing("spel_cas_lightloop.anm"), 0);
}

// The crackle through the sound layer on OpenAL's loopback device.
class BallSoundTest : public BallTest {
protected:
    void SetUp() override {
        BallTest::SetUp();
        audio = std::make_unique<LoopbackAudio>();
        initSoundSystem();
        for (float& g : groupVolumes) g = 1.0f;
        installLumps(true); // again, so that the sound layer registers the cues' samples
    }
    void TearDown() override {
        destroyAllObjects();
        shutdownSoundSystem();
        BallTest::TearDown();
        audio.reset();
    }
    double frameRms(GameObject* o) {
        if (o) step(o);
        return mixGameFrame(*audio);
    }
    std::unique_ptr<LoopbackAudio> audio;
};

TEST_F(BallSoundTest, TheCracklePlaysUntilTheBallIsGone) {
    ASSERT_TRUE(audio->open());
    Player* caster = hero(v3(0, -600, 0));
    BallLightning* b = ball(caster, 1, v3(-100, 0, 40));
    std::vector<double> loud;
    for (int i = 0; i < 60; ++i) loud.push_back(frameRms(b));
    // The cue (a 0.3 s tone in a 20-frame cue) starts again and again: each later stretch of
    // 20 frames sounds in most of its frames.
    for (size_t from : {20u, 40u}) {
        int sounding = 0;
        for (size_t i = from; i < from + 20; ++i) sounding += loud[i] > 300.0;
        EXPECT_GE(sounding, 15) << "frames " << from << " on";
    }
    delete b;
    std::vector<double> after;
    for (int i = 0; i < 10; ++i) after.push_back(frameRms(nullptr));
    for (size_t i = 2; i < after.size(); ++i) EXPECT_LT(after[i], 50.0) << "frame " << i;
}

} // namespace
