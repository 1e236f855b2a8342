/*
 * Tests the event listener registry. It keeps rows of callback, argument and event kind in the
 * order they were added, and firing an event calls each matching row's callback with its argument.
 * Removal takes the first row equal in all three fields. Adds past a fixed capacity are refused
 * and reported. The callbacks here append a letter and their argument to g_calls, so a single
 * string comparison shows which rows ran and in what order.
 */
#include "port/events/event_listeners.h"
#include "port/running_flag.h"
#include "tests/support/testing/assert_recorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// g_calls is shared by every test, and the fixture's SetUp clears it before each one.
std::string g_calls;
void recordA(void* arg) { g_calls += std::string("A") + static_cast<const char*>(arg); }
void recordB(void* arg) { g_calls += std::string("B") + static_cast<const char*>(arg); }

// Lets unique_ptr hand the registry back through destroyEventListenerRegistry when each test ends.
struct RegistryDeleter {
    void operator()(EventListenerRegistry* r) const { destroyEventListenerRegistry(r); }
};
using RegistryPtr = std::unique_ptr<EventListenerRegistry, RegistryDeleter>;

class EventListeners : public ::testing::Test {
protected:
    void SetUp() override { g_calls.clear(); }
    RegistryPtr registry{createEventListenerRegistry()};
};

// Writable arrays, so each one can be passed as a listener's void* argument.
char k1[] = "1", k2[] = "2", k3[] = "3";

TEST_F(EventListeners, StartsEmptyWithTheFixedCapacity) {
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(registry->count, 0);
    EXPECT_EQ(registry->capacity, 16385);
}

TEST_F(EventListeners, FireCallsMatchingRowsInOrderAdded) {
    addEventListener(registry.get(), recordA, k1, kEventListenerQuit);
    addEventListener(registry.get(), recordB, k2, kEventListenerSuspend);
    addEventListener(registry.get(), recordB, k3, kEventListenerQuit);
    fireEventListeners(registry.get(), kEventListenerQuit);
    // "A1B3": the Suspend row with argument 2 is skipped, and the two Quit rows run in the order
    // they were added.
    EXPECT_EQ(g_calls, "A1B3");
    g_calls.clear();
    fireEventListeners(registry.get(), kEventListenerResume);
    EXPECT_EQ(g_calls, "");
}

TEST_F(EventListeners, RemoveTakesTheFirstExactMatchAndKeepsOrder) {
    addEventListener(registry.get(), recordA, k1, kEventListenerQuit);
    addEventListener(registry.get(), recordA, k2, kEventListenerQuit);
    addEventListener(registry.get(), recordB, k3, kEventListenerQuit);
    addEventListener(registry.get(), recordA, k2, kEventListenerQuit);
    // Differing in one field only: nothing happens.
    EXPECT_FALSE(removeEventListener(registry.get(), recordA, k2, kEventListenerSuspend));
    EXPECT_FALSE(removeEventListener(registry.get(), recordB, k2, kEventListenerQuit));
    EXPECT_EQ(registry->count, 4);
    EXPECT_TRUE(removeEventListener(registry.get(), recordA, k2, kEventListenerQuit));
    EXPECT_EQ(registry->count, 3);
    fireEventListeners(registry.get(), kEventListenerQuit);
    // Of the two identical recordA/k2 rows, the earlier one was removed, so the later one now runs
    // last, giving "A1B3A2".
    EXPECT_EQ(g_calls, "A1B3A2");
}

EventListenerRegistry* g_growing = nullptr;
// Adds a row to the registry while that registry is being fired; g_growing must be set before
// firing.
void addsAnother(void* arg) {
    g_calls += "X";
    addEventListener(g_growing, recordB, arg, kEventListenerQuit);
}

TEST_F(EventListeners, RowsAddedWhileFiringAreVisited) {
    g_growing = registry.get();
    addEventListener(registry.get(), addsAnother, k1, kEventListenerQuit);
    fireEventListeners(registry.get(), kEventListenerQuit);
    // "XB1" shows that the firing loop reaches the row added during it, in the same firing.
    EXPECT_EQ(g_calls, "XB1");
}

TEST_F(EventListeners, TheRowPastCapacityIsRefusedAndReported) {
    testsupport::AssertRecorder recorder;
    // Filling all 16385 rows draws no report; the next add is refused, leaves the count unchanged
    // and reports "count < capacity".
    for (int i = 0; i < 16385; ++i)
        ASSERT_TRUE(addEventListener(registry.get(), recordA, k1, kEventListenerSuspend));
    EXPECT_EQ(recorder.count(), 0u);
    EXPECT_FALSE(addEventListener(registry.get(), recordB, k2, kEventListenerQuit));
    EXPECT_EQ(registry->count, 16385);
    ASSERT_EQ(recorder.count(), 1u);
    EXPECT_EQ(recorder.expressions()[0], "count < capacity");
    // The refused Quit row was never stored, so firing Quit calls nothing.
    fireEventListeners(registry.get(), kEventListenerQuit);
    EXPECT_EQ(g_calls, "");
}

TEST_F(EventListeners, TwoQuitRowsBothClearTheirFlagsInOrder) {
    std::atomic<uint8_t> second{1};
    runningFlag = 1;
    // quitListener clears the flag its argument points to, so both flags reach 0 while recordA
    // between them still runs.
    addEventListener(registry.get(), quitListener, &runningFlag, kEventListenerQuit);
    addEventListener(registry.get(), recordA, k2, kEventListenerQuit);
    addEventListener(registry.get(), quitListener, &second, kEventListenerQuit);
    fireEventListeners(registry.get(), kEventListenerQuit);
    EXPECT_EQ(runningFlag.load(), 0);
    EXPECT_EQ(second.load(), 0);
    EXPECT_EQ(g_calls, "A2");
    // runningFlag is global, so it is set back to 1 for the tests that follow.
    runningFlag = 1;
}

} // namespace
