/*
 * Tests the checked containers and the copy helper against the assertion hook. Each failed check
 * is caught by an AssertRecorder with its expression text and file. Each test requires both that
 * report and the fallback that follows: a zeroed scratch slot for a bad index, a refused push, a
 * replaced singleton pointer, or memmove-style copying of overlapping ranges. The LinkedList tests
 * cover removal order and the list's ends.
 */
#include "kot/patterns/singleton.h"
#include "kot/system/memory/stdlib.h"
#include "kot/templates/array.h"
#include "kot/templates/linkedlist.h"
#include "kot/templates/vector.h"
#include "tests/support/testing/assert_recorder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

using testsupport::AssertRecorder;

// These are the exact expression texts the hook receives from each check, so rewording a check in
// the headers breaks these comparisons.
const std::string kArrayText = "idx >= 0 && idx < SIZE";
const std::string kVectorIndexText = "Container<T>::IsInBounds( idx, parent::GetSize() )";
const std::string kVectorPushText = "parent::GetSize() < SIZE";
const std::string kOverlapText = "s_c<const u8*>(pSrc) + size <= s_c<const u8*>(pDst) || "
                                 "s_c<const u8*>(pSrc) >= s_c<const u8*>(pDst) + size";

// ---- LinkedList ----

struct Item : KOT::LinkedList<Item>::Node {
    explicit Item(int v) : value(v) {}
    int value;
};

// Walks from first() along next() until null, so a last node whose link was not cleared would show
// up as extra values.
std::vector<int> values(const KOT::LinkedList<Item>& list) {
    std::vector<int> out;
    for (Item* i = list.first(); i != nullptr; i = i->next()) out.push_back(i->value);
    return out;
}

TEST(LinkedList, RemovalKeepsOrderAndFixesEnds) {
    struct Case {
        int remove;
        std::vector<int> left;
        int last;
    };
    // Each case builds a fresh list of 1 to 4, removes one node, then checks the remaining order,
    // the last node, and that neither the last node nor the removed one has a next.
    const Case cases[] = {
        {2, {1, 3, 4}, 4}, // middle
        {4, {1, 2, 3}, 3}, // last: predecessor becomes last
        {1, {2, 3, 4}, 4}, // first
        {9, {1, 2, 3, 4}, 4}, // not in the list: nothing changes
    };
    for (const Case& c : cases) {
        Item items[] = {Item(1), Item(2), Item(3), Item(4)};
        Item stranger(9);
        KOT::LinkedList<Item> list;
        for (Item& i : items) list.add(&i);
        // Case value 9 selects a node that was never added, and removing it must leave the list as
        // it was.
        Item* gone = c.remove == 9 ? &stranger : &items[c.remove - 1];
        list.remove(gone);
        EXPECT_EQ(values(list), c.left) << "removing " << c.remove;
        ASSERT_NE(list.last(), nullptr);
        EXPECT_EQ(list.last()->value, c.last);
        EXPECT_EQ(list.last()->next(), nullptr);
        // The removed node's link is cleared, so it can be added again without dragging old
        // neighbours along.
        EXPECT_EQ(gone->next(), nullptr);
    }
}

TEST(LinkedList, RemovingTheOnlyElementEmptiesTheList) {
    Item a(1);
    KOT::LinkedList<Item> list;
    list.add(&a);
    EXPECT_EQ(list.first(), &a);
    EXPECT_EQ(list.last(), &a);
    list.remove(&a);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.last(), nullptr);
    list.add(&a); // and it can come back
    EXPECT_EQ(values(list), std::vector<int>{1});
}

// ---- Singleton ----

struct Gadget : KOT::Singleton<Gadget> {
    explicit Gadget(int v) : value(v) {}
    int value;
    int untouched; // left to the zero-filled block
};

TEST(Singleton, AccessBeforeCreationReportsAndGivesNull) {
    struct Unmade : KOT::Singleton<Unmade> {};
    AssertRecorder recorder;
    EXPECT_EQ(Unmade::instance(), nullptr);
    // The hook receives the bare expression "s_pInstance", and instance() still returns null
    // instead of stopping.
    EXPECT_EQ(recorder.expressions(), std::vector<std::string>{"s_pInstance"});
}

TEST(Singleton, SecondCreationReportsAndReplacesThePointer) {
    AssertRecorder recorder;
    Gadget* first = Gadget::create(7);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Gadget::instance(), first);
    EXPECT_EQ(first->value, 7);
    EXPECT_EQ(first->untouched, 0);
    EXPECT_EQ(recorder.count(), 0u);

    // A second create reports "!s_pInstance" but still builds a new object and points instance()
    // at it; the first object is not freed by it.
    Gadget* second = Gadget::create(8);
    EXPECT_EQ(recorder.expressions(), std::vector<std::string>{"!s_pInstance"});
    EXPECT_NE(second, first);
    EXPECT_EQ(Gadget::instance(), second);
    EXPECT_EQ(second->value, 8);
    memFree(first); // the replaced instance is the caller's fault; don't leak it here
}

// ---- Array ----

