// The sample-data tool's command line: an option prints the usage and writes nothing; the
// tests' writer of the sample installation passes any folder name as it is and reports the
// tool's refusal.
#include "tests/support/testing/sample_installation.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int status;
    std::string out;
};

// Runs the tool with one argument in `dir`, keeping its standard output.
ToolRun runTool(const fs::path& dir, const std::string& arg) {
    const std::string command = "cd '" + dir.string() + "' && '" KRUX_SAMPLE_DATA_PATH "' '" + arg + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ToolRun r{-1, {}};
    if (!pipe) return r;
    char buf[256];
    while (size_t n = std::fread(buf, 1, sizeof buf, pipe)) r.out.append(buf, n);
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

TEST(SampleDataTool, AnOptionPrintsTheUsageAndWritesNoFolder) {
    const fs::path dir = fs::temp_directory_path() / ("sample-data-args-" + std::to_string(getpid()));
    fs::create_directories(dir);
    struct Case {
        const char* arg;
        int status;
    } cases[] = {{"--help", 0}, {"-o", 2}, {"--out", 2}};
    for (const Case& c : cases) {
        const ToolRun r = runTool(dir, c.arg);
        EXPECT_EQ(r.status, c.status) << c.arg;
        EXPECT_NE(r.out.find("usage: sample-data <installation folder>"), std::string::npos) << c.arg << ": " << r.out;
        EXPECT_FALSE(fs::exists(dir / c.arg)) << c.arg;
    }
    EXPECT_TRUE(fs::is_empty(dir));
    fs::remove_all(dir);
}

TEST(SampleDataTool, TheWriterPassesAFolderNameAsItIsAndReportsARefusal) {
    const fs::path dir = fs::temp_directory_path() /
                         ("sample-data-it's \"a\" $HOME `x` folder-" + std::to_string(getpid()));
    fs::remove_all(dir);
    ASSERT_TRUE(testsupport::writeSampleInstallation(dir));
    EXPECT_TRUE(fs::is_regular_file(dir / "res" / "fx.lmp"));
    fs::remove_all(dir);
    // An option for a folder: the tool refuses it (status 2) and writes nothing.
    EXPECT_FALSE(testsupport::writeSampleInstallation("-x"));
    EXPECT_FALSE(fs::exists("-x"));
}

} // namespace
