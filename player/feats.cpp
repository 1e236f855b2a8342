// Feat catalogue, feat costs and learning feats.
#include "player/feats.h"

#include <cmath>
#include <cstring>

// Zero-filled until initFeatTable runs. featRowOf, featCost and raiseFeatLevel all find rows by
// featBit here, so before initialisation every lookup by a nonzero bit fails.
FeatRow featTable[kHeroClasses][kFeatRows];

namespace {

// Glow A's fourth value is always 0 in the feat templates.
constexpr SpellTemplate tmpl(const char* key, int16_t id, int16_t recharge, uint8_t group,
                             uint8_t mode, int16_t lo, int16_t hi, float mana,
                             int16_t ar, int16_t ag, int16_t ab, int16_t br, int16_t bg,
                             int16_t bb, int16_t ba, float rate, int bit) {
    return makeSpellSlot(key, id, recharge, group, mode, lo, hi, mana,
                         {ar, ag, ab, 0, br, bg, bb, ba}, rate, bit);
}

// A passive template carries only its key, the lo and hi values, mana and bit. Its id is
// kPassiveFeatId, which learnFeat tests to skip giving it a slot, and every glow and rate value is
// zero.
constexpr SpellTemplate passive(const char* key, int16_t lo, int16_t hi, float mana, int bit) {
    return tmpl(key, kPassiveFeatId, 0, 1, 0, lo, hi, mana, 0, 0, 0, 0, 0, 0, 0, 0, bit);
}

} // namespace

// learnFeat finds a template by featBit and stops at the first row keyed "END", so spellSlotEnd
// must stay last; if a bit appeared twice, the first row would win. Every bit used in the class
// catalogues below has a row here.
const SpellTemplate spellTemplates[kSpellTemplateCount + 1] = {
    passive("Accuracy", 0, 0, 0, 2),
    passive("Targetting", 0, 0, 0, 1),
    passive("Regeneration", 0, 0, 0, 4),
    tmpl("bullrush", 5, 120, 1, 0, 8, 16, 4, 0, 0, 0, 0, 0, 0, 0, 0, 3),
    tmpl("flamingarrow", 6, 0, 1, 0, 10, 15, 5, 0, 0, 0, 0, 0, 0, 0, 0, 5),
    tmpl("explodingarrow", 7, 0, 1, 0, 1, 10, 5, 0, 0, 0, 0, 0, 0, 0, 0, 6),
    tmpl("multishot", 8, 0, 1, 0, 1, 6, 4, 0, 0, 0, 0, 0, 0, 0, 0, 7),
    tmpl("icearrow", 21, 0, 1, 0, 15, 20, 8, 0, 0, 0, 0, 0, 0, 0, 0, 39),
    tmpl("shockarrow", 20, 0, 1, 0, 25, 40, 10, 0, 0, 0, 0, 0, 0, 0, 0, 38),
    tmpl("infernoarrow", 9, 0, 1, 0, 1, 6, 1, 0, 0, 0, 0, 0, 0, 0, 0, 8),
    tmpl("curelightwounds", 2, 0, 1, 2, 1, 8, 5, 100, 200, 255, 86, 126, 250, -96, 0.05f, 13),
    tmpl("magicmissile", 3, 0, 1, 0, 3, 6, 4, 86, 126, 250, 86, 126, 250, -96, 0.15f, 9),
    tmpl("acidarrow", 4, 0, 2, 0, 3, 13, 5, 80, 250, 80, 100, 255, 100, -96, 0.15f, 11),
    tmpl("fireball", 1, 0, 3, 0, 1, 20, 10, 255, 200, 100, 0, 0, 0, 0, 0, 12),
    tmpl("Otilukes", 22, 0, 3, 0, 1, 15, 12, 100, 200, 255, 0, 310, 510, -96, 0, 40),
    tmpl("burninghands", 0, 0, 1, 1, 11, 11, 0.1f, 255, 200, 100, 510, 310, 0, -96, 0.05f, 10),
    tmpl("coneofcold", 11, 0, 1, 1, 15, 15, 0.25f, 100, 200, 255, 0, 310, 510, -96, 0.05f, 14),
    tmpl("circleofprotection", 12, 120, 1, 0, 18, 18, 20, 255, 200, 0, 0, 0, 0, 0, 0, 15),
    tmpl("meteorswarm", 13, 300, 1, 2, 1, 40, 40, 255, 200, 100, 510, 310, 0, -96, 0.05f, 16),
    tmpl("mordensword", 19, 0, 1, 0, 1, 0, 20, 100, 200, 255, 0, 310, 510, -96, 0, 37),
    tmpl("balllightning", 17, 120, 3, 0, 36, 36, 15, 100, 200, 255, 0, 310, 510, -96, 0, 36),
    tmpl("lightning", 16, 0, 3, 1, 72, 72, 0.4f, 100, 200, 255, 0, 310, 510, -96, 0.5f, 35),
    // Knock-back's second glow reads 512 where its siblings have 510: kept as found.
    tmpl("knockback", 23, 180, 3, 0, 1, 5, 8, 100, 200, 255, 0, 310, 512, -96, 0, 41),
    passive("ArcaneQuiver", 4, 8, 1, 42),
    passive("Dodge", 4, 8, 1, 17),
    passive("Endurance", 4, 8, 1, 18),
    passive("Toughness", 4, 8, 1, 19),
    passive("Willpower", 4, 8, 1, 20),
    passive("Meditation", 4, 8, 1, 21),
    passive("CombatReflexes", 4, 8, 1, 22),
    passive("DeathBlow", 4, 8, 1, 23),
    passive("DeflectMissiles", 4, 8, 1, 24),
    passive("EnchantArrow", 4, 8, 1, 25),
    passive("ImprovedCritical", 4, 8, 1, 27),
    passive("CloseQuarters", 4, 8, 1, 28),
    passive("ImprovedBlock", 4, 8, 1, 29),
    passive("ShieldExpert", 4, 8, 1, 30),
    tmpl("powerattack", 18, 0, 1, 0, 4, 8, 5, 0, 0, 0, 0, 0, 0, 0, 0, 34),
    tmpl("WhirlwindAttack", 14, 0, 1, 0, 4, 8, 20, 0, 0, 0, 0, 0, 0, 0, 0, 31),
    tmpl("ClangeddinsFist", 15, 0, 1, 0, 1, 40, 10, 0, 0, 0, 0, 0, 0, 0, 0, 33),
    passive("SorcerersBlood", 4, 8, 1, 32),
    spellSlotEnd(),
};

