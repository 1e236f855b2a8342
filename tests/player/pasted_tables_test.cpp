/*
 * Checks each pasted design table against the compiled data cell by cell, so a transcription slip
 * in either copy fails with the row named by SCOPED_TRACE. The helpers form a pipeline: plainAscii
 * normalises dashes, rowsOf splits lines into trimmed cells, and numbers, numbersOf, range and
 * bitsOf turn a cell into values. Each test then reads cells by column position. The item, spell,
 * scroll, catalogue, experience, class and modifier tests run on the PlayerRulesTest fixture; the
 * melee, lunge and spell-type tests use none.
 */
#include "player_fixture.h"

#include "pasted_tables.h"
#include "player/experience.h"
#include "player/feats.h"
#include "player/hero_combat.h"
#include "player/new_game.h"
#include "player/random_items.h"

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The pasted text uses typographic dashes and minus signs.
std::string plainAscii(std::string s) {
    // The first pair is the en dash of ranges like "4–8", the second the minus sign of "−96". Both
    // become '-', so range() finds its separator and strtod reads a negative number.
    const std::pair<std::string, std::string> swaps[] = {{"\xE2\x80\x93", "-"}, {"\xE2\x88\x92", "-"}};
    for (auto& [from, to] : swaps)
        for (size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, from.size(), to);
    return s;
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

std::string unquote(const std::string& s) {
    // Strips the first and last characters whenever the first is a quote, without looking at the
    // last; unquoted or one-character text passes through unchanged.
    return s.size() >= 2 && s.front() == '"' ? s.substr(1, s.size() - 2) : s;
}

// The cells of each table row.
std::vector<std::vector<std::string>> rowsOf(const char* table) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(plainAscii(table));
    for (std::string line; std::getline(in, line);) {
        // Skips the empty line that opens each raw string and any line not starting with a bar.
        if (line.empty() || line[0] != '|') continue;
        std::vector<std::string> cells;
        size_t at = 1;
        // Each cell is the text between two consecutive bars, so text after the final bar is
        // dropped and a blank cell gives "". For example, "| 3 | x | |" yields {"3", "x", ""}.
        for (size_t bar; (bar = line.find('|', at)) != std::string::npos; at = bar + 1)
            cells.push_back(trim(line.substr(at, bar - at)));
        rows.push_back(cells);
    }
    return rows;
}

std::vector<double> numbers(const std::string& cell) {
    std::vector<double> out;
    const char* p = cell.c_str();
    while (*p) {
        char* end;
        double v = std::strtod(p, &end);
        // strtod skips leading whitespace and reads signs and decimals; a character that starts no
        // number is stepped over, so "100, 200, 255" gives three values. A hyphen here reads as a
        // sign, which is why ranges go through range() instead.
        if (end == p) {
            ++p;
            continue;
        }
        out.push_back(v);
        p = end;
    }
    return out;
}

// "4-8" as two numbers (the dash is a separator, not a sign).
std::pair<int, int> range(const std::string& cell) {
    size_t dash = cell.find('-');
    // Splits at the first hyphen only: "3-13" gives {3, 13}. With no hyphen, dash + 1 wraps npos
    // round to 0, so a lone "5" gives {5, 5}.
    return {std::atoi(cell.substr(0, dash).c_str()), std::atoi(cell.substr(dash + 1).c_str())};
}

uint64_t bitsOf(const std::string& cell) {
    uint64_t m = 0;
    // Each listed number sets that bit, so "16, 19, 49" gives bits 16, 19 and 49; a repeated
    // number sets its bit only once.
    for (double b : numbers(cell)) m |= uint64_t(1) << int(b);
    return m;
}

class PastedTablesTest : public PlayerRulesTest {};

