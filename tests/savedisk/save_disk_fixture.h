#pragma once
// Shared by the tests of saves on a real disk (the save flows, the full disk, the killed
// save): a temporary installation, the load/save task idle with no file fault set, fresh
// level states and no current save, a save clock that moves 100 ticks a reading, and one hero
// (4,242 gold) in "town" of the first act. All put back afterwards.
#include "play/play_state.h"
#include "player/player_record.h"
#include "port/file/fault_seam.h"
#include "save/level_states.h"
#include "save/load_save_task.h"
#include "save/save_browser.h"
#include "save/save_flows.h"
#include "save/save_list.h"
#include "save/storage_devices.h"
#include "frontend/button_maps.h"
#include "tests/objects/object_fixture.h"
#include "tests/support/testing/temp_install.h"

#include <cstdint>
#include <cstdio>

class SaveDiskTest : public ObjectTest {
  protected:
    void SetUp() override {
        ObjectTest::SetUp();
        KOT::clearFileFault();
        resetLoadSaveTask();
        initLevelStates();
        clearCurrentSaveEntry();
        saveTickSource = [] { return fakeNow += 100; };
        menuAcceptMask = 0x1008;
        currentAct = 0;
        std::snprintf(currentLevelName, kLevelNameBytes, "town");
        playerRecords[0] = PlayerRecord{};
        playerRecords[0].gold = 4242;
        playerCount = 1;
    }
    void TearDown() override {
        KOT::clearFileFault();
        saveTickSource = nullptr;
        freeStorageDeviceList();
        resetLoadSaveTask();
        currentLevelName[0] = 0;
        currentAct = -1;
        ObjectTest::TearDown();
    }

    // The save operation as the pause menu starts it, the browser's choice (`slot`) made.
    static void startSave(int32_t slot) {
        requestSave(0);
        scanSaves();
        browserDone = 1;
        keepLevelStates = 1;
        loadSaveStep = 0;
        saveBrowserState.selectedSlot = slot;
    }

    static inline int64_t fakeNow = 0;
    testsupport::TempInstall install;
};
