// The pause menu in process on pad words: who opens it, what closes it, the rows refused in
// the tutorial, the developer top level, the exit question, and the recall's rules and
// refusals with its recall potions.
#include "engine/lumps/lump_manager.h"
#include "engine/text_table.h"
#include "frontend/controller_config.h"
#include "frontend/front_end_flags.h"
#include "frontend/hud.h"
#include "play/front_end_state.h"
#include "save/load_save_task.h"
#include "frontend/message_box.h"
#include "frontend/pause_menu.h"
#include "level/level_params.h"
#include "play/pause.h"
#include "play/play_state.h"
#include "player/inventory.h"
#include "player/items.h"
#include "input/pad_state.h"
#include "player/player.h"
#include "player/player_record.h"
#include "player/recall.h"
#include "script/game_vars.h"
#include "tests/frontend/front_end_fixture.h"
#include "tests/support/front_end_lumps.h"
#include "tests/support/sample_texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace frontendtest {
namespace {

// A pad's A button (the accept mask also holds start, the pause button).
constexpr uint32_t kPause = 0x1000, kAccept = 0x8, kBack = 0x2002, kDown = 0x200;

// Stands for the live hero objects: recall only tests that one is present.
alignas(Player) unsigned char heroStandIn[2][sizeof(Player)];

// Each test drives pauseMenuTask one frame at a time through frame(), which writes the pad words
// by hand after the pads are built. Real SDL input therefore never reaches the menu, and two
// players' pads can be pressed independently.
class PauseMenuTest : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        testsupport::LumpBuilder frontEnd;
        testsupport::addFrontEndMenuTextures(frontEnd);
        install->writeLump("frontend.lmp", frontEnd);
        // The sample texts are loaded so that lookupText resolves the menu and recall error keys;
        // the recall table compares infoText against them.
        loadSampleTexts();
        // freshPlay runs last, after the lumps and texts are in place, so each test starts from
        // the same play state that the per-case loop of the recall test restores.
        freshPlay();
    }
    // The play state the recall and the menu read, at rest.
    void freshPlay() {
        resetLoadSaveTask();
        resetControllerConfig();
        resetPauseMenu();
        resetGameVarsForNewGame();
        std::strcpy(currentLevelName, "crypt1");
        nextLevelName[0] = 0;
        levelFlags = 0;
        combatLockFrames = 0;
        settleFrames = 0;
        recallCountdown = 0;
        playerCount = 1;
        std::memset(playerRecords, 0, sizeof playerRecords);
        for (PlayerRecord& r : playerRecords) {
            r.hitPoints = 20;
            std::strcpy(r.recallLevelName, "crypt1");
            // Every item slot starts with type -1, the value that give's ASSERT_GE rejects, so a
            // bag holds only the items give appended.
            for (InventoryBag& b : r.bags)
                for (ItemInstance& item : b.items) item.type = -1;
        }
        // A nonzero ground timer with no hero present keeps every case on the ground; the airborne
        // case sets a hero and zeroes this timer.
        for (PlayerRecord& r : playerRecords) r.groundTimer = 5;
        // The info timer and text start empty, so the recall cases can tell "no text" (timer 0)
        // from an error message (timer 180).
        infoTimer = 0;
        infoText[0] = 0;
        mouseInUse = false;
    }
    // Chooses which input frame() reports as active; with the mouse in use, pause acts as an
    // accept button in the menu.
    bool mouseInUse = false;
    void TearDown() override {
        // The records must not keep a pointer to heroStandIn once the test ends.
        for (PlayerRecord& r : playerRecords) r.player = nullptr;
        resetPauseMenu();
        setMenuPaused(0);
        frontEndBusy = 0;
        resetLoadSaveTask();
        FrontEndTest::TearDown();
    }

    // Order matters: gameFrame builds the pads, then all pad words are zeroed so that only `pads`
    // writes input. The active-input flags are set before the task reads them, and the tick
    // counters advance after it, so the menu's own frame-based delays move on.
    void frame(const std::function<void()>& pads = {}) {
        newDrawFrame();
        gameFrame();
        for (PadState& p : padStates) p.held = p.pressed = p.repeat = 0;
        // The input in use, as the pad builder would have seen it.
        mouseKeyboardActive = mouseInUse ? 1 : 0;
        controllerActive = mouseInUse ? 0 : 1;
        if (pads) pads();
        pauseMenuTask();
        ++gameTick;
        ++frameCounter;
    }
    // With held left at 0 the held word gets the pressed bits. A separate held word lets a pause
    // press be made while the developer chord is held.
    static std::function<void()> press(int pad, uint32_t bits, uint32_t held = 0) {
        return [=] {
            padStates[pad].pressed |= bits;
            padStates[pad].repeat |= bits;
            padStates[pad].held |= held ? held : bits;
        };
    }
    // The row is found by key up to the table's null-key terminator; a missing key fails the
    // assertion and returns from choose before any press is sent.
    void choose(const char* key, int pad = 0) {
        int row = 0;
        while (pauseMenuCurrent[row].key && std::strcmp(pauseMenuCurrent[row].key, key) != 0) ++row;
        ASSERT_NE(pauseMenuCurrent[row].key, nullptr) << key;
        setListMenuSelection(pauseMenuCurrent, row);
        frame(press(pad, kAccept));
    }
    std::u16string info() const { return std::u16string(infoText); }
    std::u16string text(const char* key) const { return std::u16string(lookupText(key)); }

    // The item is appended at the bag's count in the magic bag; parseItemDescriptor must give a
    // type of 0 or more for a known name.
    static void give(int player, const char* type, int16_t count) {
        ItemInstance item{};
        parseItemDescriptor(type, &item);
        ASSERT_GE(item.type, 0) << type;
        item.count = count;
        InventoryBag& bag = playerRecords[player].bags[BagMagic];
        bag.items[bag.count++] = item;
    }
    // Returns the count of the first recall-potion entry in the magic bag, or 0 when there is
    // none, as after the last potion was spent and its entry removed.
    static int16_t potions(int player) {
        const InventoryBag& bag = playerRecords[player].bags[BagMagic];
        for (int e = 0; e < bag.count; ++e)
            if (const ItemType* t = itemTypeOf(&bag.items[e]); t && std::strcmp(t->name, "recallpotion") == 0)
                return bag.items[e].count;
        return 0;
    }
};

