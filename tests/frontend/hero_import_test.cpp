// Hero import and export through the load/save task: the party changer's steps by pad words
// (the new hero's free classes, a taken class refused, the extreme warning and the stripped
// hero, removing hero 0, no change without a reload), the party applied by the level change
// (two heroes sharing hero 0's quests and recall point, placement without live heroes), every
// hostile save refused with the records untouched, and the export onto an unusable memory
// unit, onto a test unit that opens (the save written whole, the cool-down) and with a disk
// failure at each commit step (the old export unchanged).
#include "tests/frontend/hud_fixture.h"

#include "engine/text_table.h"
#include "frontend/button_maps.h"
#include "frontend/controller_config.h"
#include "frontend/front_end_flags.h"
#include "frontend/hero_export.h"
#include "frontend/hero_import.h"
#include "save/load_save_task.h"
#include "save/level_states.h"
#include "frontend/pause_menu.h"
#include "save/save_browser.h"
#include "save/save_format.h"
#include "save/save_list.h"
#include "save/storage_devices.h"
#include "level/level_markers.h"
#include "level/level_params.h"
#include "play/front_end_state.h"
#include "play/pause.h"
#include "player/feats.h"
#include "player/items.h"
#include "player/new_game.h"
#include "input/pad_state.h"
#include "player/recall.h"
#include "port/file/fault_seam.h"
#include "tests/support/files.h"
#include "tests/support/player_record_builder.h"
#include "tests/support/save_file_builder.h"
#include "tests/support/savedata_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

namespace fs = std::filesystem;

namespace {

using frontendtest::HudTest;

constexpr int64_t kMorning = 1709632800;

// A memory unit that opens (the test's stand-in for a usable unit): its saves go where the
// hard disk's do, the per-user folder of the test.
class OpeningUnit : public MemoryCard {
public:
    explicit OpeningUnit(int32_t unit) : MemoryCard(unit) {
        usable = 1;
        freeBlocks = kHardDiskFreeBlocks;
    }
    int32_t mount() override { return 0; }
};

class HeroImportTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        KOT::clearFileFault();
        savedata = std::make_unique<testsupport::SavedataFolder>(install->user());
        resetLoadSaveTask();
        initLevelStates();
        saveBrowserState = SaveBrowserState{};
        clearCurrentSaveEntry();
        partyChanger = PartyChanger{};
        mouseKeyboardActive = 0;
        memoryUnitMaker = nullptr;
        difficulty = 1;
        currentAct = 0;
        nextLevelName[0] = 0;
        std::snprintf(currentLevelName, kLevelNameBytes, "town");
        initFeatTable();
        playerCount = 2;
        resetPlayersForNewGame(HeroArcher, HeroSorceress, -1);
        playerCount = 1;
        for (int p = 0; p < 2; ++p) playerRecords[p].player = heroes[p];
    }
    void TearDown() override {
        KOT::clearFileFault();
        memoryUnitMaker = nullptr;
        saveBrowserState = SaveBrowserState{};
        freeStorageDeviceList();
        resetLoadSaveTask();
        nextLevelName[0] = 0;
        currentAct = -1;
        HudTest::TearDown();
    }

    // One frame of the task with these buttons newly pressed on the requesting pad.
    void task(uint32_t pressed = 0) {
        padStates[0].pressed = pressed;
        padStates[0].repeat = pressed;
        newDrawFrame();
        loadSaveTask();
        padStates[0].pressed = padStates[0].repeat = 0;
    }
    void startChanger() {
        startLoadSaveOperation(kLoadSaveImport, 0);
        task();
        ASSERT_EQ(loadSaveStep, kImportParty);
    }
    // A save of these heroes (class, gold) in the given game mode.
    void writeSave(const std::string& folder, std::vector<std::pair<int, int>> heroes, uint8_t mode = 1) {
        testsupport::SaveFileImage image = testsupport::sampleSaveImage("town", int(heroes.size()));
        image.gameMode = mode;
        for (size_t i = 0; i < heroes.size(); ++i)
            image.heroes[i].record = testsupport::PlayerRecordBuilder::resetAndKit(heroes[i].first)
                                         .i32(80, heroes[i].first)
                                         .i32(220, heroes[i].second)
                                         .i32(88, heroes[i].second)
                                         .bytes();
        savedata->save(folder, testsupport::buildSaveFile(image), kMorning);
    }
    // Chooses a listed save in the changer's browser (step 3) and reads it.
    void chooseSave(const std::string& folder) {
        task(4);
        ASSERT_EQ(loadSaveStep, kImportBrowse);
        for (int i = 0; i < 6 && saveBrowserState.step != kBrowseList; ++i) task();
        ASSERT_EQ(saveBrowserState.step, kBrowseList);
        const int32_t index = findListedSave(folder.c_str());
        ASSERT_GE(index, 0);
        for (int i = 0; i < index; ++i) {
            task(0x200);
            for (int k = 0; k < 10; ++k) task();
        }
        task(0x8);
        for (int i = 0; i < 3 && loadSaveStep == kImportBrowse; ++i) task();
    }
    // Hero row `row` carries exactly the bags a new hero of the class starts with.
    static void expectStartingKit(int row, int heroClass) {
        const PlayerRecord kit = [&] {
            const PlayerRecord keep[2] = {playerRecords[0], playerRecords[1]};
            resetPlayersForNewGame(row == 0 ? heroClass : HeroArcher, row == 1 ? heroClass : HeroArcher, 1 - row);
            PlayerRecord k = playerRecords[row];
            playerRecords[0] = keep[0];
            playerRecords[1] = keep[1];
            return k;
        }();
        for (int bag = 0; bag < kBagCount; ++bag) {
            ASSERT_EQ(playerRecords[row].bags[bag].count, kit.bags[bag].count) << bag;
            for (int i = 0; i < kit.bags[bag].count; ++i)
                EXPECT_EQ(playerRecords[row].bags[bag].items[i].type, kit.bags[bag].items[i].type);
        }
    }
    std::vector<std::u16string> texts() { return bucketTexts(6); }
    // The bucket's texts with the places they are written at.
    struct Placed {
        std::u16string text;
        int32_t x, y;
    };
    std::vector<Placed> placedTexts() {
        const std::vector<std::u16string> drawn = texts();
        std::vector<Placed> out;
        for (const DrawNode* n : bucketNodes(6))
            if (n->type == kNodeText16 && n->text16 && out.size() < drawn.size())
                out.push_back({drawn[out.size()], n->x, n->y});
        return out;
    }
    bool shows(const char* key) {
        const std::u16string want = lookupText(key);
        for (const auto& t : texts())
            if (t.find(want) != std::u16string::npos) return true;
        return false;
    }

    std::unique_ptr<testsupport::SavedataFolder> savedata;
};

