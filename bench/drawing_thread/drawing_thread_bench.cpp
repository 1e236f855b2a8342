// The krux program's drawing thread (the main thread: it runs the menus and the play loop and
// hands each frame to the render thread) while the game runs with little to do, at the main
// menu and standing in the sample yard ("cuttown"), with every processor this program may use:
// its processor time (user and system, from /proc/<pid>/task/<tid>/stat) over 10 s of wall
// time, against that wall time. Most of each frame is the render thread's; a drawing thread
// that sleeps through its wait for the render thread uses a small share. Goal: at most 0.15
// in every one of five runs, each a krux started afresh; the ratio judged is the largest of
// the five, and each run's is printed beside it.
//
// krux runs on the sample installation with a per-user folder of its own, shared by the runs.
// The sampling starts a settle time after the milestone that says the scene is up ("menu
// entered", "level "cuttown" ready"). Printed apart from the goal: the whole process's
// processor time over the same wall time (every thread: render thread, OpenGL's and
// OpenAL's), and the processors the runs could use.
#include "bench/support/child_process.h"
#include "tests/support/testing/sample_installation.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kGoal = 0.15;
constexpr int kRuns = 5;
constexpr double kSampleSeconds = 10;
// After the milestone: the menu's movie and music start, the level's settle frames run.
constexpr double kSettleSeconds = 3;
// To reach the milestone, and to end after SIGTERM before SIGKILL.
constexpr double kMilestoneSeconds = 120;
constexpr double kEndSeconds = 10;

// User plus system time of a task's or a process's stat file, in seconds; nullopt when it
// cannot be read (the task has ended). The fields follow the name in parentheses, which may
// itself hold spaces and parentheses: they are counted from its last ')'.
std::optional<double> processorSeconds(const fs::path& stat) {
    std::ifstream in(stat);
    std::string text;
    if (!std::getline(in, text)) return std::nullopt;
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(text.substr(close + 1));
    // state (field 3) ... utime (14), stime (15)
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 13; ++i) fields >> field;
    if (!(fields >> utime >> stime)) return std::nullopt;
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// The name a stat file gives its task (the text in parentheses).
std::string taskName(const fs::path& stat) {
    std::ifstream in(stat);
    std::string text;
    std::getline(in, text);
    const size_t open = text.find('('), close = text.rfind(')');
    return open != std::string::npos && close != std::string::npos && close > open
               ? text.substr(open + 1, close - open - 1)
               : std::string();
}

int usableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

struct Share {
    double drawingThread = 0; // processor seconds
    double process = 0;
    double wall = 0;
};

struct Scene {
    const char* milestone;
    std::map<std::string, std::string> env;
};

class DrawingThreadSetUp {
public:
    DrawingThreadSetUp() {
        root_ = fs::temp_directory_path() / ("krux_drawing_thread_bench_" + std::to_string(::getpid()));
        fs::create_directories(root_ / "install");
        fs::create_directories(root_ / "appdata");
        ready_ = testsupport::writeSampleInstallation(root_ / "install");
    }
    ~DrawingThreadSetUp() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    bool ready() const { return ready_; }

