// Drinking potions: the potion is picked (by strength from what is missing, or the one the
// inventory chose), its effect booked into the record for the regeneration to pay out, one
// unit spent and the HUD's counts kept.
#include "player/potions.h"

#include "audio/sound_effects.h"
#include "engine/format_text.h"
#include "engine/lumps/lump_manager.h"
#include "engine/text_table.h"
#include "play/hud_timers.h"
#include "player/hero_stats.h"
#include "player/inventory.h"
#include "player/hero_world.h"
#include "input/pad_state.h"
#include "player/player.h"
#include "player/player_hooks.h"
#include "player/player_record.h"
#include "script/game_vars.h"

#include <cstring>
#include <iterator>

namespace {

// By strength: strong, normal, lesser.
const char* const kPotionNames[2][3] = {
    {"exhealingpotion", "healingpotion", "leshealingpotion"},
    {"exrejuvpotion", "rejuvpotion", "lesrejuvpotion"},
};

// HUD pulse counters of a player: no health, no mana, few health, few mana potions.
constexpr int kPulseNoHealth = 1, kPulseNoMana = 2, kPulseFewHealth = 4, kPulseFewMana = 5;

// False for an item whose type cannot be found, so unknown items never count as potions.
bool named(const ItemInstance& item, const char* name) {
    const ItemType* t = itemTypeOf(&item);
    return t && std::strcmp(t->name, name) == 0;
}

// The first drink's hint names the player's health and mana buttons by their glyphs.
void showPotionHint(int player) {
    // A missing glyph hook gives glyph 0 for both buttons instead of failing.
    const HeroWorldHooks& w = heroWorld();
    auto glyph = [&](int action) {
        return w.buttonGlyph ? w.buttonGlyph(int32_t(padActionMasks[player][action])) : 0;
    };
    char16_t body[512];
    formatText(body, std::size(body), lookupText("TutPotionUseBody"),
               {glyph(ActHealth), glyph(ActMana)});
    showPlayerMessageText(player, lookupText("HelpfulHint"), body);
}

} // namespace

// With no record it returns 0 and leaves the HUD count untouched. Otherwise it sums the units of
// all three strengths of one kind, and stores that sum.
int countPotions(int player, int mana) {
    PlayerRecord* r = playerRecordAt(player);
    if (!r) return 0;
    const InventoryBag& b = r->bags[BagMagic];
    int sum = 0;
    // Bounded by both the bag's count and its capacity, so a bad count cannot read past the items
    // array.
    for (int i = 0; i < b.count && i < kBagCapacity; ++i)
        for (const char* name : kPotionNames[mana ? 1 : 0])
            if (named(b.items[i], name)) sum += b.items[i].count;
    (mana ? rejuvPotionCount : healingPotionCount)[player] = sum;
    return sum;
}

void drinkPotion(int player, int kind) {
    PlayerRecord* r = playerRecordAt(player);
    // Dead heroes and kinds outside 0..7 are ignored.
    if (!r || !(r->hitPoints > 0) || kind < 0 || kind > 7) return;
    // Both rates are recomputed from the current maxima on every drink, so perFrame always scales
    // with the maximum.
    r->healPerFrame = r->maxHitPoints * 0.0029166667f;
    r->manaPerFrame = r->maxMana * 0.0029166667f;
    // The projection is the current value plus what the still-booked time will pay out.
    const int hpProjected = int(r->healPerFrame * r->healTime * 60.0f + r->hitPoints);
    const int manaProjected = int(r->manaPerFrame * r->manaTime * 60.0f + r->mana);

    // Only a specific potion (kinds 2..7) shows the hint. The flag is set before the refusals
    // below, so the hint appears even when this drink is refused.
    if (kind > 1 && getGameVar("PLAY_firstDrink") == 0) {
        setGameVar("PLAY_firstDrink", 1);
        showPotionHint(player);
    }
    const bool health = kind == 0 || (kind >= 2 && kind <= 4);
    if (health) {
        // The automatic health drink is refused only at the maximum. A specific health potion and
        // every mana drink are refused one point below it.
        if (kind == 0 && hpProjected >= r->maxHitPoints) return;
        if (kind != 0 && hpProjected >= r->maxHitPoints - 1) return;
    } else if (manaProjected >= r->maxMana - 1) {
        return;
    }

    InventoryBag& bag = r->bags[BagMagic];
    // found[l] keeps the last slot holding the potion of strength l (0 strong, 1 normal, 2
    // lesser).
    int found[3] = {-1, -1, -1};
    for (int i = 0; i < bag.count && i < kBagCapacity; ++i)
        for (int l = 0; l < 3; ++l)
            if (named(bag.items[i], kPotionNames[health ? 0 : 1][l])) found[l] = i;

    int l = -1;
    // With 100 maximum and 60 projected, missing is 40. That picks strong, else normal, else
    // lesser. With 20 missing, normal comes first. With none held, the no-potion pulse is set.
    if (kind <= 1) {
        const float maximum = health ? r->maxHitPoints : r->maxMana;
        const int missing = int(maximum - float(health ? hpProjected : manaProjected));
        if (missing > 30 && found[0] >= 0) l = 0;
        else if (missing > 15 && found[1] >= 0) l = 1;
        else if (found[2] >= 0) l = 2;
        else if (found[1] >= 0) l = 1;
        else if (found[0] >= 0) l = 0;
        else {
            hudIndicatorTimers[player][health ? kPulseNoHealth : kPulseNoMana] = 120;
            return;
        }
    } else {
        // Kind 2 maps to lesser (2), 3 to normal (1) and 4 to strong (0); kinds 5..7 map the same
        // way for mana.
        l = health ? 4 - kind : 7 - kind;
        if (found[l] < 0) return;
    }

    float& time = health ? r->healTime : r->manaTime;
    const float maximum = health ? r->maxHitPoints : r->maxMana;
    const float perFrame = health ? r->healPerFrame : r->manaPerFrame;
    const float current = health ? r->hitPoints : r->mana;
    // Added time is (3 - l) * 120 / maximum. Since perFrame is maximum times a constant, the
    // booked amount depends only on strength. The cap below trims it to what is missing.
    if (maximum > 0) time += float(3 - l) * 3.0f * 40.0f / maximum;
    if (perFrame > 0 && time * perFrame * 60.0f + current > maximum)
        time = (maximum - current) / (perFrame * 60.0f);

    if (r->player)
        playEffectOnObject(requireLumpEntry("fx.lmp", "spel_cas_curelw.anm"), r->player, 1.0f);

    ItemInstance& item = bag.items[found[l]];
    // The reference is used before removal; found is not read afterwards, since slots may shift.
    if (--item.count <= 0) removeInventoryItem(player, found[l], BagMagic);
    const int left = countPotions(player, health ? 0 : 1);
    // Between 1 and 5 potions left sets the few-potions pulse to 240.
    if (left >= 1 && left <= 5) hudIndicatorTimers[player][health ? kPulseFewHealth : kPulseFewMana] = 240;
    updateCarriedWeight(player);
}