namespace {

// Fields are name key, description key, maximum rank, base cost, feat bit number and value. Row
// order becomes the row order in featTable, and so the row index that featLevels uses. A feat
// shared by several classes has its own row number in each.
constexpr FeatCatalogueRow kArcher[] = {
    {"Accuracy", "AccuracyDesc", 1, 1, 2, 0},
    {"Targetting", "TargettingDesc", 1, 1, 1, 0},
    {"ArcaneQuiver", "ArcaneQuiverDesc", 1, 5, 42, 0},
    {"FlamingArrow", "FlamingArrowDesc", 5, 2, 5, 3},
    {"IceArrow", "IceArrowDesc", 5, 5, 39, 5},
    {"ShockArrow", "ShockArrowDesc", 5, 10, 38, 7},
    {"MultiShot", "MultiShotDesc", 5, 5, 7, 5},
    {"EnchantArrows", "EnchantArrowsDesc", 5, 1, 25, 0},
    {"ExplodeArrow", "ExplodeArrowDesc", 5, 5, 6, 5},
    {"knockback_name", "KnockbackDesc", 5, 5, 41, 10},
    {"Dodge", "DodgeDesc", 5, 1, 17, 0},
    {"DeflectMissiles", "DeflectMissilesDesc", 5, 1, 24, 0},
    {"Endurance", "EnduranceDesc", 5, 2, 18, 0},
    {"Toughness", "ToughnessDesc", 5, 1, 19, 0},
    {"Willpower", "WillpowerDesc", 5, 1, 20, 0},
    {"Meditation", "MeditationDesc", 5, 1, 21, 0},
    {"Regeneration", "RegenerationDesc", 5, 1, 4, 0},
    {"CombatReflexes", "CombatReflexesDesc", 5, 2, 22, 0},
    {"DeathBlow", "DeathBlowDesc", 5, 1, 23, 0},
    {"ImprovedCritical", "ImprovedCriticalDesc", 5, 1, 27, 0},
};

constexpr FeatCatalogueRow kSorceress[] = {
    {"magicmissile_name", "magicmissile_desc", 1, 1, 9, 0},
    {"burninghands_name", "burninghands_desc", 5, 1, 10, 0},
    {"acidarrow_name", "acidarrow_desc", 5, 4, 11, 0},
    {"fireball_name", "fireball_desc", 5, 8, 12, 0},
    {"coneofcold_name", "coneofcold_desc", 5, 10, 14, 0},
    {"lightning_name", "lightning_desc", 2, 12, 35, 0},
    {"Otilukes_name", "Otilukes_desc", 5, 14, 40, 0},
    {"balllightning_name", "balllightning_desc", 5, 16, 36, 0},
    {"circleofprotection_name", "circleofprotection_desc", 5, 18, 15, 0},
    {"meteorswarm_name", "meteorswarm_desc", 1, 22, 16, 0},
    {"mordensword_name", "mordensword_desc", 5, 12, 37, 0},
    {"Regeneration", "RegenerationDesc", 5, 1, 4, 0},
    {"Willpower", "WillpowerDesc", 5, 1, 20, 0},
    {"Meditation", "MeditationDesc", 5, 1, 21, 0},
    {"Accuracy", "AccuracyDesc", 1, 1, 2, 0},
    {"Targetting", "TargettingDesc", 1, 1, 1, 0},
};

constexpr FeatCatalogueRow kFighter[] = {
    {"Dodge", "DodgeDesc", 5, 1, 17, 0},
    {"Endurance", "EnduranceDesc", 5, 2, 18, 0},
    {"Toughness", "ToughnessDesc", 5, 1, 19, 0},
    {"bullrush_name", "bullrush_desc", 5, 3, 3, 5},
    {"Accuracy", "AccuracyDesc", 1, 1, 2, 0},
    {"Targetting", "TargettingDesc", 1, 1, 1, 0},
    {"Willpower", "WillpowerDesc", 5, 1, 20, 0},
    {"Meditation", "MeditationDesc", 5, 1, 21, 0},
    {"Regeneration", "RegenerationDesc", 5, 1, 4, 0},
    {"CombatReflexes", "CombatReflexesDesc", 5, 2, 22, 0},
    {"DeathBlow", "DeathBlowDesc", 5, 1, 23, 0},
    {"ImprovedCritical", "ImprovedCriticalDesc", 5, 1, 27, 0},
    {"CloseQuarters", "CloseQuartersDesc", 5, 2, 28, 0},
    {"ImprovedBlock", "ImprovedBlockDesc", 1, 5, 29, 0},
    {"ShieldExpert", "ShieldExpertDesc", 5, 2, 30, 0},
    {"WhirlwindAttack_name", "WhirlwindAttackDesc", 1, 9, 31, 0},
    {"ClangeddinsFist_name", "ClangeddinDesc", 1, 10, 33, 0},
};

constexpr FeatCatalogueRow kDrow[] = {
    {"knockback_name", "KnockbackDesc", 5, 5, 41, 10},
    {"Otilukes_name", "Otilukes_desc", 5, 14, 40, 0},
    {"Dodge", "DodgeDesc", 5, 1, 17, 0},
    {"DeflectMissiles", "DeflectMissilesDesc", 5, 1, 24, 0},
    {"Endurance", "EnduranceDesc", 5, 2, 18, 0},
    {"Toughness", "ToughnessDesc", 5, 1, 19, 0},
    {"Willpower", "WillpowerDesc", 5, 1, 20, 0},
    {"Meditation", "MeditationDesc", 5, 1, 21, 0},
    {"Regeneration", "RegenerationDesc", 5, 1, 4, 0},
    {"CombatReflexes", "CombatReflexesDesc", 5, 2, 22, 0},
    {"DeathBlow", "DeathBlowDesc", 5, 1, 23, 0},
    {"ImprovedCritical", "ImprovedCriticalDesc", 5, 1, 27, 0},
    {"ImprovedBlock", "ImprovedBlockDesc", 1, 5, 29, 0},
};

// Counts a catalogue from its array type at compile time. Each catalogue must stay at or below
// kFeatRows rows, since initFeatTable copies all of them into a row block of that size.
template <size_t N>
constexpr int rowsOf(const FeatCatalogueRow (&)[N]) {
    return int(N);
}

// Zero-fills all 32 bytes first, then copies at most 31 characters, so a longer key is cut short
// and the result always ends in a zero byte.
void copyKey(char (&dst)[32], const char* src) {
    std::memset(dst, 0, sizeof dst);
    std::strncpy(dst, src, sizeof dst - 1);
}

// Gives null for a missing record or a class outside featTable's first index, so callers may index
// featTable[heroClass] without further checks.
const PlayerRecord* recordWithClass(int player) {
    const PlayerRecord* r = playerRecordAt(player);
    if (!r || r->heroClass < 0 || r->heroClass >= kHeroClasses) return nullptr;
    return r;
}

} // namespace

