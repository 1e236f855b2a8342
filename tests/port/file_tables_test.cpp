/*
 * Tests two table helpers: an index free list that hands out slot indexes from a stack and takes
 * them back, and an option table searched by exact name.
 */
#include "port/file/tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// For n slots the stack holds the indexes 1 to n-1 and gives from its top, so with 4 slots the
// first take returns 3. A take from an empty stack returns -1, and returning onto a full stack is
// refused.
TEST(IndexFreeList, StackHoldsOneToNMinusOneWithNullSlots) {
    KOT::IndexFreeList list;
    ASSERT_TRUE(KOT::initIndexFreeList(&list, 4));
    EXPECT_EQ(list.count, 3);
    EXPECT_EQ(list.capacity, 3);
    EXPECT_EQ(list.slotCount, 4);
    EXPECT_EQ(std::vector<uint16_t>(list.stack, list.stack + 3), (std::vector<uint16_t>{1, 2, 3}));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list.slots[i], nullptr);

    // Last returned, first reused; index 0 is never handed out.
    EXPECT_EQ(KOT::takeFreeIndex(&list), 3);
    EXPECT_EQ(KOT::takeFreeIndex(&list), 2);
    EXPECT_TRUE(KOT::returnFreeIndex(&list, 3));
    EXPECT_EQ(KOT::takeFreeIndex(&list), 3);
    EXPECT_EQ(KOT::takeFreeIndex(&list), 1);
    EXPECT_EQ(KOT::takeFreeIndex(&list), -1);
    for (uint16_t i : {1, 2, 3})
        EXPECT_TRUE(KOT::returnFreeIndex(&list, i));
    EXPECT_FALSE(KOT::returnFreeIndex(&list, 4)) << "stack is full";
    KOT::releaseIndexFreeList(&list);
    EXPECT_EQ(list.stack, nullptr);
}

TEST(IndexFreeList, SizeLimits) {
    struct Case {
        int32_t n;
        bool ok;
        int32_t count;
    };
    // Valid sizes run from 1, which leaves nothing to take, up to 0x10000, whose top index 0xFFFF
    // is the largest value a uint16_t entry holds. Sizes 0, negative and 0x10001 fail with a count
    // of 0.
    const Case cases[] = {
        {1, true, 0}, {0x10000, true, 0xFFFF}, {0, false, 0}, {-3, false, 0}, {0x10001, false, 0}};
    for (const auto& c : cases) {
        KOT::IndexFreeList list;
        EXPECT_EQ(KOT::initIndexFreeList(&list, c.n), c.ok) << c.n;
        EXPECT_EQ(list.count, c.count) << c.n;
        if (c.n == 0x10000) {
            EXPECT_EQ(KOT::takeFreeIndex(&list), 0xFFFF);
        }
        // Release is called even after a failed init, so a failed init must leave a list that
        // release accepts.
        KOT::releaseIndexFreeList(&list);
    }
}

TEST(OptionTable, FindsTheFirstExactName) {
    KOT::OptionRecord records[3] = {};
    std::strcpy(records[0].name, "disable_sso");
    records[0].value = 1;
    std::strcpy(records[1].name, "pvrtc2");
    records[1].value = 2;
    std::strcpy(records[2].name, "pvrtc2");
    records[2].value = 3;
    const KOT::OptionTable table{3, records};
    const KOT::OptionTable empty{0, nullptr};

    // With "pvrtc2" stored twice, the search returns the earlier record. Names must match in full
    // and in case, and an empty or null table gives null.
    EXPECT_EQ(KOT::findOption(&table, "pvrtc2"), &records[1]);
    EXPECT_EQ(KOT::findOption(&table, "disable_sso")->value, 1);
    EXPECT_EQ(KOT::findOption(&table, "pvrtc"), nullptr);
    EXPECT_EQ(KOT::findOption(&table, "PVRTC2"), nullptr);
    EXPECT_EQ(KOT::findOption(&empty, "pvrtc2"), nullptr);
    EXPECT_EQ(KOT::findOption(nullptr, "pvrtc2"), nullptr);
}

} // namespace
