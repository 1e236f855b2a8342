#include "tests/port/krux_tour.h"

#include "tests/port/window_shots.h"
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace kruxtest {

namespace {

const fs::path& tourFolder() {
    static const fs::path folder = fs::path(KRUX_TEST_ARTEFACTS) / "tour";
    return folder;
}

// The names of the script's "say shot" lines, in order.
std::vector<std::string> shotsOf(const std::string& script) {
    std::vector<std::string> names;
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find(" say shot ");
        if (at == std::string::npos || line[0] == '#') continue;
        names.push_back(line.substr(at + 10));
    }
    return names;
}

// The keys of the "krux: text "<key>" missing" lines of a log.
std::vector<std::string> missingTexts(const std::string& log) {
    std::vector<std::string> keys;
    const std::string head = "krux: text \"";
    for (size_t at = log.find(head); at != std::string::npos; at = log.find(head, at + 1)) {
        const size_t from = at + head.size(), to = log.find("\" missing", from);
        if (to == std::string::npos || log.find('\n', from) < to) continue;
        keys.push_back(log.substr(from, to - from));
    }
    return keys;
}

// The count of the exit report's "krux: device: inverted scissors clamped N" line; -1 without it.
int invertedScissorsClamped(const std::string& log) {
    const std::string head = "krux: device: inverted scissors clamped ";
    const size_t at = log.find(head);
    int n = -1;
    if (at == std::string::npos || std::sscanf(log.c_str() + at + head.size(), "%d", &n) != 1) return -1;
    return n;
}

} // namespace

const WindowPicture& TourRun::picture(const std::string& name) const {
    static const WindowPicture none;
    const auto it = pictures.find(name);
    if (it != pictures.end()) return it->second;
    ADD_FAILURE() << "the tour has no picture of \"" << name << "\"";
    return none;
}

TourRun playTour(const TourPlan& plan) {
    TourRun run;
    const fs::path scriptFile = fs::path(KRUX_TOUR_SCRIPTS) / (plan.name + ".script");
    const std::vector<uint8_t> bytes = testsupport::readFileBytes(scriptFile);
    const std::string script(bytes.begin(), bytes.end());
    const std::vector<std::string> shots = shotsOf(script);
    EXPECT_FALSE(shots.empty()) << scriptFile;
    EXPECT_NE(std::find(shots.begin(), shots.end(), "end"), shots.end()) << scriptFile << " has no \"shot end\"";

    const KruxSetUp setUp({.sampleInstallation = true, .ownDisplay = true});
    EXPECT_TRUE(setUp.ready());
    if (!setUp.ready()) return run;
    if (plan.damage) plan.damage(setUp.install());
    std::map<std::string, std::string> env = plan.env;
    env["KRUX_INPUT_SCRIPT"] = scriptFile.string();
    env["KRUX_INPUT_SCRIPT_STOP_AT"] = "shot ";
    env["KRUX_SHADER_CACHE_REPORT"] = "1"; // with the device's inverted scissors, at exit
    KruxProcess krux = setUp.krux(env);
    WindowShots taker(setUp.displayName());
    krux.progress = [&](pid_t pid, const std::string& err) { taker.take(pid, err); };
    krux.stopMarker = "krux: shot end";
    // The program stands stopped at the end's picture.
    krux.stop = [](pid_t pid) {
        kill(pid, SIGCONT);
        kill(pid, SIGTERM);
    };
    run.outcome = krux.run(true);

    // Every picture kept, also those of a run that went wrong, numbered in the order taken
    // after the run's place in the tour; the log beside them. The views of the scene just
    // before and after a screen ("-under", "-after") go to "around/", out of the contact sheet.
    const std::string prefix = std::to_string(plan.place) + "-" + plan.name + "-";
    for (const fs::path& folder : {tourFolder(), tourFolder() / "around"}) {
        fs::create_directories(folder);
        for (const fs::directory_entry& old : fs::directory_iterator(folder))
            if (old.path().filename().string().rfind(prefix, 0) == 0) fs::remove(old.path());
    }
    const auto endsWith = [](const std::string& s, const std::string& tail) {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    };
    int index = 0, aroundIndex = 0;
    for (const WindowShot& shot : taker.taken()) {
        run.pictures[shot.name] = shot.window;
        if (shot.name == "end") continue;
        const bool around = endsWith(shot.name, "-under") || endsWith(shot.name, "-after");
        char file[160];
        std::snprintf(file, sizeof file, "%s%02d-%s.png", prefix.c_str(), around ? aroundIndex++ : index++,
                      shot.name.c_str());
        keepWindowPicture((around ? tourFolder() / "around" : tourFolder()) / file, shot.window);
    }
    testsupport::writeFile(tourFolder() / (std::to_string(plan.place) + "-" + plan.name + ".log"),
                           std::vector<uint8_t>(run.outcome.err.begin(), run.outcome.err.end()));

    EXPECT_TRUE(endedCleanly(run.outcome, plan.exitCode));
    EXPECT_EQ(run.outcome.err.find("is missing"), std::string::npos) << run.outcome.err;
    // Every screen the script names was reached.
    std::string unreached;
    for (const std::string& s : shots)
        if (!run.pictures.count(s)) unreached += " " + s;
    EXPECT_TRUE(unreached.empty()) << plan.name << ": the tour did not reach:" << unreached << "\n"
                                   << run.outcome.err;
    // And every text its screens looked up is in the installation's texts.
    const std::vector<std::string> missing = missingTexts(run.outcome.err);
    std::string keys;
    for (const std::string& k : missing) keys += " " + k;
    EXPECT_TRUE(missing.empty()) << plan.name << ": " << missing.size() << " text keys missing:" << keys;
    // No screen sent a clip that ends before it begins: the device clamps it to an empty box,
    // so only its count shows it. A run that quits on the disk error screen ends without the
    // exit report.
    if (plan.exitCode == 0) {
        const int clamped = invertedScissorsClamped(run.outcome.err);
        EXPECT_EQ(clamped, 0) << plan.name << ": "
                              << (clamped < 0 ? "no report of the inverted scissors"
                                              : std::to_string(clamped) + " inverted scissors clamped");
    }
    return run;
}

PixelArea pixelsOf(const WindowPicture& w, int x0, int y0, int x1, int y1) {
    const double scale = w.height / 480.0, left = (w.width - 640.0 * scale) / 2;
    return {std::max(0, int(left + x0 * scale)), std::max(0, int(y0 * scale)),
            std::min(w.width, int(left + x1 * scale)), std::min(w.height, int(y1 * scale))};
}

int pixelsChanged(const WindowPicture& a, const WindowPicture& b, int x0, int y0, int x1, int y1, int threshold) {
    if (a.width == 0 || a.width != b.width || a.height != b.height) return 0;
    const PixelArea r = pixelsOf(a, x0, y0, x1, y1);
    int changed = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) {
            const uint8_t *p = a.at(x, y), *q = b.at(x, y);
            changed += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > threshold ? 1 : 0;
        }
    return changed;
}

} // namespace kruxtest
