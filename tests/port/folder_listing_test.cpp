#include "port/file/directory.h"
#include "port/file/file.h"
#include "port/file/folder_listing.h"
#include "port/file/host_path.h"
#include "port/file/replace_file.h"
#include "tests/support/testing/temp_install.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;
using testsupport::TempInstall;

namespace {

// The resolved path under base, or "" when the lookup fails.
std::string resolved(const fs::path& base, const char* rel, bool lastMayBeMissing = false) {
    char out[KOT::kHostPathSize];
    if (!KOT::resolvePathNoCase(out, sizeof out, base.c_str(), rel, lastMayBeMissing)) return "";
    return fs::path(out).lexically_relative(base).string();
}

// Sets a folder's times to a fixed instant long past, so that they differ from any a kept
// listing saw (its change time moves to now as well).
void touchFolderInThePast(const fs::path& folder) {
    const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
}

TEST(FolderListing, LookupsAnswerAlikeWithAndWithoutAScope) {
    TempInstall t;
    for (const char* name : {"Map.gob", "MAP.gob", "map.GOB", "map.gob.bak", "ma.gob"})
        t.writeInstallText(std::string("Data/") + name, name);
    fs::create_symlink("nowhere", t.install() / "Data/dangling.gob");
    struct Case {
        const char* rel;
        bool lastMayBeMissing;
        const char* want;
    };
    const Case cases[] = {
        {"data/map.gob", false, "Data/MAP.gob"}, // the smallest spelling in byte order
        {"DATA/Ma.GOB", false, "Data/ma.gob"},
        {"data/map.gob.BAK", false, "Data/map.gob.bak"},
        {"data/map.go", false, ""},      // a prefix of a name is no match
        {"data/map.gobs", false, ""},    // nor a longer name
        {"data/New.gob", true, "Data/New.gob"},
        {"other/map.gob", true, ""},     // only the last component may be missing
        {"data//map.gob", false, "Data/MAP.gob"},
        {"data/dangling.gob", false, "Data/dangling.gob"}, // listed, yet no stat reaches it
        {"data/DANGLING.gob", false, "Data/dangling.gob"},
        {"Data/map.gob/x", false, ""}, // a file is no folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rel);
        EXPECT_EQ(resolved(t.install(), c.rel, c.lastMayBeMissing), c.want);
        KOT::FolderListingScope scope;
        EXPECT_EQ(resolved(t.install(), c.rel, c.lastMayBeMissing), c.want);
        EXPECT_EQ(resolved(t.install(), c.rel, c.lastMayBeMissing), c.want) << "from the kept listing";
    }
}

TEST(FolderListing, LargeFoldersAreListedWhole) {
    TempInstall t;
    // Several reads of the folder's entries are needed for this many names.
    for (int i = 0; i < 700; ++i) t.writeInstallText("big/Entry_" + std::to_string(i) + "_of_many.bin", "");
    KOT::FolderListingScope scope;
    for (int i : {0, 350, 699}) {
        const std::string name = "BIG/entry_" + std::to_string(i) + "_OF_MANY.bin";
        EXPECT_EQ(resolved(t.install(), name.c_str()), "big/Entry_" + std::to_string(i) + "_of_many.bin");
    }
    EXPECT_EQ(resolved(t.install(), "big/entry_700_of_many.bin"), "");
}

TEST(FolderListing, FilesTheFileLayerMakesDuringAScopeAreFound) {
    TempInstall t;
    t.writeInstallText("res/a.lmp", "a");
    t.writeUserText("saves/keep.bin", "k");
    KOT::FolderListingScope scope;
    EXPECT_EQ(resolved(t.install(), "res/B.LMP"), "");
    EXPECT_EQ(resolved(t.user(), "SAVES/NEW.BIN"), "");
    EXPECT_EQ(resolved(t.user(), "CACHE"), "");

    KOT::File file;
    ASSERT_EQ(file.open("saves/New.bin", KOT::kFileWrite), 1);
    file.close();
    EXPECT_EQ(resolved(t.user(), "SAVES/NEW.BIN"), "saves/New.bin");

    ASSERT_TRUE(KOT::replaceFileContents("U:\\saves\\Other.bin", "x", 1));
    EXPECT_EQ(resolved(t.user(), "saves/other.BIN"), "saves/Other.bin");

    ASSERT_EQ(KOT::createDirectory("Cache"), 1);
    EXPECT_EQ(resolved(t.user(), "CACHE"), "Cache");

    // A change made on another thread counts as well.
    std::thread([] {
        KOT::File other;
        ASSERT_EQ(other.open("saves/Thread.bin", KOT::kFileWrite), 1);
        other.close();
    }).join();
    EXPECT_EQ(resolved(t.user(), "saves/THREAD.bin"), "saves/Thread.bin");
}

TEST(FolderListing, FilesOthersWriteAreFoundOnceTheFolderTimesMove) {
    TempInstall t;
    t.writeInstallText("res/a.lmp", "a");
    KOT::FolderListingScope scope;
    EXPECT_EQ(resolved(t.install(), "res/B.lmp"), "");
    t.writeInstallText("res/b.lmp", "b"); // outside the file layer
    touchFolderInThePast(t.install() / "res");
    EXPECT_EQ(resolved(t.install(), "res/B.lmp"), "res/b.lmp");

    fs::remove(t.install() / "res/b.lmp");
    touchFolderInThePast(t.install() / "res");
    EXPECT_EQ(resolved(t.install(), "res/B.lmp"), "") << "a removed file is gone from the listing";
}

TEST(FolderListing, ASettledFolderListingServesTheNextScope) {
    TempInstall t;
    t.writeInstallText("res/a.lmp", "a");
    const fs::path res = t.install() / "res";
    // Kept past its scope only when the folder's times were over two seconds old at the read.
    auto changeTime = [&] {
        struct stat st {};
        EXPECT_EQ(stat(res.c_str(), &st), 0);
        return st.st_ctim.tv_sec;
    };
    while (changeTime() + 2 >= std::time(nullptr))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    {
        KOT::FolderListingScope scope;
        EXPECT_EQ(resolved(t.install(), "res/B.lmp"), "");
    }
    const uint64_t reads = KOT::folderListingReads();
    {
        KOT::FolderListingScope scope;
        EXPECT_EQ(resolved(t.install(), "res/B.lmp"), "");
        EXPECT_EQ(resolved(t.install(), "res/A.LMP"), "res/a.lmp");
    }
    EXPECT_EQ(KOT::folderListingReads(), reads) << "the kept listing answered";

    t.writeInstallText("res/b.lmp", "b"); // outside the file layer: only the folder's times move
    {
        KOT::FolderListingScope scope;
        EXPECT_EQ(resolved(t.install(), "res/B.lmp"), "res/b.lmp");
    }
    EXPECT_EQ(KOT::folderListingReads(), reads + 1);
    {
        KOT::FolderListingScope scope;
        EXPECT_EQ(resolved(t.install(), "res/B.lmp"), "res/b.lmp");
    }
    EXPECT_EQ(KOT::folderListingReads(), reads + 2)
        << "a folder changed moments ago is listed again";
}

TEST(FolderListing, NothingIsKeptOutsideAScope) {
    TempInstall t;
    t.writeInstallText("res/a.lmp", "a");
    {
        KOT::FolderListingScope outer;
        {
            KOT::FolderListingScope inner;
            EXPECT_EQ(resolved(t.install(), "res/B.lmp"), "");
        }
        EXPECT_EQ(resolved(t.install(), "res/B.lmp"), "") << "the outer scope still answers";
    }
    // Written outside the file layer without moving the folder's times: found at once, as no
    // listing outlives its scope.
    struct stat before;
    ASSERT_EQ(stat((t.install() / "res").c_str(), &before), 0);
    t.writeInstallText("res/b.lmp", "b");
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, (t.install() / "res").c_str(), times, 0), 0);
    EXPECT_EQ(resolved(t.install(), "res/B.lmp"), "res/b.lmp");
}

} // namespace
