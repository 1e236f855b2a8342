/*
 * Tests the text table, a hash of kTextTableSlots slots that maps the keys in a built text entry
 * to their UTF-16 texts. insertTexts and removeTexts walk a whole entry. lookupText falls back to
 * a rotating "NF:" string and tells missingTextHook, while findText only returns null. The tests
 * cover slot hashing, probing to the next slot on a collision, replacement at the home slot,
 * damaged entries and a full table.
 */
#include "engine/text_table.h"

#include "tests/support/testing/assert_recorder.h"
#include "tests/support/uni_builder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using testsupport::UniBuilder;

// Maps null to a visible marker, so a failed lookup shows up in the assertion message instead of
// building a string from null.
std::u16string text(const char16_t* t) { return t ? std::u16string(t) : u"<null>"; }

class TextTableTest : public ::testing::Test {
protected:
    void SetUp() override { clearTextTable(); }
    void TearDown() override { clearTextTable(); }
    void insert(const std::vector<uint8_t>& e) { insertTexts(e.data(), int32_t(e.size())); }
    void remove(const std::vector<uint8_t>& e) { removeTexts(e.data(), int32_t(e.size())); }

    // Two different keys with the same home slot.
    static std::pair<std::string, std::string> collidingKeys() {
        // Tries key0, key1, … until a slot repeats. emplace keeps the first key, so it->second is
        // the earlier of the pair.
        std::map<int32_t, std::string> seen;
        for (int i = 0;; ++i) {
            std::string k = "key" + std::to_string(i);
            auto [it, fresh] = seen.emplace(textKeySlot(k.c_str()), k);
            if (!fresh) return {it->second, k};
        }
    }
};

TEST_F(TextTableTest, HashSlots) {
    // Values from a separate 32-bit signed reference computation.
    EXPECT_EQ(textKeySlot("a"), 5186);
    EXPECT_EQ(textKeySlot("diskErrorMessage"), 887);
    EXPECT_EQ(textKeySlot("legalText"), 7450);
    EXPECT_EQ(textKeySlot("MemcardSaveGood"), 2628);
    EXPECT_EQ(textKeySlot("\xE9t\xE9"), 6061); // bytes above 127 count as negative
}

TEST_F(TextTableTest, InsertLookupRemove) {
    auto entry = UniBuilder().add("Hello", "Hallo Welt").add("odd", "é ü").add("x", "").build();
    insert(entry);
    EXPECT_EQ(text(lookupText("Hello")), u"Hallo Welt");
    EXPECT_EQ(text(lookupText("odd")), u"é ü");
    EXPECT_EQ(text(lookupText("x")), u"");
    // The returned text must be 2-byte aligned for char16_t reads, whatever the length of the key
    // stored before it.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(lookupText("odd")) % 2, 0u);
    EXPECT_NE(findText("Hello"), nullptr);
    EXPECT_EQ(findText("Missing"), nullptr);
    remove(entry);
    EXPECT_EQ(findText("Hello"), nullptr);
    // After removal, lookupText builds its fallback from the key instead.
    EXPECT_EQ(text(lookupText("Hello")), u"NF:Hello");
}

TEST_F(TextTableTest, FallbackKeepsSixteenCharacters) {
    // The fallback keeps sixteen key characters after the NF: prefix: a to p of a to t.
    EXPECT_EQ(text(lookupText("abcdefghijklmnopqrst")), u"NF:abcdefghijklmnop");
    const char16_t* first = lookupText("m0");
    for (int i = 1; i < 16; ++i) lookupText(("m" + std::to_string(i)).c_str());
    EXPECT_EQ(text(first), u"NF:m0"); // still valid after 15 more
    const char16_t* seventeenth = lookupText("again");
    // The fallback buffers rotate. The seventeenth call reuses the first call's buffer, which now
    // reads NF:again.
    EXPECT_EQ(seventeenth, first);
    EXPECT_EQ(text(seventeenth), u"NF:again");
    // Bytes are widened sign-extended.
    EXPECT_EQ(lookupText("\xE9")[3], char16_t(0xFFE9));
}

std::vector<std::string> missingKeysSeen;

TEST_F(TextTableTest, OnlyTheFallbackTellsTheMissingTextHook) {
    missingKeysSeen.clear();
    missingTextHook = [](const char* key) { missingKeysSeen.emplace_back(key); };
    auto entry = UniBuilder().add("Hello", "Hallo").build();
    insert(entry);
    // Only lookupText's misses reach the hook. The found key, findText's miss and the lookup made
    // after the hook is cleared must not record anything.
    lookupText("Hello");
    EXPECT_EQ(findText("absent"), nullptr);
    lookupText("absentKeyLongerThanSixteen");
    // A null key is reported to the hook as an empty key.
    lookupText(nullptr);
    missingTextHook = nullptr;
    lookupText("unheard");
    // The whole key, not the shortened fallback text.
    EXPECT_EQ(missingKeysSeen, (std::vector<std::string>{"absentKeyLongerThanSixteen", ""}));
}

