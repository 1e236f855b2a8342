// The player and item commands, called through the native table with the records of two
// heroes.
#include "camera/camera.h"
#include "game/play_tasks.h"
#include "props/item_prop.h"
#include "player/feats.h"
#include "player/hero_reactions.h"
#include "player/player.h"
#include "player/inventory.h"
#include "player/item_values.h"
#include "player/player_record.h"
#include "script/action_signals.h"
#include "script/native_table.h"
#include "script/story_globals.h"
#include "tests/objects/object_fixture.h"
#include "tests/script/script_fixture.h"

#include <cstring>
#include <initializer_list>
#include <string>

namespace {

// The fixture gives commands that act on the player records two archers with live hero objects,
// and it computes item values and the feat table before each test.
class PlayerCommands : public ObjectTest {
protected:
    void SetUp() override {
        ObjectTest::SetUp();
        std::memset(playerRecords, 0, sizeof playerRecords);
        // Item values and the feat table must be ready before items are parsed or weighed and
        // before feat rows are looked up.
        computeItemTypeValues();
        initFeatTable();
        playerCount = 2;
        activePlayer = 0;
        livingHeroCount = 0;
        playerLightFactor = 1.0f;
        for (int p = 0; p < 2; ++p) hero(p, HeroArcher);
    }
    // Clears the live pointers and the records, then puts the globals back to one player so that
    // later tests do not see this fixture's heroes.
    void TearDown() override {
        for (PlayerRecord& r : playerRecords) r.player = nullptr;
        std::memset(playerRecords, 0, sizeof playerRecords);
        playerCount = 1;
        activePlayer = 0;
        playerLightFactor = 1.0f;
        ObjectTest::TearDown();
    }

    // A living, empty hero of the class with a live hero object at (100 p, 50).
    PlayerRecord& hero(int p, int heroClass) {
        // The record is wiped first, so calling hero again on a used index, as several tests do,
        // gives a fresh hero of the new class.
        PlayerRecord& r = playerRecords[p];
        std::memset(&r, 0, sizeof r);
        r.heroClass = r.progressionClass = heroClass;
        r.level = r.earnedLevel = 1;
        r.hitPoints = 10;
        r.maxHitPoints = 30;
        r.maxWeight = 100;
        // Equipping recomputes the maximum weight from strength: 10 gives the same 100.
        for (int a = 0; a < 6; ++a) r.startingAbilities[a] = r.baseAbilities[a] = r.abilities[a] = 10;
        // Type -1 marks an empty item slot; equipment, weapon sets and spell ids use -1 for none
        // in the same way.
        for (InventoryBag& b : r.bags)
            for (ItemInstance& i : b.items) i.type = -1;
        for (ItemRef& e : r.equipment) e = -1;
        r.weaponSets[0] = r.weaponSets[1] = -1;
        for (SpellSlot& s : r.spells) s.id = -1;
        r.weaponStyle = 5;
        // The live object comes from the fixture's pools. Hero 0 stands at (0, 50) and hero 1 at
        // (100, 50), which is where a dropped item is looked for.
        Player* live = createPooledObject<Player>();
        live->position = Vec3{100.0f * float(p), 50, 0};
        live->playerIndex = p;
        r.player = live;
        return r;
    }

    // Builds the params block the interpreter would pass: 4 bytes per argument as the count in
    // cell 0, the arguments after it and zeros beyond. Commands that read strings need the
    // script's runtime, which defaults to null.
    static int32_t call(const char* command, std::initializer_list<int32_t> args,
                        ScriptRuntime* record = nullptr) {
        ScriptNativeHandler handler = findScriptNative(command);
        EXPECT_NE(handler, nullptr) << command;
        // -999 marks an unknown command, so the test goes on after the failed check.
        if (!handler) return -999;
        int32_t params[kScriptMaxNativeArgs + 1] = {int32_t(4 * args.size())};
        int k = 1;
        for (int32_t a : args) params[k++] = a;
        return handler(record, params);
    }
};

// Strings the commands read, as script data.
const char* const kStrings = R"(
    string arrows "arrows"
    packed dagger "dagger"
    string longsword "longsword"
    string questA "ratQuestTitle"
    string textA "ratQuestText"
    string questB "orbQuestTitle"
    string longKey "aQuestKeyThatRunsPastThirtyOneCharacters"
    public f
    PROC
    RETN
)";

