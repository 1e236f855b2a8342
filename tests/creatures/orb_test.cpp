// The crypt orb: asleep until a hero is within 72, the rise of 24, 300 frames of charging,
// the summoning's twelve tries and six pulses (skeletons only over a floor more than 12
// below), the fatal blow's burst and explosion, the saved state, and the ribbons a deleted
// bursting orb gives back.
#include "class_test_fixture.h"

#include "creatures/orb.h"
#include "creatures/skeleton.h"
#include "creatures/zombie.h"
#include "render/trails.h"

#include <cmath>

namespace {

// Fixture for the crypt orb. It writes orb.lmp, and zombie.lmp for the undead that the burst test
// places.
class OrbTest : public CreatureClassTest {
protected:
    void SetUp() override {
        CreatureClassTest::SetUp();
        writeLump("orb.lmp", creatureLump(Orb::classAssets(), orbLumpDesc(desc)));
        writeLump("zombie.lmp", creatureLump(Zombie::classAssets(), desc));
    }
    // Creates the orb by class name at height z.
    Orb* orb(float z) { return static_cast<Orb*>(createObjectByClass("Orb", v3(0, 0, z), 0, nullptr)); }
    // Updates and advances the tick only. It never flushes the kill list.
    void run(Orb* o, int n) {
        for (int i = 0; i < n; ++i) {
            o->update();
            ++gameTick;
        }
    }
    // Counts the ribbons in use, so a test can compare the count before and after.
    static int activeTrails() {
        int n = 0;
        for (const TrailRibbon& t : trailRibbons) n += t.active ? 1 : 0;
        return n;
    }
};

TEST_F(OrbTest, ItWakesWithinSeventyTwoRisesChargesAndSummonsOverALowFloor) {
    Orb* o = orb(13);
    // A hero at exactly 72 does not wake the orb, and one at 71.9 does, so the wake distance is
    // strictly less than 72.
    Player* h = hero(0, v3(72.0f, 0, 13));
    run(o, 5);
    EXPECT_EQ(o->state, OrbAsleep);
    h->position = v3(71.9f, 0, 13);
    run(o, 1);
    ASSERT_EQ(o->state, OrbRising);
    EXPECT_STREQ(bossMeterName, "OrbUndead");
    run(o, 61);  // rise in steps of 1/60 until above 1
    ASSERT_EQ(o->state, OrbCharging);
    EXPECT_NEAR(o->position.z, 13.0f + 24.0f, 0.5f);
    // The hero is sent far off, and charging still ends in summoning after 300 frames.
    h->position = v3(3000, 0, 0);
    run(o, 300);
    ASSERT_EQ(o->state, OrbSummoning);
    int frames = 0;
    while (o->state == OrbSummoning && frames < 400) run(o, 1), ++frames;
    EXPECT_EQ(o->state, OrbHovering);
    const auto raised = objectsOf<Skeleton>();
    EXPECT_EQ(raised.size(), 12u) << "twelve tries over a floor 37 below";
    for (Skeleton* s : raised) {
        EXPECT_EQ(s->experience, 0.0f);
        EXPECT_EQ(s->getIntParam("orbs"), 1);
    }
    // It stays up while one of them lives, then comes down.
    run(o, 300);
    EXPECT_EQ(o->state, OrbHovering);
    for (Skeleton* s : raised) delete s;
    run(o, 70);
    EXPECT_EQ(o->state, OrbComingDown);
}

TEST_F(OrbTest, NoSkeletonRisesOverAFloorTwelveBelow) {
    // At 12 up, the floor is exactly 12 below, not more than 12, so none of the summoning's tries
    // raises a skeleton.
    Orb* o = orb(12);
    o->state = OrbSummoning;
    o->counter = 1;
    o->rise = 1;
    run(o, 181);
    EXPECT_TRUE(objectsOf<Skeleton>().empty());
}

TEST_F(OrbTest, AFatalBlowBurstsAndExplodesTheUndeadAway) {
    Orb* o = orb(13);
    o->state = OrbCharging;
    o->rise = 1;
    static const char* kPlain[] = {nullptr};
    Zombie* z = make<Zombie>("Zombie", v3(100, 0), kPlain);
    hero(0, v3(2000, 0));
    // Damage of 5 is not fatal; only the blow that takes all remaining hit points starts the
    // burst.
    o->takeDamage(5, nullptr, 8);
    EXPECT_EQ(o->state, OrbCharging);
    o->takeDamage(o->hitPoints, nullptr, 8);
    ASSERT_EQ(o->state, OrbBursting);
    EXPECT_EQ(o->counter, 0);
    const int16_t before = z->hitPoints;
    const int32_t xp = playerRecords[0].experience;
    run(o, 421);
    EXPECT_EQ(o->state, OrbGone);
    // The zombie loses at least 999 of its hit points over the 421 frames.
    EXPECT_LE(z->hitPoints, before - 1000 + 1) << "1000 from the orb";
    EXPECT_GE(playerRecords[0].experience, xp + 1000);
    run(o, 2);
    EXPECT_EQ(getGameVar("orbDestroyed"), 1);
    EXPECT_TRUE(o->flags & Hidden);

    uint8_t record[4] = {};
    // The saved record is two bytes. Restoring it into a new orb gives back the gone state with a
    // zero counter.
    ASSERT_EQ(o->saveState(record), 2);
    Orb* back = orb(13);
    ASSERT_EQ(back->restoreState(record, 2), 2);
    EXPECT_EQ(back->state, OrbGone);
    EXPECT_EQ(back->counter, 0);
}

// Restoring a state alone sets rise to 1 for the states that come after the rise, so the first
// update spins the orb 200 heading units times rise.
TEST_F(OrbTest, AnOrbRestoredPastItsRiseSpinsAndGlowsAsRisen) {
    // The saved state alone; states 2 to 6 come after the rise.
    const struct {
        int16_t state;
        float rise;
    } kCases[] = {{OrbAsleep, 0}, {OrbRising, 0}, {OrbCharging, 1}, {OrbSummoning, 1},
                  {OrbHovering, 1}, {OrbComingDown, 1}, {OrbBursting, 1}, {OrbGone, 0}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.state);
        // The first byte of the record is the state.
        uint8_t record[2] = {uint8_t(c.state), 0};
        Orb* o = orb(13);
        ASSERT_EQ(o->restoreState(record, 2), 2);
        EXPECT_EQ(o->state, c.state);
        EXPECT_EQ(o->rise, c.rise);
        const int16_t before = o->heading;
        run(o, 1);
        EXPECT_EQ(int16_t(o->heading - before), int16_t(200 * c.rise)) << "the spin";
        delete o;
    }
}

TEST_F(OrbTest, ADeletedBurstingOrbGivesItsRibbonsBack) {
    Orb* o = orb(13);
    o->state = OrbBursting;
    o->rise = 1;
    const int idle = activeTrails();
    // Runs for up to 300 frames until the burst takes some ribbons. Deleting the orb must then
    // bring the count back to what it was before.
    for (int i = 0; i < 300 && activeTrails() == idle; ++i) run(o, 1);
    ASSERT_GT(activeTrails(), idle);
    delete o;
    EXPECT_EQ(activeTrails(), idle);
}

} // namespace
