// GasSpore: the pop after 150 updates near its target and the counter falling when the target
// steps back; the gas cloud's share by distance and its harmlessness to other spores; a spore
// killed by a blow that bursts without gas; the model drawn at its placement height; pushes
// and pop particles from zero vectors (a toucher on the spore, an offset of zeros).
#include "class_test_fixture.h"

#include "creatures/gas_spore.h"
#include "render/emitter_defs.h"
#include "tests/render/drawn_model.h"
#include "tests/support/vif_builder.h"

#include <cmath>

namespace {

class GasSporeTest : public CreatureClassTest {
protected:
    void SetUp() override {
        CreatureClassTest::SetUp();
        writeSporeLump();
    }
    void writeSporeLump() {
        writeLump("spore.lmp", creatureLump(GasSpore::classAssets(), gasSporeLumpDesc(desc)));
    }
    GasSpore* spore(const Vec3& at = v3(0, 0)) {
        GasSpore* s = make<GasSpore>("GasSpore", at);
        s->active = 1;
        return s;
    }
    // Runs the pop to the end of its clip; gives the strikes of its cloud.
    std::vector<StrikeCall> pop(GasSpore* s) {
        strikes.clear();
        for (int i = 0; i < 200 && s->anim.count > 0 && !(s->anim.flags & kAnimHeldAtEnd); ++i) step(s);
        return strikes;
    }
};

TEST_F(GasSporeTest, HeldNearItsTargetItPopsOnThe151stUpdateAndSteppingBackCalmsIt) {
    GasSpore* s = spore();
    Player* h = hero(0, v3(100, 0));
    s->target.set(h);
    int updates = 0;
    while (s->aiState != AiDying && updates < 300) {
        step(s);
        ++updates;
        h->position = vecAdd(s->position, v3(100, 0));  // held 100 away
    }
    EXPECT_EQ(updates, 151);
    EXPECT_EQ(s->flags & kPlacedCorpseFlags, kPlacedCorpseFlags);
    EXPECT_EQ(s->hitPoints, 0);

    GasSpore* t = spore(v3(0, 2000));
    t->target.set(h);
    h->position = v3(100, 2000);
    for (int i = 0; i < 80; ++i) {
        step(t);
        h->position = vecAdd(t->position, v3(100, 0));
    }
    ASSERT_EQ(t->popCounter, 80);
    for (int i = 1; i <= 5; ++i) {
        h->position = vecAdd(t->position, v3(300, 0));  // seen, not near
        step(t);
        EXPECT_EQ(t->popCounter, 80 - i);
    }
}

TEST_F(GasSporeTest, TheCloudHurtsByDistanceAndSparesSpores) {
    GasSpore* s = spore();
    NamedCreature* near = named("Beast", v3(115, 0));
    near->radius = 20;
    NamedCreature* far = named("Beast", v3(0, 200));
    s->popCounter = 151;
    s->setState(AiDying);
    const std::vector<StrikeCall> hits = pop(s);
    int onNear = 0;
    for (const StrikeCall& c : hits) {
        EXPECT_NE(c.target, far) << "outside 150";
        if (c.target != near) continue;
        ++onNear;
        EXPECT_EQ(c.minDamage, 7) << "(150 - 95) x 15 / 110, truncated";
        EXPECT_EQ(c.attacker, s);
    }
    EXPECT_EQ(onNear, 1);

    GasSpore* other = spore(v3(50, 50));
    const int16_t hp = other->hitPoints;
    other->takeDamage(7, s, 0);
    EXPECT_EQ(other->hitPoints, hp) << "spores never hurt one another";
    EXPECT_EQ(other->pushFactor, -60.0f);
}

TEST_F(GasSporeTest, KilledByABlowItBurstsWithoutGas) {
    GasSpore* s = spore();
    named("Beast", v3(60, 0));
    Player* h = hero(0, v3(100, 0));
    s->target.set(h);
    step(s, 20);
    s->takeDamage(1000, h, 8);
    step(s);
    ASSERT_EQ(s->aiState, AiDying);
    EXPECT_TRUE(pop(s).empty());
}

TEST_F(GasSporeTest, ZeroDirectionsGiveNoPushAndStillVelocities) {
    GasSpore* s = spore(v3(10, 10));
    NamedCreature* onTop = named("Beast", v3(10, 10));
    s->touch(onTop);
    EXPECT_EQ(s->pushDirection.x, 0.0f);
    EXPECT_EQ(s->pushDirection.y, 0.0f);
    step(s, 5);
    EXPECT_TRUE(std::isfinite(s->position.x) && std::isfinite(s->position.y));
    EXPECT_FLOAT_EQ(s->position.x, 10.0f);

    // Agitated and red pops from the first frames, where offsets of all zeros are likely:
    // an offset of zeros gives a still particle, never one flung at the record's limit.
    for (int counter : {120, 151, 70}) {
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            gameSeed = seed;
            GasSpore* p = spore(v3(0, 500));
            p->popCounter = counter;
            p->setState(AiDying);
            step(p, 3);
            delete p;
        }
    }
    ASSERT_GT(gasSporeGreyCloudEmitter.liveCount, 0);
    int still = 0;
    for (int32_t i = 0; i < kParticlePages * kParticlesPerPage; ++i) {
        const ParticleRecord* r = particleRecordAt(i);
        if (!r || r->slot3 == 0) continue;
        if (r->slot3 != gasSporeGreyCloudEmitter.slot * 3 && r->slot3 != gasSporeRedCloudEmitter.slot * 3) continue;
        for (int16_t v : {r->vx, r->vy, r->vz}) EXPECT_LT(std::abs(int(v)), 32000) << i;
        if (r->vx == 0 && r->vy == 0 && r->vz == 0) ++still;
    }
    EXPECT_GT(still, 0) << "some offsets were all zeros";
    EXPECT_GT(gasSporeRedCloudEmitter.liveCount, 0);
    EXPECT_GT(gasSporeBrownCloudEmitter.liveCount, 0);
}

TEST_F(GasSporeTest, TheModelIsDrawnAtItsPlacementHeight) {
    rendertest::ModelDrawLog log;
    desc.extra["spore.vif"] = skinnedBoxModel().build();
    writeSporeLump();
    GasSpore* s = spore(v3(0, 0, 40));
    s->position.z = 10;  // sunk
    const Matrix44 kept = viewProjection;
    useIdentityViewProjection();
    log.clear();
    s->draw();
    viewProjection = kept;
    EXPECT_FLOAT_EQ(lastDrawnTransform().m[3][2], 40.0f);
    EXPECT_FLOAT_EQ(s->position.z, 10.0f) << "put back";
    log.clear();
    destroyAllObjects();
    freeLumpsDownTo(INT32_MAX);
    log.device.run();
}

} // namespace
