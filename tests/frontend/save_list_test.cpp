// Storage devices and the save list over real folders: validation and summaries, display
// order by the folders' times, the folders the list must pass over, and the numbering of new
// save folders.
#include "save/save_flows.h"
#include "save/save_list.h"
#include "save/storage_devices.h"
#include "port/save/save_container.h"
#include "tests/support/save_file_builder.h"
#include "tests/support/savedata_fixture.h"
#include "tests/support/testing/temp_install.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// 2024-03-05 10:00:00 UTC.
constexpr int64_t kMorning = 1709632800;

// Fills a buffer sized for a container name from the list entry at index, so it reads the global
// list and means something only after scanSaves.
std::string folderOf(int32_t index) {
    char name[WINEMU::kContainerNameSize];
    saveFolderName(saveList.entries[index], name);
    return name;
}

// Collects the folder names in the list's own order, so a test can compare the display order as a
// whole.
std::vector<std::string> listedNames() {
    std::vector<std::string> names;
    for (int32_t k = 0; k < saveList.count; ++k)
        names.push_back(folderOf(k));
    return names;
}

// SetUp clears the current save and selects the hard disk as the only device, so every scan in
// these tests reads the temporary install's savedata folder.
class SaveListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        clearCurrentSaveEntry();
        buildStorageDeviceListFor(kListHardDisk, 1);
        selectedDevice = storageDevices[0];
    }
    void TearDown() override { freeStorageDeviceList(); }
    // Declared before savedata, which is built from install.user(); members are constructed in
    // declaration order, so swapping the two would hand savedata a user folder that is not yet
    // made.
    testsupport::TempInstall install;
    testsupport::SavedataFolder savedata{install.user()};
};

// Mask 0x3 adds one memory unit per controller bit to the hard disk, giving three devices, and
// only the hard disk mounts.
TEST(StorageDevicesTest, MemoryUnitsAreListedPerControllerButNeverUsable) {
    buildStorageDeviceListFor(kListHardDisk | kListMemoryUnits, 0x3);
    ASSERT_EQ(storageDeviceCount, 3);
    EXPECT_STREQ(storageDevices[0]->drive, "U:\\");
    EXPECT_EQ(storageDevices[0]->usable, 1);
    EXPECT_EQ(storageDevices[0]->mount(), 0);
    for (int32_t i = 1; i < 3; ++i) {
        StorageDevice& unit = *storageDevices[i];
        EXPECT_EQ(unit.usable, 0);
        EXPECT_EQ(unit.isMemoryUnit(), 1);
        EXPECT_EQ(unit.mount(), kMemoryUnitMountError);
        unit.refreshFreeSpace();
        EXPECT_EQ(unit.freeBlocks, 0);
    }
    EXPECT_EQ(storageDevices[1]->drive[0], 'F');
    EXPECT_EQ(storageDevices[2]->drive[0], 'H'); // port 1's upper slot is unit 2
    // With no controller the unit of port 0 is still there.
    buildStorageDeviceListFor(kListMemoryUnits, 0x1);
    ASSERT_EQ(storageDeviceCount, 1);
    EXPECT_EQ(storageDevices[0]->isMemoryUnit(), 1);
    storageDevices[0]->refreshFreeSpace();
    EXPECT_EQ(storageDevices[0]->freeBlocks, 0);
    buildStorageDeviceListFor(kListHardDisk, 0x1);
    storageDevices[0]->refreshFreeSpace();
    // The hard disk reports 65536 free blocks, unlike the zero of a memory unit.
    EXPECT_EQ(storageDevices[0]->freeBlocks, 65536);
    freeStorageDeviceList();
}

