// Every file of the sample installation damaged in turn, three ways: emptied, cut at half, and
// its first header word (a count, size or offset, after the magic where the format has one)
// set to 0x7FFFFFF0. krux is started on each broken copy with the level that reads the file,
// or at the main menu for the files every start reads, and ends in the game's behaviour: it
// reaches its goal with the file left out, shows the disk error screen, refuses the level, or
// cannot start and ends with status 1 and a line naming the file; never a crash or a sanitizer
// report.
//
// The test command runs a fixed seeded ninth of the cases ("Sample/"); the rest ("Rest/") run
// with KRUX_DAMAGE_ALL=1 (a test seam), each case named by its file and damage.
#include "tests/port/krux_process.h"
#include "tests/support/files.h"
#include "tests/support/testing/sample_installation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using kruxtest::KruxProcess;
using kruxtest::Outcome;

enum class Damage { Empty, Half, HugeField };

struct DamageCase {
    std::string file; // relative to the installation, '/' separated
    Damage damage = Damage::Empty;
    std::string level; // empty: the main menu
    std::string name;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

// The sample's level that exists only as a lump file (no archive), and which loads every model
// lump of the sample installation.
constexpr const char* kLumpLevel = "tutor";
// The level whose start plays the act movie.
constexpr const char* kMovieLevel = "cuttown";
// Files of "res/" that every start reads before the main menu shows (the rest of "res/" belongs
// to levels); files outside "res/" (shaders, the splash picture, the application file) are
// every start's as well.
const std::set<std::string> kSharedFiles = {
    "add_text.lmp", "add_texture.lmp", "armor.yak", "font.lmp",     "frontend.lmp", "fx.lmp",
    "globsnd.lmp",  "gtext.lmp",       "mainmenu.lmp", "mainmenu.va1", "mouth.lmp",   "mouth.vat",
    "plegal.lmp"};

std::string levelFor(const fs::path& relative, const std::set<std::string>& levels) {
    if (relative.parent_path() != "res") return {};
    const std::string stem = relative.stem().string(), ext = relative.extension().string();
    if (levels.count(stem) || stem == kLumpLevel) return stem;
    if (kSharedFiles.count(relative.filename().string())) return {};
    if (ext == ".xmv") return kMovieLevel;
    if (ext == ".lmp") return kLumpLevel;
    return {};
}

const char* damageName(Damage d) {
    switch (d) {
    case Damage::Empty: return "empty";
    case Damage::Half: return "half";
    default: return "huge_field";
    }
}

// A fixed seeded ninth of the cases, the same on every machine: each case starts krux on an
// installation of its own (seconds under the sanitizers, most of them the legal screen's
// hold), and a larger share would not fit the test command's time.
bool inTestCommand(const std::string& name) {
    uint32_t h = 2166136261u ^ 0x5EED;
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return h % 9 == 0;
}

std::vector<DamageCase> allCases() {
    std::vector<DamageCase> cases;
    const fs::path install = testsupport::sharedSampleInstallation();
    if (install.empty()) return cases;
    std::set<std::string> levels;
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(install)) {
        if (!e.is_regular_file()) continue;
        const fs::path relative = fs::relative(e.path(), install);
        files.push_back(relative);
        if (relative.parent_path() == "res" && relative.extension() == ".gob") levels.insert(relative.stem().string());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& relative : files)
        for (Damage d : {Damage::Empty, Damage::Half, Damage::HugeField}) {
            DamageCase c{relative.generic_string(), d, levelFor(relative, levels), {}};
            for (char ch : c.file) c.name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
            c.name += std::string("_") + damageName(d);
            cases.push_back(std::move(c));
        }
    return cases;
}

std::vector<DamageCase> casesOf(bool testCommand) {
    std::vector<DamageCase> chosen;
    for (DamageCase& c : allCases())
        if (inTestCommand(c.name) == testCommand) chosen.push_back(std::move(c));
    return chosen;
}

