// The krux program's start-up, from exec to its first presented frame of the legal screen,
// against a reference started the same way in the same run: this program itself, which opens
// an SDL window with an OpenGL context of krux's attributes (full screen at the desktop's
// size, shown and resizable, the swap interval 1, GLEW loaded), clears it, presents one frame
// and ends. Goal: krux at most 3 times the reference's time.
//
// krux runs on the sample installation with a per-user folder of its own (one untimed run
// first, so the timed runs find the shader cache files a player's second start finds). Its
// frames are told by the input-script seam: the script's "say" lines, counted from a
// milestone, are reported on stderr when the frame that plays them pumps its events, which
// happens once the frame before has been presented. So "1 say" after "start-up done" marks the
// first legal-screen frame presented (the figure includes the frame pacing's wait before the
// pump, up to one frame period), and "0 say" the same frame handed to the render thread.
//
// Also printed, apart from the ratio: the same start with the splash image taken away (the
// splash is a fixed hold of 180 presented frames before any game code; without the image it
// is skipped), and the time from "start-up done" to the main menu's first
// presented frame without the fixed holds (the legal screen's frames from its first frame to
// "legal screen done", and the logo movies up to "menu entered"), and each part on its own.
#include "bench/support/bench_timing.h"
#include "bench/support/child_process.h"
#include "tests/support/testing/sample_installation.h"

#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kReferenceFlag = "--reference_window";
constexpr const char* kReferenceDone = "reference: frame presented";
// The lines krux's input script makes it say, and the milestones they count from.
constexpr const char* kLegalHandedOver = "krux: bench legal frame handed over";
constexpr const char* kLegalPresented = "krux: bench legal frame presented";
constexpr const char* kMenuPresented = "krux: bench menu frame presented";
constexpr const char* kStartUpDone = "krux: start-up done";
constexpr const char* kLegalDone = "krux: legal screen done";
constexpr const char* kMenuEntered = "krux: menu entered";
constexpr const char* kScript = "wait start-up done\n"
                                "0 say bench legal frame handed over\n"
                                "1 say bench legal frame presented\n"
                                "wait menu entered\n"
                                "1 say bench menu frame presented\n";
constexpr int kMaxSeconds = 120;
// The splash image: shown for a fixed 180 frames before any game code, skipped when absent.
constexpr const char* kSplashImage = "Default.png";

// The reference: krux's window and context, one cleared frame presented.
int runReferenceWindow() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_DisplayMode desktop{};
    SDL_GetDesktopDisplayMode(0, &desktop);
    SDL_Window* window = SDL_CreateWindow(
        "krux reference", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, desktop.w, desktop.h,
        SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_FULLSCREEN);
    if (!window) return 1;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context || SDL_GL_MakeCurrent(window, context) != 0) return 1;
    SDL_GL_SetSwapInterval(1);
    const GLenum glew = glewInit();
    if (glew != GLEW_OK && glew != GLEW_ERROR_NO_GLX_DISPLAY) return 1;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    glFinish();
    std::fprintf(stderr, "%s\n", kReferenceDone);
    std::fflush(stderr);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

// Seconds from the spawn to the first stderr line holding each marker (absent: not seen).
using Marks = std::map<std::string, double>;

// Runs the program with the environment changes, reading its stderr as it comes; stops it
// (SIGTERM) once `last` has been seen or after kMaxSeconds. `markers` are looked for.
std::optional<Marks> timeRun(const std::vector<std::string>& argv,
                             const std::map<std::string, std::string>& env,
                             const std::vector<const char*>& markers, const char* last) {
    const Clock::time_point start = Clock::now();
    const std::optional<benchsupport::ChildProcess> child = benchsupport::spawnChild(argv, env);
    if (!child) return std::nullopt;
    const auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    Marks marks;
    std::string pending;
    bool stopped = false;
    const auto onLine = [&](const std::string& line) {
        const double now = seconds();
        for (const char* m : markers)
            if (line.find(m) != std::string::npos && !marks.count(m)) marks[m] = now;
        if (!stopped && line.find(last) != std::string::npos) {
            kill(child->pid, SIGTERM);
            stopped = true;
        }
    };
    for (;;) {
        if (seconds() > kMaxSeconds && !stopped) {
            kill(child->pid, SIGTERM);
            stopped = true;
        }
        if (!benchsupport::readChildLines(child->stderrFd, pending, 200, onLine)) break;
    }
    close(child->stderrFd);
    int status = 0;
    waitpid(child->pid, &status, 0);
    return marks;
}