// Pad 1's pause makes player 1 the owner: pad 0's down and back are ignored, so the selection
// stays at 0 and the menu stays open, while pad 1's down moves it to 1.
TEST_F(PauseMenuTest, TheSecondPlayersPauseOpensTheMenuForItsPadAlone) {
    playerCount = 2;
    twoPlayerGame = 1;
    frame(press(1, kPause));
    ASSERT_TRUE(pauseMenuOpen);
    EXPECT_EQ(pauseMenuOwner, 1);
    EXPECT_EQ(menuPaused, 1);
    EXPECT_EQ(frontEndBusy, 1);
    frame(press(0, kDown));
    EXPECT_EQ(listMenuSelection(pauseMenuCurrent), 0);
    frame(press(1, kDown));
    EXPECT_EQ(listMenuSelection(pauseMenuCurrent), 1);
    frame(press(0, kBack));
    EXPECT_TRUE(pauseMenuOpen);
    frame(press(1, kBack));
    EXPECT_FALSE(pauseMenuOpen);
    EXPECT_EQ(menuPaused, 0);
    // twoPlayerGame is not reset by freshPlay or TearDown, so the test puts it back itself.
    twoPlayerGame = 0;
}

TEST_F(PauseMenuTest, PauseClosesTheTopLevelWithoutAMouseAndEscWithOne) {
    frame(press(0, kPause));
    ASSERT_TRUE(pauseMenuOpen);
    frame(press(0, kPause));
    EXPECT_FALSE(pauseMenuOpen);
    // Closing sets 15 pad-clear builds, so the pause press that closed the menu does not reach
    // play.
    EXPECT_EQ(padClearFrames, 15);
    EXPECT_EQ(frontEndBusy, 0);

    // With the mouse in use pause is one of the accept buttons: it chooses the row.
    mouseInUse = true;
    frame(press(0, kPause));
    ASSERT_TRUE(pauseMenuOpen);
    // Row 3 of the top level leads to the options, so with the mouse in use a pause press on it
    // enters kPauseOptions instead of closing the menu.
    setListMenuSelection(pauseMenuCurrent, 3);
    frame(press(0, kPause));
    EXPECT_TRUE(pauseMenuOpen);
    EXPECT_EQ(pauseMenuState, kPauseOptions);
    // Back steps out one level at a time: options to top, then top to closed.
    frame(press(0, kBack));
    EXPECT_EQ(pauseMenuState, kPauseTop);
    EXPECT_TRUE(pauseMenuOpen);
    frame(press(0, kBack));
    EXPECT_FALSE(pauseMenuOpen);
}