TEST_F(TextTableTest, CollidingKeySurvivesTheLaterLumpsUnload) {
    // k1 and k2 share a home slot, so the second one inserted lands one slot further on.
    auto [k1, k2] = collidingKeys();
    auto permanent = UniBuilder().add(k1, "first").build();
    auto level = UniBuilder().add(k2, "second").build();
    insert(permanent);
    insert(level);
    int32_t home = textKeySlot(k1.c_str());
    // The probed slot holds a pointer into the level entry's own bytes, with the index wrapping at
    // the table's end.
    EXPECT_EQ(textTable[(home + 1) % kTextTableSlots], reinterpret_cast<const char*>(level.data()));
    EXPECT_EQ(text(lookupText(k1.c_str())), u"first");
    EXPECT_EQ(text(lookupText(k2.c_str())), u"second");
    // Removing the level entry must clear only k2's slot, leaving k1 reachable at its home.
    remove(level);
    EXPECT_EQ(text(lookupText(k1.c_str())), u"first");
    EXPECT_EQ(findText(k2.c_str()), nullptr);
}

TEST_F(TextTableTest, LevelTextReplacesAPermanentKeyAtItsHomeSlot) {
    auto permanent = UniBuilder().add("Greeting", "permanent").build();
    auto level = UniBuilder().add("Greeting", "level").build();
    insert(permanent);
    insert(level);
    // The home slot already holds the same key, so the later insert overwrites it there.
    EXPECT_EQ(text(lookupText("Greeting")), u"level");
    remove(level);
    // The permanent copy was overwritten, not chained: the key is gone.
    EXPECT_EQ(text(lookupText("Greeting")), u"NF:Greeting");
}

TEST_F(TextTableTest, KeyInsertedAgainBehindAnotherFindsTheEarlierCopy) {
    auto [k1, k2] = collidingKeys();
    auto a = UniBuilder().add(k1, "a1").build();
    auto b = UniBuilder().add(k2, "b").build();
    auto c = UniBuilder().add(k2, "b again").build();
    insert(a);
    insert(b);
    insert(c); // home slot holds k1, so k2 lands twice
    // Probing stops at the first slot matching k2, so the earlier "b" wins over "b again".
    EXPECT_EQ(text(lookupText(k2.c_str())), u"b");
    remove(c);
    remove(b);
    EXPECT_EQ(findText(k2.c_str()), nullptr);
    EXPECT_EQ(text(lookupText(k1.c_str())), u"a1");
}

TEST_F(TextTableTest, DamagedEntriesStopAtTheirEnd) {
    using D = UniBuilder::Damage;
    // Each damage kind cuts the entry differently, but "Good", which comes before the damage, must
    // always load.
    for (D d : {D::UnterminatedText, D::UnterminatedKey, D::NoEndKey}) {
        clearTextTable();
        auto entry = UniBuilder().add("Good", "ok").add("Bad", "cut off").damage(d).build();
        // An exact-size copy so a walk past the end would be caught.
        std::vector<uint8_t> exact(entry.begin(), entry.end());
        insert(exact);
        EXPECT_EQ(text(lookupText("Good")), u"ok");
        // Without the end key, the "Bad" text is still whole and is kept. A text or key cut off by
        // the entry's end is dropped.
        if (d == D::NoEndKey)
            EXPECT_EQ(text(findText("Bad")), u"cut off");
        else
            EXPECT_EQ(findText("Bad"), nullptr);
        remove(exact);
        EXPECT_EQ(findText("Good"), nullptr);
    }
    // Neither a null entry nor a one-byte entry holding only an unterminated key inserts anything.
    insertTexts(nullptr, 10);
    std::vector<uint8_t> one{'k'};
    insert(one);
    EXPECT_EQ(findText("k"), nullptr);
}

TEST_F(TextTableTest, AFullTableRefusesAndLookupsStop) {
    // The recorder counts the assertions raised while it exists.
    testsupport::AssertRecorder recorder;
    UniBuilder all;
    // Exactly kTextTableSlots keys fill every slot, which must not assert.
    for (int i = 0; i < kTextTableSlots; ++i) all.add("t" + std::to_string(i), "v");
    auto entry = all.build();
    insert(entry);
    for (int i = 0; i < kTextTableSlots; ++i) ASSERT_NE(textTable[i], nullptr);
    EXPECT_EQ(recorder.count(), 0u);
    auto extra = UniBuilder().add("oneMore", "x").build();
    // One more key finds no free slot: it raises one assertion and the key stays missing.
    insert(extra);
    EXPECT_EQ(recorder.count(), 1u);
    EXPECT_EQ(text(lookupText("oneMore")), u"NF:oneMore");
    // On the full table, a lookup of an absent key still ends with the fallback, and stored keys
    // are still found.
    EXPECT_EQ(text(lookupText("t8191")), u"v");
    remove(extra);
    remove(entry);
    // Removing both entries clears every slot they filled, leaving the table empty.
    for (int i = 0; i < kTextTableSlots; ++i) ASSERT_EQ(textTable[i], nullptr);
}

} // namespace
