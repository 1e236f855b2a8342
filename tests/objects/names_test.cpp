// The name table.
#include "object_fixture.h"

#include "tests/support/testing/assert_recorder.h"

#include <set>

namespace {

using NameTest = ObjectTest;

// The hash gives the home slot among the 64 slots, checked here for fixed strings.
TEST_F(NameTest, HashSlots) {
    EXPECT_EQ(nameHash("abc"), 27);
    EXPECT_EQ(nameHash("a"), 2);
    EXPECT_EQ(nameHash(""), 0);
    // High bytes count as negative and the sums wrap: any text lands in 0..63.
    EXPECT_GE(nameHash("\xff\xfe\x80 long name that overflows the running hash many times"), 0);
    EXPECT_LT(nameHash("\xff\xfe\x80 long name that overflows the running hash many times"), 64);
}

TEST_F(NameTest, TwoObjectsOfOneNameAndTheTombstoneBetweenThem) {
    static const char* gate[] = {"callName=gate", nullptr};
    // Both objects register "gate": the first takes the home slot, and the second probes onward.
    LoggedObject* first = make(v3(0, 0), "first", gate);
    LoggedObject* second = make(v3(0, 0), "second", gate);
    GameObject* out[4] = {};
    ASSERT_EQ(findObjectsByName("gate", out, 4), 2);
    EXPECT_EQ(out[0], first);
    EXPECT_EQ(out[1], second);
    EXPECT_EQ(out[2], nullptr); // nothing stored behind the last object
    // A limit of 1 still yields the first match.
    EXPECT_EQ(findObjectsByName("gate", out, 1), 1);

    const int home = nameHash("gate");
    delete first;
    // Deleting `first` leaves its key with a null object, so probes for "gate" keep going past the
    // home slot and still find `second`.
    EXPECT_NE(nameKeys[home], nullptr); // a tombstone
    EXPECT_EQ(nameObjects[home], nullptr);
    ASSERT_EQ(findObjectsByName("gate", out, 4), 1);
    EXPECT_EQ(out[0], second);
    // Only the same name reuses the tombstone.
    LoggedObject* third = make(v3(0, 0), "third", gate);
    EXPECT_EQ(nameObjects[home], third);
}

TEST_F(NameTest, AbsentNamesAndEmptyHomeSlots) {
    GameObject* out[4];
    EXPECT_EQ(findObjectsByName("nobody", out, 4), 0);
    // A name probing past another name's slot.
    LoggedObject* o = make(v3(0, 0));
    const char* names[] = {"abc", "zzz"};
    registerName(names[0], o);
    int collider = -1;
    // Static, because the table keeps the key pointer itself: `nameKeys[28]` is compared with this
    // very string's address.
    static std::vector<std::string> texts;
    // Tries "n0", "n1", … for a name whose home is slot 27, already taken by "abc", so that it
    // must probe on to slot 28.
    for (int i = 0; i < 10000 && collider < 0; ++i) {
        std::string t = "n" + std::to_string(i);
        if (nameHash(t.c_str()) == 27) {
            texts.push_back(t);
            collider = i;
        }
    }
    ASSERT_GE(collider, 0);
    registerName(texts.back().c_str(), o);
    EXPECT_EQ(nameKeys[28], texts.back().c_str());
    EXPECT_EQ(findObjectsByName(texts.back().c_str(), out, 4), 1);
    EXPECT_EQ(findObjectsByName("abc", out, 4), 1);
    // "abc" leaves a tombstone in slot 27, and the search for the colliding name still has to
    // reach slot 28 and find it removed.
    unregisterName("abc", o);
    unregisterName(texts.back().c_str(), o);
    EXPECT_EQ(findObjectsByName(texts.back().c_str(), out, 4), 0);
    // Unregistering an object that is not there changes nothing and ends.
    unregisterName("abc", o);
}

TEST_F(NameTest, TheSixtyFifthDistinctNameIsRefusedAndProbesEnd) {
    testsupport::AssertRecorder recorder;
    LoggedObject* o = make(v3(0, 0));
    // Static so the stored key pointers outlive the test body; cleared first so a repeated run
    // starts with exactly 65 names.
    static std::vector<std::string> names;
    names.clear();
    for (int i = 0; i < 65; ++i) names.push_back("name" + std::to_string(i));
    for (int i = 0; i < 64; ++i) ASSERT_TRUE(registerName(names[size_t(i)].c_str(), o));
    EXPECT_EQ(recorder.count(), 0u);
    // With all 64 slots holding distinct names, the 65th is refused and reported once.
    EXPECT_FALSE(registerName(names[64].c_str(), o));
    EXPECT_EQ(recorder.count(), 1u);

    GameObject* out[70];
    // With no empty slot to stop a probe, searches for absent names must still end after the table
    // is exhausted.
    EXPECT_EQ(findObjectsByName(names[64].c_str(), out, 70), 0);
    EXPECT_EQ(findObjectsByName("absent", out, 70), 0);
    EXPECT_EQ(findObjectsByName(names[10].c_str(), out, 70), 1);
    // A tombstone still takes its own name again with the table full.
    unregisterName(names[3].c_str(), o);
    LoggedObject* other = make(v3(0, 0));
    unregisterName(names[5].c_str(), other); // not there: ends
    // The table is full, but the tombstone left by names[3] takes that same name again, now for
    // `other`.
    EXPECT_TRUE(registerName(names[3].c_str(), other));
    EXPECT_EQ(findObjectsByName(names[3].c_str(), out, 70), 1);
    EXPECT_EQ(out[0], other);
    // Clearing resets every slot's key and object to null, tombstones included.
    clearNameTable();
    for (int i = 0; i < kNameSlots; ++i) {
        EXPECT_EQ(nameKeys[i], nullptr);
        EXPECT_EQ(nameObjects[i], nullptr);
    }
}

} // namespace
