// Ground, wall and world part queries on small builder worlds.
#include "world_fixture.h"

#include "play/play_state.h"
#include "world/collision_queries.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace testsupport;

namespace {

// Adds nothing to BuiltWorldTest, so these tests share one suite name and use the fixture's load,
// tile and object helpers.
class CollisionQueryTest : public BuiltWorldTest {};

// z defaults to 0, so a two-argument position stands at foot height 0.
Vec3 at(float x, float y, float z = 0) { return Vec3{x, y, z}; }

// A single tile at height 5 covers 0 to 160 on both axes. Outside any tile, sampleFloorHeight
// answers 0, but the floor searches answer -1000000, their value for no ground.
TEST_F(CollisionQueryTest, OutsideTheGridThereIsNoGround) {
    WorldBuilder b;
    b.addTile(flatTile(0, 0, 160, 160, 5));
    ASSERT_TRUE(load(b));
    const Vec3 inside = at(80, 80), outside = at(-500, 80);
    EXPECT_EQ(sampleFloorHeight(&inside), 5);
    EXPECT_EQ(findFloorBelow(&inside, 8), 5);
    EXPECT_EQ(sampleFloorHeight(&outside), 0);
    EXPECT_EQ(findFloorBelow(&outside, 8), -1000000);
    EXPECT_EQ(findHighestFloor(&outside, 8), -1000000);
    // Broken positions are outside too.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each position has a NaN or out-of-range coordinate, and every query must treat it like a
    // point off the grid.
    const Vec3 broken[] = {at(nan, 80), at(80, nan), at(3e38f, -3e38f), at(1e30f, 1e30f), at(-1e30f, 80)};
    for (const Vec3& p : broken) {
        EXPECT_EQ(sampleFloorHeight(&p), 0);
        EXPECT_EQ(findHighestFloor(&p, 8), -1000000);
        EXPECT_EQ(isNearWallSample(&p, 8), 0.0f);
        // A sweep result of 1 means the whole move is free. The same value comes back when there
        // is nothing to hit.
        EXPECT_EQ(sweepAgainstWalls(&p, at(10, 0), 8, 1, nullptr), 1.0f);
    }
    // A NaN radius finds no floor at all. A radius of 1e30 still finds the tile under the point.
    EXPECT_EQ(findHighestFloor(&inside, nan), -1000000);
    EXPECT_EQ(findHighestFloor(&inside, 1e30f), 5);
}

// The tile holds a wall sample at column 10, row 10, which is (40, 40) at 4 units per sample, and
// it is flagged HoldsWalls. The Ignored flag must still hide both its floor and its wall from
// every query, including collection.
TEST_F(CollisionQueryTest, IgnoredTilesAreInvisibleToEveryQuery) {
    WorldBuilder b;
    WorldTile t = flatTile(0, 0, 160, 160, 30);
    t.at(10, 10) = heightSample(30, 1);
    t.flags = FloorTile::Ignored | FloorTile::HoldsWalls;
    b.addTile(t);
    ASSERT_TRUE(load(b));
    const Vec3 p = at(42, 42);
    EXPECT_EQ(sampleFloorHeight(&p), 0);
    EXPECT_EQ(findFloorBelow(&p, 20), -1000000);
    EXPECT_EQ(findHighestFloor(&p, 20), -1000000);
    EXPECT_EQ(isNearWallSample(&p, 20), 0.0f);
    EXPECT_EQ(sweepAgainstWalls(&p, at(60, 0), 8, 1, nullptr), 1.0f);
    uint8_t* out[4];
    // Collection only takes tiles not yet marked with the current stamp, so each collect here
    // starts with a fresh stamp.
    takeVisitStamp(currentWorld);
    EXPECT_EQ(collectCollisionPolys(0, 0, 160, 160, out, 4), 0);
    // Even with nothing collected, the list is closed with a null entry in out[0].
    EXPECT_EQ(out[0], nullptr);
}

// Floor at 0 with a ledge tile over x 80..120, y 0..40, and the feet at (100, 20, 0).
// findFloorBelow takes the ledge only up to 12 above the feet (12 gives 12, 13 falls back to 0).
// findHighestFloor takes 13, and for -5 the base floor at 0 is higher.
TEST_F(CollisionQueryTest, LedgesUpToTwelveAboveTheFeetAreFloor) {
    struct Case {
        int ledge;
        float below, highest;
    } cases[] = {{12, 12, 12}, {13, 0, 13}, {-5, 0, 0}};
    for (const Case& c : cases) {
        WorldBuilder b;
        b.addTile(flatTile(0, 0, 160, 160, 0));
        b.addTile(flatTile(80, 0, 120, 40, c.ledge));
        ASSERT_TRUE(load(b));
        const Vec3 feet = at(100, 20, 0);
        EXPECT_EQ(findFloorBelow(&feet, 8), c.below) << c.ledge;
        EXPECT_EQ(findHighestFloor(&feet, 8), c.highest) << c.ledge;
        EXPECT_EQ(sampleFloorHeight(&feet), std::max(0, c.ledge)) << c.ledge;
    }
}

TEST_F(CollisionQueryTest, FloorWithinTheRadiusOnly) {
    WorldBuilder b;
    WorldTile t = flatTile(0, 0, 160, 160, 0);
    // At 4 units per sample, column 20, row 10 lies at (80, 40). A radius of 12 reaches 3 samples.
    t.at(20, 10) = heightSample(9); // sample point (80, 40)
    b.addTile(t);
    ASSERT_TRUE(load(b));
    // Distance in samples must be below radius / 4: the sample stands at (80, 40).
    const Vec3 near = at(80 - 11.9f, 40), far = at(80 - 12.1f, 40);
    // 11.9 units is 2.975 samples, inside the 3-sample reach, so the sample at height 9 counts.
    // 12.1 units is 3.025 samples, outside it.
    EXPECT_EQ(findHighestFloor(&near, 12), 9);
    EXPECT_EQ(findHighestFloor(&far, 12), 0);
    EXPECT_EQ(findFloorBelow(&far, 12), 0);
    // The same along the rows and on the diagonal (3 samples: 8.49 units on each axis).
    const struct {
        float dx, dy;
        float floor;
    } cases[] = {{0, -11.9f, 9}, {0, 12.1f, 0}, {-8.4f, -8.4f, 9}, {8.6f, 8.6f, 0}, {8.4f, -8.4f, 9}, {-8.6f, 8.6f, 0}};
    for (const auto& c : cases) {
        const Vec3 p = at(80 + c.dx, 40 + c.dy);
        EXPECT_EQ(findHighestFloor(&p, 12), c.floor) << c.dx << " " << c.dy;
        EXPECT_EQ(findFloorBelow(&p, 12), c.floor) << c.dx << " " << c.dy;
    }
}

// The tile is built with -40 as its sixth flatTile argument. findFloorBelow reports -40 under any
// level name except exactly "swamp", where it reports -12, so "swamp1" must not match.
TEST_F(CollisionQueryTest, SwampBoundOnlyForThatExactName) {
    WorldBuilder b;
    b.addTile(flatTile(0, 0, 160, 160, 0, -40));
    ASSERT_TRUE(load(b));
    const Vec3 p = at(50, 50, 0);
    std::strcpy(currentLevelName, "swamp1");
    EXPECT_EQ(findFloorBelow(&p, 8), -40);
    std::strcpy(currentLevelName, "swamp");
    EXPECT_EQ(findFloorBelow(&p, 8), -12);
    // The level name is global, so it is emptied again to keep the swamp rule out of later tests.
    currentLevelName[0] = '\0';
}

// Turned and flipped tiles: a marked sample is found where the tile's frame puts it.
TEST_F(CollisionQueryTest, TurnedAndFlippedTilesPlaceTheirSamples) {
    // The angles cover zero, both signs and more than a quarter turn, each with and without
    // flipped rows.
    for (float angle : {0.0f, 0.5f, 1.9f, -2.5f})
        for (bool flip : {false, true}) {
            WorldBuilder b;
            WorldTile t = flatTile(0, 0, 64, 48, 0);
            t.originX = 200, t.originY = 200;
            t.angle = angle;
            t.flipRows = flip;
            t.at(3, 2) = heightSample(50);
            b.addTile(t);
            ASSERT_TRUE(load(b));
            // cos and sin are rounded to steps of 1/32767, so the expected world positions carry
            // the same 16-bit precision as a turned tile's frame.
            const float c = std::lround(std::cos(angle) * 32767) / 32767.0f, s = std::lround(std::sin(angle) * 32767) / 32767.0f;
            // Maps tile coordinates in samples (u along columns, v along rows) to the level. Each
            // sample is 4 units from the origin at (200, 200), turned by the angle, with v negated
            // when rows are flipped.
            auto level = [&](float u, float v) {
                if (flip) v = -v;
                return at(200 + 4 * (u * c - v * s), 200 + 4 * (u * s + v * c));
            };
            // marked is the centre of sample (3, 2). plain lies in the flat part of the tile. off,
            // at u = -2, lies outside the tile's columns.
            const Vec3 marked = level(3.5f, 2.5f), plain = level(8.5f, 6.5f), off = level(-2, 4);
            EXPECT_EQ(sampleFloorHeight(&marked), 50) << angle << " " << flip;
            EXPECT_EQ(sampleFloorHeight(&plain), 0) << angle << " " << flip;
            EXPECT_EQ(findHighestFloor(&off, 4), -1000000) << angle << " " << flip;
            // A radius of 32 reaches 8 samples. From (8.5, 6.5) to (3.5, 2.5) is sqrt(25 + 16),
            // about 6.4 samples, so the marked height of 50 is the highest floor.
            EXPECT_EQ(findHighestFloor(&plain, 32), 50) << angle << " " << flip;
        }
}

// Only wall bit 1 is found. The bit-2 sample at (120, 120) is not, even with the query standing on
// it. At (40, 47.9) the wall sample is 7.9 units away, inside radius 8; at 48.1 it is outside.
TEST_F(CollisionQueryTest, WallSamplesNearASpot) {
    WorldBuilder b;
    WorldTile t = flatTile(0, 0, 160, 160, 0);
    t.at(10, 10) = heightSample(0, 1); // (40, 40)
    t.at(30, 30) = heightSample(0, 2); // another wall bit: not the collision one
    b.addTile(t);
    ASSERT_TRUE(load(b));
    const Vec3 near = at(40, 47.9f), far = at(40, 48.1f), other = at(120, 120);
    EXPECT_EQ(isNearWallSample(&near, 8), 1.0f);
    EXPECT_EQ(isNearWallSample(&far, 8), 0.0f);
    EXPECT_EQ(isNearWallSample(&other, 8), 0.0f);
}

class WallSweepTest : public BuiltWorldTest {
protected:
    // Floor at 0 with a line of samples at x = 80 (column 20): a wall bit, or ground of
    // `height` units.
    void wallAt80(int wallBits, int height) {
        WorldBuilder b;
        WorldTile t = flatTile(0, 0, 160, 160, 0);
        for (int r = 0; r < t.rows; ++r) t.at(20, r) = heightSample(height, wallBits);
        t.flags = wallBits ? FloorTile::HoldsWalls : 0;
        b.addTile(t);
        ASSERT_TRUE(load(b));
    }
};

// The mover at z = 100 is far above the line, yet a wall bit still blocks it.
TEST_F(WallSweepTest, AWallBitStopsEvenBelowTheMover) {
    wallAt80(1, 0);
    const Vec3 high = at(40, 40, 100);
    Vec3 normal{9, 9, 9};
    const float f = sweepAgainstWalls(&high, at(80, 0), 8, 1, &normal);
    // The circle of radius 8 (2 samples) touches the sample at x = 80 from x = 72.
    EXPECT_NEAR(f, 32.0f / 80.0f, 0.02f);
    // The normal points along -x, from the wall back toward the mover. Its z stays 0 even though
    // the mover started high.
    EXPECT_NEAR(normal.x, -1.0f, 0.01f);
    EXPECT_NEAR(normal.y, 0.0f, 0.01f);
    EXPECT_EQ(normal.z, 0.0f);
    // The same line as plain ground: below the mover it is stepped over.
    wallAt80(0, 0);
    EXPECT_EQ(sweepAgainstWalls(&high, at(80, 0), 8, 1, nullptr), 1.0f);
}

// The line is ground 20 high at x = 80. From z = 0 with no rise, 12 of step-up falls short of 20.
// Rising 40 over the move adds enough to pass.
TEST_F(WallSweepTest, HighGroundStopsUnlessTheMoverRisesAboveIt) {
    wallAt80(0, 20);
    const Vec3 start = at(40, 42, 0);
    EXPECT_LT(sweepAgainstWalls(&start, at(80, 0, 0), 8, 1, nullptr), 1.0f);
    // 12 to step up, the rest from rising along the move.
    EXPECT_EQ(sweepAgainstWalls(&start, at(80, 0, 40), 8, 1, nullptr), 1.0f);
    // Starting at z = 10, the 12 of step-up reaches 22, above the ground's 20, so the flat move is
    // free.
    const Vec3 onTop = at(40, 42, 10);
    EXPECT_EQ(sweepAgainstWalls(&onTop, at(80, 0, 0), 8, 1, nullptr), 1.0f);
}

TEST_F(WallSweepTest, NoHorizontalMoveIsNeverStopped) {
    wallAt80(1, 0);
    // x = 78 is 2 units from the wall, inside radius 8. Even so, a move with zero x and y returns
    // the full 1.
    const Vec3 touching = at(78, 40, 0);
    EXPECT_EQ(sweepAgainstWalls(&touching, at(0, 0, -50), 8, 1, nullptr), 1.0f);
}

TEST_F(WallSweepTest, StartingAgainstAWallGivesBelowZero) {
    wallAt80(1, 0);
    // The start is 4 units from the wall with radius 8, so it already overlaps. A move toward the
    // wall returns a negative fraction; a move away returns 1.
    const Vec3 overlapping = at(76, 42, 0);
    EXPECT_LT(sweepAgainstWalls(&overlapping, at(40, 0), 8, 1, nullptr), 0.0f);
    // Moving away is free.
    EXPECT_EQ(sweepAgainstWalls(&overlapping, at(-40, 0), 8, 1, nullptr), 1.0f);
}

// Eighty 16-unit tiles, ten across and eight down, fill the single cell from 0 to 160.
TEST_F(CollisionQueryTest, CollectingStopsOneShortOfTheCapacity) {
    WorldBuilder b;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) b.addTile(flatTile(x * 16.0f, y * 16.0f, x * 16.0f + 16, y * 16.0f + 16, 0));
    ASSERT_TRUE(load(b));
    uint8_t* out[80];
    takeVisitStamp(currentWorld);
    // Capacity 64 yields 63 tiles, because one slot is always kept for the closing null.
    EXPECT_EQ(collectCollisionPolys(0, 0, 160, 160, out, 64), 63);
    EXPECT_EQ(out[63], nullptr);
    // The same stamp: the 63 are not collected again, the other 17 are.
    EXPECT_EQ(collectCollisionPolys(0, 0, 160, 160, out, 80), 17);
    takeVisitStamp(currentWorld);
    // Capacity 1 leaves only the slot for the null, so nothing is collected.
    EXPECT_EQ(collectCollisionPolys(0, 0, 160, 160, out, 1), 0);
    EXPECT_EQ(out[0], nullptr);
}

