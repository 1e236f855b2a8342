// The object grids, relinking and the box query.
#include "object_fixture.h"

#include <cmath>
#include <limits>

namespace {

using GridTest = ObjectTest;

TEST_F(GridTest, CellColumnsAndTheOutsideList) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float x;
        int column; // -1: outside
    } cases[] = {
        {-4481.0f, -1}, {-4480.5f, 0}, {-4480.0f, 0}, {-4353.0f, 0}, {-4352.0f, 1},
        {0.0f, 35},     {-0.9f, 35},   {4479.9f, 69}, {4480.0f, -1}, {nan, -1},
        {1e30f, -1},    {-1e30f, -1},  {inf, -1},     {-inf, -1},    {3e9f, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gridColumnOf(c.x), c.column) << c.x;
        LoggedObject* o = make(v3(c.x, 0));
        ASSERT_NE(o, nullptr);
        const std::vector<GameObject*> outside = listObjects(outsideList);
        const bool isOutside = std::find(outside.begin(), outside.end(), o) != outside.end();
        EXPECT_EQ(isOutside, c.column < 0) << c.x;
        if (c.column >= 0) {
            const std::vector<GameObject*> cell = listObjects(actorGrid[35 * 70 + c.column]);
            EXPECT_NE(std::find(cell.begin(), cell.end(), o), cell.end()) << c.x;
        }
        delete o;
    }
    // Rows follow y the same way.
    EXPECT_EQ(gridCellOf(v3(0, -4480)), 35);
    EXPECT_EQ(gridCellOf(v3(0, 4479.9f)), 69 * 70 + 35);
    EXPECT_EQ(gridCellOf(v3(0, nan)), -1);
}

TEST_F(GridTest, HiddenAndPropObjectsFindTheirLists) {
    LoggedObject* o = make(v3(0, 0));
    o->flags |= InPropGrid;
    relinkInGrid(o);
    const int cell = gridCellOf(o->position);
    EXPECT_EQ(listObjects(propGrid[cell]), std::vector<GameObject*>{o});
    EXPECT_EQ(actorGrid[cell], nullptr);
    o->flags |= Hidden;
    o->detachFromGrid();
    EXPECT_EQ(listObjects(outsideList), std::vector<GameObject*>{o});
    EXPECT_EQ(propGrid[cell], nullptr);
    // Moving far off and relinking: the OutsideList as well.
    LoggedObject* far = make(v3(0, 0));
    far->position.x = 9000;
    relinkInGrid(far);
    EXPECT_EQ(listObjects(outsideList), (std::vector<GameObject*>{o, far}));
    // Detaching pushes at the front and gives the node now behind it.
    LoggedObject* third = make(v3(0, 0));
    third->flags |= Hidden;
    MembershipLink* behind = third->detachFromGrid();
    ASSERT_NE(behind, nullptr);
    EXPECT_EQ(behind->owner, o);
    EXPECT_EQ(listObjects(outsideList), (std::vector<GameObject*>{third, o, far}));
}

TEST_F(GridTest, RelinkAppendsAtTheTailEvenInTheSameCell) {
    LoggedObject* a = make(v3(10, 10), "a");
    LoggedObject* b = make(v3(11, 10), "b");
    LoggedObject* c = make(v3(12, 10), "c");
    ListHead* cell = &actorGrid[gridCellOf(v3(10, 10))];
    ASSERT_EQ(listObjects(*cell), (std::vector<GameObject*>{c, b, a}));
    relinkInGrid(c);
    EXPECT_EQ(listObjects(*cell), (std::vector<GameObject*>{b, a, c}));
    b->position.x += 200;
    relinkInGrid(b);
    EXPECT_EQ(listObjects(*cell), (std::vector<GameObject*>{a, c}));
    EXPECT_EQ(listObjects(actorGrid[gridCellOf(b->position)]), std::vector<GameObject*>{b});
}

