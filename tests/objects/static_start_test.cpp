// The object lists, grids and path-request ring built by the static start-up: empty before
// the main routine and emptied again by their exit teardowns.
#include "tests/objects/object_fixture.h"

#include "port/pointer_handle_map.h"
#include "objects/path_search.h"

#include <unistd.h>

namespace {

bool allEmpty() {
    auto empty = [](const ListHead* heads, int n) {
        for (int i = 0; i < n; ++i)
            if (heads[i]) return false;
        return true;
    };
    return empty(actorGrid, kGridCells) && empty(propGrid, kGridCells) &&
           empty(partBuckets, kPartBuckets) && empty(slowBuckets, kSlowBuckets) && !alwaysList &&
           !killList && !alwaysDrawList && !outsideList;
}

// Taken during the static initialisation, before the main routine.
const bool g_emptyBeforeMain = allEmpty() && pendingPathRequests() == 0;
const size_t g_handlesBeforeMain = pointerHandleMap().size();

// Built before every other static object, so it is destroyed after every exit teardown: the
// child process of the exit test reports what the teardowns left.
struct ExitReport {
    bool armed = false;
    ~ExitReport() {
        if (armed) _exit(freeLinkNodeCount() == kLinkNodeCount && allEmpty() ? 42 : 43);
    }
};
__attribute__((init_priority(101))) ExitReport exitReport;

TEST(StaticStart, ListsAndGridsAreEmptyBeforeMain) {
    EXPECT_TRUE(g_emptyBeforeMain);
    EXPECT_EQ(g_handlesBeforeMain, 0u);
}

TEST(StaticStartDeathTest, ObjectsLinkedAtExitGiveEveryNodeBack) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            initObjectPools();
            initLinkPool();
            initObjectManager();
            LoggedObject* a = createPooledObject<LoggedObject>(cellCentre(3, 4), nullptr, "a");
            LoggedObject* b = createPooledObject<LoggedObject>(cellCentre(9, 9), nullptr, "b");
            LoggedObject* outside = createPooledObject<LoggedObject>(Vec3{1e7f, 0, 0}, nullptr, "c");
            scheduleEveryFrame(a);
            b->scheduleEvery60th();
            addToAlwaysDrawList(a);
            outside->deleteLater();
            // A waiting path request holds a membership on its requester.
            int16_t waypoints[8] = {};
            if (!queuePathRequest(b, cellCentre(9, 9), cellCentre(3, 4), 10.0f, waypoints, 4, 0))
                _exit(45);
            if (freeLinkNodeCount() == kLinkNodeCount || allEmpty()) _exit(44);
            exitReport.armed = true;
            std::exit(0);
        },
        testing::ExitedWithCode(42), "");
}

} // namespace
