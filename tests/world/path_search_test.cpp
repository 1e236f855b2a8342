// Path searches over builder mazes.
#include "tests/objects/object_fixture.h"

#include "render/view.h"
#include "tests/support/current_world.h"
#include "objects/path_search.h"
#include "world/world_anim_slots.h"
#include "world/world_block.h"

#include <string>
#include <utility>

using namespace testsupport;

namespace {

class Asker : public GameObject {
public:
    explicit Asker(const Vec3& p) : GameObject(&p, nullptr, nullptr) {
        for (int16_t& w : waypoints) w = 0x5555;
    }
    void pathResult(int ok) override { results.push_back(ok); }
    std::vector<int> results;
    int16_t waypoints[2 * 40];
};

using Cell = std::pair<int, int>; // column, row

class PathTest : public ObjectTest {
protected:
    void SetUp() override {
        ObjectTest::SetUp();
        resetPathSearches();
    }
    void TearDown() override {
        resetPathSearches();
        world.unload();
        ObjectTest::TearDown();
    }
    void load(const WorldBuilder& b) { ASSERT_TRUE(world.load(b)); }
    void maze(const std::vector<std::string>& map) {
        WorldBuilder b;
        b.navigation(0, 0, map);
        load(b);
    }
    static Vec3 centre(Cell c, float z = 0) { return v3(c.first * 24.0f, c.second * 24.0f, z); }
    Asker* asker(Cell at) { return createPooledObject<Asker>(centre(at)); }
    // Queues and runs one request; the waypoints as cells up to the end pair.
    std::vector<Cell> path(Asker* a, Cell goal, float radius, int capacity = 16, int mode = 0) {
        queuePathRequest(a, a->position, centre(goal), radius, a->waypoints, capacity, mode);
        runPathSearches();
        return cellsOf(a, capacity);
    }
    static std::vector<Cell> cellsOf(const Asker* a, int capacity) {
        std::vector<Cell> cells;
        for (int i = 0; i < capacity && a->waypoints[2 * i] != kPathEnd; ++i)
            cells.push_back({a->waypoints[2 * i] / 24, a->waypoints[2 * i + 1] / 24});
        return cells;
    }
    uint8_t markAt(Cell c) {
        const int32_t w = world::header(currentWorld, WorldHeader::NavWidth);
        return world::navCells(currentWorld)[(c.second * w + c.first) * 2 + 1];
    }
    CurrentWorld world;
};

const std::vector<std::string> kOpen5 = {".....", ".....", ".....", ".....", "....."};

TEST_F(PathTest, GoalWithinTheRadiusOfTheStartGivesTwoWaypoints) {
    maze(kOpen5);
    Asker* a = asker({2, 2});
    // Of the neighbours only the straight ones lie within 30; direction 1 (row - 1) is met first.
    EXPECT_EQ(path(a, {2, 2}, 30), (std::vector<Cell>{{2, 2}, {2, 1}}));
    EXPECT_EQ(a->results, std::vector<int>{1});
}

TEST_F(PathTest, TheMazeIsFollowedAndTheCapacityCutsThePath) {
    const std::vector<std::string> map = {"..........",
                                          "#########.",
                                          "..........",
                                          ".#########",
                                          ".........."};
    maze(map);
    Asker* a = asker({0, 0});
    const std::vector<Cell> full = path(a, {9, 4}, 5, 40);
    ASSERT_EQ(full.size(), 32u); // along all three corridors: no corner can be cut
    EXPECT_EQ(full.front(), Cell(0, 0));
    EXPECT_EQ(full.back(), Cell(9, 4));
    for (size_t i = 1; i < full.size(); ++i) { // one cell per step, never into a wall
        EXPECT_LE(std::abs(full[i].first - full[i - 1].first), 1);
        EXPECT_LE(std::abs(full[i].second - full[i - 1].second), 1);
        EXPECT_EQ(map[full[i].second][full[i].first], '.');
    }
    Asker* b = asker({0, 0});
    const std::vector<Cell> cut = path(b, {9, 4}, 5, 16);
    ASSERT_EQ(cut.size(), 15u);
    EXPECT_EQ(cut, std::vector<Cell>(full.begin(), full.begin() + 15));
    EXPECT_EQ(b->waypoints[30], kPathEnd);
    EXPECT_EQ(b->waypoints[31], kPathEnd);
}

// Straight steps only: of the six-step routes across a 4 x 4 square the one with a single
// turn is found, not a staircase.
TEST_F(PathTest, TheStraighterOfEqualRoutesIsFound) {
    std::vector<uint16_t> cells(16);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            cells[r * 4 + c] = uint16_t((r > 0 ? 0x02 : 0) | (c < 3 ? 0x08 : 0) | (r < 3 ? 0x20 : 0) | (c > 0 ? 0x80 : 0));
    WorldBuilder b;
    b.navigationCells(0, 0, 4, 4, cells);
    load(b);
    Asker* a = asker({0, 0});
    const std::vector<Cell> route = path(a, {3, 3}, 1);
    ASSERT_EQ(route.size(), 7u);
    int turns = 0;
    for (size_t i = 2; i < route.size(); ++i) {
        const int dx0 = route[i - 1].first - route[i - 2].first, dy0 = route[i - 1].second - route[i - 2].second;
        const int dx1 = route[i].first - route[i - 1].first, dy1 = route[i].second - route[i - 1].second;
        turns += dx0 != dx1 || dy0 != dy1;
    }
    EXPECT_EQ(turns, 1);
}

TEST_F(PathTest, TheLastGoalMetInTheFullPassIsUsed) {
    // From (2, 1) the bucket holds (3, 1) then (1, 1); both turn up into a goal cell.
    maze({"#.#.#",
          "....."});
    Asker* a = asker({2, 1});
    EXPECT_EQ(path(a, {2, 0}, 25), (std::vector<Cell>{{2, 1}, {1, 1}, {1, 0}}));
}

TEST_F(PathTest, ADeletedRequesterIsPassedOverWithoutACall) {
    maze(kOpen5);
    Asker* gone = asker({0, 0});
    Asker* kept = asker({0, 0});
    queuePathRequest(gone, gone->position, centre({4, 4}), 5, gone->waypoints, 16, 0);
    queuePathRequest(kept, kept->position, centre({4, 4}), 5, kept->waypoints, 16, 0);
    delete gone;
    EXPECT_EQ(pendingPathRequests(), 2);
    runPathSearches();
    EXPECT_EQ(pendingPathRequests(), 0);
    EXPECT_EQ(kept->results, std::vector<int>{1});
    EXPECT_EQ(cellsOf(kept, 16).back(), Cell(4, 4));
}

TEST_F(PathTest, GoalsBeyondAboutFortyStraightCellsAreNotFound) {
    const std::string corridor(60, '.');
    maze({corridor});
    Asker* near = asker({0, 0});
    EXPECT_EQ(path(near, {38, 0}, 5, 40).back(), Cell(38, 0));
    Asker* far = asker({0, 0});
    EXPECT_TRUE(path(far, {45, 0}, 5, 40).empty());
    EXPECT_EQ(far->results, std::vector<int>{0});
    EXPECT_EQ(far->waypoints[0], kPathEnd);
    EXPECT_EQ(far->waypoints[1], kPathEnd);
}

TEST_F(PathTest, StartOutsideTheGridOrNoWorldAnswersNothingFound) {
    maze(kOpen5);
    Asker* a = asker({0, 0});
    a->position = v3(-40, 0);
    path(a, {4, 4}, 5);
    EXPECT_EQ(a->results, std::vector<int>{0});
    EXPECT_EQ(a->waypoints[0], 0x5555); // answered without a search
    a->position = v3(-11, 0); // rounds into column 0
    EXPECT_EQ(path(a, {4, 4}, 5).back(), Cell(4, 4));
    currentWorld = nullptr;
    Asker* b = asker({0, 0});
    path(b, {4, 4}, 5);
    EXPECT_EQ(b->results, std::vector<int>{0});
}

TEST_F(PathTest, AFullRingAnswersAtOnce) {
    maze(kOpen5);
    Asker* a = asker({0, 0});
    for (int i = 0; i < 127; ++i) EXPECT_TRUE(queuePathRequest(a, a->position, centre({4, 4}), 5, a->waypoints, 16, 0));
    EXPECT_FALSE(queuePathRequest(a, a->position, centre({4, 4}), 5, a->waypoints, 16, 0));
    EXPECT_EQ(a->results, std::vector<int>{0});
    runPathSearches();
    EXPECT_EQ(a->results.size(), 128u);
}

TEST_F(PathTest, TheWorldViewResetEmptiesTheRingAndTheAnimationSlots) {
    maze(kOpen5);
    Asker* a = asker({0, 0});
    EXPECT_TRUE(queuePathRequest(a, a->position, centre({4, 4}), 5, a->waypoints, 16, 0));
    worldAnimSlots[7].count = 1;
    resetWorldView();
    EXPECT_EQ(pendingPathRequests(), 0);
    EXPECT_EQ(worldAnimSlots[7].count, 0);
    runPathSearches();
    EXPECT_TRUE(a->results.empty());
}

// A bit at a row's end must not lead to the next row's start.
TEST_F(PathTest, NoPathWrapsAroundTheGridEdge) {
    // Row 0 open from column 0 to 3; the last cell also claims a way right. Row 1 is cut off.
    std::vector<uint16_t> cells = {0x08, 0x88, 0x88, 0x88 | 0x08, 0, 0, 0, 0};
    WorldBuilder b;
    b.navigationCells(0, 0, 4, 2, cells);
    load(b);
    Asker* a = asker({0, 0});
    EXPECT_TRUE(path(a, {0, 1}, 5).empty());
    EXPECT_EQ(a->results, std::vector<int>{0});
}

TEST_F(PathTest, SearchesFromCellZeroLeaveNoMarksBehind) {
    maze(kOpen5);
    Asker* first = asker({0, 0}); // cell 0
    path(first, {4, 0}, 5);
    Asker* second = asker({4, 4});
    const std::vector<Cell> answer = path(second, {0, 0}, 5);
    // The same question on a fresh grid.
    maze(kOpen5);
    Asker* fresh = asker({4, 4});
    EXPECT_EQ(path(fresh, {0, 0}, 5), answer);
    EXPECT_EQ(answer.back(), Cell(0, 0));
}

TEST_F(PathTest, AnOverflowingClearLeavesNoMarksBehind) {
    const std::vector<std::string> open(130, std::string(130, '.'));
    auto marks = [&] {
        std::vector<uint8_t> m;
        for (int i = 0; i < 130 * 130; ++i) m.push_back(world::navCells(currentWorld)[i * 2 + 1]);
        return m;
    };
    maze(open);
    Asker* first = asker({65, 65});
    path(first, {66, 65}, 1);
    // Marks as a much wider flood from the same start would leave them: the waves of the
    // clearing outgrow their lists long before they reach the edges.
    uint8_t* cells = world::navCells(currentWorld);
    for (int i = 0; i < 130 * 130; ++i)
        if (!cells[i * 2 + 1]) cells[i * 2 + 1] = 0x4;
    Asker* second = asker({2, 2});
    const std::vector<Cell> answer = path(second, {10, 2}, 5);
    const std::vector<uint8_t> left = marks();
    // The same search on a fresh grid: the same answer and the same marks, nothing else.
    maze(open);
    Asker* fresh = asker({2, 2});
    EXPECT_EQ(path(fresh, {10, 2}, 5), answer);
    EXPECT_EQ(answer.back(), Cell(10, 2));
    EXPECT_TRUE(marks() == left);
}

TEST_F(PathTest, ClearViewNeedsTheGoalInSight) {
    // A floor with a tall line at x = 200 behind the goal, and optionally one at x = 150.
    for (bool blocked : {false, true}) {
        WorldBuilder b;
        WorldTile t = flatTile(0, 0, 320, 96, 0);
        for (int r = 0; r < t.rows; ++r) {
            t.at(50, r) = heightSample(100);
            if (blocked) t.at(37, r) = heightSample(100);
        }
        b.addTile(t);
        b.navigation(0, 0, {"............", "............", "............"});
        load(b);
        Asker* a = asker({1, 1});
        a->position.z = 10;
        queuePathRequest(a, a->position, v3(196, 36, 10), 100, a->waypoints, 40, 1);
        runPathSearches();
        ASSERT_EQ(a->results, std::vector<int>{1}) << blocked;
        const Cell last = cellsOf(a, 40).back();
        if (blocked)
            EXPECT_GT(last.first * 24, 148) << blocked;
        else
            EXPECT_LT(last.first * 24, 148) << blocked;
    }
}

} // namespace
