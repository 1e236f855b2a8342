#include "port/file/file.h"
#include "port/file/windows_file.h"
#include "port/userfolder.h"
#include "port/winemu/handle.h"
#include "tests/support/files.h"
#include "tests/support/testing/temp_install.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using testsupport::TempInstall;

namespace {

// Does one readFile of at most 255 bytes from the handle's current position (no OVERLAPPED) and
// keeps only the got bytes; a read that writes nothing leaves got at 0 and yields an empty string.
std::string readAllText(WINEMU::HANDLE* handle) {
    char buffer[256] = {};
    uint32_t got = 0;
    WINEMU::readFile(handle, buffer, sizeof buffer - 1, &got, nullptr);
    return std::string(buffer, got);
}

std::string fileText(const fs::path& p) {
    auto bytes = testsupport::readFileBytes(p);
    return std::string(bytes.begin(), bytes.end());
}

// The same name in both folders resolves to the per-user copy; a name that is only installed falls
// back to the install folder, and access 0 still opens it for reading.
TEST(FileLayer, PerUserCopyIsReadBeforeTheInstallation) {
    TempInstall t;
    t.writeInstallText("data/x.gob", "install");
    t.writeInstallText("data/only.gob", "install only");
    t.writeUserText("data/x.gob", "user");

    WINEMU::HANDLE* h = WINEMU::createFile("d:\\data\\x.gob", WINEMU::kGenericRead);
    ASSERT_TRUE(WINEMU::isHandle(h));
    EXPECT_EQ(h->kind, WINEMU::kHandleFile);
    EXPECT_EQ(readAllText(h), "user");
    WINEMU::closeHandle(h);

    h = WINEMU::createFile("d:\\data\\only.gob", 0);
    ASSERT_TRUE(WINEMU::isHandle(h));
    EXPECT_EQ(readAllText(h), "install only");
    WINEMU::closeHandle(h);

    // Absent from both folders, the failure value is kInvalidHandle rather than a null pointer.
    EXPECT_EQ(WINEMU::createFile("d:\\data\\missing.gob", WINEMU::kGenericRead),
              WINEMU::kInvalidHandle);
}

TEST(FileLayer, WriteLandsInThePerUserFolderEvenWithAnInstalledCopy) {
    TempInstall t;
    t.writeInstallText("krux.cfg", "installed");
    t.writeUserText("krux.cfg", "a much longer old user configuration");

    // Opening for write truncates the per-user copy; the old user text is longer than "new", so
    // any leftover tail would show in the check below.
    WINEMU::HANDLE* h = WINEMU::createFile("U:\\krux.cfg", WINEMU::kGenericWrite);
    ASSERT_TRUE(WINEMU::isHandle(h));
    // A kHandleFile handle is a WindowsFile that embeds the KOT::File, so this cast reaches its
    // size and native descriptor.
    auto* file = &static_cast<WINEMU::WindowsFile*>(h)->file;
    EXPECT_EQ(file->size, 0u) << "create always truncates";
    EXPECT_EQ(::write(file->nativeHandle, "new", 3), 3);
    WINEMU::closeHandle(h);

    EXPECT_EQ(fileText(t.user() / "krux.cfg"), "new");
    EXPECT_EQ(fileText(t.install() / "krux.cfg"), "installed");
}

TEST(FileLayer, WriteNewFailsOnAnExistingFileAndCreatesNothingElsewhere) {
    TempInstall t;
    t.writeUserText("cache/a.bin", "old");

    KOT::File file;
    // kFileWriteNew returns 0 for a name that already exists, opens nothing, and leaves both the
    // existing bytes and the install folder as they were.
    EXPECT_EQ(file.open("cache/a.bin", KOT::kFileWriteNew), 0);
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(fileText(t.user() / "cache/a.bin"), "old");
    EXPECT_FALSE(fs::exists(t.install() / "cache/a.bin"));

    // A different case of an existing name is the same file to the console.
    EXPECT_EQ(file.open("CACHE/A.BIN", KOT::kFileWriteNew), 0);

    ASSERT_EQ(file.open("cache/b.bin", KOT::kFileWriteNew), 1);
    EXPECT_EQ(::write(file.nativeHandle, "b", 1), 1); // writers use the native handle
    EXPECT_EQ(file.close(), 1);
    // close returns 1 only when something was open, so a second call gives 0.
    EXPECT_EQ(file.close(), 0) << "nothing left to close";
    EXPECT_EQ(fileText(t.user() / "cache/b.bin"), "b");
    // Once created, b.bin counts as existing, so a second kFileWriteNew on it fails.
    EXPECT_EQ(file.open("cache/b.bin", KOT::kFileWriteNew), 0);
}

TEST(FileLayer, MissingNamesAreLookedUpIgnoringCase) {
    TempInstall t;
    t.writeInstallText("Data/Level1/Map.GOB", "map");
    t.writeUserText("Saves/Old.bin", "old");

    // Every path component is matched against the names on disk ignoring case, so
    // data\level1\map.gob finds Data/Level1/Map.GOB.
    WINEMU::HANDLE* h = WINEMU::createFile("d:\\data\\level1\\map.gob", WINEMU::kGenericRead);
    ASSERT_TRUE(WINEMU::isHandle(h));
    EXPECT_EQ(readAllText(h), "map");
    WINEMU::closeHandle(h);

    // Writes resolve existing folders and files by case; a new file keeps its given name.
    KOT::File file;
    // The existing folder Saves is reused for saves/, while the new file is created under the
    // given spelling New.Bin.
    ASSERT_EQ(file.open("saves/New.Bin", KOT::kFileWrite), 1);
    file.close();
    EXPECT_TRUE(fs::exists(t.user() / "Saves/New.Bin"));
    // An existing file is matched ignoring case and opened in place; its text goes from "old" to
    // "x", so kFileWrite also truncates, and no second file with the given spelling appears.
    ASSERT_EQ(file.open("SAVES/old.BIN", KOT::kFileWrite), 1);
    EXPECT_EQ(::write(file.nativeHandle, "x", 1), 1);
    file.close();
    EXPECT_EQ(fileText(t.user() / "Saves/Old.bin"), "x");
    EXPECT_FALSE(fs::exists(t.user() / "Saves/old.BIN"));
}

TEST(FileLayer, RefusedPathsOpenNothing) {
    TempInstall t;
    // A file beside the install folder, which each refused path below tries to reach.
    testsupport::writeText(t.root() / "secret", "outside");
    t.writeInstallText("res/x.gob", "x");
    // The first two climb out of the install folder with .., and the third has a 300-character
    // name.
    const std::string refused[] = {
        "d:\\..\\secret",
        "d:\\res\\..\\..\\secret",
        "d:\\res\\" + std::string(300, 'a'),
    };
    for (const auto& path : refused) {
        EXPECT_EQ(WINEMU::createFile(path.c_str(), WINEMU::kGenericRead), WINEMU::kInvalidHandle)
            << path;
        EXPECT_EQ(WINEMU::createFile(path.c_str(), WINEMU::kGenericWrite), WINEMU::kInvalidHandle)
            << path;
    }
    KOT::File file;
    EXPECT_EQ(file.open("../secret", KOT::kFileRead), 0);
    // Absolute host paths are refused too, even one naming an existing file.
    EXPECT_EQ(file.open((t.root() / "secret").c_str(), KOT::kFileRead), 0) << "absolute";
    EXPECT_EQ(fileText(t.root() / "secret"), "outside");
}

TEST(FileLayer, UnsetUserFolderIsSkippedNotTheFileSystemRoot) {
    TempInstall t;
    // With the user folder set empty, writes must land in the install folder rather than being
    // joined onto an empty prefix, which would put them under /.
    setUserFolder("");
    const std::string name = "krux-probe-" + std::to_string(getpid()) + ".tmp";
    KOT::File file;
    ASSERT_EQ(file.open(name.c_str(), KOT::kFileWrite), 1);
    file.close();
    EXPECT_TRUE(fs::exists(t.install() / name));
    EXPECT_FALSE(fs::exists(fs::path("/") / name));
    t.writeInstallText("kotappinfo", "Krux\n");
    EXPECT_EQ(file.open("kotappinfo", KOT::kFileRead), 1);
    // Reads still work with no user folder; 5 is the length of "Krux\n".
    EXPECT_EQ(file.size, 5u);
}

TEST(FileLayer, DirectoriesAreNotFiles) {
    TempInstall t;
    std::filesystem::create_directories(t.install() / "res");
    KOT::File file;
    EXPECT_EQ(file.open("res", KOT::kFileRead), 0);
    EXPECT_EQ(WINEMU::createFile("d:\\res", WINEMU::kGenericRead), WINEMU::kInvalidHandle);
}

// Gives each test a 100-byte install file whose byte i holds the value i, opened read-only through
// createFile, so any byte read tells which offset it came from.
class ReadFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::vector<uint8_t> bytes(100);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i);
        t.writeInstall("res/data.bin", bytes);
        handle = WINEMU::createFile("d:\\res\\data.bin", WINEMU::kGenericRead);
        ASSERT_TRUE(WINEMU::isHandle(handle));
    }
    void TearDown() override { WINEMU::closeHandle(handle); }

    TempInstall t;
    WINEMU::HANDLE* handle = nullptr;
};

