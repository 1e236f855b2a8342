// A full disk: a save, the configuration write and a shader cache write meet ENOSPC at each
// write call (the file fault seam), and once for real on a small tmpfs mounted over the
// per-user folder. The old save stays loadable, the save and the configuration write end in
// their error message, the old files stay as they were and no half-written file is left.
#include "gfx/fixed/shader_cache_files.h"
#include "input/pad_state.h"
#include "play/pause.h"
#include "save/config_file.h"
#include "save/save_format.h"
#include "tests/savedisk/save_disk_fixture.h"
#include "tests/support/files.h"
#include "tests/support/savedata_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/mount.h>

namespace fs = std::filesystem;

namespace {

constexpr int64_t kMorning = 1709632800;

class FullDiskTest : public SaveDiskTest {
  protected:
    void SetUp() override {
        SaveDiskTest::SetUp();
        setDefaultOptions(-1);
        for (PadState& p : padStates) p.pressed = 0;
    }
    void TearDown() override {
        menuPaused = 0;
        menuPauseStack.count = 0;
        if (mounted) umount2(install.user().c_str(), MNT_DETACH);
        SaveDiskTest::TearDown();
    }

    // Overwrites save0000 from the browser's choice until it is saved (step 4) or fails
    // (step 9, the "XSaveError" message waiting for the pad).
    void overwriteSave0000() {
        freeStorageDeviceList();
        buildStorageDeviceListFor(kListHardDisk, 1);
        selectedDevice = storageDevices[0];
        resetLoadSaveTask();
        startSave(0);
        for (int i = 0; i < 100 && loadSaveState == kLoadSaveSave && loadSaveStep != 9 && loadSaveStep != 4; ++i)
            loadSaveTask();
    }

    // The configuration write as an options screen asks for it, without the confirmation: a
    // write that works ends at once, a failed one shows "XSaveError" until the pad answers.
    // Returns true when the write failed and its message waited for the pad.
    bool configWriteShowedTheError() {
        resetLoadSaveTask();
        requestConfigSave(0, 0, 0, 0);
        loadSaveTask();
        loadSaveTask();
        const bool waited = loadSaveState == kLoadSaveWriteConfig;
        padStates[0].pressed = 0x8;
        for (int i = 0; i < 3 && loadSaveState == kLoadSaveWriteConfig; ++i) loadSaveTask();
        padStates[0].pressed = 0;
        EXPECT_EQ(loadSaveState, kLoadSaveIdle);
        return waited;
    }

    // Every file and folder under the per-user folder, by relative path.
    std::set<std::string> tree() const {
        std::set<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(install.user()))
            names.insert(fs::relative(e.path(), install.user()).string());
        return names;
    }

    static std::string shaderPath(uint32_t key) {
        return cacheFilePath(kUserCacheFolder, kCacheVertex, key);
    }
    std::vector<uint8_t> userFile(const std::string& rel) const {
        return testsupport::readFileBytes(install.user() / rel);
    }

    void expectOldSaveLoadable(const std::vector<uint8_t>& old) {
        const std::vector<uint8_t> file =
            testsupport::readFileBytes(install.user() / "savedata" / "save0000" / "krux.sav");
        EXPECT_EQ(file, old);
        EXPECT_TRUE(checkSaveImage(file.data(), file.size(), SaveCheckScope::Whole).ok());
        scanSaves();
        ASSERT_EQ(saveList.count, 1);
        EXPECT_TRUE(saveList.valid[0]);
    }

    // The files a full disk must leave as they are: a valid save0000, the configuration and a
    // shader cache file, and the names under the per-user folder.
    struct OldFiles {
        std::vector<uint8_t> save, config, shader;
        std::set<std::string> tree;
    };
    void writeOldFiles(testsupport::SavedataFolder& savedata, OldFiles& old) {
        savedata.validSave("save0000", kMorning);
        old.save = testsupport::readFileBytes(savedata.folder("save0000") / "krux.sav");
        ASSERT_TRUE(saveConfig());
        old.config = userFile("krux.cfg");
        ASSERT_TRUE(writeShaderCacheFile('v', 7, "old text", nullptr, 0));
        old.shader = userFile(shaderPath(7));
        old.tree = tree();
    }

