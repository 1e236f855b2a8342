// Inventory operations.
#include "player/inventory.h"
#include "player/item_prop_hooks.h"

#include "objects/object_pool.h"
#include "player/hero_stats.h"
#include "player/player.h"
#include "player/item_sounds.h"
#include "player/player_hooks.h"
#include "script/game_vars.h"
#include "script/script_threads.h"
#include "objects/free_spot.h"

#include <cstring>

// Per-player panels, indexed by player 0 or 1.
ItemPanel inventoryPanels[2];
ItemPanel shopPanels[2];
ItemPanel statsPanels[2];
// One row height per panel tab; the scroll offset is height times row.
const int32_t rowHeights[3] = {72, 72, 72};
// Potion totals from the magic bag, rebuilt by recountPotions after any change to that bag.
int32_t healingPotionCount[2];
int32_t rejuvPotionCount[2];

namespace {

const char* const kHealingPotions[] = {"exhealingpotion", "healingpotion", "leshealingpotion"};
const char* const kRejuvPotions[] = {"exrejuvpotion", "rejuvpotion", "lesrejuvpotion"};

// Exact, case-sensitive match against each of the three names.
bool nameIn(const char* name, const char* const (&list)[3]) {
    for (const char* n : list)
        if (std::strcmp(name, n) == 0) return true;
    return false;
}

// The refusal sound always plays; the message box opens only when a title is given.
void refuse(int player, const char* title, const char* body) {
    playFxSound(kRefusalSound);
    if (title) openPlayerMessageBox(player, title, body);
}

// The game variable is set before the hint is shown, so the hint appears only on the first recall
// potion added.
void recallHint(const ItemType& t) {
    if (std::strcmp(t.name, "recallpotion") == 0 && getGameVar("PLAY_firstRecall") == 0) {
        setGameVar("PLAY_firstRecall", 1);
        showHudMessage("HelpfulHint", "TutRecallUseBody");
    }
}

// E.g. tab 1 with cursorRow 3 scrolls to 72 × 3 = 216; a tab outside 0..2 leaves the offset
// unchanged.
void setScrollForCursor(ItemPanel& panel) {
    if (panel.tab >= 0 && panel.tab < 3) panel.scrollOffset = rowHeights[panel.tab] * panel.cursorRow;
}

// Any weapon-set value other than 1 is treated as set 0.
int currentSet(const PlayerRecord& r) { return r.currentWeaponSet == 1 ? 1 : 0; }

// Armour is written only when the record has a live hero object.
void storeHeroArmour(int player) {
    PlayerRecord& r = playerRecords[player];
    if (r.player) r.player->armour = int16_t(computeArmorClass(player));
}

} // namespace

// Looked up by the scroll's type name in learnSpellFromScroll, which stops at a row keyed "END" or
// at the array's end.
const SpellSlot ScrollSpellTable[9] = {
    makeSpellSlot("curelightwounds", 2, 0, 1, 2, 1, 8, 5.0f, {100, 200, 255, 0, 86, 126, 250, -96},
                  0.05f, 13),
    makeSpellSlot("magicmissile", 3, 0, 1, 0, 2, 5, 4.0f, {86, 126, 250, 0, 86, 126, 250, -96},
                  0.15f, 9),
    makeSpellSlot("acidarrow", 4, 0, 2, 0, 2, 8, 5.0f, {80, 250, 80, 100, 100, 255, 100, -96},
                  0.15f, 11),
    makeSpellSlot("fireball", 1, 0, 3, 0, 6, 36, 10.0f, {255, 200, 100, 0, 0, 0, 0, 0}, 0, 12),
    makeSpellSlot("burninghands", 0, 0, 1, 1, 1, 1, 0.13f, {255, 200, 100, 0, 510, 310, 0, -96},
                  0.05f, 10),
    makeSpellSlot("frostmere", 11, 0, 1, 1, 1, 1, 0.13f, {100, 200, 255, 0, 0, 310, 510, -96},
                  0.05f, 14),
    makeSpellSlot("circleofprotection", 12, 300, 1, 0, 1, 1, 5.0f, {255, 200, 0, 0, 0, 0, 0, 0},
                  0, 15),
    makeSpellSlot("meteorswarm", 13, 240, 1, 2, 1, 1, 5.0f, {255, 200, 100, 0, 510, 310, 0, -96},
                  0.05f, 16),
    spellSlotEnd(),
};

