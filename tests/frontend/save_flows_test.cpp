// The save and load operations over real folders, from the browser's choice on: the commit
// of a new save, overwrites, a fault at each step of the commit, the minimum length of a
// save, and loads that are refused without changing the game.
#include "engine/block_heap.h"
#include "play/pause.h"
#include "play/front_end_state.h"
#include "save/level_states.h"
#include "save/load_save_task.h"
#include "save/save_browser.h"
#include "save/save_flows.h"
#include "save/save_list.h"
#include "save/storage_devices.h"
#include "frontend/button_maps.h"
#include "level/level_markers.h"
#include "play/play_state.h"
#include "input/pad_state.h"
#include "player/player_record.h"
#include "port/file/fault_seam.h"
#include "render/frame.h"
#include "script/game_vars.h"
#include "tests/savedisk/save_disk_fixture.h"
#include "tests/support/files.h"
#include "tests/support/save_file_builder.h"
#include "tests/support/savedata_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

constexpr int64_t kMorning = 1709632800;

// Each test gets a block heap over its own 1 MiB arena, a single hard-disk device as the save
// target, a clock only the test moves, and cleared pads, players and game variables; `savedata` is
// the save root under the install's user folder.
class SaveFlowsTest : public SaveDiskTest {
  protected:
    void SetUp() override {
        SaveDiskTest::SetUp();
        arena.resize(1 << 20);
        // The heap lives in `arena`, so TearDown resets `blockHeap` before the vector is freed
        // with the fixture.
        initBlockHeap(arena.data(), int32_t(arena.size()));
        buildStorageDeviceListFor(kListHardDisk, 1);
        // Every save and load in these tests goes to this first and only device.
        selectedDevice = storageDevices[0];
        // The clock stands still unless a test moves it.
        saveTickSource = [] { return fakeNow; };
        // The tests count 999 and then 1 more tick to cross the one-second confirmation, so 1000
        // ticks make a second here.
        fakeNow = 5000;
        menuPaused = 0;
        menuBackMask = 0x2002;
        playEndCode = 0;
        nextLevelName[0] = 0;
        // Cleared so that no press left from an earlier test answers a waiting step.
        for (PadState& p : padStates)
            p.pressed = 0;
        resetGameVarsForNewGame();
        for (PlayerRecord& r : playerRecords)
            r = PlayerRecord{};
    }
    void TearDown() override {
        // Without this the heap would keep pointing into the arena that the fixture frees next.
        blockHeap = BlockHeap{};
        nextLevelName[0] = 0;
        menuPaused = 0;
        SaveDiskTest::TearDown();
    }

    // Plays the browser's side of a load: it lists the saves again, picks `folder`, marks the
    // browser done, and backs up the current save before replacing it, so a refused load can
    // restore the entry that ARefusedLoadChangesNothing checks. An ASSERT here returns only from
    // this helper, not from the test.
    void startLoad(const char* folder) {
        requestLoad(0);
        scanSaves();
        const int32_t slot = findListedSave(folder);
        ASSERT_GE(slot, 0);
        saveBrowserState.selectedSlot = slot;
        browserDone = 1;
        backUpCurrentSave();
        currentSaveEntry = saveList.entries[slot];
        // Step 0 makes the next `loadSaveTask` call begin the load from its start.
        loadSaveStep = 0;
    }
    // Runs the task until the state leaves `state` or the step reaches `step`.
    void runUntilStep(int32_t state, int32_t step, int frames = 50) {
        // The frame cap keeps a task stuck in one step from hanging the test; a `step` of -1 is
        // never reached, so the loop runs until the state changes or 50 frames pass.
        for (int i = 0; i < frames && loadSaveState == state && loadSaveStep != step; ++i)
            loadSaveTask();
    }
    // This is the press that the error and confirmation waits in these tests accept.
    void accept(int pad = 0) { padStates[pad].pressed = 0x8; }