TEST_F(ReadFileTest, OverlappedOffsetCases) {
    struct Case {
        uint32_t offset, count;
        int32_t result;
        uint32_t read; // 0xFFFFFFFF: not written
        int32_t error;
    };
    // Offsets at or past the end (100, 250) fail with result 0 and leave got and ov.internal
    // untouched. A short read such as 90 + 16, which gives 10 bytes, succeeds but sets error 38. A
    // read ending exactly at 100 clears the error to 0.
    const Case cases[] = {
        {100, 16, 0, 0xFFFFFFFFu, 38}, // offset = size: nothing read
        {250, 16, 0, 0xFFFFFFFFu, 38},
        {90, 16, 1, 10, 38}, // short read reaching the end
        {84, 16, 1, 16, 0},  // exactly to the end
        {0, 16, 1, 16, 0},
        {99, 1, 1, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " count " << c.count);
        uint8_t buffer[32] = {};
        // 0xFFFFFFFF in got and ov.internal, and 1234 as the last error, reveal whether readFile
        // wrote each of them.
        uint32_t got = 0xFFFFFFFFu;
        WINEMU::OVERLAPPED ov{};
        ov.internal = 0xFFFFFFFFu;
        ov.offset = c.offset;
        WINEMU::emulatedLastError = 1234;
        EXPECT_EQ(WINEMU::readFile(handle, buffer, c.count, &got, &ov), c.result);
        EXPECT_EQ(got, c.read);
        // The byte count is stored in the OVERLAPPED's internal field as well as in got.
        EXPECT_EQ(ov.internal, c.read);
        EXPECT_EQ(WINEMU::emulatedLastError, c.error);
        if (c.read != 0xFFFFFFFFu && c.read > 0) {
            // Because byte i holds i, the first byte read equals the offset asked for.
            EXPECT_EQ(buffer[0], uint8_t(c.offset));
        }
    }
}

