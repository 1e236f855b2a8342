// Dragon: the boss hit points whatever the scaling gave, the four segments and where they go,
// the breath's side by the target's angle, one hit a frame over the dragon and its segments,
// the wounds, the slam on a hero behind and the take-off it ends in, the landing, the falling
// ice's pace, the camera pull-back, the wing gust; segments missing for lack of pool blocks.
#include "class_test_fixture.h"

#include "camera/camera.h"
#include "creatures/dragon.h"
#include "creatures/dragon_projectile.h"
#include "creatures/dummy_damager.h"
#include "objects/object_block.h"
#include "objects/object_grid.h"
#include "play/play_state.h"
#include "script/game_vars.h"
#include "tests/support/testing/pool_filler.h"
#include "tests/support/testing/saved_objects.h"

#include <cmath>
#include <cstring>
#include <set>

namespace {

// Fixture for one dragon whose lump is written from the class's asset table. The level name,
// camera pull-back, difficulty and player count are globals that the tests below show the dragon
// reads. SetUp and TearDown put them back to one baseline: difficulty 1, one player, no extra
// camera distance and an empty level name.
class DragonTest : public CreatureClassTest {
protected:
    void SetUp() override {
        CreatureClassTest::SetUp();
        writeLump("dragon.lmp", creatureLump(Dragon::classAssets(), dragonLumpDesc(desc)));
        currentLevelName[0] = 0;
        cameraExtraDistance = 0;
        difficulty = 1;
        playerCount = 1;
    }
    void TearDown() override {
        cameraExtraDistance = 0;
        currentLevelName[0] = 0;
        playerCount = 1;
        CreatureClassTest::TearDown();
    }
    // Heading 0 points the body along +x and 0x4000 along +y, as the segment checks show. The new
    // dragon is set active so step() runs its AI, and the null check keeps a failed make from
    // being dereferenced.
    Dragon* dragon(const Vec3& at = v3(0, 0), int16_t heading = 0, ObjectParams params = nullptr) {
        Dragon* d = make<Dragon>("Dragon", at, params, heading);
        if (d) d->active = 1;
        return d;
    }
    // Walks the intrusive list comparing pointers; used to confirm the dragon was linked into the
    // always-drawn list.
    static bool inList(ListHead* head, const GameObject* o) {
        for (GameObject* x : listObjects(*head))
            if (x == o) return true;
        return false;
    }
    // Every dragon's segments brought to where they follow it, as their own update does.
    static void follow(Dragon* d) {
        // Segments are numbered 1 to 4, and segment() can return null (see the pool test), hence
        // the check before follow().
        for (int n = 1; n <= 4; ++n)
            if (DragonBody* s = d->segment(n)) s->follow();
    }
};

// Hit points are scaled from the difficulty and player-count globals, so each case builds a fresh
// dragon after changing them and deletes it before the next. The table pins the results:
// difficulty 1 with one player gives 1500, and difficulty 3 with two gives 12750.
TEST_F(DragonTest, BossHitPointsAndSegments) {
    struct Case {
        int32_t difficulty, players, hitPoints;
    } cases[] = {{1, 1, 1500}, {3, 2, 12750}, {0, 1, 1050}, {2, 2, 3315}};
    for (const Case& c : cases) {
        difficulty = c.difficulty;
        playerCount = c.players;
        Dragon* d = dragon(v3(100, 200), 0x4000);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->hitPoints, c.hitPoints) << "difficulty " << c.difficulty << ", players " << c.players;
        delete d;
    }
    // Back to the baseline so the remaining checks see the fixture's usual scaling.
    difficulty = 1;
    playerCount = 1;
    Dragon* d = dragon(v3(100, 200), 0x4000);  // facing +y: the segments lie toward -y
    // For segment n, its distance behind the dragon along the heading and its collision radius.
    // With the dragon at (100, 200) facing +y, segment 3 must sit at (100, 30) with radius 50.
    const float distance[4] = {55, 95, 170, 240}, radius[4] = {30, 35, 50, 50};
    for (int n = 1; n <= 4; ++n) {
        DragonBody* s = d->segment(n);
        ASSERT_NE(s, nullptr) << n;
        EXPECT_NEAR(s->position.x, 100.0f, 0.01f);
        EXPECT_NEAR(s->position.y, 200.0f - distance[n - 1], 0.01f);
        EXPECT_EQ(s->radius, radius[n - 1]);
        EXPECT_EQ(bool(s->flags & NotSolid), n <= 2) << "only segments 3 and 4 are solid";
        EXPECT_EQ(s->resistanceFlags, 0x2100u);
        EXPECT_TRUE(s->flags & NotSaved);
    }
    EXPECT_TRUE(d->flags & NotSolid);
    EXPECT_TRUE(d->flags & Hidden) << "drawn every frame, not by the grid walk";
    EXPECT_TRUE(inList(&alwaysDrawList, d));
    EXPECT_EQ(d->resistanceFlags, 0x2100u);
    EXPECT_EQ(d->drawScale, 1.0f);
    EXPECT_EQ(d->drawOffset, 0.0f);

