// Activation near the view, sight, the crowd test, choosing and keeping a hero as target.
#include "toolkit_fixture.h"

#include "tests/support/fake_world.h"
#include "objects/object_tasks.h"

using namespace testsupport;

namespace {

class TargetingTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        world = std::make_unique<FakeWorld>();
        setResolveHitHook(nullptr);
        world->addFloor(0);
    }
    void TearDown() override {
        world.reset();
        ToolkitTest::TearDown();
    }
    // A game tick on which the creature's AI frame of n falls.
    static int32_t aiTick(const Creature* c, int n, int32_t from = 1000) {
        for (int32_t t = from;; ++t)
            if (((uint32_t(c->aiSerial) ^ uint32_t(t)) & uint32_t(n - 1)) == 0) return t;
    }
    std::unique_ptr<FakeWorld> world;
};

TEST_F(TargetingTest, ActivationIsStrictAndMovesOnlyOnAChange) {
    NamedCreature* c = named("Kobold", v3(600, 0));
    viewFocusPoint = v3(0, 0, 0);
    EXPECT_EQ(c->updateActivation(600), 0) << "exactly at the radius: inactive";
    EXPECT_EQ(c->schedule, nullptr) << "no change: not moved (it starts inactive)";
    c->position = v3(599, 0);
    EXPECT_EQ(c->updateActivation(600), 1);
    EXPECT_EQ(listObjects(alwaysList), (std::vector<GameObject*>{c}));
    c->position = v3(0, 0, 600);
    EXPECT_EQ(c->updateActivation(600), 0) << "three-dimensional";
    EXPECT_TRUE(listObjects(alwaysList).empty());
    bool inSlow = false;
    for (ListHead& b : slowBuckets) inSlow = inSlow || !listObjects(b).empty();
    EXPECT_TRUE(inSlow);
    // Any object uses the same rule.
    LoggedObject* o = make(v3(10, 0));
    EXPECT_TRUE(GameObject::updateActivation(o, false, 480));
    EXPECT_EQ(listObjects(alwaysList), (std::vector<GameObject*>{o}));
}

TEST_F(TargetingTest, SightByHalfAngleRangeAndWalls) {
    NamedCreature* c = named("Kobold", v3(0, 0));
    NamedCreature* ahead = named("Gnoll", v3(200, 0));
    NamedCreature* side = named("Gnoll", v3(0, 200));
    NamedCreature* behind = named("Gnoll", v3(-200, 0));
    NamedCreature* slightlyBehind = named("Gnoll", v3(-200, 1));
    EXPECT_FALSE(c->canSee(nullptr, 1000, 0x7FFF));
    EXPECT_TRUE(c->canSee(ahead, 1000, 0x4000));
    EXPECT_FALSE(c->canSee(side, 1000, 0x4000)) << "exactly at the half angle";
    EXPECT_FALSE(c->canSee(behind, 1000, 0x4000));
    EXPECT_TRUE(c->canSee(side, 1000, 0x7FFF));
    EXPECT_FALSE(c->canSee(behind, 1000, 0x7FFF)) << "straight behind";
    EXPECT_TRUE(c->canSee(slightlyBehind, 1000, 0x7FFF));
    EXPECT_FALSE(c->canSee(ahead, 200, 0x7FFF)) << "range is strict";
    EXPECT_TRUE(c->canSee(ahead, 201, 0x7FFF));
    world->addWall({-1, 0, 100}); // x >= 100 is wall
    EXPECT_FALSE(c->canSee(ahead, 1000, 0x7FFF));
}

TEST_F(TargetingTest, TheCrowdTestHasHysteresis) {
    NamedCreature* c = named("Kobold", v3(0, 0));
    NamedCreature* target = named("Gnoll", v3(300, 0));
    // A blocker on the way, then creatures round the target.
    named("Gnoll", v3(100, 0));
    std::vector<NamedCreature*> crowd;
    for (int i = 0; i < 3; ++i) crowd.push_back(named("Gnoll", v3(300, float(10 * (i + 1)))));
    // Round the target (half size 1.75 x 24 = 42): the target and three others, 4 creatures.
    gameTick = aiTick(c, 8);
    EXPECT_TRUE(c->blockedByCrowd(target, 1000, 200, false)) << "4 > 3";
    delete crowd.back();
    crowd.pop_back();
    EXPECT_FALSE(c->blockedByCrowd(target, 1000, 200, false)) << "3 stays free";
    EXPECT_TRUE(c->blockedByCrowd(target, 1000, 200, true)) << "3 stays blocked";
    delete crowd.back();
    crowd.pop_back();
    EXPECT_FALSE(c->blockedByCrowd(target, 1000, 200, true)) << "2 frees it";
    // Off the AI frame the previous answer comes back.
    ++gameTick;
    EXPECT_TRUE(c->blockedByCrowd(target, 1000, 200, true));
    EXPECT_FALSE(c->blockedByCrowd(target, 1000, 200, false));
    // A probe too short to meet the blocker: free.
    gameTick = aiTick(c, 8, gameTick);
    for (int i = 0; i < 2; ++i) crowd.push_back(named("Gnoll", v3(300, float(-10 * (i + 1)))));
    EXPECT_TRUE(c->blockedByCrowd(target, 1000, 200, false));
    EXPECT_FALSE(c->blockedByCrowd(target, 1000, 50, false));
}