// Sums stack counts, not entries, and reads no further than the bag's capacity even if its count
// is larger.
void recountPotions(int player) {
    PlayerRecord* r = playerRecordAt(player);
    if (!r) return;
    int32_t healing = 0, rejuv = 0;
    const InventoryBag& b = r->bags[BagMagic];
    for (int i = 0; i < b.count && i < kBagCapacity; ++i) {
        const ItemType* t = itemTypeOf(&b.items[i]);
        if (!t) continue;
        if (nameIn(t->name, kHealingPotions)) healing += b.items[i].count;
        if (nameIn(t->name, kRejuvPotions)) rejuv += b.items[i].count;
    }
    healingPotionCount[player] = healing;
    rejuvPotionCount[player] = rejuv;
}

// Returns the index of the entry that took the item, or -1 when nothing changed. A stackable item
// joins the first entry with the same type and modifiers that is not full; with no such entry it
// falls through to a new one.
int32_t addItemToInventory(int player, const ItemInstance* item) {
    PlayerRecord* r = playerRecordAt(player);
    const ItemType* t = itemTypeOf(item);
    if (!r || !t || t->bag >= kBagCount) return -1;
    InventoryBag& b = r->bags[t->bag];
    if (b.count < 0 || b.count > kBagCapacity) return -1;
    if (item->modifiers & ItemMod::Stackable) {
        for (int i = 0; i < b.count; ++i) {
            ItemInstance& e = b.items[i];
            if (e.type != item->type || e.modifiers != item->modifiers || e.count >= kMaxStackCount)
                continue;
            // The count is 16 bits: a stack stops at its largest value and the rest starts a
            // new entry, which needs room in the bag.
            int room = kMaxStackCount - e.count;
            // E.g. with room 5 and 12 incoming, rest is 7: the stack fills up to kMaxStackCount
            // and a new entry holds 7.
            int rest = item->count > room ? item->count - room : 0;
            // This refusal comes before any write, so a failed add leaves the bag as it was.
            if (rest > 0 && b.count >= kBagCapacity) return -1;
            recallHint(*t);
            e.count = int16_t(e.count + (item->count - rest));
            if (rest > 0) {
                b.items[b.count] = *item;
                b.items[b.count].count = int16_t(rest);
                b.count += 1;
            }
            updateCarriedWeight(player);
            recountPotions(player);
            return i;
        }
    }
    if (b.count >= kBagCapacity) return -1;
    // New entries always go at the end of the bag.
    int index = b.count;
    b.items[index] = *item;
    recallHint(*t);
    b.count += 1;
    recountPotions(player);
    return index;
}

