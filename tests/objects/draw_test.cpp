// The object draw task against a box-shaped test frustum.
#include "object_fixture.h"

#include "render/view_frustum.h"
#include "tests/support/fake_world.h"

namespace {

class DrawTest : public ObjectTest {
protected:
    void SetUp() override {
        ObjectTest::SetUp();
        // Everything in x and y; z from -500 to 200, the eye at 100.
        testsupport::setTestFrustum(v3(-1e6f, -1e6f, -500), v3(1e6f, 1e6f, 200), v3(0, 0, 100));
    }
};

TEST_F(DrawTest, SquareRectanglesSplitRowsFirst) {
    make(cellCentre(5, 5), "r5c5");
    make(cellCentre(6, 5), "r5c6");
    make(cellCentre(5, 6), "r6c5");
    make(cellCentre(6, 6), "r6c6");
    drawObjects();
    EXPECT_EQ(log, (std::vector<std::string>{"draw r6c6", "draw r6c5", "draw r5c6", "draw r5c5"}));
}

TEST_F(DrawTest, PropGridBeforeActorGridAndHiddenObjectsSkipped) {
    make(cellCentre(10, 10), "actor");
    LoggedObject* prop = make(cellCentre(10, 10), "prop");
    prop->flags |= InPropGrid;
    relinkInGrid(prop);
    LoggedObject* hiddenProp = make(cellCentre(10, 10), "hidden");
    hiddenProp->flags |= InPropGrid | Hidden;
    relinkInGrid(hiddenProp); // relinking does not consult the hidden bit
    drawObjects();
    EXPECT_EQ(log, (std::vector<std::string>{"draw prop", "draw actor"}));
}

TEST_F(DrawTest, ObjectsOutsideTheFrustumAreNotDrawn) {
    testsupport::setTestFrustum(v3(0, 0, -500), v3(1000, 1000, 200), v3(500, 500, 100));
    make(v3(500, 500), "inside");
    make(v3(1020, 500), "straddling"); // draw box 995..1045
    make(v3(1030, 500), "beyond");     // draw box 1005..1055
    make(v3(-2000, 500), "far");
    make(v3(500, 500, 300), "above");  // its cell settles the z planes: drawn
    drawObjects();
    EXPECT_EQ(log, (std::vector<std::string>{"draw straddling", "draw above", "draw inside"}));
}

TEST_F(DrawTest, ObjectTestsInheritThePlanesSettledByTheirCell) {
    // The cells' z range (eye z - 480 to eye z) lies inside the frustum's z planes, so those
    // planes are settled per cell and an object's own height is not tested against them.
    testsupport::setTestFrustum(v3(-100, -100, -500), v3(300, 300, 200), v3(0, 0, 100));
    make(v3(64, 64, 900), "inner high");   // cell 35: wholly inside
    make(v3(250, 64, 900), "edge high");   // cell 36 straddles x = 300; x box inside
    make(v3(330, 64, 0), "beyond");        // cell 37 straddles; x box 305..355 outside
    drawObjects();
    EXPECT_EQ(log, (std::vector<std::string>{"draw edge high", "draw inner high"}));

    // With the cells' z range straddling the top plane, each object's height is tested.
    log.clear();
    testsupport::setTestFrustum(v3(-100, -100, -500), v3(300, 300, 50), v3(0, 0, 100));
    make(v3(64, 64, 0), "inner low");
    drawObjects();
    EXPECT_EQ(log, std::vector<std::string>{"draw inner low"});
}

TEST_F(DrawTest, DeferredObjectsQueueUpToSixtyFourPerFrame) {
    std::vector<LoggedObject*> deferred;
    for (int i = 0; i < 65; ++i) {
        deferred.push_back(make(cellCentre(20, 20), "deferred"));
        deferred.back()->flags |= DeferredDraw;
    }
    make(cellCentre(20, 20), "plain");
    drawObjects();
    EXPECT_EQ(log, std::vector<std::string>{"draw plain"});
    EXPECT_EQ(deferredDrawList.count, 64);
    // The cell list holds the newest first: the oldest object is the one left out.
    EXPECT_EQ(deferredDrawList.objects[0], deferred[64]);
    EXPECT_EQ(deferredDrawList.objects[63], deferred[1]);
    drawDeferredObjects();
    EXPECT_EQ(deferredDrawList.count, 0);
    EXPECT_EQ(deferred[0]->draws, 0);
    EXPECT_EQ(deferred[1]->draws, 1);
    // The count starts again from 0 the next frame.
    drawObjects();
    EXPECT_EQ(deferredDrawList.count, 64);
}

TEST_F(DrawTest, AlwaysDrawListIsDrawnLastWithoutAnyTest) {
    testsupport::setTestFrustum(v3(0, 0, -500), v3(1000, 1000, 200), v3(500, 500, 100));
    LoggedObject* boss = make(v3(-3000, -3000), "boss");
    addToAlwaysDrawList(boss);
    LoggedObject* hiddenBoss = make(v3(0, 0), "hidden boss");
    hiddenBoss->flags |= Hidden;
    hiddenBoss->detachFromGrid();
    addToAlwaysDrawList(hiddenBoss);
    make(v3(500, 500), "inside");
    drawObjects();
    EXPECT_EQ(log, (std::vector<std::string>{"draw inside", "draw hidden boss", "draw boss"}));
    delete boss;
    EXPECT_EQ(listObjects(alwaysDrawList), std::vector<GameObject*>{hiddenBoss});
}

TEST_F(DrawTest, NothingIsDrawnDuringALevelChangeOrUnderAFullScreen) {
    LoggedObject* o = make(v3(0, 0), "o");
    addToAlwaysDrawList(make(v3(0, 0), "always"));
    std::strcpy(nextLevelName, "town");
    drawObjects();
    nextLevelName[0] = '\0';
    fullScreenFlag = 1;
    drawObjects();
    EXPECT_TRUE(log.empty());
    fullScreenFlag = 0;
    drawObjects();
    EXPECT_EQ(o->draws, 1);
}

TEST_F(DrawTest, PausedObjectsAreDrawnButNotUpdated) {
    LoggedObject* o = make(v3(0, 0), "o");
    scheduleEveryFrame(o);
    menuPaused = 1;
    runObjects();
    drawObjects();
    EXPECT_EQ(o->updates, 0);
    EXPECT_EQ(o->draws, 1);
}

} // namespace
