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
#include "frontend/hero_export.h"
#include "frontend/hero_import.h"
#include "frontend/load_save_task.h"
#include "frontend/level_states.h"
#include "frontend/save_browser.h"
#include "frontend/save_format.h"
#include "frontend/save_list.h"
#include "frontend/storage_devices.h"
#include "level/level_markers.h"
#include "play/front_end_state.h"
#include "play/pause.h"
#include "player/feats.h"
#include "player/items.h"
#include "player/new_game.h"
#include "player/pad_state.h"
#include "port/file/fault_seam.h"
#include "tests/support/files.h"
#include "tests/support/player_record_builder.h"
#include "tests/support/save_file_builder.h"
#include "tests/support/savedata_fixture.h"

#include <gtest/gtest.h>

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
    std::vector<std::u16string> texts() { return bucketTexts(6); }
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
    const PlayerRecord kit = [] {
        const PlayerRecord keep0 = playerRecords[0];
        resetPlayersForNewGame(HeroArcher, HeroFighter, 0);
        PlayerRecord k = playerRecords[1];
        playerRecords[0] = keep0;
        return k;
    }();
    for (int bag = 0; bag < kBagCount; ++bag) {
        ASSERT_EQ(playerRecords[1].bags[bag].count, kit.bags[bag].count) << bag;
        for (int i = 0; i < kit.bags[bag].count; ++i)
            EXPECT_EQ(playerRecords[1].bags[bag].items[i].type, kit.bags[bag].items[i].type);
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

} // namespace
