/*
 * Tests of the disc reader run on the lump fixture's install and res directories. A read is
 * accepted by readDiscAsync and finished by pollDisc or waitForDiscIdle, which set the caller's
 * done byte, and continueDiscRead streams an archive chunk by chunk from archivePosition. The
 * tests also check how names are resolved and refused, how opening another file forces the archive
 * to reopen, and whether a failure shows an error screen or sets a pending flag while a loading
 * screen is up.
 */
#include "tests/engine/lump_fixture.h"

#include "port/file/windows_file.h"

#include <cstring>

namespace {

using lumptest::pattern;

class DiscReaderTest : public lumptest::LumpTest {};

// A 5000-byte file rounds up to three 2048-byte sectors, 6144 bytes, so a buffer of exactly that
// size must be accepted; done goes to 0 on acceptance and to 1 only once the poll completes.
TEST_F(DiscReaderTest, WholeFileReadsRoundUpToSectorsAndAcceptTheEnd) {
    writeRes("five.bin", pattern(5000, 1));
    std::vector<uint8_t> buffer(6144, 0xEE); // exactly the rounded size
    uint8_t done = 7;
    EXPECT_EQ(readDiscAsync("five.bin", buffer.data(), &done, 0, 0), 0);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(readState, kReadOutstanding);
    EXPECT_EQ(discBusy(), 1);
    pollDisc(0);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(readState, kReadIdle);
    EXPECT_EQ(discBusy(), 0);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 5000), pattern(5000, 1));
    EXPECT_EQ(discReadOffset.internal, 5000u);
    EXPECT_EQ(readErrors(), 0);
    EXPECT_EQ(currentDiscSize, 5000);

    // A byte range at an offset.
    std::vector<uint8_t> part(2048);
    // The read starts at offset 4000, so only the file's last 1000 bytes can arrive.
    EXPECT_EQ(readDiscAsync("five.bin", part.data(), &done, 100, 4000), 0);
    waitForDiscIdle();
    EXPECT_EQ(done, 1);
    std::vector<uint8_t> file = pattern(5000, 1);
    EXPECT_EQ(std::vector<uint8_t>(part.begin(), part.begin() + 1000),
              std::vector<uint8_t>(file.begin() + 4000, file.end()));
}

TEST_F(DiscReaderTest, HostPathsNeverLookUnderRes) {
    install->writeInstall("Data/X.lmp", pattern(10, 1));
    install->writeInstall("res/Data/X.lmp", pattern(10, 2));
    std::vector<uint8_t> buffer(2048);
    uint8_t done = 0;
    // A leading ".\\" resolves against the install root, while the same bare relative name is
    // looked up under res, which is why the two reads return different patterns.
    ASSERT_EQ(readDiscAsync(".\\Data\\X.lmp", buffer.data(), &done, 0, 0), 0);
    pollDisc(1);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 10), pattern(10, 1));
    ASSERT_EQ(readDiscAsync("Data\\X.lmp", buffer.data(), &done, 0, 0), 0);
    pollDisc(1);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 10), pattern(10, 2));
    EXPECT_TRUE(WINEMU::isHandle(openDiscFile("/Data/X.lmp")));
    EXPECT_EQ(readErrors(), 0);
}

TEST_F(DiscReaderTest, UnsafeNamesFailLikeMissingFiles) {
    install->writeInstall("x.lmp", pattern(10, 1));
    install->writeInstall("res/ok.lmp", pattern(10, 1));
    for (const char* name : {"../x.lmp", "..\\x.lmp", "a/../../x.lmp", "sub\\..", "c:x.lmp",
                             "ok.lmp:stream", "ok\x01.lmp", "", ".\\..\\x.lmp"}) {
        uint8_t done = 9;
        std::vector<uint8_t> buffer(2048);
        // A refused name returns -1 and leaves done untouched, so done keeps its 9.
        EXPECT_EQ(readDiscAsync(name, buffer.data(), &done, 0, 0), -1) << name;
        EXPECT_EQ(done, 9) << name;
    }
    std::string longName(300, 'a');
    EXPECT_FALSE(WINEMU::isHandle(openDiscFile(longName.c_str())));
    EXPECT_TRUE(WINEMU::isHandle(openDiscFile("ok.lmp")));
    // Refused names count as missing files, not as read errors.
    EXPECT_EQ(readErrors(), 0);
}