TEST_F(HeroImportTest, HostileSavesAreRefusedWithTheRecordsUntouched) {
    writeSave("save0000", {{0, 10}, {1, 20}});
    scanSaves();
    ASSERT_EQ(saveList.count, 1);
    ASSERT_TRUE(readImportSave(saveList.entries[0].folder.path));
    EXPECT_EQ(partyChanger.saveHeroCount, 2);
    EXPECT_EQ(partyChanger.records[1].gold, 20);
    const PartyChanger before = partyChanger;

    using testsupport::SaveDamage;
    for (SaveDamage damage : {SaveDamage::HeroClass, SaveDamage::HeroCountThree, SaveDamage::HeroCountsDiffer,
                              SaveDamage::OneByteShort, SaveDamage::OneByteLong, SaveDamage::HeroRecordRefused}) {
        testsupport::SaveFileImage image = testsupport::sampleSaveImage("town", 2);
        image.damage = damage;
        savedata->save("save0001", testsupport::buildSaveFile(image), kMorning);
        EXPECT_FALSE(readImportSave("U:\\savedata\\save0001\\"))
            << int(damage);
        EXPECT_EQ(std::memcmp(&partyChanger, &before, sizeof before), 0) << int(damage);
    }
    savedata->save("save0001", std::vector<uint8_t>(100, 7), kMorning);
    EXPECT_FALSE(readImportSave("U:\\savedata\\save0001\\"));
    fs::remove(savedata->folder("save0001") / "krux.sav");
    EXPECT_FALSE(readImportSave("U:\\savedata\\save0001\\")) << "a folder without its file";
    // A path that would not fit 260 characters is refused, not cut.
    EXPECT_FALSE(readImportSave(std::string(300, 'a').c_str()));
    EXPECT_EQ(std::memcmp(&partyChanger, &before, sizeof before), 0);
}

