// Item names over a text table: the six word orders, gendered look-ups, German joining, bounds.
#include "engine/engine_state.h"
#include "engine/text_table.h"
#include "player/item_names.h"
#include "player/items.h"
#include "player/player_record.h"
#include "player/quest_list.h"
#include "tests/support/uni_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using testsupport::UniBuilder;
using testsupport::utf8ToUtf16;

// Converts a zero-terminated UTF-16 string to ASCII so the tests can compare against plain
// literals. Any unit at or above 0x80 becomes '?', and a null pointer gives an empty string.
std::string narrow(const char16_t* s) {
    std::string out;
    for (; s && *s; ++s) out += *s < 0x80 ? char(*s) : '?';
    return out;
}

// Builds a single item of the type looked up by name, with the given modifier word and every other
// field zeroed. A name that is not found is caught by the callers' ASSERT_GE on the type.
ItemInstance make(const char* type, uint64_t modifiers) {
    ItemInstance item{};
    item.type = findItemTypeByName(type);
    item.count = 1;
    item.modifiers = modifiers;
    return item;
}

// Each test starts and ends with an empty text table and the language it found. The join state is
// zeroed first so the WordOrders checks that it comes back to 0 start from a known value.
class ItemNames : public ::testing::Test {
protected:
    void SetUp() override {
        clearTextTable();
        saved_ = currentLanguage;
        germanJoinState = 0;
    }
    void TearDown() override {
        clearTextTable();
        currentLanguage = saved_;
    }
    // Every built table is kept in entries_ until the fixture is destroyed, so the bytes passed to
    // insertTexts stay alive for the whole test. The outer vector may grow, but moving an inner
    // vector keeps its heap buffer where it was.
    void load(const UniBuilder& b) {
        entries_.push_back(b.build());
        insertTexts(entries_.back().data(), int32_t(entries_.back().size()));
    }
    // Nouns with gender endings, adjectives in plain, gendered and upper-case forms, German
    // "de …" phrases; "it_keen" is missing on purpose.
    void loadNameTexts() {
        // "dagger_name" is a single unit long and "club_name" has no ending, which feeds the
        // short-noun and plain-noun cases below.
        load(UniBuilder()
                 .add("longsword_name", "Sword_n")
                 .add("platemail_name", "Plate_f")
                 .add("ring_name", "Ring_m")
                 .add("dagger_name", "D")
                 .add("club_name", "Club")
                 .add("it_fine", "fine")
                 .add("it_fine_f", "finef")
                 .add("it_flaming", "flaming")
                 .add("it_flaming_F", "FLAMINGF")
                 .add("it_mithral", "Mithril")
                 .add("it_darkwood", "Darkwood")
                 .add("it_adamantine", "Adamant")
                 .add("it_serrated", "serrated")
                 .add("it_spiked", "spiked")
                 .add("it_rusty", "rusty")
                 .add("it_worn", "worn")
                 .add("it_frost", "des Frostes")
                 .add("it_speed", "der Eile")
                 .add("it_defense", "des Schutzes")
                 .add("it_protection", "of protection")
                 .add("it_protection_m", "of his protection")
                 .add("it_masterwork", "der Meisterarbeit"));
    }

private:
    std::vector<std::vector<uint8_t>> entries_;
    // Overwritten in SetUp; the default only matters if TearDown runs without SetUp.
    int8_t saved_ = kLanguageEnglish;
};