// The tiles a query should collect, by the plain rule: the cells from the floor of each bound
// over 160 (clamped to the grid) walked row by row, each listed tile taken once in that order
// when it is not ignored and its stored rectangle meets the query's.
std::vector<uint8_t*> plainCollect(uint8_t* w, float minX, float minY, float maxX, float maxY, int capacity) {
    using namespace world;
    // Turns a coordinate into a grid index. 0.00625 is 1/160, so -203 gives floor(-1.26875) = -2,
    // minus the grid origin. A NaN gives cell 0. The clamp is done in double, so infinities and
    // 1e30 land on the grid edge without overflowing int32.
    auto cell = [](float v, int32_t origin, int32_t size) {
        const float f = std::floor(v * 0.00625f);
        if (f != f) return 0;
        return static_cast<int32_t>(std::clamp(double(f) - origin, 0.0, double(size - 1)));
    };
    const int32_t width = header(w, WorldHeader::GridWidth), height = header(w, WorldHeader::GridHeight);
    const int32_t ox = header(w, WorldHeader::GridOriginX), oy = header(w, WorldHeader::GridOriginY);
    std::vector<uint8_t*> found;
    // Walks the rows from the lower bound's cell to the upper's, and inside each row the columns,
    // so the order is row by row. An inverted bound leaves the loop empty.
    for (int32_t r = cell(minY, oy, height); r <= cell(maxY, oy, height); ++r)
        for (int32_t c = cell(minX, ox, width); c <= cell(maxX, ox, width); ++c)
            for (const uint8_t* e = follow(follow(w + WorldHeader::CellTable) + (r * width + c) * 4); i16(e) != -1; e += 2) {
                uint8_t* t = tileAt(w, i16(e));
                // A tile listed in several cells is taken only at its first meeting.
                if (std::find(found.begin(), found.end(), t) != found.end()) continue;
                if (u16(t + FloorTile::Flags) & FloorTile::Ignored) continue;
                // The overlap test is inclusive and uses the tile's stored 16-bit rectangle.
                // Keeping below capacity - 1 leaves the slot for the null, as
                // collectCollisionPolys does.
                if (float(i16(t + FloorTile::MinX)) <= maxX && float(i16(t + FloorTile::MaxX)) >= minX &&
                    float(i16(t + FloorTile::MinY)) <= maxY && float(i16(t + FloorTile::MaxY)) >= minY &&
                    int(found.size()) < capacity - 1)
                    found.push_back(t);
            }
    return found;
}