// Hero 0 is picked when its live object exists and is not flagged NotAlive; otherwise hero 1 is
// picked when two are playing. With one player the result stays 0, even for a dead hero.
TEST_F(PlayerCommands, BestActivePlayer) {
    struct Case {
        int players;
        bool firstHero;
        bool firstDead;
        int32_t result;
    };
    const Case cases[] = {
        {2, true, false, 0}, {2, true, true, 1}, {2, false, false, 1},
        {1, true, true, 0},  {1, true, false, 0},
    };
    for (const Case& c : cases) {
        playerCount = c.players;
        // Hero 0 is rebuilt for each case, so the flag and pointer changes of the last case do not
        // carry over.
        hero(0, HeroArcher);
        if (c.firstDead) playerRecords[0].player->flags |= NotAlive;
        if (!c.firstHero) playerRecords[0].player = nullptr;
        // activePlayer starts at the other index, so the check below shows that the command wrote
        // it.
        activePlayer = 1 - c.result;
        EXPECT_EQ(call("setBestActivePlayer", {}), c.result) << c.players << c.firstHero;
        EXPECT_EQ(activePlayer, c.result);
    }
}

TEST_F(PlayerCommands, CountsAndClasses) {
    EXPECT_EQ(call("getNumPlayers", {}), 2);
    // checkPlayerAlive counts heroes by hit points: setting hero 1's to 0 drops the count from 2
    // to 1.
    EXPECT_EQ(call("checkPlayerAlive", {}), 2);
    playerRecords[1].hitPoints = 0;
    EXPECT_EQ(call("checkPlayerAlive", {}), 1);

    // Indexed by class number: only class 2 is a dwarf and only class 1 an elf.
    const int32_t dwarf[] = {0, 0, 1, 0};
    const int32_t elf[] = {0, 1, 0, 0};
    for (int c = 0; c < 4; ++c) {
        hero(1, c);
        activePlayer = 1;
        EXPECT_EQ(call("activePlayerIsDwarf", {}), dwarf[c]) << c;
        EXPECT_EQ(call("activePlayerIsElf", {}), elf[c]) << c;
    }
    activePlayer = 5; // no such player: neither
    EXPECT_EQ(call("activePlayerIsDwarf", {}), 0);
}

TEST_F(PlayerCommands, GoldExperienceRecallAndHealing) {
    // Five gold split over two players gives each of them 2; the odd coin is lost.
    EXPECT_EQ(call("givePlayerGold", {5}), 0);
    EXPECT_EQ(playerRecords[0].gold, 2);
    EXPECT_EQ(playerRecords[1].gold, 2);
    // A negative amount takes gold away: hero 0 drops from 2 to 0.
    call("givePlayerGold", {-5});
    EXPECT_EQ(playerRecords[0].gold, 0);
    // With one player the whole 5 goes to hero 0, and hero 1's record is not touched.
    playerCount = 1;
    call("givePlayerGold", {5});
    EXPECT_EQ(playerRecords[0].gold, 5);
    EXPECT_EQ(playerRecords[1].gold, 0) << "only the players in the game";
    playerCount = 2;

    // Both heroes receive the same experience, so they end with equal amounts.
    call("givePlayerExp", {300});
    EXPECT_GT(playerRecords[0].experience, 0);
    EXPECT_EQ(playerRecords[1].experience, playerRecords[0].experience);

    // clearRecall sets both heroes' recall level to "None".
    std::strcpy(playerRecords[0].recallLevelName, "town");
    call("clearRecall", {});
    EXPECT_STREQ(playerRecords[0].recallLevelName, "None");
    EXPECT_STREQ(playerRecords[1].recallLevelName, "None");

    playerRecords[1].hitPoints = 0;
    // Living heroes are healed to their maxHitPoints of 30; hero 1, at 0 hit points, is skipped.
    call("healPlayer", {});
    EXPECT_EQ(playerRecords[0].hitPoints, 30.0f);
    EXPECT_EQ(playerRecords[1].hitPoints, 0.0f) << "the dead stay dead";
}

TEST_F(PlayerCommands, DecayPlayerLights) {
    // With two living heroes, the target is the second argument, 50, as a factor of 0.5, and the
    // rate -5 moves the factor by -0.05 per call. From 1.0 that is 10 steps, or 11 when the float
    // sum lands just above 0.5. The call that arrives returns 1 and leaves the factor at exactly
    // 0.5.
    livingHeroCount = 2;
    int calls = 0;
    int32_t arrived = 0;
    while (!arrived && calls < 20) {
        const float before = playerLightFactor;
        arrived = call("decayPlayerLights", {100, 50, -5});
        ++calls;
        if (!arrived) {
            EXPECT_NEAR(playerLightFactor, before - 0.05f, 1e-6f);
        }
    }
    EXPECT_EQ(arrived, 1);
    EXPECT_EQ(playerLightFactor, 0.5f);
    EXPECT_GE(calls, 10);
    EXPECT_LE(calls, 11);

    // One hero: the first target; upward steps stop on reaching it; a rate of 0 never does.
    livingHeroCount = 1;
    // From 0.9 a step of +0.2 would pass the target 1.0, so the factor stops at 1.0 and the call
    // reports arrival.
    playerLightFactor = 0.9f;
    EXPECT_EQ(call("decayPlayerLights", {100, 50, 20}), 1);
    EXPECT_EQ(playerLightFactor, 1.0f);
    // A rate of 0 reports 0 even with the factor already at the target.
    EXPECT_EQ(call("decayPlayerLights", {100, 50, 0}), 0);
    EXPECT_EQ(playerLightFactor, 1.0f);
}