    // The segments follow the dragon.
    d->position = v3(0, 0);
    d->heading = 0;
    // With heading 0 the body trails along -x, so after its own update segment 4 is 240 behind, at
    // (-240, 0).
    d->segment(4)->update();
    EXPECT_NEAR(d->segment(4)->position.x, -240.0f, 0.01f);
    EXPECT_NEAR(d->segment(4)->position.y, 0.0f, 0.01f);

    // Deleting the dragon deletes its segments.
    const int32_t before = liveGameObjects;
    // Five objects go in one delete: the dragon and its four segments.
    delete d;
    EXPECT_EQ(liveGameObjects, before - 5);

    // This level name alone changes how the dragon is drawn, giving scale 0.8 and offset -180
    // against 1 and 0 on the empty name.
    std::strcpy(currentLevelName, "icecave3");
    Dragon* cave = dragon();
    EXPECT_FLOAT_EQ(cave->drawScale, 0.8f);
    EXPECT_FLOAT_EQ(cave->drawOffset, -180.0f);
}

TEST_F(DragonTest, BreathSideFollowsTheTargetsAngle) {
    // The target straight along +x; the dragon's heading sets the angle it sees it at.
    GameObject* t = named("Gnoll", v3(600, 0));
    // The gnoll at (600, 0) lies at world heading 0, so a dragon heading of -angle makes it see
    // the target at exactly that angle. The cases bracket both edges: the centre breath covers
    // -7000 to 5000 inclusive, and one unit past either edge gives the right or left breath with
    // its own clip.
    struct Case {
        int angle;
        uint8_t side;
        const char* clip;
    } cases[] = {{-7001, kBreathRight, "blow_ice_r.anm"}, {-7000, kBreathCentre, "blow_ice.anm"},
                 {5000, kBreathCentre, "blow_ice.anm"},  {5001, kBreathLeft, "blow_ice_l.anm"}};
    Dragon* d = dragon();
    d->target.set(t);
    for (const Case& c : cases) {
        d->heading = int16_t(-c.angle);
        // The side is chosen when the breath state is entered, so each case re-enters it after
        // changing the heading.
        d->setState(kDragonBreath);
        EXPECT_EQ(d->breathSide, c.side) << c.angle;
        EXPECT_STREQ(topClipName(d), c.clip) << c.angle;
    }
}

TEST_F(DragonTest, TheBreathThrowsBouldersFromTheMouthAtTheTarget) {
    Dragon* d = dragon();
    GameObject* t = named("Gnoll", v3(600, 0));
    d->target.set(t);
    // After trigger(1) the boss meter carries the dragon's name and its current hit points.
    d->trigger(1);
    EXPECT_STREQ(bossMeterName, "Zuvarev");
    EXPECT_EQ(bossMeterHealth, d->hitPoints);
    d->setState(kDragonBreath);
    ASSERT_TRUE(stepUntil(d, [&] { return !objectsOf<DragonProjectile>().empty(); }, 120));
    EXPECT_EQ(d->breathing, 1);
    DragonProjectile* b = objectsOf<DragonProjectile>()[0];
    // The mouth: 240 ahead at the dragon's 0.8, 155 back, 20 more along the aim.
    EXPECT_NEAR(b->position.x, 240.0f - 155.0f + 20.0f, 4.0f);
    // Worked: the mouth puts the boulder at 240 - 155 + 20 = 105 on x, within 4. Its speed in the
    // plane is 300 with no vertical part, and its aim lies within 3000 heading units of +x either
    // way.
    EXPECT_NEAR(std::hypot(b->velocity.x, b->velocity.y), 300.0f, 0.5f);
    EXPECT_EQ(b->velocity.z, 0.0f);
    EXPECT_LE(std::abs(int(headingOfOffset(b->velocity.x, b->velocity.y))), 3000) << "around the breath's way";
    // The boulder's own heading is the dragon's minus a quarter turn, and its shooter reference
    // points back at the dragon.
    EXPECT_EQ(b->heading, int16_t(d->heading - 0x4000));
    EXPECT_EQ(b->shooter.get(), d);
    // The next boulder is scheduled between clock + 19 and clock + 39.
    EXPECT_GE(d->boulderTimer, d->clock + 20 - 1);
    EXPECT_LT(d->boulderTimer, d->clock + 40);
    // The frost's damager goes out on every 8th tick.
    step(d, 8);
    EXPECT_FALSE(objectsOf<DummyDamager>().empty());
}

