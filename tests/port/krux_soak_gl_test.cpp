// A soak of the krux program: each level of the sample installation (every "res/*.gob", so new
// levels join by themselves) played by a seeded random input script (tests/support/
// soak_script.h) for a set time, as many levels side by side as there are processors, each krux
// on a display of its own.
// Each run ends with no crash and no sanitizer report, its frames still advancing when the time
// is up (a "soak line" milestone answered after it), and every save it made loadable. Each
// failure names its level, seed and the script line reached; the script and the program's log
// are kept in the build folder's test-artefacts/soak/. Hands that leave the level for the main
// menu (a hero dies and the death menu's back is pressed) could choose "menu_quittodesktop"
// there: such a run ends at the main menu once its frames are seen advancing, and the level is
// started again with the next seed for the time left, so a level is soaked for its whole time.
//
// KRUX_SOAK_SECONDS (a test seam) sets the time a level (30 s by default); KRUX_SOAK_SEED (a test
// seam) plays every level with that seed in place of the fixed list: a person soaks for an hour
// with KRUX_SOAK_SECONDS=3600 and a new seed; KRUX_SOAK_LEVELS (a test seam) names the levels.
#include "save/save_format.h"
#include "tests/port/krux_process.h"
#include "tests/support/files.h"
#include "tests/support/soak_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using kruxtest::KruxProcess;
using kruxtest::KruxSetUp;
using kruxtest::Outcome;
using Clock = std::chrono::steady_clock;

// The seeds of the test command, one a level in turn.
constexpr uint32_t kSeeds[] = {7011, 7023, 7037, 7049, 7057, 7069, 7079, 7093};

int32_t soakSeconds() {
    const char* v = std::getenv("KRUX_SOAK_SECONDS");
    const int32_t s = v && *v ? std::atoi(v) : 30;
    return s > 0 ? s : 30;
}

bool chosenSeed(uint32_t& seed) {
    const char* v = std::getenv("KRUX_SOAK_SEED");
    if (!v || !*v) return false;
    seed = uint32_t(std::strtoul(v, nullptr, 0));
    return true;
}

// The installation's levels: the names of its level archives, or those of them that
// KRUX_SOAK_LEVELS (a test seam: names split by commas) lists.
std::vector<std::string> levelsOf(const fs::path& install) {
    std::set<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(install / "res"))
        if (e.path().extension() == ".gob") names.insert(e.path().stem().string());
    const char* chosen = std::getenv("KRUX_SOAK_LEVELS");
    if (!chosen || !*chosen) return {names.begin(), names.end()};
    std::vector<std::string> levels;
    std::string list = chosen;
    for (size_t at = 0; at <= list.size();) {
        const size_t comma = std::min(list.find(',', at), list.size());
        const std::string name = list.substr(at, comma - at);
        if (names.count(name)) levels.push_back(name);
        else ADD_FAILURE() << "KRUX_SOAK_LEVELS names \"" << name << "\", which the installation does not have";
        at = comma + 1;
    }
    return levels;
}

std::string lastLines(const std::string& text, int n) {
    size_t at = text.size();
    while (n-- > 0 && at > 0) {
        const size_t nl = text.rfind('\n', at - 1);
        if (nl == std::string::npos) return text;
        at = nl;
    }
    return text.substr(at);
}

// One start of krux on the level.
struct SoakRun {
    uint32_t seed = 0;
    testsupport::SoakScript script;
    fs::path scriptFile;
    Outcome outcome;
    bool answeredAfterTime = false;
    int32_t leftAtLine = 0; // the script line where the hands left the level for the main menu
    double playedSeconds = 0;
};

struct Soak {
    std::string level;
    uint32_t seed = 0;
    std::unique_ptr<KruxSetUp> setUp;
    std::vector<SoakRun> runs;
};

// Plays one start for at most `seconds` after the script's first line.
void playOnce(const Soak& s, SoakRun& r, int32_t seconds) {
    // Frames enough for a program running at full speed the whole time, and then some.
    testsupport::SoakScriptOptions options;
    options.seed = r.seed;
    options.frames = seconds * 60 * 3 / 2 + 1200;
    options.startMilestone = "level \"" + s.level + "\" ready";
    r.script = testsupport::soakScript(options);
    r.scriptFile = s.setUp->writeScript("soak-" + std::to_string(r.seed) + ".script", r.script.text);

    KruxProcess krux = s.setUp->krux({{"KRUX_START_LEVEL", s.level}, {"KRUX_INPUT_SCRIPT", r.scriptFile.string()}});
    // The time counts from the script's first line, played once the level is ready.
    std::optional<Clock::time_point> start;
    int32_t says = 0, saysAtTime = -1;
    size_t read = 0; // stderr counted so far, up to its last whole line
    Clock::time_point timeUp{};
    bool stopped = false;
    const std::string ready = "krux: level \"" + s.level + "\" ready";
    bool inLevel = false;
    krux.progress = [&](pid_t pid, const std::string& err) {
        if (stopped) return;
        const size_t end = err.rfind('\n');
        if (end != std::string::npos && end + 1 > read) {
            const std::string lines = err.substr(read, end + 1 - read);
            says += testsupport::soakSaysIn(lines);
            read = end + 1;
            if (lines.find(ready) != std::string::npos) inLevel = true;
            // The hands left the game for the main menu (the death menu's back, say), where they
            // could choose "menu_quittodesktop": the run ends there, once a frame more is seen.
            if (inLevel && lines.find("krux: menu entered") != std::string::npos && saysAtTime < 0) {
                r.leftAtLine = testsupport::soakLineReached(err);
                saysAtTime = says;
                timeUp = Clock::now();
            }
        }
        const Clock::time_point now = Clock::now();
        if (!start) {
            if (says > 0) start = now;
            return;
        }
        if (saysAtTime < 0) {
            if (now - *start < std::chrono::seconds(seconds)) return;
            saysAtTime = says;
            timeUp = now;
            return;
        }
        if (says > saysAtTime) {
            r.answeredAfterTime = true;
            stopped = true;
            kill(pid, SIGTERM);
        } else if (now - timeUp > std::chrono::minutes(2)) {
            // A guard against a hang, not a timing check: the frames stopped.
            stopped = true;
            kill(pid, SIGKILL);
        }
    };
    krux.stopMarker = "\x01 never printed";
    r.outcome = krux.run(false);
    if (start && saysAtTime >= 0) r.playedSeconds = std::chrono::duration<double>(timeUp - *start).count();
}

