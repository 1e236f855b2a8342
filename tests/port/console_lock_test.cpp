/*
 * Tests the exported critical-section calls on a raw console lock record. Initialising a record
 * clears it and attaches a section. Entering nests on one thread and keeps other threads out until
 * every enter is left. A record with no section is reported to the assertion hook instead of being
 * used.
 */
#include "port/runtime/lock_exports.h"
#include "port/thread/console_lock.h"
#include "tests/support/testing/assert_recorder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>

namespace {

// The attempt runs on a fresh thread because the lock is recursive, so a try from the owning
// thread would always succeed; a lock that is won is left again at once.
bool takenByOtherThread(void* record) {
    bool entered = false;
    std::thread other([&] {
        KOT::CriticalSection* section = KOT::consoleLockSection(record);
        entered = section->tryEnter();
        if (entered) section->leave();
    });
    other.join();
    return entered;
}

} // namespace

TEST(ConsoleLock, InitialiseClearsTheRecordAndPointsItAtASection) {
    alignas(8) unsigned char record[KOT::kConsoleLockRecordSize];
    std::memset(record, 0xAB, sizeof record);
    EXPECT_EQ(RtlInitializeCriticalSection(record), 0);

    EXPECT_NE(KOT::consoleLockSection(record), nullptr);
    // Only the first eight bytes may remain non-zero after initialising; the rest of the 0xAB fill
    // must be cleared.
    for (size_t i = 8; i < sizeof record; ++i) EXPECT_EQ(record[i], 0) << i;
    KOT::deleteConsoleLock(record);
    EXPECT_EQ(KOT::consoleLockSection(record), nullptr);
}

TEST(ConsoleLock, EnterIsRecursiveAndLeaveFreesItForOthers) {
    alignas(8) unsigned char record[KOT::kConsoleLockRecordSize];
    RtlInitializeCriticalSection(record);
    EXPECT_EQ(RtlEnterCriticalSection(record), 0);
    EXPECT_EQ(RtlEnterCriticalSection(record), 0);
    EXPECT_FALSE(takenByOtherThread(record));
    EXPECT_EQ(RtlLeaveCriticalSection(record), 0);
    EXPECT_FALSE(takenByOtherThread(record));
    RtlLeaveCriticalSection(record);
    // Only after both enters have been left can another thread take the lock.
    EXPECT_TRUE(takenByOtherThread(record));
    KOT::deleteConsoleLock(record);
}

TEST(ConsoleLock, RecordWithoutSectionIsReportedAndLeftAlone) {
    testsupport::AssertRecorder recorder;
    alignas(8) unsigned char record[KOT::kConsoleLockRecordSize] = {};
    // An all-zero record has no section, so the enter and the leave are each reported once, two
    // reports in all.
    RtlEnterCriticalSection(record);
    RtlLeaveCriticalSection(record);
    EXPECT_EQ(recorder.count(), 2u);
}
