#pragma once
// A boss arena of the sample installation played by the real krux program on a display of its
// own, entered directly (KRUX_START_LEVEL) and driven by an input script: a picture of the
// window is taken at each "say shot <name>" line (the program stops itself there until it is
// taken), and the pictures and the log are kept under the test artefacts' folder "bosses".
#include "tests/port/krux_process.h"
#include "tests/port/own_display.h"

#include <map>
#include <string>
#include <vector>

namespace kruxtest {

struct ArenaRun {
    Outcome outcome;
    std::map<std::string, WindowPicture> pictures;
    // The picture named, or an empty one with a failure.
    const WindowPicture& picture(const std::string& name) const;
};

// Plays `script` in `arena` until `endMarker` shows on stderr, then stops the program; the run
// must end cleanly with no missing file and no missing text.
ArenaRun playArena(const std::string& arena, const std::string& script, const std::string& endMarker);

// The milestones appear in the log in this order.
void expectInOrder(const std::string& log, const std::vector<std::string>& milestones);

// Pixels of the boss meter's place (its bar and frame at the bottom middle of the 640 x 480 HUD,
// x 209 to 431, y 395 to 420) that differ between two pictures of the window.
int meterPixelsChanged(const WindowPicture& before, const WindowPicture& after);

} // namespace kruxtest
