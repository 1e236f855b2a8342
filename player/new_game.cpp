// New-game heroes.
#include "player/new_game.h"

#include "kot/system/assert.h"
#include "player/feats.h"
#include "player/hero_stats.h"
#include "player/inventory.h"
#include "player/player_hooks.h"
#include "player/player_record.h"

#include <cstring>

// One row per hero class, read by heroClass. Each row holds the six abilities, the starting hit
// points and mana that resetRecord reads, and three level counters.
const ClassDefaults classDefaults[4] = {
    {{17, 11, 13, 15, 14, 11}, 14, 10, {2, 0, 0}},
    {{13, 17, 12, 14, 13, 15}, 12, 16, {0, 0, 2}},
    {{18, 10, 11, 12, 15, 10}, 15, 8, {2, 0, 0}},
    {{13, 17, 17, 20, 15, 14}, 165, 57, {2, 0, 0}},
};

namespace {

// Clamped to 0..2, the two player records.
int playersInPlay() { return playerCount < 0 ? 0 : (playerCount > 2 ? 2 : playerCount); }

void setText(char (&field)[32], const char* text) {
    // Zero-filled first, so the text is cut to 31 characters and always terminated.
    std::memset(field, 0, sizeof field);
    std::strncpy(field, text, sizeof field - 1);
}

void resetRecord(int i) {
    PlayerRecord& r = playerRecords[i];
    clearHudPulseCounters(i);
    for (InventoryBag& b : r.bags) {
        for (ItemInstance& item : b.items) {
            // A type of -1 marks an empty slot.
            item.type = -1;
            item.count = 0;
        }
    }
    setText(r.recallLevelName, "None");
    r.mana = 10;
    r.maxMana = 10;
    r.healPerFrame = r.manaPerFrame = 0.075f;
    r.carriedWeight = 0;
    r.maxWeight = 125;
    r.gold = r.featPoints = 0;
    std::memset(r.featLevels, 0, sizeof r.featLevels);
    r.levelCounters[0] = r.levelCounters[1] = r.levelCounters[2] = 0;
    r.classValues[0] = 1, r.classValues[1] = 2, r.classValues[2] = 1;
    r.healTime = 0;
    r.attackBonus = 11;
    r.level = r.earnedLevel = 1;
    r.experience = 0;
    r.resetWord9040 = 0;
    r.questCount = 0;
    r.resetWord13148 = -1;
    r.player = nullptr;
    r.lightningBolt = nullptr;
    r.weaponStyle = 5;
    for (ItemRef& e : r.equipment) e = -1;
    r.groundTimer = 0;
    r.spellBarFlag = 0;
    r.selectedSpell = 0;
    r.blockTimer = 0;
    r.currentWeaponSet = 0;
    r.spellBarTimer = 0;
    r.spellBarFade = 0;
    r.weaponSets[0] = r.weaponSets[1] = -1;
    for (SpellSlot& s : r.spells) {
        s.id = -1;
        s.displayGroup = 0;
    }
    r.hitPoints = r.maxHitPoints;
    r.mana = r.maxMana;
    r.spellBarScroll = r.spellBarOffset = 0;
    r.spellBarPhase = 0;
    r.spellBarPosition = 0;
    r.carriedWeight = 0;
    // The row is chosen by heroClass, so the class must be set before this call, as
    // resetPlayersForNewGame does.
    const ClassDefaults& d = classDefaults[r.heroClass];
    for (int a = 0; a < 6; ++a) r.baseAbilities[a] = d.abilities[a];
    std::memcpy(r.startingAbilities, r.baseAbilities, sizeof r.startingAbilities);
    updateCarriedWeight(i);
    switch (r.heroClass) {
    case HeroArcher: setText(r.name, "Kesk"); break;
    case HeroFighter: setText(r.name, "Dornhald"); break;
    case HeroSorceress: setText(r.name, "Melisset"); break;
    // Any class other than the three named gets the high-level setup: level 16, its table mana cap
    // and hit points, and larger class values.
    default:
        r.maxMana = d.mana;
        setText(r.name, "Morvan Ashgrove");
        r.classValues[0] = 14, r.classValues[1] = 30, r.classValues[2] = 8;
        r.maxHitPoints = d.hitPoints;
        r.attackBonus = 20;
        r.level = r.earnedLevel = 16;
        r.experience = 122000;
        break;
    }
    // Hit points come from the table for every class. Mana does too, except for the archer, who
    // keeps the 10 set above.
    r.hitPoints = d.hitPoints;
    if (r.heroClass != HeroArcher) r.mana = d.mana;
    std::memcpy(r.levelCounters, d.levelCounters, sizeof r.levelCounters);
}

void learnAndRaise(int player, uint64_t bit, int level) {
    // The feat is learned before its level is raised.
    learnFeat(bit, player);
    raiseFeatLevel(player, bit, level);
}

int addParsed(int player, const char* descriptor) {
    ItemInstance item{};
    parseItemDescriptor(descriptor, &item);
    // Returns the slot addItemToInventory gives; addAndEquip equips only when it is 0 or above.
    return addItemToInventory(player, &item);
}

void addAndEquip(int player, const char* descriptor, int bag) {
    int slot = addParsed(player, descriptor);
    // The slot is looked up in the bag the caller names, so that bag must be where the item was
    // added.
    if (slot >= 0) equipItem(player, &playerRecords[player].bags[bag].items[slot], 0);
}

} // namespace