// Why the run failed, empty when it did not.
std::string judgeRun(const Soak& s, const SoakRun& r) {
    const Outcome& o = r.outcome;
    std::string why;
    const testing::AssertionResult clean = kruxtest::endedCleanly(o, 0);
    if (!clean) why += "krux did not end cleanly (status " + std::to_string(o.exitCode) + ")\n";
    if (o.err.find("level \"" + s.level + "\" ready") == std::string::npos) why += "the level never got ready\n";
    if (!r.answeredAfterTime) why += "its frames did not advance once the time was up\n";
    return why;
}

// Starts the level again with the next seed while the hands left it early and time is left.
void play(Soak& s, int32_t seconds) {
    double left = seconds;
    for (uint32_t seed = s.seed;; seed += 1000003u) {
        SoakRun& r = s.runs.emplace_back();
        r.seed = seed;
        playOnce(s, r, int32_t(std::ceil(left)));
        if (r.leftAtLine == 0 || !judgeRun(s, r).empty()) return;
        left -= r.playedSeconds;
        if (left < 5) return;
    }
}

// Why the level's saves fail, empty when every one loads.
std::string judgeSaves(const Soak& s) {
    std::string why;
    const fs::path saves = s.setUp->local() / "krux" / "savedata";
    std::error_code ec;
    if (fs::is_directory(saves, ec))
        for (const fs::directory_entry& folder : fs::directory_iterator(saves)) {
            const fs::path file = folder.path() / "krux.sav";
            if (!fs::exists(file)) continue;
            const std::vector<uint8_t> bytes = testsupport::readFileBytes(file);
            const SaveCheck check = checkSaveImage(bytes.data(), bytes.size(), SaveCheckScope::Whole);
            if (!check.ok())
                why += "the save " + file.string() + " does not load: " + saveFaultName(check.fault) + " at " +
                       std::to_string(check.offset) + "\n";
        }
    return why;
}

TEST(KruxSoak, EveryLevelPlaysOnUnderRandomHands) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "soaked by the AddressSanitizer build";
#endif
    const int32_t seconds = soakSeconds();
    uint32_t seed = 0;
    const bool oneSeed = chosenSeed(seed);

    std::vector<Soak> soaks;
    {
        const KruxSetUp probe({.sampleInstallation = true});
        ASSERT_TRUE(probe.ready());
        for (const std::string& level : levelsOf(probe.install())) {
            soaks.emplace_back();
            soaks.back().level = level;
        }
    }
    ASSERT_FALSE(soaks.empty()) << "no level archive in the sample installation";
    for (size_t i = 0; i < soaks.size(); ++i) {
        Soak& s = soaks[i];
        s.seed = oneSeed ? seed : kSeeds[i % std::size(kSeeds)];
        s.setUp = std::make_unique<KruxSetUp>(KruxSetUp::Options{.sampleInstallation = true, .ownDisplay = true});
        ASSERT_TRUE(s.setUp->ready()) << s.level;
    }

    // As many levels at once as there are processors: every krux of the sanitizer build holds
    // over half a gigabyte, and all the levels at once would not fit a small machine's memory.
    const size_t atOnce = std::max(2u, std::thread::hardware_concurrency());
    for (size_t first = 0; first < soaks.size(); first += atOnce) {
        std::vector<std::thread> runs;
        for (size_t i = first; i < std::min(soaks.size(), first + atOnce); ++i)
            runs.emplace_back([&s = soaks[i], seconds] { play(s, seconds); });
        for (std::thread& t : runs) t.join();
    }

    for (Soak& s : soaks) {
        for (const SoakRun& r : s.runs) {
            const int32_t line = testsupport::soakLineReached(r.outcome.err);
            std::printf("soak of \"%s\", seed %u: %.0f s, %d soak lines played, script line %d reached",
                        s.level.c_str(), r.seed, r.playedSeconds,
                        testsupport::soakSaysIn(r.outcome.err), line);
            if (r.leftAtLine > 0) std::printf(", left the level for the main menu at line %d", r.leftAtLine);
            std::printf("\n");
            const std::string why = judgeRun(s, r);
            if (why.empty()) continue;
            const fs::path kept = fs::path(KRUX_TEST_ARTEFACTS) / "soak";
            fs::create_directories(kept);
            const std::string stem = s.level + "-" + std::to_string(r.seed);
            testsupport::writeText(kept / (stem + ".script"), r.script.text);
            testsupport::writeText(kept / (stem + ".log"), r.outcome.err);
            ADD_FAILURE() << "soak of level \"" << s.level << "\", seed " << r.seed << ", reached script line " << line
                          << ":\n"
                          << why << "(script and log in " << kept.string() << "/" << stem << ".*)\n"
                          << lastLines(r.outcome.err, 80);
        }
        const std::string why = judgeSaves(s);
        if (!why.empty()) ADD_FAILURE() << "soak of level \"" << s.level << "\":\n" << why;
    }
}

} // namespace