TEST_F(HeroImportTest, AFileRemovedAfterTheScanShowsCantLoadAndBrowsesAgain) {
    loadTexts({{"MemcardCantLoad", u"Cannot load"}, {"MemcardContinue", u"Continue %c"}});
    writeSave("save0000", {{2, 10}});
    playerCount = 1;
    playerRecords[1].player = nullptr;
    startChanger();
    task(4);
    for (int i = 0; i < 6 && saveBrowserState.step != kBrowseList; ++i) task();
    fs::remove(savedata->folder("save0000") / "krux.sav");
    task(0x8);
    for (int i = 0; i < 3 && loadSaveStep == kImportBrowse; ++i) task();
    EXPECT_EQ(loadSaveStep, kImportCantLoad);
    task();
    EXPECT_TRUE(shows("MemcardCantLoad"));
    task(0x8);
    EXPECT_EQ(loadSaveStep, kImportBrowse);
    EXPECT_EQ(partyChanger.status[1], kSlotEmpty) << "nothing imported";
}

TEST_F(HeroImportTest, ANewHeroOffersTheClassesHeroZeroLacks) {
    playerCount = 1;
    playerRecords[1].player = nullptr;
    startChanger();
    EXPECT_EQ(partyChanger.status[0], kSlotPresent);
    EXPECT_EQ(partyChanger.status[1], kSlotEmpty);
    task(16);
    EXPECT_EQ(loadSaveStep, kImportParty) << "slot 0 is highlighted";
    partyChanger.highlighted = 1; // a second controller's right
    task(16);
    ASSERT_EQ(loadSaveStep, kImportNewHero);
    EXPECT_EQ(partyChanger.chosenClass, 1) << "the archer's class is taken";
    task(0x400040); // left: nothing free before
    EXPECT_EQ(partyChanger.chosenClass, 1);
    task(0x800080);
    EXPECT_EQ(partyChanger.chosenClass, 2);
    task(0x800080);
    EXPECT_EQ(partyChanger.chosenClass, 2) << "class 3 is not offered";
    task(0x8);
    task(); // the slot is empty: no warning
    EXPECT_EQ(loadSaveStep, kImportParty);
    EXPECT_EQ(partyChanger.status[1], kSlotNewHero);
    // Accept: the level reloads and the party applies.
    task(0x8);
    task();
    EXPECT_EQ(loadSaveStep, kImportWaitForLevel);
    EXPECT_STREQ(nextLevelName, "town");
    EXPECT_EQ(loadedGameFlag, 1);
    playerRecords[0].quests[0].titleKey[0] = 'Q';
    playerRecords[0].questCount = 1;
    std::snprintf(playerRecords[0].recallLevelName, 32, "crypt1");
    EXPECT_EQ(applyCharacterImport(), 1);
    EXPECT_EQ(playerCount, 2);
    EXPECT_EQ(playerRecords[1].heroClass, HeroFighter);
    EXPECT_EQ(playerRecords[1].quests[0].titleKey[0], 'Q');
    EXPECT_STREQ(playerRecords[1].recallLevelName, "crypt1");
    EXPECT_EQ(playerStart[1].heading, int16_t(heroes[0]->heading + 8000));
    // The reload done, the task idles.
    nextLevelName[0] = 0;
    task();
    EXPECT_EQ(loadSaveState, kLoadSaveIdle);
}

