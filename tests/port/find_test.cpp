/*
 * Checks directory searches and KOT::Directory against a TempInstall. searchAll drives
 * findFirstFile and WindowsFind::next to collect every name with its size. It also checks that
 * fields the search does not fill come back zeroed, and that next keeps returning 0 once done. The
 * Directory tests open folders by relative name, per-user folder first and ignoring case. They
 * then count entries, iterate them filtered by kind and pattern, and create folders one level
 * deep.
 */
#include "port/file/directory.h"
#include "port/file/find.h"
#include "port/userfolder.h"
#include "port/winemu/handle.h"
#include "tests/support/testing/temp_install.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace fs = std::filesystem;
using testsupport::TempInstall;

namespace {

// Every name a search yields, with its size.
std::map<std::string, uint32_t> searchAll(const char* pattern) {
    std::map<std::string, uint32_t> found;
    WINEMU::FindData data;
    // Filling with 0xAB makes any field that findFirstFile or next leaves unwritten fail the zero
    // checks below.
    std::memset(&data, 0xAB, sizeof data);
    WINEMU::HANDLE* h = WINEMU::findFirstFile(pattern, &data);
    // A failed search yields an empty map, so no match and a refused pattern read the same.
    if (!WINEMU::isHandle(h)) return found;
    EXPECT_EQ(h->kind, WINEMU::kHandleFind);
    auto* find = static_cast<WINEMU::WindowsFind*>(h);
    do {
        EXPECT_EQ(data.attributes, 0u);
        EXPECT_EQ(data.sizeHigh, 0u);
        EXPECT_EQ(data.lastWriteTime.low, 0u);
        EXPECT_EQ(data.alternateFileName[0], '\0');
        found[data.fileName] = data.sizeLow;
    } while (find->next(&data));
    EXPECT_EQ(find->next(&data), 0) << "stays at the end";
    WINEMU::closeHandle(h);
    return found;
}

TEST(FindFiles, PatternsSelectFilesOnly) {
    TempInstall t;
    t.writeInstallText("saves/a.sav", "12345");
    t.writeInstallText("saves/b.sav", "1");
    t.writeInstallText("saves/a.sav.bak", "x");
    t.writeInstallText("saves/a.sav.sav", "x");
    t.writeInstallText("saves/abc", "abc");
    // A folder whose name fits *.sav, to show that searches list files only.
    fs::create_directories(t.install() / "saves/dir.sav");

    struct Case {
        const char* pattern;
        std::map<std::string, uint32_t> names;
    };
    const Case cases[] = {
        {"d:\\saves\\*.sav", {{"a.sav", 5}, {"b.sav", 1}}},
        {"d:\\saves\\b*", {{"a.sav.bak", 1}, {"abc", 3}, {"b.sav", 1}}}, // "b" anywhere
        {"d:\\SAVES\\a.sav", {{"a.sav", 5}}}, // the folder is found ignoring case
        {"d:\\saves\\*.none", {}},
        {"d:\\nofolder\\*", {}},
        {"d:\\saves\\abc\\*", {}}, // a file is no folder
        {"d:\\..\\saves\\*", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(searchAll(c.pattern), c.names) << c.pattern;
}

TEST(FindFiles, PatternWithoutFolderListsThePerUserFolder) {
    TempInstall t;
    t.writeUserText("krux.cfg", "cfg");
    t.writeInstallText("installed.cfg", "x");
    EXPECT_EQ(searchAll("U:\\*.cfg"), (std::map<std::string, uint32_t>{{"krux.cfg", 3}}));
}

TEST(Directory, CountsAndIteratesByKind) {
    TempInstall t;
    fs::create_directories(t.user() / "empty");
    t.writeUserText("box/one.txt", "1");
    t.writeUserText("box/two.txt", "2");
    fs::create_directories(t.user() / "box/sub");

    KOT::Directory empty;
    ASSERT_EQ(empty.open("empty"), 1);
    EXPECT_EQ(empty.count(), 0);

    KOT::Directory box;
    ASSERT_EQ(box.open("BOX"), 1);
    // Three entries: two files and the folder sub.
    EXPECT_EQ(box.count(), 3);
    EXPECT_EQ(box.search, nullptr) << "count closes its search";

    struct Case {
        int32_t wanted;
        const char* pattern;
        std::set<std::string> names;
        int32_t kind;
    };
    // Kind 1 marks files and kind 2 folders; "T*" matches two.txt ignoring case, and ? stands for
    // one character.
    const Case cases[] = {
        {KOT::Directory::kWantFiles, nullptr, {"one.txt", "two.txt"}, 1},
        {KOT::Directory::kWantDirectories, nullptr, {"sub"}, 2},
        {KOT::Directory::kWantFiles, "T*", {"two.txt"}, 1},
        {KOT::Directory::kWantFiles, "?ne.*", {"one.txt"}, 1},
    };
    for (const auto& c : cases) {
        KOT::Directory::Iterator it(&box, c.pattern, c.wanted);
        KOT::Directory::Entry entry;
        std::set<std::string> names;
        while (it.next(&entry)) {
            EXPECT_EQ(entry.kind, c.kind);
            names.insert(entry.name);
        }
        EXPECT_EQ(names, c.names);
        // Running an iterator to its end leaves no open search on the directory.
        EXPECT_EQ(box.search, nullptr);
    }
}

TEST(Directory, PerUserFolderFirstAndRefusedPaths) {
    TempInstall t;
    t.writeUserText("shared/user.txt", "u");
    t.writeInstallText("shared/install.txt", "i");
    t.writeInstallText("installonly/a.txt", "a");

    KOT::Directory shared;
    ASSERT_EQ(shared.open("shared"), 1);
    // A folder present in both places opens the per-user copy.
    EXPECT_EQ(fs::path(shared.resolvedPath), t.user() / "shared");

    KOT::Directory installOnly;
    ASSERT_EQ(installOnly.open("installonly"), 1);
    EXPECT_EQ(installOnly.count(), 1);

    KOT::Directory parent;
    // Paths climbing out with .. are refused, and count on an unopened Directory gives 0.
    EXPECT_EQ(parent.open(".."), 0);
    EXPECT_EQ(parent.count(), 0);

    EXPECT_TRUE(KOT::isDirectory("shared"));
    EXPECT_TRUE(KOT::isDirectory("INSTALLONLY"));
    EXPECT_FALSE(KOT::isDirectory("installonly/a.txt"));
    EXPECT_FALSE(KOT::isDirectory("missing"));
    EXPECT_FALSE(KOT::isDirectory(".."));
}

TEST(Directory, CreateDirectoryMakesOneLevelInThePerUserFolder) {
    TempInstall t;
    EXPECT_EQ(KOT::createDirectory("made"), 1);
    EXPECT_TRUE(fs::is_directory(t.user() / "made"));
    EXPECT_EQ(KOT::createDirectory("made"), 0) << "exists";
    EXPECT_EQ(KOT::createDirectory("MADE"), 0) << "exists under another case";
    // Existing names in any case, nested paths and .. all fail.
    EXPECT_EQ(KOT::createDirectory("a/b"), 0) << "one level only";
    EXPECT_EQ(KOT::createDirectory("../escape"), 0);
    EXPECT_FALSE(fs::exists(t.user().parent_path() / "escape"));
    // Unlike a file write, creating a folder with the user folder unset fails and does not fall
    // back to the install folder.
    setUserFolder("");
    EXPECT_EQ(KOT::createDirectory("nouser"), 0);
    EXPECT_FALSE(fs::exists(t.install() / "nouser"));
}

} // namespace