const FeatCatalogueRow* featCatalogue(int heroClass, int* rows) {
    switch (heroClass) {
    case HeroArcher: *rows = rowsOf(kArcher); return kArcher;
    case HeroSorceress: *rows = rowsOf(kSorceress); return kSorceress;
    case HeroFighter: *rows = rowsOf(kFighter); return kFighter;
    case HeroDrow: *rows = rowsOf(kDrow); return kDrow;
    default: *rows = 0; return nullptr;
    }
}

// Runs in two passes. Every row is first reset to hidden with rank 1 and no prerequisite, then
// each class's catalogue overwrites its leading rows and clears their hidden flag. Rows past the
// catalogue keep their earlier name keys, description keys and featBit, which start zeroed.
void initFeatTable() {
    for (auto& block : featTable)
        for (FeatRow& row : block) {
            row.hidden = 0xFF;
            row.maximumRank = 1;
            row.prerequisiteMask = 0;
        }
    for (int c = 0; c < kHeroClasses; ++c) {
        int n = 0;
        const FeatCatalogueRow* rows = featCatalogue(c, &n);
        for (int i = 0; i < n; ++i) {
            FeatRow& row = featTable[c][i];
            copyKey(row.nameKey, rows[i].nameKey);
            copyKey(row.descriptionKey, rows[i].descriptionKey);
            row.hidden = 0;
            row.maximumRank = rows[i].maximumRank;
            row.baseCost = rows[i].baseCost;
            row.value = rows[i].value;
            row.featBit = uint64_t(1) << rows[i].bit;
        }
        // The END marker goes only where a spare row exists; a catalogue filling all kFeatRows
        // rows has none. The marker row stays hidden, and memcpy's four bytes include the
        // terminating zero.
        if (n < kFeatRows) std::memcpy(featTable[c][n].nameKey, "END", 4);
    }
}

