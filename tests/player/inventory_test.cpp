/*
 * Checks a player record's inventory rules through the PlayerRulesTest fixture: stacking and
 * capacity, removal, equip slots, class refusals, dropping into the world, learning from scrolls
 * and item sounds. Each case makes a fresh hero with emptyHero, fills the bags through give or
 * addItemToInventory, then reads playerRecords, inventoryPanels, the potion counters and game
 * variables directly. Message boxes, hints and idle requests are checked as strings in hookLog's
 * event list, so a case clears that list when it must see only its own events. Dropping returns an
 * ItemProp taken from the pooled-object store, and each test deletes the props it gets.
 */
#include "player_fixture.h"

#include "props/item_prop.h"
#include "player/hero_stats.h"
#include "player/item_sounds.h"
#include "script/game_vars.h"
#include "tests/support/fake_world.h"

namespace {

class InventoryTest : public PlayerRulesTest {
protected:
    // Exact match against each logged event; a prefix does not count.
    bool hookSeen(const std::string& event) {
        for (const std::string& e : hookLog().events)
            if (e == event) return true;
        return false;
    }
};

TEST_F(InventoryTest, StacksMergeOnlyWithEqualModifiers) {
    PlayerRecord& r = emptyHero(0);
    ItemInstance arrows = parsed("arrows");
    // Both adds land in entry 0, the second merging, so the parsed arrows carry 20 each to make
    // 40.
    EXPECT_EQ(addItemToInventory(0, &arrows), 0);
    EXPECT_EQ(addItemToInventory(0, &arrows), 0);
    EXPECT_EQ(r.bags[BagWeapons].items[0].count, 40);
    ItemInstance fiery = arrows;
    fiery.modifiers |= ItemMod::Flaming;
    // A differing modifier opens a second stack in entry 1 instead of merging.
    EXPECT_EQ(addItemToInventory(0, &fiery), 1);
    EXPECT_EQ(r.bags[BagWeapons].count, 2);
    // Stacking recomputes the weight; a plain add leaves it to the caller.
    EXPECT_FLOAT_EQ(r.carriedWeight, 40 * 0.1875f);
}

TEST_F(InventoryTest, FullBagRefusesAndChangesNothing) {
    PlayerRecord& r = emptyHero(0);
    ItemInstance club = parsed("club");
    // Clubs do not stack here: the i-th add returns entry i, and 64 entries fill the bag.
    for (int i = 0; i < 64; ++i) ASSERT_EQ(addItemToInventory(0, &club), i);
    EXPECT_EQ(addItemToInventory(0, &club), -1);
    EXPECT_EQ(r.bags[BagWeapons].count, 64);
}

TEST_F(InventoryTest, StacksStopAtTheLargestCount) {
    PlayerRecord& r = emptyHero(0);
    ItemInstance arrows = parsed("arrows");
    arrows.count = 32760;
    ASSERT_EQ(addItemToInventory(0, &arrows), 0);
    arrows.count = 20;
    // A 16-bit count would wrap to a negative stack here.
    EXPECT_EQ(int16_t(32760 + 20), -32756);
    // 32760 plus 20: entry 0 takes 7 to reach 32767 and the other 13 open entry 1, yet the call
    // returns 0.
    EXPECT_EQ(addItemToInventory(0, &arrows), 0);
    EXPECT_EQ(r.bags[BagWeapons].items[0].count, 32767);
    EXPECT_EQ(r.bags[BagWeapons].items[1].count, 13);
    // The next 20 merge into entry 1 (13 + 20 = 33) and the call returns that index.
    EXPECT_EQ(addItemToInventory(0, &arrows), 1);
    EXPECT_EQ(r.bags[BagWeapons].items[1].count, 33);
    // No room for the rest: nothing is added at all.
    ItemInstance club = parsed("club");
    for (int i = 2; i < 64; ++i) addItemToInventory(0, &club);
    r.bags[BagWeapons].items[1].count = 32767;
    // Both arrow stacks are full and entries 2 to 63 hold clubs, so the add fails without topping
    // anything up.
    EXPECT_EQ(addItemToInventory(0, &arrows), -1);
    EXPECT_EQ(r.bags[BagWeapons].items[0].count, 32767);
}

TEST_F(InventoryTest, PotionCountersAndTheRecallHint) {
    emptyHero(1);
    give(0, "healingpotion");
    give(0, "leshealingpotion");
    give(0, "healingpotion");
    give(0, "rejuvpotion");
    // The lesser healing potion counts towards the healing counter along with the other two.
    EXPECT_EQ(healingPotionCount[0], 3);
    EXPECT_EQ(rejuvPotionCount[0], 1);
    setGameVar("PLAY_firstRecall", 0);
    // The first recall potion, with PLAY_firstRecall at 0, logs the hint and sets the variable;
    // the second finds it at 1 and logs nothing.
    give(0, "recallpotion");
    give(0, "recallpotion");
    int hints = 0;
    for (const std::string& e : hookLog().events) hints += e == "hud HelpfulHint TutRecallUseBody";
    EXPECT_EQ(hints, 1);
    EXPECT_EQ(getGameVar("PLAY_firstRecall"), 1);
    // Entry 0 of the magic bag accounts for two healing potions, so removing it takes the counter
    // from 3 to 1.
    removeInventoryItem(0, 0, BagMagic);
    EXPECT_EQ(healingPotionCount[0], 1);
}

TEST_F(InventoryTest, RemovalMovesTheCursor) {
    // Entries in the bag, cursor and top row before, the entry removed, and the cursor and top row
    // expected after.
    struct Case {
        int entries, cursor, top, remove, cursorAfter, topAfter;
    };
    const Case cases[] = {
        {3, 2, 0, 2, 1, 0},  // the last row under the cursor: the row before it
        {2, 1, 0, 0, 0, 0},  // entry 0 with the cursor on the last of two rows
        {4, 1, 0, 3, 1, 0},  // cursor above the removed row stays
        {5, 4, 4, 4, 3, 3},  // the top row follows the cursor
    };
    for (const Case& c : cases) {
        emptyHero(0);
        for (int i = 0; i < c.entries; ++i) give(0, "club");
        ItemPanel& panel = inventoryPanels[0];
        panel.tab = 0;
        panel.cursorRow = c.cursor;
        panel.topRow = c.top;
        // The scroll offset is 72 per row and must follow the cursor row after removal.
        panel.scrollOffset = 72 * c.cursor;
        // First case traced: three clubs, cursor on row 2, removing row 2 moves the cursor to row
        // 1 and the offset from 144 to 72.
        removeInventoryItem(0, c.remove, BagWeapons);
        EXPECT_EQ(panel.cursorRow, c.cursorAfter) << c.entries << "/" << c.remove;
        EXPECT_EQ(panel.topRow, c.topAfter);
        EXPECT_EQ(panel.scrollOffset, 72 * panel.cursorRow);
        EXPECT_EQ(playerRecords[0].bags[BagWeapons].count, c.entries - 1);
        // Entries are packed down, so the slot just past the new count reads as empty.
        EXPECT_EQ(playerRecords[0].bags[BagWeapons].items[c.entries - 1].type, -1);
    }
}

TEST_F(InventoryTest, RemovalRenumbersReferences) {
    PlayerRecord& r = emptyHero(2);
    for (int i = 0; i < 5; ++i) give(0, "club");
    r.weaponSets[0] = 4;
    r.equipment[0] = 3;
    // References above the removed entry shift down by one: set 4 becomes 3 and equipment 3
    // becomes 2.
    removeInventoryItem(0, 2, BagWeapons);
    EXPECT_EQ(r.weaponSets[0], 3);
    EXPECT_EQ(r.equipment[0], 2);
    // Removing the wielded weapon clears its set and puts the weapon away.
    r.weaponStyle = 0;
    // Entry 3 is now the weapon in set 0, so the set is cleared and weaponStyle goes from 0 to 5.
    removeInventoryItem(0, 3, BagWeapons);
    EXPECT_EQ(r.weaponSets[0], -1);
    EXPECT_EQ(r.weaponStyle, 5);
    // Armour removal never touches the weapon sets.
    give(0, "paddedhelmet");
    // Set 1 points at weapon entry 0; removing armour entry 0 leaves it alone though the index is
    // the same.
    r.weaponSets[1] = 0;
    equipItem(0, &r.bags[BagArmor].items[0], 1);
    removeInventoryItem(0, 0, BagArmor);
    EXPECT_EQ(r.weaponSets[1], 0);
    EXPECT_EQ(r.equipment[SlotHelmet], -1);
}

TEST_F(InventoryTest, EquipSlotRules) {
    PlayerRecord& r = emptyHero(2);
    ItemInstance* shield = give(0, "woodenshield");
    ItemInstance* great = give(0, "greatsword");
    ItemInstance* bow = give(0, "shortbow");
    ItemInstance* sword = give(0, "longsword");
    equipItem(0, shield, 1);
    // The shield, first entry of the armour bag, is referenced as 1000, while weapons use their
    // bare index.
    EXPECT_EQ(r.equipment[SlotShield], 1000);
    // A bow goes to set 1, makes it the current set and sets the bowEquipped variable.
    equipItem(0, bow, 1);
    EXPECT_EQ(r.equipment[SlotShield], 1000) << "a bow keeps the shield";
    EXPECT_EQ(r.weaponSets[1], 1);
    EXPECT_EQ(r.currentWeaponSet, 1);
    EXPECT_EQ(getGameVar("bowEquipped"), 1);
    equipItem(0, great, 1);
    EXPECT_EQ(r.equipment[SlotShield], -1) << "a great sword clears it";
    EXPECT_EQ(r.equipment[SlotTwoHanded], 0);
    EXPECT_EQ(r.weaponSets[0], 0);
    EXPECT_EQ(r.weaponStyle, CategoryGreatSword);
    // A shield while set 0 holds a two-handed weapon empties set 0.
    equipItem(0, shield, 1);
    EXPECT_EQ(r.equipment[SlotShield], 1000);
    EXPECT_EQ(r.equipment[SlotTwoHanded], -1);
    EXPECT_EQ(r.weaponSets[0], -1);
    EXPECT_EQ(r.weaponStyle, 5);
    equipItem(0, sword, 1);
    EXPECT_EQ(r.equipment[SlotOneHanded], 2);
    EXPECT_EQ(r.equipment[SlotShield], 1000);
    EXPECT_EQ(r.weaponSets[0], 2);
    EXPECT_TRUE(isItemInUse(0, sword));
    EXPECT_FALSE(isItemInUse(0, great));
    // Unequipping the only weapon in set 0 empties it and weaponStyle returns to 5, as when
    // removal clears a set.
    unequipItem(0, sword);
    EXPECT_EQ(r.equipment[SlotOneHanded], -1);
    EXPECT_EQ(r.weaponSets[0], -1);
    EXPECT_EQ(r.weaponStyle, 5);
}

TEST_F(InventoryTest, ThreeRings) {
    PlayerRecord& r = emptyHero(0);
    ItemInstance* rings[3] = {give(0, "ring+protection+1"), give(0, "ring+strength+1"),
                              give(0, "ring+dexterity+1")};
    // Equipped in order, the third ring lands in the first ring slot and the second stays in the
    // second slot; neither slot holds the first ring.
    for (ItemInstance* ring : rings) equipItem(0, ring, 1);
    EXPECT_EQ(r.equipment[SlotRing], 2002);
    EXPECT_EQ(r.equipment[SlotSecondRing], 2001);
    unequipItem(0, rings[1]);
    EXPECT_EQ(r.equipment[SlotSecondRing], -1);
    EXPECT_EQ(r.equipment[SlotRing], 2002);
    ItemInstance* amulet = give(0, "amulet");
    equipItem(0, amulet, 1);
    EXPECT_EQ(r.equipment[SlotAmulet], 2003);
    unequipItem(0, amulet);
    EXPECT_EQ(r.equipment[SlotAmulet], -1);
}

TEST_F(InventoryTest, ClassRefusals) {
    struct Case {
        int heroClass;
        const char* item;
        bool equipped;
        const char* message; // empty: none
    };
    const Case cases[] = {
        {1, "staff", true, ""},
        {1, "spear", true, ""},
        {1, "halberd", false, "box 0 ElfNoBigTitle ElfNoBigBody"},
        {1, "battleaxe", false, "box 0 ElfNoBigTitle ElfNoBigBody"},
        {1, "bastardsword", false, "box 0 ElfNoBigTitle ElfNoBigBody"},
        {3, "icing", true, ""},
        {3, "twinkle", true, ""},
        {3, "longsword", false, "box 0 ElfNoBigTitle DrowNoEquip"},
        {3, "shortbow", false, "box 0 ElfNoBigTitle DrowNoEquip"},
        {3, "arrows", false, "box 0 ElfNoBigTitle DrowNoEquip"},
        {3, "steelshield", false, ""},
        {3, "chainhelmet", true, ""},
        {0, "halberd", true, ""},
        {2, "healingpotion", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " class " + std::to_string(c.heroClass));
        PlayerRecord& r = emptyHero(c.heroClass);
        // Cleared so the checks below see only this case's events.
        hookLog().events.clear();
        ItemInstance* item = give(0, c.item);
        equipItem(0, item, 0);
        const ItemType* t = itemTypeOf(item);
        // Equipped means the slot named by the type's kind holds this item's reference.
        EXPECT_EQ(r.equipment[t->kind] == itemRefFromPointer(&r, item), c.equipped);
        if (*c.message) EXPECT_TRUE(hookSeen(c.message));
        else for (const std::string& e : hookLog().events) EXPECT_NE(e.rfind("box", 0), 0u) << e;
    }
}

TEST_F(InventoryTest, DrowSwordsAreAlwaysInUseAndStay) {
    PlayerRecord& r = emptyHero(3);
    ItemInstance* icing = give(0, "icing");
    ItemInstance* twinkle = give(0, "twinkle");
    give(0, "club");
    // The two named swords count as in use for class 3 without being equipped; an ordinary club
    // does not.
    EXPECT_TRUE(isItemInUse(0, icing));
    EXPECT_TRUE(isItemInUse(0, twinkle));
    EXPECT_FALSE(isItemInUse(0, &r.bags[BagWeapons].items[2]));
    // Dropping one is refused with a message box, and the bag keeps all three entries.
    EXPECT_EQ(dropInventoryItem(0, twinkle, 1), nullptr);
    EXPECT_TRUE(hookSeen("box 0 CantDropTitle DrowNoDrop"));
    EXPECT_EQ(r.bags[BagWeapons].count, 3);
    ItemProp* prop = dropInventoryItem(0, &r.bags[BagWeapons].items[2], 2);
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(r.bags[BagWeapons].count, 2);
    delete prop;
}

TEST_F(InventoryTest, DroppingArrowsAndTheLastUnit) {
    testsupport::FakeWorld world;
    // A floor at height 30 for the dropped prop to land on.
    world.addFloor(30);
    PlayerRecord& r = emptyHero(0);
    heroes[0].position = {10, 20, 30};
    ItemInstance* arrows = give(0, "arrows");
    arrows->count = 35;
    give(0, "club");
    ItemPanel& panel = inventoryPanels[0];
    panel.selectedItem = arrows;
    panel.selectedRow = 0;
    panel.cursorRow = 1;
    // 20 of the 35 arrows leave as one prop, the stack keeping 15.
    ItemProp* prop = dropInventoryItem(0, arrows, 0);
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(prop->item.count, 20);
    EXPECT_EQ(prop->item.type, 1);
    // A free spot on the floor within 48 units, clear of the hero.
    const float dx = prop->position.x - 10.0f, dy = prop->position.y - 20.0f;
    EXPECT_LE(dx * dx + dy * dy, 48.0f * 48.0f);
    // The prop must lie beyond about 26.8 units (the root of 12² + 24²) yet within 48 of the hero.
    EXPECT_GT(dx * dx + dy * dy, 12.0f * 12.0f + 24.0f * 24.0f);
    EXPECT_EQ(prop->position.z, 30.0f);
    EXPECT_EQ(arrows->count, 15);
    EXPECT_EQ(panel.cursorRow, 0);
    // Weight is recomputed: 15 arrows at 0.1875 plus 3 from the club.
    EXPECT_FLOAT_EQ(r.carriedWeight, 15 * 0.1875f + 3);
    delete prop;

    ItemInstance* club = &r.bags[BagWeapons].items[1];
    panel.selectedItem = club;
    panel.selectedRow = 1;
    panel.cursorRow = 1;
    // Dropping the club's only unit removes its entry, clears the panel selection and logs an idle
    // request for player 0.
    prop = dropInventoryItem(0, club, 1);
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(prop->item.count, 1);
    EXPECT_EQ(r.bags[BagWeapons].count, 1);
    EXPECT_EQ(panel.selectedItem, nullptr);
    EXPECT_TRUE(hookSeen("idle 0"));
    delete prop;
}

TEST_F(InventoryTest, NoFreeRecordMeansNoDrop) {
    PlayerRecord& r = emptyHero(0);
    ItemInstance* arrows = give(0, "arrows");
    arrows->count = 35;
    inventoryPanels[0].selectedItem = arrows;
    std::vector<void*> taken;
    while (void* block = allocPooledObject(sizeof(ItemProp))) taken.push_back(block);
    PlayerRecord before = r;
    EXPECT_EQ(dropInventoryItem(0, arrows, 0), nullptr);
    // The failed drop leaves the whole record byte for byte as it was and keeps the selection.
    EXPECT_EQ(std::memcmp(&before, &r, sizeof r), 0);
    EXPECT_EQ(inventoryPanels[0].selectedItem, arrows);
    // Blocks go back to the pool so later tests can allocate.
    for (void* block : taken) freePooledObject(block);
}

TEST_F(InventoryTest, ScrollsTeachTheirSpell) {
    PlayerRecord& r = emptyHero(1);
    ItemInstance* scroll = give(0, "fireball");
    ItemInstance* potion = give(0, "healingpotion");
    EXPECT_EQ(learnSpellFromScroll(potion, 0), 0);
    EXPECT_EQ(learnSpellFromScroll(scroll, 0), 1);
    EXPECT_STREQ(r.spells[0].key, "fireball");
    EXPECT_EQ(r.spells[0].minEffect, 6);
    EXPECT_EQ(r.spells[0].maxEffect, 36);
    // Fireball fills spell slot 0 with effect 6 to 36 and feat bit 12.
    EXPECT_EQ(r.spells[0].featBit, uint64_t(1) << 12);
    for (SpellSlot& s : r.spells) s.id = 3;
    // With every slot's id set to 3, the same scroll is refused.
    EXPECT_EQ(learnSpellFromScroll(scroll, 0), 0);
}

TEST_F(InventoryTest, SoundChoice) {
    struct Case {
        const char* item;
        const char* equip;
        const char* unequip;
        const char* drop;
    };
    const Case cases[] = {
        {"club", "game_equip_wd.anm", "game_unequip_wd.anm", "game_pd_wd.anm"},
        {"chainmail", "game_equip_chnmail.anm", "game_unequip_chnmail.anm", "game_pd_chnmail.anm"},
        {"steelshield", "game_equip_armor.anm", "game_unequip_armor.anm", "game_pd_mtl.anm"},
        {"platehelmet", "game_equip_armor.anm", "game_unequip_armor.anm", "game_pd_mtl.anm"},
        {"longsword", "game_equip_mtl.anm", "game_unequip_mtl.anm", "game_pd_mtl.anm"},
        {"leatherboots", "game_equip_lthr.anm", "game_unequip_lthr.anm", "game_pd_cloth.anm"},
        {"clothesbody", "game_equip_cloth.anm", "game_unequip_cloth.anm", "game_pd_cloth.anm"},
        {"healingpotion", "game_equip_glass.anm", "game_unequip_glass.anm", "game_pd_glass.anm"},
        {"ring", "game_equip_ring.anm", "game_unequip_ring.anm", "game_unequip_ring.anm"},
        {"amulet", "game_equip_ncklace.anm", "game_unequip_ncklace.anm", "game_unequip_ncklace.anm"},
        {"gemred", "game_equip_lthr.anm", "game_drop_gem.anm", "game_drop_gem.anm"},
    };
    for (const Case& c : cases) {
        ItemInstance item = parsed(c.item);
        // Ring and amulet use their unequip sound when dropped, and a gem's unequip sound is its
        // drop sound.
        EXPECT_STREQ(itemSoundName(item, ItemSoundAction::Equip), c.equip) << c.item;
        EXPECT_STREQ(itemSoundName(item, ItemSoundAction::Unequip), c.unequip) << c.item;
        EXPECT_STREQ(itemSoundName(item, ItemSoundAction::Drop), c.drop) << c.item;
    }
    ItemInstance stone = parsed("gemred");
    stone.modifiers |= ItemMod::StoneSound;
    // The StoneSound modifier switches the gem's drop sound to the stone one.
    EXPECT_STREQ(itemSoundName(stone, ItemSoundAction::Drop), "game_pd_ston.anm");
}

} // namespace
