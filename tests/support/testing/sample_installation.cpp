#include "tests/support/testing/sample_installation.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <system_error>

extern char** environ;

namespace testsupport {

bool writeSampleInstallation(const std::filesystem::path& folder) {
    std::string tool = KRUX_SAMPLE_DATA_PATH, where = folder.string();
    char* argv[] = {tool.data(), where.data(), nullptr};
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    pid_t pid = -1;
    int spawned = posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (spawned == 0) spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::filesystem::path sharedSampleInstallation() {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path tool = KRUX_SAMPLE_DATA_PATH;
    const auto size = fs::file_size(tool, error);
    if (error) return {};
    const auto time = fs::last_write_time(tool, error);
    if (error) return {};
    // The tool copies files of the source tree's data folder (the shader texts ...) as they are
    // when it runs: an edit there calls for a fresh installation as a new tool does.
    auto newest = time;
    for (auto it = fs::recursive_directory_iterator(KRUX_SAMPLE_DATA_SOURCES, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file(error)) newest = std::max(newest, it->last_write_time(error));
    const fs::path cache = tool.parent_path() / "sample-installations";
    const fs::path made = cache / (std::to_string(size) + "-" + std::to_string(time.time_since_epoch().count()) +
                                   "-" + std::to_string(newest.time_since_epoch().count()));
    if (!fs::is_directory(made, error)) {
        // Written aside and renamed into place whole: programs started side by side may each
        // write one, the first rename wins and a half-written folder is never copied.
        const fs::path aside = cache / ("writing-" + std::to_string(getpid()));
        fs::create_directories(cache, error);
        fs::remove_all(aside, error);
        if (!writeSampleInstallation(aside)) {
            fs::remove_all(aside, error);
            return {};
        }
        fs::rename(aside, made, error);
        if (error) fs::remove_all(aside, error);
        if (!fs::is_directory(made, error)) return {};
        // The installations of earlier builds of the tool go.
        for (const fs::directory_entry& e : fs::directory_iterator(cache, error))
            if (e.path() != made && e.path().filename().string().find("writing-") != 0)
                fs::remove_all(e.path(), error);
    }
    return made;
}

bool copySampleInstallation(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    const fs::path made = sharedSampleInstallation();
    if (made.empty()) return false;
    std::error_code error;
    fs::create_directories(folder, error);
    fs::copy(made, folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    return !error;
}

} // namespace testsupport