// Removes one entry and closes the gap, so every index stored after it drops by one. Equipment
// refs, weapon sets, the panel cursor and the potion counts are all updated to match.
void removeInventoryItem(int player, int entry, int bag) {
    PlayerRecord* rp = playerRecordAt(player);
    if (!rp || bag < 0 || bag >= kBagCount) return;
    PlayerRecord& r = *rp;
    InventoryBag& b = r.bags[bag];
    int n = b.count;
    if (entry < 0 || entry >= n || n > kBagCapacity) return;

    ItemPanel& panel = inventoryPanels[player];
    // The cursor moves only when it sits on the last row; e.g. n = 5, cursor 4, removing entry 2
    // puts the cursor on row 1.
    if (panel.cursorRow >= n - 1) {
        panel.cursorRow = entry - 1 < 0 ? 0 : entry - 1;
        setScrollForCursor(panel);
    }
    if (panel.topRow > panel.cursorRow) panel.topRow -= 1;

    // An ItemRef packs bag and entry as bag × 1000 + entry, e.g. bag 2, entry 7 is 2007.
    const ItemRef ref = bag * 1000 + entry;
    const ItemType* t = itemTypeOf(&b.items[entry]);
    int kind = t ? int(t->kind) : int(KindNotWearable);
    // Rings may sit in either ring slot; the first slot is checked first, and only one slot is
    // cleared.
    if (kind == KindRing || kind == KindSecondRing) {
        if (r.equipment[SlotRing] == ref) r.equipment[SlotRing] = -1;
        else if (r.equipment[SlotSecondRing] == ref) r.equipment[SlotSecondRing] = -1;
    } else if (kind < kEquipSlots && r.equipment[kind] == ref) {
        r.equipment[kind] = -1;
    }

    if (bag == BagWeapons) {
        // Weapon sets store entry indexes within the weapons bag, not full refs; removing the
        // current set's weapon resets the style to 5 and refreshes the look.
        if (r.weaponSets[currentSet(r)] == entry) {
            r.weaponStyle = 5;
            refreshHeroAppearance(player);
        }
        if (r.weaponSets[0] == entry) r.weaponSets[0] = -1;
        else if (r.weaponSets[1] == entry) r.weaponSets[1] = -1;
    }

    // Every ref to a later entry in this bag is shifted down with its item, so it still points to
    // the same item.
    for (int i = entry + 1; i < n; ++i) {
        b.items[i - 1] = b.items[i];
        for (ItemRef& e : r.equipment)
            if (e == bag * 1000 + i) e = bag * 1000 + (i - 1);
        if (bag == BagWeapons)
            for (int32_t& s : r.weaponSets)
                if (s == i) s = i - 1;
    }
    b.count = n - 1;
    // Emptied tail slots are marked with type -1.
    for (int i = b.count; i < kBagCapacity; ++i) b.items[i].type = -1;

    if (bag == BagMagic) recountPotions(player);
    recomputePlayerStats();
}

// Drops one unit of an item (up to 20 for a quiver) as a prop near the hero and returns it, or
// null when refused. The entry is removed once its count reaches 0.
ItemProp* dropInventoryItem(int player, ItemInstance* item, int entry) {
    PlayerRecord* rp = playerRecordAt(player);
    const ItemType* t = itemTypeOf(item);
    if (!rp || !t || !rp->player) return nullptr;
    PlayerRecord& r = *rp;
    const int bag = t->bag;
    const int kind = t->kind;
    // A Drow cannot drop the first two entries of the weapons bag.
    if (r.heroClass == HeroDrow && bag == BagWeapons && (entry == 0 || entry == 1)) {
        refuse(player, "CantDropTitle", "DrowNoDrop");
        return nullptr;
    }
    // The world record is taken first: without one the drop is refused and the units stay.
    void* block = allocPooledObject(itemPropMaker.blockSize);
    // Pool exhausted: only the refusal sound plays, with no message.
    if (!block) {
        refuse(player, nullptr, nullptr);
        return nullptr;
    }
    playFxSound(itemSoundName(*item, ItemSoundAction::Drop));
    Vec3 spot;
    findFreeSpot(&spot, &r.player->position, 48, 12);
    if (bag == BagWeapons && r.weaponSets[currentSet(r)] == entry) {
        r.weaponStyle = 5;
        refreshHeroAppearance(player);
    }
    // E.g. a quiver of 35 drops 20 and keeps 15; any other item drops 1.
    int16_t amount = kind == KindQuiver ? (item->count < 20 ? item->count : 20) : 1;
    ItemPanel& panel = inventoryPanels[player];
    item->count = int16_t(item->count - amount);
    ItemInstance dropped = *item;
    dropped.count = amount;
    ItemProp* prop = itemPropMaker.build(block, spot, dropped);
    storeHeroArmour(player);
    // With units left, the cursor returns to the selected row; otherwise the entry is removed and
    // the panel selection is cleared.
    if (item->count > 0) {
        panel.cursorRow = panel.selectedRow;
    } else {
        removeInventoryItem(player, entry, bag);
        playInventoryIdle(player);
        panel.selectedItem = nullptr;
    }
    if (bag == BagMagic) recountPotions(player);
    updateCarriedWeight(player);
    recomputePlayerStats();
    setScrollForCursor(panel);
    return prop;
}