    // A set, so the checks do not depend on the order of the directory.
    std::set<std::string> folders() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(savedata.root()))
            names.insert(e.path().filename().string());
        return names;
    }
    std::vector<uint8_t> fileOf(const std::string& folder) const {
        return testsupport::readFileBytes(savedata.folder(folder) / "krux.sav");
    }

    std::vector<uint8_t> arena;
    testsupport::SavedataFolder savedata{install.user()};
};

TEST_F(SaveFlowsTest, ANewSaveTakesTheFreeNumberAndConfirmsAfterASecond) {
    // The numbers 0000, 0001, 0003 and 0009 are taken, so 0002 is the lowest free number and the
    // new save must take it, not 0004 or 0010.
    savedata.validSave("save0000", kMorning);
    savedata.validSave("save0001", kMorning);
    savedata.validSave("save0003", kMorning);
    // Another save claims a later time than the new one will have.
    savedata.validSave("save0009", kMorning + 100000000);
    startSave(4);
    // Step 4 is where a written save waits for its confirmation, as the rest of this test shows.
    runUntilStep(kLoadSaveSave, 4);
    ASSERT_EQ(loadSaveStep, 4);
    EXPECT_EQ(folders(),
              (std::set<std::string>{"save0000", "save0001", "save0002", "save0003", "save0009"}));
    const std::vector<uint8_t> file = fileOf("save0002");
    // The file must be exactly the full save length, not a header or a partial write.
    ASSERT_EQ(file.size(), size_t(kSaveFileBytes));
    EXPECT_TRUE(checkSaveImage(file.data(), file.size(), SaveCheckScope::Whole).ok());
    char name[WINEMU::kContainerNameSize];
    // After the commit the current save entry names the new folder.
    saveFolderName(currentSaveEntry, name);
    EXPECT_STREQ(name, "save0002");
    // No confirmation before a second has passed, whatever the number of frames.
    for (int i = 0; i < 100; ++i)
        loadSaveTask();
    EXPECT_EQ(loadSaveStep, 4);
    EXPECT_EQ(lastSaveSucceeded, 0);
    // 999 ticks is one short of the second, so the step must stay at 4.
    fakeNow += 999;
    loadSaveTask();
    EXPECT_EQ(loadSaveStep, 4);
    fakeNow += 1;
    // The first frame after the full second leaves the wait, and a second frame is needed to reach
    // idle.
    loadSaveTask();
    loadSaveTask();
    EXPECT_EQ(loadSaveState, kLoadSaveIdle);
    EXPECT_EQ(lastSaveSucceeded, 1);
    EXPECT_EQ(keepLevelStates, 0);
    EXPECT_EQ(menuPaused, 0);
    EXPECT_EQ(menuPauseStack.count, 0);
    // The temporary file must be gone once it has been renamed into place.
    EXPECT_FALSE(fs::exists(savedata.folder("save0002") / "krux.sav.tmp"));
}

TEST_F(SaveFlowsTest, AnOverwriteWritesTheNewFolderBeforeRemovingTheOld) {
    savedata.validSave("save0000", kMorning);
    savedata.validSave("save0001", kMorning + 10);
    savedata.validSave("save0003", kMorning + 20);
    startSave(-1);
    // Overwriting save0001 writes the new save into the free number 0002 and then removes 0001, so
    // 0001 is absent and 0002 is present afterwards.
    saveBrowserState.selectedSlot = findListedSave("save0001");
    runUntilStep(kLoadSaveSave, 4);
    EXPECT_EQ(folders(), (std::set<std::string>{"save0000", "save0002", "save0003"}));
    EXPECT_EQ(fileOf("save0002").size(), size_t(kSaveFileBytes));
}

