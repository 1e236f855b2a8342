// A save written by one process is listed and loaded by another: the test starts this program
// again to run only the writer (a disabled test, run on request), then lists and loads what it
// wrote.
#include "engine/block_heap.h"
#include "play/pause.h"
#include "save/level_states.h"
#include "save/load_save_task.h"
#include "save/save_browser.h"
#include "save/save_flows.h"
#include "save/save_list.h"
#include "save/storage_devices.h"
#include "frontend/button_maps.h"
#include "level/level_markers.h"
#include "play/play_state.h"
#include "player/player.h"
#include "player/player_record.h"
#include "port/userfolder.h"
#include "script/game_vars.h"
#include "tests/objects/object_fixture.h"
#include "tests/support/testing/temp_install.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Carries the parent's temporary install root to the writer process; the writer fails at once
// without it.
constexpr const char* kFolderVariable = "KRUX_SAVE_TEST_FOLDER";

// What the writer's game holds and the reader must get back.
constexpr int32_t kGold = 98765;
constexpr int32_t kPlaySeconds = 4321;
// Both values are exact in binary floating point, so the reader can compare the loaded position
// with EXPECT_EQ.
constexpr float kHeroX = 321.5f, kHeroY = -64.25f;

// Both processes run this so the writer and the reader start from the same task state, device
// choice, level and act.
void startTask() {
    resetLoadSaveTask();
    initLevelStates();
    clearCurrentSaveEntry();
    buildStorageDeviceListFor(kListHardDisk, 1);
    selectedDevice = storageDevices[0];
    // The static counter lives for the whole process, so the save clock keeps rising by 500 across
    // calls within one process.
    saveTickSource = [] {
        static int64_t now = 0;
        return now += 500;
    };
    menuAcceptMask = 0x1008;
    currentAct = 0;
    std::snprintf(currentLevelName, kLevelNameBytes, "crypt1");
}

class SaveBetweenProcessesTest : public ObjectTest {
  protected:
    void TearDown() override {
        saveTickSource = nullptr;
        freeStorageDeviceList();
        resetLoadSaveTask();
        currentLevelName[0] = nextLevelName[0] = 0;
        currentAct = -1;
        for (PlayerRecord& r : playerRecords)
            r = PlayerRecord{};
        ObjectTest::TearDown();
    }
};

// The writer: run only by the reader below, in a process of its own.
TEST_F(SaveBetweenProcessesTest, DISABLED_WriterChild) {
    const char* folder = std::getenv(kFolderVariable);
    ASSERT_NE(folder, nullptr);
    ASSERT_TRUE(setUserFolder((fs::path(folder) / "local" / "krux").c_str()));
    fs::current_path(fs::path(folder) / "install");
    startTask();
    resetGameVarsForNewGame();
    setGameVar("orbDestroyed", 1);
    const Vec3 at{kHeroX, kHeroY, 0};
    Player hero(&at, 0x1234, 0);
    playerRecords[0] = PlayerRecord{};
    playerRecords[0].gold = kGold;
    playerRecords[0].heroClass = 2;
    playerRecords[0].player = &hero;
    playerCount = 1;
    playSeconds = kPlaySeconds;
    requestSave(0);
    scanSaves();
    browserDone = 1;
    keepLevelStates = 1;
    loadSaveStep = 0;
    // An index equal to the count of listed saves, one past every existing entry.
    saveBrowserState.selectedSlot = saveList.count;
    for (int i = 0; i < 100 && loadSaveState == kLoadSaveSave; ++i)
        loadSaveTask();
    // The hero is a local, so the record's pointer is cleared before it goes out of scope.
    playerRecords[0].player = nullptr;
    EXPECT_EQ(lastSaveSucceeded, 1);
}

TEST_F(SaveBetweenProcessesTest, ASaveOfOneProcessLoadsInAnother) {
    testsupport::TempInstall install;
    // The child sets the variable and replaces itself with this same program, running only the
    // disabled writer; `_exit(127)` keeps a failed exec from going on into the parent's tests.
    const pid_t pid = fork();
    if (pid == 0) {
        setenv(kFolderVariable, install.root().c_str(), 1);
        execl("/proc/self/exe", "save_writer", "--gtest_also_run_disabled_tests",
              "--gtest_filter=SaveBetweenProcessesTest.DISABLED_WriterChild",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    startTask();
    // A 1 MiB arena backs the block heap while loading; `blockHeap` is reset at the end, before
    // the vector frees the memory it points into.
    std::vector<uint8_t> arena(1 << 20);
    initBlockHeap(arena.data(), int32_t(arena.size()));
    resetGameVarsForNewGame();
    ASSERT_EQ(scanSaves(), 0);
    ASSERT_EQ(saveList.count, 1);
    ASSERT_EQ(saveList.valid[0], 1);
    EXPECT_STREQ(saveList.summaries[0].levelName, "crypt1");
    EXPECT_EQ(saveList.summaries[0].playSeconds, kPlaySeconds);
    EXPECT_EQ(saveList.heroClasses[0][0], 2);

    requestLoad(0);
    browserDone = 1;
    currentSaveEntry = saveList.entries[0];
    saveBrowserState.selectedSlot = 0;
    loadSaveStep = 0;
    // Two ticks bring the load to step 2, where the loaded game state can be checked while the
    // level change waits.
    loadSaveTask();
    loadSaveTask();
    ASSERT_EQ(loadSaveStep, 2);
    EXPECT_STREQ(nextLevelName, "crypt1");
    EXPECT_EQ(playerRecords[0].gold, kGold);
    EXPECT_EQ(playerStart[0].position.x, kHeroX);
    EXPECT_EQ(playerStart[0].position.y, kHeroY);
    EXPECT_EQ(playerStart[0].heading, 0x1234);
    EXPECT_EQ(getGameVar("orbDestroyed"), 1);
    EXPECT_TRUE(findLevelSlot("crypt1").used);
    nextLevelName[0] = 0; // the level change
    // The play time is checked only after this last tick, which ends the load and returns the task
    // to idle.
    loadSaveTask();
    EXPECT_EQ(loadSaveState, kLoadSaveIdle);
    EXPECT_EQ(playSeconds, kPlaySeconds);
    blockHeap = BlockHeap{};
}

} // namespace
