/*
 * Gives each hero rule test a known starting state. SetUp zeroes the global record and panel
 * arrays, sets one player with difficulty and seed 0, fills the item values and the feat table,
 * and sends the front-end hooks into a process-wide event log. Tests build heroes with emptyHero,
 * which points the record at a Player owned by the fixture, and add items through give. TearDown
 * restores empty hooks and detaches every record from the fixture's heroes, so no global record is
 * left pointing into a destroyed fixture.
 */
#pragma once
// Shared set-up for the hero rule tests: fresh records, the filled item table, a recorder
// for the front-end hooks, and a live hero object to attach.
#include "engine/math/gamerandom.h"
#include "play/front_end_state.h"
#include "player/feats.h"
#include "player/player.h"
#include "player/inventory.h"
#include "player/item_values.h"
#include "player/player_hooks.h"
#include "player/player_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// A record's bytes as they lie in memory (its file layout).
inline std::vector<uint8_t> recordMemory(const PlayerRecord& r) {
    // The vector copies exactly sizeof r bytes, padding included, so two records compare equal
    // only if their padding bytes match as well.
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&r);
    return std::vector<uint8_t>(p, p + sizeof r);
}

// First differing offset of two images, for readable failures; empty when equal.
inline std::string firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // Only the shared prefix is compared, and a length mismatch is reported only after it. For
    // example, {1,2} against {1,3} gives "offset 1: 2 vs 3", while {1,2} against {1,2,3} gives
    // "sizes differ".
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i])
            return "offset " + std::to_string(i) + ": " + std::to_string(a[i]) + " vs " +
                   std::to_string(b[i]);
    return a.size() == b.size() ? "" : "sizes differ";
}

// Holds one line of text for each front-end hook call, in call order, so tests can check how many
// events there were and what the last one was.
struct HookLog {
    std::vector<std::string> events;
};

// The hook lambdas below capture nothing, so they reach the shared log through this function-local
// static, which lasts for the whole process and is cleared in SetUp.
inline HookLog& hookLog() {
    static HookLog log;
    return log;
}

// Each hook appends one line naming the hook and its arguments. For example, openMessageBox(0,
// "A", "B") logs "box 0 A B". The UTF-16 texts passed to showMessageText are dropped, and only the
// player is logged.
inline void installRecordingHooks() {
    PlayerFrontEndHooks h{};
    h.openMessageBox = [](int p, const char* t, const char* b) {
        hookLog().events.push_back("box " + std::to_string(p) + " " + t + " " + b);
    };
    h.showMessageText = [](int p, const char16_t*, const char16_t*) {
        hookLog().events.push_back("text box " + std::to_string(p));
    };
    h.showHudMessage = [](const char* t, const char* b) {
        hookLog().events.push_back(std::string("hud ") + t + " " + b);
    };
    h.playInventoryIdle = [](int p) { hookLog().events.push_back("idle " + std::to_string(p)); };
    h.clearHudPulseCounters = [](int p) {
        hookLog().events.push_back("pulse " + std::to_string(p));
    };
    h.showInfoBox = [](const char* t, int frames) {
        hookLog().events.push_back(std::string("info ") + t + " " + std::to_string(frames));
    };
    h.keyboardMouseActive = nullptr;
    setPlayerFrontEndHooks(h);
}

class PlayerRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The arrays are globals, so zeroing them here keeps one test's heroes and panels from
        // reaching the next test.
        std::memset(playerRecords, 0, sizeof playerRecords);
        std::memset(inventoryPanels, 0, sizeof inventoryPanels);
        playerCount = 1;
        difficulty = 0;
        gameSeed = 0;
        // This runs on every SetUp, so each test sees freshly computed item values and a freshly
        // filled feat table.
        computeItemTypeValues();
        initFeatTable();
        // The log is cleared before the recorders are installed, so events from an earlier test
        // never count toward this one.
        hookLog().events.clear();
        installRecordingHooks();
    }
    void TearDown() override {
        // Empty hooks replace the recorders, so code that runs after the test never logs into this
        // fixture.
        setPlayerFrontEndHooks(PlayerFrontEndHooks{});
        for (PlayerRecord& r : playerRecords) r.player = nullptr;
    }

    // Record 0 as an empty hero of that class with a live hero object.
    PlayerRecord& emptyHero(int heroClass, int player = 0) {
        // The whole record is wiped first. Every bag item, equipment slot, weapon set and spell
        // slot is then set to -1 to mark it empty.
        PlayerRecord& r = playerRecords[player];
        std::memset(&r, 0, sizeof r);
        r.heroClass = r.progressionClass = heroClass;
        r.level = r.earnedLevel = 1;
        for (InventoryBag& b : r.bags)
            for (ItemInstance& i : b.items) i.type = -1;
        for (ItemRef& e : r.equipment) e = -1;
        r.weaponSets[0] = r.weaponSets[1] = -1;
        for (SpellSlot& s : r.spells) s.id = -1;
        r.weaponStyle = 5;
        // Only the position, armour, ability modifiers and index of the Player are reset here. Its
        // other members keep whatever an earlier call in the same test left.
        Player& hero = heroes[player];
        hero.position = Vec3{0, 0, 0};
        hero.armour = 0;
        std::memset(hero.abilityModifiers, 0, sizeof hero.abilityModifiers);
        hero.playerIndex = player;
        r.player = &heroes[player];
        return r;
    }

    // The item is value-initialised, so any field that parseItemDescriptor leaves untouched is
    // zero.
    static ItemInstance parsed(const char* descriptor) {
        ItemInstance item{};
        parseItemDescriptor(descriptor, &item);
        return item;
    }

    // Adds a parsed item and returns its entry.
    ItemInstance* give(int player, const char* descriptor) {
        // Returns null when addItemToInventory gives a negative slot. Otherwise the slot indexes
        // the bag named by the item's type, so the pointer refers to the stored copy and not to
        // the local item.
        ItemInstance item = parsed(descriptor);
        int slot = addItemToInventory(player, &item);
        if (slot < 0) return nullptr;
        return &playerRecords[player].bags[itemTypeOf(&item)->bag].items[slot];
    }

    // These are the heroes that emptyHero attaches to records 0 and 1.
    Player heroes[2];
};