TEST_F(SaveFlowsTest, With64SavesAnOverwriteFailsAndDeletesNothing) {
    // Saves 0 through 63 fill all 64 numbers, so the overwrite has no free folder to write into
    // first and must stop at the error step, step 9.
    savedata.numberedSaves(0, 63, kMorning);
    startSave(5);
    runUntilStep(kLoadSaveSave, 9);
    EXPECT_EQ(loadSaveStep, 9);
    EXPECT_EQ(folders().size(), 64u);
    // The error waits for the serving pad, then the browser opens again.
    padStates[1].pressed = 0x8;
    loadSaveTask();
    EXPECT_EQ(loadSaveStep, 9);
    accept();
    loadSaveTask();
    // Step 0 with `browserDone` cleared means the save browser is shown again while the task stays
    // in the save state.
    EXPECT_EQ(loadSaveStep, 0);
    EXPECT_EQ(browserDone, 0);
    EXPECT_EQ(loadSaveState, kLoadSaveSave);
}

TEST_F(SaveFlowsTest, AFaultAtAnyCommitStepKeepsTheOldSaveAndMakesNoFolder) {
    savedata.validSave("save0000", kMorning);
    // These are the bytes the old save must still hold after every failed commit.
    const std::vector<uint8_t> old = fileOf("save0000");
    struct Row {
        KOT::FileOp op;
        int32_t nth;
    };
    // The folder, the temporary file, its writes, the three flushes and the rename.
    for (const Row& r :
         {Row{KOT::FileOp::Create, 1}, Row{KOT::FileOp::Create, 2}, Row{KOT::FileOp::Write, 1},
          Row{KOT::FileOp::Write, 2}, Row{KOT::FileOp::Sync, 1}, Row{KOT::FileOp::Sync, 2},
          Row{KOT::FileOp::Sync, 3}, Row{KOT::FileOp::Rename, 1}}) {
        SCOPED_TRACE(std::to_string(int(r.op)) + " #" + std::to_string(r.nth));
        // Each row starts from an idle task so one failure cannot carry into the next row.
        resetLoadSaveTask();
        startSave(0);
        // Makes the nth operation of the given kind fail, so each row breaks the commit at a
        // different step.
        KOT::setFileFault(r.op, r.nth, KOT::FaultAction::Fail);
        runUntilStep(kLoadSaveSave, 9);
        // The fault is removed before the checks, because `fileOf` and `folders` do file
        // operations of their own.
        KOT::clearFileFault();
        EXPECT_EQ(loadSaveStep, 9);
        // No folder may remain from the failed commit, whichever step failed.
        EXPECT_EQ(folders(), (std::set<std::string>{"save0000"}));
        EXPECT_EQ(fileOf("save0000"), old);
        accept();
        loadSaveTask();
        EXPECT_EQ(browserDone, 0);
    }
    // A delete of the old folder that fails after the commit leaves two saves, and the save
    // counts as done.
    resetLoadSaveTask();
    // The new save takes the free number 0001, and the fault then hits the delete of save0000.
    startSave(0);
    KOT::setFileFault(KOT::FileOp::Unlink, 1, KOT::FaultAction::Fail);
    runUntilStep(kLoadSaveSave, 4);
    KOT::clearFileFault();
    EXPECT_EQ(loadSaveStep, 4);
    EXPECT_EQ(folders(), (std::set<std::string>{"save0000", "save0001"}));
    EXPECT_EQ(fileOf("save0000"), old);
    const std::vector<uint8_t> added = fileOf("save0001");
    EXPECT_TRUE(checkSaveImage(added.data(), added.size(), SaveCheckScope::Whole).ok());
    // 1000 ticks is the full second the confirmation waits for, and the step of -1 runs the task
    // until it leaves the save state.
    fakeNow += 1000;
    runUntilStep(kLoadSaveSave, -1);
    EXPECT_EQ(lastSaveSucceeded, 1);
}

