#pragma once
// The krux program run as a child process in the working directory with its own environment
// changes, its standard output and error collected.
#include "tests/port/own_display.h"
#include "tests/support/testing/temp_install.h"

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace kruxtest {

struct Outcome {
    int exitCode = -1; // -1: ended by a signal
    std::string out, err;
    double wallSeconds = 0;      // from the start to the end of the process
    double processorSeconds = 0; // the processor time all its threads used, as last seen
};

// What a run of krux may spend, counted in its own processor time (all its threads), which a
// machine loaded by other work does not stretch as it stretches the wall clock: a floor for
// start-up, level loads and exit, and a share for each frame its input script plays (a "wait"
// line counted as a stretch of play of its own). Generous: a run past it is a runaway (a
// script waiting for a milestone that never comes while the program goes on printing), not a
// slow machine. Without a script (empty text), the floor alone.
double processorBudgetSeconds(const std::string& scriptText);

// The program under test: KRUX_TEST_BINARY when set (the optimised build's, say), else the
// one built beside the tests.
std::string kruxBinary();

// Runs krux with the given environment changes (empty value: unset). When stopAfterStart is
// set, stops it (SIGTERM unless `stop` says otherwise) once stderr shows `stopMarker`.
class KruxProcess {
public:
    explicit KruxProcess(std::map<std::string, std::string> env) : env_(std::move(env)) {}

    Outcome run(bool stopAfterStart);

    // Runs while krux is in its game loop, before it is stopped.
    std::function<void()> checkBeforeStop = [] {};
    // Stops the running program.
    std::function<void(pid_t)> stop;
    // The milestone on stderr after which it is stopped.
    std::string stopMarker = "krux: menu entered";
    // The processor time the run may use before it is ended as a runaway; 0: the budget of
    // the input script that KRUX_INPUT_SCRIPT names (processorBudgetSeconds).
    double processorBudget = 0;
    // Called with the process id once it runs (a screenshot taker, say).
    std::function<void(pid_t)> started = [](pid_t) {};
    // Called with stderr so far each time it grows, while the program runs.
    std::function<void(pid_t, const std::string&)> progress = [](pid_t, const std::string&) {};

private:
    std::map<std::string, std::string> env_;
};

// Success when krux ended with `exitCode` and its output holds no sanitizer report, no
// runtime error and no OpenAL error; else the failure with its standard error.
testing::AssertionResult endedCleanly(const Outcome& o, int exitCode = 0);

// What a run of krux starts from: a temporary installation (the working directory, left with
// the set-up), a per-user folder for LOCALAPPDATA (root()/"appdata", not made), the sample
// installation written into the installation when asked, and a virtual display of the test's
// own when asked (else the one the test runs on).
class KruxSetUp {
public:
    struct Options {
        bool sampleInstallation = false;
        bool ownDisplay = false;
    };
    explicit KruxSetUp(Options options);
    ~KruxSetUp();

    // Success when everything asked for is there; else what is missing.
    testing::AssertionResult ready() const;

    const testsupport::TempInstall& temp() const { return temp_; }
    const std::filesystem::path& install() const { return temp_.install(); }
    const std::filesystem::path& root() const { return temp_.root(); }
    const std::filesystem::path& local() const { return local_; }
    // ":N" of the own display, empty without one.
    std::string displayName() const;

    // krux in this set-up: LOCALAPPDATA the per-user folder and, with an own display, DISPLAY
    // set to it (Wayland and a chosen video driver unset); `env` is applied over those.
    KruxProcess krux(const std::map<std::string, std::string>& env = {}) const;

    // Writes an input script (or any text) under root() and returns its path.
    std::filesystem::path writeScript(const std::string& name, const std::string& text) const;

private:
    testsupport::TempInstall temp_;
    std::filesystem::path local_;
    std::unique_ptr<OwnDisplay> display_;
    bool sampleAsked_ = false, sampleWritten_ = false;
};

} // namespace kruxtest
