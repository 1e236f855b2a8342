// Scheduling, the update and draw tasks, and the level unload.
#include "object_fixture.h"

#include "engine/demon.h"
#include "creatures/creature.h"
#include "objects/object_block.h"
#include "objects/object_tasks.h"
#include "tests/support/fake_world.h"

namespace {

using TaskTest = ObjectTest;

// Both bucket cursors start at 1 and step once per scheduled object, wrapping. slow[0] lands in
// bucket 1, slow[58] in 59, slow[59] wraps to 0 and slow[60] goes to 1. Part buckets wrap after
// 15, so part[14] is in 0 and part[15] in 1.
TEST_F(TaskTest, BucketCursorsStartAtOneAndWrap) {
    std::vector<LoggedObject*> slow, part;
    for (int i = 0; i < 61; ++i) {
        slow.push_back(make(v3(0, 0)));
        slow.back()->scheduleEvery60th();
    }
    for (int i = 0; i < 16; ++i) {
        part.push_back(make(v3(0, 0)));
        scheduleEvery15th(part.back());
    }
    EXPECT_EQ(listObjects(slowBuckets[59]).front(), slow[58]);
    EXPECT_EQ(listObjects(slowBuckets[0]), std::vector<GameObject*>{slow[59]});
    // New members go in at the head, so the later object comes first in each list.
    EXPECT_EQ(listObjects(slowBuckets[1]), (std::vector<GameObject*>{slow[60], slow[0]}));
    EXPECT_EQ(listObjects(partBuckets[1]), (std::vector<GameObject*>{part[15], part[0]}));
    EXPECT_EQ(listObjects(partBuckets[0]), std::vector<GameObject*>{part[14]});
    // Rescheduling moves the one update membership.
    scheduleEveryFrame(slow[0]);
    EXPECT_EQ(listObjects(slowBuckets[1]), std::vector<GameObject*>{slow[60]});
    EXPECT_EQ(listObjects(alwaysList), std::vector<GameObject*>{slow[0]});
}

TEST_F(TaskTest, RunObjectsPicksBucketsByTheTick) {
    LoggedObject* always = make(v3(0, 0), "always");
    scheduleEveryFrame(always);
    LoggedObject* part = make(v3(0, 0), "part");   // PartBucket 1
    scheduleEvery15th(part);
    LoggedObject* slow = make(v3(0, 0), "slow");   // SlowBucket 1
    slow->scheduleEvery60th();
    LoggedObject* idle = make(v3(0, 0), "idle");   // never scheduled: never updated
    // Over ticks 0 to 119, the always list runs on every tick, part bucket 1 on 8 of them (every
    // 15th) and slow bucket 1 on 2 (every 60th).
    for (gameTick = 0; gameTick < 120; ++gameTick) runObjects();
    EXPECT_EQ(always->updates, 120);
    EXPECT_EQ(part->updates, 8);
    EXPECT_EQ(slow->updates, 2);
    EXPECT_EQ(idle->updates, 0);
    // Order within a pass: AlwaysList, PartBucket, SlowBucket.
    log.clear();
    // Tick 61 selects part bucket 61 % 15 = 1 and slow bucket 61 % 60 = 1, so all three objects
    // run.
    gameTick = 61;
    runObjects();
    EXPECT_EQ(log,
              (std::vector<std::string>{"update always", "update part", "update slow"}));
    log.clear();
    // Tick 16 selects part bucket 1 but slow bucket 16, so the slow object is skipped.
    gameTick = 16;
    runObjects();
    EXPECT_EQ(log, (std::vector<std::string>{"update always", "update part"}));
}

TEST_F(TaskTest, CutSceneHeldObjectsStayScheduledButAreNotUpdated) {
    LoggedObject* held = make(v3(0, 0));
    // The flag is checked when updating, not when scheduling: the object stays on the always list,
    // and its updates are skipped until the flag is cleared.
    held->flags |= CutSceneHeld;
    scheduleEveryFrame(held);
    runObjects();
    runObjects();
    EXPECT_EQ(held->updates, 0);
    EXPECT_EQ(listObjects(alwaysList), std::vector<GameObject*>{held});
    held->flags &= ~uint32_t(CutSceneHeld);
    runObjects();
    EXPECT_EQ(held->updates, 1);
}

TEST_F(TaskTest, DeleteLaterTakesEffectAtTheNextPassEvenWhilePaused) {
    LoggedObject* o = make(v3(0, 0), "o");
    scheduleEveryFrame(o);
    // deleteLater moves the object from the always list onto the kill list, so it gets no further
    // updates.
    o->onUpdate = [](LoggedObject* self) { self->deleteLater(); };
    runObjects();
    EXPECT_EQ(o->updates, 1);
    EXPECT_EQ(listObjects(killList), std::vector<GameObject*>{o});
    EXPECT_EQ(alwaysList, nullptr); // no longer updated
    // The kill list is flushed on the next pass even while the menu pause suppresses the updates.
    menuPaused = 1;
    log.clear();
    runObjects();
    EXPECT_EQ(log, std::vector<std::string>{"delete o"});
    EXPECT_EQ(killList, nullptr);
    EXPECT_EQ(freeBlockCount(0), 512);
}

TEST_F(TaskTest, DeleteLaterTwiceAndDirectDeletionLeaveTheKillListClean) {
    LoggedObject* a = make(v3(0, 0), "a");
    LoggedObject* b = make(v3(0, 0), "b");
    a->deleteLater();
    // A second deleteLater is not merged with the first, so a appears twice on the kill list.
    a->deleteLater();
    b->deleteLater();
    EXPECT_EQ(listObjects(killList).size(), 3u);
    delete b; // directly: its KillList entry goes with it
    EXPECT_EQ(listObjects(killList), (std::vector<GameObject*>{a, a}));
    log.clear();
    // The two entries for a still produce a single deletion, and every link node comes back.
    flushKillList();
    EXPECT_EQ(log, std::vector<std::string>{"delete a"});
    EXPECT_EQ(freeLinkNodeCount(), kLinkNodeCount);
}

TEST_F(TaskTest, PausedOrSettlingSkipsTheUpdates) {
    LoggedObject* o = make(v3(0, 0));
    scheduleEveryFrame(o);
    // A nonzero menuPaused or settleFrames each suppresses the update pass on its own.
    menuPaused = 1;
    runObjects();
    menuPaused = 0;
    settleFrames = 3;
    runObjects();
    EXPECT_EQ(o->updates, 0);
    settleFrames = 0;
    runObjects();
    EXPECT_EQ(o->updates, 1);
}

TEST_F(TaskTest, UpdatesMayDeleteOrRescheduleOthers) {
    LoggedObject* c = make(v3(0, 0), "c");
    LoggedObject* b = make(v3(0, 0), "b");
    LoggedObject* a = make(v3(0, 0), "a");
    scheduleEveryFrame(c);
    scheduleEveryFrame(b);
    // Because the always list is filled at the head, the last object scheduled (a) runs first,
    // then b, then c.
    scheduleEveryFrame(a);
    // a deletes b directly; b is skipped and c still runs.
    a->other = b;
    // b is unlinked and freed in the middle of the walk; the pass still reaches c, and b gets no
    // update.
    a->onUpdate = [](LoggedObject* self) {
        delete self->other;
        self->other = nullptr;
    };
    runObjects();
    EXPECT_EQ(log, (std::vector<std::string>{"update a", "delete b", "update c"}));
    // An object moved into the SlowBucket of this tick is updated twice.
    log.clear();
    a->onUpdate = nullptr;
    // On this pass c's count reaches 2 and c moves itself into slow bucket 1. At gameTick 1 that
    // bucket is walked after the always list, so c is updated twice.
    c->onUpdate = [](LoggedObject* self) {
        if (self->updates == 2) self->scheduleEvery60th(); // SlowBucket 1
    };
    gameTick = 1;
    runObjects();
    EXPECT_EQ(log, (std::vector<std::string>{"update a", "update c", "update c"}));
}

TEST_F(TaskTest, PadEdgeWordsAreRestoredAfterTheUpdates) {
    for (int i = 0; i < kPadCount; ++i) {
        // Each pad gets different bits in each word, so a mix-up between pads or between words
        // would show.
        padStates[i].held = 0x10u << i;
        padStates[i].pressed = 0x100u << i;
        padStates[i].repeat = 0x1000u << i;
    }
    LoggedObject* o = make(v3(0, 0));
    scheduleEveryFrame(o);
    // The update clears all three words. The pass restores pressed and repeat to their values from
    // before the update, but held keeps what the update left.
    o->onUpdate = [](LoggedObject*) {
        for (PadState& p : padStates) p.pressed = p.repeat = p.held = 0;
    };
    runObjects();
    for (int i = 0; i < kPadCount; ++i) {
        EXPECT_EQ(padStates[i].pressed, 0x100u << i);
        EXPECT_EQ(padStates[i].repeat, 0x1000u << i);
        EXPECT_EQ(padStates[i].held, 0u); // only the edge words come back
    }
}

// Makes n transient props in the PropGrid around a spot.
std::vector<GameObject*> makeTransientProps(ObjectTest&, int n, const Vec3& at,
                                            std::vector<std::string>* log) {
    std::vector<GameObject*> props;
    for (int i = 0; i < n; ++i) {
        // Each prop starts in the actor grid; setting InPropGrid and relinking puts it into the
        // prop grid. The transient count is raised here by hand to match.
        auto* p = createPooledObject<LoggedObject>(at, log, "prop");
        p->flags |= InPropGrid | Transient;
        relinkInGrid(p);
        ++transientPropCount;
        props.push_back(p);
    }
    return props;
}

TEST_F(TaskTest, TransientPropsAreThinnedOnlyAboveTwoHundredAndFarAway) {
    // Far props all in the first cell the thinning visits (column 1, row 0).
    const Vec3 far = cellCentre(1, 0);
    // With the focus point on the props' own cell, none of them is far enough away to be thinned.
    viewFocusPoint = far;
    makeTransientProps(*this, 200, far, nullptr);
    runObjects();
    EXPECT_EQ(transientPropCount, 200);
    // At 201 props a thinning step runs, but every prop is close, so none is removed.
    makeTransientProps(*this, 1, far, nullptr);
    runObjects();
    EXPECT_EQ(transientPropCount, 201); // every prop within 480 units of the focus point
    EXPECT_EQ(thinColumn, 16);          // no thinning step ran at 200

    // Moved 481 units from the focus, one per visited cell goes.
    viewFocusPoint = Vec3{far.x + 481, far.y, far.z};
    thinColumn = 0;
    thinRow = 0;
    runObjects();
    EXPECT_EQ(transientPropCount, 200);
    EXPECT_EQ(thinColumn, 16);
}

TEST_F(TaskTest, ThinningDeletesAtMostSixteenPerFrameAndSkipsNonTransientProps) {
    viewFocusPoint = Vec3{4000, 4000, 0};
    // One far transient prop in each of the first 20 cells of row 0, and a prop without
    // the transient bit in front of it in cell 1.
    for (int c = 1; c <= 20; ++c) makeTransientProps(*this, 11, cellCentre(c, 0), nullptr);
    LoggedObject* keeper = make(cellCentre(1, 0), "keeper");
    keeper->flags |= InPropGrid;
    relinkInGrid(keeper);
    // Twenty cells × 11 props gives 220. The keeper is not counted because it lacks the Transient
    // bit.
    ASSERT_EQ(transientPropCount, 220);
    // One pass visits cells 1 to 16 and removes one transient prop from each, which leaves 204.
    runObjects();
    EXPECT_EQ(transientPropCount, 204);
    EXPECT_EQ(listObjects(propGrid[1]).size(), 11u); // one of the 11 went, the keeper stays
    EXPECT_EQ(listObjects(propGrid[17]).size(), 11u); // not reached in this frame
    // The next pass removes only 4 more and stops once the count is back at 200.
    runObjects();
    EXPECT_EQ(transientPropCount, 200);
}

TEST_F(TaskTest, DestroyAllObjectsEmptiesEveryListAndResetsTheCounters) {
    testsupport::FakeWorld world;
    static const char* named[] = {"callName=gate", nullptr};
    // Each of these objects sits in a different list that the unload has to clear (always, slow
    // bucket, part bucket with prop grid, kill list, always-draw, name table), and the counters
    // below are set nonzero to see which of them are reset.
    LoggedObject* a = make(v3(0, 0), "a", named);
    scheduleEveryFrame(a);
    LoggedObject* b = make(v3(9000, 0), "b");
    b->scheduleEvery60th();
    LoggedObject* c = make(v3(100, 100), "c");
    c->flags |= InPropGrid;
    relinkInGrid(c);
    scheduleEvery15th(c);
    LoggedObject* d = make(v3(0, 0), "d");
    d->deleteLater();
    addToAlwaysDrawList(a);
    const Vec3 at = v3(0, 0);
    // The Creature is there for the serial counter, which its construction raises to 1.
    Creature* creature = createPooledObject<Creature>(&at, int16_t(0), nullptr, int16_t(0), nullptr);
    ASSERT_NE(creature, nullptr);
    transientPropCount = 5;
    liveBladeCount = 3;
    objectParamPool.nextFree = 17;
    thinColumn = 4;
    deferredDrawList.count = 2;
    EXPECT_EQ(creatureSerialCounter, 1);

    log.clear();
    destroyAllObjects();
    // The kill list is flushed first, then a, c and b go, each deleted once even though a is also
    // in the always-draw list and the name table.
    EXPECT_EQ(log, (std::vector<std::string>{"delete d", "delete a", "delete c", "delete b"}));
    EXPECT_EQ(freeLinkNodeCount(), kLinkNodeCount);
    // Every pool is full again, including the block the Creature used.
    for (int i = 0; i < kObjectPoolCount; ++i) EXPECT_EQ(freeBlockCount(i), objectPools[i].blockCount);
    EXPECT_EQ(alwaysList, nullptr);
    EXPECT_EQ(alwaysDrawList, nullptr);
    EXPECT_EQ(killList, nullptr);
    EXPECT_EQ(outsideList, nullptr);
    for (const char* key : nameKeys) EXPECT_EQ(key, nullptr);
    EXPECT_EQ(slowBucketCursor, 0);
    EXPECT_EQ(partBucketCursor, 0);
    EXPECT_EQ(transientPropCount, 0);
    EXPECT_EQ(liveBladeCount, 0);
    EXPECT_EQ(objectParamPool.nextFree, 0);
    EXPECT_EQ(creatureSerialCounter, 0);
    // Not reset: the thinning cell and the deferred count.
    EXPECT_EQ(thinColumn, 4);
    EXPECT_EQ(deferredDrawList.count, 2);
}

TEST_F(TaskTest, DestroyAllObjectsReachesTheLastCellsAndLeavesObjectsOutsideTheLists) {
    // liveGameObjects counts every live object, so the test works from the value it had at the
    // start.
    const int32_t before = liveGameObjects;
    make(cellCentre(0, 0), "first");
    // Objects in the first and last grid cells show that the walk covers the whole actor grid and
    // the whole prop grid.
    make(cellCentre(kGridSide - 1, kGridSide - 1), "last actor");
    LoggedObject* prop = make(cellCentre(kGridSide - 1, kGridSide - 1), "last prop");
    prop->flags |= InPropGrid;
    relinkInGrid(prop);
    // Out of every list: not the unload's to delete, so the cells are walked to the end.
    LoggedObject* loose = make(cellCentre(3, 3), "loose");
    unlinkAll(&loose->gridLink);
    EXPECT_EQ(liveGameObjects, before + 4);

    log.clear();
    destroyAllObjects();
    EXPECT_EQ(log, (std::vector<std::string>{"delete first", "delete last actor", "delete last prop"}));
    // The unlinked object still counts as live until it is deleted directly.
    EXPECT_EQ(liveGameObjects, before + 1);
    delete loose;
    EXPECT_EQ(liveGameObjects, before);
}

TEST_F(TaskTest, DestructorsMayDeleteFurtherObjectsDuringTheUnload) {
    LoggedObject* second = make(v3(200, 0), "second");
    // A destructor that deletes another object, as an owner of effects would.
    class Owner : public LoggedObject {
    public:
        Owner(const Vec3& p, std::vector<std::string>* log, GameObject* owned)
            : LoggedObject(p, log, "owner") {
            ref.set(owned);
        }
        ~Owner() override { delete ref.get(); }
        ObjectRef ref;
    };
    createPooledObject<Owner>(v3(0, 0), &log, second);
    log.clear();
    destroyAllObjects();
    // The owner's destructor deletes second, so second's entry is logged first. It is logged only
    // once, so the unload does not delete it again.
    EXPECT_EQ(log, (std::vector<std::string>{"delete second", "delete owner"}));
    EXPECT_EQ(freeLinkNodeCount(), kLinkNodeCount);
}

} // namespace

namespace {

TEST_F(TaskTest, ObjectManagerRegistersBothTasksOnce) {
    // found counts matching task rows, so a duplicate registration would push it past 2.
    initObjectManager(); // a second time: nothing new
    int run = -1, draw = -1, found = 0;
    for (int i = 0; i < demonTable.count; ++i) {
        if (demonTable.rows[i].routine == runObjects) run = i, ++found;
        if (demonTable.rows[i].routine == drawObjects) draw = i, ++found;
    }
    ASSERT_EQ(found, 2);
    EXPECT_EQ(demonTable.rows[run].priority, 10);
    EXPECT_STREQ(demonTable.rows[run].name, "runObjects");
    EXPECT_EQ(demonTable.rows[draw].priority, 21);
    EXPECT_STREQ(demonTable.rows[draw].name, "drawObjects");
    // The logic pass updates; the draw pass draws.
    LoggedObject* o = make(v3(0, 0), "o");
    scheduleEveryFrame(o);
    // runLogicPass runs updates without drawing; draws stay at 0 until runDrawPass.
    runLogicPass();
    EXPECT_EQ(o->updates, 1);
    EXPECT_EQ(o->draws, 0);
    runDrawPass();
    EXPECT_EQ(o->draws, 1);
}

} // namespace