TEST_F(DragonTest, ASweepOverTheBodyCostsOneHitAFrame) {
    // With the hook removed, these hits go through the damage code and really change hit points.
    setResolveHitHook(nullptr);
    Dragon* d = dragon();
    const int16_t start = d->hitPoints;
    // Armour is zeroed on all five bodies, so nothing but the once-a-frame rule can stop a hit.
    d->armour = 0;
    for (int n = 1; n <= 4; ++n) d->segment(n)->armour = 0;
    int16_t segmentPoints[4];
    for (int n = 1; n <= 4; ++n) segmentPoints[n - 1] = d->segment(n)->hitPoints;
    GameObject* sword = named("Gnoll", v3(0, 60));
    // One weapon's sweep: the dragon and every segment in the same frame.
    resolveHit(d, sword, 5, 5, 1000, 0, 0, HitSlashing);
    for (int n = 1; n <= 4; ++n) resolveHit(d->segment(n), sword, 5, 5, 1000, 0, 0, HitSlashing);
    // Five hits in one frame take 5 points in all, not 25.
    EXPECT_EQ(d->hitPoints, start - 5) << "one hit lands";
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(d->segment(n)->hitPoints, segmentPoints[n - 1]) << "segments keep no points";
    // The next frame lets the next one through, through a segment as well.
    step(d);
    // Two more hits in the new frame, the segment struck first, take only 5 more, leaving start -
    // 10; the boss meter tracks the result.
    resolveHit(d->segment(3), sword, 5, 5, 1000, 0, 0, HitSlashing);
    resolveHit(d, sword, 5, 5, 1000, 0, 0, HitSlashing);
    EXPECT_EQ(d->hitPoints, start - 10);
    EXPECT_EQ(bossMeterHealth, d->hitPoints);
}

// The wound count goes by the hit points reached: one bit for each of 240, 220, 200 and so on that
// the points have fallen below, up to nine bits. Worked: 195 gives three bits (0x7). At -5,
// thirteen marks are passed, but the bits stay at nine (0x1FF).
TEST_F(DragonTest, WoundsOpenOnePerTwentyPointsBelow240) {
    Dragon* d = dragon();
    d->hitPoints = 250;
    d->takeDamage(5, nullptr, 0);
    EXPECT_EQ(d->variantBits, 0u) << "245: no wound";
    d->takeDamage(50, nullptr, 0);  // 195
    EXPECT_EQ(d->variantBits, 0x7u) << "240, 220 and 200 passed";
    // The expected part mask is whatever lowdragon.vif yields for wound bits 0x7, read from the
    // lump rather than written out.
    const uint64_t low = modelDrawPartMask(modelView(entry("dragon.lmp", "lowdragon.vif")), 0x7);
    EXPECT_EQ(d->partMask, low);
    EXPECT_NE(d->partMask & 0xE, 0u) << "the wound parts show";
    d->takeDamage(200, nullptr, 0);  // -5
    EXPECT_EQ(d->variantBits, 0x1FFu) << "nine wounds at most";
}

