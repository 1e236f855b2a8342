/*
 * Exercises the save-container calls. createSaveGame makes a folder under the user's savedata and
 * writes its "U:\" path. SaveGameFind lists container folders with their times, deleteSaveGame
 * empties one, and formatSavePath builds the path alone. Each test runs inside a TempInstall whose
 * install, user and root folders are checked directly. UTF-16 names are narrowed by keeping each
 * unit's low byte, and refused names return 82 and touch nothing; 0 is success.
 */
#include "port/save/save_container.h"
#include "port/userfolder.h"
#include "tests/support/files.h"
#include "tests/support/savedata_fixture.h"
#include "tests/support/testing/temp_install.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;
using testsupport::TempInstall;

namespace {

// Every path under root (relative), to show that a call touched nothing.
std::set<std::string> tree(const fs::path& root) {
    std::set<std::string> names;
    for (auto& e : fs::recursive_directory_iterator(root))
        names.insert(fs::relative(e.path(), root).string());
    return names;
}

std::vector<WINEMU::SaveGameFindData> enumerate() {
    std::vector<WINEMU::SaveGameFindData> all;
    WINEMU::SaveGameFind find;
    WINEMU::SaveGameFindData data;
    // next returns nonzero and fills data while entries remain; each entry is copied out.
    while (find.next(&data))
        all.push_back(data);
    EXPECT_EQ(find.next(&data), 0) << "a further call stays at the end";
    return all;
}

std::string narrow(const char16_t* wide) {
    std::string s;
    // Only each code unit's low byte is kept, matching the narrowing the save calls are expected
    // to do.
    for (; *wide; ++wide)
        s += char(*wide);
    return s;
}

uint64_t join(const WINEMU::FILETIME& t) {
    // FILETIME splits a count of 100-ns units into high and low 32-bit halves.
    return (uint64_t(t.high) << 32) | t.low;
}

TEST(SaveContainers, CreateOnceThenRefuse) {
    TempInstall t;
    char path[260] = {};
    EXPECT_EQ(WINEMU::createSaveGame("U:\\", u"Slot1", 0, 0, path, sizeof path), 0u);
    EXPECT_STREQ(path, "U:\\savedata\\Slot1\\");
    EXPECT_TRUE(fs::is_directory(t.user() / "savedata/Slot1"));

    t.writeUserText("savedata/Slot1/krux.sav", "game");
    const auto before = tree(t.root());
    char again[260] = "untouched";
    // A result of 82 with the output buffer unchanged means refused, and the tree comparison shows
    // nothing was written.
    EXPECT_EQ(WINEMU::createSaveGame("U:\\", u"Slot1", 0, 0, again, sizeof again), 82u);
    EXPECT_STREQ(again, "untouched");
    EXPECT_EQ(WINEMU::createSaveGame("U:\\", u"SLOT1", 0, 0, again, sizeof again), 82u)
        << "folder names ignore case";
    EXPECT_EQ(tree(t.root()), before);
}

TEST(SaveContainers, ContainerUnderTheWorkingDirectoryCountsAsExisting) {
    TempInstall t;
    fs::create_directories(t.install() / "savedata/Slot3");
    char path[260] = {};
    // With a null first argument, a container under the install folder counts as existing, so none
    // is made under the user folder.
    EXPECT_EQ(WINEMU::createSaveGame(nullptr, u"Slot3", 0, 0, path, sizeof path), 82u);
    EXPECT_FALSE(fs::exists(t.user() / "savedata/Slot3"));
}

TEST(SaveContainers, EnumerateGivesDirectoriesWithTimesThenEnds) {
    TempInstall t;
    char path[260];
    const auto start = std::chrono::system_clock::now();
    ASSERT_EQ(WINEMU::createSaveGame(nullptr, u"Slot1", 0, 0, path, sizeof path), 0u);
    ASSERT_EQ(WINEMU::createSaveGame(nullptr, u"Slot2", 0, 0, path, sizeof path), 0u);
    // A plain file in savedata must not be listed, so only the two folders are expected.
    t.writeUserText("savedata/stray.txt", "not a container");

    const auto all = enumerate();
    ASSERT_EQ(all.size(), 2u);
    std::set<std::string> names;
    for (const auto& d : all) {
        const std::string name = narrow(d.displayName);
        names.insert(name);
        // The same attribute value is expected for every listed container; fileName stays empty,
        // and the name comes through displayName.
        EXPECT_EQ(d.findData.attributes, 0x10u) << name;
        EXPECT_EQ(std::string(d.path), "U:\\savedata\\" + name + "\\");
        EXPECT_EQ(d.findData.fileName[0], '\0');

        // Creation time: the folder's birth time where the file system keeps one, else mtime.
        struct statx sx;
        ASSERT_EQ(statx(AT_FDCWD, (t.user() / "savedata" / name).c_str(), 0,
                        STATX_BASIC_STATS | STATX_BTIME, &sx),
                  0);
        const int64_t birth =
            (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_mtime.tv_sec;
        // Times are whole seconds since the Unix epoch in 100-ns units, with no further offset: 1
        // s gives 10,000,000.
        EXPECT_EQ(join(d.findData.creationTime), uint64_t(birth) * 10000000u);
        EXPECT_EQ(join(d.findData.lastWriteTime), uint64_t(sx.stx_mtime.tv_sec) * 10000000u);
        const int64_t startSeconds =
            std::chrono::duration_cast<std::chrono::seconds>(start.time_since_epoch()).count();
        // Allows five seconds of slack before the test started.
        EXPECT_GE(int64_t(join(d.findData.creationTime) / 10000000u), startSeconds - 5);
    }
    EXPECT_EQ(names, (std::set<std::string>{"Slot1", "Slot2"}));
}

TEST(SaveContainers, EnumerateWithoutSavedataYieldsNothing) {
    TempInstall t;
    EXPECT_TRUE(enumerate().empty());
}

TEST(SaveContainers, DeleteRemovesFilesAndFolder) {
    TempInstall t;
    char path[260];
    ASSERT_EQ(WINEMU::createSaveGame(nullptr, u"Slot1", 0, 0, path, sizeof path), 0u);
    ASSERT_EQ(WINEMU::createSaveGame(nullptr, u"Slot2", 0, 0, path, sizeof path), 0u);
    t.writeUserText("savedata/Slot1/krux.sav", "a");
    t.writeUserText("savedata/Slot1/extra.bin", "b");

    EXPECT_EQ(WINEMU::deleteSaveGame(u"Slot1"), 0u);
    EXPECT_FALSE(fs::exists(t.user() / "savedata/Slot1"));
    const auto all = enumerate();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(narrow(all[0].displayName), "Slot2");
    // Deleting a container that is gone, or never existed, still returns 0.
    EXPECT_EQ(WINEMU::deleteSaveGame(u"Slot1"), 0u) << "no longer there";
    EXPECT_EQ(WINEMU::deleteSaveGame(u"Never"), 0u);
}

TEST(SaveContainers, LinksAreNeitherListedNorDeletedThrough) {
    TempInstall t;
    const fs::path elsewhere = t.root() / "elsewhere";
    testsupport::writeFile(elsewhere / "krux.sav", {1, 2, 3});
    testsupport::writeFile(elsewhere / "keep.txt", {4});
    testsupport::SavedataFolder savedata(t.user());
    savedata.linkedFolder("linked", elsewhere);
    savedata.validSave("real", 0);
    // A link to a file inside a real save folder.
    fs::create_symlink(elsewhere / "keep.txt", savedata.folder("real") / "pointer");

    const auto all = enumerate();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(narrow(all[0].displayName), "real");
    // A symlinked folder is neither listed nor reported as an existing container.
    EXPECT_FALSE(WINEMU::saveGameExists(u"linked"));
    EXPECT_TRUE(WINEMU::saveGameExists(u"real"));

    // Deleting it leaves the link and everything it points to in place.
    EXPECT_EQ(WINEMU::deleteSaveGame(u"linked"), 0u);
    EXPECT_TRUE(fs::exists(elsewhere / "krux.sav"));
    EXPECT_TRUE(fs::exists(elsewhere / "keep.txt"));
    EXPECT_TRUE(fs::is_symlink(savedata.folder("linked")));

    // The real folder loses its file; the link stays, and so does the folder.
    EXPECT_EQ(WINEMU::deleteSaveGame(u"real"), 0u);
    EXPECT_FALSE(fs::exists(savedata.folder("real") / "krux.sav"));
    EXPECT_TRUE(fs::is_symlink(savedata.folder("real") / "pointer"));
    EXPECT_TRUE(WINEMU::saveGameExists(u"real"));
    EXPECT_TRUE(fs::exists(elsewhere / "keep.txt"));
}

TEST(SaveContainers, AFolderHoldingAFolderStays) {
    TempInstall t;
    testsupport::SavedataFolder savedata(t.user());
    savedata.folderWithSubfolder("save0001", 0);
    // The files go, but a subfolder keeps the container itself in place.
    EXPECT_EQ(WINEMU::deleteSaveGame(u"save0001"), 0u);
    EXPECT_TRUE(WINEMU::saveGameExists(u"save0001"));
    EXPECT_TRUE(fs::exists(savedata.folder("save0001") / "inner" / "note.txt"));
    EXPECT_FALSE(fs::exists(savedata.folder("save0001") / "krux.sav"));
}

TEST(SaveContainers, NarrowingKeepsLowBytes) {
    TempInstall t;
    char path[260];
    // U+0153 narrows to 'S'.
    EXPECT_EQ(WINEMU::createSaveGame(nullptr, u"\u0153lot1", 0, 0, path, sizeof path), 0u);
    EXPECT_STREQ(path, "U:\\savedata\\Slot1\\");
    EXPECT_TRUE(fs::is_directory(t.user() / "savedata/Slot1"));
    char formatted[260];
    EXPECT_TRUE(WINEMU::formatSavePath(formatted, sizeof formatted, u"\u0153lot1"));
    EXPECT_STREQ(formatted, "U:\\savedata\\Slot1\\");
    char small[8];
    // An 8-byte buffer takes 7 characters plus the terminator; truncation still returns true.
    EXPECT_TRUE(WINEMU::formatSavePath(small, sizeof small, u"Slot1"));
    EXPECT_STREQ(small, "U:\\save");
}

TEST(SaveContainers, RefusedNamesTouchNothing) {
    TempInstall t;
    t.writeUserText("krux.cfg", "configuration");
    t.writeUserText("savedata/keep.txt", "keep");
    t.writeUserText("savedata/Slot1/krux.sav", "game");
    const std::u16string twoHundred(200, u'a');
    // U+012F and U+015C have low bytes '/' and '\', so after narrowing they are refused like plain
    // separators. 128 and 200 units exceed the length limit, and 0x01 and 0x7F are control
    // characters.
    const std::u16string refused[] = {
        u"..",
        u".",
        u"",
        u"a\u012Fb" /* low byte '/' */,
        u"\u012F",
        twoHundred,
        std::u16string(128, u'b'),
        u"a:b",
        u"a\\b",
        u"a/b",
        u"a\u0001b",
        u"\u015C" /* '\' */,
        u"Slot1\u007F",
    };
    const auto before = tree(t.root());
    for (const auto& name : refused) {
        SCOPED_TRACE(testing::Message() << "name length " << name.size());
        char path[260] = "untouched";
        EXPECT_EQ(WINEMU::createSaveGame(nullptr, name.c_str(), 0, 0, path, sizeof path), 82u);
        EXPECT_STREQ(path, "untouched");
        EXPECT_EQ(WINEMU::deleteSaveGame(name.c_str()), 0u);
        char formatted[260] = "x";
        EXPECT_FALSE(WINEMU::formatSavePath(formatted, sizeof formatted, name.c_str()));
        // A refused name leaves the formatted buffer empty, not holding its earlier text.
        EXPECT_STREQ(formatted, "");
        EXPECT_EQ(tree(t.root()), before);
    }
    // 127 characters is the longest name.
    char path[260];
    EXPECT_EQ(
        WINEMU::createSaveGame(nullptr, std::u16string(127, u'c').c_str(), 0, 0, path, sizeof path),
        0u);
}

TEST(SaveContainers, NoPerUserFolderMakesNoContainer) {
    TempInstall t;
    // With an empty user folder there is nowhere to create, so the call is refused rather than
    // using the install folder or the file-system root.
    setUserFolder("");
    char path[260] = {};
    EXPECT_EQ(WINEMU::createSaveGame(nullptr, u"Slot1", 0, 0, path, sizeof path), 82u);
    EXPECT_FALSE(fs::exists(t.install() / "savedata"));
    EXPECT_FALSE(fs::exists("/savedata/Slot1"));
}

} // namespace