// Scans every row of the class, hidden ones included, and returns the first whose featBit equals
// the argument exactly; a mask of several bits matches no row.
int featRowOf(int player, uint64_t featBit) {
    const PlayerRecord* r = recordWithClass(player);
    if (!r) return -1;
    for (int row = 0; row < kFeatRows; ++row)
        if (featTable[r->heroClass][row].featBit == featBit) return row;
    return -1;
}

int featCost(int player, int row) {
    const PlayerRecord* r = recordWithClass(player);
    if (!r || row < 0 || row >= kFeatRows) return 0;
    const FeatRow& f = featTable[r->heroClass][row];
    int rank = 0;
    int owned = featRowOf(player, f.featBit);
    // featLevels is signed, and a negative entry is read as rank 0, the same as a row the player
    // has never raised.
    if (owned >= 0 && r->featLevels[owned] >= 0) rank = r->featLevels[owned];
    // The fixed cost lists have five ranks; a fully bought row asks the last price again.
    int listRank = rank < 4 ? rank : 4;
    static const int enchantArrows[5] = {1, 4, 8, 14, 20};
    static const int multiShot[5] = {5, 7, 10, 14, 20};
    static const int mordenSword[5] = {12, 18, 24, 32, 40};
    static const int magicMissile[5] = {1, 3, 5, 10, 18};
    // These four bits ignore baseCost entirely: enchanted arrows at rank 2 cost 8 whatever the
    // catalogue says.
    if (f.featBit == Feat::EnchantArrows) return enchantArrows[listRank];
    if (f.featBit == Feat::MultiShot) return multiShot[listRank];
    if (f.featBit == Feat::MordenSword) return mordenSword[listRank];
    if (f.featBit == Feat::MagicMissile) return magicMissile[listRank];
    int c = f.baseCost;
    // powf(0, 1.6) is 0, so rank 0 costs exactly the base, and Otilukes (base 14) at rank 2 costs
    // 14 + int(3.03) = 17. The linear branch gives Endurance (base 2) at rank 1 a cost of 2 × 2 =
    // 4.
    if (c > 4) return c + int(powf(float(rank), 1.6f));
    return c * (rank + 1);
}