    // One krux started in the scene, sampled for kSampleSeconds once it is up; what went
    // wrong otherwise.
    std::optional<Share> run(const Scene& scene, std::string& problem) const {
        std::map<std::string, std::string> env = scene.env;
        env["LOCALAPPDATA"] = (root_ / "appdata").string();
        env["ALSOFT_DRIVERS"] = "null"; // no sound device to look for
        const fs::path here = fs::current_path();
        fs::current_path(root_ / "install");
        const std::optional<benchsupport::ChildProcess> child = benchsupport::spawnChild({KRUX_BINARY_PATH}, env);
        fs::current_path(here);
        if (!child) {
            problem = "krux did not start";
            return std::nullopt;
        }
        std::optional<Share> share = sample(*child, scene, problem);
        end(*child);
        return share;
    }

private:
    static std::optional<Share> sample(const benchsupport::ChildProcess& child, const Scene& scene,
                                       std::string& problem) {
        std::string pending;
        bool up = false, open = true;
        const auto onLine = [&](const std::string& line) {
            if (line.find(scene.milestone) != std::string::npos) up = true;
        };
        const Clock::time_point start = Clock::now();
        const auto since = [](Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); };
        while (open && !up && since(start) < kMilestoneSeconds)
            open = benchsupport::readChildLines(child.stderrFd, pending, 200, onLine);
        if (!up) {
            problem = std::string("no \"") + scene.milestone + "\" from krux";
            return std::nullopt;
        }
        // Read on while waiting, so that krux never blocks on a full pipe.
        const auto readFor = [&](double seconds) {
            const Clock::time_point from = Clock::now();
            while (open && since(from) < seconds) open = benchsupport::readChildLines(child.stderrFd, pending, 100, onLine);
        };
        readFor(kSettleSeconds);
        // The drawing thread is the main thread, the thread group's leader, whose task id is
        // the process id; the child was started from krux's binary itself, no shell between.
        const fs::path task = fs::path("/proc") / std::to_string(child.pid);
        const fs::path leader = task / "task" / std::to_string(child.pid) / "stat";
        if (taskName(leader) != fs::path(KRUX_BINARY_PATH).filename().string().substr(0, 15)) {
            problem = "the process's main thread is not krux's";
            return std::nullopt;
        }
        const Clock::time_point from = Clock::now();
        const std::optional<double> thread0 = processorSeconds(leader), process0 = processorSeconds(task / "stat");
        readFor(kSampleSeconds);
        const std::optional<double> thread1 = processorSeconds(leader), process1 = processorSeconds(task / "stat");
        const double wall = since(from);
        if (!open || !thread0 || !thread1 || !process0 || !process1) {
            problem = "krux ended while it was sampled";
            return std::nullopt;
        }
        return Share{*thread1 - *thread0, *process1 - *process0, wall};
    }

    // SIGTERM (krux's quit), then SIGKILL when it is still there after kEndSeconds.
    static void end(const benchsupport::ChildProcess& child) {
        kill(child.pid, SIGTERM);
        std::string pending;
        const Clock::time_point from = Clock::now();
        bool killed = false;
        while (benchsupport::readChildLines(child.stderrFd, pending, 200, [](const std::string&) {})) {
            if (!killed && std::chrono::duration<double>(Clock::now() - from).count() > kEndSeconds) {
                kill(child.pid, SIGKILL);
                killed = true;
            }
        }
        close(child.stderrFd);
        int status = 0;
        waitpid(child.pid, &status, 0);
    }

    fs::path root_;
    bool ready_ = false;
};

void measureScene(benchmark::State& state, const Scene& scene) {
    // Ten starts of krux under the sanitizers take many minutes and time the sanitizers: the
    // test command's smoke run of this program stops here.
    if (KRUX_BENCH_SANITIZED) {
        state.SkipWithError("timed in the release build only");
        return;
    }
    static DrawingThreadSetUp setUp;
    if (!setUp.ready()) {
        state.SkipWithError("no sample installation");
        return;
    }
    std::vector<Share> runs;
    for (auto _ : state) {
        std::string problem;
        const std::optional<Share> share = setUp.run(scene, problem);
        if (!share) {
            state.SkipWithError(problem.c_str());
            return;
        }
        runs.push_back(*share);
    }
    double worst = 0, thread = 0, process = 0, wall = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        const Share& s = runs[i];
        const double ratio = s.wall > 0 ? s.drawingThread / s.wall : 0;
        worst = std::max(worst, ratio);
        thread += s.drawingThread;
        process += s.process;
        wall += s.wall;
        state.counters["run" + std::to_string(i + 1) + "_drawingThread_over_wall"] = ratio;
    }
    const double n = double(runs.size());
    state.counters["drawingThread_ms"] = thread * 1e3 / n;
    state.counters["wall_ms"] = wall * 1e3 / n;
    // Judged: the largest run's, so that every run must meet the goal.
    state.counters["drawingThread_vs_wall"] = worst;
    state.counters["goal"] = kGoal;
    state.counters["process_over_wall"] = wall > 0 ? process / wall : 0;
    state.counters["processors"] = usableProcessors();
}

void BM_DrawingThreadAtMainMenu(benchmark::State& state) {
    measureScene(state, {"krux: menu entered", {}});
}
void BM_DrawingThreadInSampleYard(benchmark::State& state) {
    measureScene(state, {"krux: level \"cuttown\" ready", {{"KRUX_START_LEVEL", "cuttown"}}});
}
// Five runs in one repetition whatever the command line asks: each run is a fresh krux.
BENCHMARK(BM_DrawingThreadAtMainMenu)->Unit(benchmark::kSecond)->Iterations(kRuns)->Repetitions(1);
BENCHMARK(BM_DrawingThreadInSampleYard)->Unit(benchmark::kSecond)->Iterations(kRuns)->Repetitions(1);

} // namespace
