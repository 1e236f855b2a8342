#pragma once
// The per-class feat catalogue, feat costs, and learning a feat (spell slots from the
// built-in spell templates, immediate bonuses, the learned-feat mask).
#include "player/player_record.h"

#include <cstdint>

namespace Feat {
constexpr uint64_t bit(int n) { return uint64_t(1) << n; }
constexpr uint64_t Targetting = bit(1);
constexpr uint64_t Accuracy = bit(2);
constexpr uint64_t BullRush = bit(3);
constexpr uint64_t Regeneration = bit(4);
constexpr uint64_t FlamingArrow = bit(5);
constexpr uint64_t ExplodingArrow = bit(6);
constexpr uint64_t MultiShot = bit(7);
constexpr uint64_t InfernoArrow = bit(8);
constexpr uint64_t MagicMissile = bit(9);
constexpr uint64_t BurningHands = bit(10);
constexpr uint64_t AcidArrow = bit(11);
constexpr uint64_t Fireball = bit(12);
constexpr uint64_t CureLightWounds = bit(13);
constexpr uint64_t ConeOfCold = bit(14);
constexpr uint64_t CircleOfProtection = bit(15);
constexpr uint64_t MeteorSwarm = bit(16);
constexpr uint64_t Dodge = bit(17);
constexpr uint64_t Endurance = bit(18);
constexpr uint64_t Toughness = bit(19);
constexpr uint64_t Willpower = bit(20);
constexpr uint64_t Meditation = bit(21);
constexpr uint64_t CombatReflexes = bit(22);
constexpr uint64_t DeathBlow = bit(23);
constexpr uint64_t DeflectMissiles = bit(24);
constexpr uint64_t EnchantArrows = bit(25);
constexpr uint64_t ImprovedCritical = bit(27);
constexpr uint64_t CloseQuarters = bit(28);
constexpr uint64_t ImprovedBlock = bit(29);
constexpr uint64_t ShieldExpert = bit(30);
constexpr uint64_t WhirlwindAttack = bit(31);
constexpr uint64_t SorcerersBlood = bit(32);
constexpr uint64_t ClangeddinsFist = bit(33);
constexpr uint64_t PowerAttack = bit(34);
constexpr uint64_t Lightning = bit(35);
constexpr uint64_t BallLightning = bit(36);
constexpr uint64_t MordenSword = bit(37);
constexpr uint64_t ShockArrow = bit(38);
constexpr uint64_t IceArrow = bit(39);
constexpr uint64_t Otilukes = bit(40);
constexpr uint64_t Knockback = bit(41);
constexpr uint64_t ArcaneQuiver = bit(42);
// Spells whose further ranks raise the mana cost of their slot.
constexpr uint64_t Upgradable = 0xE8000046E0ull;
} // namespace Feat

struct FeatRow {
    char nameKey[32];        // "END" ends a class's list
    char descriptionKey[32];
    uint8_t hidden;          // 0xFF: no content
    uint8_t maximumRank;
    uint8_t baseCost;
    float value;             // kept from the catalogue; nothing reads it
    uint64_t featBit;
    int32_t prerequisiteMask;
};

// Rows of one class in display order, then "END", then hidden rows.
extern FeatRow featTable[kHeroClasses][kFeatRows];

// A spell template has the layout of a spell slot. Passive feats have id 24 and never take
// a slot.
using SpellTemplate = SpellSlot;
constexpr int16_t kPassiveFeatId = 24;
constexpr int kSpellTemplateCount = 41;
// 41 templates, then a row keyed "END".
extern const SpellTemplate spellTemplates[kSpellTemplateCount + 1];

// One catalogue row as compiled in (what initFeatTable copies).
struct FeatCatalogueRow {
    const char* nameKey;
    const char* descriptionKey;
    uint8_t maximumRank;
    uint8_t baseCost;
    int bit;
    float value;
};
// The catalogue of a class and its row count.
const FeatCatalogueRow* featCatalogue(int heroClass, int* rows);

void initFeatTable();
// Feat points for the next rank of a row of the player's class; 0 for a player index
// other than 0 or 1 or a row outside the table.
int featCost(int player, int row);
// False when the feat is a spell that needs a slot and all 15 are taken (nothing changes).
bool learnFeat(uint64_t featBit, int player);
// Raises the class row of that bit to the level when lower (signed); returns the old byte,
// 0 when the class has no such row.
int8_t raiseFeatLevel(int player, uint64_t featBit, int level);
// Row of the player's class with that bit, or -1.
int featRowOf(int player, uint64_t featBit);