// Valid saves sort newest first: save0003 at +3600, then save0000 at +60, then save0001 at +0. The
// damaged saves follow, also newest first: save0004 at +7200, then save0002 at +600.
TEST_F(SaveListTest, ValidSavesComeNewestFirstThenTheDamagedOnes) {
    savedata.validSave("save0000", kMorning + 60, "town", 7200);
    savedata.validSave("save0001", kMorning, "crypt1", 59);
    testsupport::SaveFileImage shortImage = testsupport::sampleSaveImage("town", 1);
    shortImage.damage = testsupport::SaveDamage::OneByteShort;
    savedata.save("save0002", testsupport::buildSaveFile(shortImage), kMorning + 600);
    savedata.validSave("save0003", kMorning + 3600, "windwalk", 0);
    fs::create_directories(savedata.folder("save0004")); // no file: damaged
    savedata.setTimes(savedata.folder("save0004"), kMorning + 7200);

    EXPECT_EQ(scanSaves(), 0);
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"save0003", "save0000", "save0001",
                                                       "save0004", "save0002"}));
    EXPECT_EQ(saveList.count, 5);
    const uint8_t valid[] = {1, 1, 1, 0, 0};
    for (int32_t k = 0; k < 5; ++k)
        EXPECT_EQ(saveList.valid[k], valid[k]) << k;
    EXPECT_STREQ(saveList.summaries[0].levelName, "windwalk");
    EXPECT_EQ(saveList.summaries[1].playSeconds, 7200);
    EXPECT_EQ(saveList.summaries[1].heroCount, 1);
    EXPECT_EQ(saveList.heroClasses[2][0], 0);
    EXPECT_EQ(saveList.entries[0].file.sizeLow, uint32_t(kSaveFileBytes));
    // The write time is the folder's seconds multiplied by ten million: (kMorning + 3600) *
    // 10000000.
    EXPECT_EQ(saveWriteTime(saveList.entries[0]), uint64_t(kMorning + 3600) * 10000000u);
}

// All folders share one time, so their order says nothing, and each save is found by name. A save
// must be listed as damaged exactly when damageSeenBySummary says the summary catches that damage.
TEST_F(SaveListTest, EveryDamageTheSummaryCatchesListsTheSaveAsDamaged) {
    int n = 0;
    for (const auto& [name, damage] : testsupport::saveDamages()) {
        testsupport::SaveFileImage image = testsupport::sampleSaveImage("town", 2);
        image.damage = damage;
        char folder[16];
        std::snprintf(folder, sizeof folder, "save%04d", n++);
        savedata.save(folder, testsupport::buildSaveFile(image), kMorning);
    }
    EXPECT_EQ(scanSaves(), 0);
    ASSERT_EQ(saveList.count, n);
    int32_t k = 0;
    for (const auto& [name, damage] : testsupport::saveDamages()) {
        char folder[16];
        std::snprintf(folder, sizeof folder, "save%04d", k++);
        const int32_t at = findListedSave(folder);
        ASSERT_GE(at, 0) << name;
        EXPECT_EQ(saveList.valid[at] == 0, testsupport::damageSeenBySummary(damage)) << name;
    }
}

// With equal times, the list runs opposite to the order SaveGameFind yields the folders. Each
// display name is narrowed one char16_t at a time, which is enough for these ASCII names.
TEST_F(SaveListTest, SavesOfTheSameSecondListTheLaterFoundFirst) {
    savedata.validSave("save0005", kMorning);
    savedata.validSave("save0006", kMorning);
    savedata.validSave("save0007", kMorning);
    std::vector<std::string> found;
    WINEMU::SaveGameFind find;
    WINEMU::SaveGameFindData data;
    while (find.next(&data)) {
        std::string name;
        for (const char16_t* c = data.displayName; *c; ++c)
            name += char(*c);
        found.push_back(name);
    }
    scanSaves();
    EXPECT_EQ(listedNames(), std::vector<std::string>(found.rbegin(), found.rend()));
}

// The list skips the link that leads outside savedata and the folder named with 200 'a's. It keeps
// save0011 even though that folder has a subfolder.
TEST_F(SaveListTest, OnlyRealSaveFoldersAreListedAndAt64TheListIsFull) {
    const fs::path elsewhere = install.user().parent_path() / "elsewhere";
    savedata.validSave("../../elsewhere", 0); // a real save outside savedata
    savedata.linkedFolder("save0010", elsewhere);
    savedata.folderWithSubfolder("save0011", kMorning);
    fs::create_directories(savedata.root() / std::string(200, 'a'));
    savedata.validSave("save9999", kMorning + 1);
    scanSaves();
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"save9999", "save0011"}));

    // Folders 12 through 74 are 63 more; with save9999 and save0011 that makes 65. scanSaves
    // returns 1 and keeps 64 entries.
    savedata.numberedSaves(12, 74, kMorning + 100);
    EXPECT_EQ(scanSaves(), 1); // 65 folders
    EXPECT_EQ(saveList.count, 64);
}

