#pragma once
// Shared set-up for the hero combat and spell tests: a builder floor, the hero's world hooks,
// fresh records with empty bags, "fx.lmp" with the swing, arrow and cast sounds, blows
// recorded at resolveHit, and helpers to arm a hero with items and feats and to drive it
// with pad words frame by frame.
#include "../creatures/toolkit_fixture.h"

#include "anim/anim_clip.h"
#include "frontend/hud.h"
#include "game/pad_hooks.h"
#include "player/feats.h"
#include "player/hero_combat.h"
#include "player/hero_stats.h"
#include "player/hero_reactions.h"
#include "player/hero_spell_hooks.h"
#include "player/hero_world.h"
#include "player/inventory.h"
#include "player/item_values.h"
#include "input/pad_state.h"
#include "player/player.h"
#include "player/player_hooks.h"
#include "player/player_record.h"
#include "render/glow_sprites.h"
#include "tests/support/world_builder.h"

#include <set>
#include <string>
#include <vector>

// One blow or hit as resolveHit received it.
struct RecordedHit {
    int32_t frame;
    GameObject* target;
    GameObject* attacker;
    int minDamage, maxDamage, attack, bonus;
    uint32_t weaponFlags, hitFlags;
};

inline std::vector<RecordedHit>& recordedHits() {
    static std::vector<RecordedHit> hits;
    return hits;
}
inline int32_t& hitClockBase() {
    static int32_t base = 0;
    return base;
}
inline std::vector<std::string>& infoBoxLog() {
    static std::vector<std::string> log;
    return log;
}