TEST_F(PauseMenuTest, NothingOpensWhileSomethingElsePausesOrARecallCountsDown) {
    // Another pause and a running recall countdown each block the menu from opening.
    setMenuPaused(1);
    frame(press(0, kPause));
    EXPECT_FALSE(pauseMenuOpen);
    setMenuPaused(0);
    recallCountdown = 30;
    frame(press(0, kPause));
    EXPECT_FALSE(pauseMenuOpen);
}

TEST_F(PauseMenuTest, InTheTutorialChangingHeroesAndTheControlsAreRefused) {
    std::strcpy(currentLevelName, "tutor");
    frame(press(0, kPause));
    // The extra frame lets the open menu rebuild its tables for the tutorial level.
    frame();
    MenuItem* top = pauseMenuTable(kPauseTop, false);
    EXPECT_EQ(top[4].type, kMenuDisabled);
    EXPECT_EQ(top[3].type, kMenuChoice);
    choose("menu_option");
    ASSERT_EQ(pauseMenuState, kPauseOptions);
    EXPECT_EQ(pauseMenuCurrent[3].type, kMenuDisabled);
    frame(press(0, kBack));
    EXPECT_EQ(pauseMenuState, kPauseTop);

    std::strcpy(currentLevelName, "crypt1");
    frame();
    // `top` was taken before the level changed; one frame later the same table reads as a choice
    // again, so the rows are rewritten in place each frame.
    EXPECT_EQ(top[4].type, kMenuChoice);
}

TEST_F(PauseMenuTest, TheChordOpensTheDeveloperLevelAndItsLevelList) {
    // Start pressed while the chord is held opens the developer variant of the top table.
    frame(press(0, kPause, kDeveloperMenuChord));
    ASSERT_TRUE(pauseMenuOpen);
    EXPECT_EQ(pauseMenuCurrent, pauseMenuTable(kPauseTop, true));
    choose("menu_levelwarp");
    ASSERT_EQ(pauseMenuState, kPauseLevelList);
    MenuItem* levels = pauseMenuCurrent;
    // The level list opens with the current level selected.
    EXPECT_STREQ(levels[listMenuSelection(levels)].key, "crypt1");
    EXPECT_EQ(levels[1].type, kMenuBlueChoice); // "tutor" is in no act
    EXPECT_EQ(levels[5].type, kMenuChoice);     // "sewer1", the same act as "crypt1"
    choose("sewer2");
    // Choosing a level in the list sets the next level's name.
    EXPECT_STREQ(nextLevelName, "sewer2");
}