TEST_F(DragonTest, SavedWithItsWoundsAndMadeAgainWithFourSegments) {
    Dragon* d = dragon(v3(300, 100), 0x2000);
    d->hitPoints = 230;
    // Hit points set to 230 by hand and then hit for 35 leave 195. That is below 240, 220 and 200,
    // so there are three wound bits although the damage call itself crossed only two marks.
    d->takeDamage(35, nullptr, 0);  // 195: three wounds
    static std::vector<uint8_t> block;  // the restored objects read their parameters from it
    block = savedObjectBlock();
    ASSERT_FALSE(block.empty());
    // The original dragon and its segments go first, so any dragon or body seen afterward comes
    // from the block.
    delete d;
    ASSERT_EQ(objectsOf<DragonBody>().size(), 0u);
    ASSERT_GT(loadObjectBlock(block.data(), block.size()), 0);
    const auto dragons = objectsOf<Dragon>();
    ASSERT_EQ(dragons.size(), 1u);
    EXPECT_EQ(dragons[0]->hitPoints, 195);
    EXPECT_EQ(dragons[0]->variantBits, 0x7u);
    EXPECT_EQ(dragons[0]->partMask, modelDrawPartMask(modelView(entry("dragon.lmp", "lowdragon.vif")), 0x7));
    EXPECT_EQ(objectsOf<DragonBody>().size(), 4u) << "made again by the dragon, never saved";
}

TEST_F(DragonTest, AttackerOnTheStruckPointBleedsAtTheBody) {
    Dragon* d = dragon();
    DragonBody* s = d->segment(3);
    // The attacker and the struck point coincide, so the direction between them has zero length.
    // The blood burst must still appear, and every gut chunk must get finite coordinates within 1
    // of the segment on x.
    GameObject* on = named("Gnoll", s->position);  // standing exactly on the segment's point
    const int before = bursts(EffectBloodLasting);
    s->takeDamage(1, on, HitSlashing);
    EXPECT_EQ(bursts(EffectBloodLasting), before + 1);
    for (GutChunk* g : objectsOf<GutChunk>()) {
        EXPECT_TRUE(std::isfinite(g->position.x) && std::isfinite(g->position.y));
        EXPECT_NEAR(g->position.x, s->position.x, 1.0f);
    }
    EXPECT_FALSE(objectsOf<GutChunk>().empty());
}

TEST_F(DragonTest, AHeroBehindIsSlammedAndTheDragonTakesOff) {
    Dragon* d = dragon();
    Player* h = hero(0, v3(-150, 20));  // behind segment 1, beside segment 2
    d->target.set(h);
    // An awake dragon with slamTimer already past may slam at once. The huge takeOffTimer keeps a
    // plain take-off from coming first, so the take-off seen later is the one the slam ends in.
    d->aiState = kDragonAwake;
    d->slamTimer = -1;
    d->takeOffTimer = 1 << 30;
    ASSERT_TRUE(d->playerBehind());
    step(d);
    EXPECT_EQ(d->aiState, kDragonBodySlam);
    ASSERT_TRUE(stepUntil(d, [&] { return d->aiState != kDragonBodySlam; }, 200));
    EXPECT_EQ(d->aiState, kDragonTakeOff) << "a slam always ends in a take-off";
    ASSERT_EQ(strikes.size(), 1u) << "the slam's hit";
    EXPECT_EQ(strikes[0].target, h);
    EXPECT_EQ(strikes[0].kind, 0x41u);
    EXPECT_EQ(strikes[0].minDamage, d->minDamage);
    // The take-off turns into flight within 200 frames, and while flying no segment is solid.
    ASSERT_TRUE(stepUntil(d, [&] { return d->aiState != kDragonTakeOff; }, 200));
    EXPECT_EQ(d->aiState, kDragonFlying);
    for (int n = 1; n <= 4; ++n) EXPECT_TRUE(d->segment(n)->flags & NotSolid) << "in the air";
}