bool learnFeat(uint64_t featBit, int player) {
    PlayerRecord* r = playerRecordAt(player);
    if (!r) return false;
    // The raise runs before the learned check and touches only slots whose featBit already equals
    // it, so it applies on every call. The template copy and the one-time bonuses below happen
    // only while the bit is not yet in learnedFeats.
    if (featBit & Feat::Upgradable) {
        float raise = 1.0f;
        // The raise is added once per call: magic missile's slot goes from 4 to 8 mana, while
        // burning hands goes from 0.1 to 0.15.
        if (featBit == Feat::MultiShot) raise = 3.0f;
        else if (featBit == Feat::MordenSword) raise = 5.0f;
        else if (featBit == Feat::MagicMissile) raise = 4.0f;
        else if (featBit == Feat::BurningHands || featBit == Feat::ConeOfCold ||
                 featBit == Feat::Lightning)
            raise = 0.05f;
        for (SpellSlot& s : r->spells)
            if (s.featBit == featBit) s.manaCost += raise;
    }
    // An already learned feat returns here, so a repeated call never copies a second slot or
    // grants Endurance, Toughness or Willpower again.
    if (r->learnedFeats & featBit) return true;
    const SpellTemplate* t = nullptr;
    for (const SpellTemplate& candidate : spellTemplates) {
        if (std::strcmp(candidate.key, "END") == 0) break;
        if (candidate.featBit == featBit) {
            t = &candidate;
            break;
        }
    }
    if (!t) return true;
    // A passive feat takes no slot, so it needs none free (a full spell bar would otherwise
    // swallow the purchase and still report success).
    if (t->id != kPassiveFeatId) {
        SpellSlot* free = firstFreeSpellSlot(*r);
        if (!free) return false;
        *free = *t;
    }
    if (featBit == Feat::Endurance) r->maxWeight += 15;
    // Current points rise with the maximum and are then clamped, so a hero at full stays at full
    // and one below gains the same 3. Willpower follows the same rule with 5 mana.
    if (featBit == Feat::Toughness) {
        r->maxHitPoints += 3;
        r->hitPoints += 3;
        if (r->hitPoints > r->maxHitPoints) r->hitPoints = r->maxHitPoints;
    }
    if (featBit == Feat::Willpower) {
        r->maxMana += 5;
        r->mana += 5;
        if (r->mana > r->maxMana) r->mana = r->maxMana;
    }
    r->learnedFeats |= featBit;
    return true;
}

// Only raises the level. With the byte at 2, level 3 sets it to 3 and returns 2, while level 1
// leaves it unchanged and still returns 2. The 0 returned for an unknown bit cannot be told apart
// from an old level of 0.
int8_t raiseFeatLevel(int player, uint64_t featBit, int level) {
    int row = featRowOf(player, featBit);
    if (row < 0) return 0;
    int8_t& b = playerRecords[player].featLevels[row];
    int8_t old = b;
    if (b < level) b = int8_t(level);
    return old;
}