// Puts an item into its equipment slot, clearing any slots it conflicts with; `silent` non-zero
// skips only the equip sound. Class restrictions refuse before anything changes.
void equipItem(int player, ItemInstance* item, int silent) {
    PlayerRecord* rp = playerRecordAt(player);
    const ItemType* t = itemTypeOf(item);
    if (!rp || !t) return;
    PlayerRecord& r = *rp;
    if (t->kind == KindNotWearable || t->kind >= kEquipSlots) return;

    if (r.heroClass == HeroSorceress &&
        (t->category == CategoryGreatSword || t->category == CategoryAxeHammer ||
         std::strcmp(t->name, "halberd") == 0)) {
        refuse(player, "ElfNoBigTitle", "ElfNoBigBody");
        return;
    }
    if (r.heroClass == HeroDrow) {
        if (t->bag == BagWeapons && std::strcmp(t->name, "icing") != 0 &&
            std::strcmp(t->name, "twinkle") != 0) {
            refuse(player, "ElfNoBigTitle", "DrowNoEquip");
            return;
        }
        if (t->bag == BagArmor && t->kind == KindShield) {
            refuse(player, nullptr, nullptr);
            return;
        }
    }

    const ItemRef ref = itemRefFromPointer(&r, item);
    // An item not found in the record gives index -1 and does not join a weapon set.
    const int index = ref >= 0 ? ref % 1000 : -1;
    int set = -1;
    bool weapon = t->bag == BagWeapons && t->kind != KindQuiver;
    if (weapon) {
        // Any weapon whose name contains "bow" or "Bow" goes to set 1 and sets the bowEquipped
        // variable; other weapons go to set 0.
        if (std::strstr(t->name, "bow") || std::strstr(t->name, "Bow")) {
            runActionNow("*bowEquipNotify");
            setGameVar("bowEquipped", 1);
            set = 1;
        } else {
            runActionNow("*weaponEquipNotify");
            set = 0;
        }
    }
    // Equipping a shield first re-equips the weapon resolved from set 0 through a recursive,
    // non-silent call, then selects set 0.
    if (t->kind == KindShield) {
        ItemInstance* held = resolveWeaponSlot(itemRefAt(weaponSetsRef(&r), 0));
        if (held) equipItem(player, held, 0);
        set = 0;
    }
    if (set >= 0) {
        r.currentWeaponSet = int8_t(set);
        if (weapon) {
            // The index is first taken out of both sets, so a weapon is never listed in both.
            for (int32_t& s : r.weaponSets)
                if (s == index) s = -1;
            r.weaponSets[set] = index;
        }
    }

    // Slot changes are skipped when the item already holds its slot, but stats are still
    // recomputed.
    if (ref < 0 || r.equipment[t->kind] != ref) {
        int slot = t->kind;
        auto holdsWeapon = [&](int s) {
            return r.equipment[s] >= 0 && r.equipment[s] / 1000 == BagWeapons &&
                   resolveItemRef(&r, r.equipment[s]);
        };
        if (t->bag == BagWeapons) {
            // Two-handed clears both weapon slots, and the shield too unless the weapon is a bow.
            if (t->kind == KindTwoHanded) {
                r.equipment[SlotTwoHanded] = r.equipment[SlotOneHanded] = -1;
                if (t->category != CategoryBow) r.equipment[SlotShield] = -1;
            } else if (t->kind == KindOneHanded && holdsWeapon(SlotTwoHanded)) {
                r.equipment[SlotTwoHanded] = r.equipment[SlotOneHanded] = -1;
            }
            if (t->kind != KindQuiver) {
                r.weaponStyle = t->category;
                refreshHeroAppearance(player);
                playInventoryIdle(player);
            }
        } else if (t->bag == BagArmor && t->kind == KindShield) {
            if (holdsWeapon(SlotTwoHanded)) {
                r.equipment[SlotTwoHanded] = -1;
                r.weaponSets[currentSet(r)] = -1;
                r.weaponStyle = 5;
                refreshHeroAppearance(player);
                playInventoryIdle(player);
            }
        } else if (t->bag == BagMagic && t->kind == KindRing) {
            // A ring takes the first empty ring slot; when both are full it replaces the first.
            if (!resolveItemRef(&r, r.equipment[SlotRing])) slot = SlotRing;
            else if (!resolveItemRef(&r, r.equipment[SlotSecondRing])) slot = SlotSecondRing;
            else slot = SlotRing;
        }
        r.equipment[slot] = ref;
        storeHeroArmour(player);
    }
    if (!silent) playFxSound(itemSoundName(*item, ItemSoundAction::Equip));
    recomputePlayerStats();
}

