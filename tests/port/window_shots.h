#pragma once
// Pictures of the krux program's window at the "shot" lines of its input script. Started with
// KRUX_INPUT_SCRIPT_STOP_AT "shot ", the program stops itself at each "krux: shot <name>" line
// of its log until the picture is taken (however late the watcher reads the line, the window
// still shows the frame it marks), then goes on. And a picture kept as a PNG file.
#include "tests/port/own_display.h"

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kruxtest {

struct WindowShot {
    std::string name;
    WindowPicture window;
};

class WindowShots {
public:
    explicit WindowShots(std::string display) : display_(std::move(display)) {}

    // Called from the program's progress watcher with its log so far: takes the picture of
    // each shot line not read yet (the first of a name only) and lets the program go on.
    void take(pid_t pid, const std::string& err);

    // In the order taken.
    const std::vector<WindowShot>& taken() const { return shots_; }

private:
    std::string display_;
    size_t read_ = 0; // where the next shot line is looked for
    std::vector<WindowShot> shots_;
};

// The picture written as an RGB PNG file, its folder made.
void keepWindowPicture(const std::filesystem::path& file, const WindowPicture& picture);

} // namespace kruxtest
