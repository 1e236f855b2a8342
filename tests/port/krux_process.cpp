#include "tests/port/krux_process.h"

#include "port/input/input_script.h"
#include "tests/support/files.h"
#include "tests/support/testing/sample_installation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace kruxtest {

std::string kruxBinary() {
    const char* chosen = std::getenv("KRUX_TEST_BINARY");
    return chosen && *chosen ? chosen : KRUX_BINARY_PATH;
}

namespace {

// Start-up, level loads and exit under AddressSanitizer, and the frames of play a "wait" line
// stands for (a level load, a fight to its end): seconds of processor time, several times what
// a run takes.
constexpr double kBudgetFloorSeconds = 240;
constexpr double kBudgetPerWaitSeconds = 60;
// A frame of play drawn by Mesa's llvmpipe under AddressSanitizer takes under a tenth of a
// second of processor time (all threads: the tour's town run used 150 s for its 1,700 frames,
// its start-up, two level loads and a fight); the share is twice that.
constexpr double kBudgetPerFrameSeconds = 0.2;
// ThreadSanitizer's program is several times slower again.
#if defined(__SANITIZE_THREAD__)
constexpr double kBudgetScale = 10;
#else
constexpr double kBudgetScale = 1;
#endif

// The processor time (user and system, all threads) the process has used so far; -1 when it
// cannot be read (the process is gone).
double processorSecondsOf(pid_t pid) {
    const std::vector<uint8_t> bytes = testsupport::readFileBytes("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat(bytes.begin(), bytes.end());
    // The fields after the command name (in parentheses, which may hold spaces): state is the
    // third field, user and system time the fourteenth and fifteenth, in clock ticks.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    unsigned long long user = 0, system = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user,
                    &system) != 2)
        return -1;
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

} // namespace

double processorBudgetSeconds(const std::string& scriptText) {
    const double base = kBudgetScale * kBudgetFloorSeconds;
    if (scriptText.empty()) return base;
    std::string error;
    const std::optional<inputscript::InputScript> script = inputscript::InputScript::parse(scriptText, &error);
    if (!script) return base; // the program refuses it at start-up
    // The frames of each part (the lines after each "wait"), played one after another.
    std::vector<int32_t> lastOfPart(script->waits.size() + 1, 0);
    for (const inputscript::InputAction& a : script->actions)
        if (a.part >= 0 && size_t(a.part) < lastOfPart.size())
            lastOfPart[size_t(a.part)] = std::max(lastOfPart[size_t(a.part)], a.frame);
    double frames = 0;
    for (int32_t last : lastOfPart) frames += last;
    return base +
           kBudgetScale * (double(script->waits.size()) * kBudgetPerWaitSeconds + frames * kBudgetPerFrameSeconds);
}

Outcome KruxProcess::run(bool stopAfterStart) {
    Outcome o;
    const std::string binaryPath = kruxBinary();
    const char* binary = binaryPath.c_str();
    int outPipe[2], errPipe[2];
    // Close-on-exec: children started side by side do not hold each other's pipes open.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) return o;
    // OpenAL prints its errors (and nothing else) whatever the test run's own level is, so a
    // device left open at exit shows as "AL lib: (EE)".
    std::map<std::string, std::string> env = env_;
    env.emplace("ALSOFT_LOGLEVEL", "1");
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        if (!env.count(name)) entries.push_back(entry);
    }
    for (auto& [name, value] : env)
        if (!value.empty()) entries.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);

    double budget = processorBudget;
    if (!(budget > 0)) {
        const auto script = env.find("KRUX_INPUT_SCRIPT");
        std::string text;
        if (script != env.end() && !script->second.empty()) {
            const std::vector<uint8_t> bytes = testsupport::readFileBytes(script->second);
            text.assign(bytes.begin(), bytes.end());
        }
        budget = processorBudgetSeconds(text);
    }

    const auto startedAt = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        close(outPipe[0]);
        close(errPipe[0]);
        char* argv[] = {const_cast<char*>(binary), nullptr};
        execve(binary, argv, envp.data());
        _exit(127);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    started(pid);
    bool stopped = false;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    // Guards against a hang and a runaway, not timing checks. A program that prints nothing
    // while it uses two minutes of processor time, or for ten minutes while it uses none (a
    // stalled program), has hung; one past its processor budget runs away. Processor time, not
    // the wall clock: a machine busy with other work stretches the one, not the other.
    // Start-up takes seconds under ASan; under ThreadSanitizer the menu's few hundred silent
    // frames before a script's line take more than two minutes.