TEST(Array, OutOfRangeIndexReportsAndYieldsAZeroedSlot) {
    KOT::Array<int, 4> slots{{10, 11, 12, 13}};
    // The bad indexes cover one past the end, a negative index and the extremes of both int and
    // ptrdiff_t.
    const std::ptrdiff_t bad[] = {4, -1, 100, INT_MIN, PTRDIFF_MAX};
    for (std::ptrdiff_t idx : bad) {
        AssertRecorder recorder;
        // Each bad index yields a reference to a zeroed slot outside the four elements, and it
        // reads 0 again even though the previous round wrote 99 to it.
        int& slot = slots[idx];
        EXPECT_EQ(slot, 0) << idx;
        slot = 99; // lands nowhere that matters
        EXPECT_EQ(recorder.expressions(), std::vector<std::string>{kArrayText}) << idx;
        // The report names array.h as its file, the header that holds the check.
        EXPECT_NE(recorder.reports()[0].file.find("array.h"), std::string::npos);
    }
    AssertRecorder recorder; // the real elements were never touched
    for (int i = 0; i < 4; ++i) EXPECT_EQ(slots[i], 10 + i);
    EXPECT_EQ(recorder.count(), 0u);
}

TEST(Array, EveryFailureReachesTheHook) {
    struct Pad {
        int buttons;
        float stick;
    };
    KOT::Array<Pad, 4> pads{};
    AssertRecorder recorder;
    // Writing through index 4 is reported, and the value lands in the scratch slot, not in the
    // array.
    pads[4].buttons = 5;
    EXPECT_EQ(pads[-1].buttons, 0); // the earlier stray write did not stick
    EXPECT_EQ(recorder.count(), 2u);
}

// ---- Vector ----

TEST(Vector, IndexOutsideTheCountReportsAndYieldsZero) {
    KOT::Vector<int, 8> v;
    v.push(5);
    v.push(6);
    // Bounds come from the current count, not the capacity of 8: indexes 2 and 7 lie inside the
    // storage but past the two pushed values.
    const std::ptrdiff_t bad[] = {2, 7, 8, -1};
    for (std::ptrdiff_t idx : bad) {
        AssertRecorder recorder;
        EXPECT_EQ(v[idx], 0) << idx;
        EXPECT_EQ(recorder.expressions(), std::vector<std::string>{kVectorIndexText}) << idx;
    }
    AssertRecorder recorder;
    EXPECT_EQ(v[0], 5);
    EXPECT_EQ(v[1], 6);
    EXPECT_EQ(recorder.count(), 0u);
}

TEST(Vector, PushIntoAFullVectorIsRefused) {
    KOT::Vector<int, 3> v;
    AssertRecorder recorder;
    // push returns true while there is room; the fourth push returns false, is reported and leaves
    // the three values in place.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(v.push(i + 1));
    EXPECT_TRUE(v.full());
    EXPECT_EQ(recorder.count(), 0u);
    EXPECT_FALSE(v.push(42));
    EXPECT_EQ(recorder.expressions(), std::vector<std::string>{kVectorPushText});
    EXPECT_EQ(v.size(), 3);
    EXPECT_EQ(std::vector<int>(v.begin(), v.end()), (std::vector<int>{1, 2, 3}));
}

TEST(Vector, PopAndClearShrinkTheCheckedRange) {
    KOT::Vector<int, 4> v;
    v.push(1);
    v.push(2);
    // After pop the count is 1, so index 1, which held 2, is now out of bounds, reads 0 and draws
    // one report.
    v.pop();
    EXPECT_EQ(v.size(), 1);
    AssertRecorder recorder;
    EXPECT_EQ(v[1], 0);
    EXPECT_EQ(recorder.count(), 1u);
    v.clear();
    EXPECT_TRUE(v.empty());
    v.pop(); // empty stays empty
    EXPECT_EQ(v.size(), 0);
}

// ---- memCopy ----

TEST(MemCopy, AdjacentRangesCopyWithoutReport) {
    unsigned char buf[16];
    for (int i = 0; i < 16; ++i) buf[i] = static_cast<unsigned char>(i);
    AssertRecorder recorder;
    memCopy(buf + 8, buf, 8); // source ends where the destination starts
    memCopy(buf, buf + 8, 8); // and the other way round
    // A zero-length copy onto itself is not an overlap, since src + size <= dst holds when size is
    // 0.
    memCopy(buf, buf, 0);
    EXPECT_EQ(recorder.count(), 0u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(buf[i], i);
}

TEST(MemCopy, OverlapsReportAndCopyAsMemmove) {
    struct Case {
        int dst, src, size;
    };
    // Identical ranges, destination ahead of source, destination behind source, and a two-byte
    // move shifted by one.
    const Case cases[] = {{0, 0, 10}, {2, 0, 10}, {0, 2, 10}, {5, 4, 2}};
    for (const Case& c : cases) {
        unsigned char buf[32], expect[32];
        for (int i = 0; i < 32; ++i) buf[i] = expect[i] = static_cast<unsigned char>(i * 7);
        // The expected bytes come from std::memmove on a copy, so memCopy must match memmove for
        // every overlap even after reporting it.
        std::memmove(expect + c.dst, expect + c.src, c.size);
        AssertRecorder recorder;
        memCopy(buf + c.dst, buf + c.src, c.size);
        EXPECT_EQ(recorder.expressions(), std::vector<std::string>{kOverlapText})
            << c.dst << " <- " << c.src;
        EXPECT_EQ(std::memcmp(buf, expect, 32), 0) << c.dst << " <- " << c.src;
    }
}

} // namespace