// Reads without OVERLAPPED advance a position: 64 bytes, then the remaining 36 ending in byte 99
// with error 38 for the short read. A third read at the end still returns 1, unlike an offset read
// at the end, and accepts a null count pointer.
TEST_F(ReadFileTest, SequentialReadsReachTheEnd) {
    uint8_t buffer[64];
    uint32_t got = 0;
    EXPECT_EQ(WINEMU::readFile(handle, buffer, 64, &got, nullptr), 1);
    EXPECT_EQ(got, 64u);
    EXPECT_EQ(WINEMU::emulatedLastError, 0);
    EXPECT_EQ(WINEMU::readFile(handle, buffer, 64, &got, nullptr), 1);
    EXPECT_EQ(got, 36u);
    EXPECT_EQ(buffer[35], 99);
    EXPECT_EQ(WINEMU::emulatedLastError, 38);
    EXPECT_EQ(WINEMU::readFile(handle, buffer, 64, nullptr, nullptr), 1);
    EXPECT_EQ(WINEMU::emulatedLastError, 38);
}

// A null handle and kInvalidHandle are both rejected with 0, and got keeps its 7.
TEST_F(ReadFileTest, NonFileHandlesFail) {
    uint8_t buffer[4];
    uint32_t got = 7;
    EXPECT_EQ(WINEMU::readFile(nullptr, buffer, 4, &got, nullptr), 0);
    EXPECT_EQ(WINEMU::readFile(WINEMU::kInvalidHandle, buffer, 4, &got, nullptr), 0);
    EXPECT_EQ(got, 7u);
}