TEST_F(PauseMenuTest, ExitToTheMenuAsksFirstAndYesEndsThePlay) {
    frame(press(0, kPause));
    choose("menu_exittomenu");
    ASSERT_TRUE(exitConfirmPending);
    for (int i = 0; i < 5; ++i) frame(); // the question's input delay
    frame(press(0, 0x40)); // left: yes
    frame(press(0, kAccept));
    // The yes answer ends play with code 1; the menu keeps frontEndBusy set until
    // clearPauseMenuFlags runs, as at the end of play.
    EXPECT_FALSE(exitConfirmPending);
    EXPECT_EQ(playEndCode, 1);
    playEndCode = 0;
    // The end of play drops the menu with its pause: the next game runs, particles too.
    ASSERT_EQ(frontEndBusy, 1);
    clearPauseMenuFlags();
    EXPECT_FALSE(pauseMenuOpen);
    EXPECT_EQ(menuPaused, 0);
    EXPECT_EQ(gamePausedFlag, 0);
    EXPECT_EQ(frontEndBusy, 0);
}

TEST_F(PauseMenuTest, EachRecallRuleGivesItsTextOrNothingInMidAir) {
    struct Case {
        const char* level;
        uint32_t flags;
        int combatLock;
        bool airborne;
        bool dead;
        const char* recallTarget;
        const char* variable;
        bool potion;
        const char* expected; // null: no text; "go": the recall starts
    };
    // The same level and flags give ErrorNoSafeTarget without a game variable and "go" with
    // TORR_GotBurneyeMission set. A town or swamp1 case with a crypt1 target starts the recall
    // with no potion at all.
    const Case cases[] = {
        {"crypt1", 0, 120, false, false, "crypt1", nullptr, true, "ErrorCannotRecall"},
        {"crypt1", 0, 0, true, false, "crypt1", nullptr, true, nullptr},
        {"crypt1", 0, 0, false, true, "crypt1", nullptr, true, "ErrorCannotRecallDead"},
        {"town", 0, 0, false, false, "None", nullptr, false, "ErrorNoRecallTarget"},
        {"crypt1", 0x1000000, 0, false, false, "crypt1", nullptr, true, "ErrorNoRecallAllowed"},
        {"crypt1", 0x100000, 0, false, false, "crypt1", nullptr, true, "ErrorNoSafeTarget"},
        {"crypt1", 0x100000, 0, false, false, "crypt1", "TORR_GotBurneyeMission", true, "go"},
        {"crypt1", 0x200000, 0, false, false, "crypt1", nullptr, true, "ErrorNoSafeTarget"},
        {"crypt1", 0, 0, false, false, "crypt1", nullptr, false, "ErrorNoRecallCharges"},
        {"crypt1", 0, 0, false, false, "crypt1", nullptr, true, "go"},
        {"town", 0x100000, 0, false, false, "crypt1", nullptr, false, "go"},
        {"swamp1", 0, 0, false, false, "crypt1", "SLEY_MetOnce", false, "go"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.level) + " " + (c.expected ? c.expected : "nothing"));
        // Each case starts from fresh play, so potions and variables from earlier cases do not
        // carry over.
        freshPlay();
        std::strcpy(currentLevelName, c.level);
        levelFlags = c.flags;
        combatLockFrames = c.combatLock;
        // Only a present hero can be in mid-air (the stand-in is never read).
        if (c.airborne) {
            // Only a non-null pointer is needed; together with a ground timer of 0 it marks the
            // hero as in mid-air.
            playerRecords[0].player = reinterpret_cast<Player*>(heroStandIn[0]);
            playerRecords[0].groundTimer = 0;
        }
        if (c.dead) playerRecords[0].hitPoints = 0;
        std::strcpy(playerRecords[0].recallLevelName, c.recallTarget);
        if (c.variable) setGameVar(c.variable, 1);
        if (c.potion) give(0, "recallpotion", 2);
        // recallToTown is called directly, without the menu.
        recallToTown();
        if (!c.expected) {
            EXPECT_EQ(infoTimer, 0);
            EXPECT_EQ(recallCountdown, 0);
        } else if (std::strcmp(c.expected, "go") == 0) {
            EXPECT_EQ(recallCountdown, 60);
            EXPECT_EQ(infoTimer, 0);
            EXPECT_EQ(inputLockFrames, 60);
        } else {
            EXPECT_EQ(info(), text(c.expected));
            EXPECT_EQ(infoTimer, 180);
            EXPECT_EQ(recallCountdown, 0);
        }
    }
}

