// Falling platforms: the plain fall, the maze's route search and the neighbours it drops,
// signals, the whole fall-and-rise cycle, saved state, and a long chain searched without
// deep recursion.
#include "level_logic_fixture.h"

#include "props/fall_platform.h"

#include "kot/system/bytes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace levellogic;

namespace {

class FallPlatformTest : public LevelLogicTest {
  protected:
    // makeAs must return a platform bound to a world part (partIndex of 0 or more); on failure the
    // expectations record it and the result may be null.
    FallPlatform* platformAt(const char* cls, const Vec3& p, ObjectParams list = nullptr) {
        auto* f = makeAs<FallPlatform>(cls, p, list);
        EXPECT_NE(f, nullptr);
        EXPECT_GE(f ? f->partIndex : -1, 0);
        return f;
    }
    // Frames run until the platform leaves the state (at most limit).
    int framesIn(FallPlatform* f, int32_t state, int limit) {
        // Returns how many frames ran while the state still matched: 0 if the state already
        // differs, limit if it never changes; a platform that shakes for 35 frames gives 35.
        for (int i = 0; i < limit; ++i) {
            if (f->state != state) return i;
            runFrames(1);
        }
        return limit;
    }
    // A 3 x 3 maze 100 units apart around (100, 100); the goal, when given, at (200, 200).
    std::vector<FallPlatform*> maze(bool withGoal) {
        // A 3 by 3 grid of world parts, 100 apart, starting at the origin.
        world.addPartGrid(0, 0, 3, 3, 100);
        EXPECT_TRUE(loadWorld());
        std::vector<FallPlatform*> out;
        // Platforms are pushed row by row, so index r * 3 + c: ps[4] is the centre (100, 100) and
        // ps[8] is the goal corner (200, 200).
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                out.push_back(platformAt("FallPlatformMaze", v3(100.0f * c, 100.0f * r),
                                         withGoal && r == 2 && c == 2 ? params({"goal=1"}) : nullptr));
        return out;
    }
};

// The hero stands on platform 0; within 15 frames it leaves Resting, shakes for exactly 35 frames
// and then falls, playing one cue whose name starts with game_platform_fall.
TEST_F(FallPlatformTest, APlainPlatformFallsThirtyFiveFramesAfterAStep) {
    world.addPartGrid(0, 0, 2, 1, 100);
    ASSERT_TRUE(loadWorld());
    FallPlatform* under = platformAt("FallPlatform", v3(0, 0));
    FallPlatform* beside = platformAt("FallPlatform", v3(100, 0));
    heroAt(0, v3(0, 0));
    EXPECT_LE(framesIn(under, FallPlatform::Resting, 20), 15);
    EXPECT_EQ(framesIn(under, FallPlatform::Shaking, 100), 35);
    EXPECT_EQ(under->state, FallPlatform::Falling);
    EXPECT_EQ(cuesPlayed().size(), 1u);
    // rfind with position 0 returns 0 only when the name begins with the prefix.
    EXPECT_EQ(cuesPlayed()[0].rfind("game_platform_fall", 0), 0u);
    EXPECT_EQ(beside->state, FallPlatform::Resting) << "the platforms around a plain one stay";
}

// A hero flagged NotSolid stands on the platform for 60 frames without starting its fall.
TEST_F(FallPlatformTest, OnlySolidObjectsCount) {
    world.addPartAt(0, 0);
    ASSERT_TRUE(loadWorld());
    FallPlatform* f = platformAt("FallPlatform", v3(0, 0));
    Player* hero = heroAt(0, v3(0, 0));
    hero->flags |= NotSolid;
    runFrames(60);
    EXPECT_EQ(f->state, FallPlatform::Resting);
}

// trigger(0) gives a head start of 16 to 23 and shortens shaking to 35 minus it, for example 15
// frames for a head start of 20; a later trigger(1) while falling leaves both state and head start
// alone.
TEST_F(FallPlatformTest, ASignalStartsTheFallSoonerAndCountsOnlyAtRest) {
    world.addPartAt(0, 0);
    ASSERT_TRUE(loadWorld());
    FallPlatform* f = platformAt("FallPlatform", v3(0, 0), params({"callName=floor"}));
    f->trigger(0);
    EXPECT_GE(f->headStart, 16);
    EXPECT_LE(f->headStart, 23);
    EXPECT_EQ(framesIn(f, FallPlatform::Shaking, 100), 35 - f->headStart);
    const int16_t head = f->headStart;
    f->trigger(1);
    EXPECT_EQ(f->state, FallPlatform::Falling) << "a falling platform ignores signals";
    EXPECT_EQ(f->headStart, head);
}

TEST_F(FallPlatformTest, TheWholeCycleDownAndBackUp) {
    world.addPartAt(0, 0);
    ASSERT_TRUE(loadWorld());
    FallPlatform* f = platformAt("FallPlatform", v3(0, 0));
    f->trigger(1);
    framesIn(f, FallPlatform::Shaking, 100);
    const int falling = framesIn(f, FallPlatform::Falling, 1000);
    EXPECT_GT(f->drop, 720.0f);
    // Worked values: n = 97 gives 712.95 and n = 98 gives 727.65.
    EXPECT_EQ(falling, 98) << "9 n (n + 1) / 120 units after n frames passes 720 on the 98th";
    EXPECT_LE(worldPartBaseHeight(0), -720);
    // The platform is Down once its fall ends, and a signal at that point leaves it Down.
    f->trigger(1);
    EXPECT_EQ(f->state, FallPlatform::Down);
    const int down = framesIn(f, FallPlatform::Down, 1000);
    // The platform stays Down for more than 240 and at most 300 frames, then rises for 61 to 92
    // frames.
    EXPECT_GT(down, 4 * 60) << "five slow updates";
    EXPECT_LE(down, 5 * 60);
    const int rising = framesIn(f, FallPlatform::Rising, 1000);
    EXPECT_GE(rising, 61);
    EXPECT_LE(rising, 31 + 61);
    // After rising, the part's base height, its record position word, drop and counter are all
    // back at 0, with the heading's cos at 32767.
    EXPECT_EQ(worldPartBaseHeight(0), 0);
    EXPECT_EQ(objectField(0, WorldObjectRecord::Position + 4), 0);
    EXPECT_EQ(objectField(0, WorldObjectRecord::Cos), 32767) << "back at its rest heading";
    EXPECT_EQ(f->drop, 0.0f);
    EXPECT_EQ(f->counter, 0);
}

TEST_F(FallPlatformTest, RisingSpinsTheWayUp) {
    world.addPartAt(0, 0);
    ASSERT_TRUE(loadWorld());
    FallPlatform* f = platformAt("FallPlatform", v3(0, 0));
    f->state = FallPlatform::Rising;
    f->counter = 29; // the next update is c = 30: t = 0.5
    scheduleEveryFrame(f);
    runFrames(1);
    // Judging by -360 standing for -90 units, the record position word holds four times the
    // height.
    EXPECT_EQ(objectField(0, WorldObjectRecord::Position + 4), -360); // -90 units
    // -90 * 153 = -13770, which fits in int16; as a heading of 65536 steps per turn this is about
    // -75.6 degrees, so the sin word is about -31740.
    const int16_t heading = truncToInt16(-90.0 * 153.0);
    EXPECT_NEAR(objectField(0, WorldObjectRecord::Sin), std::lround(32767 * std::sin(heading * 2 * M_PI / 65536)), 2);
}

TEST_F(FallPlatformTest, AMazeStepKeepsOnlyTheRoutesFarthestNeighbours) {
    std::vector<FallPlatform*> ps = maze(true);
    FallPlatform* centre = ps[4];
    heroAt(0, v3(100, 100));
    EXPECT_LE(framesIn(centre, FallPlatform::Resting, 20), 15);
    // The route search ran during the last frame, so its marks carry gameTick - 1.
    const int32_t tick = gameTick - 1;
    EXPECT_EQ(centre->routeTick, tick);
    EXPECT_EQ(ps[8]->routeTick, tick) << "the goal is on the route";
    // g is the deepest route depth among the marked neighbours.
    int16_t g = 0;
    for (FallPlatform* p : ps)
        if (p != centre && p->routeTick == tick) g = std::max(g, p->routeDepth);
    int staying = 0;
    for (FallPlatform* p : ps) {
        if (p == centre) continue;
        // A neighbour stays Resting exactly when it lies on the route at depth g; every other
        // neighbour gets a head start of at least 16.
        const bool stays = p->routeTick == tick && p->routeDepth == g;
        EXPECT_EQ(p->state == FallPlatform::Resting, stays);
        staying += stays;
        if (!stays) {
            EXPECT_GE(p->headStart, 16);
        }
    }
    EXPECT_GE(staying, 1);
    // The neighbours fall within 34 frames, the platform stepped on after 50.
    EXPECT_EQ(framesIn(centre, FallPlatform::Shaking, 100), 50);
    for (FallPlatform* p : ps)
        if (p != centre && p->state != FallPlatform::Resting) {
            EXPECT_EQ(p->state, FallPlatform::Falling);
        }
}

// Without a goal, all nine platforms (the centre included) start shaking, and a search from the
// centre returns 0.
TEST_F(FallPlatformTest, WithoutARouteEveryNeighbourFalls) {
    std::vector<FallPlatform*> ps = maze(false);
    heroAt(0, v3(100, 100));
    framesIn(ps[4], FallPlatform::Resting, 20);
    for (FallPlatform* p : ps) EXPECT_EQ(p->state, FallPlatform::Shaking);
    EXPECT_EQ(ps[4]->markPathToGoal(0), 0);
}

// A maze platform saves 4 bytes holding little-endian 1; restoring 0xFFFFFF01 into a plain one
// sets maze to 1 and leaves it Resting, and a 2-byte record is refused with 0.
TEST_F(FallPlatformTest, SavedStateHoldsOnlyTheMazeFlag) {
    world.addPartGrid(0, 0, 2, 1, 100);
    ASSERT_TRUE(loadWorld());
    FallPlatform* f = platformAt("FallPlatformMaze", v3(0, 0));
    f->trigger(1);
    runFrames(40);
    uint8_t record[4];
    ASSERT_EQ(f->saveState(record), 4);
    EXPECT_EQ(KOT::loadU32LE(record), 1u);
    FallPlatform* plain = platformAt("FallPlatform", v3(100, 0));
    KOT::storeU32LE(record, 0xFFFFFF01u);
    ASSERT_EQ(plain->restoreState(record, 4), 4);
    EXPECT_EQ(plain->maze, 1) << "the flag comes from the low byte";
    EXPECT_EQ(plain->state, FallPlatform::Resting) << "a reloaded platform is at rest";
    EXPECT_EQ(plain->restoreState(record, 2), 0);
}

TEST_F(FallPlatformTest, ALongChainIsSearchedWithoutDeepRecursion) {
    // A winding chain: rows of platforms 150 apart, joined at alternate ends by two more; the
    // pools hold at most 928 objects, so the chain has 880 platforms.
    constexpr int kRow = 56, kRows = 15;
    std::vector<Vec3> points;
    for (int r = 0; r < kRows; ++r) {
        const float y = -4300.0f + 400.0f * r;
        for (int i = 0; i < kRow; ++i) {
            // Odd rows run right to left, so each row ends at the x where the two joiners (133 and
            // 266 above it) lead to the next row, 400 up.
            const int c = r % 2 ? kRow - 1 - i : i;
            points.push_back(v3(-4200.0f + 150.0f * c, y));
        }
        if (r + 1 < kRows) {
            const float x = r % 2 ? -4200.0f : -4200.0f + 150.0f * (kRow - 1);
            points.push_back(v3(x, y + 133));
            points.push_back(v3(x, y + 266));
        }
    }
    for (const Vec3& p : points) world.addPartAt(p.x, p.y);
    ASSERT_TRUE(loadWorld());
    std::vector<FallPlatform*> chain;
    for (size_t i = 0; i < points.size(); ++i)
        chain.push_back(platformAt("FallPlatformMaze", points[i], i + 1 == points.size() ? params({"goal=1"}) : nullptr));
    ASSERT_EQ(chain.back()->partIndex, int(points.size()) - 1);
    // The search runs within this call, so the goal is marked with the current gameTick, and no
    // marked platform lies deeper than the goal.
    EXPECT_EQ(chain.front()->markPathToGoal(0), 1);
    EXPECT_EQ(chain.back()->routeTick, gameTick);
    EXPECT_GT(chain.back()->routeDepth, 800) << "the route runs along the chain";
    for (FallPlatform* p : chain)
        if (p->routeTick == gameTick) {
            EXPECT_LE(p->routeDepth, chain.back()->routeDepth);
        }
}

} // namespace