TEST_F(PastedTablesTest, ItemTypes) {
    // The value column is compared after restoreItemTypeListPrices and before
    // computeItemTypeValues, so it is checked against what the first call leaves in the table.
    restoreItemTypeListPrices();
    auto rows = rowsOf(kItemTypeRows);
    // The 81 rows cover type indices 0 to 80; slot 81 must be the null-name end marker checked
    // after the loop.
    ASSERT_EQ(rows.size(), 81u);
    for (const auto& c : rows) {
        int i = std::atoi(c[0].c_str());
        const ItemType& t = itemTypeTable[i];
        SCOPED_TRACE("row " + c[0]);
        EXPECT_STREQ(t.name, unquote(c[1]).c_str());
        // Weights such as 0.1875 and 0.0625 are exact binary fractions, so they compare equal with
        // no tolerance.
        EXPECT_EQ(t.weight, std::strtof(c[2].c_str(), nullptr));
        EXPECT_EQ(t.defaultCount, std::atoi(c[3].c_str()));
        EXPECT_EQ(t.minDamage, range(c[4]).first);
        EXPECT_EQ(t.maxDamage, range(c[4]).second);
        EXPECT_EQ(t.value, std::atoi(c[5].c_str()));
        EXPECT_EQ(t.armorBonus, std::atoi(c[6].c_str()));
        EXPECT_EQ(t.kind, std::atoi(c[7].c_str()));
        EXPECT_EQ(t.bag, std::atoi(c[8].c_str()));
        EXPECT_EQ(t.category, std::atoi(c[9].c_str()));
        EXPECT_EQ(t.damageKind, uint32_t(std::atoi(c[10].c_str())));
        // Variant bits are masked off because the variant count has its own column, checked
        // through itemTypeVariantCount.
        EXPECT_EQ(t.defaultModifiers & ~ItemMod::VariantMask, bitsOf(c[11]));
        EXPECT_EQ(itemTypeVariantCount(t), std::atoi(c[12].c_str()));
        EXPECT_EQ(t.model, std::atoi(c[13].c_str()));
        EXPECT_EQ(t.equipModel, std::atoi(c[14].c_str()));
    }
    EXPECT_EQ(itemTypeTable[81].name, nullptr);
    computeItemTypeValues();
}

void expectColours(const int16_t* got, const std::string& cell, int count, const char* what) {
    std::vector<double> v = numbers(cell);
    // A lone 0 cell means every component is zero. Colour A compares only three values, and v.at
    // throws if a cell lists too few.
    if (v.size() == 1 && v[0] == 0) v.assign(4, 0);
    if (count == 3) v.resize(3);
    for (int i = 0; i < count; ++i) EXPECT_EQ(got[i], int(v.at(i))) << what << " " << i;
}

TEST_F(PastedTablesTest, SpellTemplates) {
    auto rows = rowsOf(kSpellTemplateRows);
    ASSERT_EQ(rows.size(), size_t(kSpellTemplateCount));
    for (const auto& c : rows) {
        const SpellTemplate& t = spellTemplates[std::atoi(c[0].c_str())];
        SCOPED_TRACE("template " + c[0]);
        EXPECT_STREQ(t.key, unquote(c[1]).c_str());
        EXPECT_EQ(t.id, std::atoi(c[2].c_str()));
        EXPECT_EQ(t.rechargeFrames, std::atoi(c[3].c_str()));
        EXPECT_EQ(t.displayGroup, std::atoi(c[4].c_str()));
        EXPECT_EQ(t.costMode, std::atoi(c[5].c_str()));
        EXPECT_EQ(t.minEffect, range(c[6]).first);
        EXPECT_EQ(t.maxEffect, range(c[6]).second);
        EXPECT_EQ(t.manaCost, std::strtof(c[7].c_str(), nullptr));
        expectColours(t.glowColourA, c[8], 3, "A");
        // The pasted A cell has three components, so the fourth must be zero.
        EXPECT_EQ(t.glowColourA[3], 0);
        expectColours(t.glowColourB, c[9], 4, "B");
        EXPECT_EQ(t.glowRate, std::strtof(c[10].c_str(), nullptr));
        // The cell holds a bit number and the compiled field holds the mask: 2 becomes 1 << 2 = 4.
        EXPECT_EQ(t.featBit, uint64_t(1) << std::atoi(c[11].c_str()));
    }
    EXPECT_STREQ(spellTemplates[kSpellTemplateCount].key, "END");
}

