// Gargoyle: perched until a target comes within 400 (not while it settles down), the fire
// bolt only through an outside setState, the crumble at death (quick at once on an odd draw,
// else full at the clip's end; a short pool makes fewer pieces), the hover bob, and a corpse
// that comes back from a saved state not drawn.
#include "class_test_fixture.h"

#include "creatures/gargoyle.h"
#include "creatures/spell_bolts.h"
#include "objects/object_block.h"
#include "props/ph_prop.h"
#include "tests/support/testing/pool_filler.h"

#include <cmath>
#include <cstring>
#include <set>

namespace {

class GargoyleTest : public CreatureClassTest {
protected:
    void SetUp() override {
        CreatureClassTest::SetUp();
        writeLump("gargoyle.lmp", creatureLump(Gargoyle::classAssets(), gargoyleLumpDesc(desc)));
    }
    Gargoyle* gargoyle(const Vec3& at = v3(0, 0)) {
        Gargoyle* g = make<Gargoyle>("Gargoyle", at);
        g->active = 1;
        return g;
    }
    // Its rock pieces (the loot it drops is a thrown prop too).
    static std::vector<PhProp*> rocks() {
        std::vector<PhProp*> out;
        for (PhProp* p : objectsOf<PhProp>())
            if (p->modelName && std::strcmp(p->modelName, "gargoyle.vif") == 0) out.push_back(p);
        return out;
    }
    static int pieces() { return int(rocks().size()); }
};

TEST_F(GargoyleTest, ItWakesWithin400ButNotWhileSettlingDown) {
    struct Case {
        Vec3 hero;
        bool wakes;
    } cases[] = {{v3(390, 0), true}, {v3(-390, 20), true}, {v3(0, 395), true}, {v3(420, 0), false}, {v3(-410, 0), false}};
    for (const Case& k : cases) {
        Gargoyle* g = gargoyle();
        Player* h = hero(0, k.hero);
        g->target.set(h);
        step(g, 2);
        EXPECT_EQ(g->aiState == AiChase, k.wakes) << k.hero.x << "," << k.hero.y;
        destroyAllObjects();
        playerRecords[0].player = nullptr;
    }

    // Back on its perch it plays the sit clip; a hero close by does not wake it until it ends.
    Gargoyle* g = gargoyle();
    g->setState(AiChase);
    g->setState(AiIdle);
    ASSERT_STREQ(topClipName(g), "garg_sit.anm");
    Player* h = hero(0, v3(100, 0));
    g->target.set(h);
    int frames = 0;
    while (g->aiState == AiIdle && frames < 200) step(g), ++frames;
    EXPECT_EQ(g->aiState, AiChase);
    EXPECT_GE(frames, 55) << "the 60-frame sit clip ran out first";
}

TEST_F(GargoyleTest, ItBoltsOnlyWhenToldTo) {
    Gargoyle* g = gargoyle();
    Player* h = hero(0, v3(200, 0));
    g->target.set(h);
    std::set<int> states;
    for (int i = 0; i < 600; ++i) {
        step(g);
        states.insert(g->aiState);
        if (g->position.x > 150) g->position = v3(0, 0);
    }
    EXPECT_FALSE(states.count(kGargoyleBolt));
    EXPECT_TRUE(objectsOf<Sparks>().empty());

    g->position = v3(0, 0);
    g->heading = 0;
    g->setState(kGargoyleBolt);
    ASSERT_TRUE(stepUntil(g, [&] { return !objectsOf<Sparks>().empty(); }, 120));
    const Sparks* bolt = objectsOf<Sparks>()[0];
    EXPECT_EQ(bolt->impactDamage, 25);
    EXPECT_EQ(bolt->shooter.get(), g);
    EXPECT_NEAR(std::hypot(bolt->velocity.x, bolt->velocity.y), 240.0f, 0.01f);
    EXPECT_GE(bolt->velocity.z, -30.0f);
    EXPECT_LT(bolt->velocity.z, 30.0f);
    // Within 5000 of the heading: the 4000 clamp and the 1000 spread.
    EXPECT_LT(std::abs(int(headingOfOffset(bolt->velocity.x, bolt->velocity.y))), 5000);
}

TEST_F(GargoyleTest, DeathCrumblesQuickAtOnceOrWholeAtTheClipsEnd) {
    int quick = 0, full = 0;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        Gargoyle* g = gargoyle();
        particles.reset();
        particles = std::make_unique<testsupport::ParticleStore>();
        gameSeed = seed * 104729;
        g->setState(AiDying);
        const int atOnce = pieces();
        if (atOnce > 0) {
            ++quick;
            EXPECT_EQ(atOnce, 9);
            EXPECT_TRUE(g->flags & Hidden);
            EXPECT_EQ(bursts(EffectSmokeBurst), 2);
            std::set<uint64_t> masks;
            for (PhProp* p : rocks()) masks.insert(p->partMask);
            EXPECT_EQ(masks, (std::set<uint64_t>{2, 4, 24, 96, 896, 7168, 57344, 4128768, 264241152}));
        } else {
            EXPECT_FALSE(g->flags & Hidden);
        }
        ASSERT_TRUE(stepUntil(g, [&] { return !g->schedule; }, 300));
        if (atOnce > 0) {
            EXPECT_EQ(pieces(), 9) << "no second crumble";
        } else {
            ++full;
            EXPECT_EQ(pieces(), 27);
            EXPECT_TRUE(g->flags & Hidden);
            std::set<uint64_t> masks;
            for (PhProp* p : rocks()) masks.insert(p->partMask);
            EXPECT_EQ(masks.size(), 27u);
            EXPECT_EQ(*masks.begin(), 2u);
            EXPECT_EQ(*masks.rbegin(), uint64_t(1) << 27);
        }
        destroyAllObjects();
    }
    EXPECT_GT(quick, 0);
    EXPECT_GT(full, 0);
}