TEST_F(ItemNames, WordOrdersByLanguage) {
    loadNameTexts();
    using namespace ItemMod;
    struct Case {
        const char* what;
        int8_t language;
        const char* type;
        uint64_t modifiers;
        const char* expected;
    };
    // The low bits of a modifier word carry the level: "| 2" makes "+2", and a level of 0 prints
    // no plus. For example, English Flaming | Fine | Speed | 2 puts the adjectives before the
    // noun, the "der Eile" phrase after it and the level last, giving "flaming fine Sword der Eile
    // +2". Language 3 is not one of the named constants and still gets the English order.
    const Case cases[] = {
        {"english order", kLanguageEnglish, "longsword", Flaming | Fine | Speed | 2,
         "flaming fine Sword der Eile +2"},
        {"feminine noun: _f, then _F", kLanguageEnglish, "platemail", Flaming | Fine,
         "FLAMINGF finef Plate"},
        {"masculine noun: _m form", kLanguageEnglish, "ring", Protection | 1, "Ring of his protection +1"},
        {"missing key shows NF:", kLanguageEnglish, "longsword", Keen, "NF:it_keen Sword"},
        {"unique: bare noun", kLanguageEnglish, "longsword", Unique | Flaming | 3, "Sword"},
        {"level 0: no plus", kLanguageEnglish, "longsword", Fine, "fine Sword"},
        {"noun shorter than two", kLanguageEnglish, "dagger", Fine, "fine D"},
        {"blunt: spiked", kLanguageEnglish, "club", MaximisedDamage, "spiked Club"},
        {"edged: serrated", kLanguageEnglish, "longsword", MaximisedDamage, "serrated Sword"},
        {"metal: rusty", kLanguageEnglish, "longsword", Rusty | Metal, "rusty Sword"},
        {"no metal: worn, darkwood", kLanguageEnglish, "club", Rusty | Mithril, "worn Darkwood Club"},
        {"other language: english order", 3, "longsword", Flaming | Speed, "flaming Sword der Eile"},
        {"french: fine first", kLanguageFrench, "longsword", Fine | Flaming | Speed | 1,
         "fine Sword flaming der Eile +1"},
        {"spanish: noun first", kLanguageSpanish, "longsword", Fine | Flaming | Speed | 1,
         "Sword flaming fine der Eile +1"},
        {"italian: noun first", kLanguageItalian, "longsword", Fine | Flaming | Speed | 1,
         "Sword flaming fine der Eile +1"},
        {"german: material joins, und on later phrases, masterwork never", kLanguageGerman,
         "longsword", Fine | Mithril | Metal | Frost | Speed | Defense | Masterwork,
         "fine Mithrilsword des Frostes und der Eile und des Schutzes der Meisterarbeit"},
        {"german: adamantine and mithral", kLanguageGerman, "longsword",
         Adamantine | Mithril | Metal, "AdamantMithrilsword"},
        {"german: no material keeps the capital", kLanguageGerman, "longsword", Fine | Speed,
         "fine Sword der Eile"},
        {"japanese: no blanks, noun last", kLanguageJapanese, "longsword", Fine | Speed | 2,
         "fineder EileSword +2"},
    };
    // Each case is formatted twice: once through the default buffer and once into a caller's
    // buffer. The second form's return value is the unit count, which equals strlen of the
    // expected text because every expected string is ASCII.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        currentLanguage = c.language;
        const ItemInstance item = make(c.type, c.modifiers);
        ASSERT_GE(item.type, 0);
        EXPECT_EQ(narrow(formatItemName(item)), c.expected);
        // Formatting must leave the German join state back at 0, whatever the language, or the
        // next name would start mid-join.
        EXPECT_EQ(germanJoinState, 0);
        char16_t small[kItemNameUnits];
        EXPECT_EQ(formatItemName(item, small, kItemNameUnits), int32_t(std::strlen(c.expected)));
        EXPECT_EQ(narrow(small), c.expected);
    }
    // The blunt bit of the damage kind is what separates "spiked Club" from "serrated Sword" in
    // the MaximisedDamage cases.
    EXPECT_NE(itemTypeTable[findItemTypeByName("club")].damageKind & DamageBlunt, 0u);
    EXPECT_EQ(itemTypeTable[findItemTypeByName("longsword")].damageKind & DamageBlunt, 0u);
}

// The noun is 300 units plus its "_f" ending, and the phrase is "der " plus 296 units, also 300.
// Each is longer than any of the buffers used here.
TEST_F(ItemNames, LongTextsStayInTheirBuffers) {
    const std::string noun(300, 'N');
    const std::string phrase = "der " + std::string(296, 'p');
    load(UniBuilder()
             .add("longsword_name", noun + "_f")
             .add("it_speed", phrase)
             .add("it_defense", phrase));
    currentLanguage = kLanguageEnglish;
    const ItemInstance item = make("longsword", ItemMod::Speed | 5);
    // The noun alone fills the default buffer to kItemNameUnits - 1 units. Nothing after it (the
    // phrase, "+5") appears, and neither does the gender ending.
    EXPECT_EQ(narrow(formatItemName(item)), std::string(kItemNameUnits - 1, 'N'));
    char16_t tiny[8];
    // An 8-unit buffer holds 7 units plus the terminator, and the return value counts only those
    // 7.
    EXPECT_EQ(formatItemName(item, tiny, 8), 7);
    EXPECT_EQ(narrow(tiny), "NNNNNNN");
    // With no room, nothing is counted; the contents of tiny are not checked after this call.
    EXPECT_EQ(formatItemName(item, tiny, 0), 0);

    // The German join: the second phrase gains "und " in an 80-unit buffer, cut short.
    currentLanguage = kLanguageGerman;
    formatItemName(make("longsword", ItemMod::Speed | ItemMod::Defense));
    // Setting the state to 2 makes joinGermanPhrase treat this phrase as a later one that gains
    // "und ". It is put back to 0 so no later formatting starts from the forced state.
    germanJoinState = 2;
    const std::string joined = narrow(joinGermanPhrase(utf8ToUtf16(phrase).c_str()));
    germanJoinState = 0;
    EXPECT_EQ(joined.size(), size_t(kGermanJoinUnits - 1));
    EXPECT_EQ(joined.substr(0, 8), "und der ");
}