TEST_F(PastedTablesTest, ScrollSpells) {
    auto rows = rowsOf(kScrollRows);
    ASSERT_EQ(rows.size(), 8u);
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& c = rows[i];
        // Rows carry no index, so the i-th pasted row is compared with ScrollSpellTable[i].
        const SpellSlot& s = ScrollSpellTable[i];
        SCOPED_TRACE(c[0]);
        EXPECT_STREQ(s.key, unquote(c[0]).c_str());
        EXPECT_EQ(s.id, std::atoi(c[1].c_str()));
        EXPECT_EQ(s.rechargeFrames, std::atoi(c[2].c_str()));
        EXPECT_EQ(s.displayGroup, std::atoi(c[3].c_str()));
        EXPECT_EQ(s.costMode, std::atoi(c[4].c_str()));
        EXPECT_EQ(s.minEffect, std::atoi(c[5].c_str()));
        EXPECT_EQ(s.maxEffect, std::atoi(c[6].c_str()));
        EXPECT_EQ(s.manaCost, std::strtof(c[7].c_str(), nullptr));
        std::vector<double> colours = numbers(c[8]);
        ASSERT_EQ(colours.size(), 8u);
        // The eight-value colour cell splits in half: values 0–3 are colour A and 4–7 are colour
        // B.
        for (int k = 0; k < 4; ++k) EXPECT_EQ(s.glowColourA[k], int(colours[size_t(k)]));
        for (int k = 0; k < 4; ++k) EXPECT_EQ(s.glowColourB[k], int(colours[size_t(k) + 4]));
        EXPECT_EQ(s.glowRate, std::strtof(c[9].c_str(), nullptr));
        EXPECT_EQ(s.featBit, uint64_t(1) << std::atoi(c[10].c_str()));
    }
    EXPECT_STREQ(ScrollSpellTable[8].key, "END");
}

TEST_F(PastedTablesTest, Catalogues) {
    const char* tables[4] = {kArcherRows, kSorceressRows, kFighterRows, kDrowRows};
    for (int heroClass = 0; heroClass < 4; ++heroClass) {
        auto rows = rowsOf(tables[heroClass]);
        int compiled = 0;
        // Only the row count written through the pointer is used.
        featCatalogue(heroClass, &compiled);
        ASSERT_EQ(int(rows.size()), compiled);
        for (const auto& c : rows) {
            int row = std::atoi(c[0].c_str());
            // The pasted index picks the row directly, so a wrong index cell compares against the
            // wrong row.
            const FeatRow& f = featTable[heroClass][row];
            SCOPED_TRACE("class " + std::to_string(heroClass) + " row " + c[0]);
            EXPECT_STREQ(f.nameKey, unquote(c[1]).c_str());
            EXPECT_STREQ(f.descriptionKey, unquote(c[2]).c_str());
            EXPECT_EQ(f.maximumRank, std::atoi(c[3].c_str()));
            EXPECT_EQ(f.baseCost, std::atoi(c[4].c_str()));
            EXPECT_EQ(f.featBit, uint64_t(1) << std::atoi(c[5].c_str()));
            EXPECT_EQ(f.hidden, 0);
            EXPECT_EQ(f.prerequisiteMask, 0);
        }
        EXPECT_STREQ(featTable[heroClass][rows.size()].nameKey, "END");
    }
}

TEST_F(PastedTablesTest, ExperienceThresholds) {
    std::string text = plainAscii(kExperienceText);
    // Cuts away the lead-in up to "): " and the closing note from " (entry", whose "41", "int32"
    // and "40" would otherwise count as thresholds.
    text = text.substr(text.find("): ") + 3);
    text = text.substr(0, text.find(" (entry"));
    std::vector<double> v = numbers(text);
    ASSERT_EQ(v.size(), size_t(kExperienceLevels));
    for (int i = 0; i < kExperienceLevels; ++i) EXPECT_EQ(ExperienceTable[i], int32_t(v[size_t(i)])) << i;
}

TEST_F(PastedTablesTest, ClassDefaults) {
    auto rows = rowsOf(kClassDefaultRows);
    ASSERT_EQ(rows.size(), 4u);
    for (const auto& c : rows) {
        const ClassDefaults& d = classDefaults[std::atoi(c[0].c_str())];
        SCOPED_TRACE("class " + c[0]);
        for (int a = 0; a < 6; ++a) EXPECT_EQ(d.abilities[a], std::atoi(c[size_t(a) + 1].c_str()));
        // atoi stops at the first non-digit, so "165 (maximum 165)" reads as 165.
        EXPECT_EQ(d.hitPoints, float(std::atoi(c[7].c_str())));
        EXPECT_EQ(d.mana, float(std::atoi(c[8].c_str())));
        std::vector<double> counters = numbers(c[9]);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(d.levelCounters[k], int(counters[size_t(k)]));
    }
}