// Numbers 0000, 0001 and 0003 are taken and 0002 is free. The damaged save0004 is taken too, so
// after a rescan the next free number is 0005.
TEST_F(SaveListTest, NewFoldersTakeTheLowestFreeNumber) {
    savedata.validSave("save0000", kMorning);
    savedata.validSave("save0001", kMorning);
    savedata.validSave("save0003", kMorning);
    savedata.validSave("save9999", kMorning);
    savedata.save("save0004", {1, 2, 3}, kMorning); // damaged ones count too
    scanSaves();
    char path[260], name[WINEMU::kContainerNameSize];
    ASSERT_EQ(newSaveFolderName(path, name), 1);
    EXPECT_STREQ(name, "save0002");
    // The returned path is the drive, savedata and the new name, with a trailing backslash. The
    // folder is also created on disk.
    EXPECT_STREQ(path, "U:\\savedata\\save0002\\");
    EXPECT_TRUE(fs::is_directory(savedata.folder("save0002")));
    // The list is not read again: the next call finds save0002 taken on the disk.
    EXPECT_EQ(newSaveFolderName(path, name), 0);
    scanSaves();
    ASSERT_EQ(newSaveFolderName(path, name), 1);
    EXPECT_STREQ(name, "save0005");

    // This fills 0006 through 0063, giving 65 folders in all, and newSaveFolderName then returns
    // 0.
    savedata.numberedSaves(6, 63, kMorning);
    scanSaves();
    EXPECT_EQ(newSaveFolderName(path, name), 0);
}

// A match needs both the folder name and the creation time. Flipping one bit of the creation time
// is enough to break it.
TEST_F(SaveListTest, TheCurrentSaveIsKnownByNameAndCreationTime) {
    savedata.validSave("save0000", kMorning);
    savedata.validSave("save0001", kMorning);
    scanSaves();
    EXPECT_FALSE(isCurrentSave(saveList.entries[0]));
    currentSaveEntry = saveList.entries[0];
    EXPECT_TRUE(isCurrentSave(saveList.entries[0]));
    EXPECT_FALSE(isCurrentSave(saveList.entries[1]));
    currentSaveEntry.folder.findData.creationTime.low ^= 1;
    EXPECT_FALSE(isCurrentSave(saveList.entries[0]));
    // Backing up and restoring carries the altered creation time back unchanged, so the restored
    // entry still fails to match entry 0.
    backUpCurrentSave();
    clearCurrentSaveEntry();
    EXPECT_FALSE(isCurrentSave(saveList.entries[0]));
    restoreCurrentSave();
    EXPECT_EQ(currentSaveEntry.folder.findData.creationTime.low,
              saveList.entries[0].folder.findData.creationTime.low ^ 1);
}

// Names that begin with a known family give that family, as "bog1" gives "bog". "tower4" keeps its
// digit. Unknown, empty and null names all give "shizniterror".
TEST(LevelFamilyTest, TheFirstFamilyInTheNameGivesTheDisplayKey) {
    struct Row {
        const char* level;
        const char* family;
    };
    for (const Row& r :
         {Row{"bog1", "bog"}, Row{"tutor", "shizniterror"}, Row{"smlcave3", "smlcave"},
          Row{"cellar1", "cellar"}, Row{"town", "town"}, Row{"tower4", "tower4"},
          Row{"temple1", "temple"}, Row{"", "shizniterror"}})
        EXPECT_STREQ(levelFamilyName(r.level), r.family) << r.level;
    EXPECT_STREQ(levelFamilyName(nullptr), "shizniterror");
}

} // namespace