TEST_F(CollisionQueryTest, QueriesCollectTheTilesTheirRectangleMeetsInCellOrder) {
    // Tiles off the 160 lattice, on both sides of 0, one turned (its stored rectangle rounded
    // outwards), one ignored, edges touching cell edges and each other.
    WorldBuilder b;
    // These tiles sit off the 160 lattice, on both sides of 0. Their edges meet one another and
    // the cell lines.
    b.addTile(flatTile(-203, -77, -43, 83, 1));
    b.addTile(flatTile(-43, -77, 117, 83, 2));
    b.addTile(flatTile(0, 160, 160, 320, 3));
    b.addTile(flatTile(160, 160, 320, 320, 4));
    b.addTile(flatTile(117, -77, 277, 3, 5));
    WorldTile turned = flatTile(300, 0, 380, 80, 6);
    turned.angle = 0.3f;
    b.addTile(turned);
    WorldTile ignored = flatTile(-43, 83, 117, 163, 7);
    ignored.flags = FloorTile::Ignored;
    b.addTile(ignored);
    ASSERT_TRUE(load(b));
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // With 22 x values and 11 y values, all four corners combine to 58,564 rectangles. This
    // includes inverted ones, infinities and NaN, each compared against plainCollect.
    const float xs[] = {-inf, -1e30f, -40001, -203.5f, -203, -160, -159.99f, -43.25f, -43, -0.5f, 0, 0.25f,
                        116.999f, 117, 159.999f, 160, 277.5f, 320, 40001, 1e30f, inf, nan};
    const float ys[] = {-inf, -77.5f, -77, -0.25f, 0, 83, 159.5f, 160, 320.75f, 1e30f, nan};
    uint8_t* out[8];
    for (const float x0 : xs)
        for (const float x1 : xs)
            for (const float y0 : ys)
                for (const float y1 : ys) {
                    // Capacity 3 on this subset checks that both collectors stop at the same tile.
                    const int capacity = (x0 == 0 && y1 == 320.75f) ? 3 : 8; // one short run too
                    // Every query gets a new stamp, so tiles taken by the previous query are not
                    // hidden.
                    takeVisitStamp(currentWorld);
                    const int32_t n = collectCollisionPolys(x0, y0, x1, y1, out, capacity);
                    const std::vector<uint8_t*> want = plainCollect(currentWorld, x0, y0, x1, y1, capacity);
                    ASSERT_EQ(std::vector<uint8_t*>(out, out + n), want) << x0 << ' ' << y0 << ' ' << x1 << ' ' << y1;
                    // After the n tiles, the list must be closed with a null.
                    ASSERT_EQ(out[n], nullptr);
                }
}

