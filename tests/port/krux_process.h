#pragma once
// The krux program run as a child process in the working directory with its own environment
// changes, its standard output and error collected.
#include <sys/types.h>

#include <functional>
#include <map>
#include <string>

namespace kruxtest {

struct Outcome {
    int exitCode = -1; // -1: ended by a signal
    std::string out, err;
};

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
    // Called with the process id once it runs (a screenshot taker, say).
    std::function<void(pid_t)> started = [](pid_t) {};
    // Called with stderr so far each time it grows, while the program runs.
    std::function<void(pid_t, const std::string&)> progress = [](pid_t, const std::string&) {};

private:
    std::map<std::string, std::string> env_;
};

} // namespace kruxtest
