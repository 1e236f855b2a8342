// A save killed at any moment, in a forked child (this program starts no SDL): the disk is
// left with the old save or the new one loadable, never with neither; a write cut short by
// the file size limit keeps the old save and makes no folder.
#include "engine/block_heap.h"
#include "play/pause.h"
#include "tests/savedisk/save_disk_fixture.h"
#include "tests/support/files.h"
#include "tests/support/savedata_fixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int64_t kMorning = 1709632800;

class SaveKillTest : public SaveDiskTest {
  protected:
    void SetUp() override {
        SaveDiskTest::SetUp();
        buildStorageDeviceListFor(kListHardDisk, 1);
        selectedDevice = storageDevices[0];
        savedata.validSave("save0000", kMorning);
        old = readSave("save0000");
    }

    std::vector<uint8_t> readSave(const std::string& folder) {
        return testsupport::readFileBytes(savedata.folder(folder) / "krux.sav");
    }

    // Overwrites save0000 from the browser's choice to the end; the exit status tells how far
    // it got: 0 saved, 9 the error message, 2 anything else.
    [[noreturn]] static void saveOverSave0000() {
        startSave(0);
        for (int i = 0; i < 100 && loadSaveState == kLoadSaveSave && loadSaveStep != 9; ++i)
            loadSaveTask();
        _exit(lastSaveSucceeded ? 0 : loadSaveStep == 9 ? 9 : 2);
    }

    // Runs the overwrite in a child with the setting made first; returns the child's status.
    template <class Setting> int inChild(Setting setting) {
        const pid_t pid = fork();
        if (pid == 0) {
            setting();
            saveOverSave0000();
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Every folder left: the listed saves that are valid load, and one of them is the old
    // save or the new one.
    void expectOldOrNewLoadable(const std::vector<uint8_t>& fresh) {
        scanSaves();
        bool oldOrNew = false;
        for (int32_t k = 0; k < saveList.count; ++k) {
            if (!saveList.valid[k]) continue;
            char name[WINEMU::kContainerNameSize];
            saveFolderName(saveList.entries[k], name);
            const std::vector<uint8_t> file = readSave(name);
            EXPECT_TRUE(checkSaveImage(file.data(), file.size(), SaveCheckScope::Whole).ok())
                << name;
            if (file == old || file == fresh) oldOrNew = true;
        }
        EXPECT_TRUE(oldOrNew);
    }

    testsupport::SavedataFolder savedata{install.user()};
    std::vector<uint8_t> old;
};

TEST_F(SaveKillTest, AKillAtAnyCallLeavesTheOldOrTheNewSaveLoadable) {
    // The run without a fault: how many calls of each kind an overwrite makes, and the file it
    // writes (the same every time: a fixed game and clock).
    const pid_t pid = fork();
    if (pid == 0) {
        KOT::clearFileFault();
        requestSave(0);
        scanSaves();
        browserDone = 1;
        loadSaveStep = 0;
        saveBrowserState.selectedSlot = 0;
        for (int i = 0; i < 100 && loadSaveState == kLoadSaveSave; ++i)
            loadSaveTask();
        const int32_t counts[] = {
            KOT::fileOpCount(KOT::FileOp::Create), KOT::fileOpCount(KOT::FileOp::Write),
            KOT::fileOpCount(KOT::FileOp::Sync),   KOT::fileOpCount(KOT::FileOp::Rename),
            KOT::fileOpCount(KOT::FileOp::Unlink), KOT::fileOpCount(KOT::FileOp::Rmdir)};
        testsupport::writeFile(
            install.root() / "counts",
            std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(counts),
                                 reinterpret_cast<const uint8_t*>(counts) + sizeof counts));
        _exit(lastSaveSucceeded ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::vector<uint8_t> countBytes = testsupport::readFileBytes(install.root() / "counts");
    ASSERT_EQ(countBytes.size(), 6 * sizeof(int32_t));
    int32_t counts[6];
    std::memcpy(counts, countBytes.data(), sizeof counts);
    const std::vector<uint8_t> fresh = readSave("save0001");
    ASSERT_EQ(fresh.size(), size_t(kSaveFileBytes));
    EXPECT_FALSE(fs::exists(savedata.folder("save0000")));
    EXPECT_GE(counts[0], 2); // the folder and the temporary file
    EXPECT_GE(counts[2], 3); // the file and both folders
    EXPECT_EQ(counts[3], 1);
    EXPECT_GE(counts[4], 1);
    EXPECT_EQ(counts[5], 1);

    for (int kind = 0; kind < 6; ++kind) {
        for (int32_t nth = 1; nth <= counts[kind]; ++nth) {
            SCOPED_TRACE("kind " + std::to_string(kind) + " call " + std::to_string(nth));
            fs::remove_all(savedata.root());
            savedata.save("save0000", old, kMorning);
            const int status = inChild(
                [kind, nth] { KOT::setFileFault(KOT::FileOp(kind), nth, KOT::FaultAction::Exit); });
            EXPECT_EQ(status, KOT::kFaultExitStatus);
            expectOldOrNewLoadable(fresh);
        }
    }
}

TEST_F(SaveKillTest, AWriteCutShortKeepsTheOldSaveAndMakesNoFolder) {
    const int status = inChild([] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100000, 100000};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(status, 9);
    EXPECT_EQ(readSave("save0000"), old);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(savedata.root()))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"save0000"});
}

} // namespace