TEST_F(DragonTest, WithNoHeroInSightItLandsAndWaitsBeforeTheNextSlam) {
    Dragon* d = dragon();
    // At 900 the hero is out of sight, so the first flying frame turns into a landing that turns
    // while it comes down.
    Player* h = hero(0, v3(900, 0));
    d->target.set(h);
    d->setState(kDragonFlying);
    step(d);
    EXPECT_EQ(d->aiState, kDragonLanding);
    EXPECT_EQ(d->turnWhileLanding, 1);
    ASSERT_TRUE(stepUntil(d, [&] { return d->aiState != kDragonLanding; }, 200));
    EXPECT_EQ(d->aiState, kDragonAwake);
    // Once landed, the next slam waits until somewhere from clock + 179 to clock + 359, and the
    // segments are solid again.
    EXPECT_GE(d->slamTimer, d->clock + 180 - 1);
    EXPECT_LT(d->slamTimer, d->clock + 360);
    for (int n = 1; n <= 4; ++n) EXPECT_FALSE(d->segment(n)->flags & NotSolid) << "landed";
    EXPECT_EQ(d->turnWhileLanding, 0);

    // Idle's request while flying is a landing too.
    d->setState(kDragonFlying);
    d->setState(AiIdle);
    EXPECT_EQ(d->aiState, kDragonLanding);
}

TEST_F(DragonTest, FlightDropsIceNoOftenerThanEveryFourFrames) {
    Dragon* d = dragon();
    Player* h = hero(0, v3(200, 0));
    d->target.set(h);
    d->setState(kDragonFlying);
    std::vector<int32_t> dropped;
    size_t seen = 0;
    // Each frame the hero is put 200 ahead so the dragon keeps him in sight and goes on flying.
    // The clock of every frame in which the falling-ice count grew is kept, and successive drops
    // must be at least 4 ticks apart.
    for (int i = 0; i < 400 && d->aiState == kDragonFlying; ++i) {
        h->position = v3(d->position.x + 200, d->position.y);  // stays in sight
        step(d);
        const auto ice = objectsOf<DragonFallingIce>();
        if (ice.size() > seen) dropped.push_back(d->clock);
        seen = ice.size();
    }
    ASSERT_GT(dropped.size(), 3u) << "the flat floor lies within 30 of the dragon";
    for (size_t i = 1; i < dropped.size(); ++i) EXPECT_GE(dropped[i] - dropped[i - 1], 4);
    for (DragonFallingIce* ice : objectsOf<DragonFallingIce>()) {
        // Each piece falls with no x velocity and names the dragon as its shooter.
        EXPECT_EQ(ice->velocity.x, 0.0f);
        EXPECT_EQ(ice->shooter.get(), d);
    }
}

TEST_F(DragonTest, CameraPullsBackWhileAwakeAndComesBackBeforeTheCorpseRests) {
    Dragon* d = dragon();
    GameObject* t = named("Gnoll", v3(-3000, 0));  // far: the dragon stays awake doing nothing
    d->target.set(t);
    d->aiState = kDragonAwake;
    // Both timers are pushed far out so nothing ends the awake state.
    d->takeOffTimer = d->slamTimer = 1 << 30;
    // The pull-back grows one unit per frame: 199 frames give 199, and 50 more stop at the cap of
    // 200.
    for (int i = 0; i < 199; ++i) step(d);
    EXPECT_FLOAT_EQ(cameraExtraDistance, 199.0f);
    step(d, 50);
    EXPECT_FLOAT_EQ(cameraExtraDistance, 200.0f) << "no further";

    // One point left and 5 damage kill it. The next frame sets the dying state and the zuvarevDead
    // game variable, and marks every segment NotAlive.
    d->hitPoints = 1;
    d->takeDamage(5, nullptr, 0);
    step(d);
    ASSERT_EQ(d->aiState, AiDying);
    EXPECT_EQ(getGameVar("zuvarevDead"), 1);
    for (int n = 1; n <= 4; ++n) EXPECT_TRUE(d->segment(n)->flags & NotAlive);
    // The camera must be back to 0 by the time the dragon's schedule empties, within 600 frames.
    ASSERT_TRUE(stepUntil(d, [&] { return !d->schedule; }, 600));
    EXPECT_EQ(cameraExtraDistance, 0.0f);
}