// Tile 0 keeps a stored stamp of 1, and the global stamp sits at its largest value. The next query
// wraps the stamp to 1. If the stored 1 survived the wrap, the tile would read as already visited
// and no floor of 7 would be found.
TEST_F(CollisionQueryTest, StampWrapClearsEveryTileStamp) {
    WorldBuilder b;
    b.addTile(flatTile(0, 0, 160, 160, 7));
    ASSERT_TRUE(load(b));
    world::put32(tile(0) + FloorTile::VisitStamp, 1); // left by a query long ago
    collisionVisitStamp = 0xFFFFFFFFu;
    const Vec3 p = at(80, 80);
    EXPECT_EQ(findHighestFloor(&p, 8), 7); // the wrap must not skip the tile
    EXPECT_EQ(collisionVisitStamp, 1u);
}

class WorldPartTest : public BuiltWorldTest {
protected:
    // Two side-by-side tiles and three objects whose boxes step 100 apart along x. The third
    // object is mirrored. Part 0 has two objects, a rest value of 200 and tile 0. Part 1 starts at
    // object 2, with a rest value of 240 and tile 1.
    void SetUp() override {
        WorldBuilder b;
        b.addTile(flatTile(0, 0, 160, 160, 0));
        b.addTile(flatTile(160, 0, 320, 160, 0));
        b.addMesh();
        for (int i = 0; i < 3; ++i) {
            WorldObjectDesc o;
            o.boxMin[0] = 100.0f * i, o.boxMin[1] = 10, o.boxMin[2] = 0;
            o.boxMax[0] = 100.0f * i + 150, o.boxMax[1] = 200, o.boxMax[2] = 120;
            o.flags = i == 2 ? WorldObjectRecord::Mirrored : 0;
            b.addObject(o);
        }
        WorldPartDesc a;
        a.objectCount = 2;
        a.rest[0] = 200;
        a.tile = 0;
        b.addPart(a);
        WorldPartDesc c;
        c.firstObject = 2;
        c.rest[0] = 240;
        c.tile = 1;
        b.addPart(c);
        ASSERT_TRUE(load(b));
    }
};