// Origins 0, 1 and 2 count from the start, the current position and the end: 40, then 40 + 5 = 45,
// 100 - 10 = 90 and 90 - 5 = 85. Origin 7 still returns 1 but leaves 85, and 0 from the end gives
// 100.
TEST_F(ReadFileTest, SeekOrigins) {
    KOT::File& file = static_cast<WINEMU::WindowsFile*>(handle)->file;
    struct Case {
        int32_t offset, origin;
        int64_t position;
    };
    const Case cases[] = {
        {40, 0, 40}, {5, 1, 45}, {-10, 2, 90}, {-5, 1, 85}, {3, 7, 85}, {0, 2, 100},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(file.seek(c.offset, c.origin), 1);
        EXPECT_EQ(file.tell(), c.position) << c.offset << "/" << c.origin;
    }
    uint8_t byte = 0;
    // One byte before the end is offset 99, which holds 99.
    file.seek(-1, 2);
    EXPECT_EQ(file.read(&byte, 1), 1u);
    EXPECT_EQ(byte, 99);
}

// An unopened KOT::File reports failure as 0xFFFFFFFF from read and -1 from tell; findInPacks
// finds nothing here and leaves the size untouched.
TEST(FileLayer, ClosedFileReadsFail) {
    KOT::File file;
    uint8_t byte;
    EXPECT_EQ(file.read(&byte, 1), 0xFFFFFFFFu);
    EXPECT_EQ(file.tell(), -1);
    uint32_t size = 77;
    EXPECT_EQ(KOT::findInPacks("Default.png", &size), nullptr);
    EXPECT_EQ(size, 77u);
}

} // namespace

namespace {

// Counts this process's open descriptors by listing /proc/self/fd; the listing's own descriptor is
// counted alike in every call, so differences between calls are exact.
size_t openDescriptors() {
    size_t n = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

TEST(FileLayer, ClosingAFileHandleClosesItsDescriptor) {
    TempInstall t;
    t.writeInstallText("res/a.txt", "a");
    const size_t before = openDescriptors();
    WINEMU::HANDLE* h = WINEMU::createFile("d:\\res\\a.txt", WINEMU::kGenericRead);
    ASSERT_TRUE(WINEMU::isHandle(h));
    // One descriptor per open file handle, released again by closeHandle.
    EXPECT_EQ(openDescriptors(), before + 1);
    WINEMU::closeHandle(h);
    EXPECT_EQ(openDescriptors(), before);
    // A failed open leaves nothing open either.
    EXPECT_EQ(WINEMU::createFile("d:\\res\\none.txt", 0), WINEMU::kInvalidHandle);
    EXPECT_EQ(openDescriptors(), before);
}

} // namespace