#if defined(__SANITIZE_THREAD__)
    constexpr double kSilentProcessorSeconds = 300;
#else
    constexpr double kSilentProcessorSeconds = 120;
#endif
    constexpr int kSilentWallTicks = 10 * 600;
    int silentTicks = 0;
    double silentSince = 0;
    bool killed = false;
    while (open > 0) {
        // The watcher sees the program every tenth of a second.
        int ready = poll(fds, 2, 100);
        if (ready < 0 && errno == EINTR) continue;
        if (!killed) {
            const double used = processorSecondsOf(pid);
            if (used >= 0) o.processorSeconds = used;
            if (used > budget) {
                ADD_FAILURE() << "krux used " << used << " s of processor time, past the run's budget of " << budget
                              << " s: a runaway";
                kill(pid, SIGKILL);
                killed = true;
                silentTicks = 0;
            }
        }
        if (ready < 0) break;
        if (ready == 0) {
            ++silentTicks;
            // Once killed, the output the program left is read to its end (a few seconds at
            // most).
            if (killed) {
                if (silentTicks > 100) break;
                continue;
            }
            if (o.processorSeconds - silentSince < kSilentProcessorSeconds && silentTicks < kSilentWallTicks) {
                if (!stopped) progress(pid, o.err);
                continue;
            }
            ADD_FAILURE() << "krux produced nothing for " << silentTicks / 10 << " s, using "
                          << o.processorSeconds - silentSince << " s of processor time";
            kill(pid, SIGKILL);
            killed = true;
            silentTicks = 0;
            continue;
        }
        silentTicks = 0;
        silentSince = o.processorSeconds;
        const size_t errBefore = o.err.size();
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                fds[i].fd = -1;
                --open;
                continue;
            }
            (i == 0 ? o.out : o.err).append(buffer, size_t(n));
        }
        if (!stopped && o.err.size() != errBefore) progress(pid, o.err);
        if (stopAfterStart && !stopped && o.err.find(stopMarker) != std::string::npos) {
            checkBeforeStop();
            if (stop)
                stop(pid);
            else
                kill(pid, SIGTERM);
            stopped = true;
        }
    }
    close(outPipe[0]);
    close(errPipe[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    o.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - startedAt).count();
    // For the log: how long the run took, and what it used of its budget.
    std::printf("krux ran %.0f s, using %.1f s of processor time of its budget of %.1f s\n", o.wallSeconds,
                o.processorSeconds, budget);
    return o;
}

testing::AssertionResult endedCleanly(const Outcome& o, int exitCode) {
    if (o.exitCode != exitCode)
        return testing::AssertionFailure() << "krux ended with " << o.exitCode << ", not " << exitCode << "\n" << o.err;
    for (const char* report : {"Sanitizer", "runtime error", "AL lib: (EE)"})
        if (o.err.find(report) != std::string::npos)
            return testing::AssertionFailure() << "krux's output holds \"" << report << "\"\n" << o.err;
    return testing::AssertionSuccess();
}

KruxSetUp::KruxSetUp(Options options) : local_(temp_.root() / "appdata"), sampleAsked_(options.sampleInstallation) {
    if (options.ownDisplay) display_ = std::make_unique<OwnDisplay>(1280, 720);
    if (sampleAsked_) sampleWritten_ = testsupport::copySampleInstallation(temp_.install());
}

KruxSetUp::~KruxSetUp() = default;

testing::AssertionResult KruxSetUp::ready() const {
    if (display_ && display_->name().empty()) return testing::AssertionFailure() << "Xvfb did not start";
    if (sampleAsked_ && !sampleWritten_)
        return testing::AssertionFailure() << "the sample installation was not written";
    return testing::AssertionSuccess();
}

std::string KruxSetUp::displayName() const { return display_ ? display_->name() : std::string(); }

KruxProcess KruxSetUp::krux(const std::map<std::string, std::string>& env) const {
    std::map<std::string, std::string> all{{"LOCALAPPDATA", local_.string()}};
    if (display_) {
        all["DISPLAY"] = display_->name();
        all["WAYLAND_DISPLAY"] = "";
        all["SDL_VIDEODRIVER"] = "";
    }
    for (const auto& [name, value] : env) all[name] = value;
    return KruxProcess(std::move(all));
}

std::filesystem::path KruxSetUp::writeScript(const std::string& name, const std::string& text) const {
    const std::filesystem::path file = temp_.root() / name;
    testsupport::writeText(file, text);
    return file;
}

} // namespace kruxtest