TEST_F(PauseMenuTest, ARecallPotionOnlyInTheSecondBagIsUsedAndEachLivingHeroSpendsOne) {
    playerCount = 2;
    give(1, "recallpotion", 1);
    // Player 0 has no potion, but player 1's single potion is enough to start the recall, and its
    // entry leaves the bag.
    recallToTown();
    EXPECT_EQ(recallCountdown, 60);
    EXPECT_EQ(playerRecords[1].bags[BagMagic].count, 0); // the last one went

    // The countdown is cleared so that the next call starts from rest.
    recallCountdown = 0;
    give(0, "recallpotion", 3);
    give(1, "recallpotion", 2);
    // With 3 and 2 potions, each living hero spends one: 2 and 1 are left.
    recallToTown();
    EXPECT_EQ(potions(0), 2);
    EXPECT_EQ(potions(1), 1);

    // A dead hero keeps its potion.
    recallCountdown = 0;
    playerRecords[1].hitPoints = 0;
    // Player 1 is dead, so only player 0 spends a potion: 1 and 1 are left.
    recallToTown();
    EXPECT_EQ(potions(0), 1);
    EXPECT_EQ(potions(1), 1);
}

TEST_F(PauseMenuTest, TheRecallRowClosesTheMenuAndTheHeroesWaitForTheButtons) {
    give(0, "recallpotion", 1);
    frame(press(0, kPause));
    choose("menu_recall");
    // The recall row starts the 60-frame countdown and closes the menu, releasing the pause and
    // the busy flag.
    EXPECT_EQ(recallCountdown, 60);
    EXPECT_FALSE(pauseMenuOpen);
    EXPECT_EQ(menuPaused, 0);
    EXPECT_EQ(frontEndBusy, 0);
}

// setPadInputHooks returns the hooks it replaced, so installing empty hooks and putting the old
// ones back reads the current inputMode without changing it.
int padModeNow() {
    const PadInputHooks installed = setPadInputHooks(PadInputHooks{});
    setPadInputHooks(installed);
    return installed.inputMode();
}

// The keyboard follows the menu: the menu mode while the menu's lists show, the glyph screen's
// mode while the controller screen stands in their place, play again once the menu closes.
TEST_F(PauseMenuTest, TheKeyboardTakesTheMenuModeAndTheControllerScreenItsOwn) {
    // Before the menu opens, the hooks report play.
    EXPECT_EQ(padModeNow(), PadModePlay);
    frame(press(0, kPause));
    ASSERT_TRUE(pauseMenuOpen);
    EXPECT_EQ(padModeNow(), PadModeMenu);
    choose("menu_option");
    choose("menu_controls");
    choose("menu_player1");
    choose("menu_controller");
    ASSERT_TRUE(controllerScreenOpen);
    EXPECT_EQ(padModeNow(), PadModeScreen);
    frame(press(0, kBack)); // leaves the screen; its closing frames in play follow
    // Up to six frames are allowed for the screen's closing frames.
    for (int i = 0; i < 6 && controllerScreenOpen; ++i) frame();
    ASSERT_FALSE(controllerScreenOpen);
    EXPECT_EQ(padModeNow(), PadModeMenu);
    settleFrames = 0; // the play loop's settle after the screen's closing
    // Back is pressed until the lists return to the top level, then once more to close the menu.
    for (int i = 0; i < 6 && pauseMenuState != kPauseTop; ++i) frame(press(0, kBack));
    ASSERT_EQ(pauseMenuState, kPauseTop);
    frame(press(0, kBack));
    ASSERT_FALSE(pauseMenuOpen);
    EXPECT_EQ(padModeNow(), PadModePlay);
}

} // namespace
} // namespace frontendtest