// The gender comes from the last two units of itemNameBuffer: "_m" or "_M" give 1, "_f" or "_F"
// give -1, and "_n" or no ending give 0. A recognised ending is cut off. "m" alone is too short
// and stays untouched, while "_f" alone leaves an empty name.
TEST_F(ItemNames, StripNameGenderReadsTheBufferEnd) {
    struct Case {
        const char16_t* text;
        int32_t gender;
        const char* left;
    };
    const Case cases[] = {
        {u"Sword_m", 1, "Sword"}, {u"Sword_M", 1, "Sword"}, {u"Axe_f", -1, "Axe"},
        {u"Axe_F", -1, "Axe"},    {u"Staff_n", 0, "Staff"}, {u"Bow", 0, "Bow"},
        {u"m", 0, "m"},           {u"_f", -1, ""},          {u"", 0, ""},
    };
    for (const Case& c : cases) {
        std::u16string s(c.text);
        // Zeroing first supplies the terminator, because the copy below writes only the text's
        // units, and it clears what a longer earlier case left behind.
        std::memset(itemNameBuffer, 0, sizeof itemNameBuffer);
        for (size_t i = 0; i < s.size(); ++i) itemNameBuffer[i] = s[i];
        EXPECT_EQ(stripNameGender(), c.gender) << narrow(c.text);
        EXPECT_EQ(narrow(itemNameBuffer), c.left);
    }
}

// Both records get the same list, so each removal is checked for both players. In the duplicate
// case only the later "A" goes, the count drops to 2 and the earlier slot's title reads
// "NoQuests".
TEST(QuestList, RemovalCases) {
    struct Case {
        const char* what;
        std::vector<const char*> before;
        const char* removed;
        std::vector<const char*> after;
    };
    const Case cases[] = {
        {"the only quest", {"A"}, "A", {}},
        {"a key not in the list", {"A", "B"}, "C", {"A", "B"}},
        {"the first of three", {"A", "B", "C"}, "A", {"B", "C"}},
        {"the last of three", {"A", "B", "C"}, "C", {"A", "B"}},
        {"a duplicate: the later goes, the earlier reads NoQuests", {"A", "B", "A"}, "A",
         {"NoQuests", "B"}},
    };
    const int savedCount = playerCount;
    // Two players in play, so removeQuestEntry walks both records.
    playerCount = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int p = 0; p < 2; ++p) {
            PlayerRecord& r = playerRecords[p];
            std::memset(r.quests, 0, sizeof r.quests);
            r.questCount = int32_t(c.before.size());
            for (size_t i = 0; i < c.before.size(); ++i) {
                std::strcpy(r.quests[i].titleKey, c.before[i]);
                // The body key is the title key with "body" appended, so each entry has a distinct
                // second key.
                std::strcpy(r.quests[i].bodyKey, (std::string(c.before[i]) + "body").c_str());
            }
        }
        removeQuestEntry(c.removed);
        for (int p = 0; p < 2; ++p) {
            const PlayerRecord& r = playerRecords[p];
            ASSERT_EQ(r.questCount, int32_t(c.after.size()));
            for (size_t i = 0; i < c.after.size(); ++i)
                EXPECT_STREQ(r.quests[i].titleKey, c.after[i]);
        }
    }
    // Only the players in play are touched.
    playerCount = 1;
    // With playerCount 1, record 1 is outside play, so its quest count must stay at 1 even though
    // its title matches.
    std::strcpy(playerRecords[1].quests[0].titleKey, "Z");
    playerRecords[1].questCount = 1;
    removeQuestEntry("Z");
    EXPECT_EQ(playerRecords[1].questCount, 1);
    playerCount = savedCount;
}

} // namespace
