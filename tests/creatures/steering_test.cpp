// Steering on builder worlds: pursuit around a wall by waypoints, stuck detection, fleeing,
// wander goals, clear headings, approaching a point and the path request protocol.
#include "toolkit_fixture.h"

#include "tests/support/fake_world.h"
#include "world/collision_queries.h"

#include <cmath>
#include <string>

using namespace testsupport;

namespace {

class SteeringTest : public ToolkitTest {
protected:
    // A flat floor at height 0 over the map's cells (24 units, cell (c, r) centred on
    // (24c, 24r)); '#' cells hold wall samples and are closed to the path search.
    void loadMaze(const std::vector<std::string>& map) {
        // The column count comes from the first row, so every row must be as long.
        const int columns = int(map[0].size()), rows = int(map.size());
        WorldBuilder b;
        // The tile starts 12 units before the first centre, so each cell spans its centre plus or
        // minus 12. For example, 16 columns run from -12 to 372.
        WorldTile t = flatTile(-12, -12, columns * 24.0f - 12, rows * 24.0f - 12, 0);
        t.flags = 0x4; // holds walls
        for (int r = 0; r < t.rows; ++r)
            for (int c = 0; c < t.columns; ++c) {
                // Samples are 4 units apart, six per cell: sample 6, at 24 units from the tile's
                // edge, maps to (6 * 4) / 24 = cell 1.
                const int cx = (c * 4) / 24, cy = (r * 4) / 24;
                if (map[size_t(cy)][size_t(cx)] == '#') t.at(c, r) = heightSample(0, 1);
            }
        b.addTile(t);
        // The path grid comes from the same map, so '#' cells are both walled and closed to the
        // search.
        b.navigation(0, 0, map);
        loadWorld(b);
    }
    // The centre of cell (c, r).
    static Vec3 cell(int c, int r) { return v3(c * 24.0f, r * 24.0f); }
    NamedCreature* chaser(const Vec3& at, float speed) {
        NamedCreature* c = named("Gnoll", at);
        c->moveSpeed = speed;
        c->turnRate = 2.0f;
        return c;
    }
};

TEST_F(SteeringTest, AChaserReachesAHeroBehindAWallByWaypoints) {
    // Row 4 is walled from column 0 to 10, leaving a gap at columns 11 to 15, so the chaser must
    // go round to the right.
    loadMaze({
        "................",
        "................",
        "................",
        "................",
        "###########.....",
        "................",
        "................",
        "................",
        "................",
    });
    Player* h = hero(0, cell(2, 1));
    NamedCreature* c = chaser(cell(2, 7), 120);
    c->heading = 0x4000; // facing the wall and the hero behind it
    bool usedWaypoints = false;
    int frames = 0;
    for (; frames < 900; ++frames) {
        c->pursue(h, 40, 0);
        // A waypoint is in use whenever approachPos.x is not kNoWaypoint.
        usedWaypoints = usedWaypoints || c->approachPos.x != float(kNoWaypoint);
        // Queued path requests are answered here once per frame, before the tick advances.
        runPathSearches();
        ++gameTick;
        if (vecDist2D(c->position, h->position) < 50) break;
        // y never drops to 0 or below, so the route never runs up to the row above the hero's.
        ASSERT_GT(c->position.y, 0.0f);
    }
    EXPECT_LT(frames, 900) << "still at " << c->position.x << ", " << c->position.y;
    EXPECT_TRUE(usedWaypoints);
    EXPECT_EQ(c->pathTarget, h);
    // State 5 is what stuck detection queues, as the next test shows.
    EXPECT_TRUE(std::find(c->states.begin(), c->states.end(), 5) == c->states.end())
        << "never stuck";
}

TEST_F(SteeringTest, SixtyStuckFramesResumeTheChase) {
    loadMaze({"............", "............", "............"});
    Player* h = hero(0, cell(10, 1));
    // With speed 0 every pursue leaves it in place.
    NamedCreature* c = chaser(cell(1, 1), 0); // cannot move
    // The first step only notes where it stands; the next sixty count.
    for (int i = 0; i <= 60; ++i) {
        EXPECT_TRUE(c->states.empty()) << i;
        c->pursue(h, 40, 0);
        ++gameTick;
    }
    // 61 calls: the first only records the position, and the next 60 are counted, so the 60th
    // queues state 5.
    EXPECT_EQ(c->states, std::vector<int>{5});
    EXPECT_EQ(c->stuckFrames, 60);
    // A gap of a tick starts the count again.
    gameTick += 1;
    c->pursue(h, 40, 0);
    EXPECT_EQ(c->stuckFrames, 0);
}

TEST_F(SteeringTest, AFrozenChaserDoesNotMove) {
    loadMaze({"............", "............", "............"});
    Player* h = hero(0, cell(10, 1));
    NamedCreature* c = chaser(cell(1, 1), 120);
    // A non-zero freeze level stops movement but not the calls.
    c->freezeLevel = 60;
    const Vec3 start = c->position;
    for (int i = 0; i < 10; ++i, ++gameTick) c->pursue(h, 40, 0);
    EXPECT_EQ(c->position.x, start.x);
    EXPECT_EQ(c->position.y, start.y);
    c->freezeLevel = 0;
    c->pursue(h, 40, 0);
    EXPECT_GT(c->position.x, start.x);
    // Within the stop distance it only turns.
    const Vec3 at = c->position;
    // A stop distance of 1000 exceeds the roughly 216 units to the hero, so it only turns.
    c->pursue(h, 1000, 0);
    EXPECT_EQ(c->position.x, at.x);
}

TEST_F(SteeringTest, AFleeBeyondTheLeashRunsHome) {
    loadMaze({"..........", "..........", ".........."});
    GameObject* threat = named("Kobold", v3(50, 24));
    for (auto [x, home] : {std::pair{97.0f, false}, std::pair{98.0f, true}}) {
        SCOPED_TRACE(x);
        NamedCreature* c = chaser(v3(x, 24), 60);
        c->home = v3(0, 24);
        // Home is at (0, 24), so the distance from home is x: 97² = 9409 is within 9600, and 98² =
        // 9604 is beyond.
        c->leash = 100; // 100² - 400 = 9600: 97² is within, 98² beyond
        gameTick = 1;
        while (c->onAiFrame(8)) ++gameTick; // keep the obstacle probe out
        c->fleeFrom(threat);
        // The threat sits on the home side at x 50, so fleeing straight away from it means heading
        // 0, and any other heading comes from turning toward home.
        if (home)
            EXPECT_NE(c->heading, 0) << "turning back toward home";
        else
            EXPECT_EQ(c->heading, 0) << "straight away from the threat";
        delete c;
    }
}

TEST_F(SteeringTest, WanderGoalsLieOnTheBitsOfTwiceTheRadius) {
    WorldBuilder b;
    // A flat floor around the creature at (400, 0), so the first point drawn is always on ground.
    b.addTile(flatTile(0, -400, 800, 400, 0));
    loadWorld(b);
    for (uint32_t seed = 0; seed < 40; ++seed) {
        NamedCreature* c = named("Kobold", v3(400, 0));
        gameSeed = seed;
        c->pickWanderGoal(300);
        Draws d{seed};
        // Each offset is a draw masked by 424, less 212, so it lies between -212 and 212 and only
        // the bits of 424 can vary.
        const int ox = int(d.next() & 424) - 212, oy = int(d.next() & 424) - 212;
        EXPECT_EQ(c->goalPoint.x - 400.0f, float(ox));
        EXPECT_EQ(c->goalPoint.y, float(oy));
        // Only two draws were used, so one try was enough.
        EXPECT_EQ(gameSeed, d.seed) << "the first point is on level ground";
        delete c;
    }
    // The leash bounds the radius; far from home the goal is home.
    NamedCreature* c = named("Kobold", v3(400, 0));
    c->leash = 100;
    c->pickWanderGoal(300); // r = 70
    EXPECT_LE(std::fabs(c->goalPoint.x - 400.0f), 70.0f);
    // 71 units from home is beyond the radius of 70, so the goal becomes home itself.
    c->position = v3(471, 0);
    c->pickWanderGoal(300);
    EXPECT_EQ(c->goalPoint.x, 400.0f);
    EXPECT_EQ(c->goalPoint.y, 0.0f);
    // No ground anywhere: ten tries of two draws, the last point taken.
    loadedWorld.unload();
    c->position = c->home;
    c->leash = 1000;
    // Replays the generator from its current state: ten tries of two draws each, keeping the x of
    // the tenth.
    Draws d{gameSeed};
    int lastX = 0;
    for (int i = 0; i < 10; ++i) {
        lastX = int(d.next() & 424) - 212;
        d.next();
    }
    c->pickWanderGoal(300);
    EXPECT_EQ(gameSeed, d.seed);
    EXPECT_EQ(c->goalPoint.x - 400.0f, float(lastX));
}

TEST_F(SteeringTest, AClearHeadingTurnsAwayFromAWall) {
    FakeWorld world;
    // With no hit hook, the probes see only the fake world's floor and wall.
    setResolveHitHook(nullptr);
    world.addFloor(0);
    world.addWall({-1, 0, 60});
    NamedCreature* c = named("Kobold", v3(0, 0));
    const int16_t left = c->findClearHeading(&c->position, 0, 1);
    // 0x100 has a low byte of 0, which picks the opposite turn from a low byte of 1: left comes
    // back positive and right negative.
    const int16_t right = c->findClearHeading(&c->position, 0, 0x100); // only the low byte counts
    EXPECT_GT(int(left), 0);
    EXPECT_LT(int(right), 0);
    // The search turns in steps of 2048.
    EXPECT_EQ(int(left) % 2048, 0);
    // The heading it finds is clear over 6 cells of 24 units, while straight ahead into the wall
    // is not.
    EXPECT_EQ(probeClearance(c, &c->position, left, 6 * 24.0f), 1.0f);
    EXPECT_LT(probeClearance(c, &c->position, 0, 6 * 24.0f), 1.0f);
    EXPECT_EQ(probeClearance(c, &c->position, int16_t(0x8000), 1000.0f), 1.0f);
    // A heading that is clear comes back at once.
    EXPECT_EQ(c->findClearHeading(&c->position, int16_t(0x8000), 1), int16_t(0x8000));
}

TEST_F(SteeringTest, ApproachingAPointEndsInTheQueuedState) {
    loadMaze({"..........", "..........", ".........."});
    NamedCreature* c = chaser(cell(1, 1), 60);
    // The state queued once it arrives.
    c->nextState = 12;
    c->approachPos = cell(8, 1);
    c->approachHeading = 0x4000;
    EXPECT_EQ(c->approachPoint(), 0) << "facing the point already";
    EXPECT_EQ(c->states, std::vector<int>{12});
    c->states.clear();
    c->heading = int16_t(0x8000); // facing away: turns and moves at half speed
    c->approachHeading = 0x4000;
    const float x = c->position.x;
    const int bits = c->approachPoint();
    // Turning while it moves still reports the landed bit and does not arrive.
    EXPECT_EQ(bits & MoveLanded, MoveLanded);
    EXPECT_TRUE(c->states.empty());
    // The reference point shares the new y, so this measures the step along x only: half speed
    // moves it about 0.5.
    EXPECT_NEAR(vecDist2D(c->position, v3(x, c->position.y)), 0.5f, 0.05f);
    c->heading = 0x6000;
    c->approachHeading = 0;
    // About 14 units away, inside its radius, so it arrives even though it faces neither the point
    // nor the approach heading.
    c->approachPos = vecAdd(c->position, v3(10, 10));
    c->approachPoint();
    EXPECT_EQ(c->states, std::vector<int>{12}) << "within the radius";
}

TEST_F(SteeringTest, WaypointsAreHandedOutThenAskedFor) {
    loadMaze({"............", "............", "............"});
    NamedCreature* c = named("Kobold", cell(1, 1));
    const Vec3 goal = cell(9, 1);
    float x, y;
    // With no path the first call queues a request, sets waypointIndex to kWaypointCount to mark
    // it pending and returns kNoWaypoint in x.
    EXPECT_EQ(c->nextWaypoint(&x, &y, &goal, 40, 0), 0) << "no path yet: asks";
    EXPECT_EQ(x, float(kNoWaypoint));
    EXPECT_EQ(c->waypointIndex, kWaypointCount) << "pending";
    EXPECT_EQ(pendingPathRequests(), 1);
    EXPECT_EQ(c->nextWaypoint(&x, &y, &goal, 40, 0), 0) << "nothing while pending";
    EXPECT_EQ(pendingPathRequests(), 1);
    // The answer resets the index to 0 and leaves pathAnswered at 0 for a found path.
    runPathSearches();
    EXPECT_EQ(c->waypointIndex, 0);
    EXPECT_EQ(c->pathAnswered, 0);
    int handed = 0;
    while (c->nextWaypoint(&x, &y, &goal, 40, 0)) ++handed;
    EXPECT_GE(handed, 1);
    EXPECT_EQ(pendingPathRequests(), 1) << "the end asks again";
    // A failed search: the end pair and the failure flag, read once by headForGoal.
    c->pathResult(0);
    EXPECT_EQ(c->waypointIndex, 0);
    EXPECT_EQ(c->waypoints[0].x, kNoWaypoint);
    EXPECT_EQ(c->pathAnswered, 1);
    c->goalPoint = goal;
    // The first call consumes the failure flag and returns false; the second heads for the goal
    // and returns true.
    EXPECT_FALSE(c->headForGoal());
    EXPECT_TRUE(c->headForGoal());
}

TEST_F(SteeringTest, AFullPathRingAnswersAtOnce) {
    loadMaze({"............", "............", "............"});
    std::vector<NamedCreature*> askers;
    // kPathRingSize - 1 queued requests already count as a full ring.
    for (int i = 0; i < kPathRingSize - 1; ++i) {
        NamedCreature* a = named("Kobold", cell(1, 1));
        a->requestPath(&a->position, 24, 0);
        askers.push_back(a);
    }
    NamedCreature* c = named("Kobold", cell(1, 1));
    const Vec3 goal = cell(9, 1);
    // With the ring full the request is answered on the spot as a failure instead of waiting.
    c->requestPath(&goal, 24, 0);
    EXPECT_EQ(c->pathAnswered, 1) << "answered as failed";
    EXPECT_EQ(c->waypoints[0].x, kNoWaypoint);
    EXPECT_EQ(c->waypointIndex, 0) << "not left pending: it asks again next time";
    // Running the searches empties the ring, so the next waypoint call can queue a request and go
    // pending.
    runPathSearches();
    float x, y;
    c->nextWaypoint(&x, &y, &goal, 24, 0);
    EXPECT_EQ(c->waypointIndex, kWaypointCount) << "queued now that there is room";
}

} // namespace