TEST_F(DragonTest, TheGustHitsHeroesNearTheHindBody) {
    Dragon* d = dragon();
    // Segment 3 lies at (-170, 0), so the hero stands 250 straight along +y from it. Heading 0 is
    // stored first so that a 0x4000 seen after the hit can only come from the gust.
    Player* near = hero(0, v3(-170, 250));  // 250 from segment 3
    d->target.set(near);
    near->knockbackHeading = 0;
    d->setState(kDragonRoar);
    ASSERT_TRUE(stepUntil(d, [&] { return near->damageTaken != 0; }, 120));
    EXPECT_EQ(near->damageTaken, 10);
    EXPECT_EQ(near->damageKinds & 0x202040u, 0x202040u);
    EXPECT_EQ(near->knockbackHeading, 0x4000) << "away from segment 3";
    EXPECT_TRUE(strikes.empty()) << "straight through the take-damage operation";

    // At 310 from segment 3 the hero is beyond the gust's reach, and 100 frames of roaring leave
    // him unhurt.
    near->position = v3(-170, 310);
    near->damageTaken = 0;
    d->setState(kDragonRoar);
    step(d, 100);
    EXPECT_EQ(near->damageTaken, 0);
}

TEST_F(DragonTest, SegmentsMissingForLackOfPoolBlocksFightClean) {
    playerCount = 2;
    Player* a = hero(0, v3(150, 0));
    Player* b = hero(1, v3(-200, 40));
    // Where the heroes stand, 100 frames each: before it, behind it, far off, beside the tail.
    const Vec3 spots[][2] = {{v3(150, 0), v3(-200, 40)}, {v3(-120, 10), v3(-260, -30)},
                             {v3(900, 0), v3(0, 900)},  {v3(-170, 120), v3(60, 60)},
                             {v3(300, 0), v3(-60, 0)},  {v3(-240, 0), v3(-100, 0)}};
    // While full lives, PoolFiller leaves pool room only for the listed sizes, so the dragon gets
    // two segment blocks or none, and segment 3 is absent either way. The dragon must still go
    // through slam, take-off, flight, landing and breath and end the 600 frames alive.
    for (int made : {2, 0}) {
        SCOPED_TRACE(made);
        Dragon* d = nullptr;
        {
            auto full = made == 2 ? testsupport::PoolFiller::roomFor({sizeof(Dragon), sizeof(DragonBody), sizeof(DragonBody)})
                                  : testsupport::PoolFiller::roomFor({sizeof(Dragon)});
            d = dragon();
            ASSERT_NE(d, nullptr);
            int present = 0;
            for (int n = 1; n <= 4; ++n) present += d->segment(n) != nullptr;
            EXPECT_EQ(present, made);
            EXPECT_EQ(d->segment(3), nullptr);
            d->target.set(a);
            d->aiState = kDragonAwake;
            std::set<int> states;
            for (int frame = 0; frame < 600; ++frame) {
                // The heroes jump to the next pair of spots every 100 frames, six pairs in all.
                const auto& at = spots[(frame / 100) % 6];
                a->position = at[0];
                b->position = at[1];
                // Every 50 frames the slam is made due and a 3-point hit goes to segments 1, 2, 3
                // and 4 in turn (frame 0 to 1, 50 to 2, 100 to 3, 150 to 4, 200 to 1 again). Where
                // that segment is missing, as segment 3 always is, the dragon itself is hit
                // instead.
                if (frame % 50 == 0) {
                    d->slamTimer = -1;
                    if (DragonBody* s = d->segment(1 + frame / 50 % 4)) s->takeDamage(3, a, HitSlashing);
                    else d->takeDamage(3, a, HitSlashing);
                }
                // One forced take-off midway, so that flight and landing appear in the states
                // seen.
                if (frame == 250) d->takeOffTimer = -1;
                // The segments present are updated before the dragon in every test frame.
                for (int n = 1; n <= 4; ++n)
                    if (DragonBody* s = d->segment(n)) s->update();
                step(d);
                states.insert(d->aiState);
            }
            EXPECT_GT(d->hitPoints, 0);
            for (int s : {kDragonBodySlam, kDragonTakeOff, kDragonFlying, kDragonLanding, kDragonBreath})
                EXPECT_TRUE(states.count(s)) << "state " << s;
            // Deleted while the pool is still filled, before full goes out of scope.
            delete d;
        }
        // Between rounds the recorded strikes and every object are cleared. destroyAllObjects also
        // removes the heroes, so they are made again at their first spots.
        strikes.clear();
        destroyAllObjects();
        a = hero(0, v3(150, 0));
        b = hero(1, v3(-200, 40));
    }
}

} // namespace
