#pragma once
// A virtual X display of the test's own (Xvfb), so that what another test program shows on the
// shared display never covers the window a test takes pictures of.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

class OwnDisplay {
public:
    OwnDisplay(int width, int height);
    ~OwnDisplay();
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;

    // ":N", empty when Xvfb did not start.
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// What a top-level window of a process shows, as 8-bit RGB rows.
struct WindowPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};

// The largest top-level window of process `pid` on the display, read back through Xlib. False
// when the process has no window there.
bool windowPictureOf(const std::string& display, pid_t pid, WindowPicture& out);