    bool mounted = false;
};

TEST_F(FullDiskTest, EachWriteCallMeetingAFullDiskKeepsTheOldFiles) {
    testsupport::SavedataFolder savedata{install.user()};
    OldFiles old;
    ASSERT_NO_FATAL_FAILURE(writeOldFiles(savedata, old));

    // How many write calls each makes when the disk has room.
    KOT::clearFileFault();
    overwriteSave0000();
    ASSERT_EQ(loadSaveStep, 4);
    const int32_t saveWrites = KOT::fileOpCount(KOT::FileOp::Write);
    ASSERT_GE(saveWrites, 2);
    fs::remove_all(savedata.root());
    savedata.save("save0000", old.save, kMorning);
    KOT::clearFileFault();
    ASSERT_TRUE(saveConfig());
    const int32_t configWrites = KOT::fileOpCount(KOT::FileOp::Write);
    KOT::clearFileFault();
    ASSERT_TRUE(writeShaderCacheFile('v', 7, "old text", nullptr, 0));
    const int32_t shaderWrites = KOT::fileOpCount(KOT::FileOp::Write);
    ASSERT_EQ(tree(), old.tree);

    for (int32_t nth = 1; nth <= saveWrites; ++nth) {
        SCOPED_TRACE("save, write call " + std::to_string(nth));
        KOT::setFileFault(KOT::FileOp::Write, nth, KOT::FaultAction::NoSpace);
        overwriteSave0000();
        KOT::clearFileFault();
        EXPECT_EQ(loadSaveStep, 9);
        EXPECT_EQ(tree(), old.tree);
        expectOldSaveLoadable(old.save);
    }
    configRecord.brightness = 0.25f;
    for (int32_t nth = 1; nth <= configWrites; ++nth) {
        SCOPED_TRACE("configuration, write call " + std::to_string(nth));
        KOT::setFileFault(KOT::FileOp::Write, nth, KOT::FaultAction::NoSpace);
        EXPECT_TRUE(configWriteShowedTheError());
        KOT::clearFileFault();
        EXPECT_EQ(userFile("krux.cfg"), old.config);
        EXPECT_EQ(tree(), old.tree);
    }
    for (int32_t nth = 1; nth <= shaderWrites; ++nth) {
        SCOPED_TRACE("shader cache, write call " + std::to_string(nth));
        KOT::setFileFault(KOT::FileOp::Write, nth, KOT::FaultAction::NoSpace);
        EXPECT_FALSE(writeShaderCacheFile('v', 7, "new text", nullptr, 0));
        KOT::clearFileFault();
        EXPECT_EQ(userFile(shaderPath(7)), old.shader);
        EXPECT_EQ(tree(), old.tree);
    }
}

TEST_F(FullDiskTest, ASmallTmpfsThatFillsUpKeepsTheOldFiles) {
    // 300 KiB: room for one save (237,516 bytes) and a few small files, not for a second save.
    if (mount("tmpfs", install.user().c_str(), "tmpfs", 0, "size=300k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno)
                     << "): the real full disk needs root with mount permission";
    mounted = true;
    testsupport::SavedataFolder savedata{install.user()};
    OldFiles old;
    ASSERT_NO_FATAL_FAILURE(writeOldFiles(savedata, old));

    // The new save does not fit beside the old one.
    overwriteSave0000();
    EXPECT_EQ(loadSaveStep, 9);
    EXPECT_EQ(tree(), old.tree);
    expectOldSaveLoadable(old.save);

    // Filled to the last block: the configuration and a shader cache file cannot be replaced.
    {
        std::ofstream filler(install.user() / "filler", std::ios::binary);
        const std::vector<char> block(4096, 'f');
        while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
        }
    }
    configRecord.brightness = 0.25f;
    EXPECT_TRUE(configWriteShowedTheError());
    EXPECT_EQ(userFile("krux.cfg"), old.config);
    EXPECT_FALSE(writeShaderCacheFile('v', 7, "new text", nullptr, 0));
    EXPECT_EQ(userFile(shaderPath(7)), old.shader);
    fs::remove(install.user() / "filler");
    EXPECT_EQ(tree(), old.tree);
    expectOldSaveLoadable(old.save);
}

} // namespace