TEST_F(GargoyleTest, AShortPoolMakesFewerPiecesAndItStillVanishes) {
    Gargoyle* g = gargoyle();
    {
        testsupport::PoolFiller full(4);
        Gargoyle::crumble(*g, true);
    }
    EXPECT_GT(pieces(), 0);
    EXPECT_LT(pieces(), 27);
    EXPECT_TRUE(g->flags & Hidden);
}

TEST_F(GargoyleTest, TheHoverBobAndItsLongRunningClock) {
    const Vec3 at0 = Gargoyle::hoverBob(0);
    EXPECT_NEAR(at0.x, 3.0f, 1e-5f);
    EXPECT_NEAR(at0.y, 0.0f, 1e-5f);
    EXPECT_NEAR(at0.z, 5.0f, 1e-5f);
    // Past 6.6 hours of clock the product no longer fits an int32; the angle still wraps.
    const int32_t late = 1500000;
    const Vec3 b = Gargoyle::hoverBob(late);
    const Vec3 same = Gargoyle::hoverBob(late + 16384);  // 16384 x 1500 is a whole number of turns
    EXPECT_NEAR(b.x, same.x, 1e-5f);
    EXPECT_NEAR(b.z, same.z, 1e-5f);
}

TEST_F(GargoyleTest, ACorpseComesBackNotDrawn) {
    Gargoyle* g = gargoyle();
    g->hitPoints = 0;
    g->setState(AiDying);
    uint8_t record[64];
    const int size = g->saveState(record);
    Gargoyle* back = gargoyle(v3(100, 0));
    ASSERT_GT(back->restoreState(record, size_t(size)), 0);
    EXPECT_TRUE(back->flags & Hidden);
    EXPECT_FALSE(back->schedule);
    // A living one comes back drawn.
    Gargoyle* living = gargoyle(v3(200, 0));
    const int livingSize = living->saveState(record);
    Gargoyle* again = gargoyle(v3(300, 0));
    again->restoreState(record, size_t(livingSize));
    EXPECT_FALSE(again->flags & Hidden);
}

} // namespace
