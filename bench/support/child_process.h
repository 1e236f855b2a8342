#pragma once
// Shared by the benchmarks that run the krux program: a child process started straight from
// its binary (no shell, so its process id is the program's own) with environment changes, its
// standard output dropped and its standard error read line by line as it comes.
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

extern char** environ;

namespace benchsupport {

struct ChildProcess {
    pid_t pid = 0;
    int stderrFd = -1; // the reading end of the child's standard error
};

// Starts argv[0] with this process's environment and the changes in `env` (set, not unset).
inline std::optional<ChildProcess> spawnChild(const std::vector<std::string>& argv,
                                              const std::map<std::string, std::string>& env) {
    std::map<std::string, std::string> all;
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq) all[std::string(*e, size_t(eq - *e))] = eq + 1;
    }
    for (const auto& [name, value] : env) all[name] = value;
    std::vector<std::string> envText;
    for (const auto& [name, value] : all) envText.push_back(name + "=" + value);
    std::vector<char*> envp, args;
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argText = argv;
    for (std::string& a : argText) args.push_back(a.data());
    args.push_back(nullptr);

    int err[2];
    if (pipe(err) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    ChildProcess child;
    const int spawned = posix_spawn(&child.pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(err[1]);
    if (spawned != 0) {
        close(err[0]);
        return std::nullopt;
    }
    child.stderrFd = err[0];
    return child;
}

// Waits up to timeoutMs for the child's standard error, reads what is there and hands each
// complete line to onLine (`pending` keeps a partial line between calls). False once the
// child has closed it (it ended).
template <class OnLine> bool readChildLines(int fd, std::string& pending, int timeoutMs, OnLine&& onLine) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return true;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    pending.append(buffer, size_t(n));
    for (size_t eol; (eol = pending.find('\n')) != std::string::npos; pending.erase(0, eol + 1))
        onLine(pending.substr(0, eol));
    return true;
}

} // namespace benchsupport