TEST_F(PlayerCommands, PlayerHasItemCountsEntries) {
    // "dagger" is stored packed, so this test also reads a packed name through the runtime.
    BoundScript s(kStrings);
    ItemInstance arrows{};
    parseItemDescriptor("arrows", &arrows);
    // Twenty arrows in one entry count as 1: the command counts inventory entries over both
    // heroes, not item counts, so the dagger given to each hero counts 2.
    arrows.count = 20;
    addItemToInventory(0, &arrows);
    ItemInstance dagger{};
    parseItemDescriptor("dagger", &dagger);
    addItemToInventory(0, &dagger);
    addItemToInventory(1, &dagger);
    const auto& a = s.assembled();
    EXPECT_EQ(call("playerHasItem", {0, a.dataAddress("arrows")}, s.record()), 1);
    EXPECT_EQ(call("playerHasItem", {0, a.dataAddress("dagger")}, s.record()), 2);
    EXPECT_EQ(call("playerHasItem", {0, a.dataAddress("longsword")}, s.record()), 0);
}

TEST_F(PlayerCommands, QuestsAddedToEveryPlayerAndRemoved) {
    BoundScript s(kStrings);
    const auto& a = s.assembled();
    auto add = [&](const char* title, const char* text) {
        return call("addQuest", {a.dataAddress(title), a.dataAddress(text)}, s.record());
    };
    // addQuest returns 0 and appends the quest to each hero's list.
    EXPECT_EQ(add("questA", "textA"), 0);
    add("questB", "textA");
    // longKey has 40 characters and is stored cut to its first 31.
    add("questA", "longKey");
    for (const PlayerRecord& r : playerRecords) {
        ASSERT_EQ(r.questCount, 3);
        EXPECT_STREQ(r.quests[1].titleKey, "orbQuestTitle");
        EXPECT_STREQ(r.quests[2].bodyKey, "aQuestKeyThatRunsPastThirtyOneC") << "cut at 31";
    }
    // The later duplicate goes; the earlier one stays as "NoQuests".
    EXPECT_EQ(call("removeQuest", {a.dataAddress("questA")}, s.record()), 0);
    // questA was the title at indices 0 and 2, so entry 2 is removed and entry 0 is renamed,
    // leaving a count of 2.
    for (const PlayerRecord& r : playerRecords) {
        ASSERT_EQ(r.questCount, 2);
        EXPECT_STREQ(r.quests[0].titleKey, "NoQuests");
        EXPECT_STREQ(r.quests[1].titleKey, "orbQuestTitle");
    }
    // A full list skips only its own hero; the other still gets the quest.
    playerRecords[0].questCount = kQuestCapacity;
    // Hero 0's count at kQuestCapacity makes it skip this quest, while hero 1 appends it at index
    // 2, its third entry.
    add("questB", "textA");
    EXPECT_EQ(playerRecords[0].questCount, kQuestCapacity);
    EXPECT_EQ(playerRecords[1].questCount, 3);
    EXPECT_STREQ(playerRecords[1].quests[2].titleKey, "orbQuestTitle"); // questB's text
}

TEST_F(PlayerCommands, GivePlayerItemPacksEquipsOrDrops) {
    BoundScript s(kStrings);
    const auto& a = s.assembled();
    // With the second argument 1, each hero packs the longsword, which weighs 4, into the weapons
    // bag and equips it one-handed.
    EXPECT_EQ(call("givePlayerItem", {a.dataAddress("longsword"), 1}, s.record()), 0);
    for (int p = 0; p < 2; ++p) {
        const PlayerRecord& r = playerRecords[p];
        ASSERT_EQ(r.bags[BagWeapons].count, 1) << p;
        EXPECT_EQ(r.carriedWeight, 4.0f);
        EXPECT_NE(r.equipment[SlotOneHanded], -1) << "equipped";
    }
    // The drow does not equip; a hero that cannot carry it finds it at its feet.
    hero(0, HeroDrow);
    playerRecords[1].maxWeight = 5; // 4 carried + 4 is too much
    // Finds the first pool with blocks of at least 240 bytes that has a free block. The dropped
    // item prop is expected to take that pool's free-list head, so its address is known before the
    // call.
    int pool = 0;
    while (objectPools[pool].blockSize < 240 || !objectPools[pool].freeHead) ++pool;
    const auto* dropped = static_cast<const ItemProp*>(objectPools[pool].freeHead);
    const int freeBefore = freeBlockCount(pool);
    // Hero 0, now a drow, packs the sword but does not equip it. Hero 1 cannot carry 8 against a
    // limit of 5, so the sword is dropped at hero 1's position (100, 50) in one pool block.
    call("givePlayerItem", {a.dataAddress("longsword"), 1}, s.record());
    EXPECT_EQ(playerRecords[0].bags[BagWeapons].count, 1);
    EXPECT_EQ(playerRecords[0].equipment[SlotOneHanded], -1);
    EXPECT_EQ(playerRecords[1].bags[BagWeapons].count, 1);
    ASSERT_EQ(freeBlockCount(pool), freeBefore - 1);
    EXPECT_EQ(dropped->position.x, 100.0f);
    EXPECT_EQ(dropped->position.y, 50.0f);
    EXPECT_EQ(itemTypeOf(&dropped->item)->name, std::string("longsword"));
}