struct StartUpSetUp {
    StartUpSetUp() {
        root = fs::temp_directory_path() / ("krux_startup_bench_" + std::to_string(::getpid()));
        fs::create_directories(root / "install");
        fs::create_directories(root / "appdata");
        if (!testsupport::writeSampleInstallation(root / "install")) return;
        std::ofstream(root / "script.txt") << kScript;
        ready = true;
    }
    ~StartUpSetUp() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    // A start without the splash image stops at its first legal-screen frame.
    std::optional<Marks> krux(bool splash = true) const {
        const std::map<std::string, std::string> env = {
            {"LOCALAPPDATA", (root / "appdata").string()},
            {"KRUX_INPUT_SCRIPT", (root / "script.txt").string()},
            {"ALSOFT_DRIVERS", "null"}, // no sound device to look for
        };
        const fs::path image = root / "install" / kSplashImage, aside = root / "splash-aside.png";
        std::error_code failed;
        if (!splash) fs::rename(image, aside, failed);
        if (failed) return std::nullopt;
        const fs::path here = fs::current_path();
        fs::current_path(root / "install");
        std::optional<Marks> marks =
            timeRun({KRUX_BINARY_PATH}, env,
                    {kStartUpDone, kLegalHandedOver, kLegalPresented, kLegalDone, kMenuEntered,
                     kMenuPresented},
                    splash ? kMenuPresented : kLegalPresented);
        fs::current_path(here);
        if (!splash) fs::rename(aside, image, failed);
        if (failed) return std::nullopt;
        return marks;
    }
    fs::path root;
    bool ready = false;
};

void BM_StartupVsWindow(benchmark::State& state) {
    // Four starts to the menu take minutes under the sanitizers: the test command's smoke run
    // of this program stops here.
    if (KRUX_BENCH_SANITIZED) {
        state.SkipWithError("timed in the release build only");
        return;
    }
    static StartUpSetUp setUp;
    if (!setUp.ready) {
        state.SkipWithError("no sample installation");
        return;
    }
    static const bool warmed = [] { return setUp.krux().has_value(); }();
    if (!warmed) {
        state.SkipWithError("krux did not run");
        return;
    }
    static const fs::path self = fs::canonical("/proc/self/exe");
    double krux = 0, kruxNoSplash = 0, reference = 0, handedOver = 0, beforeLegal = 0, legalHold = 0,
           logoHold = 0, menuFrame = 0;
    for (auto _ : state) {
        const std::optional<Marks> m = setUp.krux();
        const std::optional<Marks> bare = setUp.krux(false);
        const std::optional<Marks> r = timeRun({self.string(), kReferenceFlag}, {}, {kReferenceDone},
                                               kReferenceDone);
        const char* needed[] = {kStartUpDone, kLegalHandedOver, kLegalPresented, kLegalDone,
                                kMenuEntered, kMenuPresented};
        if (!m || !r || !r->count(kReferenceDone) || !bare || !bare->count(kLegalPresented) ||
            std::any_of(std::begin(needed), std::end(needed),
                        [&](const char* k) { return !m->count(k); })) {
            state.SkipWithError("krux or the reference did not reach its frame");
            return;
        }
        const Marks& k = *m;
        krux += k.at(kLegalPresented);
        kruxNoSplash += bare->at(kLegalPresented);
        handedOver += k.at(kLegalHandedOver);
        reference += r->at(kReferenceDone);
        beforeLegal += k.at(kLegalPresented) - k.at(kStartUpDone);
        legalHold += k.at(kLegalDone) - k.at(kLegalPresented);
        logoHold += k.at(kMenuEntered) - k.at(kLegalDone);
        menuFrame += k.at(kMenuPresented) - k.at(kMenuEntered);
    }
    const double runs = double(state.iterations());
    reportRatio(state, runs, PerUnit::Milliseconds, "krux", krux, "window", reference, 3.0);
    // The same start without the splash's fixed hold, apart from the goal.
    state.counters["kruxNoSplash_ms"] = kruxNoSplash * 1e3 / runs;
    state.counters["kruxNoSplash_over_window"] = reference > 0 ? kruxNoSplash / reference : 0;
    state.counters["splashHold_ms"] = (krux - kruxNoSplash) * 1e3 / runs;
    state.counters["legalHandedOver_ms"] = handedOver * 1e3 / runs;
    // "start-up done" to the menu's first presented frame, the holds left out.
    state.counters["startUpDoneToMenu_noHolds_ms"] = (beforeLegal + menuFrame) * 1e3 / runs;
    state.counters["startUpDoneToLegal_ms"] = beforeLegal * 1e3 / runs;
    state.counters["legalHold_ms"] = legalHold * 1e3 / runs;
    state.counters["logoHold_ms"] = logoHold * 1e3 / runs;
    state.counters["menuEnteredToFrame_ms"] = menuFrame * 1e3 / runs;
}
BENCHMARK(BM_StartupVsWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// Runs before the benchmark library's main (and before this program's other static set-up,
// so it reads its arguments with plain calls): the reference window is this program started
// again with kReferenceFlag.
[[gnu::constructor]] void startupBenchReferenceMode() {
    char text[256] = {};
    const int fd = ::open("/proc/self/cmdline", O_RDONLY);
    if (fd < 0) return;
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return;
    const char* second = std::memchr(text, 0, size_t(n)) ? text + std::strlen(text) + 1 : nullptr;
    if (second && second < text + n && std::strcmp(second, kReferenceFlag) == 0)
        std::exit(runReferenceWindow());
}
