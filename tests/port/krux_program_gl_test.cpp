// The krux program itself under Xvfb: per-user folder before the window, SIGTERM or closing
// the window ends it with code 0, a driver without OpenGL ends it with a message and code 1,
// the sample level's streamed sound reaches OpenAL's wave writer.
#include "tests/support/files.h"
#include "tests/support/level_builder.h"
#include "tests/support/png_builder.h"
#include "tests/support/shader_texts.h"
#include "tests/support/testing/sample_installation.h"
#include "tests/support/testing/temp_install.h"
#include "tests/port/krux_process.h"
#include "tests/port/window_closer.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <numbers>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

using kruxtest::KruxProcess;
using kruxtest::Outcome;

namespace {

// The per-user folder is made before the window: a test of it stops the program once it has
// started up, without waiting out the legal screen and the logos for the menu.
constexpr const char* kStartUpDone = "krux: start-up done";

mode_t modeOf(const fs::path& p) {
    struct stat st{};
    return stat(p.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

class KruxProgram : public ::testing::Test {
protected:
    // The shader texts the renderer start-up needs, with their includes.
    KruxProgram() {
        for (auto& [path, text] : testsupport::dataIncludeFiles()) install.writeInstallText(path, text);
        for (auto& [path, text] : testsupport::dataShaderFiles()) install.writeInstallText(path, text);
        for (auto& [name, text] : testsupport::gameShaderFiles()) install.writeInstallText(name, text);
    }
    kruxtest::KruxSetUp setUp{{}};
    const testsupport::TempInstall& install = setUp.temp(); // the working directory: a builder installation folder
};

TEST_F(KruxProgram, MakesThePerUserFolderAndEndsWithZeroOnSigterm) {
    const fs::path& local = setUp.local();
    fs::create_directories(local);
    KruxProcess krux = setUp.krux();
    bool seen = false;
    krux.checkBeforeStop = [&] { seen = fs::is_directory(local / "krux"); };
    Outcome o = krux.run(true);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(kruxtest::endedCleanly(o));
    EXPECT_EQ(modeOf(local / "krux"), 0700u);
}

TEST_F(KruxProgram, LeavesAnExistingPerUserFolderAlone) {
    const fs::path& local = setUp.local();
    fs::create_directories(local / "krux");
    chmod((local / "krux").c_str(), 0755);
    testsupport::writeText(local / "krux" / "keep.txt", "kept");
    KruxProcess krux = setUp.krux();
    krux.stopMarker = kStartUpDone;
    Outcome o = krux.run(true);
    EXPECT_TRUE(kruxtest::endedCleanly(o));
    EXPECT_EQ(modeOf(local / "krux"), 0755u);
    auto bytes = testsupport::readFileBytes(local / "krux" / "keep.txt");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "kept");
}

TEST_F(KruxProgram, WithoutLocalAppDataUsesXdgDataHomeAndMakesItsParents) {
    fs::path xdg = install.root() / "xdg" / "deep" / "share";
    KruxProcess krux = setUp.krux({{"LOCALAPPDATA", ""}, {"XDG_DATA_HOME", xdg.string()}});
    krux.stopMarker = kStartUpDone;
    Outcome o = krux.run(true);
    EXPECT_TRUE(kruxtest::endedCleanly(o));
    EXPECT_TRUE(fs::is_directory(xdg / "krux"));
    EXPECT_EQ(modeOf(install.root() / "xdg"), 0700u);
}

TEST_F(KruxProgram, WithNeitherItUsesTheHomeDataFolderOfAFreshAccount) {
    fs::path home = install.root() / "home";
    fs::create_directories(home); // no .local yet
    KruxProcess krux = setUp.krux({{"LOCALAPPDATA", ""}, {"XDG_DATA_HOME", ""}, {"HOME", home.string()}});
    krux.stopMarker = kStartUpDone;
    Outcome o = krux.run(true);
    EXPECT_TRUE(kruxtest::endedCleanly(o));
    EXPECT_TRUE(fs::is_directory(home / ".local" / "share" / "krux"));
}

TEST_F(KruxProgram, ADriverWithoutOpenGlEndsWithAMessageAndCodeOne) {
    const fs::path& local = setUp.local();
    KruxProcess krux = setUp.krux({{"SDL_VIDEODRIVER", "dummy"}});
    Outcome o = krux.run(false);
    EXPECT_TRUE(kruxtest::endedCleanly(o, 1));
    EXPECT_NE(o.err.find("krux: cannot open the window"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("krux: start-up done"), std::string::npos);
    // The per-user folder comes before the window.
    EXPECT_TRUE(fs::is_directory(local / "krux"));
}

TEST_F(KruxProgram, ShowsTheSplashThenRunsAndStops) {
    install.writeInstall("Default.png", testsupport::buildPng(testsupport::patternPng(6, 8, 64, 32)));
    install.writeInstallText("kotappinfo", "info\r\nkrux test\r\n");
    KruxProcess krux = setUp.krux();
    Outcome o = krux.run(true);
    EXPECT_TRUE(kruxtest::endedCleanly(o));
    EXPECT_EQ(o.err.find("splash"), std::string::npos) << o.err; // decoded without complaint
}

TEST_F(KruxProgram, EntersTheStartLevelWithItsMilestonesInOrder) {
    const fs::path& local = setUp.local();
    fs::create_directories(local);
    install.writeInstall("res/sample.gob", testsupport::levelGob("sample", testsupport::smallWorld()));
    KruxProcess krux = setUp.krux({{"KRUX_START_LEVEL", "sample"}});
    krux.stopMarker = "krux: level \"sample\" ready";
    Outcome o = krux.run(true);
    EXPECT_TRUE(kruxtest::endedCleanly(o));
    size_t at = 0;
    for (const char* milestone : {"krux: start-up done", "krux: legal screen done", "krux: menu entered",
                                  "krux: level \"sample\" ready"}) {
        const size_t found = o.err.find(milestone, at);
        ASSERT_NE(found, std::string::npos) << milestone << "\n" << o.err;
        at = found;
    }
}

// The watcher ends a run that uses more processor time than its budget (a runaway), whatever the
// wall clock says, and says so.
TEST_F(KruxProgram, ARunPastItsProcessorBudgetIsEnded) {
    KruxProcess krux = setUp.krux();
    krux.processorBudget = 0.5; // start-up under AddressSanitizer takes seconds of it
    krux.stopMarker = "\x01 never printed";
    Outcome o;
    EXPECT_NONFATAL_FAILURE(o = krux.run(true), "past the run's budget of 0.5 s");
    EXPECT_EQ(o.exitCode, -1) << "killed";
    EXPECT_GT(o.processorSeconds, 0.5);
}

// A level archive cut in half: the loading-screen thread shows the disk error screen while
// the main thread waits; a quit then ends the process once, with status 1 and no sanitizer
// report, however the two threads meet it (ten runs, side by side).
TEST_F(KruxProgram, AQuitOnTheDiskErrorScreenEndsTheProcessOnceWithStatusOne) {
    const fs::path& local = setUp.local();
    fs::create_directories(local);
    std::vector<uint8_t> gob = testsupport::levelGob("sample", testsupport::smallWorld());
    gob.resize(gob.size() / 2);
    install.writeInstall("res/sample.gob", gob);
    constexpr int kRuns = 10;
    std::vector<Outcome> outcomes(kRuns);
    std::vector<std::thread> runs;
    for (int i = 0; i < kRuns; ++i)
        runs.emplace_back([&, i] {
            KruxProcess krux = setUp.krux({{"LOCALAPPDATA", (local / std::to_string(i)).string()},
                                           {"KRUX_START_LEVEL", "sample"}});
            krux.stopMarker = "krux: disc read error";
            outcomes[size_t(i)] = krux.run(true);
        });
    for (std::thread& t : runs) t.join();
    for (int i = 0; i < kRuns; ++i) {
        const Outcome& o = outcomes[size_t(i)];
        EXPECT_TRUE(kruxtest::endedCleanly(o, 1)) << "run " << i;
        EXPECT_NE(o.err.find("krux: disc read error"), std::string::npos) << "run " << i;
    }
}

// The sample installation with the sample level "tutor" started at once: its ambience loop
// and entry music stream from their banks through OpenAL's wave writer into a file.
TEST_F(KruxProgram, TheSampleLevelsAmbienceReachesTheWaveWriter) {
    ASSERT_TRUE(testsupport::copySampleInstallation(install.install()));
    const fs::path wav = install.root() / "out.wav";
    const fs::path conf = install.root() / "alsoft.conf";
    testsupport::writeText(conf, "[general]\nsample-type = int16\nchannels = stereo\nfrequency = 48000\n"
                                 "[wave]\nfile = " + wav.string() + "\n");
    KruxProcess krux = setUp.krux({{"KRUX_START_LEVEL", "tutor"}, {"ALSOFT_DRIVERS", "wave"}, {"ALSOFT_CONF", conf.string()}});
    krux.stopMarker = "krux: level \"tutor\" ready";

    // The writer runs in real time, but the game feeds its streams a read every fourth frame:
    // on a loaded machine the sound starts late and has gaps (the menu's own sound may come
    // first). So the file is not read by time from its first loud sample but by tone, in
    // fifth-of-a-second blocks: the loop is a 110 Hz tone, the entry music 262 Hz then 393 Hz,
    // and no other sound of the installation is near those.
    constexpr size_t kBlockFrames = 48000 / 5;
    struct Block {
        bool loop = false, music = false;
    };
    std::vector<Block> blocks;
    // The header is finished only when the device closes, which the game never does: the
    // samples follow the "data" tag. Stereo 16-bit at 48 kHz; the blocks read so far are kept.
    const auto readBlocks = [&] {
        const std::vector<uint8_t> bytes = testsupport::readFileBytes(wav);
        const std::string text(bytes.begin(), bytes.end());
        const size_t data = text.find("data");
        if (data == std::string::npos || bytes.size() < data + 8) return;
        const size_t frames = (bytes.size() - data - 8) / 4;
        std::vector<int16_t> samples(2 * kBlockFrames);
        for (size_t b = blocks.size(); (b + 1) * kBlockFrames <= frames; ++b) {
            std::memcpy(samples.data(), bytes.data() + data + 8 + b * kBlockFrames * 4, samples.size() * 2);
            // The amplitude of one frequency in the block (Goertzel) over both channels.
            const auto amplitude = [&](double hz) {
                const double k = 2 * std::cos(2 * std::numbers::pi * hz / 48000);
                double s1 = 0, s2 = 0;
                for (size_t i = 0; i < kBlockFrames; ++i) {
                    const double s0 = (samples[2 * i] + samples[2 * i + 1]) / 2.0 + k * s1 - s2;
                    s2 = s1;
                    s1 = s0;
                }
                return 2 * std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - k * s1 * s2)) / kBlockFrames;
            };
            blocks.push_back({amplitude(110) > 1000, amplitude(262) > 1000 || amplitude(393) > 1000});
        }
    };
    // Past the entry music the loop still sounds, and repeats: after a block with the music,
    // 20 blocks with the loop's tone and without the music's, more than the loop's 3 s range
    // (15 blocks) played once holds. The block that makes them 20, or none.
    const auto loopPastTheMusic = [&]() -> size_t {
        size_t loopOnly = 0;
        bool music = false;
        for (size_t b = 0; b < blocks.size(); ++b) {
            music = music || blocks[b].music;
            if (music && blocks[b].loop && !blocks[b].music && ++loopOnly == 20) return b;
        }
        return SIZE_MAX;
    };
    krux.checkBeforeStop = [&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            readBlocks();
            if (loopPastTheMusic() != SIZE_MAX) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    };
    Outcome o = krux.run(true);
    EXPECT_TRUE(kruxtest::endedCleanly(o));

    readBlocks();
    std::string shape; // a letter per block: loop, music, both or silence
    for (const Block& b : blocks) shape += b.loop ? (b.music ? 'B' : 'L') : (b.music ? 'M' : '.');
    EXPECT_TRUE(std::any_of(blocks.begin(), blocks.end(), [](const Block& b) { return b.music; }))
        << "no entry music: " << shape;
    EXPECT_NE(loopPastTheMusic(), SIZE_MAX) << "the ambience loop does not repeat past the entry music: " << shape;
}

TEST_F(KruxProgram, PlaysTheMenuMovieOfTheSampleInstallation) {
    ASSERT_TRUE(testsupport::copySampleInstallation(install.install()));
    KruxProcess krux = setUp.krux();
    krux.stopMarker = "krux: movie \"empty.xmv\" 320x240";
    Outcome o = krux.run(true);
    EXPECT_TRUE(kruxtest::endedCleanly(o));
    const size_t menu = o.err.find("krux: menu entered");
    ASSERT_NE(menu, std::string::npos) << o.err;
    EXPECT_NE(o.err.find(krux.stopMarker, menu), std::string::npos) << o.err;
}

// The sample installation driven by an input script: four Enters start a one-player normal
// archer game in "cuttown" (after the first act movie); the pause key opens the pause menu,
// whose "menu_exittomenu" answered yes returns to the main menu; "menu_quittodesktop" ends the
// program with 0. The configuration file keeps the bytes it had at start-up.
TEST_F(KruxProgram, TheMainMenuStartsANewGameAndThePauseMenuLeadsBackAndOut) {
    ASSERT_TRUE(testsupport::copySampleInstallation(install.install()));
    std::string lines = "wait menu entered\n";
    auto keyAt = [&lines](int frame, const char* key) {
        lines += std::to_string(frame) + " key " + key + " down\n";
        lines += std::to_string(frame + 1) + " key " + key + " up\n";
    };
    for (int i = 0; i < 4; ++i) keyAt(140 + 10 * i, "Return"); // new game, one player, normal, archer
    lines += "wait level \"cuttown\" ready\n";
    keyAt(30, "Escape");
    for (int i = 0; i < 5; ++i) keyAt(40 + 6 * i, "Down"); // to "menu_exittomenu"
    keyAt(80, "Return");
    keyAt(90, "Left"); // yes
    keyAt(100, "Return");
    lines += "wait menu entered\n";
    for (int i = 0; i < 4; ++i) keyAt(140 + 6 * i, "Down"); // to "menu_quittodesktop"
    keyAt(170, "Return");
    const fs::path script = setUp.writeScript("menu.script", lines);

    const fs::path& local = setUp.local();
    KruxProcess krux = setUp.krux({{"KRUX_INPUT_SCRIPT", script.string()}});
    std::vector<uint8_t> configAtStart;
    krux.checkBeforeStop = [&] { configAtStart = testsupport::readFileBytes(local / "krux" / "krux.cfg"); };
    krux.stop = [](pid_t) {}; // the script ends the program
    Outcome o = krux.run(true);
    EXPECT_TRUE(kruxtest::endedCleanly(o));
    size_t at = 0;
    for (const char* milestone :
         {"krux: menu entered", "krux: new game: players 1, difficulty 1, classes 0 2, level cuttown",
          "krux: movie \"acttrans1.xmv\"", "krux: level \"cuttown\" ready", "krux: menu entered"}) {
        const size_t found = o.err.find(milestone, at);
        ASSERT_NE(found, std::string::npos) << milestone << "\n" << o.err;
        at = found + 1;
    }
    EXPECT_EQ(configAtStart.size(), 256u);
    EXPECT_EQ(testsupport::readFileBytes(local / "krux" / "krux.cfg"), configAtStart);
}

// The menus speak the desktop's language unless KRUX_LANGUAGE names one: the sample texts of
// each language start with its name. (The locale names' table is the store test's.)
TEST_F(KruxProgram, ShowsTheTextsOfTheDesktopsLanguage) {
    ASSERT_TRUE(testsupport::copySampleInstallation(install.install()));
    const fs::path script = setUp.writeScript("language.script", "wait menu entered\n");
    struct Case {
        const char* kruxLanguage;
        const char* lang;
        const char* shown;
    };
    const Case cases[] = {
        {"", "de_DE.UTF-8", "krux: menu text \"German: Start new game\""},
        {"french", "de_DE.UTF-8", "krux: menu text \"French: Start new game\""},
    };
    for (const Case& c : cases) {
        KruxProcess krux = setUp.krux({{"KRUX_INPUT_SCRIPT", script.string()},
                                       {"KRUX_LANGUAGE", c.kruxLanguage},
                                       {"LC_ALL", ""},
                                       {"LC_MESSAGES", ""},
                                       {"LANG", c.lang}});
        krux.stopMarker = kStartUpDone;
        Outcome o = krux.run(true);
        EXPECT_TRUE(kruxtest::endedCleanly(o)) << c.lang;
        EXPECT_NE(o.err.find(c.shown), std::string::npos) << c.lang << "\n" << o.err;
    }
}

// Found by the soak: an Escape held for a few frames, as a hand taps it, opened the pause menu
// and closed it again on the next frame (the back key pressed on every held frame).
TEST_F(KruxProgram, AnEscapeHeldForSomeFramesOpensThePauseMenuAndLeavesItOpen) {
    ASSERT_TRUE(testsupport::copySampleInstallation(install.install()));
    const fs::path script = setUp.writeScript("pause.script", "wait level \"sample\" ready\n"
                                                              "30 key Escape down\n38 key Escape up\n"
                                                              "60 key Down down\n61 key Down up\n"
                                                              "80 say pause checked\n");
    KruxProcess krux = setUp.krux(
        {{"KRUX_START_LEVEL", "sample"}, {"KRUX_MENU_REPORT", "1"}, {"KRUX_INPUT_SCRIPT", script.string()}});
    krux.stopMarker = "krux: pause checked";
    const Outcome o = krux.run(true);
    EXPECT_TRUE(kruxtest::endedCleanly(o));
    const size_t ready = o.err.find("krux: level \"sample\" ready");
    ASSERT_NE(ready, std::string::npos) << o.err;
    // The Down after the Escape moved the open menu's selection to its second row.
    EXPECT_NE(o.err.find("krux: menu row 1 \"menu_loadgame\"", ready), std::string::npos) << o.err;
}

TEST_F(KruxProgram, ABadInputScriptLineStopsStartUpWithItsLine) {
    const fs::path script = setUp.writeScript("bad.script", "wait menu entered\n3 key NoSuchKey down\n");
    KruxProcess krux = setUp.krux({{"KRUX_INPUT_SCRIPT", script.string()}});
    Outcome o = krux.run(false);
    EXPECT_TRUE(kruxtest::endedCleanly(o, 1));
    EXPECT_NE(o.err.find("line 2: no key named \"NoSuchKey\""), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("krux: menu entered"), std::string::npos);
}

// Closing the window during play ends the game like SIGTERM: the loading screen and the
// render thread stop before the process exits, and the code is 0 (under ThreadSanitizer a
// thread still drawing during the exit shows as a report and code 66).
TEST_F(KruxProgram, EndsWithZeroWhenItsWindowIsClosedDuringPlay) {
    install.writeInstall("res/sample.gob", testsupport::levelGob("sample", testsupport::smallWorld()));
    KruxProcess krux = setUp.krux({{"KRUX_START_LEVEL", "sample"}});
    krux.stopMarker = "krux: level \"sample\" ready";
    bool closed = false;
    krux.stop = [&](pid_t pid) {
        closed = closeWindowsOf(pid);
        if (!closed) kill(pid, SIGTERM);
    };
    Outcome o = krux.run(true);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(kruxtest::endedCleanly(o));
}

// Game time is frames: on the test's display (Xvfb, no vertical sync, so the swap interval
// holds nothing back) the program still presents 60 frames a second. It stops itself on the
// first frame of a quiet level; from the moment it goes on, the frames to the 301st (300 whole
// frame periods after the first frame's hand-over) take at least five seconds.
TEST_F(KruxProgram, PresentsAQuietLevelAtSixtyFramesASecond) {
    using Clock = std::chrono::steady_clock;
    install.writeInstall("res/sample.gob", testsupport::levelGob("sample", testsupport::smallWorld()));
    const fs::path script = setUp.writeScript(
        "pace.script", "wait level \"sample\" ready\n0 say pace start\n301 say pace end\n");
    KruxProcess krux = setUp.krux({{"KRUX_START_LEVEL", "sample"},
                                   {"KRUX_INPUT_SCRIPT", script.string()},
                                   {"KRUX_INPUT_SCRIPT_STOP_AT", "pace start"}});
    krux.stopMarker = "krux: pace end";
    Clock::time_point resumed{}, ended{};
    krux.progress = [&](pid_t pid, const std::string& err) {
        if (resumed == Clock::time_point{} && err.find("krux: pace start\n") != std::string::npos) {
            siginfo_t state{};
            if (waitid(P_PID, id_t(pid), &state, WSTOPPED | WEXITED | WNOWAIT) != 0 ||
                state.si_code != CLD_STOPPED) {
                ADD_FAILURE() << "krux did not stop at its first frame";
                return;
            }
            resumed = Clock::now();
            kill(pid, SIGCONT);
        }
        if (resumed != Clock::time_point{} && ended == Clock::time_point{} &&
            err.find("krux: pace end\n") != std::string::npos)
            ended = Clock::now();
    };
    Outcome o = krux.run(true);
    EXPECT_TRUE(kruxtest::endedCleanly(o));
    ASSERT_NE(resumed, Clock::time_point{}) << o.err;
    ASSERT_NE(ended, Clock::time_point{}) << o.err;
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(ended - resumed);
    // The one timing check: a lower bound (a slower machine only takes longer).
    EXPECT_GE(elapsed.count(), 5000000) << "300 frames in " << elapsed.count() / 300 << " us each";
    RecordProperty("microsecondsPerFrame", int(elapsed.count() / 300));
}

} // namespace

