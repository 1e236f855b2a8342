// Signals between objects: the '*' action form and GameObject::runActions.
#include "script/action_signals.h"
#include "script/action_string.h"
#include "script/game_vars.h"
#include "script/script_threads.h"
#include "tests/objects/object_fixture.h"

#include <string>
#include <vector>

namespace {

// A target that logs each trigger as "tag:on" and what it saw when it was reached.
class Target : public GameObject {
public:
    // The log pointer is the fixture's own vector, shared by every Target it makes, so one log
    // shows the order of triggers across several objects.
    Target(const Vec3& p, ObjectParams params, std::vector<std::string>* log, const char* tag)
        : GameObject(&p, nullptr, params), log_(log), tag_(tag) {}
    // Records the value as "tag:on", then snapshots the thread index and mineDoorOpen as they were
    // on arrival. Setting the thread index to 9 lets a test see whether the runner resets it
    // before each action. Deleting victim lets a test make one trigger destroy another object, or
    // the source, mid-run.
    void trigger(int on) override {
        log_->push_back(std::string(tag_) + ":" + std::to_string(on));
        seenThread = currentThreadIndex;
        seenDoorOpen = getGameVar("mineDoorOpen");
        currentThreadIndex = 9; // the next action must not see it
        if (victim) delete victim;
        victim = nullptr;
    }
    // The object this target deletes when triggered; null means it deletes nothing.
    GameObject* victim = nullptr;
    // -2 is a value the runner never sets here, since it uses -1 for no thread, so a field still
    // at -2 shows the trigger never ran.
    int32_t seenThread = -2;
    int32_t seenDoorOpen = -2;

private:
    std::vector<std::string>* log_;
    const char* tag_;
};

class ActionSignals : public ObjectTest {
protected:
    // These are globals shared by every test, so each test must start with no script, no thread,
    // no pending deferral and the variable at 0.
    void SetUp() override {
        ObjectTest::SetUp();
        currentScript = nullptr;
        currentThreadIndex = -1;
        deferredAction[0] = 0;
        setGameVar("mineDoorOpen", 0);
    }
    void TearDown() override {
        deferredAction[0] = 0;
        setGameVar("mineDoorOpen", 0);
        currentThreadIndex = -1;
        ObjectTest::TearDown();
    }
    // Creates a pooled Target at the origin whose parameters are the given null-terminated list of
    // name=value strings.
    Target* target(const char* tag, ObjectParams params) {
        return createPooledObject<Target>(v3(0, 0), params, &log, tag);
    }
    // The source is itself a Target, so if it were ever triggered it would show up in the log as
    // "source:…".
    Target* source(ObjectParams params) { return target("source", params); }
};

// The '*' form matches objects by callName, the same name that findObjectsByName looks up.
const char* const kDoor1[] = {"callName=door1", nullptr};
const char* const kDoor2[] = {"callName=door2", nullptr};

// "*door1" triggers both door1 objects with 1, in the order they are found, and never reaches
// door2. Each '!' flips the value, so "!*" sends 0 and "!!*" sends 1 again. Every form returns -1,
// and an unknown name triggers nothing.
TEST_F(ActionSignals, StarFormTriggersInFoundOrderWithTheNegation) {
    target("a", kDoor1);
    target("b", kDoor1);
    target("other", kDoor2);
    EXPECT_EQ(runActionString(nullptr, "*door1"), -1);
    EXPECT_EQ(runActionString(nullptr, "!*door1"), -1);
    EXPECT_EQ(runActionString(nullptr, "!!*door1"), -1);
    EXPECT_EQ(runActionString(nullptr, "*nobody"), -1);
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:1", "a:0", "b:0", "a:1", "b:1"}));
}

// findObjectsByName finds all 33 objects, but the star form triggers only 32 of them. The one left
// out is found[32], the last one found, and its seenThread stays at -2.
TEST_F(ActionSignals, StarFormReachesAtMost32Objects) {
    std::vector<Target*> made;
    for (int i = 0; i < 33; ++i) made.push_back(target("t", kDoor1));
    runActionString(nullptr, "*door1");
    EXPECT_EQ(log.size(), 32u);
    GameObject* found[40];
    ASSERT_EQ(findObjectsByName("door1", found, 40), 33);
    EXPECT_EQ(found[32], made[32]);
    EXPECT_EQ(made[32]->seenThread, -2) << "the 33rd object is not triggered";
}

// When first is triggered it deletes second, so the runner must not reach second, yet it still
// goes on to third.
TEST_F(ActionSignals, ATargetDeletedByAnEarlierTriggerIsSkipped) {
    Target* first = target("first", kDoor1);
    Target* second = target("second", kDoor1);
    target("third", kDoor1);
    first->victim = second;
    runActionString(nullptr, "*door1");
    EXPECT_EQ(log, (std::vector<std::string>{"first:1", "third:1"}));
}

// A null parameter list fires nothing. Only a key spelled exactly "action=" counts, so "actions="
// and "action*" are ignored.
TEST_F(ActionSignals, NoParametersOrNoActionFireNothing) {
    static const char* const noAction[] = {"actions=*door1", "action*door1", "callName=x", nullptr};
    target("door", kDoor1);
    source(nullptr)->runActions(1);
    source(noAction)->runActions(0);
    EXPECT_TRUE(log.empty());
}

// Non-action keys such as "key=" are skipped. runActions(0) sends 0 through each action, so
// "#mineDoorOpen" clears the variable from 1 to 0. door1 still sees 1 because that action comes
// last. Each target sets the thread index to 9, yet the next target sees -1.
TEST_F(ActionSignals, ActionsFireInListOrderWithTheThreadCleared) {
    static const char* const params[] = {"action=*door1", "key=lockKey", "action=*door2",
                                  "action=#mineDoorOpen", nullptr};
    Target* door1 = target("door1", kDoor1);
    Target* door2 = target("door2", kDoor2);
    Target* src = source(params);

    setGameVar("mineDoorOpen", 1);
    currentThreadIndex = 4;
    src->runActions(0);
    EXPECT_EQ(log, (std::vector<std::string>{"door1:0", "door2:0"}));
    EXPECT_EQ(door1->seenDoorOpen, 1) << "door1 is reached before the variable is set";
    EXPECT_EQ(getGameVar("mineDoorOpen"), 0);
    EXPECT_EQ(door1->seenThread, -1);
    EXPECT_EQ(door2->seenThread, -1) << "every action starts outside the threads";

    log.clear();
    // Each call runs the whole list again with value 1, so both calls log both doors and the
    // variable ends at 1.
    src->runActions(1);
    src->runActions(1);
    EXPECT_EQ(log, (std::vector<std::string>{"door1:1", "door2:1", "door1:1", "door2:1"}));
    EXPECT_EQ(getGameVar("mineDoorOpen"), 1);
}

// A negated action inverts the value it is run with: run with 0 it triggers with 1, and the
// reverse. The empty "action=" entry fires nothing.
TEST_F(ActionSignals, NegatedValuesAndTheOffFormOfLongValues) {
    static const char* const negated[] = {"action=!*door1", "action=", nullptr};
    target("door1", kDoor1);
    source(negated)->runActions(0);
    source(negated)->runActions(1);
    EXPECT_EQ(log, (std::vector<std::string>{"door1:1", "door1:0"}));

    // The off form is not cut at a fixed size: the deferral keeps its full length.
    log.clear();
    // '@' plus 172 'a' makes a 173-character deferral, and the whole string is compared against
    // deferredAction.
    const std::string deferred = "@" + std::string(172, 'a');
    const std::string action = "action=*door1:" + deferred;
    const char* const longValue[] = {action.c_str(), nullptr};
    Target* src = source(longValue);
    src->runActions(0);
    delete src; // its parameters end with this test
    EXPECT_EQ(log, (std::vector<std::string>{"door1:0"}));
    EXPECT_EQ(std::string(deferredAction), deferred);
}

} // namespace

namespace {

// The first action's target deletes the source, so the second action never runs and only "a:1" is
// logged.
TEST_F(ActionSignals, ASourceDeletedByItsOwnActionFiresNoMore) {
    static const char* const twoActions[] = {"action=*door1", "action=*door2", nullptr};
    Target* first = target("a", kDoor1);
    target("b", kDoor2);
    Target* src = source(twoActions);
    first->victim = src;
    src->runActions(1); // ASan: the second action is not looked up in the deleted source
    EXPECT_EQ(log, (std::vector<std::string>{"a:1"}));
}

} // namespace