class HeroCombatTest : public ToolkitTest {
protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        testsupport::WorldBuilder b;
        b.addTile(testsupport::flatTile(0, 0, 960, 960, 0));
        loadWorld(b);
        computeItemTypeValues();
        initFeatTable();
        levelFlagsValue() = 0;
        HeroWorldHooks h{};
        h.levelFlags = [] { return levelFlagsValue(); };
        previousWorld = setHeroWorldHooks(h);
        PlayerFrontEndHooks f{};
        f.showInfoBox = [](const char* key, int frames) {
            infoBoxLog().push_back(std::string(key) + " " + std::to_string(frames));
        };
        previousFrontEnd = setPlayerFrontEndHooks(f);
        // The arrows and bolts are made through the game's hooks, as in the game.
        previousSpells = heroSpellHooks();
        installHeroSpellHooks();
        infoBoxLog().clear();
        resetPadBindings();
        for (PadState& p : padStates) p = PadState{};
        heroReactionLog = {0, -1, -1, {}};
        std::memset(hudIndicatorTimers, 0, sizeof hudIndicatorTimers);
        clearGlowSpritesAndLines();
        for (int i = 0; i < 2; ++i) emptyRecord(i);
        recordedHits().clear();
        previousHitHook = setResolveHitHook(nullptr);
        // The toolkit's "fx.lmp" holds the swooshes and cast cues.
    }
    void TearDown() override {
        setResolveHitHook(previousHitHook);
        setHeroWorldHooks(previousWorld);
        setPlayerFrontEndHooks(previousFrontEnd);
        setHeroSpellHooks(previousSpells);
        ToolkitTest::TearDown();
    }

    static uint32_t& levelFlagsValue() {
        static uint32_t flags = 0;
        return flags;
    }
    // Blows go to the log instead of the target.
    void recordHits() {
        setResolveHitHook([](GameObject* t, GameObject* a, int lo, int hi, int attack, int bonus,
                             uint32_t wf, uint32_t hf) {
            recordedHits().push_back({gameTick - hitClockBase(), t, a, lo, hi, attack, bonus, wf, hf});
            return 1;
        });
    }

    PlayerRecord& emptyRecord(int i, int heroClass = 0) {
        PlayerRecord& r = playerRecords[i];
        std::memset(&r, 0, sizeof r);
        r.heroClass = r.progressionClass = heroClass;
        r.level = r.earnedLevel = 1;
        r.hitPoints = r.maxHitPoints = 100;
        r.mana = r.maxMana = 50;
        for (InventoryBag& bag : r.bags)
            for (ItemInstance& item : bag.items) item.type = -1;
        for (ItemRef& e : r.equipment) e = -1;
        r.weaponSets[0] = r.weaponSets[1] = -1;
        for (SpellSlot& s : r.spells) s.id = -1;
        r.selectedSpell = 0;
        r.weaponStyle = 5;
        r.groundTimer = 5;
        r.blockTimer = 0.5f;
        return r;
    }

    // A hero of the class at (480, 480) facing +x.
    Player* armedHero(int heroClass, int index = 0) {
        PlayerRecord& r = emptyRecord(index, heroClass);
        (void)r;
        Player* h = hero(index, v3(480, 480, 0));
        h->stateStartTick = gameTick - 1000;
        giveHeroClips(h);
        return h;
    }

    // Adds the item to the bags; its entry.
    ItemInstance* give(int player, const char* typeName, uint64_t extraModifiers = 0, int count = -1) {
        ItemInstance item{};
        parseItemDescriptor(typeName, &item);
        item.modifiers |= extraModifiers;
        if (count >= 0) item.count = int16_t(count);
        const int slot = addItemToInventory(player, &item);
        if (slot < 0) return nullptr;
        return &playerRecords[player].bags[itemTypeOf(&item)->bag].items[slot];
    }
    // The weapon in weapon set 0 and its equipment slot, with the weapon style.
    ItemInstance* wield(int player, const char* typeName, int style, uint64_t extraModifiers = 0) {
        ItemInstance* w = give(player, typeName, extraModifiers);
        PlayerRecord& r = playerRecords[player];
        const int slot = int(w - r.bags[BagWeapons].items);
        r.weaponSets[0] = slot;
        r.currentWeaponSet = 0;
        r.equipment[itemTypeOf(w)->kind == KindTwoHanded ? SlotTwoHanded : SlotOneHanded] = slot;
        r.weaponStyle = int8_t(style);
        return w;
    }
    ItemInstance* equipQuiver(int player, int count) {
        ItemInstance* q = give(player, "arrows", 0, count);
        playerRecords[player].equipment[SlotQuiver] = int(q - playerRecords[player].bags[BagWeapons].items);
        return q;
    }
    void setFeat(int player, uint64_t bit, int level) {
        playerRecords[player].learnedFeats |= bit;
        raiseFeatLevel(player, bit, level);
        ASSERT_EQ(getFeatLevel(player, bit), level);
    }

    // The hero's clips: every row of the style rows and the death row holds a clip of that
    // many frames (no model).
    void giveHeroClips(Player* h, int32_t length = 40) {
        clipBytes.clear();
        clipBytes.reserve(80);
        for (AssetTableRow& row : heroAssets) row = AssetTableRow{nullptr, {nullptr}};
        heroAssets[0].name = "dwarf.lmp";
        for (int row = kHeroDeathRow; row < kHeroStyleRows + 9 * 6; ++row) {
            if (row == kHeroModelRow) continue;
            testsupport::AnmCueDesc desc;
            desc.length = length;
            clipBytes.push_back(testsupport::buildAnmCue(desc));
            ASSERT_TRUE(fixUpAnimation(clipBytes.back().data(), clipBytes.back().size()));
            heroAssets[row].name = "clip.anm";
            heroAssets[row].data = clipBytes.back().data();
        }
        h->assets = heroAssets;
    }

    uint32_t mask(PadAction a, int player = 0) const { return padActionMasks[player][a]; }

    // One frame of the hero's update with these pad words and analog pressure.
    void frame(Player* h, uint32_t held, uint32_t pressed = 0, float pressure = 1.0f) {
        PadState& p = padStates[h->playerIndex];
        p.held = held;
        p.pressed = pressed;
        for (float& a : p.analog) a = pressure;
        h->update();
        ++gameTick;
    }
    // Frames until the hero is back in the ready state (at most `limit`); the count run.
    int runUntilReady(Player* h, int limit = 400, uint32_t held = 0) {
        int n = 0;
        while (h->heroState != HeroReady && n < limit) {
            frame(h, held);
            ++n;
        }
        return n;
    }

    std::vector<std::vector<uint8_t>> clipBytes;
    AssetTableRow heroAssets[80] = {};
    HeroWorldHooks previousWorld{};
    PlayerFrontEndHooks previousFrontEnd{};
    HeroSpellHooks previousSpells{};
    ResolveHitHook previousHitHook = nullptr;
};