TEST_F(HeroImportTest, TheOtherHerosClassIsTakenAndModeOneIntoModeThreeStripsTheHero) {
    loadTexts({{"MemcardImportRaceTakenPost", u"Taken"}, {"MemcardExtremeImportWarn1", u"W1"},
               {"MemcardExtremeImportWarn4", u"W4"}});
    playerCount = 2;
    difficulty = 3;
    // The save's hero 0 is an archer (hero 0's class here), hero 1 a fighter with gold.
    writeSave("save0000", {{HeroArcher, 5}, {HeroFighter, 777}}, 1);
    startChanger();
    partyChanger.highlighted = 1; // replace the sorceress
    chooseSave("save0000");
    ASSERT_EQ(loadSaveStep, kImportChooseHero);
    EXPECT_EQ(partyChanger.choice, 1) << "the archer is taken by hero 0";
    task(0x400040);
    EXPECT_EQ(partyChanger.choice, 1) << "no move onto a taken hero";
    task();
    EXPECT_TRUE(shows("MemcardImportRaceTakenPost"));
    task(0x8);
    ASSERT_EQ(loadSaveStep, kImportExtremeWarning);
    task();
    EXPECT_TRUE(shows("MemcardExtremeImportWarn1"));
    EXPECT_TRUE(shows("MemcardExtremeImportWarn4"));
    task(0x8);
    EXPECT_EQ(loadSaveStep, kImportConfirm);
    task(0x8); // the slot is present: its warning is accepted
    ASSERT_EQ(loadSaveStep, kImportParty);
    EXPECT_EQ(partyChanger.status[1], kSlotImported);
    task(0x8);
    task();
    ASSERT_EQ(applyCharacterImport(), 1);
    EXPECT_EQ(playerRecords[1].heroClass, HeroFighter);
    EXPECT_EQ(playerRecords[1].experience, 777) << "the imported hero";
    // Stripped: the fighter's starting kit only.
    expectStartingKit(1, HeroFighter);
}

// The hero choice writes hit points whole: three wide at exactly 100, two wide otherwise.
TEST_F(HeroImportTest, TheHeroChoiceWritesHitPointsWholeAtTheirWidths) {
    loadTexts({{"MemcardHealth", u"Health"}});
    struct Case {
        float hitPoints;
        std::u16string shown;
    };
    for (const Case& c : {Case{100.0f, u":  100"}, Case{45.0f, u":  45"}, Case{44.6f, u":  45"},
                          Case{5.0f, u":   5"}, Case{150.0f, u":  150"}}) {
        SCOPED_TRACE(c.hitPoints);
        resetLoadSaveTask();
        saveBrowserState = SaveBrowserState{};
        testsupport::SaveFileImage image = testsupport::sampleSaveImage("town", 1);
        image.heroes[0].record = testsupport::PlayerRecordBuilder::resetAndKit(HeroFighter)
                                     .i32(80, HeroFighter)
                                     .f32(testsupport::PlayerRecordOffsets::hitPoints, c.hitPoints)
                                     .bytes();
        savedata->save("save0000", testsupport::buildSaveFile(image), kMorning);
        startChanger();
        chooseSave("save0000");
        ASSERT_EQ(loadSaveStep, kImportChooseHero);
        task();
        const std::vector<Placed> drawn = placedTexts();
        const auto label = std::find_if(drawn.begin(), drawn.end(), [](const Placed& p) { return p.text == u"Health"; });
        ASSERT_NE(label, drawn.end());
        const auto value = std::find_if(drawn.begin(), drawn.end(),
                                        [&](const Placed& p) { return p.y == label->y && p.x > label->x; });
        ASSERT_NE(value, drawn.end());
        EXPECT_EQ(value->text, c.shown);
    }
}

// The hero choice's panel labels (a taken hero's "Taken") sit on their own line under the
// panels, clear of the stat rows: each text owns the 16-unit line it is written on.
TEST_F(HeroImportTest, TheHeroChoiceLabelsLieBetweenThePanelsAndTheStatRows) {
    loadTexts({{"MemcardImportRaceTakenPost", u"Taken"}, {"MemcardRace", u"Class"}, {"MemcardLevel", u"Level"},
               {"MemcardHealth", u"Health"}});
    playerCount = 2;
    writeSave("save0000", {{HeroArcher, 5}, {HeroFighter, 7}});
    startChanger();
    partyChanger.highlighted = 1; // hero 0 keeps the archer: the save's archer is taken
    chooseSave("save0000");
    ASSERT_EQ(loadSaveStep, kImportChooseHero);
    task();
    constexpr int32_t kLine = 16, kPanelBottom = 131 + 108;
    std::vector<int32_t> labels, rows;
    for (const Placed& p : placedTexts()) {
        if (p.text == u"Taken" || p.text == lookupText("ImportDwarf")) labels.push_back(p.y);
        if (p.text == u"Class" || p.text == u"Level" || p.text == u"Health") rows.push_back(p.y);
    }
    ASSERT_EQ(labels.size(), 2u) << "both panels' labels";
    ASSERT_EQ(rows.size(), 3u);
    for (int32_t label : labels) {
        EXPECT_GE(label, kPanelBottom) << "the label lies under its panel";
        for (int32_t row : rows)
            EXPECT_TRUE(label + kLine <= row || row + kLine <= label)
                << "the label's line [" << label << ", " << label + kLine << ") meets the stat row at " << row;
    }
}