TEST_F(PlayerCommands, QuiverWeightHalvedByTheArcaneQuiverFeat) {
    BoundScript s(kStrings);
    // Both heroes are archers, but only hero 0's feat is raised to level 1.
    ASSERT_NE(featRowOf(0, Feat::ArcaneQuiver), -1) << "the archer has the feat";
    raiseFeatLevel(0, Feat::ArcaneQuiver, 1);
    // Twenty arrows weigh 3.75: only the hero with the feat counts 1.875 and can carry them.
    playerRecords[0].maxWeight = playerRecords[1].maxWeight = 3;
    call("givePlayerItem", {s.assembled().dataAddress("arrows"), 0}, s.record());
    EXPECT_EQ(playerRecords[0].bags[BagWeapons].count, 1);
    EXPECT_EQ(playerRecords[1].bags[BagWeapons].count, 0);
}

// A level function that says the got-item line goes on past it; the voice is the active
// hero's (kept within the two records), or the other hero's when that one is dead.
TEST_F(PlayerCommands, GotItemSoundVoicesTheActiveOrTheLivingHero) {
    BoundScript s(R"(
        native playGotItemSound
        public gotIt
        PROC
        PUSH.C 0
        SYSREQ.C playGotItemSound
        STACK 4
        CONST.pri 7
        RETN
    )");
    struct Case {
        int players;
        int32_t active;
        float hitPoints0, hitPoints1;
        int32_t voiced;      // the hero who speaks, -1 for none
        int32_t activeAfter;
    };
    // An active index out of range is clamped and stored back: 6 becomes 1 and -3 becomes 0. A
    // dead active hero, at 0 or -2 hit points, passes the line to the other living hero while
    // activePlayer stays unchanged. With one player only hero 0 is considered, so a dead hero 0
    // means silence.
    const Case cases[] = {
        {2, 0, 10, 10, 0, 0},  {2, 1, 10, 10, 1, 1},  {2, 0, 0, 10, 1, 0},
        {2, 1, 10, -2, 0, 1},  {2, 6, 10, 10, 1, 1},  {2, -3, 10, 10, 0, 0},
        {1, 0, 0, 10, -1, 0},  {2, 0, 0, 0, -1, 0},
    };
    // Hero 1 is made a sorceress so that her clip differs from the archer's; the cases change only
    // hit points, so the classes stay the same.
    hero(1, HeroSorceress);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.players << " players, active " << c.active << ", "
                                        << c.hitPoints0 << "/" << c.hitPoints1 << " hit points");
        playerCount = c.players;
        activePlayer = c.active;
        playerRecords[0].hitPoints = c.hitPoints0;
        playerRecords[1].hitPoints = c.hitPoints1;
        // Cleared to no entries, with player -1 and event -1, so each case sees only its own
        // reaction.
        heroReactionLog = HeroReactionLog{0, -1, -1, {}};
        EXPECT_EQ(runActionNow("gotIt"), 7) << "the function runs on past the command";
        EXPECT_EQ(activePlayer, c.activeAfter);
        if (c.voiced < 0) {
            EXPECT_EQ(heroReactionLog.count, 0) << "no one alive to say it";
        } else {
            EXPECT_EQ(heroReactionLog.count, 1);
            EXPECT_EQ(heroReactionLog.player, c.voiced);
            EXPECT_EQ(heroReactionLog.event, 8);
            // The clip name begins with the voiced hero's class: "sorc" for hero 1 and "arch" for
            // hero 0.
            EXPECT_EQ(std::string(heroReactionLog.clip).substr(0, 4), c.voiced ? "sorc" : "arch");
        }
    }
}

} // namespace
