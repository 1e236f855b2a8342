// Replacing a file step by step: the temporary file, its read-back, the rename, the folder
// flush, and a fault injected at each disk-changing call.
#include "port/file/fault_seam.h"
#include "port/file/replace_file.h"
#include "tests/support/files.h"
#include "tests/support/testing/temp_install.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

class FileStepsTest : public ::testing::Test {
  protected:
    void SetUp() override { KOT::clearFileFault(); }
    void TearDown() override { KOT::clearFileFault(); }
    std::vector<uint8_t> read(const char* rel) {
        return testsupport::readFileBytes(t.user() / rel);
    }
    testsupport::TempInstall t;
};

TEST_F(FileStepsTest, PartsAreWrittenReadBackAndRenamed) {
    const std::vector<uint8_t> a(5000, 0x11), b(3, 0x22);
    const KOT::FilePart parts[] = {{a.data(), uint32_t(a.size())}, {b.data(), uint32_t(b.size())}};
    KOT::PendingFile pending;
    ASSERT_TRUE(KOT::writeTemporaryFile("U:\\data.bin", parts, 2, pending));
    EXPECT_FALSE(fs::exists(t.user() / "data.bin"));
    EXPECT_EQ(read("data.bin.tmp").size(), 5003u);
    EXPECT_TRUE(KOT::temporaryFileMatches(pending, parts, 2));
    // One part less, or another byte, no longer matches.
    EXPECT_FALSE(KOT::temporaryFileMatches(pending, parts, 1));
    const std::vector<uint8_t> other(3, 0x23);
    const KOT::FilePart changed[] = {parts[0], {other.data(), 3}};
    EXPECT_FALSE(KOT::temporaryFileMatches(pending, changed, 2));
    ASSERT_TRUE(KOT::renameTemporaryFile(pending));
    EXPECT_TRUE(KOT::syncTargetFolder(pending));
    EXPECT_EQ(read("data.bin").size(), 5003u);
    EXPECT_FALSE(fs::exists(t.user() / "data.bin.tmp"));
}

TEST_F(FileStepsTest, AFaultAtAnyStepKeepsTheOldFile) {
    t.writeUserText("cfg.bin", "old contents");
    const std::vector<uint8_t> old = read("cfg.bin");
    // One replace makes these calls: create, write, fsync (file), rename, fsync (folder).
    ASSERT_TRUE(KOT::replaceFileContents("U:\\cfg.bin", "new!", 4));
    EXPECT_EQ(KOT::fileOpCount(KOT::FileOp::Create), 1);
    EXPECT_EQ(KOT::fileOpCount(KOT::FileOp::Write), 1);
    EXPECT_EQ(KOT::fileOpCount(KOT::FileOp::Sync), 2);
    EXPECT_EQ(KOT::fileOpCount(KOT::FileOp::Rename), 1);
    EXPECT_EQ(KOT::fileOpCount(KOT::FileOp::Unlink), 0);
    t.writeUserText("cfg.bin", "old contents");
    for (KOT::FileOp op :
         {KOT::FileOp::Create, KOT::FileOp::Write, KOT::FileOp::Sync, KOT::FileOp::Rename}) {
        SCOPED_TRACE(int(op));
        KOT::setFileFault(op, 1, KOT::FaultAction::Fail);
        EXPECT_FALSE(KOT::replaceFileContents("U:\\cfg.bin", "new!", 4));
        EXPECT_EQ(read("cfg.bin"), old);
        EXPECT_FALSE(fs::exists(t.user() / "cfg.bin.tmp"));
    }
    // A failed folder flush after the rename is not a failure of the replace.
    KOT::setFileFault(KOT::FileOp::Sync, 2, KOT::FaultAction::Fail);
    EXPECT_TRUE(KOT::replaceFileContents("U:\\cfg.bin", "new!", 4));
    EXPECT_EQ(read("cfg.bin"), (std::vector<uint8_t>{'n', 'e', 'w', '!'}));
}

} // namespace
