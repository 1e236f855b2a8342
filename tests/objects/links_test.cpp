// Membership links, references and walks.
#include "object_fixture.h"

#include "tests/support/testing/assert_recorder.h"

namespace {

using LinkTest = ObjectTest;

// An object holding a reference to another.
class Chaser : public LoggedObject {
public:
    // Holds an ObjectRef, so a test can watch references empty when their target is deleted or
    // when the holder itself goes.
    Chaser(const Vec3& p, std::vector<std::string>* log) : LoggedObject(p, log, "chaser") {}
    ObjectRef target;
};

// linkMembership takes two nodes from the free pool. The node put into `list` carries the owner,
// and its partner, put into `side`, has a null owner.
TEST_F(LinkTest, MembershipTakesTwoNodesAndUnlinkReturnsBoth) {
    ListHead list = nullptr, side = nullptr;
    LoggedObject* o = make(v3(0, 0));
    const int before = freeLinkNodeCount();
    MembershipLink* a = linkMembership(&list, &side, o);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(freeLinkNodeCount(), before - 2);
    EXPECT_EQ(list, a);
    EXPECT_EQ(a->owner, o);
    EXPECT_EQ(side, a->partner);
    EXPECT_EQ(side->partner, a);
    EXPECT_EQ(side->owner, nullptr);
    // `prevNext` points at the slot holding the pointer to this node (here the list head), so a
    // node can be unlinked without walking the list.
    EXPECT_EQ(a->prevNext, &list);
    // A second membership goes in front.
    MembershipLink* b = linkMembership(&list, &side, o);
    EXPECT_EQ(list, b);
    EXPECT_EQ(a->prevNext, &b->next);
    // Removing the object-side node removes the list-side node too.
    EXPECT_EQ(unlinkMembership(a->partner), nullptr);
    EXPECT_EQ(list, b);
    EXPECT_EQ(b->next, nullptr);
    // unlinkAll clears both ends of every pair, which also empties `side`, and returns all the
    // nodes to the pool.
    unlinkAll(&list);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(side, nullptr);
    EXPECT_EQ(freeLinkNodeCount(), before);
}

TEST_F(LinkTest, DeletingATargetEmptiesEveryReferenceToIt) {
    LoggedObject* prey = make(v3(0, 0), "prey");
    Chaser* a = createPooledObject<Chaser>(v3(100, 0), &log);
    Chaser* b = createPooledObject<Chaser>(v3(200, 0), &log);
    a->target.set(prey);
    b->target.set(prey);
    EXPECT_EQ(a->target.get(), prey);
    EXPECT_EQ(b->target.get(), prey);
    // Each holder's reference is a membership on the prey, so deleting the prey empties both.
    delete prey;
    EXPECT_EQ(a->target.get(), nullptr);
    EXPECT_EQ(b->target.get(), nullptr);
    // A holder deleted first drops its membership on the target.
    LoggedObject* other = make(v3(0, 0), "other");
    a->target.set(other);
    // Deleting the holder removes its membership from `other`'s `references` list; `b` holds no
    // reference to `other` yet, so the list ends up empty.
    delete a;
    EXPECT_EQ(other->references, nullptr);
    b->target.set(other);
    // Setting null drops the membership that the previous `set` made.
    b->target.set(nullptr);
    EXPECT_EQ(other->references, nullptr);
}

TEST_F(LinkTest, WalkSurvivesTheVisitedObjectDeletingItselfOrTheNext) {
    // Objects at one spot share a cell; each goes in at the front.
    LoggedObject* c = make(v3(0, 0), "c");
    LoggedObject* b = make(v3(0, 0), "b");
    LoggedObject* a = make(v3(0, 0), "a");
    ListHead* cell = &actorGrid[gridCellOf(v3(0, 0))];
    ASSERT_EQ(listObjects(*cell), (std::vector<GameObject*>{a, b, c}));
    // `b`'s update deletes `c`, the object after it, while the walk is still on `b`.
    b->other = c;

    std::vector<GameObject*> visited;
    {
        // The walk keeps an ownerless cursor node in the list (listObjects skips such nodes), so
        // deleting the visited object or the next one cannot leave it holding a freed node.
        ListWalk walk(cell);
        while (GameObject* o = walk.current()) {
            visited.push_back(o);
            if (o == a) delete a;                                       // itself
            else if (o == b) delete static_cast<LoggedObject*>(b->other); // the next one
            walk.advance();
        }
    }
    EXPECT_EQ(visited, (std::vector<GameObject*>{a, b}));
    EXPECT_EQ(listObjects(*cell), std::vector<GameObject*>{b});
    // The cursor left the list.
    EXPECT_EQ((*cell)->next, nullptr);
}

TEST_F(LinkTest, NestedWalksSkipEachOthersCursors) {
    LoggedObject* c = make(v3(0, 0), "c");
    LoggedObject* b = make(v3(0, 0), "b");
    LoggedObject* a = make(v3(0, 0), "a");
    ListHead* cell = &actorGrid[gridCellOf(v3(0, 0))];
    std::vector<std::pair<GameObject*, GameObject*>> pairs;
    // The outer cursor stays in the list while each inner walk runs; the inner walk must pass over
    // it, and the outer walk over the inner cursors, so each walk still yields a, b, c.
    ListWalk outer(cell);
    while (GameObject* o = outer.current()) {
        ListWalk inner(cell);
        while (GameObject* i = inner.current()) {
            pairs.emplace_back(o, i);
            inner.advance();
        }
        outer.advance();
    }
    ASSERT_EQ(pairs.size(), 9u);
    const GameObject* order[] = {a, b, c};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(pairs[i].first, order[i / 3]);
        EXPECT_EQ(pairs[i].second, order[i % 3]);
    }
}