TEST_F(WorldPartTest, TheNearestPartIsClaimedOnce) {
    const Vec3 nearA = at(215, 0), nearB = at(250, 0), far = at(500, 0);
    // At x = 500 no part is claimed.
    EXPECT_EQ(claimWorldPart(&far), -1);
    // x = 215 is 15 from part 0's 200 and 25 from part 1's 240, so part 0 is the nearest.
    EXPECT_EQ(claimWorldPart(&nearA), 0);
    EXPECT_EQ(claimWorldPart(&nearA), -1); // nearest taken: the free one farther away is not tried
    EXPECT_EQ(claimWorldPart(&nearB), 1);
}

TEST_F(WorldPartTest, BoundsHeightUnlitAndPlacement) {
    Vec3 lo, hi;
    getWorldPartBounds(0, &lo, &hi);
    EXPECT_EQ(lo.x, 48); EXPECT_EQ(lo.y, 58); EXPECT_EQ(lo.z, 48);
    EXPECT_EQ(hi.x, 202); EXPECT_EQ(hi.y, 152); EXPECT_EQ(hi.z, 72);
    // An index of -1 gives bounds of zero.
    getWorldPartBounds(-1, &lo, &hi);
    EXPECT_EQ(lo.x, 0); EXPECT_EQ(hi.z, 0);

    setWorldPartHeight(0, 37.9f);
    // The height 37.9 is stored as 37 in tile 0's BaseHeight, and the floor under (80, 80) follows
    // it.
    EXPECT_EQ(world::i16(tile(0) + FloorTile::BaseHeight), 37);
    const Vec3 p = at(80, 80);
    EXPECT_EQ(sampleFloorHeight(&p), 37);

    markWorldPartUnlit(0);
    EXPECT_TRUE(world::u16(object(0) + WorldObjectRecord::Flags) & WorldObjectRecord::Unlit);
    EXPECT_TRUE(world::u16(object(1) + WorldObjectRecord::Flags) & WorldObjectRecord::Unlit);
    // Only the claimed part's objects, 0 and 1, get Unlit. Object 2 belongs to part 1 and is left
    // alone.
    EXPECT_FALSE(world::u16(object(2) + WorldObjectRecord::Flags) & WorldObjectRecord::Unlit);

    // A quarter turn: (X, Y) = (200 + 4 * 10, 0) turns to (0, -240) unmirrored and
    // (0, 240) mirrored; the rotation becomes (0, 1).
    const Vec3 offset = at(10, 0, 5);
    placeWorldPart(0, &offset, 0x4000);
    EXPECT_NEAR(world::i16(object(0) + WorldObjectRecord::Position), 0, 1);
    EXPECT_NEAR(world::i16(object(0) + WorldObjectRecord::Position + 2), -240, 1);
    // The offset's z of 5 becomes 4 * 5 = 20.
    EXPECT_EQ(world::i16(object(0) + WorldObjectRecord::Position + 4), 20);
    EXPECT_EQ(world::i16(object(0) + WorldObjectRecord::Cos), 0);
    EXPECT_EQ(world::i16(object(0) + WorldObjectRecord::Sin), 32767);
    placeWorldPart(1, &offset, 0x4000);
    // Part 1's mirrored object lands at y = 240 + 4 * 10 = 280.
    EXPECT_NEAR(world::i16(object(2) + WorldObjectRecord::Position + 2), 280, 1);
    // -1 and 5 are outside the two parts, and the calls must leave every object as it was.
    placeWorldPart(-1, &offset, 0); // nothing
    placeWorldPart(5, &offset, 0);
}