TEST_F(HeroImportTest, RemovingHeroZeroOfTwoMovesHeroOneIntoRowZero) {
    playerCount = 2;
    playerRecords[1].gold = 4321;
    playerRecords[0].questCount = 3;
    startChanger();
    task(1);
    ASSERT_EQ(loadSaveStep, kImportRemove);
    task(0x8);
    EXPECT_EQ(partyChanger.status[0], kSlotEmpty);
    task(0x8);
    task();
    ASSERT_EQ(loadSaveStep, kImportWaitForLevel);
    ASSERT_EQ(applyCharacterImport(), 1);
    EXPECT_EQ(playerCount, 1);
    EXPECT_EQ(playerRecords[0].gold, 4321);
    EXPECT_EQ(playerRecords[0].heroClass, HeroSorceress);
    EXPECT_EQ(playerRecords[0].questCount, 3) << "hero 0's quests stay";
}

TEST_F(HeroImportTest, NoChangeNoReloadAndWithoutLiveHeroesTheStartMarkerPlacesThem) {
    startChanger();
    task(0x8);
    task();
    EXPECT_EQ(loadSaveState, kLoadSaveIdle);
    EXPECT_EQ(nextLevelName[0], 0);
    EXPECT_EQ(applyCharacterImport(), 0) << "idle: the level change is left alone";

    // Fault: neither hero has a live object when the party applies.
    startChanger();
    partyChanger.changed = 1;
    task(0x8);
    task();
    for (PlayerRecord& r : playerRecords) r.player = nullptr;
    playerStart[0] = PlayerStart{Vec3{1, 2, 3}, 5};
    ASSERT_EQ(applyCharacterImport(), 1);
    EXPECT_EQ(loadedGameFlag, 0) << "the level's start marker places them";
    EXPECT_EQ(playerStart[0].position.x, 1.0f);
}

TEST_F(HeroImportTest, AfterTheReloadOfALevelWithALongNameTheTaskIdles) {
    // A level of a modded installation may have a name longer than the game's own.
    std::snprintf(currentLevelName, kLevelNameBytes, "%s", "a_modded_level_of_31_characters");
    startChanger();
    partyChanger.changed = 1;
    task(0x8);
    task();
    ASSERT_EQ(loadSaveStep, kImportWaitForLevel);
    EXPECT_STREQ(nextLevelName, currentLevelName);
    nextLevelName[0] = 0; // the level change loaded it again
    task();
    EXPECT_EQ(loadSaveState, kLoadSaveIdle) << "saving would stay refused";
}

TEST_F(HeroImportTest, ExportWithOneControllerListsOneUnusableUnitAndBackEndsIt) {
    loadTexts({{"XUnusable", u"Unusable"}});
    const int32_t pausesBefore = menuPauseStack.count;
    ASSERT_TRUE(requestHeroExport(0));
    EXPECT_EQ(menuPauseStack.count, pausesBefore + 1);
    EXPECT_FALSE(requestHeroExport(0)) << "busy";
    task();
    ASSERT_EQ(saveBrowserState.step, kBrowseDeviceChoice);
    ASSERT_EQ(storageDeviceCount, 1);
    EXPECT_EQ(std::u16string(storageDevices[0]->displayName), u"Unusable");
    EXPECT_EQ(storageDevices[0]->usable, 0);
    task(0x8);
    EXPECT_EQ(saveBrowserState.step, kBrowseDeviceChoice) << "cannot be chosen";
    task(0x2);
    task();
    EXPECT_EQ(loadSaveState, kLoadSaveIdle);
    EXPECT_EQ(menuPauseStack.count, pausesBefore);
}