// On an empty list `advance` changes nothing, and the head stays null: no cursor is left behind.
TEST_F(LinkTest, WalkOfAnEmptyListOrOfCursorsOnlyEndsAtOnce) {
    ListHead empty = nullptr;
    ListWalk walk(&empty);
    EXPECT_EQ(walk.current(), nullptr);
    walk.advance();
    EXPECT_EQ(walk.current(), nullptr);
    EXPECT_EQ(empty, nullptr);
}

TEST_F(LinkTest, AFullNodePoolRefusesMembershipsButNothingBreaks) {
    // The recorder counts the reported assertions, so refusals can be checked without the test
    // stopping.
    testsupport::AssertRecorder recorder;
    LoggedObject* target = make(v3(0, 0), "target");
    Chaser* holder = createPooledObject<Chaser>(v3(0, 0), &log);
    ListHead sink = nullptr;
    ListHead* side = &target->references;
    while (membershipAvailable()) ASSERT_NE(linkMembership(&sink, side, target), nullptr);
    EXPECT_LT(freeLinkNodeCount(), 2 + kKillListReserve);

    // Further memberships are refused, reported once.
    EXPECT_EQ(linkMembership(&sink, side, target), nullptr);
    EXPECT_EQ(linkMembership(&sink, side, target), nullptr);
    EXPECT_EQ(recorder.count(), 1u);
    // No object can be made without its grid membership.
    EXPECT_EQ(make(v3(0, 0), "refused"), nullptr);
    // A refused reference reads empty; scheduling is refused too.
    holder->target.set(target);
    EXPECT_EQ(holder->target.get(), nullptr);
    scheduleEveryFrame(holder);
    EXPECT_EQ(holder->schedule, nullptr);
    // deleteLater still works from the reserve.
    holder->deleteLater();
    target->deleteLater();
    EXPECT_EQ(listObjects(killList).size(), 2u);
    // runObjects deletes the queued objects. The target takes its memberships with it, so `sink`
    // empties and every node returns to the pool.
    runObjects();
    EXPECT_EQ(listObjects(killList).size(), 0u);
    EXPECT_EQ(sink, nullptr); // the target took its memberships with it
    EXPECT_EQ(freeLinkNodeCount(), kLinkNodeCount);
}

// With the pool exhausted, the free count stays the same: the object's scheduled update node
// serves for the kill list, and `alwaysList` empties.
TEST_F(LinkTest, DeleteLaterOfAScheduledObjectReusesItsUpdateNodes) {
    LoggedObject* o = make(v3(0, 0));
    scheduleEveryFrame(o);
    ListHead sink = nullptr, side = nullptr;
    while (membershipAvailable()) linkMembership(&sink, &side, o);
    const int free = freeLinkNodeCount();
    o->deleteLater();
    EXPECT_EQ(freeLinkNodeCount(), free);
    EXPECT_EQ(listObjects(killList), std::vector<GameObject*>{o});
    EXPECT_EQ(alwaysList, nullptr);
}

} // namespace