// A release lets the same part be claimed again. Setting a base height and toggling Ignored moves
// the floor under (80, 80) between 12 and no ground. Flagging part 0 leaves tile 1 untouched.
TEST_F(WorldPartTest, ReleaseIgnoreAndBaseHeight) {
    const Vec3 nearA = at(215, 0);
    ASSERT_EQ(claimWorldPart(&nearA), 0);
    releaseWorldPart(0);
    EXPECT_EQ(claimWorldPart(&nearA), 0) << "a released part is claimed again";

    const Vec3 p = at(80, 80);
    setWorldPartHeight(0, 12.0f);
    EXPECT_EQ(worldPartBaseHeight(0), 12);
    EXPECT_EQ(findHighestFloor(&p, 8), 12);
    setWorldPartIgnored(0, true);
    EXPECT_TRUE(world::u16(tile(0) + FloorTile::Flags) & FloorTile::Ignored);
    EXPECT_EQ(findHighestFloor(&p, 8), kNoGround) << "an ignored tile is no floor";
    EXPECT_FALSE(world::u16(tile(1) + FloorTile::Flags) & FloorTile::Ignored);
    setWorldPartIgnored(0, false);
    EXPECT_EQ(findHighestFloor(&p, 8), 12);

    // Negative and unknown indexes change nothing.
    for (int32_t index : {-1, -5, 2, 9999}) {
        releaseWorldPart(index);
        setWorldPartIgnored(index, true);
        EXPECT_EQ(worldPartBaseHeight(index), 0) << index;
    }
    EXPECT_FALSE(world::u16(tile(0) + FloorTile::Flags) & FloorTile::Ignored);
    EXPECT_EQ(claimWorldPart(&nearA), -1) << "still claimed";
}

} // namespace