TEST_F(HeroImportTest, ExportOntoAUnitThatOpensWritesAWholeSaveAndCoolsDown) {
    loadTexts({{"MemcardExportComplete", u"Done"}});
    memoryUnitMaker = [](int32_t unit) -> StorageDevice* { return new OpeningUnit(unit); };
    playerRecords[0].gold = 999;
    ASSERT_TRUE(requestHeroExport(0));
    task();
    task(0x8); // the unit
    for (int i = 0; i < 6 && saveBrowserState.step != kBrowseList; ++i) task();
    ASSERT_EQ(saveBrowserState.step, kBrowseList);
    task(0x8); // the new export row
    for (int i = 0; i < 4 && !browserDone; ++i) task();
    ASSERT_EQ(browserDone, 1);
    int frames = 0;
    while (loadSaveStep != kExportDone && frames < 100) {
        task();
        ++frames;
    }
    EXPECT_GE(frames, 55) << "the browser's 60-frame countdown";
    const std::vector<uint8_t> file = testsupport::readFileBytes(savedata->folder("save0000") / "krux.sav");
    ASSERT_EQ(file.size(), 237516u);
    EXPECT_TRUE(checkSaveImage(file.data(), file.size(), SaveCheckScope::Whole).ok());
    task();
    EXPECT_TRUE(shows("MemcardExportComplete"));
    task(0x8);
    EXPECT_EQ(loadSaveState, kLoadSaveIdle);
    EXPECT_EQ(exportCooldown, kExportCooldownFrames);
    EXPECT_FALSE(requestHeroExport(0)) << "cooling down";
}

TEST_F(HeroImportTest, ADiskFailureAtEachCommitStepShowsTheErrorAndKeepsTheOldExport) {
    loadTexts({{"MemcardError", u"Export error"}});
    memoryUnitMaker = [](int32_t unit) -> StorageDevice* { return new OpeningUnit(unit); };
    savedata->validSave("save0000", kMorning);
    const std::vector<uint8_t> old = testsupport::readFileBytes(savedata->folder("save0000") / "krux.sav");
    for (KOT::FileOp op : {KOT::FileOp::Create, KOT::FileOp::Write, KOT::FileOp::Sync, KOT::FileOp::Rename}) {
        SCOPED_TRACE(int(op));
        resetLoadSaveTask();
        buildStorageDeviceListFor(kListMemoryUnits, 1);
        selectedDevice = storageDevices[0];
        scanSaves();
        ASSERT_TRUE(requestHeroExport(0));
        browserDone = 1;
        saveBrowserState.selectedSlot = 0; // overwrite the old export
        loadSaveStep = kExportPrepare;
        KOT::setFileFault(op, 1, KOT::FaultAction::Fail);
        for (int i = 0; i < 4 && loadSaveStep != kExportError; ++i) task();
        KOT::clearFileFault();
        EXPECT_EQ(loadSaveStep, kExportError);
        task();
        EXPECT_TRUE(shows("MemcardError"));
        EXPECT_EQ(testsupport::readFileBytes(savedata->folder("save0000") / "krux.sav"), old);
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(savedata->root())) names.insert(e.path().filename().string());
        EXPECT_EQ(names, (std::set<std::string>{"save0000"}));
        task(0x8);
        EXPECT_EQ(browserDone, 0);
        endLoadSaveOperation(false);
    }
}

// One play of the party changer and what it leaves.
struct ChangerCase {
    const char* name;                      // the test's name
    int heroes;                            // in the game before
    int mode;                              // the game's mode
    std::vector<std::pair<int, int>> save; // the save's heroes (class, gold); none: no save
    const char* script;                    // after kOpenTheChanger
    int reloads;
    int playerCount;      // after
    int classes[2];       // of the rows in play after
    int gold[2];          // -1: not looked at
    bool strippedFighter; // row 1 holds the fighter's starting kit only
};