TEST_F(TargetingTest, AHeroIsPickedByHitTerritoryHomeOrTouch) {
    NamedCreature* c = named("Kobold", v3(0, 0));
    c->leash = 500;
    Player* h = hero(0, v3(2000, 0));
    gameTick = 5000;
    EXPECT_EQ(c->pickTarget(), nullptr) << "outside the leash, far from home";
    c->lastHitFrame = 5000 - 479;
    EXPECT_EQ(c->pickTarget(), h) << "hit in the last 480 frames";
    c->lastHitFrame = 5000 - 480;
    EXPECT_EQ(c->pickTarget(), nullptr);
    h->position = v3(499, 0);
    EXPECT_EQ(c->pickTarget(), h) << "within the leash";
    c->position = v3(1000, 0);
    h->position = v3(800, 0);
    EXPECT_EQ(c->pickTarget(), h) << "closer to home than the creature";
    h->position = v3(1000, 85);
    EXPECT_EQ(c->pickTarget(), h) << "touching: 85 < 24 + 12 + 50 (a hero's radius is 12)";
    h->position = v3(1000, 86);
    EXPECT_EQ(c->pickTarget(), nullptr);
    h->position = v3(0, 0);
    h->flags |= NotAlive;
    EXPECT_EQ(c->pickTarget(), nullptr) << "the dead are not picked";
    h->flags &= ~uint32_t(NotAlive);
    c->mode = 1;
    EXPECT_EQ(c->pickTarget(), nullptr) << "a waiting creature picks nothing";
}

TEST_F(TargetingTest, TwoHeroesAreVisitedFromTheSerialsSide) {
    playerCount = 2;
    Player* h0 = hero(0, v3(100, 0));
    Player* h1 = hero(1, v3(-100, 0));
    creatureSerialCounter = 0;
    NamedCreature* even = named("Kobold", v3(0, 0));
    NamedCreature* odd = named("Kobold", v3(0, 0));
    EXPECT_EQ(even->pickTarget(), h0);
    EXPECT_EQ(odd->pickTarget(), h1);
    playerRecords[1].player = nullptr;
    EXPECT_EQ(odd->pickTarget(), h0) << "a missing hero is passed over";
}

TEST_F(TargetingTest, KeepingATargetAndSwitchingHeroes) {
    NamedCreature* c = named("Kobold", v3(0, 0));
    c->leash = 300;
    EXPECT_FALSE(c->checkTarget());
    playerCount = 2;
    Player* h0 = hero(0, v3(250, 0));
    Player* h1 = hero(1, v3(150, 0));
    c->target.set(h0);
    gameTick = 10000;
    // The attacking hero takes over when it is nearer, on the frame of 16.
    c->attacker.set(h1);
    gameTick = aiTick(c, 16, 10000); // the attacker rule comes before the frame of 128
    EXPECT_TRUE(c->checkTarget());
    EXPECT_EQ(c->target.get(), h1);
    // A farther attacker does not.
    c->target.set(h0);
    h1->position = v3(260, 0);
    EXPECT_TRUE(c->checkTarget());
    EXPECT_EQ(c->target.get(), h0);
    // On the frame of 128 the nearer of the two heroes is taken.
    c->attacker.clear();
    c->target.set(h0);
    h1->position = v3(100, 0);
    gameTick = aiTick(c, 128, gameTick + 1);
    EXPECT_TRUE(c->checkTarget());
    EXPECT_EQ(c->target.get(), h1);
    // A target that is no hero compares hero 0 with hero 1.
    NamedCreature* decoy = named("Gnoll", v3(50, 0));
    c->target.set(decoy);
    gameTick = aiTick(c, 128, gameTick + 1);
    EXPECT_TRUE(c->checkTarget());
    EXPECT_EQ(c->target.get(), decoy) << "hero 0 is farther than hero 1";
    h0->position = v3(90, 0);
    gameTick = aiTick(c, 128, gameTick + 1);
    c->checkTarget();
    EXPECT_EQ(c->target.get(), h0);
    // Engagement: territory, home, touch, a recent hit; never a dead target.
    playerCount = 1;
    c->target.set(h0);
    h0->position = v3(2000, 0);
    c->lastHitFrame = 0;
    gameTick = 100000;
    EXPECT_FALSE(c->checkTarget());
    c->lastHitFrame = 100000 - 480;
    EXPECT_TRUE(c->checkTarget()) << "480 frames still count";
    c->lastHitFrame = 0;
    h0->position = v3(299, 0);
    EXPECT_TRUE(c->checkTarget());
    h0->flags |= NotAlive;
    EXPECT_FALSE(c->checkTarget());
    // A deleted target empties the reference.
    delete decoy;
    c->target.set(named("Gnoll", v3(0, 0)));
    delete c->target.get();
    EXPECT_EQ(c->target.get(), nullptr);
    EXPECT_FALSE(c->checkTarget());
}

} // namespace