// The shader cache's counters a run prints at exit (KRUX_SHADER_CACHE_REPORT).
struct ShaderCacheLine {
    int warmUpCompiled = -1, warmUpLinked = -1, refused = -1, generated = -1, linked = -1;
};
ShaderCacheLine shaderCacheLine(const std::string& err) {
    ShaderCacheLine c;
    const size_t at = err.find("krux: shader cache: ");
    if (at != std::string::npos)
        std::sscanf(err.c_str() + at,
                    "krux: shader cache: warm-up compiled %d, linked %d, refused %d; draws generated %d, linked %d",
                    &c.warmUpCompiled, &c.warmUpLinked, &c.refused, &c.generated, &c.linked);
    return c;
}

// A warm start compiles nothing new: the sample installation's level is entered twice on one
// per-user folder. Whatever fixed-function shaders and links the first start's draws generate
// go to the per-user cache; the second start compiles and links exactly those in the warm-up,
// and its draws (fewer frames of the same level) generate and link nothing. The cache folder
// keeps the first start's files, none written again. (The sample installation's draws use the
// game's own shaders today, so its first start may generate none: the counts then stay 0.)
TEST_F(KruxProgram, ASecondStartCompilesNoShaderTheFirstStartCached) {
    ASSERT_TRUE(testsupport::copySampleInstallation(install.install()));
    const fs::path& local = setUp.local();
    const fs::path cache = local / "krux" / "xdk_fixedfunc_gen_1";
    const auto runFor = [&](int levelFrames) {
        const fs::path script = setUp.writeScript("warm" + std::to_string(levelFrames) + ".script",
                                                  "wait level \"cuttown\" ready\n" + std::to_string(levelFrames) + " say drawn\n");
        KruxProcess krux = setUp.krux({{"KRUX_START_LEVEL", "cuttown"},
                                       {"KRUX_INPUT_SCRIPT", script.string()},
                                       {"KRUX_SHADER_CACHE_REPORT", "1"}});
        krux.stopMarker = "krux: drawn";
        return krux.run(true);
    };
    std::map<std::string, fs::file_time_type> written;
    const auto listCache = [&] {
        std::map<std::string, fs::file_time_type> files;
        if (fs::is_directory(cache))
            for (const fs::directory_entry& e : fs::directory_iterator(cache)) files[e.path().filename()] = e.last_write_time();
        return files;
    };

    const Outcome first = runFor(90);
    ASSERT_TRUE(kruxtest::endedCleanly(first));
    const ShaderCacheLine cold = shaderCacheLine(first.err);
    ASSERT_GE(cold.generated, 0) << first.err;
    EXPECT_EQ(cold.warmUpCompiled, 0) << first.err;
    EXPECT_EQ(cold.refused, 0) << first.err;
    written = listCache();
    int texts = 0, links = 0;
    for (const auto& [name, time] : written) {
        (void)time;
        texts += name.ends_with(".xvu") || name.ends_with(".xpu");
        links += name.ends_with(".lnk");
    }
    EXPECT_EQ(texts, cold.generated);
    EXPECT_EQ(links, cold.linked);

    const Outcome second = runFor(45);
    ASSERT_TRUE(kruxtest::endedCleanly(second));
    const ShaderCacheLine warm = shaderCacheLine(second.err);
    EXPECT_EQ(warm.generated, 0) << second.err;
    EXPECT_EQ(warm.linked, 0) << second.err;
    EXPECT_EQ(warm.warmUpCompiled, cold.generated) << second.err;
    EXPECT_EQ(warm.warmUpLinked, cold.linked) << second.err;
    EXPECT_EQ(warm.refused, 0) << second.err;
    EXPECT_EQ(listCache(), written) << "the cache holds the first run's files, none written again";
}