// The party changer played as a player would: an input script of two virtual controllers
// through the port's events and the pad build, the pause menu's "menu_changeplayers" row, the
// changer's screens, and the level change that applies the party.
class HeroImportScriptTest : public HeroImportTest, public ::testing::WithParamInterface<ChangerCase> {
protected:
    void SetUp() override {
        HeroImportTest::SetUp();
        // The pause menu at rest: it opens, and its "menu_changeplayers" row is offered (no
        // fight's save lock, no no-save zone, no recall counting down, no controller screen).
        resetControllerConfig();
        resetPauseMenu();
        combatLockFrames = 0;
        levelFlags = 0;
        recallCountdown = 0;
        // Each text is its key, so a key on screen is found by name.
        std::vector<std::pair<std::string, std::u16string>> keys;
        for (const char* key : {"menu_changeplayers", "MemcardImportRaceTakenPost", "MemcardNewRaceTakenPost",
                                "MemcardExtremeImportWarn1", "MemcardExtremeImportWarn2", "MemcardExtremeImportWarn3",
                                "MemcardExtremeImportWarn4", "XMemcardImportWarn1", "XMemcardDeleteWarn1",
                                "ImportHuman", "ImportElf", "ImportDwarf", "MemcardImportP1"})
            keys.emplace_back(key, frontendtest::u16(key));
        loadTexts(keys);
        // Hero 0's quests and recall point differ from hero 1's.
        std::snprintf(playerRecords[0].quests[0].titleKey, 32, "questOfHeroZero");
        playerRecords[0].questCount = 1;
        std::snprintf(playerRecords[0].recallLevelName, 32, "crypt1");
        playerRecords[0].recallPosition = Vec3{11, 22, 33};
        playerRecords[1].questCount = 0;
        std::snprintf(playerRecords[1].recallLevelName, 32, "None");
        playerRecords[1].gold = 4321;
    }
    void TearDown() override {
        resetPauseMenu();
        setMenuPaused(0);
        frontEndBusy = 0;
        twoPlayerGame = 0;
        HeroImportTest::TearDown();
    }

    // What the play loop's level change does for the party: the level named again is loaded
    // and the heroes stand in it.
    void levelChange() {
        ++reloads;
        if (applyCharacterImport()) clearPauseMenuFlags();
        std::snprintf(currentLevelName, kLevelNameBytes, "%s", nextLevelName);
        nextLevelName[0] = 0;
        for (int i = 0; i < 2; ++i) playerRecords[i].player = i < playerCount ? heroes[i] : nullptr;
        twoPlayerGame = playerCount == 2;
    }

    // Plays the script frame by frame in the play loop's order: a pending level change, the
    // events and the pad build, the load/save task, the pause menu. "say shows <key>" and
    // "say lacks <key>" lines check the texts drawn in their frame.
    void play(const std::string& text) {
        std::string error;
        auto script = testsupport::InputScript::parse(text, &error);
        ASSERT_TRUE(script.has_value()) << error;
        testsupport::InputScriptPlayer input(*script);
        for (int32_t frame = 0; frame <= script->lastFrame(); ++frame) {
            if (nextLevelName[0]) levelChange();
            input.pushEvents(frame);
            newDrawFrame();
            gameFrame();
            loadSaveTask();
            pauseMenuTask();
            for (const std::string& say : input.says(0, frame)) {
                const std::string key = say.substr(say.find(' ') + 1);
                if (say.rfind("shows ", 0) == 0) {
                    EXPECT_TRUE(shows(key.c_str())) << key << " at frame " << frame;
                }
                if (say.rfind("lacks ", 0) == 0) {
                    EXPECT_FALSE(shows(key.c_str())) << key << " at frame " << frame;
                }
            }
        }
    }

    int reloads = 0;
};

// Both controllers connected; the first pad's start opens the pause menu, four rows down is
// "menu_changeplayers" and A chooses it: the changer's party screen.
constexpr const char* kOpenTheChanger = R"(
0 pad 1 button x up
2 pad 0 button start down
3 pad 0 button start up
6 pad 0 button dpdown down
7 pad 0 button dpdown up
10 pad 0 button dpdown down
11 pad 0 button dpdown up
14 pad 0 button dpdown down
15 pad 0 button dpdown up
18 pad 0 button dpdown down
19 pad 0 button dpdown up
20 pad 0 button a down
21 pad 0 button a up
24 say shows MemcardImportP1
)";