TEST_F(DiscReaderTest, AnOpenDuringAnArchiveReadMakesTheNextReadReopen) {
    std::vector<uint8_t> archive = pattern(8192, 3);
    writeRes("level.gob", archive);
    writeRes("other.bin", pattern(100, 4));
    ASSERT_TRUE(WINEMU::isHandle(openDiscFile("level.gob")));
    archiveOpen = 1;
    archivePosition = 0;
    std::strcpy(archiveName, "level.gob");
    std::vector<uint8_t> chunk(2048);
    ASSERT_TRUE(continueDiscRead(chunk.data(), 2048));
    EXPECT_EQ(chunk, std::vector<uint8_t>(archive.begin(), archive.begin() + 2048));

    uint8_t done = 0;
    std::vector<uint8_t> other(2048);
    // Any other read closes the archive handle: archiveOpen drops to 0 and archiveReopen is set,
    // so the next chunk reopens by archiveName.
    ASSERT_EQ(readDiscAsync("other.bin", other.data(), &done, 0, 0), 0);
    EXPECT_EQ(archiveOpen, 0);
    EXPECT_EQ(archiveReopen, 1);
    pollDisc(1);
    EXPECT_STREQ(currentDiscName, "other.bin");

    // The reopen resumes at archivePosition 2048, giving the second chunk rather than the first.
    ASSERT_TRUE(continueDiscRead(chunk.data(), 2048));
    EXPECT_STREQ(currentDiscName, "level.gob");
    EXPECT_EQ(archiveOpen, 1);
    EXPECT_EQ(archiveReopen, 0);
    EXPECT_EQ(chunk, std::vector<uint8_t>(archive.begin() + 2048, archive.begin() + 4096));

    // An open that did not mark the archive still makes it reopen.
    openDiscFile("other.bin");
    // Each chunk advances archivePosition by 2048, so three chunks end at 6144.
    ASSERT_TRUE(continueDiscRead(chunk.data(), 2048));
    EXPECT_EQ(chunk, std::vector<uint8_t>(archive.begin() + 4096, archive.begin() + 6144));
    EXPECT_EQ(archivePosition, 6144);
    EXPECT_EQ(readErrors(), 0);
}

TEST_F(DiscReaderTest, ReadErrorsTakeTheScreenOrTheLoadingScreensFlag) {
    writeRes("small.bin", pattern(100, 1));
    std::vector<uint8_t> buffer(2048);
    uint8_t done = 0;
    // An offset past the end is a failed read.
    EXPECT_EQ(readDiscAsync("small.bin", buffer.data(), &done, 10, 4096), -2);
    EXPECT_EQ(log.diskErrorScreens, 1);
    EXPECT_EQ(discErrorPending, 0);
    EXPECT_EQ(readState, kReadIdle);
    EXPECT_NE(std::string(discErrorMessage).find("small.bin"), std::string::npos);

    // Requests that could not fit any buffer are refused the same way.
    EXPECT_EQ(readDiscAsync("small.bin", buffer.data(), &done, -1, 0), -2);
    EXPECT_EQ(readDiscAsync("small.bin", buffer.data(), &done, 10, -2048), -2);
    EXPECT_EQ(log.diskErrorScreens, 3);

    loadingScreenActive = 1;
    // While a loading screen is active, the failure sets discErrorPending and waits instead of
    // showing a screen, so the screen count stays at 3.
    EXPECT_EQ(readDiscAsync("small.bin", buffer.data(), &done, 10, 4096), -2);
    EXPECT_EQ(discErrorPending, 1);
    EXPECT_EQ(log.endlessWaits, 1);
    EXPECT_EQ(log.diskErrorScreens, 3);
    EXPECT_EQ(done, 0);
}

TEST_F(DiscReaderTest, SequentialReadWithoutAnArchiveIsAReadError) {
    std::vector<uint8_t> buffer(2048);
    EXPECT_FALSE(continueDiscRead(buffer.data(), 2048));
    EXPECT_EQ(log.diskErrorScreens, 1);
    // A reopen that fails.
    archiveReopen = 1;
    archivePosition = 0;
    std::strcpy(archiveName, "gone.gob");
    // A reopen of an archive that no longer exists fails like a read with no archive and shows a
    // second screen.
    EXPECT_FALSE(continueDiscRead(buffer.data(), 2048));
    EXPECT_EQ(log.diskErrorScreens, 2);
}

TEST_F(DiscReaderTest, SharedFileReads) {
    install->writeInstall("tweekvalues.h", pattern(10, 5));
    currentDiscFile = WINEMU::createFile("d:\\tweekvalues.h", WINEMU::kGenericRead);
    ASSERT_TRUE(WINEMU::isHandle(currentDiscFile));
    uint8_t buffer[16];
    EXPECT_EQ(readSharedFile(buffer, 4), 4);
    EXPECT_EQ(WINEMU::emulatedLastError, 0);
    // The call returns the file position after the read, here the end at 10, not the 6 bytes it
    // copied, and a short read leaves a nonzero last error.
    EXPECT_EQ(readSharedFile(buffer, 16), 10); // the position: the end
    EXPECT_EQ(WINEMU::emulatedLastError, 38);
    std::vector<uint8_t> file = pattern(10, 5);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 6), std::vector<uint8_t>(file.begin() + 4, file.end()));
    WINEMU::closeHandle(currentDiscFile);
    currentDiscFile = WINEMU::kInvalidHandle;
    // With no open handle, nothing is read and the result is 0.
    EXPECT_EQ(readSharedFile(buffer, 4), 0);
}

} // namespace
