// The death menu and the continue in insane mode over real save folders: the gauntlet
// restart, the keys that act while the mouse is usable, a cancelled browser, the continue's
// level and heroes, and saves changed after the list was scanned.
#include "engine/text_table.h"
#include "frontend/death_menu.h"
#include "frontend/front_end_flags.h"
#include "play/front_end_state.h"
#include "save/level_states.h"
#include "save/load_save_task.h"
#include "frontend/main_menu.h"
#include "save/save_browser.h"
#include "save/save_format.h"
#include "save/save_list.h"
#include "save/storage_devices.h"
#include "save/storage_message.h"
#include "play/pause.h"
#include "play/play_state.h"
#include "player/new_game.h"
#include "input/pad_state.h"
#include "player/player_record.h"
#include "tests/frontend/front_end_fixture.h"
#include "tests/support/files.h"
#include "tests/support/front_end_lumps.h"
#include "tests/support/sample_texts.h"
#include "tests/support/save_file_builder.h"
#include "tests/support/savedata_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace frontendtest {
namespace {

// kMorning is the timestamp given to every save folder written in these tests.
constexpr uint32_t kAccept = 0x8, kBack = 0x2002;
constexpr int64_t kMorning = 1709632800;

class DeathMenuTest : public FrontEndTest {
protected:
    // The starting values are two heroes, difficulty 2, level "crypt1" and one hard-disk device
    // selected; the continue tests check that these change.
    void SetUp() override {
        FrontEndTest::SetUp();
        testsupport::LumpBuilder frontEnd;
        testsupport::addFrontEndMenuTextures(frontEnd);
        install->writeLump("frontend.lmp", frontEnd);
        loadSampleTexts();
        savedata = std::make_unique<testsupport::SavedataFolder>(install->user());
        resetLoadSaveTask();
        initLevelStates();
        clearCurrentSaveEntry();
        buildStorageDeviceListFor(kListHardDisk, 1);
        selectedDevice = storageDevices[0];
        std::strcpy(currentLevelName, "crypt1");
        nextLevelName[0] = 0;
        playEndCode = 0;
        playerCount = 2;
        difficulty = 2;
        for (PlayerRecord& r : playerRecords) r = PlayerRecord{};
        mouseInUse = false;
    }
    void TearDown() override {
        freeStorageDeviceList();
        resetLoadSaveTask();
        setMenuPaused(0);
        currentLevelName[0] = nextLevelName[0] = 0;
        frontEndActive = 0;
        FrontEndTest::TearDown();
    }

    // One frame of the task; `pads` writes pad words after the build.
    void frame(const std::function<void()>& pads = {}) {
        // Pads are zeroed after gameFrame and the mouse or controller flags set from mouseInUse
        // before `pads`, so the task sees exactly the test's input mode and presses; frameCounter
        // advances after the task.
        newDrawFrame();
        gameFrame();
        for (PadState& p : padStates) p.held = p.pressed = p.repeat = 0;
        mouseKeyboardActive = mouseInUse ? 1 : 0;
        controllerActive = mouseInUse ? 0 : 1;
        if (pads) pads();
        loadSaveTask();
        ++frameCounter;
    }
    static std::function<void()> press(int pad, uint32_t bits) {
        return [=] {
            padStates[pad].pressed |= bits;
            padStates[pad].repeat |= bits;
            padStates[pad].held |= bits;
        };
    }
    // The continue as the main menu starts it, its information confirmed and the save chosen.
    void startContinueWith(const char* folder) {
        pushMenuPause();
        requestingPlayer = 0;
        loadSaveState = kLoadSaveContinue;
        loadSaveStep = 0;
        continueInfoConfirmed = 1;
        scanSaves();
        const int32_t slot = findListedSave(folder);
        ASSERT_GE(slot, 0) << folder;
        saveBrowserState.selectedSlot = slot;
        backUpCurrentSave();
        currentSaveEntry = saveList.entries[slot];
        browserDone = 1;
    }
    static void setRecordInt(testsupport::SaveHeroImage& hero, size_t at, int32_t value) {
        // Little-endian with the low byte first: a value of 3 is written as 03 00 00 00 at `at`.
        for (int k = 0; k < 4; ++k) hero.record[at + k] = uint8_t(uint32_t(value) >> (8 * k));
    }