// Right shoulder is button 16, X button 1, Y button 4.
const ChangerCase kChangerCases[] = {
    {"ANewHeroOfAClassHeroZeroLacks", 1, 1, {},
     R"(30 pad 0 button dpright down
        31 pad 0 button dpright up
        34 pad 0 button rightshoulder down
        35 pad 0 button rightshoulder up
        36 say shows MemcardNewRaceTakenPost
        36 say lacks ImportHuman
        36 say shows ImportElf
        36 say shows ImportDwarf
        38 pad 0 button dpright down
        39 pad 0 button dpright up
        42 pad 0 button dpright down
        43 pad 0 button dpright up
        46 pad 0 button a down
        47 pad 0 button a up
        48 say shows ImportDwarf
        50 pad 0 button a down
        51 pad 0 button a up)",
     1, 2, {HeroArcher, HeroFighter}, {-1, -1}, false},
    {"TheOtherHerosClassIsTakenAndModeOneIntoModeThreeIsStripped", 2, 3, {{HeroArcher, 5}, {HeroFighter, 777}},
     R"(30 pad 0 button dpright down
        31 pad 0 button dpright up
        34 pad 0 button y down
        35 pad 0 button y up
        50 pad 0 button a down
        51 pad 0 button a up
        54 say shows MemcardImportRaceTakenPost
        56 pad 0 button dpleft down
        57 pad 0 button dpleft up
        60 pad 0 button a down
        61 pad 0 button a up
        62 say shows MemcardExtremeImportWarn1
        62 say shows MemcardExtremeImportWarn2
        62 say shows MemcardExtremeImportWarn3
        62 say shows MemcardExtremeImportWarn4
        64 pad 0 button a down
        65 pad 0 button a up
        66 say shows XMemcardImportWarn1
        68 pad 0 button a down
        69 pad 0 button a up
        72 pad 0 button a down
        73 pad 0 button a up)",
     1, 2, {HeroArcher, HeroFighter}, {-1, -1}, true},
    {"RemovingHeroZeroOfTwoMovesHeroOneIntoRowZero", 2, 1, {},
     R"(30 pad 0 button x down
        31 pad 0 button x up
        32 say shows XMemcardDeleteWarn1
        34 pad 0 button a down
        35 pad 0 button a up
        38 pad 0 button a down
        39 pad 0 button a up)",
     1, 1, {HeroSorceress, -1}, {4321, -1}, false},
    {"ANewHeroLookedAtAndBackedOutOfIsNoChange", 1, 1, {},
     R"(30 pad 0 button dpright down
        31 pad 0 button dpright up
        34 pad 0 button rightshoulder down
        35 pad 0 button rightshoulder up
        36 say shows MemcardNewRaceTakenPost
        38 pad 0 button b down
        39 pad 0 button b up
        42 pad 0 button a down
        43 pad 0 button a up)",
     0, 1, {HeroArcher, -1}, {-1, -1}, false},
};

TEST_P(HeroImportScriptTest, ThePartyChangerPlayedFromThePauseMenuWithTwoControllers) {
    const ChangerCase& c = GetParam();
    playerCount = c.heroes;
    twoPlayerGame = c.heroes == 2;
    if (c.heroes == 1) playerRecords[1].player = nullptr;
    difficulty = c.mode;
    if (!c.save.empty()) writeSave("save0000", c.save, 1);
    play(std::string(kOpenTheChanger) + c.script + "\n90 say end\n");

    EXPECT_EQ(reloads, c.reloads);
    EXPECT_EQ(loadSaveState, kLoadSaveIdle) << "the task idles";
    EXPECT_EQ(nextLevelName[0], 0);
    EXPECT_STREQ(currentLevelName, "town");
    // Reloaded, the level plays on unpaused; unchanged, the pause menu is still up.
    EXPECT_EQ(pauseMenuOpen != 0, c.reloads == 0);
    EXPECT_EQ(menuPaused != 0, c.reloads == 0);
    ASSERT_EQ(playerCount, c.playerCount);
    for (int row = 0; row < playerCount; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(playerRecords[row].heroClass, c.classes[row]);
        if (c.gold[row] >= 0) {
            EXPECT_EQ(playerRecords[row].gold, c.gold[row]);
        }
        if (c.reloads == 0) continue;
        // Every hero shares hero 0's quests and recall point.
        EXPECT_EQ(playerRecords[row].questCount, 1);
        EXPECT_STREQ(playerRecords[row].quests[0].titleKey, "questOfHeroZero");
        EXPECT_STREQ(playerRecords[row].recallLevelName, "crypt1");
        EXPECT_EQ(playerRecords[row].recallPosition.y, 22.0f);
    }
    if (c.strippedFighter) {
        EXPECT_EQ(playerRecords[1].experience, 777) << "the imported hero";
        expectStartingKit(1, HeroFighter);
    }
}

INSTANTIATE_TEST_SUITE_P(Plays, HeroImportScriptTest, ::testing::ValuesIn(kChangerCases),
                         [](const ::testing::TestParamInfo<ChangerCase>& info) { return std::string(info.param.name); });

} // namespace