TEST_F(SaveFlowsTest, ALoadRestoresTheGameAndWaitsForTheLevel) {
    testsupport::SaveFileImage image = testsupport::sampleSaveImage("crypt1", 2);
    image.playSeconds = 4000;
    image.gameMode = 3;
    // Sets a variable to a value a new game does not hold, so that restoring it can be seen.
    image.variables.push_back({GameVarTable[3].name, 77});
    savedata.save("save0004", testsupport::buildSaveFile(image), kMorning);
    startLoad("save0004");
    loadSaveTask();
    // The first frame only sets 10 black frames; the header is applied on the second frame.
    EXPECT_EQ(blackFrames, 10);
    loadSaveTask();
    EXPECT_EQ(loadSaveStep, 2);
    EXPECT_STREQ(nextLevelName, "crypt1");
    EXPECT_EQ(playerCount, 2);
    EXPECT_EQ(playerRecords[1].heroClass, 1);
    EXPECT_EQ(getGameVar(GameVarTable[3].name), 77);
    EXPECT_EQ(loadedGameFlag, 1);
    // The saved level's slot is marked as used once the load has applied the file.
    EXPECT_TRUE(findLevelSlot("crypt1").used);
    EXPECT_EQ(playerStart[0].position.x, 100.0f);
    // The level change takes the next level; the load then ends with play running.
    loadSaveTask();
    EXPECT_EQ(loadSaveStep, 2);
    // Plays the level change: the level becomes current, the request is cleared, and the menu is
    // paused so the test can see the load unpause it.
    std::snprintf(currentLevelName, kLevelNameBytes, "crypt1");
    nextLevelName[0] = 0;
    menuPaused = 1;
    loadSaveTask();
    EXPECT_EQ(loadSaveState, kLoadSaveIdle);
    EXPECT_EQ(menuPaused, 0);
    EXPECT_EQ(playSeconds, 4000);
    EXPECT_EQ(keepLevelStates, 0);
}

TEST_F(SaveFlowsTest, ARefusedLoadChangesNothing) {
    // Values a new game would not hold, so any change a refused load made to the game would show.
    playerRecords[0].gold = 1234;
    setGameVar(GameVarTable[5].name, 55);
    currentAct = 0;
    levelStateArea[0] = 't';
    const std::vector<uint8_t> area(levelStateArea, levelStateArea + kLevelStateAreaBytes);
    savedata.validSave("save0000", kMorning);
    scanSaves();
    currentSaveEntry = saveList.entries[0];
    // Kept so the test can check that the backed-up current save returns after each refusal.
    const SaveEntry current = currentSaveEntry;
    std::vector<std::pair<std::string, testsupport::SaveDamage>> cases = testsupport::saveDamages();
    // The "missing" case builds an undamaged file and then deletes it after the save has been
    // listed.
    cases.push_back({"missing", testsupport::SaveDamage::None});
    // Numbering starts at save0010 so each case has its own folder and none collides with
    // save0000.
    int n = 10;
    for (const auto& [name, damage] : cases) {
        SCOPED_TRACE(name);
        char folder[16];
        std::snprintf(folder, sizeof folder, "save%04d", n++);
        testsupport::SaveFileImage image = testsupport::sampleSaveImage("crypt1", 2);
        image.damage = damage;
        const fs::path dir = savedata.save(folder, testsupport::buildSaveFile(image), kMorning);
        startLoad(folder);
        // Removed after `startLoad`, so the save is in the list but has no file when the task
        // reads it.
        if (name == "missing") fs::remove(dir / "krux.sav");
        runUntilStep(kLoadSaveLoad, 9);
        ASSERT_EQ(loadSaveStep, 9);
        EXPECT_EQ(settleFrames, 10);
        EXPECT_EQ(playerRecords[0].gold, 1234);
        // One player is the fixture's starting count; a two-hero image that was wrongly applied
        // would make it 2.
        EXPECT_EQ(playerCount, 1);
        EXPECT_EQ(getGameVar(GameVarTable[5].name), 55);
        EXPECT_EQ(std::memcmp(area.data(), levelStateArea, area.size()), 0);
        EXPECT_EQ(nextLevelName[0], 0);
        EXPECT_EQ(loadedGameFlag, 0);
        accept();
        loadSaveTask();
        EXPECT_EQ(loadSaveState, kLoadSaveIdle);
        EXPECT_TRUE(isCurrentSave(current));
        EXPECT_EQ(menuPauseStack.count, 0);
        // Reset so that the next case's check of 10 settle frames cannot pass on this case's
        // value.
        settleFrames = 0;
    }
}