// Index -2 for an item not found, so it can never match the -1 that marks an empty weapon set.
void unequipItem(int player, ItemInstance* item) {
    PlayerRecord* rp = playerRecordAt(player);
    const ItemType* t = itemTypeOf(item);
    if (!rp || !t || t->kind >= kEquipSlots) return;
    PlayerRecord& r = *rp;
    const ItemRef ref = itemRefFromPointer(&r, item);
    const int index = ref >= 0 ? ref % 1000 : -2;
    if (t->bag == BagWeapons) {
        if (t->kind != KindQuiver && r.weaponSets[currentSet(r)] == index) {
            r.weaponStyle = 5;
            refreshHeroAppearance(player);
            playInventoryIdle(player);
        }
        r.equipment[t->kind] = -1;
        for (int32_t& s : r.weaponSets)
            if (s == index) s = -1;
    } else if (t->bag == BagArmor) {
        r.equipment[t->kind] = -1;
    } else {
        // Ring slots are matched by ref, the second slot first; an amulet clears its slot by kind.
        if (ref >= 0 && r.equipment[SlotSecondRing] == ref) r.equipment[SlotSecondRing] = -1;
        else if (ref >= 0 && r.equipment[SlotRing] == ref) r.equipment[SlotRing] = -1;
        else if (t->kind == KindAmulet) r.equipment[SlotAmulet] = -1;
    }
    storeHeroArmour(player);
    playFxSound(itemSoundName(*item, ItemSoundAction::Unequip));
    recomputePlayerStats();
}

// Copies the scroll's table row into the first free spell slot; returns 1 on success, 0 with no
// free slot or no matching row.
int32_t learnSpellFromScroll(const ItemInstance* item, int player) {
    PlayerRecord* r = playerRecordAt(player);
    const ItemType* t = itemTypeOf(item);
    if (!r || !t) return 0;
    SpellSlot* free = firstFreeSpellSlot(*r);
    if (!free) return 0;
    for (const SpellSlot& row : ScrollSpellTable) {
        if (std::strcmp(row.key, "END") == 0) break;
        if (std::strcmp(row.key, t->name) == 0) {
            *free = row;
            return 1;
        }
    }
    return 0;
}

bool isItemInUse(int player, const ItemInstance* item) {
    PlayerRecord* r = playerRecordAt(player);
    const ItemType* t = itemTypeOf(item);
    if (!r || !t) return false;
    // For a Drow the two named weapons always count as in use, even when not equipped.
    if (r->heroClass == HeroDrow &&
        (std::strcmp(t->name, "icing") == 0 || std::strcmp(t->name, "twinkle") == 0))
        return true;
    const ItemRef ref = itemRefFromPointer(r, item);
    if (ref < 0) return false;
    // Weapons count as in use by weapon-set membership; everything else counts by an equipment
    // ref.
    if (t->bag == BagWeapons && t->kind != KindQuiver) {
        int index = ref % 1000;
        return r->weaponSets[0] == index || r->weaponSets[1] == index;
    }
    for (ItemRef e : r->equipment)
        if (e == ref) return true;
    return false;
}