TEST_F(PastedTablesTest, ModifierTables) {
    using namespace ItemMod;
    // "maximised damage (bit 40)" needs its own entry because only the final parenthesis is cut
    // off as the count.
    const std::map<std::string, uint64_t> words = {
        {"protection", Protection}, {"dexterity", Dexterity}, {"constitution", Constitution},
        {"strength", Strength}, {"intelligence", Intelligence},
        {"health regeneration", HealthRegeneration}, {"magic regeneration", MagicRegeneration},
        {"fire", Flaming}, {"fire burst", FlameBurst}, {"ice", Frost}, {"ice burst", FrostBurst},
        {"shock", Shock}, {"disruption", Disruption}, {"keen", Keen}, {"defense", Defense},
        {"wounding", Wounding}, {"shock burst", ShockBurst}, {"maximised damage", MaximisedDamage},
        {"maximised damage (bit 40)", MaximisedDamage}, {"fine", Fine}, {"masterwork", Masterwork},
        {"adamantine", Adamantine}, {"mithril", Mithril}};
    const std::map<std::string, const uint64_t*> compiled = {
        {"`ringModifierTable`", ringModifierTable},
        {"`weaponModifierTable`", weaponModifierTable},
        {"`weaponModifierTableTop`", weaponModifierTableTop},
        {"`armorModifierTable`", armorModifierTable},
        {"`armorModifierTableTop`", armorModifierTableTop}};
    for (const auto& c : rowsOf(kModifierTableRows)) {
        SCOPED_TRACE(c[0]);
        std::string list = c[2];
        // The count is read after the last '(', so "(25)" is used even though the weapon list has
        // "(bit 40)" earlier.
        int declared = std::atoi(list.substr(list.rfind('(') + 1).c_str());
        list = trim(list.substr(0, list.rfind('(')));
        std::vector<uint64_t> entries;
        std::istringstream in(list);
        for (std::string word; std::getline(in, word, ',');) {
            word = trim(word);
            // Dropping a leading "level " lets "level 1" and "1" parse alike. "1 to 15" then
            // expands to levels 1 through 15, each stored as its plain number.
            if (word.rfind("level ", 0) == 0) word = word.substr(6);
            if (size_t to = word.find(" to "); to != std::string::npos) {
                for (int l = std::atoi(word.c_str()); l <= std::atoi(word.substr(to + 4).c_str()); ++l)
                    entries.push_back(uint64_t(l));
            } else if (std::isdigit(static_cast<unsigned char>(word[0]))) {
                entries.push_back(uint64_t(std::atoi(word.c_str())));
            } else {
                ASSERT_TRUE(words.count(word)) << word;
                entries.push_back(words.at(word));
            }
        }
        // Checking the declared count first catches a dropped or extra word before entries are
        // lined up by index.
        ASSERT_EQ(int(entries.size()), declared);
        const uint64_t* table = compiled.at(c[0]);
        for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(table[i], entries[i]) << i;
        EXPECT_EQ(table[entries.size()], kModifierTableEnd);
    }
}

// Numbers of a comma list ("0, 16, 34").
std::vector<double> numbersOf(const std::string& cell) {
    std::vector<double> out;
    std::istringstream in(cell);
    // Unlike numbers(), each comma piece yields exactly one value and a non-numeric piece yields
    // 0, so "6, 7, 8, 20, 21" gives five ids in order.
    for (std::string word; std::getline(in, word, ',');) out.push_back(std::atof(trim(word).c_str()));
    return out;
}