    std::unique_ptr<testsupport::SavedataFolder> savedata;
    bool mouseInUse = false;
};

TEST_F(DeathMenuTest, InTheGauntletAcceptStartsItAgainWithOneMorvan) {
    std::strcpy(currentLevelName, "gauntlet");
    startLoadSaveOperation(kLoadSaveDeathMenu, 0);
    frame();
    EXPECT_EQ(loadSaveStep, kDeathMenuChoice);
    // Pad 1 accepts although the operation was started for player 0.
    frame(press(1, kAccept)); // either hero's pad
    EXPECT_EQ(loadSaveStep, kDeathMenuGauntlet);
    frame();
    EXPECT_EQ(loadSaveState, kLoadSaveIdle);
    // The restart replaces SetUp's two heroes and difficulty 2 with one class-3 hero at difficulty
    // 1.
    EXPECT_EQ(playerCount, 1);
    EXPECT_EQ(playerRecords[0].heroClass, 3);
    EXPECT_GT(playerRecords[0].hitPoints, 0.0f);
    EXPECT_EQ(difficulty, 1);
    EXPECT_STREQ(nextLevelName, "gauntlet");
    EXPECT_EQ(menuPaused, 0);
}

TEST_F(DeathMenuTest, BackLeavesForTheMainMenu) {
    startLoadSaveOperation(kLoadSaveDeathMenu, 0);
    frame(press(1, kBack));
    EXPECT_EQ(playEndCode, 1);
    EXPECT_EQ(loadSaveState, kLoadSaveIdle);
}

TEST_F(DeathMenuTest, WithTheMouseUsableOnlyEnterAndEscAct) {
    playerCount = 1;
    mouseInUse = true;
    startLoadSaveOperation(kLoadSaveDeathMenu, 0);
    // With the mouse usable, pad accept and back do nothing; only Return and Escape act.
    frame(press(0, kAccept | kBack));
    EXPECT_EQ(loadSaveStep, kDeathMenuChoice);
    EXPECT_EQ(playEndCode, 0);
    key(SDL_SCANCODE_RETURN, true);
    frame();
    EXPECT_EQ(loadSaveStep, kDeathMenuBrowse);
    // Each key is released after its check so the next check sees a new press.
    key(SDL_SCANCODE_RETURN, false);

    // Set directly to return to the choice without going through the browser.
    loadSaveStep = kDeathMenuChoice;
    frame();
    key(SDL_SCANCODE_ESCAPE, true);
    frame();
    EXPECT_EQ(playEndCode, 1);
    key(SDL_SCANCODE_ESCAPE, false);
}

TEST_F(DeathMenuTest, ACancelledBrowserReturnsToTheDeathMenu) {
    savedata->validSave("save0001", kMorning, "crypt1");
    startLoadSaveOperation(kLoadSaveDeathMenu, 0);
    frame(press(0, kAccept));
    ASSERT_EQ(loadSaveStep, kDeathMenuBrowse);
    // Back is pressed on every other frame, so each press reaches the browser as a new press.
    for (int i = 0; i < 60 && loadSaveStep == kDeathMenuBrowse; ++i) frame(i % 2 ? press(0, kBack) : nullptr);
    EXPECT_EQ(loadSaveStep, kDeathMenuChoice);
    EXPECT_EQ(loadSaveState, kLoadSaveDeathMenu);
    EXPECT_EQ(playEndCode, 0);
}

TEST_F(DeathMenuTest, AContinueStartsTheTavernWithMorvanElseCuttownWithFreshKitsAndQuests) {
    // The second hero's class picks the level: class 3 gives "tavern" and class 1 gives "cuttown".
    for (int secondClass : {3, 1}) {
        SCOPED_TRACE(secondClass);
        testsupport::SaveFileImage image = testsupport::sampleSaveImage("crypt2", 2);
        setRecordInt(image.heroes[1], testsupport::SaveFileOffsets::recordClass, secondClass);
        const std::string folder = secondClass == 3 ? "save0003" : "save0004";
        savedata->save(folder, testsupport::buildSaveFile(image), kMorning);
        resetLoadSaveTask();
        playerCount = 1;
        startContinueWith(folder.c_str());
        for (int i = 0; i < 10 && loadSaveStep != kContinueWaitForLevel && loadSaveState == kLoadSaveContinue; ++i)
            frame();
        ASSERT_EQ(loadSaveStep, kContinueWaitForLevel);
        EXPECT_EQ(loadSaveState, kLoadSaveContinue);
        // The continue sets difficulty 3 and two players, overriding SetUp's 2 and this loop's 1.
        EXPECT_EQ(difficulty, 3);
        EXPECT_EQ(playerCount, 2);
        EXPECT_STREQ(nextLevelName, secondClass == 3 ? "tavern" : "cuttown");
        EXPECT_EQ(menuPaused, 0);
        EXPECT_EQ(characterImportRecords[1].heroClass, secondClass);

        // The level change: the saved heroes with hero 0's fresh quest list and new kits.
        playerRecords[0].questCount = 1;
        std::strcpy(playerRecords[0].quests[0].titleKey, "q_fresh");
        playerRecords[1].questCount = 0;
        characterImportRecords[0].level = 7;
        characterImportRecords[1].level = 9;
        characterImportRecords[1].experience = 12345;
        finishContinue();
        EXPECT_EQ(loadSaveState, kLoadSaveIdle);
        EXPECT_EQ(playerRecords[0].level, 7);
        EXPECT_EQ(playerRecords[1].level, 9);
        EXPECT_EQ(playerRecords[1].experience, 12345);
        EXPECT_EQ(playerRecords[1].heroClass, secondClass);
        for (int h = 0; h < 2; ++h) {
            EXPECT_EQ(playerRecords[h].questCount, 1);
            EXPECT_STREQ(playerRecords[h].quests[0].titleKey, "q_fresh");
            // finishContinue gives both heroes hero 0's quest list and leaves each without a
            // player.
            EXPECT_EQ(playerRecords[h].player, nullptr);
        }
        // The bags hold exactly a new game's kit of each class.
        PlayerRecord continued[2] = {playerRecords[0], playerRecords[1]};
        // The continued heroes are kept in `continued` while playerRecords is rebuilt as a new
        // game with the same classes; each bag's count and item types must match.
        resetPlayersForNewGame(continued[0].heroClass, continued[1].heroClass, -1);
        for (int h = 0; h < 2; ++h)
            for (int b = 0; b < kBagCount; ++b) {
                ASSERT_EQ(continued[h].bags[b].count, playerRecords[h].bags[b].count) << h << " " << b;
                for (int e = 0; e < continued[h].bags[b].count; ++e)
                    EXPECT_EQ(continued[h].bags[b].items[e].type, playerRecords[h].bags[b].items[e].type);
            }
    }
}

// Each change is written over krux.sav after startContinueWith has scanned, so the scan saw a
// valid save and only the later read sees the change.
TEST_F(DeathMenuTest, ASaveChangedAfterTheScanCannotBeContinued) {
    const struct {
        const char* name;
        std::function<std::vector<uint8_t>()> bytes;
    } changes[] = {
        {"checksum",
         [] {
             testsupport::SaveFileImage image = testsupport::sampleSaveImage("crypt2", 1);
             image.damage = testsupport::SaveDamage::HeaderChecksum;
             return testsupport::buildSaveFile(image);
         }},
        {"three heroes",
         [] {
             testsupport::SaveFileImage image = testsupport::sampleSaveImage("crypt2", 1);
             image.damage = testsupport::SaveDamage::HeroCountThree;
             return testsupport::buildSaveFile(image);
         }},
        {"100 bytes",
         [] {
             std::vector<uint8_t> file = testsupport::buildSaveFile(testsupport::sampleSaveImage("crypt2", 1));
             file.resize(100);
             return file;
         }},
    };
    frontEndActive = 1;
    // An empty level name with frontEndActive set runs the continue from the front end.
    currentLevelName[0] = 0; // in the front end
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        savedata->validSave("save0007", kMorning, "crypt2");
        resetLoadSaveTask();
        setMenuPaused(1);
        playEndCode = 0;
        startContinueWith("save0007");
        testsupport::writeFile(savedata->folder("save0007") / "krux.sav", change.bytes());
        for (int i = 0; i < 5 && loadSaveStep != kContinueError; ++i) frame();
        ASSERT_EQ(loadSaveStep, kContinueError);
        frame();
        bool shown = false;
        // Either bucket 6 or bucket 7 may hold the message.
        for (const std::u16string& t : bucketTexts(7)) shown = shown || t == u16(testsupport::sampleText("MemcardCantLoad", ""));
        for (const std::u16string& t : bucketTexts(6)) shown = shown || t == u16(testsupport::sampleText("MemcardCantLoad", ""));
        EXPECT_TRUE(shown);
        frame(press(0, kAccept));
        // Accepting the error goes to the main menu: the task is idle, level states are not kept,
        // the menu stays paused and no next level is set.
        EXPECT_EQ(loadSaveState, kLoadSaveIdle);
        EXPECT_EQ(playEndCode, 1);
        EXPECT_EQ(keepLevelStates, 0);
        EXPECT_EQ(menuPaused, 1);
        EXPECT_STREQ(nextLevelName, "");
    }
}

} // namespace
} // namespace frontendtest
