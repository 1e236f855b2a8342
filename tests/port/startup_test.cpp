// Start-up pieces that need no window: the per-user folder rule and the title file.
#include "port/mem/heap.h"
#include "port/startup/app_info.h"
#include "port/startup/port_startup.h"
#include "port/startup/user_folder_rule.h"
#include "port/thread/main_thread.h"
#include "port/time/port_time.h"
#include "port/userfolder.h"
#include "tests/support/app_info_builder.h"
#include "tests/support/testing/temp_install.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;
using testsupport::appInfoFile;
using testsupport::LineEnd;

namespace {

// Sets or unsets an environment variable for one scope.
class EnvVar {
public:
    // Keeps the previous value, if any, for the destructor; a null value unsets the variable
    // instead of setting it.
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    // Puts back the saved value, or unsets a variable that was not set before. name_ is kept as a
    // pointer, so the name must outlive the object; here every name is a literal.
    ~EnvVar() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

std::string folderName(const char* path) {
    char out[260];
    return programFolderName(path, out, sizeof out) ? out : "<none>";
}

// Only the last path component is used, and it is cut at its first lower-case ".exe". So
// "TOOL.EXE" stays whole, "my.exec" becomes "my", "a.exe.exe" becomes "a", a ".exe" directory name
// is ignored, and "/x/.exe" gives an empty name.
TEST(UserFolderRule, ProgramNameIsCutAtTheFirstLowerCaseExe) {
    struct { const char* path; const char* name; } cases[] = {
        {"/opt/game/tool.exe.bak", "tool"}, {"/opt/game/TOOL.EXE", "TOOL.EXE"},
        {"/opt/game/run.exe", "run"},       {"/usr/games/krux", "krux"},
        {"a.exe.exe", "a"},                 {"/x/.exe", ""},
        {"/dir.exe/prog", "prog"},          {"/x/my.exec", "my"},
    };
    for (auto c : cases) EXPECT_EQ(folderName(c.path), c.name) << c.path;
    // "longname" needs more than four bytes, so the call fails rather than cutting the name short.
    char tiny[4];
    EXPECT_FALSE(programFolderName("/x/longname", tiny, sizeof tiny));
}

// Each block's EnvVar objects restore the environment when the block ends, so each case starts
// from what the one before left.
TEST(UserFolderRule, BaseIsLocalAppDataThenXdgThenHome) {
    char out[260];
    {
        EnvVar local("LOCALAPPDATA", "/tmp/la"), xdg("XDG_DATA_HOME", "/tmp/xdg");
        ASSERT_TRUE(userFolderBase(out, sizeof out));
        EXPECT_STREQ(out, "/tmp/la");
    }
    {
        EnvVar local("LOCALAPPDATA", nullptr), xdg("XDG_DATA_HOME", "/tmp/xdg");
        ASSERT_TRUE(userFolderBase(out, sizeof out));
        EXPECT_STREQ(out, "/tmp/xdg");
    }
    {
        // An empty LOCALAPPDATA is passed over like an unset one; with XDG_DATA_HOME unset too,
        // the base is HOME followed by "/.local/share".
        EnvVar local("LOCALAPPDATA", ""), xdg("XDG_DATA_HOME", nullptr), home("HOME", "/home/someone");
        ASSERT_TRUE(userFolderBase(out, sizeof out));
        EXPECT_STREQ(out, "/home/someone/.local/share");
    }
    {
        // A 300-character base cannot fit the 260-byte buffer, so the call fails.
        std::string longBase(300, 'x');
        EnvVar local("LOCALAPPDATA", longBase.c_str());
        EXPECT_FALSE(userFolderBase(out, sizeof out));
    }
}

// Every folder the call creates gets mode 0700, while a folder that already exists keeps its 0750
// mode and its contents.
TEST(UserFolderRule, CreatesMissingParentsPrivatelyAndLeavesExistingFoldersAlone) {
    testsupport::TempInstall install;
    fs::path deep = install.root() / "a" / "b" / "c";
    ASSERT_TRUE(createFolderWithParents(deep.c_str()));
    for (fs::path p : {install.root() / "a", install.root() / "a" / "b", deep}) {
        struct stat st{};
        ASSERT_EQ(stat(p.c_str(), &st), 0) << p;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << p;
    }
    fs::path existing = install.root() / "kept";
    fs::create_directories(existing);
    chmod(existing.c_str(), 0750);
    // Puts a file inside the existing folder, so the test can check that the second call leaves it
    // there.
    install.writeInstallText("../kept/marker", "x");
    ASSERT_TRUE(createFolderWithParents(existing.c_str()));
    struct stat st{};
    ASSERT_EQ(stat(existing.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0750u);
    EXPECT_TRUE(fs::exists(existing / "marker"));
    // A file in the way is no folder.
    install.writeInstallText("../plainfile", "x");
    // A plain file standing where a parent folder should be makes the call fail.
    EXPECT_FALSE(createFolderWithParents((install.root() / "plainfile" / "sub").c_str()));
}

// The folder is the base joined with the program's name; the call creates it if it is missing and
// stores the path for userFolder().
TEST(UserFolderRule, StartUpStepFillsTheBufferWithTheProgramsFolder) {
    testsupport::TempInstall install;
    fs::path base = install.root() / "fresh" / "share";
    EnvVar local("LOCALAPPDATA", base.c_str());
    ASSERT_TRUE(setupUserFolder());
    fs::path expected = base / "test_port"; // this test program's name
    EXPECT_EQ(std::string(userFolder()), expected.string());
    EXPECT_TRUE(fs::is_directory(expected));
}

// readAppInfo leaves a MainThread instance behind. TearDown frees it the same way the tests do,
// with an explicit destructor call and then memFree, and clears the title so the next test starts
// without one.
class AppInfoFile : public ::testing::Test {
protected:
    void TearDown() override {
        if (MainThread* t = MainThread::s_pInstance) {
            t->~MainThread();
            memFree(t);
        }
        setAppTitle("");
    }
    testsupport::TempInstall install;
};

TEST_F(AppInfoFile, TitleComesFromTheWorkingDirectorysFile) {
    // The title must come out the same with CR or LF line ends. Each readAppInfo creates a new
    // main thread, so each pass frees its own before the next read.
    for (LineEnd end : {LineEnd::Cr, LineEnd::Lf}) {
        install.writeInstall("kotappinfo", appInfoFile("first line", {"My", " Title"}, end));
        readAppInfo();
        EXPECT_STREQ(appTitle(), "My Title");
        MainThread* t = MainThread::s_pInstance;
        t->~MainThread();
        memFree(t);
    }
    install.writeInstall("kotappinfo", appInfoFile("first line", {"My Title"}, LineEnd::CrLf));
    // A read with CRLF line ends returns 0 and also names the main thread, makes it the current
    // thread and takes the time base.
    EXPECT_EQ(readAppInfo(), 0);
    EXPECT_STREQ(appTitle(), "My Title");
    ASSERT_NE(MainThread::s_pInstance, nullptr);
    EXPECT_STREQ(MainThread::s_pInstance->name, "MainThread");
    EXPECT_EQ(KOT::currentThread(), MainThread::s_pInstance);
    EXPECT_GE(getTickCount(), 0); // the time base was just taken
}

// With no file in the working directory the stale title is replaced by an empty one, and the main
// thread is still created.
TEST_F(AppInfoFile, MissingFileGivesAnEmptyTitle) {
    setAppTitle("stale");
    EXPECT_EQ(readAppInfo(), 0);
    EXPECT_STREQ(appTitle(), "");
    EXPECT_NE(MainThread::s_pInstance, nullptr);
}

} // namespace