void resetPlayersForNewGame(int classOfPlayer0, int classOfPlayer1, int keepIndex) {
    const int classes[2] = {classOfPlayer0, classOfPlayer1};
    for (int i = 0; i < 2; ++i)
        if (i != keepIndex) std::memset(&playerRecords[i], 0, sizeof(PlayerRecord));
    for (int i = 0; i < playersInPlay(); ++i) {
        if (i == keepIndex) continue;
        int c = classes[i];
        KOT_ASSERT_TEXT(c >= 0 && c < kHeroClasses, "hero class outside 0..3");
        // If the assert lets play go on, an out-of-range class falls back to the archer.
        if (c < 0 || c >= kHeroClasses) c = HeroArcher;
        playerRecords[i].heroClass = c;
        playerRecords[i].progressionClass = c;
    }
    // A second pass, because resetRecord reads the class set in the loop above.
    for (int i = 0; i < playersInPlay(); ++i)
        if (i != keepIndex) resetRecord(i);
    giveStartingEquipment(keepIndex);
}

void giveStartingEquipment(int keepIndex) {
    for (int i = 0; i < playersInPlay(); ++i) {
        if (i == keepIndex) continue;
        PlayerRecord& r = playerRecords[i];
        // This class learns eight feats at fixed levels and starts with no gold. It gets its gear
        // and three potions, added one at a time from one parsed instance.
        if (r.heroClass == HeroDrow) {
            learnAndRaise(i, Feat::Knockback, 2);
            learnAndRaise(i, Feat::Otilukes, 3);
            learnAndRaise(i, Feat::DeflectMissiles, 3);
            learnAndRaise(i, Feat::Regeneration, 2);
            learnAndRaise(i, Feat::Willpower, 1);
            learnAndRaise(i, Feat::DeathBlow, 5);
            learnAndRaise(i, Feat::ImprovedCritical, 5);
            learnAndRaise(i, Feat::ImprovedBlock, 1);
            r.gold = 0;
            addParsed(i, "icing");
            addParsed(i, "twinkle");
            addAndEquip(i, "morvanchain+4", BagArmor);
            ItemInstance potion{};
            parseItemDescriptor("healingpotion", &potion);
            for (int n = 0; n < 3; ++n) addItemToInventory(i, &potion);
        } else {
            r.gold = 0;
            addAndEquip(i, "clothesbody", BagArmor);
            addAndEquip(i, "clothesboots", BagArmor);
            addAndEquip(i, "clothesgloves", BagArmor);
            if (r.heroClass == HeroSorceress) {
                learnAndRaise(i, Feat::BurningHands, 1);
                learnAndRaise(i, Feat::Meditation, 1);
            } else if (r.heroClass == HeroFighter) {
                learnFeat(Feat::Regeneration, i);
                // Raised only if learning left Regeneration below level 1.
                if (getFeatLevel(i, Feat::Regeneration) < 1) raiseFeatLevel(i, Feat::Regeneration, 1);
            } else {
                learnAndRaise(i, Feat::Accuracy, 1);
                learnAndRaise(i, Feat::Targetting, 1);
            }
        }
        // Recomputed once after every item has been added and equipped.
        updateCarriedWeight(i);
    }
}