void damage(const fs::path& file, Damage d) {
    std::vector<uint8_t> bytes = testsupport::readFileBytes(file);
    switch (d) {
    case Damage::Empty: bytes.clear(); break;
    case Damage::Half: bytes.resize(bytes.size() / 2); break;
    case Damage::HugeField: {
        // After the magic: a picture's signature (its first chunk's length is big-endian), a
        // level archive's first lump name; other files start with their first count or size.
        const std::string ext = file.extension().string();
        const size_t at = ext == ".png" ? 8 : ext == ".gob" ? 36 : 0;
        const uint8_t huge[4] = {0xF0, 0xFF, 0xFF, 0x7F}; // 0x7FFFFFF0 little-endian
        for (size_t k = 0; k < 4 && at + k < bytes.size(); ++k) bytes[at + k] = ext == ".png" ? huge[3 - k] : huge[k];
        break;
    }
    }
    testsupport::writeFile(file, bytes);
}

class KruxDamagedFile : public ::testing::TestWithParam<DamageCase> {};

TEST_P(KruxDamagedFile, EndsInTheGamesBehaviour) {
    const DamageCase& c = GetParam();
    const bool inCommand = inTestCommand(c.name);
    const char* all = std::getenv("KRUX_DAMAGE_ALL");
    if (!inCommand && !(all && std::string(all) == "1")) GTEST_SKIP() << "with KRUX_DAMAGE_ALL=1";

    const kruxtest::KruxSetUp setUp({.sampleInstallation = true, .ownDisplay = true});
    ASSERT_TRUE(setUp.ready());
    damage(setUp.install() / c.file, c.damage);

    std::map<std::string, std::string> env;
    if (!c.level.empty()) env["KRUX_START_LEVEL"] = c.level;
    KruxProcess krux = setUp.krux(env);
    const std::string goal = c.level.empty() ? "krux: menu entered" : "krux: level \"" + c.level + "\" ready";
    bool stopped = false;
    // Stopped at its goal, at the disk error screen (shown until the window closes) or when the
    // level is refused.
    krux.progress = [&](pid_t pid, const std::string& err) {
        if (stopped) return;
        for (const std::string& end : {goal, std::string("krux: disc read error"), std::string("cannot be loaded")})
            if (err.find(end) != std::string::npos) {
                stopped = true;
                kill(pid, SIGTERM);
                return;
            }
    };
    krux.stopMarker = "\x01 never printed";
    const Outcome o = krux.run(false);

    const std::string where = c.name + " (started " + (c.level.empty() ? "at the menu" : "on " + c.level) + ")";
    for (const char* report : {"Sanitizer", "runtime error"})
        EXPECT_EQ(o.err.find(report), std::string::npos) << where << "\n" << o.err;
    ASSERT_TRUE(o.exitCode == 0 || o.exitCode == 1) << where << ": ended with " << o.exitCode << "\n" << o.err;
    const std::string fileName = fs::path(c.file).filename().string();
    const bool reachedGoal = o.err.find(goal) != std::string::npos;
    const bool diskError = o.err.find("krux: disc read error") != std::string::npos;
    const bool refusedLevel = o.err.find("cannot be loaded") != std::string::npos;
    const bool namedAtExit = o.exitCode == 1 && o.err.find(fileName) != std::string::npos;
    EXPECT_TRUE(reachedGoal || diskError || refusedLevel || namedAtExit)
        << where << ": none of its goal, the disk error screen, a refused level or a line naming the file\n"
        << o.err;
    // The disk error screen is shown until the window closes, then the status is 1.
    if (diskError) {
        EXPECT_EQ(o.exitCode, 1) << where << "\n" << o.err;
    }
}

std::string caseName(const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Sample, KruxDamagedFile, ::testing::ValuesIn(casesOf(true)), caseName);
INSTANTIATE_TEST_SUITE_P(Rest, KruxDamagedFile, ::testing::ValuesIn(casesOf(false)), caseName);

} // namespace
