#include "tests/port/krux_process.h"

#include "tests/support/files.h"
#include "tests/support/testing/sample_installation.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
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
    int silentTicks = 0;
    // A guard against a hang, not a timing check: start-up takes seconds under ASan. Under
    // ThreadSanitizer on a busy machine the menu's few hundred silent frames before a
    // script's line took more than two minutes.
#if defined(__SANITIZE_THREAD__)
    constexpr int kSilentMinutes = 5;
#else
    constexpr int kSilentMinutes = 2;
#endif
    while (open > 0) {
        // The watcher sees the program every tenth of a second.
        int ready = poll(fds, 2, 100);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            if (ready == 0 && ++silentTicks < kSilentMinutes * 600) {
                if (!stopped) progress(pid, o.err);
                continue;
            }
            ADD_FAILURE() << "krux produced nothing for " << kSilentMinutes << " minutes";
            kill(pid, SIGKILL);
            break;
        }
        silentTicks = 0;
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