TEST_F(GridTest, BoxQueryTable) {
    // Cell 35 spans 0..127 in x. An object near a cell edge reaches into the next cell.
    LoggedObject* edge = make(v3(-1, 64), "edge");    // column 34, reaching to x = 23
    LoggedObject* mid = make(v3(64, 64), "mid");      // column 35
    LoggedObject* high = make(v3(64, 64, 500), "high");
    LoggedObject* prop = make(v3(64, 64), "prop");
    prop->flags |= InPropGrid;
    relinkInGrid(prop);
    LoggedObject* hidden = make(v3(64, 64), "hidden");
    hidden->flags |= Hidden;
    hidden->detachFromGrid();
    LoggedObject* west = make(v3(-4470, 64), "west");  // column 0
    LoggedObject* east = make(v3(4470, 64), "east");   // column 69

    struct Case {
        Vec3 min, max;
        int maxCount;
        std::vector<GameObject*> expected;
    } cases[] = {
        // The 60-unit widening finds the object whose radius reaches from the cell beside.
        {v3(10, 0, 0), v3(100, 120, 100), 8, {edge, mid}},
        {v3(30, 0, 0), v3(100, 120, 100), 8, {mid}},
        // z: an object is skipped when its base is above max z or its top below min z.
        {v3(30, 0, 0), v3(100, 120, 600), 8, {high, mid}},
        {v3(30, 0, 572), v3(100, 120, 600), 8, {high}},
        {v3(30, 0, 572.5f), v3(100, 120, 600), 8, {}},
        // Out-of-range edges clamp to columns 0 and 69.
        {v3(-1e9f, 0, -10), v3(-4400, 120, 10), 8, {west}},
        {v3(4400, 0, -10), v3(1e9f, 120, 10), 8, {east}},
        {v3(-1e30f, 0, -10), v3(1e30f, 120, 10), 8, {west, edge, mid, east}},
        // maxCount 1 stores only the closing null; 2 stores one object.
        {v3(10, 0, 0), v3(100, 120, 100), 1, {}},
        {v3(10, 0, 0), v3(100, 120, 100), 2, {edge}},
        // A box with its rows inverted finds nothing.
        {v3(0, 120, 0), v3(100, -4000, 100), 8, {}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        std::vector<GameObject*> out(size_t(c.maxCount), reinterpret_cast<GameObject*>(1));
        const int n = queryObjectsInBox(&c.min, &c.max, out.data(), c.maxCount);
        ASSERT_EQ(n, int(c.expected.size())) << "case " << i;
        std::vector<GameObject*> got(out.begin(), out.begin() + n);
        // Cell order: the high and mid objects share a cell; the newer is first.
        EXPECT_EQ(got, c.expected) << "case " << i;
        EXPECT_EQ(out[size_t(n)], nullptr) << "case " << i;
    }
    // NaN bounds clamp to the grid instead of converting an undefined value.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vec3 lo = v3(nan, 0, -10), hi = v3(nan, 120, 10);
    GameObject* out[8];
    EXPECT_EQ(queryObjectsInBox(&lo, &hi, out, 8), 4);
    // Nothing of the PropGrid or the OutsideList is ever found.
    const Vec3 all0 = v3(-1e9f, -1e9f, -1e9f), all1 = v3(1e9f, 1e9f, 1e9f);
    GameObject* everything[16];
    const int n = queryObjectsInBox(&all0, &all1, everything, 16);
    EXPECT_EQ(n, 5);
    for (int i = 0; i < n; ++i) {
        EXPECT_NE(everything[i], prop);
        EXPECT_NE(everything[i], hidden);
    }
}

TEST_F(GridTest, ForEachObjectVisitsActorsThenPropsThenOutsideAndAllowsDeletion) {
    LoggedObject* outside = make(v3(9000, 0), "outside");
    LoggedObject* prop = make(v3(0, 0), "prop");
    prop->flags |= InPropGrid;
    relinkInGrid(prop);
    LoggedObject* actor2 = make(v3(500, 500), "actor2");
    LoggedObject* actor1 = make(v3(-500, -500), "actor1");
    std::vector<GameObject*> seen;
    forEachObject(
        [](GameObject* o, void* ctx) {
            static_cast<std::vector<GameObject*>*>(ctx)->push_back(o);
            delete o;
        },
        &seen);
    EXPECT_EQ(seen, (std::vector<GameObject*>{actor1, actor2, prop, outside}));
    EXPECT_EQ(outsideList, nullptr);
}

} // namespace
