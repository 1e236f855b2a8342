// Experience gain.
#include "player/experience.h"

#include "player/hero_stats.h"
#include "player/item_sounds.h"
#include "player/player_hooks.h"
#include "player/player_record.h"

#include <cstdint>
#include <limits>

// Entry n is compared against the running total while the earned level is n: a level-1 hero levels
// at 1000, a level-39 hero at 795000. Entry 0 is never read, since addExperience stops for earned
// levels below 1.
const int32_t ExperienceTable[kExperienceLevels] = {
    0,      1000,   3000,   6000,   10000,  15000,  21000,  28000,  36000,  45000,  55000,
    66000,  78000,  91000,  105000, 120000, 136000, 153000, 171000, 190000, 220000, 241000,
    263000, 286000, 310000, 335000, 361000, 388000, 417000, 447000, 478000, 510000, 543000,
    576000, 610000, 645000, 681000, 718000, 756000, 795000, 99999999};

namespace {

int32_t saturate(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

float classBonus(int heroClass) {
    switch (heroClass) {
    case HeroArcher:
    case HeroSorceress: return 0.03f;
    case HeroDrow: return 0.09f;
    default: return 0.0f;
    }
}

// Feat points grow by the earned level before it is incremented, so going from level 3 to 4 grants
// 3. Archers and fighters gain attack every level, and each counter rises only on levels divisible
// by 2 or 3, so level 6 raises all three for either progression. Health and mana refill only for a
// living hero.
void gainLevel(int player, PlayerRecord& r) {
    r.featPoints = saturate(int64_t(r.featPoints) + r.earnedLevel);
    r.earnedLevel = int8_t(r.earnedLevel + 1);
    int n = r.earnedLevel;
    switch (r.progressionClass) {
    case HeroArcher:
    case HeroFighter:
        r.attackBonus += 1;
        if (n % 2 == 0) r.levelCounters[0] += 1;
        if (n % 3 == 0) r.levelCounters[1] += 1, r.levelCounters[2] += 1;
        break;
    case HeroSorceress:
        if (n % 2 == 0) r.attackBonus += 1, r.levelCounters[2] += 1;
        if (n % 3 == 0) r.levelCounters[0] += 1, r.levelCounters[1] += 1;
        break;
    default: break;
    }
    recomputePlayerStats();
    if (r.hitPoints > 0) {
        r.hitPoints = r.maxHitPoints;
        r.mana = r.maxMana;
    }
    playFxSound("game_lvl_up.anm");
    showInfoBox(keyboardMouseActive() ? "LevelUpMessage3" : "LevelUpMessage2", 240);
    (void)player;
}

} // namespace

void addExperience(int player, int32_t amount) {
    PlayerRecord* rp = playerRecordAt(player);
    if (!rp) return;
    PlayerRecord& r = *rp;
    float x = classBonus(r.heroClass) +
              0.03f * float(r.abilities[AbilityWIS] - r.startingAbilities[AbilityWIS]);
    int32_t old = r.experience;
    int32_t now = saturate(int64_t(old) + amount);
    r.experience = now;
    if (x > 0) {
        // A bonus fraction above 1 would make the step 0; one unit is the finest step.
        int step = int(1.0f / x);
        if (step < 1) step = 1;
        // The bonus is paid on the whole-step boundaries crossed. A drow (0.09, step 11) going
        // from 100 to 1100 gains 1100/11 - 100/11 = 100 - 9 = 91 more, ending at 1191.
        r.experience = saturate(int64_t(now) + (now / step - old / step));
    }
    // Earned level 40 is the last: its threshold is never meant to be reached.
    if (r.earnedLevel < 1 || r.earnedLevel >= kMaxEarnedLevel) return;
    if (r.experience < ExperienceTable[r.earnedLevel]) return;
    gainLevel(player, r);
}