TEST(PastedTables, MeleeChainRowsMatchThePastedTable) {
    for (const auto& c : rowsOf(kMeleeChainRows)) {
        SCOPED_TRACE(c[0]);
        const bool drow = c[0] == "class 3";
        // The first cell's leading digits give the style ("5 no weapon" is style 5). The drow row
        // is looked up as class 3, style 0, and every other row as class 0.
        const MeleeChainRow* row = meleeChainRow(drow ? 3 : 0, drow ? 0 : std::atoi(c[0].c_str()));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->swings, std::atoi(c[1].c_str()));
        const std::vector<double> hits = numbersOf(c[2]), ends = numbersOf(c[3]);
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ(row->hitFrames[i], i < hits.size() ? int(hits[i]) : kChainNever) << i;
        // There is one end time per swing: the one-handed row has 4 swings, 5 hit frames and 4 end
        // times.
        ASSERT_EQ(ends.size(), size_t(row->swings));
        for (size_t i = 0; i < ends.size(); ++i) EXPECT_FLOAT_EQ(row->endTimes[i], float(ends[i])) << i;
        // A row whose window cell says "divided" takes its windows from the hit frames, so no
        // window numbers are compared for it.
        EXPECT_EQ(row->windowsAreHitFrames, c[4].find("divided") != std::string::npos);
        if (!row->windowsAreHitFrames) {
            const std::vector<double> windows = numbersOf(c[4]);
            for (size_t i = 0; i < windows.size(); ++i) EXPECT_EQ(row->windows[i], int(windows[i])) << i;
        }
    }
    EXPECT_EQ(meleeChainRow(0, 4), nullptr) << "the bow has no chain";
}

TEST(PastedTables, LungesMatchThePastedTable) {
    // Pasted columns run style 2, 1, 0, 3; class 3's row has one cell, used for every style.
    const int styles[4] = {2, 1, 0, 3};
    for (const auto& c : rowsOf(kLungeRows)) {
        const int heroClass = std::atoi(c[0].c_str());
        for (int k = 0; k < 4; ++k) {
            const std::string cell = heroClass == 3 ? c[1] : c[size_t(1 + k)];
            const double speed = std::atof(cell.c_str());
            // From "48.4 (frames 40.02–96)", atof takes 48.4, the text after '(' loses "frames ",
            // then 40.02 is read before the dash and 96 after it, with atof stopping at ')'.
            std::string range = cell.substr(cell.find('(') + 1);
            if (range.rfind("frames ", 0) == 0) range = range.substr(7);
            const double first = std::atof(range.c_str());
            const double last = std::atof(range.substr(range.find('-') + 1).c_str());
            const LungeWindow* lunge = meleeLunge(heroClass, styles[k]);
            ASSERT_NE(lunge, nullptr);
            EXPECT_FLOAT_EQ(lunge->speed, float(speed)) << heroClass << " " << styles[k];
            EXPECT_FLOAT_EQ(lunge->first, float(first));
            EXPECT_FLOAT_EQ(lunge->last, float(last));
        }
    }
    EXPECT_EQ(meleeLunge(0, 5), nullptr);
}

TEST(PastedTables, SpellTypesAndModesMatchTheCatalogue) {
    int matched = 0;
    for (const auto& c : rowsOf(kSpellTypeRows)) {
        SCOPED_TRACE(c[1]);
        // The id cell may list several ids, paired by position with the keys in the next cell: 6
        // with flamingarrow through 21 with icearrow.
        const std::vector<double> ids = numbersOf(c[0]);
        std::vector<std::string> keys;
        std::istringstream in(c[1]);
        for (std::string word; std::getline(in, word, ',');) keys.push_back(trim(word));
        ASSERT_EQ(ids.size(), keys.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            const SpellTemplate* t = nullptr;
            for (int k = 0; k < kSpellTemplateCount; ++k)
                if (keys[i] == spellTemplates[k].key) t = &spellTemplates[k];
            ASSERT_NE(t, nullptr) << keys[i];
            EXPECT_EQ(t->id, int(ids[i])) << keys[i];
            // The mode column must equal the template's costMode, for example 1 for burninghands
            // and 2 for meteorswarm.
            EXPECT_EQ(t->costMode, std::atoi(c[2].c_str())) << keys[i];
            ++matched;
        }
    }
    // Eighteen single-id rows plus the five ids of the arrow row give 23 matched templates.
    EXPECT_EQ(matched, 23);
}

} // namespace