TEST_F(SaveFlowsTest, ALoadWithoutMemoryForItsBufferIsRefused) {
    savedata.validSave("save0000", kMorning);
    // An empty heap has no memory, so the load cannot get a buffer for the file.
    blockHeap = BlockHeap{};
    startLoad("save0000");
    runUntilStep(kLoadSaveLoad, 9);
    EXPECT_EQ(loadSaveStep, 9);
    EXPECT_EQ(nextLevelName[0], 0);
}

TEST_F(SaveFlowsTest, ALevelTheChangeRefusesEndsTheLoadInItsError) {
    // A valid save whose level is "nolevel", so the file passes its checks and only the level
    // change can fail.
    savedata.validSave("save0000", kMorning, "nolevel");
    startLoad("save0000");
    runUntilStep(kLoadSaveLoad, 2);
    ASSERT_EQ(loadSaveStep, 2);
    EXPECT_STREQ(nextLevelName, "nolevel");
    // What the play loop does when the level cannot be loaded.
    nextLevelName[0] = 0;
    // `kPlayEndLevelFailed` is what the task reads at step 2 to turn the load into its error.
    playEndCode = kPlayEndLevelFailed;
    loadSaveTask();
    EXPECT_EQ(loadSaveStep, 9);
    currentLevelName[0] = 0; // the front end: back to the main menu
    accept();
    loadSaveTask();
    EXPECT_EQ(loadSaveState, kLoadSaveIdle);
    EXPECT_EQ(playEndCode, 1);
}

TEST_F(SaveFlowsTest, AFrontEndLoadErrorIsAnsweredByAnyPad) {
    savedata.validSave("save0000", kMorning);
    // The load starts with the front end active and no current level; the flag is cleared again
    // before the task runs.
    frontEndActive = 1;
    currentLevelName[0] = 0;
    startLoad("save0000");
    frontEndActive = 0;
    // The file is removed so the load fails when the task reads it.
    fs::remove(savedata.folder("save0000") / "krux.sav");
    runUntilStep(kLoadSaveLoad, 9);
    ASSERT_EQ(loadSaveStep, 9);
    accept(1); // the second controller
    loadSaveTask();
    EXPECT_EQ(loadSaveState, kLoadSaveIdle);
    EXPECT_EQ(playEndCode, 1); // back to the main menu
}

TEST_F(SaveFlowsTest, InTheGauntletASaveWaitsForTheServingPad) {
    // The test sets the current level to "gauntlet" in act 2 before the save is started.
    std::snprintf(currentLevelName, kLevelNameBytes, "gauntlet");
    currentAct = 2;
    startSave(0);
    runUntilStep(kLoadSaveSave, 4);
    fakeNow += 1000;
    // After the confirmation second the task moves on to step 6, which waits for the serving pad.
    runUntilStep(kLoadSaveSave, 6);
    ASSERT_EQ(loadSaveStep, 6);
    for (int i = 0; i < 10; ++i)
        loadSaveTask();
    // Ten frames with no press leave the save unconfirmed.
    EXPECT_EQ(lastSaveSucceeded, 0);
    accept();
    loadSaveTask();
    EXPECT_EQ(loadSaveState, kLoadSaveIdle);
    EXPECT_EQ(lastSaveSucceeded, 1);
    // Saving here also marks the gauntlet's level slot as used.
    EXPECT_TRUE(findLevelSlot("gauntlet").used);
}

} // namespace
