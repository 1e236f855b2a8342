#pragma once
// The screen tour's runs: the real krux program on the sample installation (or a damaged copy
// of it), on a display of its own, driven by one of the input scripts in tests/data/tour/ as a
// player drives it. A picture of the window is taken at each "say shot <name>" line and kept,
// with the run's log, under the test artefacts' folder "tour" (tools/tour-sheet.sh tiles them
// into docs/tour.png); what a picture shows is measured here on the 640 x 480 virtual screen
// (centred on the window at its height).
#include "tests/port/krux_process.h"
#include "tests/port/own_display.h"

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kruxtest {

struct TourRun {
    Outcome outcome;
    std::map<std::string, WindowPicture> pictures;
    // The picture named, or an empty one with a failure naming the screen the run missed.
    const WindowPicture& picture(const std::string& name) const;
};

struct TourPlan {
    std::string name;   // the script tests/data/tour/<name>.script; the pictures' prefix
    int place = 0;      // the run's place in the contact sheet
    std::map<std::string, std::string> env; // beside the input script's
    // Damages the installation's copy before the start (the disk error screen's run).
    std::function<void(const std::filesystem::path& install)> damage;
    int exitCode = 0;   // the status the run ends with once stopped at its "shot end"
};

// Plays the plan until its script's "shot end" line, then stops the program; checks that it
// ended cleanly, that every "say shot" line of the script was reached (its picture taken), that
// no text key the screens looked up was missing from the installation's texts and, for a run
// that ends with status 0, that the device clamped no inverted scissor (its exit report).
TourRun playTour(const TourPlan& plan);

// A rectangle of the 640 x 480 virtual screen in window pixels.
struct PixelArea {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
PixelArea pixelsOf(const WindowPicture& w, int x0, int y0, int x1, int y1);

// Pixels of a virtual rectangle whose colour differs clearly (channel differences summing past
// `threshold`) between two pictures of the same size; 0 when the sizes differ.
int pixelsChanged(const WindowPicture& a, const WindowPicture& b, int x0, int y0, int x1, int y1,
                  int threshold = 60);

} // namespace kruxtest
