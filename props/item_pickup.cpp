// Picking items up: the weight check with the quiver feat, scrolls, the pick-up sound, the
// first-weapon notification and the move into the bags; the prompt that offers it.
#include "engine/text_table.h"
#include "player/feats.h"
#include "player/hero_stats.h"
#include "player/hero_reactions.h"
#include "player/item_names.h"
#include "player/player.h"
#include "player/inventory.h"
#include "player/item_prop_hooks.h"
#include "player/player_record.h"
#include "props/ph_prop.h"
#include "props/user_param_prop.h"
#include "script/action_string.h"
#include "script/script_threads.h"

#include <cstdio>
#include <cstring>

// Once per game: the first dagger picked up tells the level script.
int32_t daggerPickupAnnounced = 0;

const char* pickUpSoundName(const ItemInstance& item) {
    const uint64_t m = item.modifiers;
    auto bit = [m](int n) { return ((m >> n) & 1) != 0; };
    if (bit(49)) return "game_pu_wd.anm";
    if (bit(47)) return "game_pu_chnmail.anm";
    if (bit(43)) return "game_pu_mtl.anm";
    if (bit(45) || bit(46)) return "game_pu_cloth.anm";
    if (bit(50)) return "game_pu_glass.anm";
    if (bit(53)) return "game_pu_ston.anm";
    if (bit(52)) return "game_equip_ring.anm";
    if (bit(51)) return "game_equip_ncklace.anm";
    return "game_drop_gem.anm";
}

int pickUpItem(int player, const ItemInstance* lying) {
    if (!lying) return 0;
    // A copy: the weapon notice may delete the prop that holds the item.
    const ItemInstance taken = *lying;
    const ItemInstance* item = &taken;
    PlayerRecord* record = playerRecordAt(player);
    const ItemType* type = itemTypeOf(item);
    if (!record || !type) return 0;
    // The weight check; a quiver weighs half for a hero with the arcane quiver.
    float factor = 1.0f;
    if (type->kind == KindQuiver && player <= 2 && getFeatLevel(player, Feat::ArcaneQuiver) != 0)
        factor = 0.5f;
    float weight = static_cast<float>(item->count) * type->weight;
    if (item->modifiers & ItemMod::Elven) weight *= 0.5f;
    if (record->carriedWeight + (weight * factor) > record->maxWeight) {
        playHeroReaction(player, 0);
        return 0;
    }
    // A scroll whose spell found a free slot is used up.
    if (learnSpellFromScroll(item, player)) return 1;
    if (record->player) playFxOnObject(pickUpSoundName(*item), record->player, 1.0f);
    // Weapons tell the level script; daggers only the first time in a game.
    if (type->bag == BagWeapons) {
        const bool dagger = std::strstr(type->name, "dagger") != nullptr;
        if (!dagger || !daggerPickupAnnounced) {
            if (dagger) daggerPickupAnnounced = 1;
            currentThreadIndex = -1;
            runActionString(currentScript, "*gotItemNotify");
        }
    }
    addItemToInventory(player, item);
    updateCarriedWeight(player);
    return 1;
}

void appendPickUpPrompt(uint16_t* text, const ItemInstance& item) {
    int at = 0;
    while (at < kInteractPromptUnits - 1 && text[at]) ++at;
    auto append = [&](const char16_t* s) {
        for (int i = 0; s && s[i] && at < kInteractPromptUnits - 1; ++i) text[at++] = uint16_t(s[i]);
        text[at] = 0;
    };
    append(lookupText("PickUp"));
    append(u" ");
    char16_t name[kItemNameUnits];
    formatItemName(item, name, kItemNameUnits);
    append(name);
    if (item.count > 1) {
        char count[24];
        std::snprintf(count, sizeof count, " x %d", int(item.count));
        char16_t wide[24];
        int i = 0;
        for (; count[i]; ++i) wide[i] = char16_t(count[i]);
        wide[i] = 0;
        append(wide);
    }
}
